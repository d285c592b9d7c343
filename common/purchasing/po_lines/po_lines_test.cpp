// Purchase order lines made without a screen: numbering, costs, the
// bundle and contract lines, and what a failed write leaves behind.
#include "common/purchasing/po_lines/po_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_test_support.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/build_paths.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/form_defs.h"
#include "records/testing/second_company.h"
#include "tables/common_browses.h"
#include "tables/prices.h"
#include "tables/purchase_orders.h"
#include "tables/receipt_helpers.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"

namespace {

using namespace common_test;

// The call runs during static initialisation, so the temporary company is asked for at program
// start-up and not by the first test that happens to need it.
TempCompanyEnvironment* const company = temp_company();

// Six characters, padded with blanks to ten in the row keys. Counting rows by the bare number
// therefore takes in each line of the order.
constexpr const char* ORDER = "000777";

// The three costs are separate arguments so that a test can give them different values and tell
// from the resulting cost which one was read. The sales and purchase categories differ for the
// same reason, and the weight is not 0 so that a line written without weight shows.
stock_row widget(double expected, double current, double standard) {
    stock_row r{};
    stock_record_clear(r);
    stock_row_key_set(r, "01", "WIDGET");
    field_set(r.description, "Widget");
    field_set(r.long_description, "A widget of the long kind");
    field_set(r.unit_code, "EACH");
    field_set(r.sales_cat, "S01");
    field_set(r.purch_cat, "P01");
    r.weight = 2.5;
    r.expected_cost = expected;
    r.current_cost = current;
    r.standard_cost = standard;
    return r;
}

// The currency stays empty, so no rate is looked up and foreign and base costs come out equal. A
// test of conversion has to set the currency itself.
plsupp_row supplier() {
    plsupp_row s{};
    field_set(s.supplier, "SUPA");
    field_set(s.name, "Supplier A");
    return s;
}

// Callers keep the result in a variable, because the creation takes the header by reference and
// sets its currency from the supplier.
pohead_row header() {
    pohead_row h{};
    field_set(h.order_no, ORDER);
    field_set(h.supplier_no, "SUPA");
    h.exchange_rate = 1;
    return h;
}

// The key text is the supplier code left-aligned in 8 characters, then warehouse 01 and product
// WIDGET. It has to match the stock key set in widget(), otherwise the creation finds no supplier
// row and falls back to stock costs.
void put_supplier_price(double price) {
    posinf_row r{};
    field_set(r.supplier_key, "SUPA    01WIDGET");
    field_set(r.short_description, "Supplier widget");
    r.last_price = price;
    put_row("po/posinf.m", r);
}

// Puts an order line on file directly, without the creation, so that a test can lay out which
// numbers are taken. The key is the order number left-aligned in 10 characters and the line number
// right-aligned in 4: n = 4 gives 000777, seven blanks and 4. The 14 bytes are copied without a
// terminator, as the row holds none there.
void put_line(int n) {
    podet_row r{};
    char key[32];
    std::snprintf(key, sizeof key, "%-10s%4d", ORDER, n);
    std::memcpy(r.order_no, key, 14);
    field_set(r.line_type, "P");
    put_row("po/podet.m", r);
}

// The trailing slash belongs to the value, which is handed on as the table directory. The string
// is returned by value, so a caller must keep it in a variable for as long as it uses its c_str().
std::string po_dir() { return (temp_company()->root() / "t1" / "po").string() + "/"; }

// Rows of the table at path whose key begins with prefix.
int rows_with(const char* path, const std::string& prefix) {
    // A table that cannot be opened counts as 0 rows, so an expected count of 0 is also met by a
    // table that does not exist.
    const int h = dbi_open(path, 0, 0, 0);
    if (h < 0) return 0;
    char row[2048];
    char key[64] = {};
    int n = 0;
    // The first read positions on the first row and later ones step on, until a negative status
    // ends the scan. The prefix is compared with the opening bytes of the row itself, so this
    // works for tables whose rows start with their key.
    for (int mode = DBI_FIRST; dbi_read(h, mode, key, 1, 0, row, sizeof row) >= 0; mode = DBI_NEXT)
        if (std::string(row, prefix.size()) == prefix) ++n;
    dbi_close(h, 0);
    return n;
}

// The arguments of one creation, with the defaults of a back-to-back line.
struct line_call {
    // Kind 'S' has the costs looked up. create() passes 0 for both cost arguments, so a line of
    // kind 'M' made through it would have no cost.
    char kind = 'S';
    // Expected 4, current 5, standard 6: with the cost types below ('E' for the order) an
    // unchanged call is costed at 4.
    stock_row stock = widget(4, 5, 6);
    int price_lists = 0;
    char po_cost_type = 'E';
    char st_cost_type = 'S';
    const char* line_type = "P";
    const char* contract_ref = "";
    // Not an argument of its own: create() places it inside the contract line record.
    double contract_discount = 0;
    // With -1 the creation gets no open handle for the order line table. A test that cares about
    // the handle opens one and sets it here.
    int handle = -1;
    double qty = 10;
};

// Fills the long argument list from the call's fields. The quantity goes in both as stock and as
// requested quantity with a factor of 1, so figures per stock unit and per order unit agree. The
// result points to the creation's static copy, which the next call overwrites, so read it before
// creating another line.
const podet_row* create(line_call& c, pohead_row& head) {
    const plsupp_row s = supplier();
    // The contract line is passed as a raw record. The discount is a double at byte 117, an offset
    // not aligned for a double, hence the memcpy.
    char contract_line[200] = {};
    std::memcpy(contract_line + 117, &c.contract_discount, sizeof c.contract_discount);
    char contract_tol[200];
    // The tolerance record is blank but for three characters at byte 39. Exactly 3 bytes are
    // copied so that no terminator ends up among the blanks.
    std::memset(contract_tol, ' ', sizeof contract_tol);
    std::memcpy(contract_tol + 39, "+%5", 3);
    // Held in a local so that the pointer passed below stays valid for the whole call.
    const std::string dir = po_dir();
    return po_line_create(c.kind, ORDER, "20/12/26", c.stock, &s, head, "EACH", c.qty, "0", c.qty, "0", 1, "*",
                          dir.c_str(), c.price_lists, 2, 0, 0, 0, 1, c.po_cost_type, c.st_cost_type, 0, 0, c.handle,
                          "", 1, 0, "", c.line_type, nullptr, nullptr, c.contract_ref, nullptr, contract_line,
                          contract_tol);
}

int ec_calls = 0;
// Stands in for the EC trade writer: it counts the call, and the comma expression then hands back
// 0 as the status of the write.
int count_ec(const podet_row&, const void*, double) { return ++ec_calls, 0; }

class PoLines : public ::testing::Test {
protected:
    // Each test starts with empty order line, supplier product and companion tables and with no
    // projects set. System keys are not reset here, so a test that sets SL_INSTAL takes it back
    // itself, and the tests using install_projects likewise end by installing an empty list.
    void SetUp() override {
        for (const char* t : {"po/podet.m", "po/posinf.m", "po/podetc.m", "po/ponlcode.m", "po/povhst.m",
                              "po/podetx1.m", "po/podetpg.m"})
            clear_table(t);
        set_projects({});
    }
};

TEST_F(PoLines, TheLowestFreeNumberIsTaken) {
    // Leaves a gap at 3, so the first creation must fill the gap and the later ones must step over
    // the 4 already on file.
    for (int n : {1, 2, 4}) put_line(n);
    EXPECT_EQ(in_process([] {
                  pohead_row head = header();
                  line_call c;
                  // An ASSERT inside the lambda leaves only the lambda; the test body goes on with
                  // the expectation on the status after it.
                  const podet_row* r = create(c, head);
                  ASSERT_NE(r, nullptr) << errcode;
                  EXPECT_EQ(std::string(r->order_no, 14), "000777       3");
                  // 3 has just been written and 4 was there before, so the next free number is 5.
                  // From here on r shows this line too, as both pointers refer to the same static
                  // row.
                  const podet_row* next = create(c, head);
                  ASSERT_NE(next, nullptr);
                  EXPECT_EQ(std::string(next->order_no, 14), "000777       5");
                  EXPECT_EQ(std::string(create(c, head)->order_no, 14), "000777       6");
              }).status,
              0);
    // Three lines put by hand and three created.
    EXPECT_EQ(rows_with("po/podet.m", "000777"), 6);
}

// What the numbering knew of the lines taken is the company's: lines of
// the same order of a company opened anew start from 1, though its table's
// handle has the number the test company's had.
TEST_F(PoLines, ACompanyOpenedAnewNumbersItsOwnLinesFromOne) {
    // Creates three lines through one open handle and returns their numbers as a string, with "-"
    // for a line that could not be written. It runs once per company so that the two results can
    // be compared.
    const auto numbers = [] {
        std::string taken;
        pohead_row head = header();
        line_call c;
        // Opened for writing and closed again when the lambda ends, which lets the second
        // company's table receive the same handle number.
        const dbi_handle table(dbi_open("po/podet.m", 1, 0, 0));
        c.handle = table.get();
        for (int i = 0; i < 3; ++i) {
            const podet_row* r = create(c, head);
            // The line number is the 4 characters after the 10 of the order number. They are
            // copied into a string first because the field has no terminator, and atoi skips the
            // leading blanks.
            taken += r ? std::to_string(std::atoi(std::string(r->order_no + 10, 4).c_str())) : "-";
        }
        return taken;
    };
    std::string first, second;
    in_process([&] { first = numbers(); });
    EXPECT_EQ(first, "123");
    open_second_company("t2");
    clear_table("po/podet.m");
    // Numbers remembered from the first company would give 456 here.
    in_process([&] { second = numbers(); }, "", "t2");
    EXPECT_EQ(second, "123");
    // Goes back to the first company, which the tests that follow work in.
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
}

// The row as the product, the header and the caller's quantities fill it.
TEST_F(PoLines, TheRowCarriesTheProductAndTheQuantities) {
    EXPECT_EQ(in_process([] {
                  pohead_row head = header();
                  line_call c;
                  const podet_row* r = create(c, head);
                  ASSERT_NE(r, nullptr);
                  EXPECT_EQ(field_text(r->warehouse), "01");
                  EXPECT_EQ(rtrim(field_text(r->product)), "WIDGET");
                  EXPECT_EQ(rtrim(field_text(r->description)), "Widget");
                  // The stock record has sales category S01 and purchase category P01; create()
                  // asks for the first category, which gives the sales one.
                  EXPECT_EQ(rtrim(field_text(r->nl_category)), "S01") << "the first category asked for";
                  EXPECT_EQ(field_text(r->mrp_flag), "N");
                  EXPECT_EQ(field_text(r->goods_vat_ind), "G");
                  EXPECT_EQ(field_text(r->grn_required), "N");
                  EXPECT_EQ(field_text(r->unit_operand), "*");
                  EXPECT_DOUBLE_EQ(r->unit_factor, 1);
                  EXPECT_DOUBLE_EQ(r->qty_ordered, 10);
                  EXPECT_DOUBLE_EQ(r->tran_order_qty, 10);
                  EXPECT_DOUBLE_EQ(r->weight, 2.5);
                  EXPECT_DOUBLE_EQ(r->cost_per_unit, 1);
                  // What was written is what came back.
                  const int h = dbi_open("po/podet.m", 0, 0, 0);
                  podet_row stored{};
                  // 14 characters of key and a terminator, which the row itself does not have
                  // between its fields.
                  char key[16];
                  std::memcpy(key, r->order_no, 14);
                  key[14] = '\0';
                  ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &stored, sizeof stored), 0);
                  // Comparing the whole row also covers the fields not checked one by one above,
                  // so a value changed only in the returned copy or only on file would show.
                  EXPECT_EQ(std::memcmp(&stored, r, sizeof stored), 0);
              }).status,
              0);
}

TEST_F(PoLines, CostsOfABackToBackLine) {
    // Current cost 5 and standard cost 6 are fixed in the loop; expected is the stock record's
    // expected cost and cost the result. The supplier price 3.25 equals none of the stock costs,
    // so each result names its source. For example, 'E' with an expected cost of 0 and stock type
    // 'C' takes the current cost, 5.
    const struct {
        const char* what;
        bool supplier_row;
        int price_lists;
        char po_cost_type, st_cost_type;
        double expected;
        double cost;
    } cases[] = {
        {"supplier price, lists off", true, 0, 'E', 'S', 4, 3.25},
        {"lists on: stock cost although a supplier row exists", true, 1, 'C', 'S', 4, 5},
        {"no supplier row: expected cost", false, 0, 'E', 'S', 4, 4},
        {"standard cost type", false, 0, 'S', 'C', 4, 6},
        {"last cost counts as current", false, 0, 'L', 'S', 4, 5},
        {"expected cost 0 falls back to the stock cost type", false, 0, 'E', 'C', 0, 5},
        {"expected cost 0, stock type standard", false, 0, 'E', 'S', 0, 6},
    };
    for (const auto& k : cases) {
        // A supplier row left by the case before would win over the stock cost in the cases that
        // expect none.
        clear_table("po/posinf.m");
        clear_table("po/podet.m");
        if (k.supplier_row) put_supplier_price(3.25);
        EXPECT_EQ(in_process([&] {
                      pohead_row head = header();
                      line_call c;
                      c.stock = widget(k.expected, 5, 6);
                      c.price_lists = k.price_lists;
                      c.po_cost_type = k.po_cost_type;
                      c.st_cost_type = k.st_cost_type;
                      const podet_row* r = create(c, head);
                      ASSERT_NE(r, nullptr);
                      // Foreign, base, transaction and list costs agree because there is no
                      // currency, no discount and a unit factor of 1.
                      EXPECT_DOUBLE_EQ(r->foreign_exp_cost, k.cost);
                      EXPECT_DOUBLE_EQ(r->local_expect_cost, k.cost);
                      EXPECT_DOUBLE_EQ(r->tran_exp_fcost, k.cost);
                      EXPECT_DOUBLE_EQ(r->list_cost_stock_u, k.cost);
                      EXPECT_DOUBLE_EQ(r->cost_price_u, k.cost);
                  }).status,
                  0)
            << k.what;
    }
}

TEST_F(PoLines, BundleLineIsWrittenWithoutCostsWeightOrTradeRow) {
    set_key("SL_INSTAL", "YES");
    EXPECT_EQ(in_process([] {
                  po_set_ec_line_set(count_ec);
                  ec_calls = 0;
                  pohead_row head = header();
                  // Either case of the letter makes a bundle line. The "P" line shows that the
                  // zeros come from the line type, and it has to stay last: the counter is not
                  // reset inside the loop, so it must still be 0 for both bundle lines.
                  for (const char* type : {"B", "b", "P"}) {
                      line_call c;
                      c.line_type = type;
                      const podet_row* r = create(c, head);
                      ASSERT_NE(r, nullptr) << type;
                      const bool bundle = type[0] != 'P';
                      EXPECT_EQ(r->weight, bundle ? 0 : 2.5) << type;
                      EXPECT_EQ(r->foreign_exp_cost, bundle ? 0 : 4) << type;
                      EXPECT_EQ(r->tran_exp_cost, bundle ? 0 : 4) << type;
                      EXPECT_EQ(ec_calls, bundle ? 0 : 1) << type;
                  }
              }).status,
              0);
    set_key("SL_INSTAL", nullptr);
    // The bundle lines are still written as rows of their own, so three lines are on file.
    EXPECT_EQ(rows_with("po/podet.m", "000777"), 3);
}

TEST_F(PoLines, ContractDiscountScalesTheCosts) {
    // The contract discount is tested with this project set; the next SetUp clears it.
    set_projects({"DA0534"});
    EXPECT_EQ(in_process([] {
                  pohead_row head = header();
                  line_call c;
                  c.contract_ref = "CON1";
                  c.contract_discount = 10;
                  const podet_row* r = create(c, head);
                  ASSERT_NE(r, nullptr);
                  // The discount of 10 is stored with its sign turned, while the costs go down by
                  // it: 4 less 10% is 3.6.
                  EXPECT_DOUBLE_EQ(r->discount, -10);
                  EXPECT_DOUBLE_EQ(r->discount_price_u, -10);
                  EXPECT_DOUBLE_EQ(r->discount_tran_u, -10);
                  // 3.6 has no exact binary form, so the scaled costs are compared within a
                  // tolerance.
                  EXPECT_NEAR(r->foreign_exp_cost, 3.6, 1e-9);
                  EXPECT_NEAR(r->local_expect_cost, 3.6, 1e-9);
                  EXPECT_NEAR(r->tran_exp_fcost, 3.6, 1e-9);
                  EXPECT_NEAR(r->tran_exp_cost, 3.6, 1e-9);
                  // No contract: no discount.
                  line_call plain;
                  const podet_row* p = create(plain, head);
                  EXPECT_DOUBLE_EQ(p->discount, 0);
                  EXPECT_DOUBLE_EQ(p->foreign_exp_cost, 4);
              }).status,
              0);
}

// With every companion table in use, a line gets its coding, commitment,
// VAT extension, cost-variance entry and trade row; when its own write
// fails it gets none of them, and the failure is handed back.
TEST_F(PoLines, FailedWriteLeavesNoCompanionRows) {
    set_projects({"DA0269", "DA0361", "DA0370", "DA0403"});
    set_key("SL_INSTAL", "YES");
    // The successful round comes first as a control: it shows that this setup does produce each
    // companion row, which gives the zero counts of the failing round their meaning.
    for (const bool fail : {false, true}) {
        for (const char* t : {"po/podet.m", "po/podetc.m", "po/ponlcode.m", "po/povhst.m", "po/podetx1.m"})
            clear_table(t);
        EXPECT_EQ(in_process([fail] {
                      po_set_ec_line_set(count_ec);
                      ec_calls = 0;
                      pohead_row head = header();
                      line_call c;
                      if (fail) c.handle = dbi_open("po/podet.m", 0, 0, 0);  // a handle that cannot write
                      const podet_row* r = create(c, head);
                      if (fail) {
                          EXPECT_EQ(r, nullptr);
                          EXPECT_LT(errcode, 0);
                          EXPECT_EQ(ec_calls, 0);
                      } else {
                          ASSERT_NE(r, nullptr) << errcode;
                          EXPECT_EQ(ec_calls, 1);
                      }
                  }).status,
                  0)
            << fail;
        const int expect = fail ? 0 : 1;
        EXPECT_EQ(rows_with("po/podet.m", "000777"), expect) << fail;
        EXPECT_EQ(rows_with("po/podetc.m", "000777       1"), expect) << fail;
        // The nominal coding key may start with an O before the order number or without it. The
        // sum accepts either form but still asks for exactly one row.
        EXPECT_EQ(rows_with("po/ponlcode.m", "O000777       1") + rows_with("po/ponlcode.m", "000777       1"),
                  expect)
            << fail;
        EXPECT_EQ(rows_with("po/povhst.m", "000777       1"), expect) << fail;
        EXPECT_EQ(rows_with("po/podetx1.m", "000777       1"), expect) << fail;
    }
    set_key("SL_INSTAL", nullptr);
}

// The goods-received default comes from the order entry's line details
// form: a Y or N in either case stands, anything else is "N".
TEST_F(PoLines, GoodsReceivedNoteDefaultFromTheLineForm) {
    namespace fs = std::filesystem;
    const fs::path source = fs::path(build_source_dir()) / "data";
    const fs::path home = temp_company()->root() / "home";
    // Pairs of the form's initial value and the flag expected on the line. A lower-case y is
    // stored as given, not turned into a capital.
    for (const auto& [init, stored] : {std::pair{"y", "y"}, {"N", "N"}, {"X", "N"}, {"", "N"}}) {
        // remove_all deletes symbolic links themselves and not what they point to, so the source
        // data stays untouched.
        fs::remove_all(home);
        fs::create_directories(home / "data" / "forms" / "po");
        // The forms directory is left out here and linked entry by entry below, since a link to
        // all of it would bring in the real po forms.
        for (const auto& e : fs::directory_iterator(source))
            if (e.path().filename() != "forms") fs::create_directory_symlink(e.path(), home / "data" / e.path().filename());
        for (const auto& e : fs::directory_iterator(source / "forms"))
            if (e.path().filename() != "po")
                fs::create_directory_symlink(e.path(), home / "data" / "forms" / e.path().filename());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the form is read.
        std::ofstream(home / "data" / "forms" / "po" / "po_entry.frm")
            << "form line_details title=\"Line details\"\n  field grn_req -S1 1 2 init=\"" << init << "\"\nend\n";
        // A named copy for the lambda, as structured bindings cannot be captured before C++20.
        const std::string want = stored;
        EXPECT_EQ(in_process([&] {
                      setenv("VESTRA_HOME", home.c_str(), 1);
                      // Must follow the change of the environment variable, so that the
                      // definitions are read again from the new tree.
                      form_defs_reload();
                      pohead_row head = header();
                      line_call c;
                      const podet_row* r = create(c, head);
                      ASSERT_NE(r, nullptr);
                      EXPECT_EQ(field_text(r->grn_required), want);
                  }).status,
                  0)
            << init;
    }
}

// ---------------------------------------------------------------- requisition lines

poreq_row requisition(const char* currency, double rate) {
    // The rate counts units of the currency per unit of base currency: at 2, a foreign 8 is 4 in
    // base. An empty currency means no conversion, whatever the rate.
    poreq_row h{};
    field_set(h.requisition_number, "R000001");
    field_set(h.supplier_code, "SUPA");
    field_set(h.currency_code, currency);
    h.currency_rate = rate;
    return h;
}

// Builds a line already priced at list and net. The unit factor is 1 and the foreign and base
// figures are equal, so the costs per stock unit and per line unit start out the same.
poreqd_row req_line(double list, double net, double discount, const char* indicator) {
    poreqd_row l{};
    std::memcpy(l.requisition_number, "R000001   ", 10);
    field_set(l.line_number, "0001");
    field_set(l.line_type, "P");
    field_set(l.product_code, "WIDGET");
    field_set(l.unit_code, "EACH");
    field_set(l.unit_conv, "*");
    l.unit_factor = 1;
    l.quantity = l.stock_quantity = 10;
    l.stock_unit_fcost = l.foreign_cost = list;
    l.net_st_foreign_cost = l.net_foreign_cost = net;
    l.stock_unit_cost = l.unit_cost = list;
    l.net_st_unit_cost = l.net_unit_cost = net;
    l.discount = discount;
    field_set(l.discount_type, indicator);
    return l;
}

// Prices the line with the price lists (and the cost look-up when asked);
// the result.
int price(poreqd_row& line, const poreq_row& head, int look_up, int po_multi = 0, const char* unit = "EACH") {
    const stock_row stock = widget(4, 5, 6);
    // The cost types are 'E' and 'S' and the price lists are on. With look_up 0 the pricing starts
    // from the costs the line already has, not from the stock record's 4, 5 and 6.
    return po_line_price(line, head, stock, 2, "0", po_multi, 1, unit, 'E', 'S', 0, 0, "", 0, look_up, 'S', 0, 0, 0);
}

TEST_F(PoLines, RequisitionPriceIndicatorAndDiscount) {
    // The figures are consistent with their indicator: 5 less 10% is 4.5, and 5 less a value of 1
    // is 4. In the last case net differs from list without a discount, which leaves the indicator
    // blank.
    const struct {
        const char* what;
        double list, net, discount;
        const char* indicator_in;
        const char* indicator;
    } cases[] = {
        {"a discount keeps its sign", 5, 4.5, 10, " ", "%"},
        {"net price 0", 5, 0, 0, " ", "0"},
        {"net equal to list", 5, 5, 0, " ", "S"},
        {"a value discount", 5, 4, 1, "V", "V"},
        {"another net price", 5, 4, 0, " ", " "},
    };
    EXPECT_EQ(in_process([&] {
                  for (const auto& c : cases) {
                      poreqd_row line = req_line(c.list, c.net, c.discount, c.indicator_in);
                      EXPECT_EQ(price(line, requisition("", 0), 0), 1) << c.what;
                      EXPECT_EQ(field_text(line.discount_type), c.indicator) << c.what;
                      EXPECT_DOUBLE_EQ(line.discount, c.discount) << c.what;
                      EXPECT_DOUBLE_EQ(line.net_foreign_cost, c.net) << c.what;
                      EXPECT_DOUBLE_EQ(line.foreign_cost, c.list) << c.what;
                  }
              }).status,
              0);
}

// A lookup that cannot settle the line's unit puts the line back as it was
// before it and answers 0.
TEST_F(PoLines, FailedRequisitionLookupRestoresTheLine) {
    EXPECT_EQ(in_process([] {
                  poreqd_row line = req_line(5, 4.5, 10, " ");
                  field_set(line.unit_code, "BOX");
                  // Copied after the unit is changed, so the byte comparison below covers the line
                  // exactly as it was handed in.
                  const poreqd_row before = line;
                  EXPECT_EQ(price(line, requisition("", 0), 0, 1, "BOX"), 0);
                  EXPECT_EQ(std::memcmp(&line, &before, sizeof line), 0);
              },
                       "ENTER\nENTER\nENTER\n")
                  .status,
              0);
}

// Costs looked up for the requisition's supplier: the supplier price in
// the requisition's currency with its base value by the rate; without a
// currency no conversion at all.
TEST_F(PoLines, RequisitionCostsLookedUp) {
    put_supplier_price(8);
    EXPECT_EQ(in_process([] {
                  const stock_row stock = widget(4, 5, 6);
                  // All costs start at 0, so any figure found afterwards came from the look-up.
                  poreqd_row line = req_line(0, 0, 0, " ");
                  EXPECT_EQ(po_line_price(line, requisition("USD", 2), stock, 2, "0", 0, 0, "EACH", 'E', 'S', 0, 0,
                                          "", 0, 1, 'S', 0, 0, 0),
                            1);
                  // The supplier price 8 is taken as dollars and divided by the requisition's rate
                  // of 2, which gives 4 in base currency.
                  EXPECT_DOUBLE_EQ(line.net_st_foreign_cost, 8);
                  EXPECT_DOUBLE_EQ(line.net_st_unit_cost, 4);
                  EXPECT_DOUBLE_EQ(line.foreign_cost, 8);
                  EXPECT_DOUBLE_EQ(line.unit_cost, 4);

                  // The rate of 2 is passed again but without a currency, so it has no effect and
                  // the base cost is 8 as well.
                  poreqd_row plain = req_line(0, 0, 0, " ");
                  po_line_price(plain, requisition("", 2), stock, 2, "0", 0, 0, "EACH", 'E', 'S', 0, 0, "", 0, 1,
                                'S', 0, 0, 0);
                  EXPECT_DOUBLE_EQ(plain.net_st_foreign_cost, 8);
                  EXPECT_DOUBLE_EQ(plain.net_st_unit_cost, 8);

                  // MRP lines bring their costs.
                  poreqd_row mrp = req_line(0, 0, 0, " ");
                  field_set(mrp.unit_conv, "*");
                  mrp.unit_factor = 12;
                  // The supplier price of 8 is still on file and look_up is 1, yet kind 'M' keeps
                  // the given cost: 3 per stock unit, and 3 × 12 = 36 for the line's unit.
                  po_line_price(mrp, requisition("", 0), stock, 2, "0", 0, 0, "BOX", 'E', 'S', 0, 0, "", 0, 1, 'M',
                                3, 3, 1);
                  EXPECT_DOUBLE_EQ(mrp.net_st_unit_cost, 3);
                  EXPECT_DOUBLE_EQ(mrp.net_unit_cost, 36);
                  EXPECT_DOUBLE_EQ(mrp.net_foreign_cost, 36);
              }).status,
              0);
}

// ---------------------------------------------------------------- rates through rate records

// The rates of the currency tests: USD converts into GBP at 1.25, CHF
// through the euro (EUR/CHF 0.95, EUR/GBP 1.20); by the purchase ledger's
// currency type, year and period.
void rate_tables() {
    // The rate tables are written once per run, while the keys below are set again on every call.
    static bool written = false;
    if (!written) currency_test::write_classic("t1");
    written = true;
    set_key("BASECURR", "GBP");
    set_key("LOCALDEC", "2");
    set_key("PLCURRTYPE", "SP");
    set_key("PLYEAR", "24");
    set_key("PLPERIOD", "03");
}

// Under DA0659 a line of a supplier in another currency is costed through
// the rate record of its currency, also where the pair converts through a
// third currency; the header's plain rate is left as its caller set it.
TEST_F(PoLines, CostsConvertedThroughRateRecords) {
    rate_tables();
    install_projects({"DA0659"});
    // Foreign amounts are divided into base: 8 / 1.25 = 6.4 for dollars; 11.4 / 0.95 = 12 euros
    // and 12 / 1.20 = 10 for francs. The stock cost goes the other way, 4 × 1.25 = 5 dollars.
    const struct {
        const char* what;
        const char* currency;
        bool supplier_row;
        double foreign, local;
    } cases[] = {
        {"supplier price in dollars", "USD", true, 8, 6.4},
        {"supplier price in francs, through the euro", "CHF", true, 11.4, 10},
        {"stock cost into dollars", "USD", false, 5, 4},
    };
    for (const auto& c : cases) {
        clear_table("po/posinf.m");
        clear_table("po/podet.m");
        if (c.supplier_row) put_supplier_price(c.foreign);
        const child_result run = in_process([&] {
            pohead_row head = header();
            // Unlike any rate in the tables, so a cost converted with the header's rate would
            // stand out: 8 / 0.5 is 16, not 6.4.
            head.exchange_rate = 0.5;
            plsupp_row s = supplier();
            field_set(s.currency, c.currency);
            line_call k;
            const std::string dir = po_dir();
            // Called directly because create() always passes a supplier without a currency.
            const podet_row* r = po_line_create('S', ORDER, "20/12/26", k.stock, &s, head, "EACH", 10, "0", 10, "0", 1,
                                                "*", dir.c_str(), 0, 2, 0, 0, 0, 1, 'E', 'S', 0, 0, -1, "", 1, 0, "",
                                                "P", nullptr, nullptr, "", nullptr, "", "");
            ASSERT_NE(r, nullptr) << c.what;
            EXPECT_DOUBLE_EQ(r->foreign_exp_cost, c.foreign) << c.what;
            EXPECT_DOUBLE_EQ(r->local_expect_cost, c.local) << c.what;
            EXPECT_EQ(field_text(head.currency_code), c.currency) << c.what;
            EXPECT_DOUBLE_EQ(head.exchange_rate, 0.5) << c.what;
        });
        EXPECT_EQ(run.status, 0) << c.what;
    }
    install_projects({});
}

// A requisition line under DA0659: converted with the rate record the
// requisition programs handed over for its currency, else at today's rate
// of the currency; MRP costs in base currency turned into the currency.
TEST_F(PoLines, RequisitionCostsThroughRateRecords) {
    rate_tables();
    put_supplier_price(8);
    install_projects({"DA0659"});
    const child_result run = in_process([] {
        const stock_row stock = widget(4, 5, 6);
        // Takes the line by value and returns the priced copy, so each expectation starts from a
        // fresh line. The requisition's own rate of 1 would leave 8 unconverted, which makes its
        // use visible.
        auto priced = [&](poreqd_row line, char kind) {
            po_line_price(line, requisition("USD", 1), stock, 2, "0", 0, 0, "EACH", 'E', 'S', 0, 0, "", 0, 1, kind,
                          3, 3, 1);
            return line;
        };
        EXPECT_DOUBLE_EQ(priced(req_line(0, 0, 0, " "), 'S').net_st_unit_cost, 6.4);  // today's rate
        // The given base cost of 3 is turned into dollars at today's 1.25, giving 3.75.
        EXPECT_DOUBLE_EQ(priced(req_line(0, 0, 0, " "), 'M').net_foreign_cost, 3.75);

        // This conversion at a rate of 2 is done only for the rate record it leaves behind, which
        // must be fetched before another conversion replaces it. The two expectations at today's
        // rate come first because the record handed over next takes its place for dollars.
        ASSERT_EQ(curr_convert_with_rates("GBP", "USD", 2, "/", 0, "", "01/03/24", "", 0, 0), 0);
        po_line_set_requisition_rate(curr_last_rate());
        EXPECT_DOUBLE_EQ(priced(req_line(0, 0, 0, " "), 'S').net_st_unit_cost, 4);  // the requisition's rate
        // Both directions now use the record's rate: 8 / 2 = 4 above and 3 × 2 = 6 here.
        EXPECT_DOUBLE_EQ(priced(req_line(0, 0, 0, " "), 'M').net_foreign_cost, 6);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    install_projects({});
}

// The supplier's price list is searched for a requisition line after the
// requisition's own; a requisition of a supplier not on file keeps its
// price.
TEST_F(PoLines, RequisitionSearchesTheSuppliersPriceList) {
    // SetUp does not clear the price list, discount and supplier tables, so rows of other tests
    // could otherwise decide the price.
    clear_table("po/polist.m");
    clear_table("po/podscnt.m");
    clear_table("pl/plsupp.m");
    polist_row list{};
    // Key fields are padded with blanks even when empty, because the value-initialised row holds
    // zero bytes, which would not match a blank key.
    field_pad(list.supplier, sizeof list.supplier, "");
    field_pad(list.list_code, sizeof list.list_code, "L2");
    field_pad(list.product, sizeof list.product, "WIDGET");
    field_pad(list.sequence, sizeof list.sequence, "");
    list.price = 7;
    put_row("po/polist.m", list);
    plsupp_row s = supplier();
    // The link under test: the requisition names the supplier, the supplier's record names list
    // L2, and that list has the product at 7.
    field_set(s.price_list, "L2");
    put_row("pl/plsupp.m", s);
    const struct {
        const char* what;
        const char* supplier;
        double net;
    } cases[] = {
        {"the supplier's list", "SUPA", 7},
        {"a supplier not on file", "SUPX", 4.5},
    };
    for (const auto& c : cases) {
        const child_result run = in_process([&] {
            poreqd_row line = req_line(5, 4.5, 0, " ");
            poreq_row head = requisition("", 0);
            field_set(head.supplier_code, c.supplier);
            // A supplier without a record is no failure: the pricing still answers 1, and the line
            // keeps its net price of 4.5.
            EXPECT_EQ(price(line, head, 0), 1) << c.what;
            EXPECT_DOUBLE_EQ(line.net_foreign_cost, c.net) << c.what;
        });
        EXPECT_EQ(run.status, 0) << c.what << run.transcript;
    }
}

}  // namespace
