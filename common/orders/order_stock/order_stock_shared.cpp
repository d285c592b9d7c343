// The helpers the stock services of an order line share.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/order_stock_internal.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/stock/allocation/allocation_locks.h"
#include "common/stock/stock_access/stock_access.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/stock_traces/stock_traces.h"
#include "extensions/stock.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace order_stock_detail {

// The small addend hardly moves the limit: 1 and 1.000000005 count as equal, 1 and 1.00000002 as
// different.
bool qty_differs(double a, double b) { return (a + 5e-11) - b > 1e-8 || (b + 5e-11) - a > 1e-8; }

// At 2 decimals 1.001 and 1.004 both round to 1.00 and are equal, while 1.004 and 1.006 differ.
// Comparing with 0 therefore asks whether a quantity survives rounding.
bool qty_differs_at(double a, double b, int decimals) { return pellround(a, decimals) != pellround(b, decimals); }

std::string line_stock_key(const opdet_row& line) {
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, field_text(line.warehouse), field_text(line.product));
    return key;
}

std::string line_key_text(const opdet_row& line) {
    // The width is given because the key is taken as a fixed-width field, one byte short of its
    // array.
    return std::string(field_text(line.line_key, OPDET_KEY_SIZE - 1));
}

int line_number_of(const opdet_row& line) { return opdet_line_number(line); }

bool bundle_header(const opdet_row& line) { return line.line_type[0] == 'B' || line.line_type[0] == 'b'; }

bool blank_text(const char* text, int width) {
    // The width bounds the scan, so a field filled to its end without a NUL is not read past its
    // array.
    for (int i = 0; i < width && text[i]; ++i)
        if (text[i] != ' ') return false;
    return true;
}

bool bundle_component(const opdet_row& line) { return !blank_text(line.bundle_link, sizeof line.bundle_link); }

char queue_rule(const order_entry_context& context) {
    // The run's settings come first, and the company's stock settings stand in when the context
    // carries none. Letters other than 'L' and 'F' give 0, so callers can use the result as a
    // condition.
    const char rule = context.settings ? context.settings->lifo_fifo : st_settings().lifo_fifo;
    return rule == 'L' || rule == 'F' ? rule : 0;
}

int order_qty_dp(const order_entry_context& context) {
    return context.decimals ? context.decimals->qty_dp : st_settings().qty_dp;
}

bool forward_order(const order_entry_context& context) {
    // A context without a header counts as an ordinary order.
    return context.header && context.header->status[0] == '1';
}

int stock_read_locked(int handle, const std::string& key, stock_row& stock, stock_x* x, bool wait) {
    // The handle gives up what it held before the new read, so a caller must not count on an
    // earlier record staying locked through it.
    dbi_unlock(handle, 0);
    auto read = [&] {
        // The key is copied afresh for each try, so a repeated read starts from the same key
        // whatever the last one did to the buffer.
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", key.c_str());
        if (x) {
            const int ext = stock_reservation_ext();
            // The columns are marked ahead of the read they apply to, and just when a reservation
            // extension exists.
            if (ext > 0) FXMarkColumns(STOCK_FILE, ext);
            FileReadx(STOCK_FILE, 0, handle, 'D', 1, k, 1, &stock, x, 0, sizeof stock, sizeof *x);
        } else {
            ARead(handle, DBI_EQUAL, k, 1, 1, &stock, sizeof stock);
        }
        return errcode;
    };
    // Without wait the status of a single try goes back, LOCKED included, and telling the clerk is
    // left to the caller.
    if (!wait) return read();
    row_lock_policy policy;
    policy.popup = "stock_locked";
    policy.popup_text = key.c_str();
    policy.clerk_waits = true;
    policy.give_up = [&] { runlog_write(fmsg("stock_locked", std::string(rtrim(key)))); };
    return wait_for_row_lock(read, policy);
}

int stock_rewrite(int handle, const stock_row& stock) {
    // Another stock record may have been read through the handle since this
    // one was locked: it becomes the current row again first.
    stock_row current{};
    const std::string key(stock_row_key(stock));
    // The row read here is scratch and is not compared with stock: what is written is the caller's
    // copy. If the row cannot be found again, nothing is written and the status goes back.
    if (alloc_reposition(handle, 1, key.c_str(), &current, sizeof current) < 0) return errcode;
    return ARewrite(handle, &stock, sizeof stock, 0);
}

void alloc_trace(const stock_row& stock, int step, int assignment, double before, double second) {
    // Set up before the switch is tested, so errcode is kept on the early return as well.
    errcode_kept kept;
    if (!alloc_diag_on()) return;
    char application[16];
    std::snprintf(application, sizeof application, "%d", step);
    alloc_diag_write(stock, "opoifns", application, 1, assignment, before, second);
}

const char* oi_project_code_of(const char* line_key) {
    // The lookup may change errcode, and callers still need the status of their own last read or
    // write.
    errcode_kept kept;
    return oi_detpr_text(line_key);
}

void stock_error_end(int status) { op_stock_error_exit(status); }

}  // namespace order_stock_detail
