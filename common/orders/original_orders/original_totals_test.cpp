// The value and totals of an original order on a temporary company: a line
// split over the base order and two derived orders counts once, with its
// parts summed; comment lines count as lines but add nothing; a derived
// order's number gives the totals of its original order.
#include "common/orders/original_orders/original_totals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_totals/order_totals.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/original_orders/original_orders.h"
#include "common/orders/original_orders/original_orders_test_support.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "records/catalogue/catalogue.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;
using namespace original_orders_test;

const auto* env = temp_company();

// Ordered and allocated quantities are equal, in selling and in stock units, so the expected sums
// do not depend on which of them is counted. The value is that of the whole line, and the cost is
// 4 a unit.
opdet_row line(const char* order, int number, double qty, double value, char type = 'P') {
    opdet_row r{};
    std::snprintf(r.line_key, sizeof r.line_key, "%-10.10s%4d", order, number);
    r.line_type[0] = type;
    field_set(r.warehouse, "W1");
    field_set(r.product, type == 'C' ? "" : "BOLT");
    r.line_state[0] = ' ';
    r.ordered_qty = r.sell_ordered_qty = qty;
    r.allocated_qty = r.sell_allocated_qty = qty;
    r.sell_unit_cost = 4;
    r.net_value = value;
    return r;
}

// Status 4 is not a forward order, so with the blank line state the quantities are chosen by the
// remaining rules.
ophead_row header(const char* order) {
    ophead_row r{};
    field_set(r.order_number, order);
    r.status[0] = '4';
    return r;
}

// The three tables are refilled before each test, so a test may add lines of its own to this set
// without affecting the others.
class OriginalTotals : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {ORIGINALS, LINES, HEADERS}) clear_table(t);
        set_projects({"DA0277", "DA0282"});
        for (const char* order : {"ORD1", "ORD1/1", "ORD1/2"}) put_row(HEADERS, header(order));
        // Original line 1 lies on ORD1 (2), ORD1/1 (5) and ORD1/2 (3); line
        // 2 was never split; line 3 is a comment.
        put_row(LINES, line("ORD1", 1, 2, 20));
        put_row(LINES, line("ORD1/1", 1, 5, 50));
        put_row(LINES, line("ORD1/2", 1, 3, 30));
        put_row(LINES, line("ORD1", 2, 1, 10));
        // The value of 99 is there to be noticed: if comment lines were added in, the order would
        // come to 209 instead of 110.
        put_row(LINES, line("ORD1", 3, 0, 99, 'C'));
        put_row(ORIGINALS, link("ORD1", 1, "ORD1", 1));
        put_row(ORIGINALS, link("ORD1/1", 1, "ORD1", 1));
        put_row(ORIGINALS, link("ORD1/2", 1, "ORD1", 1));
        put_row(ORIGINALS, link("ORD1", 2, "ORD1", 2));
        put_row(ORIGINALS, link("ORD1", 3, "ORD1", 3));
    }
    void TearDown() override { set_projects({}); }
};

TEST_F(OriginalTotals, ASplitLineCountsOnceWithItsPartsSummed) {
    const child_result r = in_process([] {
        const int oh = FileOpen(OPORIGX_FILE, 1);
        EXPECT_DOUBLE_EQ(oo_order_value("ORD1", -1, oh), 110);
        EXPECT_DOUBLE_EQ(oo_order_value("ORD1/1", -1, oh), 110) << "a derived order's original order";
        EXPECT_DOUBLE_EQ(oo_order_value("ORD9", -1, oh), 0) << "an order without records";
        order_decimal_formats f{};
        f.value_dp = f.qty_dp = f.currency_dp = 2;
        std::snprintf(f.currency_format, sizeof f.currency_format, "%%20.2f");
        // The base number and a derived number must give identical totals, since both lead to the
        // same original lines.
        for (const char* number : {"ORD1", "ORD1/2"}) {
            ophead_row h = header("ORD1");
            order_totals t;
            // A leftover figure in the caller's structure must not find its way into the new sum.
            t.cost = 99999;  // cleared first
            order_line_counts counts;
            double value = 0;
            oo_order_totals(0x10, h, t, f, number, -1, oh, counts, -1, -1, &value);
            EXPECT_DOUBLE_EQ(t.value, 110) << number;
            EXPECT_DOUBLE_EQ(value, 110) << number;
            EXPECT_DOUBLE_EQ(t.allocated, 11) << number;
            EXPECT_DOUBLE_EQ(t.cost, 10 * 4 + 1 * 4) << number;
            EXPECT_DOUBLE_EQ(t.margin, (110 - 44) * 100.0 / 110) << number;
            EXPECT_EQ(counts.lines, 3) << number;
            // The comment is among the three lines but not among the open ones, because it is
            // skipped before the state is looked at.
            EXPECT_EQ(counts.open, 2) << number;
            EXPECT_EQ(counts.back_order, 0) << number;
            EXPECT_EQ(counts.page_total, 1) << number;
        }
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The totals resolve ORD1/2 to ORD1 without telling the clerk, so the popup of a changed
    // number must not appear.
    EXPECT_EQ(r.transcript.find("oo_changed_to"), std::string::npos) << "resolved quietly:\n" << r.transcript;
}

// The order's pages count its original lines, not its order lines.
TEST_F(OriginalTotals, PagesCountOriginalLines) {
    for (int n = 4; n <= 9; ++n) {
        put_row(LINES, line("ORD1/1", n, 1, 1));
        put_row(ORIGINALS, link("ORD1/1", n, "ORD1", n));
    }
    const child_result r = in_process([] {
        order_decimal_formats f{};
        f.value_dp = f.qty_dp = f.currency_dp = 2;
        ophead_row h = header("ORD1");
        order_totals t;
        order_line_counts counts;
        // The last argument is null: the separate value is optional, and the same figure is still
        // found in the totals.
        oo_order_totals(0x10, h, t, f, "ORD1", -1, FileOpen(OPORIGX_FILE, 1), counts, 0, 0, nullptr);
        EXPECT_EQ(counts.lines, 9);
        EXPECT_EQ(counts.page_total, 2);
        EXPECT_DOUBLE_EQ(t.value, 116);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

}  // namespace
