// The units an invoice line is also counted in where the company sells in
// commercial units: the consumer unit of the line's product, how many
// consumer units one stock unit and one of each commercial unit hold, and
// how many stock units one of each commercial unit holds. The line's
// quantities in those units are worked out with its tax; these are the
// unit relations printed beside them.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/units/unit_convert.h"
#include "extensions/stock.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "sales/invoice_document/invoice_document_internal.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/stock.h"

void invp_unit_texts_clear(invoice_run_context& ctx) {
    ctx.cu_quantity_text[0] = ctx.cu_price_text[0] = ctx.cu_list_price_text[0] = ctx.stock_qty_text[0] = '\0';
    ctx.consumer_unit[0] = ctx.cu_per_stock_text[0] = '\0';
    for (int i = 0; i < 5; ++i) {
        ctx.unit_texts[i][0] = ctx.cu_per_du_texts[i][0] = ctx.stock_per_du_texts[i][0] = '\0';
    }
}

void invp_distribution_unit_texts(invoice_run_context& ctx) {
    constexpr int STOCK_FILE = 8;
    constexpr int STOCK_SLOT = 3;  // not the slot of the run's own stock reads
    ctx.consumer_unit[0] = ctx.cu_per_stock_text[0] = '\0';
    for (int i = 0; i < 5; ++i) ctx.cu_per_du_texts[i][0] = ctx.stock_per_du_texts[i][0] = '\0';
    const opdet_row& l = ctx.order_line;
    if (l.line_type[0] == 'S') return;
    char key[32] = {};
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", l.warehouse, l.product);
    char order[16];
    std::snprintf(order, sizeof order, "%-10.10s", ctx.order_header.order_number);
    const errcode_kept kept;
    stock_row stock{};
    stock_x x{};
    FXMarkColumns(STOCK_FILE, -1);
    if (!FileReadx(STOCK_FILE, STOCK_SLOT, -1, 'D', 1, key, 0, &stock, &x, 0, sizeof stock, sizeof x)) return;
    const std::string consumer(trim(field_text(x.consumer_unit, sizeof x.consumer_unit)));
    const std::string stock_unit(trim(field_text(stock.unit_code, sizeof stock.unit_code)));
    std::snprintf(ctx.consumer_unit, sizeof ctx.consumer_unit, "%s", consumer.c_str());
    const int precision = ctx.stock_qty_decimals;
    // A unit that does not relate leaves its text at 0 and is logged once
    // by the conversion service.
    if (!consumer.empty()) {
        unit_conv_factor(consumer.c_str(), nullptr, key, ctx.unit_codes, ctx.cu_per_du_texts, order, nullptr,
                         precision);
        if (!stock_unit.empty()) {
            const char none[5][7] = {};
            char unused[5][22] = {};
            unit_conv_factor(consumer.c_str(), stock_unit.c_str(), key, none, unused, order, ctx.cu_per_stock_text,
                             precision);
        }
    }
    if (!stock_unit.empty())
        unit_conv_factor(stock_unit.c_str(), nullptr, key, ctx.unit_codes, ctx.stock_per_du_texts, order, nullptr,
                         precision);
}
