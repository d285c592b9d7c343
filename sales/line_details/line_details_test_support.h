// Test support of line details, credit-note lines and the comparison: the
// blocks of one line pass on an order of the temporary company, and rows
// of orders and lines.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/order_line_test_support.h"
#include "platform/base/strings.h"
#include "records/catalogue/catalogue.h"
#include "sales/line_entry/line_step.h"
#include "tables/sales_orders.h"

namespace line_details_test {

// Writes (or replaces) the header of order in status.
inline void put_order(const char* order, const char* status) {
    ophead_row h{};
    ophead_x x{};
    field_set(h.order_number, order);
    field_set(h.status, status);
    field_set(h.customer, "C1");
    if (!ophead_write(-1, h, x)) {
        EXPECT_TRUE(ophead_rewrite(-1, h, x)) << order;
    }
}

// A product line of order in warehouse 01: invoiced and ordered qty at cost.
inline opdet_row product_line(const char* order, int number, const char* product, double qty, double cost) {
    opdet_row line{};
    opdet_x x{};
    opdet_new_line(line, x, order, number, "EA");
    line.line_type[0] = 'P';
    field_set(line.warehouse, "01");
    field_set(line.product, product);
    field_set(line.unit, "EA");
    line.ordered_qty = line.despatched_qty = qty;
    line.sell_ordered_qty = line.sell_despatched_qty = qty;
    line.unit_cost = cost;
    return line;
}

inline void put_line(const opdet_row& line) {
    opdet_x x{};
    if (!opdet_write(-1, line, x)) {
        opdet_row old{};
        opdet_x old_x{};
        opdet_read(-1, std::string(field_text(line.line_key).substr(0, 10)).c_str(), opdet_line_number(line), 1, old,
                   old_x);
        EXPECT_TRUE(opdet_rewrite(-1, line, x));
    }
}

// The blocks of one pass of line entry on order in mode, with the header,
// line and stock handles of the pass open, value decimals 2.
struct line_pass : order_line_test::order_line_blocks {
    line_pass(const char* order, int mode) : order_line_blocks(order, mode) {
        handles.header = FileOpen(OPHEAD_FILE, 2);
        handles.line = FileOpen(OPDET_FILE, 2);
        decimals.value_dp = 2;
        decimals.currency_dp = 2;
        decimals.qty_dp = 0;
        std::strcpy(decimals.value_picture, "N20.2");
        std::strcpy(decimals.value_format, "%20.2f");
        std::strcpy(decimals.currency_format, "%20.2f");
        product.kind = LINE_KIND_PRODUCT;
    }
};

}  // namespace line_details_test
