// The stock record after a receipt: movement totals, costs, quantity in
// stock and awaiting inspection.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/updates/updlist.h"
#include "common/stock/receipt_details/receipt_details.h"
#include "common/stock/stock_allocations/stock_allocations.h"
#include "common/stock/stock_receipt/receipt_internal.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/stock_traces/stock_traces.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

namespace {

constexpr int kStockFile = 8;

int g_cost_wanted = -1;  // -1 not asked yet; else the purchase receipt's answer

// Material is what the cost leaves after its labour, overhead and
// out-work parts; a negative material is taken by the first of those parts
// that stays above zero after taking it.
void absorb_material(double cost, double& labour, double& overhead, double& outwork, double& material) {
    // Material is derived, never passed in, so the four parts add up to cost. With cost 10, labour
    // 6, overhead 5 and out-work 0, material starts at -1; labour takes it and becomes 5, leaving
    // 5 + 5 + 0 + 0 = 10.
    material = cost - labour - overhead - outwork;
    if (material >= 0) return;
    for (double* part : {&labour, &overhead, &outwork}) {
        // The test is strict, so a part that would land exactly on zero is passed over. When no
        // part can take the whole shortfall, nothing is split between them: material stays
        // negative and the sum still equals cost.
        if (*part + material > 0) {
            *part += material;
            material = 0;
            return;
        }
    }
}

bool is_later(const char* date, const char* than) {
    return datchk(field_text(date, 9)) > datchk(field_text(than, 9));
}

}  // namespace

// The product's own digit wins, so '3' gives 3 decimals. Anything else in the field, such as a
// blank, falls back to the setting for the run.
int receipt_qty_dp(const stock_row& stock) {
    const char c = stock.number_of_dp[0];
    if (c >= '0' && c <= '9') return c - '0';
    return st_settings().qty_dp;
}

bool receipt_unattended() { return st_settings().run_mode >= 2; }

void receipt_tell(const char* message, const std::string& a1, const std::string& a2) {
    // Callers answer with the errcode of their last table call, so whatever the message or the log
    // does to it is undone before returning.
    const int kept = errcode;
    if (receipt_unattended())
        printlog(fmsg(message, a1, a2));
    else
        fpopmsg(message, a1, a2);
    errcode = kept;
}

namespace {

// A failure kept for the clerk until the receipt's transaction is rolled
// back, so that no write waits on his answer.
struct held_notice {
    bool set = false;
    std::string message, a1, a2;
};

// One notice is held for the whole process. A second failure before it is told replaces the first.
held_notice& kept_notice() {
    static held_notice notice;
    return notice;
}

}  // namespace

void receipt_tell_after_rollback(const char* message, const std::string& a1, const std::string& a2) {
    // Outside a transaction there is no rollback to wait for, so the message goes out at once.
    if (!dbi_intrans()) {
        receipt_tell(message, a1, a2);
        return;
    }
    held_notice& held = kept_notice();
    held = {true, message, a1, a2};
}

// Does not check for an open transaction itself, so the caller must have ended it first. Does
// nothing when no notice is kept, so it can be called after any receipt.
void receipt_tell_held() {
    held_notice& held = kept_notice();
    if (!held.set) return;
    // Copied and cleared before it is told, so the notice is given once even if telling it leads
    // back here.
    const held_notice now = held;
    held = {};
    receipt_tell(now.message.c_str(), now.a1, now.a2);
}

// Compares the first two characters only, and a null module answers false. Callers use the answer
// to choose between handing changes to the update list and rewriting the row themselves.
bool receipt_updlist_for(const char* module) {
    return module && std::strncmp(module, "op", 2) == 0 && updlist_enabled() && updlist_active();
}

bool receipt_stock_reread(int handle, stock_row& stock, stock_x* ext, bool lock) {
    // The key is taken out of the row before reading, because the read overwrites that same row.
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, stock.warehouse, STOCK_KEY_LENGTH);
    const std::string key_text(key, STOCK_KEY_LENGTH);
    // One attempt, repeated by the lock wait. Each attempt works on a fresh copy of the key, so
    // nothing a read does to its buffer can affect the next. With ext the extension columns are
    // marked and read along with the row; without it the plain row is read.
    auto read = [&] {
        char k[RECORD_KEY_MAX + 1];
        std::memcpy(k, key, sizeof k);
        if (ext) {
            FXMarkColumns(kStockFile, -1);
            FileReadx(kStockFile, -1, handle, 'D', 1, k, lock ? 1 : 0, &stock, ext, 0, sizeof stock, sizeof *ext);
        } else {
            ARead(handle, 1, k, 1, lock ? 1 : 0, &stock, sizeof stock);
        }
        return errcode;
    };
    row_lock_policy policy;
    if (!receipt_unattended()) {
        policy.popup = "stock_rec_locked";
        policy.popup_text = key;
    } else {
        // An unattended run has nobody to answer a pop-up, so giving up leaves a log line. The
        // text is captured by value so that the callback does not depend on this function's
        // buffer.
        policy.give_up = [key_text] { printlog(fmsg("stock_rec_locked", key_text)); };
    }
    return wait_for_row_lock(read, policy) >= 0;
}

int fifo_cost_update_wanted(char kind, const char* module) {
    // Everything but a "po" goods receipt is answered here, before the system keys are read, so
    // the remembered answer concerns purchase receipts alone.
    if (kind != 'G' || !module || std::strncmp(module, "po", 2) != 0) return 1;
    if (g_cost_wanted < 0) {
        const bool standard = std::strcmp(syskey_value("POGRNVAL"), "STANDARD") == 0;
        g_cost_wanted = standard && syskey_yes("POUPDCUR", "00") ? 0 : 1;
    }
    return g_cost_wanted;
}

void fifo_cost_update_reset() { g_cost_wanted = -1; }

void fifo_stock_cost_update(stock_row& stock, double qty, char kind, const char* module,
                            const stock_movement& move) {
    const stock_settings& set = st_settings();
    const int vdp = set.value_dp;
    // Guards the divisions by qty below. It also returns before the update list is given any
    // costs.
    if (qty == 0) return;
    // The legal-paper share comes off the value of the unit cost only.
    const bool legal = using_legal_paper_doc() != 0 && pellround(move.value, 6) != 0;
    // The parts are not reduced by the fiscal share, so the whole reduction falls on material,
    // which is worked out as the remainder.
    const double value = legal ? move.value - move.fiscal_value : move.value;

    if (fifo_cost_update_wanted(kind, module)) {
        // The values of move are totals for the quantity here, not unit prices: a value of 50 for
        // 10 units gives a last cost of 5.
        double labour = pellround(move.labour / qty, vdp);
        double overhead = pellround(move.overhead / qty, vdp);
        double outwork = pellround(move.outwork / qty, vdp);
        const double cost = pellround(value / qty, vdp);
        double material = 0;
        absorb_material(cost, labour, overhead, outwork, material);
        stock.current_cost = cost;
        stock.current_labour = labour;
        stock.current_overhead = overhead;
        stock.current_subcontrac = outwork;
        stock.current_material = material;
    }

    if (set.weighted_average == 'Y') {
        const double q = stock.units;
        auto average = [&](double old_cost, double part_value) {
            // With 10 in stock at 5 and 10 received for a total of 70, the result is (50 + 70) /
            // 20 = 6. With nothing or less than nothing in stock the old cost carries no weight,
            // and the receipt alone gives 70 / 10 = 7.
            return q > 0 ? pellround((old_cost * q + part_value) / (q + qty), vdp) : pellround(part_value / qty, vdp);
        };
        const double cost = average(stock.standard_cost, value);
        double labour = average(stock.standard_labour, move.labour);
        double overhead = average(stock.standard_ohead, move.overhead);
        double outwork = average(stock.standard_subcon, move.outwork);
        // Material is not averaged from its old value but taken again as the remainder, so
        // rounding each average separately cannot pull the parts away from the cost.
        double material = 0;
        absorb_material(cost, labour, overhead, outwork, material);
        stock.standard_cost = cost;
        stock.standard_labour = labour;
        stock.standard_ohead = overhead;
        stock.standard_subcon = outwork;
        stock.std_mat_cost = material;
    }

    // Comes after the averaging so that the list receives the new stock costs. When averaging is
    // off it receives the costs the row already had.
    if (receipt_updlist_for(module))
        updlist_set_costs(&stock, stock.standard_cost, stock.std_mat_cost, stock.standard_labour,
                          stock.standard_ohead, stock.standard_subcon, vdp, 1);
}

int fifo_stock_update(char kind, int stock_handle, stock_row& stock, double qty, int passed, const char* module,
                      int held, const stque_row& layer, const char* lot, int* error_flag, stock_x* stock_ext,
                      const char* receipt_date, const stock_movement& move) {
    const stock_settings& set = st_settings();
    const bool listed = receipt_updlist_for(module);
    const std::string stock_key(stock.warehouse, STOCK_KEY_LENGTH);

    if (using_da0651()) {
        // The count in the caller's row would be lost when the stored row is read over it, so it
        // is carried across.
        const int32_t inspected_count = stock.batches_received;
        // The lock is taken only when the row will be rewritten below; a listed receipt leaves the
        // rewriting to the list.
        if (!receipt_stock_reread(stock_handle, stock, stock_ext, !listed)) {
            if (error_flag) *error_flag = 1;
            return -1;
        }
        stock.batches_received = inspected_count;
        if (listed) updlist_copy_costs(&stock);
    }

    const int dp = receipt_qty_dp(stock);
    // Totals, costs and stock all use this rounded quantity, so they cannot drift apart: 2.346 at
    // two decimals counts as 2.35 throughout.
    const double q = pellround(qty, dp);
    // Packed fields are read and assigned by value, never bound to a reference.
    auto bump = [dp](double value, double by) { return pellround(value + by, dp); };
    bool cost = false;
    switch (kind) {
        case 'G':
            stock.month_to_date03 = bump(stock.month_to_date03, q);
            stock.year_to_date03 = bump(stock.year_to_date03, q);
            cost = true;
            break;
        case 'F': {
            // The old quantity is kept for the diagnostic line, which is written before the
            // change. Receiving 8 against 5 on order would give -3, so the field is set to 0.
            const double old = stock.on_order_qty;
            if (ono_diag_on()) ono_diag_write(stock, "fifo_in", c_appid, 1, 0, old, -q);
            stock.on_order_qty = bump(stock.on_order_qty, -q);
            if (stock.on_order_qty < 0) {
                stock.on_order_qty = 0;
                if (!using_da0651()) receipt_tell("onoqty_error", stock_key);
            }
        }
            // A finished product also counts in the production totals and updates costs exactly as
            // 'P' does.
            [[fallthrough]];
        case 'P':
            stock.month_to_date07 = bump(stock.month_to_date07, q);
            stock.year_to_date07 = bump(stock.year_to_date07, q);
            cost = true;
            break;
        case 'K': {
            // The quantity is reached through a byte pointer and copied in and out, as a packed
            // field may not be aligned for a double. This kind leaves the costs alone.
            char* special = spall_special_qty_ref(stock);
            const double now = pellround(field_double(special) + q, dp);
            std::memcpy(special, &now, sizeof now);
            stock.month_to_date09 = bump(stock.month_to_date09, q);
            stock.year_to_date09 = bump(stock.year_to_date09, q);
            break;
        }
        case 'J':
            // A reversal takes back an earlier issue, so the total goes down: 20 issued with 5
            // reversed leaves 15.
            stock.month_to_date02 = bump(stock.month_to_date02, -q);
            stock.year_to_date02 = bump(stock.year_to_date02, -q);
            // The last issue date only moves forward; a receipt dated earlier or the same leaves
            // it.
            if (receipt_date && is_later(receipt_date, stock.last_issue_date))
                field_set(stock.last_issue_date, field_text(receipt_date, 9));
            cost = syskey_yes("OPCNWTCOST", "00") != 0;
            break;
        case 'R':
            stock.month_to_date08 = bump(stock.month_to_date08, q);
            stock.year_to_date08 = bump(stock.year_to_date08, q);
            if (listed) updlist_add_qty(&stock, 0, 0, 7, q, 0, 0, 0, 0, set.value_dp);
            cost = syskey_yes("OPCNWTCOST", "00") != 0;
            break;
        case 'V':
            stock.month_to_date01 = bump(stock.month_to_date01, -q);
            stock.year_to_date01 = bump(stock.year_to_date01, -q);
            if (listed) updlist_add_qty(&stock, 0, 0, 0, -q, 0, 0, 0, 0, set.value_dp);
            break;
        case 'T':
            stock.month_to_date05 = bump(stock.month_to_date05, q);
            stock.year_to_date05 = bump(stock.year_to_date05, q);
            cost = true;
            break;
        // Kinds without a case, such as 'N', change no movement total and no cost, yet still go on
        // to the stock quantity below.
        default:
            break;
    }
    // Must run before units is raised, because the average weighs the old cost by the stock held
    // before this receipt.
    if (cost) fifo_stock_cost_update(stock, q, kind, module, move);

    stock.units = bump(stock.units, q);
    double uninspected = 0;
    if (!passed) {
        const bool held_regime = using_da0545() && (set.lifo_fifo == 'L' || set.lifo_fifo == 'F') &&
                                 stock.traceability[0] != 'N' && held;
        if (held_regime)
            uninspected = fifo_held_before() == 'n' ? -q : 0;
        else
            uninspected = q;
        stock.uninspected = bump(stock.uninspected, uninspected);
    }

    if (listed) {
        updlist_add_qty(&stock, uninspected, q, 0, 0, 0, 0, 0, 0, set.value_dp);
    } else {
        if (ARewrite(stock_handle, &stock, sizeof stock, 0) < 0) {
            // The status is saved before the message is prepared and put back after it, so the
            // caller sees why the rewrite failed. By now the caller's row already holds the new
            // figures, though the stored one does not.
            const int status = errcode;
            receipt_tell_after_rollback("stock_write_fail", stock_key, std::to_string(status));
            if (error_flag) *error_flag = 1;
            errcode = status;
            return -1;
        }
        // The record stays held until the caller's transaction ends: inside
        // one the rewritten row's lock belongs to the transaction already,
        // and a lock taken again here would outlive it. Outside one it is
        // taken again for the caller to release.
        if (!dbi_intrans()) {
            char key[RECORD_KEY_MAX + 1] = {};
            std::memcpy(key, stock.warehouse, STOCK_KEY_LENGTH);
            // Read into a scratch row, since only the lock is wanted and the caller's row must
            // stay as it is.
            stock_row held_row{};
            ARead(stock_handle, 1, key, 1, 1, &held_row, sizeof held_row);
        }
    }
    // Reached only once the record has been rewritten or listed, so a failed rewrite leaves the
    // status totals untouched.
    if (receipt_held_regime(stock)) fifo_status_totals(stock, held, q, layer, fifo_layer_x(), lot);
    return 0;
}
