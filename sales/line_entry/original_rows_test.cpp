// The line form of an order with original-order records, on a temporary
// company: a line split over the base order and two derived orders takes
// one row with its values summed and the mark of "oo_multiple"; a
// comment shows its section; the rows name the original lines.
#include "sales/line_entry/original_rows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/orders/order_values/order_values.h"
#include "common/orders/original_orders/original_orders.h"
#include "common/orders/original_orders/original_orders_test_support.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "records/catalogue/catalogue.h"
#include "sales/line_entry/line_entry.h"
#include "sales/testing/line_entry_test_support.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;
using namespace original_orders_test;
using line_entry_test::cell;
using line_entry_test::slot;

const auto* env = temp_company();

opdet_row a_line(const char* order, int number, double qty, char type = 'P') {
    opdet_row l{};
    opdet_x x{};
    opdet_new_line(l, x, order, number, "EA");
    l.line_type[0] = type;
    std::snprintf(l.warehouse, sizeof l.warehouse, "W1");
    std::snprintf(l.product, sizeof l.product, "%-20s", type == 'C' ? "" : "ITEM");
    if (type == 'C') std::snprintf(l.long_description, sizeof l.long_description, "Pack in pairs");
    std::snprintf(l.unit, sizeof l.unit, "EA");
    l.line_state[0] = ' ';
    l.sell_ordered_qty = l.ordered_qty = qty;
    l.net_value = 10 * qty;
    return l;
}

struct line_pass : line_entry_test::line_form_pass {
    line_pass() : line_form_pass("ORD1", OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER) {
        header.status[0] = '5';
        work.view = 1;
        show_first_page();
    }
};

class OriginalRows : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {LINES, HEADERS, ORIGINALS, SECTIONS}) clear_table(t);
        set_projects({"DA0277", "DA0282"});
        // Original line 1 on ORD1 (2), ORD1/1 (5) and ORD1/2 (3); line 2 on
        // ORD1 alone; line 3 a comment in section S1.
        put_row(LINES, a_line("ORD1", 1, 2));
        put_row(LINES, a_line("ORD1/1", 1, 5));
        put_row(LINES, a_line("ORD1/2", 1, 3));
        put_row(LINES, a_line("ORD1", 2, 1));
        put_row(LINES, a_line("ORD1", 3, 0, 'C'));
        put_row(ORIGINALS, link("ORD1", 1, "ORD1", 1));
        put_row(ORIGINALS, link("ORD1/1", 1, "ORD1", 1));
        put_row(ORIGINALS, link("ORD1/2", 1, "ORD1", 1));
        put_row(ORIGINALS, link("ORD1", 2, "ORD1", 2));
        put_row(ORIGINALS, link("ORD1", 3, "ORD1", 3, "S1"));
    }
    void TearDown() override { set_projects({}); }
};

TEST_F(OriginalRows, ASplitLineTakesOneRowWithItsValuesSummed) {
    const child_result r = in_process([] {
        see_projects();
        line_pass p;
        oi_put_line_rows(1, 8, 1);
        oi_show_line(1, 8, 0, p.handles.line, '5', "ORD1/1", p.formats, 0, 0, 1, -1);
        EXPECT_EQ(cell("value", 1), "100.00") << "the values of the three parts";
        EXPECT_EQ(cell("back_ind", 1), "*");
        EXPECT_EQ(cell("quantity", 2), "1.00");
        EXPECT_EQ(cell("back_ind", 2), "");
        EXPECT_EQ(cell("description2", 3), "Pack in pairs");
        EXPECT_EQ(cell("section", 3), "S1");
        EXPECT_EQ(cell("lineno", 3), "3");
        EXPECT_EQ(slot(1), "ORD1         1");
        EXPECT_EQ(slot(3), "ORD1         3");
        EXPECT_EQ(slot(4), "");
        // From the line after original line 1 on.
        oi_put_line_rows(1, 8, 1);
        oi_show_line(1, 8, 0, p.handles.line, '5', "ORD1", p.formats, 1, 0, 1, -1);
        EXPECT_EQ(slot(1), "ORD1         2");
        // Without original orders in force the order's own lines show.
        oi_put_line_rows(1, 8, 1);
        oi_show_line(1, 8, 0, p.handles.line, '5', "ORD1", p.formats, 0, 0, 1, 0);
        EXPECT_EQ(cell("quantity", 1), "2.00");
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

}  // namespace
