/*
 * Keeps the run values in one function-local static and rebuilds a line's stock key to compare it
 * with the loaded image.
 */
#include "sales/line_entry/line_step.h"

#include <cstdio>

#include "common/orders/order_stock/line_work.h"
#include "platform/base/strings.h"

line_run_values& line_run() {
    static line_run_values values{};
    return values;
}

bool opdet_stock_key_changed(const line_entry_work& work) {
    char key[LINE_STOCK_KEY_SIZE];
    // Blank padding keeps the product at offset 2 even when the warehouse has one character.
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", work.line.warehouse, work.line.product);
    return rtrim(std::string_view(key)) != rtrim(field_text(work.image.stock_key));
}
