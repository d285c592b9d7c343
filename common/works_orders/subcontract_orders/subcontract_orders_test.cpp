// Purchase orders for subcontracted operations on a temporary company:
// grouping and numbering, operations refused or failing, the callers'
// prints and counts, a held operation, and a code holding a quote.
#include "common/screens/testing/same_process.h"
#include "common/works_orders/subcontract_orders/subcontract_orders.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/read_back.h"
#include "tables/common_browses.h"
#include "tables/extensions_projects_works.h"
#include "tables/purchase_orders.h"
#include "tables/stock_code_lookups.h"
#include "tables/works_routes.h"

namespace {

using namespace common_test;
using read_back::count_of;
using read_back::rows_of;

TempCompanyEnvironment* const company = temp_company();

std::string path_of(int file) { return buildpath(FileKeyDir(file), FileName(file)); }
const std::string& ops_path() { static const std::string p = path_of(854); return p; }
const std::string& heads_path() { static const std::string p = path_of(48); return p; }
const std::string& lines_path() { static const std::string p = path_of(47); return p; }

std::string log_text() {
    return slurp(company->root() / "t1" / "log" / "system.log");
}

struct op_spec {
    const char* order;
    const char* number;
    const char* subcontractor = "SUB1";
    char letter = ' ';
    char method = 'F';
    double fixed = 100;
    double unit = 0;
    const char* service = "PLATING";
    const char* return_date = "15/04/26";
};

void put_operation(const op_spec& s, double route_quantity = 1) {
    wsscwop_row op{};
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%-3.3s ", s.order, s.number);
    std::memcpy(op.op_key, key, 14);
    field_set(op.subcontractor, s.subcontractor);
    field_set(op.to_order, "Y");
    field_set(op.ordered, "N");
    field_set(op.service, s.service);
    field_set(op.reference, "REF1");
    field_set(op.op_date, "01/04/26");
    field_set(op.return_date, s.return_date);
    op.delivery_letter[0] = s.letter;
    op.price_method = s.method;
    op.fixed_price = s.fixed;
    op.unit_price = s.unit;
    put_row(ops_path().c_str(), op);
    wswop_row w{};
    std::memcpy(w.op_key, key, 14);
    w.quantity = route_quantity;
    put_row(path_of(467).c_str(), w);
}

void fresh(const char* subcontractor = "SUB1") {
    for (int file : {854, 48, 47, 467, 856, 22, 19}) clear_table(path_of(file).c_str());
    set_key("POLASTORD", "999998");
    set_key("PR_INSTAL", "NO");
    scsupp_row s{};
    field_set(s.supplier, subcontractor);
    field_set(s.alpha, "PLATERS");
    field_set(s.name, "Platers Ltd");
    field_set(s.address_1, "1 Dock Road");
    put_row(path_of(856).c_str(), s);
    plsupp_row p{};
    field_set(p.supplier, subcontractor);
    field_set(p.name, "Platers Ltd");
    field_set(p.address1, "1 Dock Road");
    put_row(path_of(19).c_str(), p);
    poserv_row v{};
    field_set(v.service, "PLATING");
    field_set(v.description, "Zinc plating");
    field_set(v.unit, "EACH");
    put_row(path_of(22).c_str(), v);
}

void run(const char* caller, const char* supplier_from = "", const char* supplier_to = "",
         const std::string& script = "") {
    const child_result r = in_process(
        [caller, supplier_from, supplier_to] {
            sc_orders_create("", "", supplier_from, supplier_to, "", "", "", "", caller);
        },
        script, "t1", !script.empty());
    EXPECT_EQ(r.status, 0) << r.transcript;
}

std::string trimmed(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

}  // namespace

// Two operations of one works order for one subcontractor, the first with
// delivery letter "S": lines 1 and 2 of one order, numbered after 999998;
// a fixed price is one of it, a unit price takes the route's quantity.
// With letter "R" each gets an order of its own, the series wrapping to
// 000001.
TEST(SubcontractOrders, OperationsAreGroupedAndNumbered) {
    struct {
        char letter;
        std::vector<std::string> orders;
    } cases[] = {{'S', {"999999    "}}, {'R', {"000001    ", "999999    "}}};
    for (const auto& c : cases) {
        fresh();
        put_operation({"WO000001", "010", "SUB1", c.letter, 'F', 100});
        put_operation({"WO000001", "020", "SUB1", ' ', 'U', 0, 5}, 7);
        run("WO");
        const auto heads = rows_of<pohead_row>(heads_path().c_str());
        std::vector<std::string> numbers;
        for (const auto& h : heads) numbers.push_back(std::string(field_text(h.order_no, 10)));
        EXPECT_EQ(numbers, c.orders) << c.letter;
        const auto lines = rows_of<podet_row>(lines_path().c_str());
        ASSERT_EQ(lines.size(), 2u) << c.letter;
        EXPECT_DOUBLE_EQ(lines[0].local_total_expect + lines[1].local_total_expect, 135) << c.letter;
        if (c.letter == 'S') {
            EXPECT_EQ(std::string(lines[0].order_line_no, 4), "   1");
            EXPECT_EQ(std::string(lines[1].order_line_no, 4), "   2");
            EXPECT_DOUBLE_EQ(lines[0].local_total_expect, 100);
            EXPECT_DOUBLE_EQ(lines[1].qty_ordered, 7);
            EXPECT_DOUBLE_EQ(lines[1].local_total_expect, 35);
            EXPECT_EQ(trimmed(heads[0].supplier_no, 10), "SUB1");
            EXPECT_EQ(trimmed(heads[0].order_alpha, 10), "PLATERS");
            EXPECT_EQ(trimmed(heads[0].reserved_270, 12), "W/Order");
            EXPECT_EQ(trimmed(heads[0].required_date, 10), "15/04/26");
            EXPECT_EQ(trimmed(lines[0].product, 22), "PLATING");
            EXPECT_EQ(trimmed(lines[0].line_type, 2), "M");
        }
        for (const auto& op : rows_of<wsscwop_row>(ops_path().c_str())) {
            EXPECT_EQ(op.ordered[0], 'Y') << c.letter;
            EXPECT_FALSE(trimmed(op.po_number, 12).empty());
        }
        EXPECT_EQ(key_value("POLASTORD").substr(0, 6), c.letter == 'S' ? "999999" : "000001");
    }
}

// What was ordered and what was refused, and the system log's lines of
// what could not be ordered, are read on the clerk's 80 columns.
void expect_within_80_columns(const std::string& print) {
    std::istringstream lines(print);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line << "\n" << print;
}

// A fixed price of 0 is refused: logged on the system log, announced once
// by "no_po_details", and left to be ordered. A blank service is ordered
// as state "3" and shows on the error print; a service not on file as "2".
TEST(SubcontractOrders, RefusedAndFailingOperationsStayToBeOrdered) {
    fresh();
    put_operation({"WO000001", "010", "SUB1", ' ', 'F', 0});
    put_operation({"WO000001", "020", "SUB1", ' ', 'F', 0});
    put_operation({"WO000002", "010", "SUB1", ' ', 'F', 50, 0, ""});
    put_operation({"WO000003", "010", "SUB1", ' ', 'F', 50, 0, "GILDING"});
    const std::string before = log_text();
    const child_result r = in_process([] { sc_orders_create("", "", "", "", "", "", "", "", "MR"); }, "F1\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "POPUP no_po_details"), 1) << r.transcript;
    // The orders run counts nothing on the screen.
    EXPECT_EQ(r.transcript.find("count_wo"), std::string::npos) << r.transcript;
    const std::string log = log_text().substr(before.size());
    EXPECT_EQ(count_of(log, "Operation not orderable"), 2) << log;
    EXPECT_NE(log.find("fixed       0.00"), std::string::npos) << log;
    expect_within_80_columns(log);
    EXPECT_TRUE(rows_of<pohead_row>(heads_path().c_str()).empty());
    for (const auto& op : rows_of<wsscwop_row>(ops_path().c_str())) EXPECT_NE(op.ordered[0], 'Y');
    const std::string print = newest_spool_text();
    EXPECT_NE(print.find("Operations not ordered:    2"), std::string::npos) << print;
    EXPECT_NE(print.find("No service code on the operation"), std::string::npos) << print;
    EXPECT_NE(print.find("The service is not on file"), std::string::npos) << print;
    EXPECT_NE(print.find("Lines ordered:    0"), std::string::npos) << print;
    expect_within_80_columns(print);
}

// The program's caller "SC" counts what it read and raised on the form;
// "WO" prints nothing.
TEST(SubcontractOrders, TheCallerDecidesCountsAndPrints) {
    fresh();
    put_operation({"WO000001", "010"});
    const std::string before = newest_spool_text();
    run("WO");
    EXPECT_EQ(newest_spool_text(), before);
    fresh();
    put_operation({"WO000001", "010"});
    const child_result r = in_process(
        [] {
            setapp("sc", "scord", 10);
            openform("details");
            sc_orders_create("", "", "", "", "", "", "", "", "SC");
        },
        "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Purchase orders raised: 1"), std::string::npos) << r.transcript;
    const std::string print = newest_spool_text();
    EXPECT_NE(print.find("WO000001  010"), std::string::npos) << print;
    EXPECT_NE(print.find("999999"), std::string::npos) << print;
    EXPECT_NE(print.find("Lines ordered:    1"), std::string::npos) << print;
    expect_within_80_columns(print);
}

// An operation held by another clerk: a run without a clerk waits for it
// about a minute, gives up with the key on the run log and leaves it to
// be ordered (nothing else of its order written); the next run orders it.
TEST(SubcontractOrders, AHeldOperationIsLeftForTheNextRun) {
    fresh();
    put_operation({"WO000001", "010"});
    const std::string path = ops_path();
    with_row_locked(path.c_str(), "WO000001  010 ", [] { run("WO"); });
    auto ops = rows_of<wsscwop_row>(ops_path().c_str());
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_NE(ops[0].ordered[0], 'Y');
    EXPECT_TRUE(rows_of<pohead_row>(heads_path().c_str()).empty());
    EXPECT_TRUE(rows_of<podet_row>(lines_path().c_str()).empty());
    EXPECT_EQ(key_value("POLASTORD").substr(0, 6), "999998");
    run("WO");
    ops = rows_of<wsscwop_row>(ops_path().c_str());
    EXPECT_EQ(ops[0].ordered[0], 'Y');
    EXPECT_EQ(rows_of<pohead_row>(heads_path().c_str()).size(), 1u);
}

// With a clerk at the screen the run waits for an operation another
// process holds, and orders it the moment it is let go.
TEST(SubcontractOrders, AClerksRunWaitsForAHeldOperation) {
    fresh();
    put_operation({"WO000001", "010"});
    const std::string path = ops_path();
    dbi_shutdown();
    std::fflush(nullptr);
    const pid_t holder = fork();
    if (holder == 0) {
        db_company_open("t1");
        const dbi_handle h(dbi_open(path.c_str(), 1, 0, 1));
        char key[] = "WO000001  010 ";
        const int held = dbi_read(h.get(), DBI_EQUAL, key, 1, 1, nullptr, 0);
        usleep(1500 * 1000);
        _exit(held >= 0 ? 0 : 1);
    }
    usleep(500 * 1000);
    db_company_open("t1");
    const auto start = std::chrono::steady_clock::now();
    const child_result r = in_child([] { sc_orders_create("", "", "", "", "", "", "", "", "WO"); }, "F1\n");
    const auto waited = std::chrono::steady_clock::now() - start;
    int status = -1;
    waitpid(holder, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the holder did not hold the operation";
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_GE(waited, std::chrono::milliseconds(700));
    const auto ops = rows_of<wsscwop_row>(ops_path().c_str());
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].ordered[0], 'Y');
}

// With projects on, an order whose project lies outside the range is
// passed over; an order without a project record is taken. The order of an
// operation that does not send its goods on ("R", "S" letters aside) is
// delivered to the next operation's subcontractor of the same works order.
TEST(SubcontractOrders, ProjectRangesAndTheNextOperationsAddress) {
    fresh();
    set_key("PR_INSTAL", "YES");
    clear_table(path_of(838).c_str());
    bmwohpr_row p{};
    field_set(p.base_key, "WO000002");
    field_set(p.project, "P900");
    put_row(path_of(838).c_str(), p);
    scsupp_row second{};
    field_set(second.supplier, "SUB2");
    field_set(second.address_1, "9 Kiln Street");
    put_row(path_of(856).c_str(), second);
    put_operation({"WO000001", "010"});
    put_operation({"WO000001", "020", "SUB2"});
    put_operation({"WO000002", "010"});
    const child_result r = in_process(
        [] { sc_orders_create("", "", "SUB1", "SUB1", "", "", "P100", "P200", "WO"); }, "", "t1", false);
    EXPECT_EQ(r.status, 0);
    const auto ops = rows_of<wsscwop_row>(ops_path().c_str());
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].ordered[0], 'Y');
    EXPECT_NE(ops[1].ordered[0], 'Y') << "another subcontractor";
    EXPECT_NE(ops[2].ordered[0], 'Y') << "a project outside the range";
    const auto heads = rows_of<pohead_row>(heads_path().c_str());
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(trimmed(heads[0].del_address_1, 34), "9 Kiln Street");
    EXPECT_EQ(trimmed(heads[0].address_1, 34), "1 Dock Road");
    set_key("PR_INSTAL", "NO");
}

// A subcontractor code holding a quote selects exactly its operations.
TEST(SubcontractOrders, ASubcontractorWithAQuoteSelectsItsOwn) {
    fresh("O'NEIL");
    put_operation({"WO000001", "010", "O'NEIL"});
    put_operation({"WO000001", "020", "OTHER"});
    run("WO", "O'NEIL", "O'NEIL");
    const auto ops = rows_of<wsscwop_row>(ops_path().c_str());
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].ordered[0], 'Y');
    EXPECT_NE(ops[1].ordered[0], 'Y');
    const auto heads = rows_of<pohead_row>(heads_path().c_str());
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(trimmed(heads[0].supplier_no, 10), "O'NEIL");
}

TEST(SubcontractOrders, ProjectRangesCompareAsText) {
    EXPECT_TRUE(sc_project_in_range("P100", "", ""));
    EXPECT_TRUE(sc_project_in_range("P100", "P100", "P200"));
    EXPECT_FALSE(sc_project_in_range("P300", "P100", "P200"));
    EXPECT_FALSE(sc_project_in_range("P0", "P100", ""));
}
