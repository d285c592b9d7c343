// The purchasing road of the demonstration company walked by clerks at
// scripted terminals, on each back end: a requisition raised, passed up to
// its authorisation and so made an order, the order printed for the
// supplier and seen in the stock roll; and a family ordered through the
// size and colour grid, each of its lines priced and coded, printed in line
// order and received. After every step the company's invariants hold.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "platform/base/build_paths.h"
#include "platform/base/process.h"
#include "platform/db/pg_store.h"
#include "platform/print/spool.h"
#include "platform/screen/test_programs.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"
#include "tests/e2e/clerks.h"
#include "tests/e2e/invariants.h"

namespace {

class PurchaseRoad : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "pg") {
            std::string why;
            if (!std::getenv("VESTRA_PG") || !pg_server_reachable(why))
                GTEST_SKIP() << "no PostgreSQL server: set VESTRA_PG";
        }
        ASSERT_EQ(co_.make(GetParam()), "");
        expect_invariants("the demo company is made");
    }

    // Runs program of bundle under the script of keys: its transcript. The
    // program must end normally.
    std::string clerk(const char* bundle, const char* program, const std::vector<std::string>& parameters,
                      const std::string& keys) {
        const std::string name = std::string(program) + std::to_string(++runs_);
        const int pid = co_.start(bundle, program, parameters, keys, name);
        EXPECT_EQ(clerk_company::wait(pid, std::chrono::seconds(120)), 0)
            << program << "\n" << co_.transcript(name) << co_.errors(name);
        const std::string t = co_.transcript(name);
        EXPECT_EQ(t.find("UNUSED"), std::string::npos) << program << "\n" << t;
        return t;
    }

    void expect_invariants(const std::string& after) {
        const std::vector<std::string> faults = company_invariants_check();
        EXPECT_TRUE(faults.empty()) << "after " << after << ":\n" << company_invariants_text(faults);
    }

    // The documents the program left on the company's spool.
    std::vector<std::string> documents(const char* program) const {
        std::vector<std::string> texts;
        const std::string spool = (co_.root() / "demo" / "spool").string();
        for (const spool_info& job : spool_list(spool))
            if (job.program == program) texts.push_back(read_file(co_.root() / "demo" / "spool" / job.file));
        return texts;
    }

    static std::vector<podet_row> lines_of(const std::string& order) {
        std::vector<podet_row> lines;
        for (const podet_row& l : clerk_rows<podet_row>("po/podet.m"))
            if (clerk_text(l.order_no, 10) == order) lines.push_back(l);
        return lines;
    }
    static pohead_row header_of(const std::string& order) {
        for (const pohead_row& h : clerk_rows<pohead_row>("po/pohead.m"))
            if (clerk_text(h.order_no, 10) == order) return h;
        return pohead_row{};
    }
    static stock_row stock_of(const char* product) {
        for (const stock_row& s : clerk_rows<stock_row>("st/stock.m"))
            if (clerk_text(s.warehouse, sizeof s.warehouse) == "01" && clerk_text(s.product, sizeof s.product) == product)
                return s;
        return stock_row{};
    }
    // The account an order line is coded to ("" when it has none).
    static std::string account_of(const std::string& line_key) {
        const std::string key = "O" + line_key + std::string(8, ' ') + "000000";
        for (const ponlcode_row& c : clerk_rows<ponlcode_row>("po/ponlcode.m"))
            if (std::string(c.coding_key, 29) == key) return clerk_text(c.account, sizeof c.account);
        return "";
    }

    clerk_company co_;
    int runs_ = 0;
};

// The order of ten jumpers each of sizes 8, 10 and 12 in navy after a
// lamp: the grid asks each line its price (the product's, 21.00) and
// account (typed for the first, offered to the next), and the order is
// released and printed with its lines in their order.
constexpr const char* GRID_ORDER =
    "F6\nTAB\nTAB\n=S002\nF9\nF9\nF9\n"
    "=01\nENTER\n=LAMP\nF9\n=2\nF9\n=12\nF9\nTAB\n=5000\nF9\n"
    "=01\nENTER\n=JUMPERWOOL01\nF9\n=10\nENTER\n=10\nENTER\n=10\nF9\n"
    "TAB\n=5000\nF9\nF9\nF9\n"
    "F1\nF10\nF9\nF1\n";

TEST_P(PurchaseRoad, AFamilyGridIsPricedCodedPrintedInLineOrderAndReceived) {
    const std::string entered = clerk(VESTRAP_BIN, "vstr_poord", {"-"}, GRID_ORDER);
    EXPECT_NE(entered.find("FORM matrix"), std::string::npos) << entered;
    const std::vector<podet_row> lines = lines_of("000001");
    ASSERT_EQ(lines.size(), 4u) << entered;
    const char* navy[] = {"JUMPERWOOL010008NAVY", "JUMPERWOOL010010NAVY", "JUMPERWOOL010012NAVY"};
    for (int i = 0; i < 3; ++i) {
        const podet_row& l = lines[static_cast<size_t>(i) + 1];
        EXPECT_EQ(clerk_text(l.product, sizeof l.product), navy[i]);
        EXPECT_DOUBLE_EQ(l.tran_exp_fcost, 21) << navy[i];
        EXPECT_DOUBLE_EQ(l.list_cost_tran_u, 21) << navy[i];
        EXPECT_EQ(account_of(std::string(l.order_no, 14)), "5000") << navy[i];
        EXPECT_DOUBLE_EQ(stock_of(navy[i]).on_order_qty, 10) << navy[i];
    }
    expect_invariants("the order of a lamp and a family");

    // The order as the supplier reads it: the lamp, then the jumpers as
    // one row of thirty at 21.00 with their sizes.
    const std::vector<std::string> printed = documents("vstr_poord");
    ASSERT_EQ(printed.size(), 1u) << entered;
    const std::string& order = printed[0];
    const size_t lamp = order.find(" LAMP ");
    const size_t family = order.find(" JUMPERWOOL01 ");
    ASSERT_NE(lamp, std::string::npos) << order;
    ASSERT_NE(family, std::string::npos) << order;
    EXPECT_LT(lamp, family) << order;
    EXPECT_TRUE(std::regex_search(order, std::regex("JUMPERWOOL01 +30\\.00 +21\\.00 +630\\.00"))) << order;
    EXPECT_EQ(order.find("FOC"), std::string::npos) << order;
    EXPECT_NE(order.find("Size 12"), std::string::npos) << order;

    // Everything arrives: F4 receives every outstanding line.
    const std::string received =
        clerk(VESTRAP_BIN, "vstr_porecp", {}, "F6\nF9\nTAB\n=S002\nTAB\nTAB\nTAB\nTAB\nTAB\n=000001\nF4\nENTER\nF1\nF1\n");
    EXPECT_NE(received.find("All lines of the order have been received"), std::string::npos) << received;
    for (const char* product : navy) {
        const stock_row s = stock_of(product);
        EXPECT_DOUBLE_EQ(s.units, 10) << product;
        EXPECT_DOUBLE_EQ(s.on_order_qty, 0) << product;
    }
    EXPECT_DOUBLE_EQ(stock_of("LAMP").units, 12);
    expect_invariants("the receipt of the order");
}

TEST_P(PurchaseRoad, ARequisitionBecomesAnOrderForTheSupplierAndItsStockRoll) {
    // An order before it, so that the requisition's order is the second.
    clerk(VESTRAP_BIN, "vstr_poord", {"-"}, GRID_ORDER);
    const double lamps_on_order = stock_of("LAMP").on_order_qty;

    // The requisitioner: ten lamps at 25.00 and carriage of 40.00, each
    // coded to the purchases account, the date required left as today;
    // passed to the buyer.
    const std::string raised = clerk(
        VESTRAP_BIN, "poreq_header_entry", {"0"},
        "F6\nTAB\nTAB\nTAB\nTAB\n=S001\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=Office lamps\nF9\n"
        "=01\nTAB\n=LAMP\nF9\nTAB\nTAB\nTAB\nTAB\n=10\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=25\nTAB\nTAB\n"
        "=5000\nF9\n"
        "TAB\n=CARRIAGE\nF9\nTAB\nTAB\nTAB\nTAB\n=1\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=40\nTAB\nTAB\n"
        "=5000\nF9\n"
        "F1\nF9\nF9\nF1\n");
    EXPECT_NE(raised.find("requisition_number = \"R101"), std::string::npos) << raised;
    // The buyer, within his limit, passes it straight to the budget holder,
    // the budget holder to the final authoriser, who authorises it: its
    // order is written at once.
    clerk(VESTRAP_BIN, "poreq_header_entry", {"1"}, "=R101\nF9\nF9\nF1\nF9\nF9\nF1\n");
    clerk(VESTRAP_BIN, "poreq_header_entry", {"3"}, "=R101\nF9\nF9\nF1\nF9\nF9\nF1\n");
    const std::string authorised = clerk(VESTRAP_BIN, "poreq_header_entry", {"4"}, "=R101\nF9\nF9\nF1\nF9\nENTER\nF1\n");
    EXPECT_NE(authorised.find("KEYS \"Creating the purchase order of requisition R101\""), std::string::npos)
        << authorised;
    EXPECT_NE(authorised.find("Purchase order 000002 created"), std::string::npos) << authorised;

    // The order: waiting for print, due when the requisition wanted it,
    // its lines numbered from 1 with their costs and coding.
    const pohead_row head = header_of("000002");
    EXPECT_EQ(head.status[0], ' ');
    EXPECT_EQ(clerk_text(head.req_number, sizeof head.req_number), "R101");
    // The programs' today: the day the order is dated.
    const std::string today_text = clerk_text(head.order_date, sizeof head.order_date);
    ASSERT_FALSE(today_text.empty());
    EXPECT_EQ(clerk_text(head.required_date, sizeof head.required_date), today_text);
    const std::vector<podet_row> lines = lines_of("000002");
    ASSERT_EQ(lines.size(), 2u) << authorised;
    EXPECT_EQ(std::string(lines[0].order_no, 14), "000002       1");
    EXPECT_EQ(std::string(lines[1].order_no, 14), "000002       2");
    EXPECT_EQ(clerk_text(lines[0].product, sizeof lines[0].product), "LAMP");
    EXPECT_DOUBLE_EQ(lines[0].tran_exp_fcost, 25);
    EXPECT_DOUBLE_EQ(lines[0].list_cost_tran_u, 25);
    EXPECT_EQ(clerk_text(lines[0].date_required, sizeof lines[0].date_required), today_text);
    EXPECT_EQ(account_of("000002       1"), "5000");
    EXPECT_EQ(account_of("000002       2"), "5000");
    EXPECT_DOUBLE_EQ(stock_of("LAMP").on_order_qty, lamps_on_order + 10);
    expect_invariants("the order of the requisition");

    // The print run prints it for the supplier.
    clerk(VESTRAP_BIN, "vstr_poprint", {""}, "F9\nF9\n");
    EXPECT_EQ(header_of("000002").status[0], 'P');
    const std::vector<std::string> printed = documents("vstr_poprint");
    ASSERT_EQ(printed.size(), 1u);
    const std::string& order = printed[0];
    const size_t own = order.find("PURCHASE ORDER 000002");
    ASSERT_NE(own, std::string::npos) << order;
    const std::string text = order.substr(own);
    EXPECT_NE(text.find("Requisition    R101"), std::string::npos) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("1 01 LAMP +10\\.00 +25\\.00 +250\\.00"))) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("Due " + today_text + " +250\\.00"))) << text;
    EXPECT_EQ(text.find("SPEC"), std::string::npos) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("Total +290\\.00"))) << text;
    expect_invariants("the print run");

    // The stock roll of the lamps counts the ten on their way.
    const std::string roll = clerk(VESTRAS_BIN, "mr_stock_roll", {}, "=01\nTAB\n=LAMP\nF9\nF1\nF1\n");
    EXPECT_NE(roll.find("000002       1"), std::string::npos) << roll;
    EXPECT_EQ(roll.find("no valid date"), std::string::npos) << roll;
}

INSTANTIATE_TEST_SUITE_P(BackEnds, PurchaseRoad, ::testing::Values("sqlite", "pg"));

}  // namespace
