// The entry of the order programs into the allocation, and the taking of a
// project's reservation of one layer.
#include <cmath>
#include <cstdio>
#include <string>

#include "common/stock/allocation/allocation.h"
#include "common/stock/allocation/allocation_locks.h"
#include "common/stock/allocation/allocation_plan.h"
#include "common/stock/allocation/batch_screens.h"
#include "common/stock/allocation/bin_issue.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_reservations/reservation_issue.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/stock_trace/stock_trace.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/fixed_text.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/dir_table.h"
#include "records/services/using.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

// Of the 16 bytes of out the letter takes one, leaving 15 for the 14 characters of text and the
// NUL. Kind 'S' with "00000123450001" gives "S00000123450001"; a null line_text counts as blank
// text.
void fifo_order_ref(char* out, char kind, const char* line_text) {
    out[0] = kind;
    fixed_field(out + 1, ALLOC_REF_LENGTH, field_text(line_text ? line_text : "", 14), 14);
}

// The sign of qty picks the direction and way picks the means: 4 is automatic, 8 is by batches,
// and 1 leaves done at 0.
double fifo_allocate_select(char kind, const char* module, const stock_row& stock, int unused, double qty,
                            const char* ref_date, const char* line_text, const char* spare, char* project) {
    app_context_scope app("st", "lifo_fifo", 10);
    alloc_call_texts& texts = alloc_kept_texts();
    // The kept texts are filled before any allocation because fifo_alloc_from_reservation, called
    // deep inside it, takes the module and line text of its audit row from them.
    texts.line_text = alloc_pad(line_text, 14);
    texts.module = module ? module : "";
    alloc_expiry_load();
    if (qty == 0) {
        fpopmsg("allocate_zero");
        return 0;
    }
    char ref[ALLOC_REF_LENGTH + 1];
    fifo_order_ref(ref, kind, line_text);

    // The bin regime: bins are taken one by one while STBINISS is YES.
    bin_issue_state& bins = bin_issue();
    bins.switch_on = using_da0771() != 0;
    if (bins.switch_on) {
        // The bin state is shared and outlives the call. mode_on is read afresh because choosing
        // batches below clears it, while every_line is cleared only for an allocation, so a
        // release leaves the last choice standing.
        bins.mode_on = syskey_yes("STBINISS", "00");
        if (qty > 0) bins.every_line = false;
    }

    // Automatic, or the clerk chooses the batches of a tracked product.
    int way = 4;
    // The clerk is asked only in a screen run, for a product whose traceability is not 'N';
    // otherwise way stays 4.
    if (!alloc_unattended() && st_settings().batch_info == 'Y' && stock.traceability[0] != 'N') {
        way = alloc_ask({1, 4, 8}, fmsg("select_batches_alloc", alloc_stock_key(stock)));
        if (bins.switch_on && qty > 0 && way == 8 && bins.mode_on) {
            // Key 7 keeps the bin regime and goes back to the automatic walk for every line; key 6
            // stays with the batch screens and switches the bins off for this call.
            if (alloc_ask({6, 7}, fmsg("select_batorbins_all")) == 7) {
                way = 4;
                bins.every_line = true;
            } else {
                bins.mode_on = false;
            }
        }
    }
    double done = 0;
    if (way == 4) {
        if (qty > 0)
            done = fifo_auto_allocate(ref, module, stock, unused, qty, ref_date, spare, -1, -1, project);
        else
            done = fifo_auto_return(ref, module, stock, unused, -qty, spare, spare, -1, -1);
    } else if (way == 8) {
        const double wanted = qty > 0 ? qty : -qty;
        const int dp = alloc_decimals(stock);
        for (;;) {
            // Each round asks only for what is still open: with 10 wanted and 6 done, the next
            // screen gets 4. wanted is positive for a release too, so done counts upwards in both
            // directions.
            done += qty > 0 ? fifo_allocate_batches(ref, module, stock, unused, wanted - done, ref_date, spare, 0, -1,
                                                    project)
                            : fifo_deallocate_batches(ref, module, stock, unused, wanted - done, ref_date, spare, dp);
            // Both sides are rounded to the product's decimals, so a remainder too small to enter
            // does not bring up the question again.
            if (!(pellround(done, dp) < pellround(wanted, dp))) break;
            if (alloc_ask({1, 9}, fmsg("select_more")) != 9) break;
        }
    }
    // The queue check runs after an abandoned choice as well, and the caller still gets the
    // errcode of the allocation.
    const int kept = errcode;
    st_queue_validate(alloc_stock_key(stock).c_str(), 'A');
    errcode = kept;
    return done;
}

int fifo_alloc_from_reservation(const char* project, const char* audit_project, const stque_row& layer, double qty,
                                int decimals, int stolen) {
    // A quantity that rounds away counts as done: 0.004 at 2 decimals is 0 and answers -1 before
    // the table is opened.
    if (!(pellround(qty, decimals) > 0)) return -1;
    dir_table resv("STFILESDD", "stresrv.m", 1, 1);
    if (!resv.ok()) {
        alloc_tell("strs_no_res_file", "stresrv.m");
        return 0;
    }
    const std::string layer_key = alloc_layer_key(layer);
    const std::string project_code = alloc_pad(project, 20);
    const std::string key = layer_key + project_code;
    stresrv_row row{};
    for (;;) {
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", key.c_str());
        ARead(resv.handle, DBI_EQUAL, k, 1, 1, &row, sizeof row);
        // An answer of 1 ends the wait, -1 abandons it, and anything else reads the row again.
        const int answer = fifo_lock_prompt("res_rec_locked", key.c_str());
        if (answer == 1) break;
        if (answer == -1) return 0;
    }
    // The end of the wait does not mean that the row was found; a missing one is caught here.
    if (errcode < 0) return 0;

    gettime();
    char audit_key[80];
    std::snprintf(audit_key, sizeof audit_key, "%-20.20s%s%s%s", std::string(rtrim(project_code)).c_str(),
                  layer_key.c_str(), sysdate, systime);
    const double before = row.res_qty;
    // A reservation of 10 less 4 is rewritten as 6; less 10 it reaches 0 and the row is erased.
    const double after = pellround(before - qty, 10);
    const alloc_call_texts& texts = alloc_kept_texts();
    stock_row stock{};
    stock_row_key_set(stock, layer_key.substr(0, STOCK_KEY_LENGTH));
    const std::string other = stolen ? alloc_pad(audit_project, 20) : std::string();
    // The audit row and the product's total go first. If either fails, the reservation row is left
    // as it was, and undoing what was already written is up to the caller's transaction, as in
    // alloc_plan::apply.
    if (!fifo_resv_audit_write(audit_key, std::string(rtrim(field_text(layer.batch_number))).c_str(), other.c_str(),
                               after, before, texts.module.c_str(), texts.line_text.c_str(), "FIFO_ALL") ||
        !fifo_stockrv_reduce(stock, qty)) {
        dbi_unlock(resv.handle, 0);
        return 0;
    }
    int status = 0;
    if (after <= 0) {
        // The erase and the rewrite act on the handle's current row, the one read with lock above,
        // so no other read may use this handle in between.
        status = AErase(resv.handle);
    } else {
        row.res_qty = after;
        status = ARewrite(resv.handle, &row, sizeof row, 0);
    }
    dbi_unlock(resv.handle, 0);
    return status < 0 ? 0 : -1;
}
