/*
 * Checks the price lookups and the typed-price checks by comparing the amounts they leave in a
 * sales, purchase or requisition line with numbers worked out by hand. The fixtures fill the price
 * and discount tables before each test. A lookup test then builds a line and a stock row in
 * memory, binds them into a price state and calls the lookup, which writes its results through
 * that state into the line. The checks of typed entries take the line directly. The expected
 * amounts rest on the fixtures' rows, so a changed row there shifts the results of several tests.
 */
#include "common/orders/prices/price_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "records/access/extension_engine.h"
#include "tables/prices.h"
#include "tables/purchase_orders.h"
#include "tables/requisitions.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/units.h"

namespace {

using namespace common_test;

// Initialised with the other namespace-scope objects, so temp_company has been called before a
// fixture puts its first row.
TempCompanyEnvironment* const company = temp_company();

// The sales rows of these tests have a blank sequence, which price_list_dated passes over, so this
// day does not decide which sales price is found.
int order_day() { return static_cast<int>(daynum(2026, 6, 15)); }

// A blank customer makes the row the general price of the list, and the blank sequence makes it a
// standing price with no dates. The key parts are padded because the reading side builds its key
// from fixed widths (list 3, product 20, sequence 2, customer 8) and compares bytes.
oplist_row list_price(const char* product, const char* customer, double value) {
    oplist_row r{};
    field_pad(r.list_code, sizeof r.list_code, "L1");
    field_pad(r.product, sizeof r.product, product);
    field_pad(r.sequence, sizeof r.sequence, "");
    field_pad(r.customer, sizeof r.customer, customer);
    r.price = value;
    // Differs from the "S" that order_line carries, so the line's VAT code shows whether a list
    // row was taken.
    field_set(r.vat_code, "1");
    return r;
}

// The codes pair with the fixture's rows: GRP and L1 are two parts of the discount key, L1 is the
// list that holds the prices, and INV1 is the account with a price of its own. CUST has none.
ophead_row order_header() {
    ophead_row h{};
    field_set(h.order_number, "A100");
    field_set(h.customer, "CUST");
    field_set(h.invoice_account, "INV1");
    field_set(h.statement_account, "");
    field_set(h.discount_code, "GRP");
    field_set(h.price_list, "L1");
    return h;
}

opdet_row order_line() {
    opdet_row l{};
    // Ten characters of order number and four of line number, right-aligned: "A100", six blanks,
    // then "   1".
    std::snprintf(l.line_key, sizeof l.line_key, "%-10.10s%4d", "A100", 1);
    l.line_type[0] = 'P';
    field_set(l.warehouse, "W1");
    field_set(l.product, "SHIRT");
    field_set(l.discount_group, "D1");
    field_set(l.unit, "EA");
    field_set(l.vat_code, "S");
    l.unit_operator[0] = '*';
    return l;
}

// The lookup reads the first 22 characters of a stock record as one text, two of warehouse and
// twenty of product, to find the unit conversion.
stock_row stock_of_shirt() {
    stock_row s{};
    // Copied as two bare bytes, since a terminator after them would fall into the product that
    // follows in that text.
    std::memcpy(s.warehouse, "W1", 2);
    field_set(s.product, "SHIRT");
    field_set(s.unit_code, "EA");
    return s;
}

// The percentage breaks of group GRP and product code D1 on the list: 5 %
// from 10 on, 10 % from 50 on.
template <class Row>
Row percentage_breaks(const char* list) {
    // The row's unit stays blank, so the thresholds are compared with the quantity in the stock
    // unit.
    Row d{};
    // Must match the format in price_disc_read to the character. For list L1 the key is "GRP /D1
    // /L1 ", each part padded to its full width.
    std::snprintf(d.discount_key, sizeof d.discount_key, "%-4.4s/%-8.8s/%-3.3s", "GRP", "D1", list);
    // Type '1' is a percentage of the list price. The values are added, so a reduction is
    // negative: 20 with -10 gives 18.
    d.discount_type = '1';
    d.threshold_1 = 10;
    d.break_value_1 = -5;
    d.threshold_2 = 50;
    d.break_value_2 = -10;
    return d;
}

// Copying the eight bytes works whatever the field's alignment in the row, and taking an offset
// lets a loop run over several fields of the line.
double at(const opdet_row& l, size_t offset) {
    double v = 0;
    std::memcpy(&v, reinterpret_cast<const char*>(&l) + offset, sizeof v);
    return v;
}

// Empty price and discount tables, no projects, no price check, and the
// unit EA of no decimals.
void fresh_price_tables(const char* lists, const char* discounts) {
    // Clearing comes before the unit row is put, since st/stunitd.m is among the tables emptied.
    // Rows left by an earlier test would otherwise take part in the searches.
    for (const char* t : {lists, discounts, "st/stunitd.m", "st/stunitc.m"}) clear_table(t);
    set_projects({});
    // With the check off, list_check_passes accepts a discount row that names a list without
    // looking for a general price on that list.
    set_key("OPCHECKPRC", nullptr);
    stunitd_row ea{};
    field_set(ea.unit_code, "EA");
    field_set(ea.no_of_decs, "0");
    put_row("st/stunitd.m", ea);
}

// One product with a general price of 20 and a price of 16 for account INV1, both on list L1, and
// breaks at 10 and 50. The sales tests below take their expected numbers from these three rows.
class LinePrices : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to run first, because it empties the tables that the next lines fill.
        fresh_price_tables("op/oplist.m", "op/opdscnt.m");
        put_row("op/oplist.m", list_price("SHIRT", "", 20));
        put_row("op/oplist.m", list_price("SHIRT", "INV1", 16));
        put_row("op/opdscnt.m", percentage_breaks<opdscnt_row>("L1"));
    }
};

// The lookup reaches the line through the header's list and discount code
// and the line's product and discount group, and its prices land in the
// line's fields per price unit, selling unit and stock unit.
TEST_F(LinePrices, LookupWritesTheLinesPrices) {
    // The key type and account_only steer the search to an account's row. One expected list, net
    // and discount serves for all units, because the line is priced, sold and stocked in EA.
    struct lookup_case {
        const char* what;
        char key_type;
        int account_only;
        double qty;
        int result;
        double list, net, discount;
    };
    // A quantity of 5 stays under the first threshold. 60 reaches the second: 20 less 10 % is 18.
    // 12 reaches the first: 16 less 5 % is 15.2. In the last case no row is found, so the list
    // price stays 0 and 5 % of it is 0, yet the discount of -5 is still written to the line.
    const lookup_case cases[] = {
        {"general price, no break", ' ', 0, 5, PRICE_FROM_LIST, 20, 20, 0},
        {"general price, second break", ' ', 0, 60, PRICE_FROM_LIST, 20, 18, -10},
        {"invoice account's price", 'I', 1, 12, PRICE_FROM_LIST, 16, 15.2, -5},
        // A blank statement account stands for the customer, who has no
        // price of its own: the discount still applies to the line's price.
        {"statement account blank", 'S', 1, 12, PRICE_NONE, 0, 0, -5},
    };
    for (const lookup_case& c : cases) {
        EXPECT_EQ(in_process([&] {
                      const ophead_row header = order_header();
                      const stock_row stock = stock_of_shirt();
                      // Built afresh for each case, because the lookup writes into it. The state p
                      // refers to this line, so l has to live until the lookup has returned.
                      opdet_row l = order_line();
                      sales_price_line p;
                      price_state_sales_line(p, &l, header, c.qty, c.qty, 2, 0, c.account_only, 1, 0, order_day(),
                                             "EA", "", c.key_type, 0, &stock, 0, 0, nullptr);
                      EXPECT_EQ(price_lookup_sales_line(p), c.result) << c.what;
                      // The list price per price unit, selling unit and stock unit; the three
                      // agree because no conversion lies between EA and EA.
                      for (size_t offset : {offsetof(opdet_row, price_list_price), offsetof(opdet_row, sell_list_price),
                                            offsetof(opdet_row, list_price)}) {
                          EXPECT_DOUBLE_EQ(at(l, offset), c.list) << c.what;
                      }
                      EXPECT_DOUBLE_EQ(at(l, offsetof(opdet_row, price_net_price)), c.net) << c.what;
                      EXPECT_DOUBLE_EQ(at(l, offsetof(opdet_row, net_price)), c.net) << c.what;
                      EXPECT_DOUBLE_EQ(at(l, offsetof(opdet_row, price_discount)), c.discount) << c.what;
                      // order_line leaves the price unit blank, so this EA was filled in by the
                      // lookup, also in the case that finds no price.
                      EXPECT_EQ(field_text(l.price_unit), "EA") << c.what;
                      EXPECT_EQ(l.price_operator, '*') << c.what;
                      // The row's code "1" replaces the line's "S" when a price row was found;
                      // without one the line keeps its own.
                      EXPECT_EQ(field_text(l.vat_code), c.result ? "1" : "S") << c.what;
                  }).status,
                  0)
            << c.what;
    }
}

// Prices per price unit restated per selling unit and per stock unit.
TEST_F(LinePrices, PricesRestatedInTheLinesUnits) {
    opdet_row l = order_line();
    // The price is per dozen while the line sells and stocks in EA, so the factor of 12 lies
    // between price unit and selling unit.
    field_set(l.price_unit, "DOZ");
    l.price_operator = '*';
    // The three amounts agree with each other: 18 is 25 % below 24.
    const double twelve = 12, list = 24, net = 18, discount = -25;
    std::memcpy(reinterpret_cast<char*>(&l) + offsetof(opdet_row, price_factor), &twelve, 8);
    std::memcpy(reinterpret_cast<char*>(&l) + offsetof(opdet_row, price_list_price), &list, 8);
    std::memcpy(reinterpret_cast<char*>(&l) + offsetof(opdet_row, price_net_price), &net, 8);
    std::memcpy(reinterpret_cast<char*>(&l) + offsetof(opdet_row, price_discount), &discount, 8);
    // A blank type marks the discount as a percentage. A discount stated as a value would have to
    // be divided by the factor like the prices.
    l.discount_type[0] = ' ';
    // Dividing by 12 gives 24 / 12 = 2 for the list price and 18 / 12 = 1.5 for the net price.
    price_units_sales_line(&l, "EA", 2);
    EXPECT_DOUBLE_EQ(at(l, offsetof(opdet_row, sell_list_price)), 2);
    EXPECT_DOUBLE_EQ(at(l, offsetof(opdet_row, sell_net_price)), 1.5);
    EXPECT_DOUBLE_EQ(at(l, offsetof(opdet_row, sell_discount)), -25);  // a percentage is the same in every unit
    EXPECT_DOUBLE_EQ(at(l, offsetof(opdet_row, list_price)), 2);
    EXPECT_DOUBLE_EQ(at(l, offsetof(opdet_row, net_price)), 1.5);
}

// The clerk's list price and discount taken into the line's fields.
TEST_F(LinePrices, TypedPriceAndDiscountTakenIntoTheLine) {
    // In these cases field is 0 when the entry is accepted and 2 when it is refused. The member
    // value is the line's net value expected afterwards, and script is the input handed to the
    // run.
    struct typed_case {
        const char* what;
        const char* typed;
        const char* script;
        int result, field;
        double net, discount, value;
    };
    // Against a list price of 50, "10%" takes off 5 and leaves 45, while the net value stays at
    // 99: the check does not work it out again from the new price. FOC sets price, net value and
    // VAT to 0. "abc" is refused and the line keeps its net price of 33.
    const typed_case cases[] = {
        {"a percentage", "10%", "", 1, 0, 45, -10, 99},
        {"free of charge clears the value and VAT", "FOC", "", 1, 0, 0, 0, 0},
        {"neither a number nor a percentage", "abc", "ENTER\n", 0, 2, 33, 0, 99},
    };
    for (const typed_case& c : cases) {
        const child_result r = in_process(
            [&] {
                opdet_row l = order_line();
                // Starting amounts that no accepted case produces, so a field left alone can be
                // told from one that was written.
                const double net = 33, value = 99, vat = 17;
                for (size_t offset : {offsetof(opdet_row, price_net_price), offsetof(opdet_row, sell_net_price),
                                      offsetof(opdet_row, net_price)})
                    std::memcpy(reinterpret_cast<char*>(&l) + offset, &net, 8);
                std::memcpy(reinterpret_cast<char*>(&l) + offsetof(opdet_row, net_value), &value, 8);
                std::memcpy(reinterpret_cast<char*>(&l) + offsetof(opdet_row, vat_amount), &vat, 8);
                // The entry is passed together with its size, so the check gets a writable copy
                // and not the literal of the case table.
                char typed[16];
                std::snprintf(typed, sizeof typed, "%s", c.typed);
                double percentage = 0;
                // Neither expected value is -1, so a check that left the field unset would fail
                // the comparison below.
                int field = -1;
                EXPECT_EQ(price_validate_sales_line(&l, "50", typed, sizeof typed, &percentage, 2, 0, 0, "EA", &field),
                          c.result)
                    << c.what;
                EXPECT_EQ(field, c.field) << c.what;
                for (size_t offset : {offsetof(opdet_row, price_net_price), offsetof(opdet_row, sell_net_price),
                                      offsetof(opdet_row, net_price)})
                    EXPECT_DOUBLE_EQ(at(l, offset), c.net) << c.what;
                EXPECT_DOUBLE_EQ(at(l, offsetof(opdet_row, price_discount)), c.discount) << c.what;
                EXPECT_DOUBLE_EQ(at(l, offsetof(opdet_row, net_value)), c.value) << c.what;
                // A net value of 0 is expected for the free line alone, so this tests that VAT is
                // cleared there and stays 17 elsewhere.
                EXPECT_DOUBLE_EQ(at(l, offsetof(opdet_row, vat_amount)), c.value == 0 ? 0 : 17) << c.what;
                // The list price is compared for accepted entries only; this test makes no
                // statement about it after a refusal.
                if (c.result) {
                    EXPECT_DOUBLE_EQ(at(l, offsetof(opdet_row, price_list_price)), 50) << c.what;
                }
            },
            c.script);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
    }
}

// A new purchase line from a requisition line takes the supplier's price,
// else the list's general price, else keeps the line's cost.
TEST_F(LinePrices, NewPurchaseLineFromARequisitionLine) {
    // The fixture prepares the sales tables, so the purchase tables have to be emptied here. With
    // no discount rows in them, the expected costs are the plain list prices.
    clear_table("po/polist.m");
    clear_table("po/podscnt.m");
    // A purchase row is keyed by supplier, list, product and sequence. The blank sequence makes it
    // a standing price.
    auto purchase_price = [](const char* supplier, const char* product, double value) {
        polist_row r{};
        field_pad(r.supplier, sizeof r.supplier, supplier);
        field_pad(r.list_code, sizeof r.list_code, "P1");
        field_pad(r.product, sizeof r.product, product);
        field_pad(r.sequence, sizeof r.sequence, "");
        r.price = value;
        return r;
    };
    // The blank supplier makes this the general price of list P1, which serves suppliers without a
    // row of their own.
    put_row("po/polist.m", purchase_price("", "SHIRT", 8));
    put_row("po/polist.m", purchase_price("SUP1", "SHIRT", 7.5));
    struct po_case {
        const char* supplier;
        const char* product;
        int result;
        double cost;
    };
    // SUP1 has both rows within reach and its own 7.5 wins over the general 8. SUP2 has no row and
    // gets 8. SOCK is on no row at all, so the cost of 9 that the line started with remains.
    const po_case cases[] = {
        {"SUP1", "SHIRT", PRICE_FROM_LIST, 7.5},
        {"SUP2", "SHIRT", PRICE_FROM_LIST, 8},
        {"SUP1", "SOCK", PRICE_NONE, 9},
    };
    for (const po_case& c : cases) {
        EXPECT_EQ(in_process([&] {
                      poreqd_row l{};
                      field_pad(l.requisition_number, sizeof l.requisition_number, "R1");
                      field_set(l.line_number, "0001");
                      l.line_type[0] = 'P';
                      field_set(l.product_code, c.product);
                      // Unlike both list prices, so the last case shows that a lookup without a
                      // result leaves the cost alone.
                      l.stock_unit_cost = 9;
                      const stock_row stock = stock_of_shirt();
                      requisition_price_line p;
                      price_state_po_new(p, &l, c.supplier, "EA", "P1", 2, 0, 1, 0, &stock);
                      // The lookup has to run before the cost is compared, since it writes the
                      // cost into l through p.
                      EXPECT_EQ(price_lookup_po_new(p), c.result) << c.supplier << " " << c.product;
                      EXPECT_DOUBLE_EQ(l.stock_unit_cost, c.cost) << c.supplier << " " << c.product;
                  }).status,
                  0);
    }
}

// The typed cost and discount of a requisition line: the line keeps its
// discount positive, and the caller turns the check's discount round again.
TEST_F(LinePrices, TypedCostAndDiscountOfARequisitionLine) {
    // The expected discount carries the sign that the check leaves in the line, before a caller
    // turns it round.
    struct req_case {
        const char* what;
        const char* typed;
        const char* script;
        int result, field;
        double net, discount;
    };
    // From a cost of 50, "10%" and "5" both end at 45, but only the percentage is kept as a
    // discount; a value off the cost leaves 0 there. The refused entry keeps the net cost of 30,
    // while the discount of 20 comes back as -20.
    const req_case cases[] = {
        {"a percentage", "10%", "", 1, 0, 45, -10},
        {"a value off the cost", "5", "", 1, 0, 45, 0},
        {"blank: the cost itself", "", "", 1, 0, 50, 0},
        {"neither", "abc", "ENTER\n", 0, 2, 30, -20},  // the line as it was, its discount turned for the check
    };
    for (const req_case& c : cases) {
        const child_result r = in_process(
            [&] {
                poreqd_row l{};
                // The cost starts at 40 and is expected to be 50 in each case, which shows that
                // the typed cost replaced it.
                l.foreign_cost = 40;
                l.net_foreign_cost = 30;
                l.discount = 20;
                l.discount_type[0] = '%';
                char typed[16];
                std::snprintf(typed, sizeof typed, "%s", c.typed);
                int field = -1;
                // The typed discount comes before the typed cost here, the reverse of the sales
                // and purchase line checks. Both are text, so the compiler would not notice them
                // swapped.
                EXPECT_EQ(price_validate_req_line(&l, typed, sizeof typed, "50", 0, 2, &field), c.result) << c.what;
                EXPECT_EQ(field, c.field) << c.what;
                EXPECT_DOUBLE_EQ(l.net_foreign_cost, c.net) << c.what;
                EXPECT_DOUBLE_EQ(l.discount, c.discount) << c.what;
                EXPECT_DOUBLE_EQ(l.foreign_cost, 50) << c.what;  // the typed cost is taken before the discount
            },
            c.script);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
    }
}

// A purchase order and its lines on the purchase price lists: supplier
// SUP1 has a price of its own and, in June, a dated one; the discount
// breaks of the supplier's group, the product's code and the list.
class PurchaseLinePrices : public ::testing::Test {
protected:
    // A blank sequence with blank dates is a standing price; a filled sequence marks a dated one,
    // which price_list_dated compares with the pricing date.
    static polist_row purchase_price(const char* supplier, const char* sequence, double value, const char* from = "",
                                     const char* to = "") {
        polist_row r{};
        field_pad(r.supplier, sizeof r.supplier, supplier);
        field_pad(r.list_code, sizeof r.list_code, "P1");
        field_pad(r.product, sizeof r.product, "SHIRT");
        field_pad(r.sequence, sizeof r.sequence, sequence);
        r.price = value;
        field_set(r.valid_from, from);
        field_set(r.valid_to, to);
        return r;
    }

    void SetUp() override {
        fresh_price_tables("po/polist.m", "po/podscnt.m");
        put_row("po/polist.m", purchase_price("", "", 8));
        put_row("po/polist.m", purchase_price("SUP1", "", 7.5));
        // Shares supplier, list and product with the row above and differs in the sequence, so
        // both can stand in the table. Both end dates count: it holds from 1 June up to and
        // including 30 June.
        put_row("po/polist.m", purchase_price("SUP1", "01", 7, "01/06/26", "30/06/26"));
        put_row("po/podscnt.m", percentage_breaks<podscnt_row>("P1"));
    }

    // Supplier and order date are left to the caller because they decide which of the three price
    // rows applies.
    static pohead_row po_header(const char* supplier, const char* date) {
        pohead_row h{};
        field_set(h.order_no, "PO100");
        field_set(h.supplier_no, supplier);
        field_set(h.order_date, date);
        field_set(h.price_list, "P1");
        field_set(h.discount_code, "GRP");
        return h;
    }

    static podet_row po_line(double qty) {
        podet_row l{};
        char key[15];
        std::snprintf(key, sizeof key, "%-10s%4d", "PO100", 1);
        // Fourteen characters without the terminator, which would be a fifteenth byte: ten of
        // order number and four of line number.
        std::memcpy(l.order_no, key, 14);
        field_set(l.line_type, "P");
        field_set(l.warehouse, "W1");
        field_set(l.product, "SHIRT");
        field_set(l.unit_code, "EA");
        field_set(l.pricing_unit, "EA");
        field_set(l.discount_code, "D1");
        field_set(l.unit_operand, "*");
        // With both factors at 1, a cost is the same per pricing, order and stock unit. Tests of
        // conversions overwrite the units and factors.
        l.unit_factor = 1;
        field_set(l.pricing_unit_op, "*");
        l.pricing_unit_fact = 1;
        l.qty_ordered = l.tran_order_qty = qty;
        return l;
    }
};

// The lookup reaches a purchase order line through its header's supplier,
// list, discount group and order date and the line's product and discount
// code; the costs land in the line per pricing, order and stock unit.
TEST_F(PurchaseLinePrices, LookupWritesThePurchaseLinesCosts) {
    struct po_case {
        const char* what;
        const char* supplier;
        const char* date;
        double qty;
        int result;
        double list, net, discount;
    };
    // In July the standing 7.5 applies, and 60 pieces take 10 % off: 6.75. On 15 June the dated
    // row replaces it: 7 less 5 % is 6.65. SUP2 finds the general 8, and 5 % off gives 7.6, since
    // the breaks hang on the group, code and list and not on the supplier.
    const po_case cases[] = {
        {"supplier's own price, no break", "SUP1", "15/07/26", 5, PRICE_FROM_LIST, 7.5, 7.5, 0},
        {"supplier's own price, second break", "SUP1", "15/07/26", 60, PRICE_FROM_LIST, 7.5, 6.75, -10},
        {"the dated price on the order date", "SUP1", "15/06/26", 12, PRICE_FROM_LIST, 7, 6.65, -5},
        {"another supplier: the list's price", "SUP2", "15/06/26", 12, PRICE_FROM_LIST, 8, 7.6, -5},
    };
    for (const po_case& c : cases) {
        EXPECT_EQ(in_process([&] {
                      const pohead_row header = po_header(c.supplier, c.date);
                      const stock_row stock = stock_of_shirt();
                      podet_row l = po_line(c.qty);
                      po_price_line p;
                      price_state_po_line(p, &l, header, 2, 0, 0, 1, 0, "EA", "", &stock, 0);
                      EXPECT_EQ(price_lookup_po_line(p), c.result) << c.what;
                      // Three fields in turn: the cost per pricing unit, per order unit and per
                      // stock unit.
                      for (double v : {l.list_cost_price_u, l.list_cost_tran_u, l.list_cost_stock_u})
                          EXPECT_DOUBLE_EQ(v, c.list) << c.what;
                      for (double v : {l.cost_price_u, l.tran_exp_fcost, l.foreign_exp_cost})
                          EXPECT_DOUBLE_EQ(v, c.net) << c.what;
                      for (double v : {l.discount_price_u, l.discount_tran_u, l.discount})
                          EXPECT_DOUBLE_EQ(v, c.discount) << c.what;
                      EXPECT_EQ(field_text(l.pricing_unit), "EA") << c.what;
                      EXPECT_EQ(field_text(l.pricing_unit_op), "*") << c.what;
                      // The flag belongs to discounts stated as a value. The fixture's breaks are
                      // percentages, so it stays blank.
                      EXPECT_EQ(field_text(l.value_disc_flag), "") << c.what;
                  }).status,
                  0)
            << c.what;
    }
}

// A line that the order generation builds is priced on its date required;
// its pricing unit and its costs per pricing unit are not the lookup's to
// change, while its costs per order and stock unit are. It is priced
// without the product's discount code, so the breaks of that code stay
// out.
TEST_F(PurchaseLinePrices, GeneratedLineKeepsItsPricingUnit) {
    struct source_case {
        const char* date_required;
        double list, net;
    };
    // The first date lies inside the June range and gives 7. The second lies after it, and the
    // blank one matches no range, so both fall back to the standing 7.5.
    const source_case cases[] = {{"10/06/26", 7, 7}, {"10/08/26", 7.5, 7.5}, {"", 7.5, 7.5}};
    for (const source_case& c : cases) {
        EXPECT_EQ(in_process([&] {
                      // The order date is 1 January, outside the dated row's range, so a price of
                      // 7 can only have come from the line's date required.
                      const pohead_row header = po_header("SUP1", "01/01/26");
                      // Twelve pieces would reach the first break and take 7 down to 6.65 if the
                      // code D1 were used. Net equal to list shows that it is not.
                      podet_row l = po_line(12);
                      field_set(l.date_required, c.date_required);
                      field_set(l.pricing_unit, "BOX");
                      l.pricing_unit_fact = 12;
                      // No price row yields 99, so finding it again after the lookup proves that
                      // the costs per pricing unit were not written.
                      l.list_cost_price_u = l.cost_price_u = 99;
                      const stock_row stock = stock_of_shirt();
                      po_price_line p;
                      price_state_po_from_source(p, &l, header, 3, 0, 0, 0, 0, "EA", "", &stock);
                      // The same lookup as for an entered line; what it may change is settled by
                      // the state that the call above filled.
                      EXPECT_EQ(price_lookup_po_line(p), PRICE_FROM_LIST) << c.date_required;
                      EXPECT_DOUBLE_EQ(l.list_cost_tran_u, c.list) << c.date_required;
                      EXPECT_DOUBLE_EQ(l.list_cost_stock_u, c.list) << c.date_required;
                      EXPECT_DOUBLE_EQ(l.foreign_exp_cost, c.net) << c.date_required;
                      EXPECT_DOUBLE_EQ(l.discount, 0) << c.date_required;
                      EXPECT_EQ(field_text(l.pricing_unit), "BOX") << c.date_required;
                      EXPECT_DOUBLE_EQ(l.pricing_unit_fact, 12) << c.date_required;
                      EXPECT_DOUBLE_EQ(l.list_cost_price_u, 99) << c.date_required;
                      EXPECT_DOUBLE_EQ(l.cost_price_u, 99) << c.date_required;
                  }).status,
                  0)
            << c.date_required;
    }
}

// Costs per pricing unit restated per order unit and per stock unit: a box
// of twelve priced at 24, ordered in packs of six, each of six pieces.
TEST_F(PurchaseLinePrices, CostsRestatedInThePurchaseLinesUnits) {
    podet_row l = po_line(1);
    field_set(l.unit_code, "PK6");
    // The two factors form a chain: six pieces to an order unit, and further down two order units
    // to a pricing unit. The 12 pieces of a box appear nowhere by themselves.
    l.unit_factor = 6;
    field_set(l.pricing_unit, "BOX");
    l.pricing_unit_fact = 2;
    l.list_cost_price_u = 24;
    l.cost_price_u = 18;
    l.discount_price_u = -25;
    // First 24 / 2 = 12 and 18 / 2 = 9 per pack, then 12 / 6 = 2 and 9 / 6 = 1.5 per piece.
    price_units_po_line(&l, "EA", 2);
    EXPECT_DOUBLE_EQ(l.list_cost_tran_u, 12);
    EXPECT_DOUBLE_EQ(l.tran_exp_fcost, 9);
    EXPECT_DOUBLE_EQ(l.discount_tran_u, -25);  // a percentage is the same in every unit
    EXPECT_DOUBLE_EQ(l.list_cost_stock_u, 2);
    EXPECT_DOUBLE_EQ(l.foreign_exp_cost, 1.5);
    EXPECT_DOUBLE_EQ(l.discount, -25);
}

// The clerk's list cost and discount taken into a purchase line; the
// line's value-discount flag is not the check's to change.
TEST_F(PurchaseLinePrices, TypedCostAndDiscountOfAPurchaseLine) {
    struct typed_case {
        const char* what;
        const char* typed;
        const char* script;
        int result, field;
        double net, discount;
        // The -1 stands for "same as net", so a case cannot expect a cost of exactly -1 here.
        double net_per_pricing_unit = -1;  // when not the net
    };
    // SPEC keeps the net cost of 33 and clears the discount, while FOC sets both to 0. The two
    // refused entries leave 33 and -3 in the fields per order and stock unit. With "60" the cost
    // per pricing unit is left at 50 - 60 = -10.
    const typed_case cases[] = {
        {"a percentage", "10%", "", 1, 0, 45, -10},
        {"a value off the cost", "5", "", 1, 0, 45, 0},
        {"special price", "SPEC", "", 1, 0, 33, 0},
        {"free of charge", "FOC", "", 1, 0, 0, 0},
        {"over a hundred percent", "150%", "ENTER\n", 0, 2, 33, -3},
        // The net cost per pricing unit is the one the check had reached.
        {"value beyond the cost", "60", "ENTER\n", 0, 2, 33, -3, -10},
    };
    for (const typed_case& c : cases) {
        const child_result r = in_process(
            [&] {
                podet_row l = po_line(1);
                // 33 and -3 differ from the results of the percentage and value cases, so an
                // untouched field can be recognised.
                l.cost_price_u = l.tran_exp_fcost = l.foreign_exp_cost = 33;
                l.discount_price_u = l.discount_tran_u = l.discount = -3;
                field_set(l.value_disc_flag, "Y");
                char typed[16];
                std::snprintf(typed, sizeof typed, "%s", c.typed);
                int field = -1;
                EXPECT_EQ(price_validate_po_line(&l, "50", typed, sizeof typed, 2, 0, 0, "EA", &field), c.result)
                    << c.what;
                EXPECT_EQ(field, c.field) << c.what;
                EXPECT_DOUBLE_EQ(l.cost_price_u, c.net_per_pricing_unit != -1 ? c.net_per_pricing_unit : c.net)
                    << c.what;
                for (double v : {l.tran_exp_fcost, l.foreign_exp_cost}) EXPECT_DOUBLE_EQ(v, c.net) << c.what;
                for (double v : {l.discount_price_u, l.discount_tran_u, l.discount})
                    EXPECT_DOUBLE_EQ(v, c.discount) << c.what;
                // Checked for refused entries too: the typed list cost is taken even when the
                // discount beside it is turned down.
                EXPECT_DOUBLE_EQ(l.list_cost_price_u, 50) << c.what;
                EXPECT_EQ(field_text(l.value_disc_flag), "Y") << c.what;
            },
            c.script);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
    }
}

// A purchase order line is kept under its 14-character key with its
// extension columns, which read blank where their tables are not in use.
TEST_F(PurchaseLinePrices, PurchaseLineRowKeepsItsExtension) {
    // The fixture does not empty this table, and the lines written below use the same keys in both
    // cases.
    clear_table("po/podet.m");
    struct ext_case {
        std::initializer_list<const char*> projects;
        const char* analysis;
        double vat;
    };
    // With the three projects set, the analysis code and the VAT amount come back as written. With
    // none, the same write is made but the columns read as blank and 0.
    const ext_case cases[] = {{{"DA0361", "DA0370", "DA0512"}, "GRPA", 3.5}, {{}, "", 0}};
    for (const ext_case& c : cases) {
        // Set before the run, because both the write and the read in it depend on which projects
        // are in use.
        set_projects(c.projects);
        EXPECT_EQ(in_process([&] {
                      constexpr int LINES = 47;
                      constexpr int VAT_EXT = 471, GROUPS_EXT = 500;
                      char x[309] = {};
                      // Five bytes, so the terminator goes along and ends the text within its
                      // eleven-character column.
                      std::memcpy(x + 83, "GRPA", 5);
                      const double vat = 3.5;
                      // Copied by bytes, since offset 67 is not aligned for a double.
                      std::memcpy(x + 67, &vat, 8);
                      // The line number doubles as the quantity, so a quantity of 2 read back
                      // shows that the second line was found and not the first.
                      for (int n : {1, 2}) {
                          podet_row l = po_line(n);
                          char key[15];
                          std::snprintf(key, sizeof key, "%-10s%4d", "PO100", n);
                          std::memcpy(l.order_no, key, 14);
                          FXMarkColumns(LINES, VAT_EXT);
                          FXMarkColumns(LINES, GROUPS_EXT);
                          // A failed assertion leaves the run at once, so the read below is not
                          // tried on a table without the rows.
                          ASSERT_GE(FileWritex(LINES, 1, -1, &l, x, 0, sizeof l, sizeof x), 0) << errcode;
                      }
                      char key[32];
                      std::snprintf(key, sizeof key, "%-10s%4d", "PO100", 2);
                      podet_row back{};
                      char xb[309];
                      // Filled with 'x' so that a blank column has to come from the read and
                      // cannot be left over from the buffer.
                      std::memset(xb, 'x', sizeof xb);
                      FXMarkColumns(LINES, -1);
                      ASSERT_GE(FileReadx(LINES, 1, -1, 'D', 1, key, 0, &back, xb, 0, sizeof back, sizeof xb), 0);
                      EXPECT_DOUBLE_EQ(back.qty_ordered, 2);
                      EXPECT_EQ(field_text(xb + 83, 11), c.analysis);
                      double v = -1;
                      std::memcpy(&v, xb + 67, 8);
                      EXPECT_DOUBLE_EQ(v, c.vat);
                  }).status,
                  0);
        // Empties the table again, so the second case starts without the rows of the first and
        // nothing is left for later tests.
        clear_table("po/podet.m");
    }
}

}  // namespace
