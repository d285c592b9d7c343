// The allocation step of line entry when allocation is not deferred.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/original_orders/original_orders.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

// Checks the line's quantity against free stock and, when it is short, offers to allocate what
// there is. Result -1 lets the line go on; 0 means the stock row could not be had or the clerk
// turned the offer down.
int oo_line_allocate(order_entry_context& context, line_entry_work& work, product_work& product) {
    // With this lock on, the line passes with no stock read and no check.
    if (stalloc_lock_on() == 1) return -1;
    opdet_row& line = work.line;
    const int h = context.handles && context.handles->stock > 0 ? context.handles->stock : FileOpen(STOCK_FILE, 2);
    char key[64];
    // Two characters of warehouse and twenty of product make up the stock key; the messages show
    // the same text.
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, line.product);
    // The clerk answers F9 to try again or F1 to leave; a run without one
    // gives up after about a minute.
    row_lock_policy policy;
    // Only F1 and F9 are let through while the question stands, and the empty list afterwards
    // lifts that limit. True means try again.
    policy.pace = [&] {
        allowkey({KEY_F1, KEY_F9});
        const int answer = fpopmsg("stock_locked", std::string(rtrim(key)));
        allowkey(std::initializer_list<int>{});
        return answer == KEY_F9;
    };
    policy.give_up = [&] { runlog_write(fmsg("stock_locked", std::string(rtrim(key)))); };
    const int status = wait_for_row_lock(
        [&] {
            // Each attempt gets its own copy of the key, as the read takes a writable buffer and
            // key is needed again.
            char k[64];
            std::snprintf(k, sizeof k, "%s", key);
            return ARead(h, DBI_EQUAL, k, 1, 1, &product.stock, sizeof product.stock);
        },
        policy);
    // The clerk or the run log has already been told, so no further message is given.
    if (status == LOCKED) return 0;
    if (status < 0) {
        op_read_error(status);
        return 0;
    }
    const int qty_dp = context.decimals ? context.decimals->qty_dp : 0;
    double free = static_cast<double>(product.stock.units) - static_cast<double>(product.stock.allocated_qty);
    // An 'F' here means stock awaiting inspection does not count as free.
    if (context.free_qty_formula[0][0] == 'F') free -= static_cast<double>(product.stock.uninspected);
    // An amended line gives back what it allocated before it changed.
    if (work.amend && work.stored_line.line_type[0] == 'P' &&
        field_same(work.stored_line.warehouse, line.warehouse) && field_same(work.stored_line.product, line.product) &&
        std::string(rtrim(field_text(line.unit))) != "*value")
        free += static_cast<double>(work.stored_line.allocated_qty);
    // Rounding to the quantity decimals removes binary noise: with 2 decimals, 2.5999999 becomes
    // 2.6, so an entry of 2.6 is not taken for a shortage.
    const double scale = std::pow(10.0, qty_dp);
    free = std::round(free * scale) / scale;
    // What was typed comes before the quantity on the line, which is used only when the text is
    // empty.
    const double entered = work.qty_text[0] ? std::atof(work.qty_text) : static_cast<double>(line.sell_ordered_qty);
    if (entered > free && entered != 0) {
        char shown_entered[32], shown_free[32];
        std::snprintf(shown_entered, sizeof shown_entered, "%.0f", entered);
        std::snprintf(shown_free, sizeof shown_free, "%.0f", free);
        allowkey({KEY_F1, KEY_F9});
        const int answer = fpopmsg("short_allocate", std::string(shown_entered), std::string(shown_free));
        allowkey(std::initializer_list<int>{});
        if (answer != KEY_F9) return 0;
        // Whole units only, and never more than is free: 2.6 free gives 2.
        const double whole = free > 0 ? std::floor(free + 1e-9) : 0;
        line.sell_allocated_qty = whole;
        // The line's own decimals digit is used when it has one, else the context's.
        const int dp = line.stock_qty_decs[0] >= '0' && line.stock_qty_decs[0] <= '9' ? line.stock_qty_decs[0] - '0'
                                                                                       : qty_dp;
        line.allocated_qty =
            unit_qty_apply(whole, dp, static_cast<double>(line.unit_factor), line.unit_operator);
        // Reached only when the quantity was cut down; a line that fits keeps its allocation and
        // state untouched.
        line.line_state[0] = 'B';
    }
    return -1;
}
