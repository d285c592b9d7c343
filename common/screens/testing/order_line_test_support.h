// Test support of the order line services: the order and line blocks of
// one pass of line entry, wired into the order context as line entry
// wires them. A test's own pass derives from it and sets what its case
// needs.
#pragma once
#include <cstdint>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/stock/demand_log/demand_log.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/strings.h"
#include "tables/sales_orders.h"

namespace order_line_test {

struct order_line_blocks {
    ophead_row header{};
    ophead_x header_x{};
    decimals_block decimals{};
    order_handles handles{};
    order_currency currency{};
    int32_t stock_switch = -1;
    char demand[12] = "NOUPDATE";
    long dates[DEMAND_DATES_SIZE] = {};
    order_entry_context context{};
    line_entry_work work{};
    product_work product{};

    // The blocks of order in the mode flags given; stock held, demand not
    // updated.
    order_line_blocks(const char* order, int mode) {
        field_set(header.order_number, order);
        context.header = &header;
        context.header_x = &header_x;
        context.decimals = &decimals;
        context.handles = &handles;
        context.currency = &currency;
        context.stock_installed = &stock_switch;
        context.mode = mode;
        context.demand_update = demand;
        context.period_dates = dates;
        context.settings = &st_settings();
    }
    // The context points into the blocks: they stay where they are.
    order_line_blocks(const order_line_blocks&) = delete;
    order_line_blocks& operator=(const order_line_blocks&) = delete;
};

}  // namespace order_line_test
