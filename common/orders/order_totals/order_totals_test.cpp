/*
 * Exercises the order totals functions against real table rows in a temporary company and compares
 * results with amounts worked out by hand. Small builders write discount rows, headers and lines;
 * a test then calls the function under test and checks both the totals in memory and the rows read
 * back from the tables. A fixture empties the line, discount and price list tables before a test,
 * so rows of one test cannot price the lines of another. Tests that need a form, scripted keys or
 * other installed projects run their body in a child, whose exit status and transcript the parent
 * checks.
 */
#include "common/orders/order_totals/order_totals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_values/order_values.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include <filesystem>
#include <fstream>
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "tables/prices.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

// Initialised at namespace scope, so the temporary company is requested before main starts the
// tests. Its root directory also holds the form home and the result file that the order discount
// runs leave behind.
TempCompanyEnvironment* const company = temp_company();

// The key must come already padded as the table stores it, for example "CD  /GRP1    /L1 ": four
// characters, eight and three, divided by slashes. At most seven pairs may be given, one for each
// threshold and value column. Pairs not given stay 0/0 from the cleared row, and such a pair is
// what ends the walk of the break rule.
opdscnt_row discount_row(const char* key, char type, std::initializer_list<std::pair<double, double>> breaks) {
    opdscnt_row r{};
    std::snprintf(r.discount_key, sizeof r.discount_key, "%s", key);
    r.discount_type = type;
    // The row has numbered columns instead of arrays, so these two tables of pointers let the loop
    // below address them by index. Both must stay in column order, or a value would land beside
    // the wrong threshold.
    double* thresholds[] = {&r.threshold_1, &r.threshold_2, &r.threshold_3, &r.threshold_4,
                            &r.threshold_5, &r.threshold_6, &r.threshold_7};
    double* values[] = {&r.break_value_1, &r.break_value_2, &r.break_value_3, &r.break_value_4,
                        &r.break_value_5, &r.break_value_6, &r.break_value_7};
    int j = 0;
    for (const auto& [threshold, value] : breaks) {
        // Copying the bytes instead of assigning through the pointer works even where the column
        // is not aligned for a double.
        std::memcpy(thresholds[j], &threshold, sizeof threshold);
        std::memcpy(values[j], &value, sizeof value);
        ++j;
    }
    return r;
}

// Sets only the keys by which orders, customers and price rows are found. All else is zero, so the
// order discount is 0 until a test sets it.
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
    // A failed ASSERT leaves only this helper, not the calling test, so the order and line number
    // printed by the one on the write help to trace later mismatches to their cause.
    ASSERT_EQ(opdet_new_line(l, x, order, n, "EA"), 0);
    field_set(l.line_type, "P");
    field_set(l.warehouse, "01");
    field_set(l.product, product);
    field_set(l.discount_group, group);
    field_set(l.discount_type, discount_type);
    // The stock unit and selling unit columns get the same figures, so the tests need no unit
    // conversion. The line value is quantity times price; tests that later change the quantity
    // must set a matching value themselves.
    l.ordered_qty = q;
    l.sell_ordered_qty = q;
    l.list_price = list;
    l.sell_list_price = list;
    l.net_price = price;
    l.sell_net_price = price;
    l.net_value = q * price;
    ASSERT_EQ(opdet_write(-1, l, x), 1) << order << n;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. When the read
// fails the test is marked failed and goes on with whatever the row then holds.
opdet_row get_line(const char* order, int n) {
    opdet_row l{};
    opdet_x x{};
    EXPECT_EQ(opdet_read(-1, order, n, 0, l, x), 1) << order << n;
    return l;
}

// A threshold that is reached counts: 10 gives -5, while 9.999 stops at the first entry and gives
// 0. For 5000 the walk passes 10 and 50 and stops at the 0/0 entry, which gives -10. The full row
// has no such end, so 100 runs through all seven entries and gives -7.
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

// The caps need small values: value 1 and cost 11 give -1000, held at -999; value 1 and cost -100
// give 10100, held at 9999. With legal papers set, value 200 less tax 100 leaves a base of 100,
// and cost 50 makes 50 percent; without it the tax is ignored and 150 of 200 makes 75.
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

// Empties the tables that the repricing and the lookups read. The order header table is not among
// them, so a test that stores headers clears it or uses order numbers of its own.
class QuantityBreaks : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"op/opdet.m", "op/opdscnt.m", "op/oplist.m"}) clear_table(t);
    }
};

TEST_F(QuantityBreaks, LinesOfOneGroupArePricedByTheirCombinedQuantity) {
    put_row("op/opdscnt.m", discount_row("CD  /GRP1    /L1 ", '4', {{10, -5}, {50, -10}}));
    put_line("Q1", 1, "SHIRT", "GRP1", 12, 100, 100);
    put_line("Q1", 2, "TROUSERS", "GRP1", 20, 100, 100);
    put_line("Q1", 3, "JACKET", "GRP1", 5, 100, 80);  // manual discount: not touched
    put_line("Q1", 4, "SOCKS", "GRP2", 9, 10, 10);     // a group of 9 gets 0 %
    // This row has a blank discount code and price list, so it is found only by one of the more
    // general keys, after those with "CD" or "L1" found nothing.
    put_row("op/opdscnt.m", discount_row("    /GRP2    /   ", '4', {{10, -5}, {50, -10}}));
    order_totals t;
    // The totals must start as the sum of the line values, here 3690, because the repricing does
    // not add up the lines again but takes off the old value and adds the new one. The result is
    // 3690 - 60 - 100 = 3530.
    t.value = 1200 + 2000 + 400 + 90;
    t.gross = t.value;
    const ophead_row h = header_of("Q1", "CUST1", "CD", "L1");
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
    // The missing mark shows that the line was left alone. Had it been marked, a later repricing
    // would treat it as its own and start again from the list price.
    EXPECT_STREQ(manual.discount_type, "");
    EXPECT_DOUBLE_EQ(manual.net_price, 80);
    const opdet_row socks = get_line("Q1", 4);
    EXPECT_STREQ(socks.discount_type, "M");
    EXPECT_DOUBLE_EQ(socks.discount, 0);
    EXPECT_DOUBLE_EQ(socks.net_price, 10);
    EXPECT_DOUBLE_EQ(t.value, 1140 + 1900 + 400 + 90);
}

TEST_F(QuantityBreaks, TheFirstOfTheSevenKeysDecidesAndLinesLeaveTheMechanism) {
    // The customer's own row for the group comes before the general one.
    put_row("op/opdscnt.m", discount_row("CD  /GRP1    /   ", '4', {{1, -20}}));
    put_row("op/opdscnt.m", discount_row("    /GRP1    /L1 ", '4', {{1, -50}}));
    // A group whose first row is not a break row takes its marked lines back to the list price.
    put_row("op/opdscnt.m", discount_row("CD  /GRP3    /L1 ", '1', {{1, -50}}));
    // At -20 percent the price becomes 80; had the general row been taken it would be 50, so the
    // price tells which key won.
    put_line("K1", 1, "SHIRT", "GRP1", 1, 100, 100);
    put_line("K1", 2, "HAT", "GRP3", 1, 100, 70, "M");
    // A product with a price-list row for the customer leaves the mechanism.
    put_line("K1", 3, "TIE", "GRP1", 1, 100, 90, "M");
    // The row carries no price, since its mere presence for this product and customer takes the
    // tie out of the mechanism.
    oplist_row p{};
    field_pad(p.list_code, sizeof p.list_code, "L1");
    field_pad(p.product, sizeof p.product, "TIE");
    field_pad(p.sequence, sizeof p.sequence, "");
    field_pad(p.customer, sizeof p.customer, "CUST1");
    put_row("op/oplist.m", p);
    order_totals t;
    t.value = 100 + 70 + 90;
    const ophead_row h = header_of("K1", "CUST1", "CD", "L1");
    // Only the shirt counts as repriced. The hat goes back from 70 to its list price of 100 and
    // the tie just loses its mark and keeps 90, yet neither is in the result. The total still
    // follows the hat: 260 - 20 + 30 = 270.
    EXPECT_EQ(oi_quantity_break_reprice(t, h, -1, -1, -1, 2), 1);
    EXPECT_DOUBLE_EQ(get_line("K1", 1).net_price, 80);
    const opdet_row hat = get_line("K1", 2);
    EXPECT_NE(hat.discount_type[0], 'M');
    EXPECT_DOUBLE_EQ(hat.net_price, 100);
    EXPECT_DOUBLE_EQ(hat.net_value, 100);
    const opdet_row tie = get_line("K1", 3);
    EXPECT_STREQ(tie.discount_type, "");
    EXPECT_DOUBLE_EQ(tie.net_price, 90);
    EXPECT_DOUBLE_EQ(t.value, 80 + 100 + 90);
}

// One line per group makes the result equal to the number of groups, and the last line is checked
// so that a limit on the groups held at once would show.
TEST_F(QuantityBreaks, MoreThanFortyGroupsAreAllRepriced) {
    for (int g = 1; g <= 45; ++g) {
        char group[9], key[19];
        std::snprintf(group, sizeof group, "G%d", g);
        // Pads the group to exactly eight characters, so that "G1" and "G45" both give a key of
        // the layout the lookup builds.
        std::snprintf(key, sizeof key, "CD  /%-8.8s/L1 ", group);
        put_row("op/opdscnt.m", discount_row(key, '4', {{1, -10}}));
        put_line("G1", g, "P", group, 1, 10, 10);
    }
    order_totals t;
    const ophead_row h = header_of("G1", "CUST1", "CD", "L1");
    EXPECT_EQ(oi_quantity_break_reprice(t, h, -1, -1, -1, 2), 45);
    EXPECT_DOUBLE_EQ(get_line("G1", 45).net_price, 9);
}

// Type '6' takes the break value as a percent: 1500 x -2 / 100 = -30. Type '1' takes it as the
// amount itself, -25. At 999 the threshold of 1000 is not reached, so the proposal is 0, but the
// row exists and found is still 1.
TEST_F(QuantityBreaks, OrderValueRowsProposePercentsOrAmounts) {
    struct {
        char type;
        double value, expect;
    } cases[] = {{'6', 1500, -30}, {'6', 999, 0}, {'1', 1500, -25}};
    for (const auto& c : cases) {
        // The cases share one key, so the row of the case before must go or it could be the one
        // that is read.
        clear_table("op/opdscnt.m");
        put_row("op/opdscnt.m", discount_row("CD  ", c.type, {{1000, c.type == '6' ? -2 : -25}}));
        int found = 0;
        EXPECT_DOUBLE_EQ(oi_order_discount_proposal(header_of("V1", "C", "CD", ""), -1, c.value, 2, &found),
                         c.expect)
            << c.type << " " << c.value;
        EXPECT_EQ(found, 1);
    }
    // Starts at 1 so that the check below proves the function sets it to 0 when there is no row.
    int found = 1;
    EXPECT_DOUBLE_EQ(oi_order_discount_proposal(header_of("V1", "C", "ZZ", ""), -1, 1500, 2, &found), 0);
    EXPECT_EQ(found, 0);
}

class OrderTotals : public QuantityBreaks {};

// Writes header h of the order with its extension struct.
void put_header(const ophead_row& h) {
    ophead_x x{};
    ASSERT_EQ(ophead_write(-1, h, x), 1);
}

// The quantity of a line depends on its state: 10 allocated, 5 ordered for the back order, 3
// despatched. Cost is 400 + 20 + 3 = 423 and value 1000 + 100 + 30 - 30 = 1100, a margin of about
// 61.5 percent. The comment and bundle lines carry figures or a type that would show in these sums
// if they were not skipped.
TEST_F(OrderTotals, TheTotalsAreRebuiltFromTheLinesByTheirState) {
    clear_table("op/ophead.m");
    ophead_row h = header_of("T1", "CUST1", "", "");
    h.order_discount = -30;
    put_header(h);
    // Line 1 allocated 10 of 12 at cost 40; line 2 a back order of 5;
    // line 3 a comment; line 4 a bundle line; line 5 despatched 3.
    put_line("T1", 1, "SHIRT", "", 12, 100, 100);
    put_line("T1", 2, "HAT", "", 5, 20, 20);
    put_line("T1", 3, "", "", 0, 0, 0);
    put_line("T1", 4, "KIT", "", 2, 500, 500);
    put_line("T1", 5, "TIE", "", 4, 10, 10);
    // Reads the line with its extension and writes both back, so that columns the change does not
    // touch keep their contents.
    auto change = [](int n, auto f) {
        opdet_row l{};
        opdet_x x{};
        ASSERT_EQ(opdet_read(-1, "T1", n, 1, l, x), 1);
        f(l);
        ASSERT_EQ(opdet_rewrite(-1, l, x), 1);
    };
    change(1, [](opdet_row& l) {
        l.allocated_qty = l.sell_allocated_qty = 10;
        l.sell_unit_cost = 40;
        l.unit_weight = 0.5;
        // The helper stored 12 x 100; the value is brought down to the 10 allocated pieces.
        l.net_value = 1000;
    });
    change(2, [](opdet_row& l) {
        l.line_state[0] = 'B';
        l.sell_unit_cost = 4;
    });
    change(3, [](opdet_row& l) { field_set(l.line_type, "C"); });
    // If the bundle line were counted, its cost of 100 and its allocated quantity of 2 would raise
    // both sums.
    change(4, [](opdet_row& l) {
        field_set(l.line_type, "b");
        l.sell_unit_cost = 100;
        l.allocated_qty = 2;
    });
    change(5, [](opdet_row& l) {
        l.line_state[0] = 'D';
        l.despatched_qty = l.sell_despatched_qty = 3;
        l.sell_unit_cost = 1;
        l.net_value = 30;
    });
    order_decimal_formats f{};
    f.value_dp = 2;
    f.qty_dp = 2;
    f.currency_dp = 2;
    std::snprintf(f.currency_format, sizeof f.currency_format, "%%20.2f");
    order_totals t;
    t.cost = 99999;  // cleared first
    order_line_counts counts;
    double value = 0;
    EXPECT_EQ(oi_calc_order_totals(0x10, h, t, f, -1, counts, -1, -1, &value), 1) << errcode;
    EXPECT_DOUBLE_EQ(t.cost, 10 * 40 + 5 * 4 + 3 * 1);
    EXPECT_DOUBLE_EQ(t.weight, 10 * 0.5);
    EXPECT_DOUBLE_EQ(t.allocated, 10);
    EXPECT_DOUBLE_EQ(t.value, 1000 + 100 + 30 - 30);
    EXPECT_DOUBLE_EQ(value, t.value);
    EXPECT_DOUBLE_EQ(t.margin, (1100 - 423) * 100.0 / 1100);
    EXPECT_EQ(counts.lines, 5);
    EXPECT_EQ(counts.back_order, 1);
    EXPECT_EQ(counts.open, 3);
    EXPECT_EQ(counts.page_total, 1);
    // Reads the header again from the table, since the row in memory would not show whether the
    // totals were stored.
    ophead_row stored{};
    ophead_x sx{};
    ASSERT_EQ(ophead_read(-1, "T1", 0, stored, sx), 1);
    EXPECT_DOUBLE_EQ(stored.net_total, t.value);
}

// Both cases use the same line figures, so the difference comes from the projects alone. With
// them, duty is 10 x 5 x 10% = 5 plus 3 x 2 x 10% = 0.6 for the comment line, assessable value 10
// x 7 = 70, surcharge 10 x 1 = 10, and volume 10 x (1 x 2 x 3) = 60. The surcharge also raises the
// gross value from 1000 to 1010.
TEST_F(OrderTotals, InstalledProjectsAddDutyAssessableValueSurchargeAndVolume) {
    stock_row shirt{};
    stock_record_clear(shirt);
    stock_row_key_set(shirt, std::string_view("01SHIRT               ", 22));
    shirt.length_ = 1;
    shirt.width = 2;
    shirt.height = 3;
    put_row("st/stock.m", shirt);
    struct {
        const char* order;
        std::initializer_list<const char*> projects;
        double duty, assessable, surcharge, volume, gross;
    } cases[] = {
        {"X1", {}, 0, 0, 0, 0, 1000},
        {"X2", {"DA0450", "DA0515", "DA0690"}, 10 * 5 * 0.1 + 3 * 2 * 0.1, 70, 10, 60, 1010},
    };
    for (const auto& c : cases) {
        // Must come before the child is started, which then picks up the projects of this case.
        set_projects(c.projects);
        // The installed projects are read once per process, and the lines'
        // project columns are kept only where the projects are installed.
        const child_result r = in_process([&] {
            see_projects();
            put_header(header_of(c.order, "CUST1", "", ""));
            put_line(c.order, 1, "SHIRT", "", 10, 100, 100);
            put_line(c.order, 2, "", "", 3, 0, 0);
            auto change = [&](int n, auto f) {
                opdet_row l{};
                opdet_x x{};
                ASSERT_EQ(opdet_read(-1, c.order, n, 1, l, x), 1);
                f(l, x);
                ASSERT_EQ(opdet_rewrite(-1, l, x), 1);
            };
            change(1, [](opdet_row& l, opdet_x& x) {
                l.allocated_qty = l.sell_allocated_qty = 10;
                x.customs_rate = 10;
                x.cost_for_customs = 5;
                x.assessable_value = 7;
                x.surcharge = 1;
            });
            // A comment line owes duty on its unit cost, but adds nothing else.
            change(2, [](opdet_row& l, opdet_x& x) {
                field_set(l.line_type, "C");
                l.unit_cost = 2;
                x.customs_rate = 10;
            });
            order_decimal_formats f{};
            f.value_dp = f.qty_dp = f.currency_dp = 2;
            std::snprintf(f.currency_format, sizeof f.currency_format, "%%20.2f");
            ophead_row header = header_of(c.order, "CUST1", "", "");
            order_totals t;
            order_line_counts counts;
            EXPECT_EQ(oi_calc_order_totals(0x10, header, t, f, -1, counts, 0, 0, nullptr), 1) << errcode;
            // The duty sums contain factors of 0.1, which a double cannot hold exactly, so a small
            // tolerance is allowed.
            EXPECT_NEAR(t.duty, c.duty, 1e-9);
            EXPECT_DOUBLE_EQ(t.assessable, c.assessable);
            EXPECT_DOUBLE_EQ(t.surcharge, c.surcharge);
            EXPECT_DOUBLE_EQ(t.volume, c.volume);
            EXPECT_DOUBLE_EQ(t.gross, c.gross);
            ophead_row stored{};
            ophead_x sx{};
            ASSERT_EQ(ophead_read(-1, c.order, 0, stored, sx), 1);
            EXPECT_DOUBLE_EQ(sx.tot_assess_value, c.assessable);
            EXPECT_DOUBLE_EQ(sx.tot_surcharge, c.surcharge);
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
    }
    // Puts the setting back to no projects, so that later tests do not run with those of the last
    // case.
    set_projects({});
}

// The lines are written on from case to case, so the line counts must ascend. A line is worth 1,
// so the value equals the number of lines, and because the same totals are passed again it would
// grow too large if they were not cleared first.
TEST_F(OrderTotals, PagesCountEightLines) {
    clear_table("op/ophead.m");
    ophead_row h = header_of("P1", "CUST1", "", "");
    put_header(h);
    order_decimal_formats f{};
    f.value_dp = 2;
    order_totals t;
    order_line_counts counts;
    struct {
        int lines, pages;
    } cases[] = {{0, 1}, {1, 1}, {8, 1}, {9, 2}, {17, 3}};
    int written = 0;
    for (const auto& c : cases) {
        while (written < c.lines) {
            ++written;
            put_line("P1", written, "P", "", 1, 1, 1);
        }
        EXPECT_EQ(oi_calc_order_totals(0x10, h, t, f, -1, counts, 0, 0, nullptr), 1);
        EXPECT_EQ(counts.page_total, c.pages) << c.lines;
        EXPECT_DOUBLE_EQ(t.value, c.lines);
    }
}

// The list price is 20 and the break at 10 gives -5 percent, so 19 means the break was reached. In
// the second case the invoiced 12 would reach it but the ordered 9 decides. A held line is
// measured as one unit, so even 12 pieces stay at 20.
TEST_F(QuantityBreaks, TheLinePriceComesFromTheListsByTheQuantityOfTheMode) {
    oplist_row p{};
    field_pad(p.list_code, sizeof p.list_code, "L1");
    field_pad(p.product, sizeof p.product, "SHIRT");
    field_pad(p.sequence, sizeof p.sequence, "");
    field_pad(p.customer, sizeof p.customer, "");
    p.price = 20;
    field_set(p.vat_code, "1");
    put_row("op/oplist.m", p);
    put_row("op/opdscnt.m", discount_row("GRP /D1      /L1 ", '1', {{10, -5}}));
    stock_row stock{};
    stock_record_clear(stock);
    stock_row_key_set(stock, "01", "SHIRT");
    // The same unit as the line has, so the lookup has no conversion to settle, which could make
    // it return 0.
    field_set(stock.unit_code, "EA");
    struct {
        const char* name;
        int mode, hold;
        double ordered, invoiced, list, net;
    } cases[] = {
        {"order entry takes the ordered quantity", 2, 0, 12, 5, 20, 19},
        {"order entry below the break", 2, 0, 9, 12, 20, 20},
        {"invoicing takes the invoiced quantity", 4, 0, 5, 12, 20, 19},
        {"a held line is measured as one unit", 2, 1, 12, 12, 20, 20},
    };
    // The lookup is given open handles, unlike the repricing tests, which pass -1.
    const int lists = dbi_open("op/oplist.m", 0, 0, 0);
    const int discounts = dbi_open("op/opdscnt.m", 0, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        opdet_row l{};
        opdet_x x{};
        ASSERT_EQ(opdet_new_line(l, x, "L1", 1, "EA"), 0);
        field_set(l.line_type, "P");
        field_set(l.product, "SHIRT");
        field_set(l.discount_group, "D1");
        field_set(l.unit, "EA");
        l.ordered_qty = l.sell_ordered_qty = c.ordered;
        // The invoiced quantity of a case goes into the despatched columns, where the lookup finds
        // it outside order entry.
        l.despatched_qty = l.sell_despatched_qty = c.invoiced;
        EXPECT_EQ(oi_line_price_lookup(header_of("L1", "C1", "GRP", "L1"), l, &stock, c.mode, lists, discounts, 2, 2, c.hold),
                  1);
        EXPECT_DOUBLE_EQ(l.list_price, c.list);
        EXPECT_DOUBLE_EQ(l.net_price, c.net);
        EXPECT_DOUBLE_EQ(l.sell_net_price, c.net);
    }
    dbi_close(lists, 0);
    dbi_close(discounts, 0);
}

// Makes a data home with a header form holding the order discount field
// and points VESTRA_HOME at it (in a child).
void use_discount_form() {
    namespace fs = std::filesystem;
    const fs::path home = company->root() / "discount-home";
    // The copy is made once; later children find the directory on disk and use it again.
    if (!fs::exists(home / "data")) {
        fs::create_directories(home);
        fs::copy(fs::path(vestra_home()) / "data", home / "data", fs::copy_options::recursive);
        fs::create_directories(home / "data" / "forms" / "ot");
        std::ofstream(home / "data" / "forms" / "ot" / "header.frm")
            << "form main title=\"Order\"\n  field order_discount S20 1 20 label=\"Discount\"\n"
               "  field order_value -S20 2 20\n  field order_value_g -S20 3 20\n  field order_cost -S20 4 20\nend\n";
    }
    // The order matters: the copy above still reads from the old home, and messages and forms must
    // be loaded only after the variable points to the new one. The application and program names
    // given to setapp match the path of the form file written above.
    setenv("VESTRA_HOME", home.c_str(), 1);
    msg_reload();
    setapp("ot", "header", 0);
    openform("main");
}

// A result of -1 means that the child left no result file and -2 that its line could not be read;
// 0 and 1 are the function's own.
struct discount_run {
    int result = -1;
    double header_discount = 0, value = 0, gross = 0;
    child_result run;
};

// Runs the order-value discount on an order of value 1500 (old discount
// old) under the script.
discount_run order_discount(double old, int ask, const std::string& script) {
    discount_run d;
    // Variables changed in the child do not come back to the parent, so the numbers travel through
    // this file. It is removed first, or a child that dies early would seem to have given the
    // result of the run before.
    const std::string out = (company->root() / "discount-out").string();
    std::remove(out.c_str());
    d.run = in_process(
        [&] {
            use_discount_form();
            ophead_row h = header_of("V1", "C", "CD", "");
            h.order_discount = old;
            order_totals t;
            // The old discount is negative and already part of both amounts, as on a stored order:
            // -20 gives 1480.
            t.value = 1500 + old;
            t.gross = 1500 + old;
            const int r = oi_order_discount(t, h, -1, ask, 2, "", "%.2f");
            FILE* f = std::fopen(out.c_str(), "w");
            std::fprintf(f, "%d %.4f %.4f %.4f\n", r, h.order_discount, t.value, t.gross);
            std::fclose(f);
        },
        script);
    if (FILE* f = std::fopen(out.c_str(), "r")) {
        if (std::fscanf(f, "%d %lf %lf %lf", &d.result, &d.header_discount, &d.value, &d.gross) != 4) d.result = -2;
        std::fclose(f);
    }
    return d;
}

// The first F9 answers the question, the second accepts the proposal of 2 percent of 1500. It
// appears on the form as a positive 30.00 but is kept in the header as -30.
TEST_F(QuantityBreaks, TheOrderValueDiscountIsEnteredWithF9) {
    put_row("op/opdscnt.m", discount_row("CD  ", '6', {{1000, -2}}));
    // The proposal of 30 accepted as it stands.
    discount_run d = order_discount(0, 1, "F9\nF9\n");
    EXPECT_EQ(d.run.status, 0) << d.run.transcript;
    EXPECT_EQ(d.result, 1);
    EXPECT_DOUBLE_EQ(d.header_discount, -30);
    EXPECT_DOUBLE_EQ(d.value, 1470);
    EXPECT_DOUBLE_EQ(d.gross, 1470);
    EXPECT_NE(d.run.transcript.find("\"30.00\""), std::string::npos) << d.run.transcript;
    // A text that is no amount, another key, then 12.5; an old discount
    // of 20 is replaced.
    d = order_discount(-20, 0, "=abc\nF9\nENTER\nF5\nENTER\nENTER\n=12.5\nF9\n");
    EXPECT_EQ(d.result, 1) << d.run.transcript;
    EXPECT_NE(d.run.transcript.find("POPUP discount_invalid"), std::string::npos) << d.run.transcript;
    EXPECT_NE(d.run.transcript.find("POPUP invalid_fkey"), std::string::npos) << d.run.transcript;
    EXPECT_DOUBLE_EQ(d.header_discount, -12.5);
    // The old discount is taken out before the new one goes in: 1480 + 20 - 12.5 = 1487.5.
    EXPECT_DOUBLE_EQ(d.value, 1487.5);
    // F1 to the question leaves everything as it was.
    d = order_discount(-20, 1, "F1\n");
    EXPECT_EQ(d.result, 0) << d.run.transcript;
    EXPECT_DOUBLE_EQ(d.header_discount, -20);
    EXPECT_DOUBLE_EQ(d.value, 1480);
}

TEST_F(QuantityBreaks, TheRepricingIsOfferedAndShowsTheNewValue) {
    put_row("op/opdscnt.m", discount_row("CD  /GRP1    /L1 ", '4', {{10, -5}}));
    put_line("O1", 1, "SHIRT", "GRP1", 12, 100, 100);
    // F1 must come first: it leaves the line at 100, whereas after F9 the table would hold 95 and
    // the check for the declined offer could not pass.
    for (const char* answer : {"F1", "F9"}) {
        SCOPED_TRACE(answer);
        const child_result r = in_process(
            [&] {
                use_discount_form();
                order_totals t;
                t.value = t.gross = 1200;
                const int n = oi_quantity_break_offer(t, header_of("O1", "C", "CD", "L1"), -1, -1, -1, 2, "%.2f");
                EXPECT_EQ(n, answer[1] == '9' ? 1 : 0);
                flushscr();
            },
            std::string(answer) + "\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find("POPLIST"), std::string::npos) << r.transcript;
        // The parent reads the table itself, which shows that the child's repricing reached the
        // stored line: 12 x 95 = 1140, the value looked for on the form.
        EXPECT_DOUBLE_EQ(get_line("O1", 1).net_price, answer[1] == '9' ? 95 : 100);
        if (answer[1] == '9') { EXPECT_NE(r.transcript.find("order_value = \"1140.00\""), std::string::npos) << r.transcript; }
    }
}

}  // namespace
