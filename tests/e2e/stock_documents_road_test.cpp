// The documents that purchasing and stock print on the demonstration
// company, read back from its spool as the supplier and the warehouse read
// them: the purchase order and its listing, the goods received note, the
// requisition, the contract, the transfer's shipping note, the stock-take
// card, the stock transaction report, the cash book's cheque and the MRP
// run's orders raised. The company is made as ./setup demo makes it, with
// its own name and address; each document is printed by a scripted clerk
// at the program, and every line of every one of them fits the 80
// columns of the page and it names the company it is from.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/build_paths.h"
#include "platform/print/spool.h"
#include "platform/screen/test_programs.h"
#include "tests/e2e/clerks.h"
#include "tests/e2e/invariants.h"

namespace {

namespace fs = std::filesystem;

// The demo company, as its documents name it.
const char* const COMPANY[] = {"Vestra Fashions Limited", "Unit 4, Mill Yard"};

// The day runs on each back end: the embedded store always, the SQL back
// end where VESTRA_PG names a server that answers.
class StockDocumentsRoad : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "pg") {
            const std::vector<std::string> backends = clerk_backends();
            if (std::find(backends.begin(), backends.end(), "pg") == backends.end())
                GTEST_SKIP() << "no PostgreSQL server: set VESTRA_PG, or run the tests with ./setup test";
        }
        ASSERT_EQ(co_.make(GetParam()), "");
    }

    // A row through the company tool.
    void put(const std::vector<std::string>& row) const {
        std::vector<std::string> args{VESTRA_COMPANY_BIN, "put", "demo"};
        args.insert(args.end(), row.begin(), row.end());
        const fs::path err = co_.root() / "put.err";
        ASSERT_EQ(run_program(args, program_environment(co_.root(), "demo"), err), 0) << read_file(err);
    }
    // A system key of the company, changed where it is there, else added.
    void key(const std::string& name, const std::string& value) const {
        if (co_.set_key(name, value)) return;
        ASSERT_TRUE(co_.add_key(name, value, name)) << name;
    }

    // Runs program as a clerk; its exit status and transcript.
    std::pair<int, std::string> clerk(const char* bundle, const char* program, const std::vector<std::string>& parameters,
                                      const std::string& keys) {
        const std::string name = "run" + std::to_string(++runs_);
        const int pid = co_.start(bundle, program, parameters, keys, name);
        const int status = clerk_company::wait(pid, std::chrono::seconds(120));
        return {status, co_.transcript(name) + co_.errors(name)};
    }

    // The spool's closed jobs of each program, their texts in order.
    std::map<std::string, std::vector<std::string>> documents() const {
        std::map<std::string, std::vector<std::string>> texts;
        const fs::path spool = co_.root() / "demo" / "spool";
        for (const spool_info& job : spool_list(spool.string())) {
            EXPECT_EQ(job.state, "closed") << job.file;
            texts[job.program].push_back(read_file(spool / job.file));
        }
        return texts;
    }

    clerk_company co_;
    int runs_ = 0;
};

// The lines of text longer than the page's 80 columns.
std::vector<std::string> too_wide(const std::string& text) {
    std::vector<std::string> wide;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.size() > 80) wide.push_back(line);
    return wide;
}

TEST_P(StockDocumentsRoad, EveryDocumentFitsItsPageAndNamesTheCompany) {
    // What the day's programs need beyond the demo: a requisition to print,
    // a buy recommendation of the MRP calculation, contracts (DA0534, the
    // clerk's right, their numbers).
    put({"po/poreq.m", "current_status=3", "requisitioner=CLERK", "requisition_number=R100", "supplier_code=S001",
         "supplier_name=Lamp Company Limited", "currency_rate=1", "total_cost=150", "description=Lamps for the shop"});
    put({"po/poreqd.m", "requisition_number=R100", "line_number=0001", "line_type=P", "warehouse=01",
         "product_code=LAMP", "description=Desk lamp", "long_description=Desk lamp, brushed steel", "unit_code=EACH",
         "quantity=10", "stock_quantity=10", "unit_cost=15", "total_cost=150"});
    std::ofstream(co_.root() / "demo" / "projects", std::ios::app) << "DA0534\n";
    // The clerk the programs run as (the demo's purchase user).
    put({"po/pouserx2.m", "base_key=clerk", "allow_contract=Y", "contract_limit=5000"});
    key("POLASTCON", "C00000");
    key("POCONFMT", "C#####");

    // Planning is switched on for its run alone: with it the order entry
    // above asks the order's planning flags.
    const auto planning = [this] {
        for (const char* k : {"MR_INSTAL", "MRTAGGING"}) key(k, "YES");
        key("MRVERSION", "1");
        put({"mr/mrmrpr.m", "rec_type=P", "warehouse=01", "product=LAMP", "tag_number=000001", "supplier=S001",
             "action=N", "rec_date=82000", "order_warehouse=01", "quantity=10", "order_qty=10", "base_price=4.5",
             "tag_count=1"});
    };
    struct step {
        const char* what;
        const char* bundle;
        const char* program;
        std::vector<std::string> parameters;
        std::string keys;
        std::function<void()> before = nullptr;
    };
    const step steps[] = {
        // Each line of the grid asked its price and account (5000, offered
        // to the next).
        {"the purchase order, released and printed", VESTRAP_BIN, "vstr_poord", {""},
         "F6\nTAB\nTAB\n=S002\nF9\nF9\nF9\n=01\nENTER\n=JUMPERWOOL01\nF9\n=10\nENTER\n=10\nENTER\n=10\nF9\n"
         "TAB\n=5000\nF9\nF9\nF9\nF1\nF10\nF9\nF1\n"},
        {"the order's listing", VESTRAP_BIN, "vstr_poord", {""}, "=000001\nF9\nF10\nF9\nF1\nF1\nF1\n"},
        {"the goods received note", VESTRAP_BIN, "vstr_porecp", {},
         "F6\nF9\nTAB\n=S002\nTAB\nTAB\nTAB\nTAB\nTAB\n=000001\nF9\n=4\nF9\n=10\nF9\nF1\nF1\nF1\n"},
        {"the requisition", VESTRAP_BIN, "poreq_print_program", {}, "=R100\nF9\nENTER\nF1\n"},
        {"the contract", VESTRAP_BIN, "posched_entry", {"", "C"},
         "F6\n=S001\nF8\nF9\nTAB\nTAB\nTAB\nTAB\nTAB\n=31/12/69\nTAB\n=Lamps\nTAB\n=1000\nTAB\n=800\nF9\n"
         "=01\nENTER\n=LAMP\nENTER\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=100\nTAB\n=20\nTAB\n=7\nF9\nENTER\n=5000\nF9\n"
         "F1\nF10\nF1\nF1\n"},
        {"the transfer's shipping note", VESTRAS_BIN, "st_transfers", {"T", ""},
         "F6\nTAB\n=01\nTAB\n=02\nTAB\n=To the north\nF9\nF9\n=WIDGET\nTAB\n=3\nF9\nF9\nF10\nF9\nF1\nF1\n"},
        {"the stock-take card", VESTRAS_BIN, "st_take_card_maint", {},
         "F6\nF2\nF9\nTAB\n=Main warehouse count\nF8\nF9\nF10\nF7\nF1\nF1\nF1\n"},
        {"the stock-take card reprinted", VESTRAS_BIN, "st_take_card_print", {}, "=1\nTAB\nTAB\n=p\nTAB\n=n\nF9\nF4\n"},
        {"the stock transaction report", VESTRAS_BIN, "st_transaction_rep", {""}, "F9\n"},
        {"the cheque", VESTRAP_BIN, "pay_receipt_entry", {"P"},
         "=B001\nF9\nF9\n=01\nENTER\nF9\nF9\nF3\n=REF1\nF9\nENTER\n=Acme Stationers\nENTER\nENTER\nENTER\nENTER\n"
         "ENTER\nENTER\nENTER\n=120.00\nF9\n=6000\nENTER\n=100.00\nENTER\n=1\nENTER\n=G\nENTER\n=Goods\nENTER\n"
         "=2210\nENTER\n=20.00\nENTER\n=1\nENTER\n=V\nENTER\n=VAT\nENTER\nF9\nF10\nF9\nENTER\nF9\nENTER\nF1\nF1\n"},
        {"the orders raised", VESTRAS_BIN, "mr_orders_run", {}, "=p\nF9\nENTER\nF1\n", planning},
    };
    for (const step& s : steps) {
        if (s.before) s.before();
        const auto [status, transcript] = clerk(s.bundle, s.program, s.parameters, s.keys);
        EXPECT_EQ(status, 0) << s.what << "\n" << transcript;
    }
    const std::vector<std::string> faults = company_invariants_check();
    EXPECT_TRUE(faults.empty()) << company_invariants_text(faults);

    const std::map<std::string, std::vector<std::string>> printed = documents();
    std::set<std::string> expected;
    for (const step& s : steps) expected.insert(s.program);
    for (const std::string& program : expected) {
        const auto it = printed.find(program);
        ASSERT_NE(it, printed.end()) << program << " printed nothing";
        for (const std::string& text : it->second) {
            EXPECT_TRUE(too_wide(text).empty()) << program << ": " << too_wide(text).front() << "\n" << text;
            EXPECT_NE(text.find(COMPANY[0]), std::string::npos) << program << " does not name the company\n" << text;
        }
    }
    // The documents that go to the supplier carry the company's address
    // too.
    for (const char* program : {"vstr_poord", "vstr_porecp", "poreq_print_program", "posched_entry"})
        for (const std::string& text : printed.at(program))
            EXPECT_NE(text.find(COMPANY[1]), std::string::npos) << program << " has no address\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Backends, StockDocumentsRoad, ::testing::Values("sqlite", "pg"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
