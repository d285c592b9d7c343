// The order-entry context that line entry's completion of product lines
// needs, wired up as order entry wires it, for benchmarks that save order
// lines without the screens: one order's header, decimals and totals, the
// stock installed and rule A of allocation left to the caller.
#pragma once
#include <cstdint>
#include <cstdio>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_totals/order_totals.h"
#include "common/orders/order_values/order_values.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "records/catalogue/catalogue.h"
#include "tables/sales_orders.h"

struct bench_line_context {
    order_handles handles{};
    ophead_row header{};
    ophead_x header_x{};
    decimals_block decimals{};
    order_decimal_formats formats{};
    order_currency currency{};
    order_totals totals{};
    int32_t stock_switch = -1, line_count = 0, back_orders = 0;
    char demand[12] = "NOUPDATE";
    order_entry_context context{};

    bench_line_context() {
        handles.header = FileOpen(OPHEAD_FILE, 2);
        handles.line = FileOpen(OPDET_FILE, 2);
        handles.stock = FileOpen(STOCK_FILE, 2);
        decimals_block_load(decimals, "", 2);
        formats.currency_dp = formats.value_dp = 2;
        std::snprintf(formats.currency_format, sizeof formats.currency_format, "%%20.2f");
        std::snprintf(formats.value_format, sizeof formats.value_format, "%%20.2f");
        context.header = &header;
        context.header_x = &header_x;
        context.decimals = &decimals;
        context.formats = &formats;
        context.handles = &handles;
        context.currency = &currency;
        context.stock_installed = &stock_switch;
        context.totals = reinterpret_cast<double*>(&totals);
        context.line_count = &line_count;
        context.back_order_count = &back_orders;
        context.demand_update = demand;
        context.settings = &st_settings();
        context.mode = OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER;
    }
    bench_line_context(const bench_line_context&) = delete;
    bench_line_context& operator=(const bench_line_context&) = delete;
};
