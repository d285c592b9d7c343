/*
 * Runs price_lookup, price_break_qty and price_restate against small hand-made tables and checks
 * the price, discount, unit and VAT code that come out. Builder functions make price and discount
 * rows, and the fixture empties the tables and settings before each of its tests. A test then
 * stores its rows, gets a price_state from a test_line and makes the call inside in_process. The
 * lookup answers through pointers into the test_line, so the expectations read the line and not
 * the state. Each state holds two open table handles, which close_handles gives back at the end of
 * a case.
 */
#include "common/orders/prices/prices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/orders/prices/discount_display.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "tables/prices.h"
#include "tables/stock.h"
#include "tables/units.h"

namespace {

using namespace common_test;

// The call runs while globals are initialised, so it comes before any SetUp clears or fills a
// table.
TempCompanyEnvironment* const company = temp_company();

// The price date of the tests (a function: the date tables are not ready
// while globals are made).
int price_day() { return static_cast<int>(daynum(2026, 6, 15)); }

// Builds a row in memory only; put_row stores it. An empty customer makes a general price, "C1" an
// account price for the customer that test_line uses. A from or to of 0 leaves that date zeroed
// from the initialiser, which is how the tests write a standing price without dates.
oplist_row price(const char* list, const char* product, const char* sequence, const char* customer, double value,
                 const char* unit = "", const char* vat = "1", int from = 0, int to = 0) {
    oplist_row r{};
    field_pad(r.list_code, sizeof r.list_code, list);
    field_pad(r.product, sizeof r.product, product);
    field_pad(r.sequence, sizeof r.sequence, sequence);
    field_pad(r.customer, sizeof r.customer, customer);
    r.price = value;
    field_set(r.price_unit, unit);
    field_set(r.vat_code, vat);
    if (from) field_set(r.valid_from, datconv(from));
    if (to) field_set(r.valid_to, datconv(to));
    return r;
}

// Builds a discount row whose breaks are threshold and value pairs, filled from the first slot on.
// There are seven slots, so a longer list would write past the pointer arrays. Slots without a
// pair stay zero.
opdscnt_row discount(const char* group, const char* code, const char* list, char type,
                     std::initializer_list<std::pair<double, double>> breaks, const char* unit = "") {
    opdscnt_row r{};
    // The key has fixed widths of 4, 8 and 3 with slashes between: GRP, D1 and L1 give "GRP /D1
    // /L1 ". Longer parts are cut and an empty part becomes blanks, so a row for any group or list
    // still has a key of full length.
    std::snprintf(r.discount_key, sizeof r.discount_key, "%-4.4s/%-8.8s/%-3.3s", group, code, list);
    r.discount_type = type;
    double* thresholds[] = {&r.threshold_1, &r.threshold_2, &r.threshold_3, &r.threshold_4,
                            &r.threshold_5, &r.threshold_6, &r.threshold_7};
    double* values[] = {&r.break_value_1, &r.break_value_2, &r.break_value_3, &r.break_value_4,
                        &r.break_value_5, &r.break_value_6, &r.break_value_7};
    int j = 0;
    for (const auto& [threshold, value] : breaks) {
        // Copying bytes writes the value without relying on the row's doubles being aligned.
        std::memcpy(thresholds[j], &threshold, sizeof threshold);
        std::memcpy(values[j], &value, sizeof value);
        ++j;
    }
    field_set(r.discount_unit, unit);
    // Differs from the "1" a line starts with, so a test can see whether the VAT code was taken
    // from the discount row.
    field_set(r.vat_code, "3");
    return r;
}

// A sales line as the lookup sees it.
struct test_line {
    char flag = ' ';
    char vat[2] = "1";
    char price_unit[7] = "";
    char price_op[2] = "*";
    double price_factor = 1;
    double net = 0, list = 0, disc = 0;
    // The same three values are held three times: as stated for the price unit, per line unit and
    // per base unit. They differ once a price is per BOX and the line is in EA.
    double net_line = 0, list_line = 0, disc_line = 0;
    double net_base = 0, list_base = 0, disc_base = 0;
    stock_row stock{};

    // Fills a state for product SHIRT, customer C1 and list L1, with EA as both line and base
    // unit. Each call opens two handles, so each needs its own close_handles.
    price_state state(double qty) {
        price_state s;
        // One number serves for both quantities because line unit and base unit are the same here.
        s.qty = s.qty_base = qty;
        s.price_date = price_day();
        s.list_handle = dbi_open("op/oplist.m", 0, 0, 0);
        s.disc_handle = dbi_open("op/opdscnt.m", 0, 0, 0);
        // These codes are what the rows of the tests have to match. A test that wants a different
        // match overwrites one of them after this call, as the L2 cases do.
        std::strcpy(s.list_code, "L1");
        std::strcpy(s.account_disc_code, "GRP");
        std::strcpy(s.account_code, "C1");
        std::strcpy(s.check_product, "SHIRT");
        std::strcpy(s.product, "SHIRT");
        std::strcpy(s.prod_disc_code, "D1");
        std::strcpy(s.base_unit, "EA");
        std::strcpy(s.line_unit, "EA");
        std::memcpy(stock.warehouse, "W1", 2);
        field_set(stock.product, "SHIRT");
        field_set(stock.unit_code, "EA");
        s.stock_record = &stock;
        s.price_flag = &flag;
        s.vat_code = vat;
        s.price_unit = price_unit;
        s.price_op = price_op;
        s.price_factor = &price_factor;
        s.net_price = &net;
        s.list_price = &list;
        s.discount = &disc;
        s.net_price_line = &net_line;
        s.list_price_line = &list_line;
        s.discount_line = &disc_line;
        s.net_price_base = &net_base;
        s.list_price_base = &list_base;
        s.discount_base = &disc_base;
        return s;
    }
};

// Closes only the handles; the results stay readable in the test_line afterwards.
void close_handles(const price_state& s) {
    dbi_close(s.list_handle, 0);
    dbi_close(s.disc_handle, 0);
}

class PriceLookup : public ::testing::Test {
protected:
    // Tables, projects and the OPCHECKPRC key outlast a single test, so all are reset here.
    // Without that, a row or setting left by one test could decide the price in the next.
    void SetUp() override {
        for (const char* t : {"op/oplist.m", "op/opdscnt.m", "st/stunitd.m", "st/stunitc.m"}) clear_table(t);
        set_projects({});
        set_key("OPCHECKPRC", nullptr);
        stunitd_row ea{}, box{};
        field_set(ea.unit_code, "EA");
        field_set(ea.no_of_decs, "0");
        field_set(box.unit_code, "BOX");
        field_set(box.no_of_decs, "0");
        put_row("st/stunitd.m", ea);
        put_row("st/stunitd.m", box);
        stunitc_row c{};
        // One BOX is 12 EA: the factor is 12 with '*'. The box test relies on this when it turns
        // 240 per BOX into 20 per EA.
        field_pad(c.from_unit, sizeof c.from_unit, "BOX");
        field_pad(c.to_unit, sizeof c.to_unit, "EA");
        c.method = ' ';
        c.conv_factor = 12;
        c.conv_method[0] = '*';
        put_row("st/stunitc.m", c);
    }
};

TEST_F(PriceLookup, WhichPriceRowWins) {
    // Both list and net are expected because they can part: in the amendment case the general 20
    // stays as list price while the account's 16 becomes the net price.
    struct list_case {
        const char* what;
        std::vector<oplist_row> rows;
        int account_only;
        int result;
        double list, net;
    };
    const list_case cases[] = {
        {"standing general price", {price("L1", "SHIRT", "", "", 20)}, 0, PRICE_FROM_LIST, 20, 20},
        {"a valid dated price beats it",
         {price("L1", "SHIRT", "", "", 20), price("L1", "SHIRT", "01", "", 18, "", "1", price_day() - 5, price_day() + 5)},
         0, PRICE_FROM_LIST, 18, 18},
        {"valid to the price date itself",
         {price("L1", "SHIRT", "", "", 20), price("L1", "SHIRT", "01", "", 17, "", "1", price_day() - 5, price_day())},
         0, PRICE_FROM_LIST, 17, 17},
        {"an expired dated price does not",
         {price("L1", "SHIRT", "", "", 20), price("L1", "SHIRT", "01", "", 15, "", "1", price_day() - 9, price_day() - 1)},
         0, PRICE_FROM_LIST, 20, 20},
        {"another customer's dated price does not",
         {price("L1", "SHIRT", "", "", 20), price("L1", "SHIRT", "01", "C9", 15, "", "1", price_day() - 9, price_day() + 9)},
         0, PRICE_FROM_LIST, 20, 20},
        {"account price with account_only",
         {price("L1", "SHIRT", "", "", 20), price("L1", "SHIRT", "", "C1", 16)}, 1, PRICE_FROM_LIST, 16, 16},
        {"account price found by the amendment search",
         {price("L1", "SHIRT", "", "", 20), price("L1", "SHIRT", "", "C1", 16)}, 0, PRICE_AMENDMENT, 20, 16},
        {"no row: the line keeps its price", {}, 0, PRICE_NONE, 0, 12.5},
    };
    EXPECT_EQ(in_process([&] {
                  for (const list_case& c : cases) {
                      // Rows of earlier cases must go first. The dated 18 of the second case, for
                      // example, would still be valid in the later ones and beat the price they
                      // expect.
                      clear_table("op/oplist.m");
                      for (const oplist_row& r : c.rows) put_row("op/oplist.m", r);
                      test_line line;
                      // A preset that no row contains. In the case without rows it must come back
                      // as 12.5, which shows that the lookup left the net price alone.
                      line.net = 12.5;
                      price_state s = line.state(1);
                      s.account_only = c.account_only;
                      EXPECT_EQ(price_lookup(s), c.result) << c.what;
                      EXPECT_DOUBLE_EQ(line.list, c.list) << c.what;
                      EXPECT_DOUBLE_EQ(line.net, c.net) << c.what;
                      close_handles(s);
                  }
              }).status,
              0);
}

TEST_F(PriceLookup, PercentageBreaksByQuantity) {
    put_row("op/oplist.m", price("L1", "SHIRT", "", "", 20));
    // The group is blank although the line has GRP, so the row is found by product discount code
    // and list. Negative values lower the price: -5 on 20 gives 19.
    put_row("op/opdscnt.m", discount("", "D1", "L1", '1', {{10, -5}, {50, -10}}));
    struct break_case {
        double qty, discount, net;
    };
    // A break counts from its threshold on: 10 already earns -5 and 50 earns -10, while 9 gets
    // nothing and 49.99 stays on the lower break.
    const break_case cases[] = {{9, 0, 20}, {10, -5, 19}, {49.99, -5, 19}, {50, -10, 18}, {60, -10, 18}};
    EXPECT_EQ(in_process([&] {
                  for (const break_case& c : cases) {
                      test_line line;
                      price_state s = line.state(c.qty);
                      EXPECT_EQ(price_lookup(s), PRICE_FROM_LIST);
                      EXPECT_DOUBLE_EQ(line.disc, c.discount) << c.qty;
                      EXPECT_DOUBLE_EQ(line.net, c.net) << c.qty;
                      EXPECT_DOUBLE_EQ(line.net_base, c.net) << c.qty;
                      EXPECT_EQ(line.flag, ' ');
                      close_handles(s);
                  }
              }).status,
              0);
}

TEST_F(PriceLookup, OtherDiscountTypes) {
    put_row("op/oplist.m", price("L1", "SHIRT", "", "", 20));
    struct type_case {
        const char* what;
        opdscnt_row row;
        double qty;
        double discount, net;
        char flag;
        const char* vat;
    };
    // Type '2' takes an amount off, 20 - 2 = 18, and sets the flag to 'Y'. Type '3' replaces the
    // price with 15 and brings the row's VAT code "3", but only once the quantity reaches 10. Type
    // '5' compares the line value with the threshold: 10 * 20 = 200 reaches 100, 4 * 20 = 80 does
    // not.
    const type_case cases[] = {
        {"value per unit", discount("GRP", "D1", "L1", '2', {{10, -2}}), 10, 0, 18, 'Y', "1"},
        {"special price", discount("GRP", "D1", "", '3', {{10, 15}}), 12, 0, 15, ' ', "3"},
        {"special price not reached", discount("GRP", "D1", "", '3', {{10, 15}}), 5, 0, 20, ' ', "1"},
        {"percentage by line value", discount("GRP", "", "L1", '5', {{100, -10}}), 10, -10, 18, ' ', "1"},
        {"line value below the break", discount("GRP", "", "", '5', {{100, -10}}), 4, 0, 20, ' ', "1"},
    };
    EXPECT_EQ(in_process([&] {
                  for (const type_case& c : cases) {
                      // Leaves one discount row per case, so the outcome can come from that row
                      // alone.
                      clear_table("op/opdscnt.m");
                      put_row("op/opdscnt.m", c.row);
                      test_line line;
                      price_state s = line.state(c.qty);
                      price_lookup(s);
                      EXPECT_DOUBLE_EQ(line.disc, c.discount) << c.what;
                      EXPECT_DOUBLE_EQ(line.net, c.net) << c.what;
                      EXPECT_EQ(line.flag, c.flag) << c.what;
                      EXPECT_STREQ(line.vat, c.vat) << c.what;
                      close_handles(s);
                  }
              }).status,
              0);
}

TEST_F(PriceLookup, DiscountRowsPassedOverOrSwitchedOff) {
    put_row("op/oplist.m", price("L1", "SHIRT", "", "", 20));
    put_row("op/opdscnt.m", discount("GRP", "D1", "L2", '1', {{1, -50}}));  // on a list without the product
    put_row("op/opdscnt.m", discount("", "D1", "", '1', {{1, -5}}));       // the sixth try
    // With OPCHECKPRC the row of list L2 is passed over: SHIRT has no price there.
    set_key("OPCHECKPRC", "YES");
    EXPECT_EQ(in_process([] {
                  test_line line;
                  price_state s = line.state(5);
                  // Must come after state(), which sets L1. The line now asks for a list on which
                  // SHIRT has no price.
                  std::strcpy(s.list_code, "L2");
                  price_lookup(s);
                  EXPECT_DOUBLE_EQ(line.disc, -5);
                  close_handles(s);
              }).status,
              0);
    // Same rows and same line as before; only the key has changed. The L2 row is no longer passed
    // over, so -50 is found ahead of -5.
    set_key("OPCHECKPRC", nullptr);
    EXPECT_EQ(in_process([] {
                  test_line line;
                  price_state s = line.state(5);
                  std::strcpy(s.list_code, "L2");
                  price_lookup(s);
                  EXPECT_DOUBLE_EQ(line.disc, -50);
                  close_handles(s);
              }).status,
              0);
    set_projects({"DA0514"});  // discount schemes of their own: no row applies
    EXPECT_EQ(in_process([] {
                  test_line line;
                  // Preset to a value that no row holds, so that an untouched discount can be told
                  // from one that was set to 0 or to -5.
                  line.disc = -1;
                  price_state s = line.state(5);
                  price_lookup(s);
                  EXPECT_DOUBLE_EQ(line.net, 20);
                  EXPECT_DOUBLE_EQ(line.disc, -1);
                  close_handles(s);
              }).status,
              0);
}

// The percentage alone would give 20 * 0.9 = 18. The account price of 16 replaces that result, the
// discount goes back to 0 and the VAT code comes from the account row. The count of discount
// breaks is 0 as well, so the dropped discount leaves no breaks behind.
TEST_F(PriceLookup, AmendmentPriceDropsTheDiscount) {
    put_row("op/oplist.m", price("L1", "SHIRT", "", "", 20));
    put_row("op/oplist.m", price("L1", "SHIRT", "", "C1", 16, "", "2"));
    put_row("op/opdscnt.m", discount("GRP", "D1", "L1", '1', {{1, -10}}));
    EXPECT_EQ(in_process([] {
                  test_line line;
                  price_state s = line.state(5);
                  EXPECT_EQ(price_lookup(s), PRICE_AMENDMENT);
                  EXPECT_DOUBLE_EQ(line.net, 16);
                  EXPECT_DOUBLE_EQ(line.disc, 0);
                  EXPECT_STREQ(line.vat, "2");
                  EXPECT_EQ(disc_struct_breaks(), 0);
                  close_handles(s);
              }).status,
              0);
}

// A price of 240 per BOX is 240 / 12 = 20 per EA. With keep_price_unit the line keeps BOX, factor
// 12 and list 240, and the 20 shows up in the per line unit values. Without it the price itself is
// restated to EA, so list is 20 and the factor 1.
TEST_F(PriceLookup, PricePerBoxRestatedPerLineUnit) {
    put_row("op/oplist.m", price("L1", "SHIRT", "", "", 240, "BOX"));
    EXPECT_EQ(in_process([] {
                  test_line line;
                  price_state s = line.state(24);
                  s.convert_units = 1;
                  s.keep_price_unit = 1;
                  EXPECT_EQ(price_lookup(s), PRICE_FROM_LIST);
                  EXPECT_STREQ(line.price_unit, "BOX");
                  EXPECT_DOUBLE_EQ(line.price_factor, 12);
                  EXPECT_DOUBLE_EQ(line.list, 240);
                  EXPECT_DOUBLE_EQ(line.list_line, 20);
                  EXPECT_DOUBLE_EQ(line.net_base, 20);

                  test_line per_line;
                  // The second state has handles of its own, which is why both are closed at the
                  // end.
                  price_state t = per_line.state(24);
                  t.convert_units = 1;
                  price_lookup(t);
                  EXPECT_STREQ(per_line.price_unit, "EA");  // stated per line unit
                  EXPECT_DOUBLE_EQ(per_line.list, 20);
                  EXPECT_DOUBLE_EQ(per_line.price_factor, 1);
                  close_handles(s);
                  close_handles(t);
              }).status,
              0);
}

TEST_F(PriceLookup, ChangedQuantityAskedWhenAmending) {
    put_row("op/oplist.m", price("L1", "SHIRT", "", "", 20));
    put_row("op/opdscnt.m", discount("", "D1", "L1", '1', {{10, -5}, {50, -10}}));
    set_projects({"DA0194"});
    const child_result r = in_process(
        [] {
            setapp("op", "order_entry", 10);
            test_line line;
            // The discount that the original quantity of 20 earns, from the break at 10. The new
            // quantity of 60 would reach the break at 50 and earn -10.
            line.disc_base = -5;
            price_state s = line.state(60);
            s.orig_qty = s.orig_qty_base = 20;
            s.amending = 1;
            double base = 0;
            int flags = 0;
            EXPECT_DOUBLE_EQ(price_break_qty(s, &base, &flags), 20);  // F7: the original quantity
            EXPECT_EQ(flags, BREAK_ORIGINAL);
            EXPECT_EQ(s.price_kept, 1);
            // The first answer set this to 1. It is cleared so that the check after the second
            // call shows what F9 does.
            s.price_kept = 0;
            EXPECT_DOUBLE_EQ(price_break_qty(s, &base, &flags), 60);  // F9: the current one
            EXPECT_EQ(s.price_kept, 0);
            s.qty_choice = 7;  // a preset answer asks nothing
            EXPECT_DOUBLE_EQ(price_break_qty(s, &base, &flags), 20);
            EXPECT_EQ(s.price_kept, 0);  // ... and keeps no price with the project
            close_handles(s);
        },
        "F7\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("FORM select_quantity"), std::string::npos) << r.transcript;
}

TEST_F(PriceLookup, VatCodeChangeWarnedWithTheProject) {
    put_row("op/oplist.m", price("L1", "SHIRT", "", "", 20, "", "2"));
    set_projects({"DA0194"});
    const child_result r = in_process(
        [] {
            test_line line;
            price_state s = line.state(1);
            // The line starts with VAT code "1" and the price row has "2". The warning names the
            // old code first and then the new one, ENTER answers it, and the line still takes "2".
            s.warn_vat_change = 1;
            price_lookup(s);
            EXPECT_STREQ(line.vat, "2");
            close_handles(s);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("vat_code_change (\"1\", \"2\")"), std::string::npos) << r.transcript;
}

TEST(PriceRestate, ValuesPerLineAndBaseUnit) {
    price_values line, base;
    // The braces hold list, net and discount. Dividing by 12 gives 240 / 12 = 20, 216 / 12 = 18
    // and, as 'Y' marks the discount as an amount, -24 / 12 = -2. With a blank flag, -10 is a
    // percentage and holds for any unit.
    price_restate("BOX", "EA", {240, 216, -24}, 2, 1, "*", 12, "*", 'Y', line, base);
    EXPECT_DOUBLE_EQ(line.list, 20);
    EXPECT_DOUBLE_EQ(line.net, 18);
    EXPECT_DOUBLE_EQ(line.discount, -2);  // a value discount follows the unit
    price_restate("BOX", "EA", {240, 216, -10}, 2, 1, "*", 12, "*", ' ', line, base);
    EXPECT_DOUBLE_EQ(line.discount, -10);  // a percentage does not
    // Price unit and line unit are the same and both factors are 1, so the base values equal the
    // input.
    price_restate("EA", "EA", {20, 18, -10}, 2, 1, "*", 1, "*", ' ', line, base);
    EXPECT_DOUBLE_EQ(base.list, 20);
    EXPECT_DOUBLE_EQ(base.net, 18);
}

}  // namespace
