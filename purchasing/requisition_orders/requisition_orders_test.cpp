// Purchase orders raised from requisitions on the temporary company: the
// header and lines written, the on-order quantities, the coding copied,
// the counter, an order named by the requisition, the refusals, and two
// clerks raising orders at once.
#include "purchasing/requisition_orders/requisition_orders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/po_numbers/po_numbers.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/purchasing.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "tables/po_line_coding.h"
#include "tables/po_numbers.h"
#include "tables/purchase_orders.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

// Initialised at namespace scope, so temp_company() has already been called by the time the first
// test starts. The helpers below call it again for the directory their scratch files go in.
TempCompanyEnvironment* const company = temp_company();

// For tables whose directory comes from their file number; the order, stock and commitment tables
// are named with a literal directory instead.
std::string path_of(int file, const char* name) { return std::string(FilePrefix(file)) + name; }

// The header lives in memory alone: the tests hand it straight to poreq_po_create and store no
// header row. The number is padded with blanks to ten characters, so "R1" matches the requisition
// number in the rows of put_req_line. Without an order argument purchase_order stays zeroed, which
// asks for a new order.
poreq_row requisition(const char* number, const char* order = "") {
    poreq_row h{};
    h.current_status = '5';
    std::snprintf(h.requisition_number, sizeof h.requisition_number, "%-10.10s", number);
    field_set(h.supplier_code, "SUP1");
    field_set(h.supplier_name, "First Supplier");
    field_set(h.commit_id, "POSTER");
    h.currency_rate = 1;
    if (*order) std::snprintf(h.purchase_order, sizeof h.purchase_order, "%-10.10s", order);
    return h;
}

// Stores a requisition line under the ten-character number and a four-digit line number, "R1" and
// 1 giving "R1        0001". A unit factor of 1 keeps the ordered and the stock quantity the same,
// so a test can add qty straight to the on-order figure. The net cost of 2.5 is the unit price
// that the commitment test looks for.
void put_req_line(const char* req, int n, char type, const char* warehouse, const char* product, double qty) {
    poreqd_row r{};
    std::snprintf(r.requisition_number, 11, "%-10.10s", req);
    std::snprintf(r.line_number, sizeof r.line_number, "%04d", n);
    r.line_type[0] = type;
    field_set(r.warehouse, warehouse);
    field_set(r.product_code, product);
    field_set(r.description, product);
    r.unit_conv[0] = '*';
    r.unit_factor = 1;
    r.quantity = qty;
    r.stock_quantity = qty;
    r.net_st_unit_cost = 2.5;
    r.net_st_foreign_cost = 2.5;
    put_row(path_of(POREQD_FILE, "poreqd.m").c_str(), r);
}

// Warehouse and product are written as one string over the start of the row, which relies on the
// two key columns lying there side by side: "01" and "WIDGET" give "01WIDGET", the key that
// on_order() reads and the deferred stock test locks. The limit of 23 bytes leaves room for 22
// characters and the terminator.
void put_stock(const char* warehouse, const char* product, double on_order) {
    stock_row s{};
    std::snprintf(reinterpret_cast<char*>(&s), 23, "%s%s", warehouse, product);
    s.on_order_qty = on_order;
    put_row("st/stock.m", s);
}

// Answers -1 for a missing stock row, so that a test can tell it from a row with nothing on order.
double on_order(const char* warehouse, const char* product) {
    const int h = dbi_open("st/stock.m", 0, 0, 0);
    char k[32];
    std::snprintf(k, sizeof k, "%s%s", warehouse, product);
    stock_row s{};
    const bool found = dbi_read(h, DBI_EQUAL, k, 1, 0, &s, sizeof s) >= 0;
    dbi_close(h, 0);
    return found ? s.on_order_qty : -1;
}

// The letter parts the two sets of coding rows in one table: 'R' with a requisition line key, 'O'
// with an order line key. Both keys are fourteen characters, but requisition line numbers are
// zero-filled ("R1        0001") and order line numbers blank-filled ("000042       1").
void put_code(char letter, const std::string& line_key, const char* account) {
    ponlcode_row row{};
    ponl_key(letter, line_key.c_str(), 0, row.coding_key);
    field_set(row.account, account);
    put_row(path_of(PONL_FILE, "ponlcode.m").c_str(), row);
}

// Answers "-" when there is no coding row, which keeps that case apart from a row whose account is
// blank.
std::string account_of(char letter, const std::string& line_key) {
    const int h = dbi_open(path_of(PONL_FILE, "ponlcode.m").c_str(), 0, 0, 0);
    char k[32];
    ponl_key(letter, line_key.c_str(), 0, k);
    ponlcode_row row{};
    const bool found = dbi_read(h, DBI_EQUAL, k, 1, 0, &row, sizeof row) >= 0;
    dbi_close(h, 0);
    return found ? std::string(field_text(row.account)) : "-";
}

// What the tests compare of a stored order line. The key is the order number padded to ten
// characters and the line number right-aligned in four, as in "000042       1".
struct order_line {
    std::string key;
    char type;
    std::string product;
    double quantity;
    double list_cost = 0;  // per ordered unit
    std::string due;       // the date required
};

// Collects the lines of one order in key order; an order without lines gives an empty vector.
std::vector<order_line> order_lines(const char* order) {
    std::vector<order_line> out;
    const int h = dbi_open("po/podet.m", 0, 0, 0);
    char number[16];
    std::snprintf(number, sizeof number, "%-10.10s", order);
    char k[24];
    std::snprintf(k, sizeof k, "%s", number);
    podet_row l{};
    // The key holds the order number without a line number, so this read serves to place the
    // cursor before the order's first line and its result is not looked at. The loop then steps
    // forward until the first ten characters belong to another order.
    dbi_read(h, DBI_EQUAL, k, 1, 0, &l, sizeof l);
    while (dbi_read(h, DBI_NEXT, k, 1, 0, &l, sizeof l) >= 0 && std::strncmp(l.order_no, number, 10) == 0)
        out.push_back({std::string(l.order_no, 14), l.line_type[0], std::string(field_text(l.product)),
                       l.tran_order_qty, l.list_cost_tran_u, std::string(field_text(l.date_required))});
    dbi_close(h, 0);
    return out;
}

// True means that the row exists, whatever its status: an order marked deleted is still found.
bool read_order(const char* number, pohead_row& o) {
    const int h = dbi_open("po/pohead.m", 0, 0, 0);
    char k[16];
    std::snprintf(k, sizeof k, "%-10.10s", number);
    const bool found = dbi_read(h, DBI_EQUAL, k, 1, 0, &o, sizeof o) >= 0;
    dbi_close(h, 0);
    return found;
}

// Runs poreq_po_create under in_process with script as the clerk's keystrokes, and answers the
// order number followed by "|" and the transcript if anything was shown. A test that expects
// exactly "000042    " therefore also checks that no message appeared, and a refusal, whose number
// is empty, starts with "|".
std::string raise(const char* req_no, const char* order = "", const char* script = "", const char* pl_company = "",
                  int* stock_failed = nullptr, const char* required = "", long buyer_date = 0) {
    const std::string out = (temp_company()->root() / "raised").string();
    // A result left by an earlier call must not be taken for this one's if the callback ends
    // before writing.
    std::remove(out.c_str());
    const child_result r = in_process(
        [&] {
            poreq_row h = requisition(req_no, order);
            field_set(h.pl_company, pl_company);
            field_set(h.required_date, required);
            h.buyer_date = static_cast<int32_t>(buyer_date);
            poreq_x x{};
            int failed = 0;
            const char* n = poreq_po_create(h, 0, nullptr, x, 0, &failed);
            FILE* f = std::fopen(out.c_str(), "w");
            // The result travels through the file as the stock_failed digit with the number
            // straight after it: "0000042    " is 0 and "000042    ".
            std::fprintf(f, "%d%s", failed, n);
            std::fclose(f);
        },
        script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    std::string result = slurp(out);
    // An empty result means that the callback did not get as far as writing, reported as -1 to
    // keep it apart from the flag's 0 and 1.
    if (stock_failed) *stock_failed = result.empty() ? -1 : result[0] - '0';
    if (!result.empty()) result.erase(0, 1);
    return result + (r.transcript.empty() ? "" : "|" + r.transcript);
}

// Each test starts with empty order, stock, requisition line and coding tables and the counter at
// 000041, so the first order it raises is 000042. The commitment table is not among those cleared
// here; the test that needs it clears it itself.
class RequisitionOrders : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"po/pohead.m", "po/podet.m", "st/stock.m"}) clear_table(t);
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        clear_table(path_of(PONL_FILE, "ponlcode.m").c_str());
        set_key("POLASTORD", "000041");
        set_key("POPRINTPO", nullptr);
        set_key("ST_INSTAL", "YES");
        set_key("POPLMULTI", nullptr);
    }
};

// Five requisition lines become four order lines. Besides the rows written, it checks that a
// product without a stock row does not stop the order and that coding is copied, not moved.
TEST_F(RequisitionOrders, ARequisitionBecomesAPrintedOrderWithItsLinesStockAndCoding) {
    set_key("POPRINTPO", "NO");
    put_req_line("R1", 1, 'P', "01", "WIDGET", 4);
    put_req_line("R1", 2, 'C', "dd", "", 0);
    put_req_line("R1", 3, 'C', "dr", "", 0);
    put_req_line("R1", 4, 'S', "  ", "FITTING", 1);
    put_req_line("R1", 5, 'P', "01", "NOSTOCK", 2);
    put_stock("01", "WIDGET", 10);
    put_code('R', "R1        0001", "5000");
    put_code('R', "R1        0004", "6000");

    EXPECT_EQ(raise("R1"), "000042    ");
    pohead_row o{};
    ASSERT_TRUE(read_order("000042", o));
    EXPECT_EQ(o.status[0], 'P');
    EXPECT_EQ(std::string(field_text(o.req_number)), "R1        ");
    EXPECT_EQ(std::string(field_text(o.supplier_no)), "SUP1");
    EXPECT_EQ(o.committed[0], 'Y');
    const auto lines = order_lines("000042");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].key, "000042       1");
    EXPECT_EQ(lines[0].product, "WIDGET");
    EXPECT_EQ(lines[1].type, 'C');
    EXPECT_EQ(lines[2].product, "FITTING");
    EXPECT_EQ(lines[3].product, "NOSTOCK");
    EXPECT_DOUBLE_EQ(on_order("01", "WIDGET"), 14);
    EXPECT_DOUBLE_EQ(on_order("01", "NOSTOCK"), -1) << "no stock row is made";
    EXPECT_EQ(account_of('O', "000042       1"), "5000");
    EXPECT_EQ(account_of('O', "000042       3"), "6000");
    EXPECT_EQ(account_of('R', "R1        0001"), "5000") << "the requisition keeps its coding";
    EXPECT_EQ(key_value("POLASTORD"), "000042");
}

TEST_F(RequisitionOrders, ARequisitionThatNamesAnOrderAddsAfterItsLastLine) {
    put_req_line("R1", 1, 'P', "01", "WIDGET", 1);
    EXPECT_EQ(raise("R1"), "000042    ");
    clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
    put_req_line("R2", 1, 'P', "01", "GADGET", 3);
    EXPECT_EQ(raise("R2", "000042"), "000042    ");
    const auto lines = order_lines("000042");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].key, "000042       2");
    EXPECT_EQ(lines[1].product, "GADGET");
    EXPECT_EQ(key_value("POLASTORD"), "000042") << "no number taken for a named order";
    pohead_row o{};
    ASSERT_TRUE(read_order("000042", o));
    EXPECT_EQ(std::string(field_text(o.req_number)), "R1        ") << "the first requisition stays named";
}

// POPRINTPO means what it means to order entry: only "NO" makes the order
// printed at birth; without the key it waits for the print run, so that
// the supplier gets it.
TEST_F(RequisitionOrders, OnlyPoprintpoNoMakesTheOrderPrinted) {
    // A null value stands for a missing key and "" for a key that is there but blank; both must
    // leave the status blank.
    const struct {
        const char* value;
        char status;
    } cases[] = {{nullptr, ' '}, {"YES", ' '}, {"NO", 'P'}, {"", ' '}};
    // The fixture's set-up runs once for the whole test, not for each case, so the counter goes on
    // and the four cases raise 000042 to 000045.
    int n = 42;
    for (const auto& c : cases) {
        set_key("POPRINTPO", c.value);
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        put_req_line("R1", 1, 'P', "01", "WIDGET", 1);
        char number[16];
        std::snprintf(number, sizeof number, "%06d", n++);
        EXPECT_EQ(raise("R1"), std::string(number) + "    ") << (c.value ? c.value : "missing");
        pohead_row o{};
        ASSERT_TRUE(read_order(number, o));
        EXPECT_EQ(o.status[0], c.status) << (c.value ? c.value : "missing");
    }
}

// A second requisition's order is numbered from line 1 although the
// order before it has lines; each line carries its list cost per ordered
// unit (the gross value and discount of the print) and a due date: its
// own, else the order's, which is the buyer's date or, without one, the
// date the requisitioner asked for.
TEST_F(RequisitionOrders, ANewOrdersLinesStartAtOneWithTheirListCostAndDueDate) {
    put_req_line("R1", 1, 'P', "01", "WIDGET", 1);
    put_req_line("R1", 2, 'P', "01", "GADGET", 1);
    put_req_line("R1", 3, 'P', "01", "SPROCKET", 1);
    EXPECT_EQ(raise("R1"), "000042    ");
    clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
    put_req_line("R2", 1, 'P', "01", "LAMP", 16);
    put_req_line("R2", 2, 'P', "01", "SHADE", 2);
    {
        // The lamps list at 12.50 a unit and are due on a day of their own.
        const int h = dbi_open(path_of(POREQD_FILE, "poreqd.m").c_str(), 1, 0, 1);
        char k[16] = "R2        0001";
        poreqd_row r{};
        // The row is read for update and then rewritten whole, so the columns that put_req_line
        // filled are kept and two of them change.
        ASSERT_GE(dbi_read(h, DBI_EQUAL, k, 1, 1, &r, sizeof r), 0);
        r.stock_unit_fcost = 12.5;
        r.date_required = static_cast<int32_t>(datchk("20/02/24"));
        ASSERT_GE(dbi_rewrt(h, &r, sizeof r, 0), 0);
        dbi_close(h, 0);
    }
    EXPECT_EQ(raise("R2", "", "", "", nullptr, "15/03/24"), "000043    ");
    const auto lines = order_lines("000043");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].key, "000043       1");
    EXPECT_EQ(lines[1].key, "000043       2");
    EXPECT_DOUBLE_EQ(lines[0].list_cost, 12.5);
    EXPECT_EQ(lines[0].due, "20/02/24");
    EXPECT_EQ(lines[1].due, "15/03/24") << "the order's date, the one asked for";
    pohead_row o{};
    ASSERT_TRUE(read_order("000043", o));
    EXPECT_EQ(std::string(field_text(o.required_date)), "15/03/24");
    // The earlier order still has its three lines, so the new numbering from 1 has not written
    // over them.
    EXPECT_EQ(order_lines("000042").size(), 3u);

    // The buyer's date, where he gave one, is the order's.
    clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
    put_req_line("R3", 1, 'P', "01", "LAMP", 1);
    // Both dates are given and differ, which shows that the buyer's wins on the header and on a
    // line without a date of its own.
    EXPECT_EQ(raise("R3", "", "", "", nullptr, "15/03/24", datchk("01/03/24")), "000044    ");
    ASSERT_TRUE(read_order("000044", o));
    EXPECT_EQ(std::string(field_text(o.required_date)), "01/03/24");
    EXPECT_EQ(order_lines("000044").at(0).due, "01/03/24");
}

// The order is first raised normally, then marked deleted, then named by a second call, which must
// refuse it without adding a line or touching stock.
TEST_F(RequisitionOrders, PrintToComeAndADeletedOrder) {
    set_key("POPRINTPO", "YES");
    put_req_line("R1", 1, 'P', "01", "WIDGET", 1);
    EXPECT_EQ(raise("R1"), "000042    ");
    pohead_row o{};
    ASSERT_TRUE(read_order("000042", o));
    EXPECT_EQ(o.status[0], ' ');
    // Status '9' is what makes an order count as deleted. The row stays in the table, so the
    // refusal has to come from the status and not from a failed read.
    o.status[0] = '9';
    put_row("po/pohead.m", o);
    // The stock row is made after the first order, so its zero has not been raised by that order.
    // Had the refused call added its line's quantity, the figure would be 1.
    put_stock("01", "WIDGET", 0);
    const std::string refused = raise("R1", "000042", "ENTER\n");
    EXPECT_EQ(refused.substr(0, 1), "|") << refused;
    EXPECT_NE(refused.find("is deleted"), std::string::npos) << refused;
    EXPECT_EQ(order_lines("000042").size(), 1u);
    EXPECT_DOUBLE_EQ(on_order("01", "WIDGET"), 0);
}

// The coding copy comes after other rows of the order have been written, so its failure shows
// whether the transaction takes back everything: header, line, on-order quantity and counter.
TEST_F(RequisitionOrders, AFailedCodingCopyKeepsNothingOfTheOrder) {
    put_req_line("R1", 1, 'P', "01", "WIDGET", 4);
    put_stock("01", "WIDGET", 10);
    put_code('R', "R1        0001", "5000");
    // The order line's coding record is held by another clerk: the copy
    // cannot write it.
    put_code('O', "000042       1", "OLD");
    char held[32];
    ponl_key('O', "000042       1", 0, held);
    with_row_locked(path_of(PONL_FILE, "ponlcode.m").c_str(), held, [&] {
        // The ENTER keys answer the messages shown on the way to the refusal.
        const std::string refused = raise("R1", "", "ENTER\nENTER\nENTER\nENTER\nENTER\n");
        EXPECT_EQ(refused.substr(0, 1), "|") << refused;
    });
    pohead_row o{};
    EXPECT_FALSE(read_order("000042", o));
    EXPECT_TRUE(order_lines("000042").empty());
    EXPECT_DOUBLE_EQ(on_order("01", "WIDGET"), 10);
    // The counter is part of the transaction too: back at 000041, it will give 000042 to the next
    // order and leave no gap.
    EXPECT_EQ(key_value("POLASTORD"), "000041");
}

// With a purchase ledger of its own the order takes that company's number
// with its two letters.
TEST_F(RequisitionOrders, APurchaseLedgerCompanyNumbersFromItsOwnCounter) {
    // Static, so that a repeated run of this test in one process does not try to create company AB
    // a second time. After the creation t1 is opened again, as the rest of the test works from
    // there.
    static bool made = false;
    if (!made) {
        ASSERT_EQ(db_company_create("AB", "Second company"), 0) << dbi_errmsg();
        db_company_open("t1");
        made = true;
    }
    {
        // The counter is set in the other company's own system table, reached by a path relative
        // to the current company. The row is read for update first, and the same flag then chooses
        // between rewriting it and adding a new one.
        const int h = dbi_open("../AB/sysdir.m", 1, 0, 1);
        ASSERT_GE(h, 0) << dbi_errmsg();
        sysdir_rec row{};
        char key[16] = "POLASTORD";
        const bool found = dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0;
        field_set(row.key, "POLASTORD");
        po_number_value_set(row, 41);
        ASSERT_GE(found ? dbi_rewrt(h, &row, sizeof row, 0) : dbi_write(h, &row, sizeof row, 0), 0) << dbi_errmsg();
        dbi_close(h, 0);
    }
    set_key("POPLMULTI", "YES");
    // The current company's counter is set far from the other's 41, so a number taken from the
    // wrong one would show at once, and it must still read 000500 at the end.
    set_key("POLASTORD", "000500");
    put_req_line("R1", 1, 'P', "01", "WIDGET", 2);
    // The two letters and six digits make eight characters, padded with two blanks to the ten of
    // an order number.
    EXPECT_EQ(raise("R1", "", "ENTER\nENTER\n", "AB"), "AB000042  ");
    pohead_row o{};
    ASSERT_TRUE(read_order("AB000042", o));
    EXPECT_EQ(o.status[0], ' ') << "without POPRINTPO it waits for the print run";
    EXPECT_EQ(order_lines("AB000042").size(), 1u);
    EXPECT_EQ(key_value("POLASTORD"), "000500");
}

// With deferred stock updates a stock row that cannot be updated at the
// end gives up the whole order and tells the caller so, once nothing of
// the order is held for writing.
TEST_F(RequisitionOrders, AFailedDeferredStockUpdateKeepsNothing) {
    // The project switch turns on the deferred stock updates; it is taken off again below so that
    // later tests run without it.
    set_projects({"DA0651"});
    see_projects();
    put_req_line("R1", 1, 'P', "01", "WIDGET", 4);
    put_stock("01", "WIDGET", 10);
    const std::string check = (temp_company()->root() / "idle_check.txt").string();
    std::remove(check.c_str());
    int failed = 0;
    // The held key is the very row put_stock wrote. The order's other writes can succeed, and the
    // failure comes when the stock quantity is applied at the end.
    with_row_locked("st/stock.m", "01WIDGET", [&] {
        // Names a file that must still be empty after the refusal. The variable is set just around
        // the call, so waits elsewhere in the test do not count.
        setenv("VESTRA_IDLE_CHECK", check.c_str(), 1);
        const std::string refused = raise("R1", "", "ENTER\nENTER\nENTER\n", "", &failed);
        unsetenv("VESTRA_IDLE_CHECK");
        EXPECT_EQ(refused.substr(0, 1), "|") << refused;
        EXPECT_NE(refused.find("could not be updated"), std::string::npos) << refused;
    });
    set_projects({});
    see_projects();
    EXPECT_EQ(slurp(check), "") << "the refusal was told with the order's writes held";
    EXPECT_EQ(failed, 1);
    pohead_row o{};
    EXPECT_FALSE(read_order("000042", o));
    EXPECT_TRUE(order_lines("000042").empty());
    EXPECT_DOUBLE_EQ(on_order("01", "WIDGET"), 10);
}

// With commitment accounting each order line gets its commitment row,
// naming the requisition line it commits for, and the caller learns the
// first order line written.
TEST_F(RequisitionOrders, CommitmentRowsNameTheRequisitionLines) {
    set_projects({"DA0269"});
    see_projects();
    clear_table("po/podetc.m");
    put_req_line("R1", 1, 'P', "01", "WIDGET", 4);
    put_req_line("R1", 2, 'P', "01", "GADGET", 1);
    const std::string out = (temp_company()->root() / "first").string();
    const child_result r = in_process([&] {
        poreq_row h = requisition("R1");
        poreq_x x{};
        // Starts at 0, a value that is neither the -1 set before a line is written nor the
        // expected 1, so the check below fails if poreq_po_create leaves it alone.
        int first = 0;
        int failed = 0;
        const std::string n = poreq_po_create(h, 1, &first, x, 0, &failed);
        EXPECT_EQ(n, "000042    ");
        EXPECT_EQ(first, 1);
    });
    // The switch is reset before the assertions that can leave the test early, so that a failure
    // here does not carry it into the next test.
    set_projects({});
    see_projects();
    EXPECT_EQ(r.status, 0) << r.transcript;
    const int h = dbi_open("po/podetc.m", 0, 0, 0);
    ASSERT_GE(h, 0);
    // The commitment row is found by the order line's key, while its commit_ref holds the
    // requisition line's key. The second line is read because there the two line numbers are
    // written differently, "   2" and "0002".
    char k[16] = "000042       2";
    podetc_row row{};
    ASSERT_GE(dbi_read(h, DBI_EQUAL, k, 1, 0, &row, sizeof row), 0);
    dbi_close(h, 0);
    EXPECT_EQ(std::string(field_text(row.commit_ref)), "R1        0002");
    EXPECT_DOUBLE_EQ(row.unit_price, 2.5);
    const auto lines = order_lines("000042");
    ASSERT_EQ(lines.size(), 2u);
}

// The second call names an order that does not exist: it answers 0 and shows the same message as
// for a deleted one, which the single ENTER acknowledges.
TEST_F(RequisitionOrders, TheCommitmentFlagOfAnOrder) {
    put_req_line("R1", 1, 'P', "01", "WIDGET", 1);
    EXPECT_EQ(raise("R1"), "000042    ");
    const child_result r = in_process(
        [] {
            EXPECT_EQ(poreq_po_flag_set("000042", 'N'), 1);
            EXPECT_EQ(poreq_po_flag_set("000099", 'Y'), 0);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("000099 is deleted"), std::string::npos) << r.transcript;
    pohead_row o{};
    ASSERT_TRUE(read_order("000042", o));
    EXPECT_EQ(o.committed[0], 'N');
}

// Both requisitions order the same product, so the two transactions meet on the counter and on one
// stock row. A lost update would leave 3 or 5 on order where 8 is expected.
TEST_F(RequisitionOrders, TwoClerksAtOnceGetTwoNumbersAndBothOnOrderQuantities) {
    put_req_line("RA", 1, 'P', "01", "SHARED", 3);
    put_req_line("RB", 1, 'P', "01", "SHARED", 5);
    put_stock("01", "SHARED", 0);
    at_once(2, [](int p) {
        poreq_row h = requisition(p == 0 ? "RA" : "RB");
        poreq_x x{};
        int failed = 0;
        const char* n = poreq_po_create(h, 0, nullptr, x, 0, &failed);
        return *n ? 0 : 1;
    });
    EXPECT_DOUBLE_EQ(on_order("01", "SHARED"), 8);
    pohead_row a{};
    pohead_row b{};
    EXPECT_TRUE(read_order("000042", a));
    EXPECT_TRUE(read_order("000043", b));
    // Which clerk gets which number is left to chance, so the test asks just that the two orders
    // name different requisitions.
    EXPECT_NE(std::string(field_text(a.req_number)), std::string(field_text(b.req_number)));
    EXPECT_EQ(key_value("POLASTORD"), "000043");
}

}  // namespace
