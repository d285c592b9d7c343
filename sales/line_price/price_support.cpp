#include "sales/line_price/price_support.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/order_records/order_records.h"
#include "common/order_stock/line_work.h"
#include "common/order_values/order_values.h"
#include "platform/base/strings.h"
#include "tables/sales_orders.h"

namespace {
// The formats made for an order whose caller built none.
order_decimal_formats own_formats{};
char own_order[OPHEAD_KEY_SIZE] = "";
}  // namespace

order_decimal_formats& lprice_formats(order_entry_context& context) {
    if (context.formats) return *context.formats;
    if (!context.header) return own_formats;
    if (std::memcmp(own_order, context.header->order_number, OPHEAD_KEY_SIZE - 1) != 0 || own_order[0] == '\0') {
        oi_decimal_formats(*context.header, own_formats);
        std::memcpy(own_order, context.header->order_number, OPHEAD_KEY_SIZE - 1);
    }
    return own_formats;
}

int lprice_value_decimals(order_entry_context& context) { return oi_value_decimals(lprice_formats(context)); }

oi_line_work lprice_line_work(order_entry_context& context, line_entry_work& work, product_work& product) {
    oi_line_work w{};
    w.line = &work.line;
    w.line_x = &work.line_x;
    w.formats = &lprice_formats(context);
    w.header = context.header;
    w.stock = &product.stock;
    w.product_stock = &product.stock;
    w.product_key = product.stock_key;
    w.units = context.selling_units;
    w.price_units = context.price_list_pricing;
    w.back_order = context.back_orders;
    w.required_qty = work.required_qty;
    w.mode = context.mode;
    w.on_file = work.read_row == -1 ? 1 : 0;
    w.unit_screen = work.unit_screen;
    std::snprintf(w.stock_unit, sizeof w.stock_unit, "%.6s", std::string(rtrim(field_text(product.stock.unit_code))).c_str());
    std::snprintf(w.active_form, sizeof w.active_form, "%s", lprice_details_form(context, work));
    return w;
}

const char* lprice_details_form(const order_entry_context& context, const line_entry_work& work) {
    return (context.mode & OPMODE_PICK_CONFIRM) && work.pick_new_line == -1 ? "details_2" : "details";
}

void lprice_format_prices(order_entry_context& context, line_entry_work& work, product_work& product) {
    oi_line_work w = lprice_line_work(context, work, product);
    work.texts.discount = work.line.discount == 0 ? 0 : -work.line.discount;
    oi_format_line_prices(context.price_list_pricing, work.unit_screen, *w.formats, work.line, work.texts);
    // The three texts the clerk types into are kept without their padding.
    for (int i = 0; i < 3; ++i) {
        const std::string shown(trim(work.texts.prices[i]));
        std::snprintf(work.texts.prices[i], sizeof work.texts.prices[i], "%s", shown.c_str());
    }
    std::snprintf(work.value_text, sizeof work.value_text, "%s", std::string(trim(work.texts.value)).c_str());
}

bool lprice_generated(const line_entry_work& work) { return work.display_off == -1; }
