// The stock record of a changed order line: its allocated, back-ordered
// and forward-ordered quantities, the correction of an allocation below 0,
// the choice of how a reversed quantity goes back, and the header and line
// read again after a transaction was begun again.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_stock/order_stock.h"
#include "common/orders/order_stock/order_stock_internal.h"
#include "common/orders/order_totals/line_details.h"
#include "common/stock/allocation/allocation.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/waiting_read.h"
#include "records/screen_helpers/screen_helpers.h"
#include "tables/sales_orders.h"

using namespace order_stock_detail;

namespace {

// Tells why the stock record of key could not be read for the update.
void tell_stock_unread(int status, const std::string& key) {
    // Any status other than LOCKED is told as a missing product. The key is trimmed so that its
    // padding does not show in the pop-up.
    fpopmsg(status == LOCKED ? "stock_locked" : "prod_not_on_file1", std::string(rtrim(key)));
}

}  // namespace

// The line's demand is split into o, the quantity to allocate, and r, the quantity to back-order.
// Both reach the stock record at the end, after a cut may have moved part of o into r. A failed
// read returns 0 before any of the three figures has changed.
int oi_line_stock_quantities(order_entry_context& context, line_entry_work& work, product_work& product) {
    opdet_row& line = work.line;
    const int dp = order_qty_dp(context);
    double o = line.allocated_qty;
    double r = forward_order(context) ? 0 : line.ordered_qty - line.allocated_qty;
    if (product.partly_despatched == -1) return 1;

    const int handle = context.handles ? context.handles->stock : -1;
    const std::string key = line_stock_key(line);
    // With wait off, a record held by another user comes back at once as a negative status, so the
    // clerk is told and the caller gets 0.
    int status = stock_read_locked(handle, key, product.stock, &product.stock_ext, false);
    if (status < 0) {
        tell_stock_unread(status, key);
        return 0;
    }
    std::snprintf(product.stock_key, sizeof product.stock_key, "%s", key.c_str());

    if (forward_order(context)) {
        product.stock.forward_order_qty = pellround(product.stock.forward_order_qty + line.ordered_qty, dp);
    } else if (queue_rule(context) && line.allocated_qty == 0 && work.image.second_qty > 0) {
        // The line held queue allocations before and holds none now.
        stock_row old{};
        const std::string old_key(work.image.stock_key);
        // Read into a struct of its own, so product.stock keeps the figures of the line's present
        // record while the old layers go back.
        status = stock_read_locked(handle, old_key, old, nullptr, false);
        if (status < 0) {
            tell_stock_unread(status, old_key);
            return 0;
        }
        char ref[ALLOC_REF_LENGTH + 1] = {};
        fifo_order_ref(ref, 'S', line_key_text(line).c_str());
        fifo_auto_return(ref, "op", old, 0, work.image.second_qty, "", "", -1, -1);
    }

    if (!product.no_free_text)
        oi_free_stock_message(line, product.stock, 1, context.mode, dp, "details");

    // With 5 ordered, 4 allocated and 2 free, c is 2, r grows from 1 to 3 and o falls to 2.
    // Negative free stock counts as 0, so the whole 5 is back-ordered.
    if (!forward_order(context) && product.free_qty < o) {
        const double c = product.free_qty < 0 ? 0 : product.free_qty;
        int shown_dp = dp;
        // A leading digit in the line's own decimals replaces the order's, but just for the text
        // shown; the figures below are still rounded to dp.
        if (!blank_text(line.stock_qty_decs, sizeof line.stock_qty_decs) && line.stock_qty_decs[0] >= '0' &&
            line.stock_qty_decs[0] <= '9')
            shown_dp = line.stock_qty_decs[0] - '0';
        const std::string text = encnum(c, shown_dp);
        fpopmsg("reducing_allocated", text);
        putfield("details", "all_quantity", text);
        field_set(line.line_state, "B");
        r += o - c;
        o = c;
        line.allocated_qty = c;
    }
    // An allocation that rounds to 0 at dp leaves the record untouched and writes no trace.
    if (qty_differs_at(o, 0, dp)) {
        const double after = pellround(product.stock.allocated_qty + o, dp);
        alloc_trace(product.stock, 6, 1, product.stock.allocated_qty, after);
        product.stock.allocated_qty = after;
        // Checked after the addition because the stored figure may itself be below 0: -5 plus 3
        // gives -2, which becomes 0.
        oi_correct_neg_alloc(product.stock);
    }
    if (qty_differs_at(r, 0, dp)) product.stock.back_order_qty = pellround(product.stock.back_order_qty + r, dp);
    return 1;
}

void oi_correct_neg_alloc(stock_row& stock) {
    if (stock.allocated_qty >= 0) return;
    errcode_kept kept;
    stock.allocated_qty = 0;
    const std::string key(rtrim(stock_row_key(stock)));
    app_context_scope app("op", "order_stock", 10);
    fpopmsg("correct_neg_allocs", key);
    sysopen();
    gettime();
    useprint("sys_form");
    printfld("negative_stalloc", "stock_code", key, "date", std::string(sysdate));
    endprint("sys_form");
    sysclose();
}

int oi_stock_return_choice(double qty, int stock_update, char mode_letter, int ask, int no_default,
                           const stock_row& stock) {
    // The order of the tests decides: a zero quantity wins over a stock_update of 0, and that wins
    // over the mode letter. With no_default set, both letters are passed over, so 'U' without ask
    // gives 0, not 4.
    if (qty == 0) return 0;
    if (stock_update == 0) return 8;
    if (mode_letter == 'U' && !no_default) return 4;
    if (mode_letter == 'N' && !no_default) return 8;
    if (!ask) return 0;
    const std::string key(rtrim(stock_row_key(stock)));
    return poplist_keys({fmsg("list_48", key)}, {4, 8});
}

int oi_relock_order_line(order_entry_context& context, line_entry_work& work) {
    if (!context.header || !context.header_x || !context.handles) {
        // Set here because no read has run to leave a status for the caller.
        errcode = DBI_ERROR;
        return 0;
    }
    // Copied out first, since the reads below fill the same header struct the number comes from.
    const std::string number(rtrim(field_text(context.header->order_number)));
    row_lock_policy policy;
    policy.popup = "order_locked";
    policy.popup_text = number.c_str();
    policy.clerk_waits = true;
    policy.give_up = [&] { runlog_write(fmsg("order_locked", number)); };
    const int status = wait_for_row_lock(
        [&] {
            ophead_read(context.handles->header, number.c_str(), 1, *context.header, *context.header_x);
            return errcode;
        },
        policy);
    if (status < 0) return 0;
    // A line that is not on file has nothing to read again, so its values in memory stay.
    if (work.read_row != -1) return 1;
    // This replaces the line in memory, changes not yet stored included.
    if (!opdet_read(context.handles->line, number.c_str(), line_number_of(work.line), 0, work.line, work.line_x))
        return 0;
    char key[OPDET_KEY_SIZE] = {};
    // One byte less than the buffer is copied, so the zero fill ends the key.
    std::memcpy(key, work.line.line_key, OPDET_KEY_SIZE - 1);
    lp_record_read(1, 0, key, 0, &work.line_legal, LP_ORDER_LINE);
    // The result of the legal record's read is not passed on: header and line were read, and a
    // status left in errcode would contradict the 1 returned.
    errcode = 0;
    return 1;
}
