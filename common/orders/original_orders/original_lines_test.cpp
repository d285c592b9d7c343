// Original orders line by line on a temporary company: a line split over
// the base order and two derived orders combined into one, the paging of
// the line screen by original lines, the amendment check and the rows of
// the browse of an original line.
#include "common/orders/original_orders/original_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/orders/order_stock/line_work.h"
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

// Initialised before the first test runs, so the tables that SetUp clears and fills already have a
// company to belong to.
const auto* env = temp_company();

std::string key(const char* order, int line) {
    char b[16];
    std::snprintf(b, sizeof b, "%-10.10s%4d", order, line);
    return b;
}

// Warehouse W1 and product BOLT are fixed here because the amendment test compares against them.
// The value is given apart from the quantities, so the sums of both can be checked independently.
opdet_row line(const char* order, int number, double ordered, double allocated, double value) {
    opdet_row r{};
    std::snprintf(r.line_key, sizeof r.line_key, "%s", key(order, number).c_str());
    r.line_type[0] = 'P';
    field_set(r.warehouse, "W1");
    field_set(r.product, "BOLT");
    r.ordered_qty = ordered;
    r.allocated_qty = allocated;
    r.sell_allocated_qty = allocated;
    r.net_value = value;
    return r;
}

ophead_row header(const char* order, char status) {
    ophead_row r{};
    field_set(r.order_number, order);
    r.status[0] = status;
    return r;
}

class OriginalLines : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {ORIGINALS, LINES, HEADERS, SECTIONS}) clear_table(t);
        // The original-order routines do nothing while their switch is off, so the projects have
        // to be set before a test asks for a combined line or a count.
        set_projects({"DA0277", "DA0282"});
        set_key("OPORIGBROW", "NO");
        // Line 1 of ORD1 split over the base and two derived orders; line 2
        // never split.
        put_row(HEADERS, header("ORD1", '4'));
        put_row(HEADERS, header("ORD1/1", '7'));
        put_row(HEADERS, header("ORD1/2", '5'));
        // Lines and links are written with a derived order first, so a result that starts with the
        // base order cannot owe its order to the sequence of writing.
        put_row(LINES, line("ORD1/2", 1, 3, 3, 30));
        put_row(LINES, line("ORD1", 1, 2, 0, 20));
        put_row(LINES, line("ORD1/1", 1, 5, 5, 50));
        put_row(LINES, line("ORD1", 2, 1, 1, 10));
        put_row(ORIGINALS, link("ORD1/2", 1, "ORD1", 1));
        put_row(ORIGINALS, link("ORD1/1", 1, "ORD1", 1));
        put_row(ORIGINALS, link("ORD1", 1, "ORD1", 1));
        put_row(ORIGINALS, link("ORD1", 2, "ORD1", 2));
    }
    // Takes the projects away again, so that a later test in the same program does not inherit
    // them.
    void TearDown() override { set_projects({}); }
};

TEST_F(OriginalLines, ASplitLineShowsOnceWithItsQuantitiesSummed) {
    const child_result r = in_process([] {
        const int oh = FileOpen(OPORIGX_FILE, 1);
        opdet_row combined{};
        opdet_x x{};
        char first[16] = {}, next[16] = {}, back = 0;
        EXPECT_EQ(oo_line_combine(key("ORD1", 1).c_str(), oh, -1, combined, first, next, &back, x), -1);
        // The base and its two derived orders add up: 2 + 5 + 3 ordered, 0 + 5 + 3 allocated and
        // 20 + 50 + 30 in value.
        EXPECT_EQ(static_cast<double>(combined.ordered_qty), 10);
        EXPECT_EQ(static_cast<double>(combined.allocated_qty), 8);
        EXPECT_EQ(static_cast<double>(combined.net_value), 100);
        EXPECT_EQ(back, '*');
        EXPECT_EQ(std::string(next), key("ORD1", 2));
        EXPECT_EQ(oo_line_combine(key("ORD1", 2).c_str(), oh, -1, combined, first, next, &back, x), -1);
        EXPECT_EQ(back, ' ');
        EXPECT_EQ(std::string(first), key("ORD1", 2));
        EXPECT_EQ(oo_line_combine(key("ORD1", 3).c_str(), oh, -1, combined, first, next, &back, x), 0);
    });
    EXPECT_EQ(r.status, 0);
}

TEST_F(OriginalLines, PagingByOriginalLines) {
    for (int n = 3; n <= 9; ++n) put_row(ORIGINALS, link("ORD1", n, "ORD1", n));
    const child_result r = in_process([] {
        const int oh = FileOpen(OPORIGX_FILE, 1);
        auto work = std::make_unique<line_entry_work>();
        oo_line_context_init(*work, oh, "ORD1");
        EXPECT_EQ(work->page_total, 2);
        EXPECT_EQ(work->current_row, 0);
        EXPECT_EQ(work->read_row, -1);
        struct at_case {
            int line, row, page;
        };
        for (const at_case c : {at_case{8, 7, 0}, at_case{9, 0, 1}, at_case{1, 0, 0}, at_case{16, 7, 1}}) {
            oo_line_context_at(*work, oh, "ORD1", c.line);
            EXPECT_EQ(work->current_row, c.row) << c.line;
            EXPECT_EQ(work->page, c.page) << c.line;
            EXPECT_EQ(work->last_line, c.page * 8) << c.line;
        }
    });
    EXPECT_EQ(r.status, 0);
}

TEST_F(OriginalLines, ALineOnSeveralOrdersKeepsItsProduct) {
    const child_result r = in_process(
        [] {
            const int oh = FileOpen(OPORIGX_FILE, 1);
            int changed = 0;
            EXPECT_EQ(oo_amend_check(oh, -1, key("ORD1", 1).c_str(), "W1", "BOLT", &changed), -1);
            EXPECT_EQ(changed, 0);
            EXPECT_EQ(oo_amend_check(oh, -1, key("ORD1", 1).c_str(), "W1", "NUT", &changed), 0);
            EXPECT_EQ(changed, 0);
            EXPECT_EQ(oo_amend_check(oh, -1, key("ORD1", 2).c_str(), "W2", "BOLT", &changed), -1);
            EXPECT_EQ(changed, -1);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.transcript.find("POPUP oo_no_amend_m"), std::string::npos) << r.transcript;
}

TEST_F(OriginalLines, BrowseRowsListTheBaseFirstThenTheDerivedOrders) {
    const child_result r = in_child([] {
        const int oh = FileOpen(OPORIGX_FILE, 1);
        // The browse is asked for through the second derived order, yet it has to find the
        // original line and list the base order first.
        const auto rows = oo_original_browse_rows(oh, FileOpen(1169, 1), key("ORD1/2", 1).c_str());
        // A wrong count must stop the lambda here, since the checks below index up to the third
        // row.
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].despatch, 0);
        EXPECT_EQ(rows[1].despatch, 1);
        EXPECT_EQ(rows[2].despatch, 2);
        EXPECT_EQ(rows[1].status, "7");
        EXPECT_EQ(rows[2].ordered, 3);
        // A line never split opens no browse unless OPORIGBROW asks for one.
        EXPECT_TRUE(oo_original_browse_wanted(oh, key("ORD1", 1).c_str()));
        EXPECT_FALSE(oo_original_browse_wanted(oh, key("ORD1", 2).c_str()));
    });
    EXPECT_EQ(r.status, 0);
    set_key("OPORIGBROW", "YES");
    EXPECT_EQ(in_child([] { EXPECT_TRUE(oo_original_browse_wanted(FileOpen(OPORIGX_FILE, 1), key("ORD1", 2).c_str())); })
                  .status,
              0);
}

}  // namespace
