/*
 * Sets the expected results for break look-up, margin, quantity-break repricing and the order
 * discount proposal. The first two are given rows and totals in memory. The repricing tests work
 * through the tables: they write discount rows and order lines with put_row and put_line, make the
 * call, and read the lines back with get_line. The proposal test needs only discount rows and a
 * header.
 */
#include "common/order_totals/order_totals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "common/order_records/order_records.h"
#include "common/testing/common_test_support.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/prices.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// Builds a discount row from up to seven threshold and value pairs, the number of places in the
// row; places not given stay 0 from the zeroed row.
opdscnt_row discount_row(const char* key, char type, std::initializer_list<std::pair<double, double>> breaks) {
    opdscnt_row r{};
    std::snprintf(r.discount_key, sizeof r.discount_key, "%s", key);
    r.discount_type = type;
    double* thresholds[] = {&r.threshold_1, &r.threshold_2, &r.threshold_3, &r.threshold_4,
                            &r.threshold_5, &r.threshold_6, &r.threshold_7};
    double* values[] = {&r.break_value_1, &r.break_value_2, &r.break_value_3, &r.break_value_4,
                        &r.break_value_5, &r.break_value_6, &r.break_value_7};
    int j = 0;
    for (const auto& [threshold, value] : breaks) {
        std::memcpy(thresholds[j], &threshold, sizeof threshold);
        std::memcpy(values[j], &value, sizeof value);
        ++j;
    }
    return r;
}

ophead_row header_of(const char* order, const char* customer, const char* discount_code, const char* price_code) {
    ophead_row h{};
    field_set(h.order_number, order);
    field_set(h.customer, customer);
    field_set(h.discount_code, discount_code);
    field_set(h.price_list, price_code);
    return h;
}

// Writes line n of the order: quantity q of product at list price list
// and price price in discount group group (both currencies alike).
void put_line(const char* order, int n, const char* product, const char* group, double q, double list,
              double price, const char* discount_type = "") {
    opdet_row l{};
    opdet_x x{};
    // A failed ASSERT leaves only this helper; the calling test goes on and meets the missing line
    // in its own checks.
    ASSERT_EQ(opdet_new_line(l, x, order, n, "EA"), 0);
    field_set(l.line_type, "P");
    field_set(l.warehouse, "01");
    field_set(l.product, product);
    field_set(l.discount_group, group);
    field_set(l.discount_type, discount_type);
    l.ordered_qty = q;
    l.sell_ordered_qty = q;
    l.list_price = list;
    l.sell_list_price = list;
    l.net_price = price;
    l.sell_net_price = price;
    l.net_value = q * price;
    ASSERT_EQ(opdet_write(-1, l, x), 1) << order << n;
}

// Uses EXPECT because ASSERT cannot stand in a function that returns a value; a failed read is
// reported and the row is still returned.
opdet_row get_line(const char* order, int n) {
    opdet_row l{};
    opdet_x x{};
    EXPECT_EQ(opdet_read(-1, order, n, 0, l, x), 1) << order << n;
    return l;
}

// In the first row a total of 49 lies between 10 and 50 and is to give -5, and 5000 is to give -10
// because the zero threshold ends the list. The full row has no such end, so 100 is to give the
// seventh value, -7.
TEST(OrderBreaks, TheBreakRuleTakesTheEntryBeforeTheFirstThresholdAbove) {
    const opdscnt_row row = discount_row("", '4', {{10, -5}, {50, -10}, {0, 0}});
    const opdscnt_row full = discount_row("", '4', {{1, -1}, {2, -2}, {3, -3}, {4, -4}, {5, -5}, {6, -6}, {7, -7}});
    struct {
        const opdscnt_row* row;
        double total;
        double expect;
    } cases[] = {{&row, 0, 0},    {&row, 9, 0},      {&row, 9.999, 0}, {&row, 10, -5}, {&row, 49, -5},
                 {&row, 50, -10}, {&row, 5000, -10}, {&full, 0.5, 0},  {&full, 3, -3}, {&full, 100, -7}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(oi_break_value(*c.row, c.total), c.expect) << c.total;
}

// The margin is expected as a percentage of the value: value 100 and cost 1000 give -900. Value 1
// with cost 11 would be -1000 and is held at -999; with cost -100 it would be 10100 and is held at
// 9999. Legal tax comes off the value only with legal papers: 200 less 100 against cost 50 gives
// 50, without them 75.
TEST(OrderMargin, MarginOfTheTotalsStaysWithinItsCaps) {
    struct {
        double value, cost, legal_tax;
        int legal_papers;
        double expect;
    } cases[] = {
        {0, 0, 0, 0, 0},        {0, 50, 0, 0, 0},       {-10, 5, 0, 0, 0},     {100, 1000, 0, 0, -900},
        {1, 11, 0, 0, -999},    {100, 0, 0, 0, 100},    {100, 50, 0, 0, 50},   {1, -100, 0, 0, 9999},
        {200, 50, 100, 1, 50},  {200, 50, 100, 0, 75},  {100, 10, 100, 1, 0},  // a zero base has no margin
    };
    for (const auto& c : cases) {
        order_totals t;
        t.value = c.value;
        t.cost = c.cost;
        t.legal_tax = c.legal_tax;
        EXPECT_DOUBLE_EQ(oi_margin_pct(t, c.legal_papers), c.expect) << c.value << " " << c.cost;
    }
}

class QuantityBreaks : public ::testing::Test {
protected:
    // Rows left by an earlier test could change which discount row is found for a group, so the
    // tables are emptied before each test.
    void SetUp() override {
        for (const char* t : {"op/opdet.m", "op/opdscnt.m", "op/oplist.m"}) clear_table(t);
    }
};

TEST_F(QuantityBreaks, LinesOfOneGroupArePricedByTheirCombinedQuantity) {
    // The key is laid out in fixed widths: discount code in 4 places, group in 8 and price list in
    // 3, blank-padded, with a slash between them.
    put_row("op/opdscnt.m", discount_row("CD  /GRP1    /L1 ", '4', {{10, -5}, {50, -10}}));
    put_line("Q1", 1, "SHIRT", "GRP1", 12, 100, 100);
    put_line("Q1", 2, "TROUSERS", "GRP1", 20, 100, 100);
    put_line("Q1", 3, "JACKET", "GRP1", 5, 100, 80);  // manual discount: not touched
    put_line("Q1", 4, "SOCKS", "GRP2", 9, 10, 10);     // a group of 9 gets 0 %
    put_row("op/opdscnt.m", discount_row("    /GRP2    /   ", '4', {{10, -5}, {50, -10}}));
    order_totals t;
    t.value = 1200 + 2000 + 400 + 90;
    t.gross = t.value;
    const ophead_row h = header_of("Q1", "CUST1", "CD", "L1");
    // Three lines are to count as repriced: the first two of GRP1 and the socks, which are marked
    // M although their percentage is 0.
    EXPECT_EQ(oi_quantity_break_reprice(t, h, -1, -1, -1, 2), 3);
    for (int n : {1, 2}) {
        const opdet_row l = get_line("Q1", n);
        SCOPED_TRACE(n);
        EXPECT_STREQ(l.discount_type, "M");
        EXPECT_DOUBLE_EQ(l.discount, -5);
        EXPECT_DOUBLE_EQ(l.sell_discount, -5);
        EXPECT_DOUBLE_EQ(l.net_price, 95.00);
        EXPECT_DOUBLE_EQ(l.sell_net_price, 95.00);
    }
    EXPECT_DOUBLE_EQ(get_line("Q1", 1).net_value, 1140);
    const opdet_row manual = get_line("Q1", 3);
    EXPECT_STREQ(manual.discount_type, "");
    EXPECT_DOUBLE_EQ(manual.net_price, 80);
    const opdet_row socks = get_line("Q1", 4);
    EXPECT_STREQ(socks.discount_type, "M");
    EXPECT_DOUBLE_EQ(socks.discount, 0);
    EXPECT_DOUBLE_EQ(socks.net_price, 10);
    // The total is to move only by the repriced lines: 3690 less 60 and less 100 is 3530.
    EXPECT_DOUBLE_EQ(t.value, 1140 + 1900 + 400 + 90);
}

TEST_F(QuantityBreaks, TheFirstOfTheSevenKeysDecidesAndLinesLeaveTheMechanism) {
    // The customer's own row for the group comes before the general one.
    put_row("op/opdscnt.m", discount_row("CD  /GRP1    /   ", '4', {{1, -20}}));
    put_row("op/opdscnt.m", discount_row("    /GRP1    /L1 ", '4', {{1, -50}}));
    // A group whose first row is not a break row takes its marked lines back to the list price.
    put_row("op/opdscnt.m", discount_row("CD  /GRP3    /L1 ", '1', {{1, -50}}));
    put_line("K1", 1, "SHIRT", "GRP1", 1, 100, 100);
    put_line("K1", 2, "HAT", "GRP3", 1, 100, 70, "M");
    // A product with a price-list row for the customer leaves the mechanism.
    put_line("K1", 3, "TIE", "GRP1", 1, 100, 90, "M");
    oplist_row p{};
    field_pad(p.list_code, sizeof p.list_code, "L1");
    field_pad(p.product, sizeof p.product, "TIE");
    field_pad(p.sequence, sizeof p.sequence, "");
    field_pad(p.customer, sizeof p.customer, "CUST1");
    put_row("op/oplist.m", p);
    order_totals t;
    t.value = 100 + 70 + 90;
    const ophead_row h = header_of("K1", "CUST1", "CD", "L1");
    EXPECT_EQ(oi_quantity_break_reprice(t, h, -1, -1, -1, 2), 1);
    EXPECT_DOUBLE_EQ(get_line("K1", 1).net_price, 80);
    const opdet_row hat = get_line("K1", 2);
    EXPECT_NE(hat.discount_type[0], 'M');
    EXPECT_DOUBLE_EQ(hat.net_price, 100);
    EXPECT_DOUBLE_EQ(hat.net_value, 100);
    // The tie is to lose its mark but keep its price of 90, unlike the hat, which goes back to its
    // list price of 100.
    const opdet_row tie = get_line("K1", 3);
    EXPECT_STREQ(tie.discount_type, "");
    EXPECT_DOUBLE_EQ(tie.net_price, 90);
    EXPECT_DOUBLE_EQ(t.value, 80 + 100 + 90);
}

// Each of the 45 lines has a group and a discount row of its own; checking the last line covers
// the groups past the fortieth.
TEST_F(QuantityBreaks, MoreThanFortyGroupsAreAllRepriced) {
    for (int g = 1; g <= 45; ++g) {
        char group[9], key[19];
        std::snprintf(group, sizeof group, "G%d", g);
        std::snprintf(key, sizeof key, "CD  /%-8.8s/L1 ", group);
        put_row("op/opdscnt.m", discount_row(key, '4', {{1, -10}}));
        put_line("G1", g, "P", group, 1, 10, 10);
    }
    order_totals t;
    const ophead_row h = header_of("G1", "CUST1", "CD", "L1");
    EXPECT_EQ(oi_quantity_break_reprice(t, h, -1, -1, -1, 2), 45);
    EXPECT_DOUBLE_EQ(get_line("G1", 45).net_price, 9);
}

// Type 6 is expected to read the value as a percentage, -2 percent of 1500 being -30, and type 1
// as a plain amount, -25. A total of 999 misses the threshold and gives 0, yet found is to be 1
// because the row exists.
TEST_F(QuantityBreaks, OrderValueRowsProposePercentsOrAmounts) {
    struct {
        char type;
        double value, expect;
    } cases[] = {{'6', 1500, -30}, {'6', 999, 0}, {'1', 1500, -25}};
    for (const auto& c : cases) {
        clear_table("op/opdscnt.m");
        put_row("op/opdscnt.m", discount_row("CD  ", c.type, {{1000, c.type == '6' ? -2 : -25}}));
        int found = 0;
        EXPECT_DOUBLE_EQ(oi_order_discount_proposal(header_of("V1", "C", "CD", ""), -1, c.value, 2, &found),
                         c.expect)
            << c.type << " " << c.value;
        EXPECT_EQ(found, 1);
    }
    // Starts at 1 so that the check below proves the call sets it to 0 when no row has the code
    // ZZ.
    int found = 1;
    EXPECT_DOUBLE_EQ(oi_order_discount_proposal(header_of("V1", "C", "ZZ", ""), -1, 1500, 2, &found), 0);
    EXPECT_EQ(found, 0);
}

}  // namespace
