// The contract entry program "vestrap posched_entry" under the script
// driver on the order-entry company: the project it needs, numbering and
// abandoning a new number, stepping through the headers, the acting user,
// and the header screen's checks.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "common/purchasing/contracts/contract_orders.h"
#include "common/purchasing/contracts/contract_records.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/build_paths.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/test_programs.h"
#include "purchasing/order_entry/po_entry_test_support.h"
#include "records/access/record_access.h"
#include "common/purchasing/contracts/contract_test_rows.h"
#include "tables/extensions_purchasing.h"
#include "tables/common_browses.h"
#include "tables/extensions_purchasing_stock.h"
#include "tables/nominal.h"
#include "tables/purchase_users.h"

namespace {

namespace fs = std::filesystem;

struct entry_run {
    int status = -1;
    std::string transcript;
};

entry_run run_entry(const poord_company& co, const std::string& script, const std::string& name,
                    const char* kind = "C", const char* mode = "") {
    const fs::path script_path = co.dir() / (name + "script.txt");
    const fs::path transcript = co.dir() / (name + "transcript.txt");
    fs::remove(transcript);
    std::ofstream(script_path) << script;
    std::vector<std::string> env = co.environment();
    env.push_back("VESTRA_SCRIPT=" + script_path.string());
    env.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    entry_run r;
    r.status = run_program({VESTRAP_BIN, "posched_entry", mode, kind}, env, co.dir() / (name + "stderr.txt"));
    r.transcript = read_file(transcript);
    return r;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A buyer who may keep contracts.
void contract_buyer(poord_company& co, const char* id) {
    co.add_buyer(id, 0);
    pouserx2_row x{};
    std::snprintf(x.base_key, sizeof x.base_key, "%-8.8s", id);
    x.allow_contract = 'Y';
    common_test::put_row("po/pouserx2.m", x);
}

TEST(ContractEntry, ContractsNeedTheirProjectAndEndOtherwise) {
    poord_company co;
    contract_buyer(co, "clerk");
    const entry_run r = run_entry(co, "ENTER\n", "noproject");
    EXPECT_NE(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP proj_not_installed (\"DA0534\")")) << r.transcript;
}

TEST(ContractEntry, NumbersHeaderChecksAbandonedNumbersAndStepping) {
    poord_company co;
    co.install({"DA0534"});
    contract_buyer(co, "clerk");
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.set_key("POLASTCON", "C00000");
    co.set_key("POCONFMT", "@#####");
    const std::string script =
        // A new number left at once.
        "F6\nF1\n"
        // A second one kept: yesterday's expiry, then a ceiling below its
        // action value, are refused; a reason typed while not suspended goes.
        "F6\n=S001\nENTER\n=REF\nENTER\nENTER\nENTER\nENTER\n=14/01/24\nENTER\n=Fabric\nENTER\n=500\nENTER\n=600\n"
        "ENTER\nENTER\nENTER\nENTER\nENTER\n=DAMAGED\nF9\nENTER\n=15/01/24\nF9\nENTER\n=0\nF9\n"
        // The lines (none typed), then no print.
        "F1\nF1\n"
        // A blank number steps to the one contract, then past the last.
        "F9\nF9\nF1\nF9\nF9\nENTER\nF1\n";
    const entry_run r = run_entry(co, script, "flow");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_expiry")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_value")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "FORM contract_lines (pq/schedule_entry)")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP end_file")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "schedule = \"C00002\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "schedule = \"C00001\"")) << "the number F6 took stands above its header\n"
                                                             << r.transcript;

    contract_header h{};
    contract_header_terms t{};
    EXPECT_EQ(contract_header_read(3, "C00001", 0, h, t), MISSING);
    ASSERT_GE(contract_header_read(3, "C00002", 0, h, t), 0) << r.transcript;
    EXPECT_EQ(h.kind, 'A');
    EXPECT_EQ(std::string(rtrim(field_text(h.buyer))), "clerk");
    EXPECT_EQ(std::string(rtrim(field_text(h.supplier_code))), "S001");
    EXPECT_DOUBLE_EQ(h.max_value, 0);
    EXPECT_DOUBLE_EQ(h.max_value_action, 600);
    EXPECT_EQ(static_cast<long>(h.expiry_date), static_cast<long>(datchk("15/01/24")));
}

// F6 on a company without the series' counter names the missing key
// instead of doing nothing, and leaves no header behind.
TEST(ContractEntry, NextNumberWithoutItsCounterSaysWhichKeyIsMissing) {
    struct missing_case {
        const char* kind;
        const char* script;
        const char* counter;
    };
    const missing_case cases[] = {
        {"C", "F6\nENTER\nF1\n", "POLASTCON"},
        {"S", "TAB\nTAB\n=C\nF6\nENTER\nF1\n", "POLASTSCH"},
    };
    for (const missing_case& c : cases) {
        SCOPED_TRACE(c.kind);
        poord_company co;
        co.install({"DA0534"});
        contract_buyer(co, "clerk");
        const entry_run r = run_entry(co, c.script, std::string("nocounter") + c.kind, c.kind);
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_TRUE(has(r.transcript, std::string("POPUP number_key_missing (\"") + c.counter + "\")")) << r.transcript;
        EXPECT_FALSE(has(r.transcript, "FORM " + std::string(*c.kind == 'C' ? "contract_header" : "sched_header")))
            << r.transcript;
        const int h = dbi_open("po/posched.m", 0, 0, 0);
        ASSERT_GE(h, 0);
        char row[256];
        EXPECT_LT(dbi_read(h, DBI_FIRST, nullptr, 1, 0, row, sizeof row), 0) << "a header was left behind";
        dbi_close(h, 0);
    }
}

TEST(ContractEntry, AnotherUsersIdNeedsHisPassword) {
    poord_company co;
    co.install({"DA0534"});
    contract_buyer(co, "clerk");
    contract_buyer(co, "bob");
    const entry_run r = run_entry(co, "TAB\n=bob\nF9\nENTER\nF1\n", "acting");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP activity_bad (\"bob\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "READ contract_main.user_id")) << r.transcript;
}

// The enquiry reads no acting user: once a contract is found the number
// screen names the buyer whose contract it is, not the clerk looking.
TEST(ContractEntry, AnEnquiryNamesTheContractsOwner) {
    poord_company co;
    co.install({"DA0534"});
    contract_buyer(co, "clerk");
    contract_buyer(co, "bob");
    {
        pouser_row user{};
        field_set(user.user_id, "bob");
        field_set(user.users_name, "Bob Owner");
        common_test::put_row("po/pouser.m", user);
    }
    co.add_supplier("SUP1", "ACME", "1 Mill Lane");
    contract_test::put_header("K1", 0, 0);
    contract_header h{};
    contract_header_terms t{};
    ASSERT_GE(contract_header_read(3, "K1", 0, h, t), 0);
    field_set(h.buyer, "bob");
    ASSERT_GE(contract_header_rewrite(3, h, t), 0);
    const entry_run r = run_entry(co, "=K1\nF9\nF1\nF1\n", "enquiry", "C", "E");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "READ contract_main.user_id")) << r.transcript;
    const size_t found = r.transcript.find("FORM contract_header");
    ASSERT_NE(found, std::string::npos) << r.transcript;
    const size_t number = r.transcript.rfind("FORM contract_main", found);
    ASSERT_NE(number, std::string::npos) << r.transcript;
    const std::string shown = r.transcript.substr(number, found - number);
    EXPECT_TRUE(has(shown, "user_id = \"bob\"")) << shown;
    EXPECT_TRUE(has(shown, "user_name = \"Bob Owner")) << shown;
}

// Order entry attaches a contract of the supplier on the header's F6: the
// order takes the contract and its comment lines follow as it is stored.
TEST(ContractEntry, OrderEntryAttachesAContractWithItsComments) {
    poord_company co;
    co.install({"DA0534"});
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.add_supplier("S002", "OTHER", "2 Quay Road");
    contract_test::put_header("K1", 0, 0);
    contract_test::put_header("K2", 0, 0);
    for (const auto& [number, supplier] : {std::pair{"K1", "S001"}, {"K2", "S002"}}) {
        contract_header h{};
        contract_header_terms t{};
        contract_header_read(3, number, 0, h, t);
        field_set(h.supplier_code, supplier);
        contract_header_rewrite(3, h, t);
    }
    // The contracts' terms as their entry keeps them.
    for (const char* number : {"K1", "K2"}) {
        poschdc_row terms{};
        std::snprintf(terms.base_key, sizeof terms.base_key, "%-10.10s", number);
        terms.complete = 'N';
        terms.print_status = 'N';
        field_set(terms.delivery_terms, "EXWORKS");
        common_test::put_row("po/poschdc.m", terms);
    }
    contract_test::put_line("K1", {1, 'P', "P1", 100, 5});
    contract_test::put_line("K1", {2, 'C', "", 0, 0});
    poschddc_row comment{};
    std::memcpy(comment.base_key, contract_line_key("K1", nullptr, 2).c_str(), CONTRACT_LINE_KEY);
    comment.complete = 'N';
    field_set(comment.description, "Deliver to gate 4");
    common_test::put_row("po/poschddc.m", comment);

    const std::string script = "F6\nTAB\nTAB\n=S001\nF9\nF6\n=K2\nF9\nENTER\n=NOSUCH\nF9\nENTER\n=K1\nF9\n"
                               "=2 Quay Road\nF9\nF9\nF1\nF9\nF1\n";
    const poord_result r = co.run(script, "", "attach");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP contract_supp_err (\"K2\", \"S001\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_contract (\"NOSUCH\")")) << r.transcript;
    const std::vector<podet_row> lines = co.lines("000124");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    EXPECT_EQ(lines[0].line_type[0], 'C');
    EXPECT_EQ(std::string(rtrim(field_text(lines[0].long_description))), "Deliver to gate 4");
}

// The terms row of a contract line, written (or rewritten) as such: this
// process's record layer may hold the extension tables of an earlier
// company of the test program.
void put_line_terms(const char* contract, int number, char complete, int32_t start, int32_t end) {
    const int h = dbi_open("po/poschddc.m", 1, 0, 1);
    ASSERT_GE(h, 0);
    char key[CONTRACT_LINE_KEY + 1] = {};
    std::snprintf(key, sizeof key, "%s", contract_line_key(contract, nullptr, number).c_str());
    poschddc_row row{};
    const bool found = dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0;
    std::memcpy(row.base_key, key, CONTRACT_LINE_KEY);
    row.complete = complete;
    row.suspended = 'N';
    row.line_start_date = start;
    row.line_end_date = end;
    EXPECT_GE(found ? dbi_rewrt(h, &row, sizeof row, 0) : dbi_write(h, &row, sizeof row, 0), 0);
    dbi_close(h, 0);
}

// The print mark of a contract's terms row, read as such.
char printed_mark(const char* contract) {
    const int h = dbi_open("po/poschdc.m", 0, 0, 0);
    if (h < 0) return '?';
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", contract);
    poschdc_row row{};
    const bool found = dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    dbi_close(h, 0);
    return found ? row.print_status : '?';
}

// A buyer sets up a whole contract at the program: its header, a product
// line through the detail, a comment, the product line copied over two
// months, and the printed contract.
TEST(ContractEntry, AWholeContractTypedAndPrinted) {
    poord_company co;
    co.install({"DA0534"});
    co.add_buyer("clerk", 0);
    pouserx2_row x{};
    std::snprintf(x.base_key, sizeof x.base_key, "%-8.8s", "clerk");
    x.allow_contract = 'Y';
    x.contract_limit = 5000;
    common_test::put_row("po/pouserx2.m", x);
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.set_key("ST_INSTAL", "YES");
    co.set_key("NL_INSTAL", "N");
    co.set_key("POLASTCON", "C00000");
    co.set_key("POCONFMT", "C#####");
    co.add_stock("01", "P1", "");
    const std::string to_max_qty = "TAB\nTAB\nTAB\nTAB\nTAB\nTAB\n";
    const std::string script =
        // The header.
        "F6\n=S001\nTAB\n=REF\nTAB\nTAB\nTAB\nTAB\n=31/12/25\nTAB\n=Test contract\nTAB\n=1000\nTAB\n=800\nF9\n"
        // A product line through its detail, then a comment.
        "=01\nENTER\n=P1\nENTER\n" + to_max_qty + "=100\nTAB\n=20\nTAB\n=7\nF9\n"
        "=d\nENTER\nENTER\n=Call before delivery\nF9\n"
        // Line 1 copied over two months (it runs to the expiry: the copy
        // overlaps it, and is made all the same).
        "F3\nF4\n=M\nTAB\n=2\nF9\nF9\n"
        // Leave the lines, print, leave the program.
        "F1\nF10\nF1\n";
    const entry_run r = run_entry(co, script, "whole");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPLIST") && has(r.transcript, "overlap")) << r.transcript;
    std::vector<std::string> lines;
    const int h = FileOpen(POSCHEDD_FILE, 3);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", "C00001");
    contract_line row{};
    for (int s = ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) == MISSING ? ARead(h, DBI_NEXT, key, 1, 0, &row, sizeof row) : 0;
         s >= 0 && std::memcmp(row.contract, "C00001", 6) == 0; s = ARead(h, DBI_NEXT, key, 1, 0, &row, sizeof row))
        lines.push_back(std::string(row.line_number, 4) + row.line_type[0] + std::string(rtrim(field_text(row.product))));
    EXPECT_EQ(lines, (std::vector<std::string>{"0001PP1", "0002C", "0003PP1", "0004PP1"})) << r.transcript;
    EXPECT_EQ(printed_mark("C00001"), 'Y') << r.transcript;
    std::string spool;
    for (const auto& e : fs::directory_iterator(db_company_dir("pe") + "spool"))
        if (e.path().extension() == ".txt") spool += read_file(e.path());
    EXPECT_TRUE(has(spool, "PURCHASE CONTRACT C00001")) << spool;
    EXPECT_TRUE(has(spool, "Call before delivery")) << spool;
    EXPECT_TRUE(has(spool, "Total value 2100.00")) << spool;
    EXPECT_TRUE(has(spool, "End of contract C00001")) << spool;
}

// A new line of a contract order is ordered against the contract line the
// clerk chooses among those open at its required date: it takes that
// line's unit and price, and the line holds what was ordered.
TEST(ContractEntry, ANewOrderLineTakesTheContractLineTheClerkChose) {
    poord_company co;
    co.install({"DA0534"});
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.set_key("NLCODESTR", "4");
    {
        // The account the lines are coded to.
        const int n = dbi_open("nl/nlmast.m", 1, 0, 1);
        ASSERT_GE(n, 0);
        nlmast_row m{};
        field_set(m.nominal_code, "4000");
        m.direct_posting = 'Y';
        ASSERT_GE(dbi_write(n, &m, sizeof m, 0), 0);
        dbi_close(n, 0);
    }
    poserv_row service{};
    field_set(service.service, "CARR");
    field_set(service.description, "Carriage");
    field_set(service.unit, "EACH");
    common_test::put_row("po/poserv.m", service);
    contract_test::put_header("K1", 0, 0);
    {
        contract_header h{};
        contract_header_terms t{};
        contract_header_read(3, "K1", 0, h, t);
        field_set(h.supplier_code, "S001");
        contract_header_rewrite(3, h, t);
        poschdc_row terms{};
        std::snprintf(terms.base_key, sizeof terms.base_key, "%-10.10s", "K1");
        terms.complete = 'N';
        terms.print_status = 'N';
        common_test::put_row("po/poschdc.m", terms);
    }
    struct {
        const char* name;
        const char* choice;  // keys in the contract line browse
        const char* line;
        double price;
        const char* unit;
    } cases[] = {
        {"the first line offered", "F9\n", "0001", 25, "EACH"},
        {"the second line offered", "DOWN\nF9\n", "0002", 30, "BOX"},
    };
    int order = 124;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        common_test::clear_table("po/poschedd.m");
        common_test::clear_table("po/poschddc.m");
        common_test::clear_table("po/poschddm.m");
        common_test::clear_table("po/poconpo.m");
        contract_test::put_line("K1", {1, 'S', "CARR", 0, 25, 0, 0, 'N', 0, 0, 'N', "", "EACH"});
        contract_test::put_line("K1", {2, 'S', "CARR", 0, 30, 0, 0, 'N', 0, 0, 'N', "", "BOX"});
        for (int n : {1, 2}) put_line_terms("K1", n, 'N', 0, 99999);
        const std::string script = "F6\nTAB\nTAB\n=S001\nF9\nF6\n=K1\nF9\nF9\nF9\n"
                                   "TAB\n=CARR\nF9\n" + std::string(c.choice) + "=3\nF9\nF9\nENTER\nTAB\n=4000\nF9\nF1\nF9\nF1\n";
        const poord_result r = co.run(script, "", std::string("chosen") + c.line);
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_TRUE(has(r.transcript, "BROWSE \"Contract lines of")) << r.transcript;
        char number[8];
        std::snprintf(number, sizeof number, "%06d", order++);
        const std::vector<podet_row> lines = co.lines(number);
        ASSERT_EQ(lines.size(), 1u) << r.transcript;
        EXPECT_DOUBLE_EQ(lines[0].foreign_exp_cost, c.price);
        EXPECT_EQ(std::string(rtrim(field_text(lines[0].unit_code))), c.unit);
        // The link and the contract line, read as rows.
        std::string linked;
        {
            const int h = dbi_open("po/poconpo.m", 0, 0, 0);
            ASSERT_GE(h, 0);
            contract_po_link link{};
            for (int st = dbi_read(h, DBI_FIRST, nullptr, 1, 0, &link, sizeof link); st >= 0;
                 st = dbi_read(h, DBI_NEXT, nullptr, 1, 0, &link, sizeof link))
                if (std::string(link.order_number, 6) == number) linked = std::string(link.contract_line, 4);
            dbi_close(h, 0);
        }
        EXPECT_EQ(linked, c.line) << r.transcript;
        contract_line l{};
        {
            const int h = dbi_open("po/poschedd.m", 0, 0, 0);
            ASSERT_GE(h, 0);
            char k[CONTRACT_LINE_KEY + 1] = {};
            std::snprintf(k, sizeof k, "%s", contract_line_key("K1", nullptr, std::atoi(c.line)).c_str());
            EXPECT_GE(dbi_read(h, DBI_EQUAL, k, 1, 0, &l, sizeof l), 0);
            dbi_close(h, 0);
        }
        EXPECT_DOUBLE_EQ(l.quantity, 3) << "the chosen line holds what was ordered";
    }
}

}  // namespace
