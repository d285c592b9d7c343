// The variance lines of purchase receipts and returns: the receipt's cost
// variance history row, the price and exchange variance lines and the
// remaining value on the receipt account.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/po_variance/po_variance.h"
#include "common/stock/stock_posting/posting_internal.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/print/runlog.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "tables/po_variance.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"
#include "tables/stock_posting.h"

namespace {

// Splits the contra amount of a purchase receipt or return into a price variance, an exchange
// variance and a remaining value, and keeps those figures in the order line's history row.
// povhst_receipt_find locates and locks the row, movement_variance_post fills it while writing the
// posting lines, and movement_history_rewrite stores and unlocks it, so they belong in that order.
// For a return, the process-wide batch set by movement_return_batch_set selects the earlier
// receipts whose variances are shared out.
constexpr int PODET_FILE = 47;
constexpr int FIND_SLOT = 2;
// The batch scan has its own slot, so that it does not disturb FIND_SLOT, where the history row
// stays locked until it is rewritten.
constexpr int SCAN_SLOT = 3;

// Two states must be kept apart: set false means no batch, while set true with a blank reference
// selects the run of receipts directly before the return.
struct return_batch {
    bool set = false;
    std::string reference;
};

return_batch& batch() {
    static return_batch b;
    return b;
}

std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

bool same_line(const povhst_row& a, const povhst_row& b) { return std::memcmp(&a, &b, POVHST_LINE_KEY_LEN) == 0; }

bool is_receipt(const povhst_row& row) { return trimmed(field_text(row.entry_type)) == "REC"; }

// Reads the row of key with lock, one second between tries while another
// process holds it; a run without a user gives up after about a minute.
int read_locked(char* key, povhst_row& row) {
    row_lock_policy policy;
    policy.clerk_waits = true;
    policy.give_up = [key] { runlog_write(fmsg("st_post_history_failed", std::string(key, 10), LOCKED)); };
    return wait_for_row_lock(
        [&] {
            FileRead(POVHST_FILE, FIND_SLOT, 'D', 1, key, 1, &row, 0);
            return errcode;
        },
        policy);
}

}  // namespace

// Null clears the batch. Until then it stays in force for every later return of the process.
void movement_return_batch_set(const char* reference) {
    batch().set = reference != nullptr;
    batch().reference = reference ? trimmed(reference) : "";
}

// Walks backwards from sequence 9999, so of several receipts with one reference the highest
// sequence wins. Returns -1 with history read under lock, or 0 when no row matches or the lock was
// not obtained.
int povhst_receipt_find(const movement_block& block, const char* reference, povhst_row& history) {
    char key[64];
    std::snprintf(key, sizeof key, "%s", po_variance_key(block.order_number, block.order_line, 9999));
    char line[POVHST_LINE_KEY_LEN + 1];
    std::memcpy(line, key, POVHST_LINE_KEY_LEN);
    const std::string wanted = trimmed(reference ? reference : "");
    povhst_row row{};
    bool ok = FileRead(POVHST_FILE, FIND_SLOT, 'D', 1, key, 0, &row, 0) != 0;
    if (!ok) ok = FileRead(POVHST_FILE, FIND_SLOT, 'P', 1, key, 0, &row, 0) != 0;
    // Backwards over the rows of the order line only: a receipt of another
    // line with the same reference is not this receipt's.
    while (ok && std::memcmp(&row, line, POVHST_LINE_KEY_LEN) == 0) {
        if (is_receipt(row) && trimmed(field_text(row.grn_number)) == wanted) {
            char found[64] = {};
            std::memcpy(found, &row, POVHST_KEY_LEN);
            // The scan reads without a lock, so the row is read again by its full key; history
            // then holds what is on file under the lock.
            if (read_locked(found, history) < 0) return 0;
            return -1;
        }
        ok = FileRead(POVHST_FILE, FIND_SLOT, 'P', 1, key, 0, &row, 0) != 0;
    }
    return 0;
}

void movement_receipt_cost_set(povhst_row& history, const stock_row& stock, const movement_block& block) {
    char key[64] = {};
    std::memcpy(key, &history, POVHST_LINE_KEY_LEN);
    podet_row line{};
    // The line key of the history row is also the key of the purchase order line. When that line
    // is not on file, compare_cost keeps its value.
    if (!FileRead(PODET_FILE, FIND_SLOT, 'D', 1, key, 0, &line, 0)) return;
    const std::string op(trimmed(field_text(line.unit_operand)));
    history.compare_cost = unit_qty_apply3(stock.standard_cost, block.value_dp, line.unit_factor, op.c_str());
}

void movement_history_rewrite(povhst_row& history) {
    if (!FileRewrite(POVHST_FILE, FIND_SLOT, &history) || errcode < 0) {
        const int status = errcode;
        er_fatal(fmsg("st_post_history_failed", std::string(history.order_number, 10), status));
    }
    FileUnlock(POVHST_FILE, FIND_SLOT);
}

// With a batch, each figure is the batch's sum times the returned share of its quantity: receipts
// of 4 and 6 with price variances 8 and 12, and a return of 5, give 5 / 10 * 20 = 10. Without a
// batch, or when no positive quantity was found, the row's own variances are worked out.
void return_variance_apportion(double value, double& price, double& expense, double& remaining,
                               povhst_row& history) {
    double sum_price = 0, sum_expense = 0, sum_value = 0, sum_qty = 0;
    const return_batch& filter = batch();
    if (filter.set) {
        char key[64] = {};
        std::memcpy(key, &history, POVHST_KEY_LEN);
        povhst_row row{};
        // Positions the slot on the return's own row, so that the backward reads start before it
        // and the return is not counted in its own batch.
        FileRead(POVHST_FILE, SCAN_SLOT, 'D', 1, key, 0, &row, 0);
        while (FileRead(POVHST_FILE, SCAN_SLOT, 'P', 1, key, 0, &row, 0) && same_line(row, history)) {
            if (filter.reference.empty()) {
                // A blank reference takes the unbroken run of receipts and stops at the first
                // other row; a given reference passes over rows that do not match.
                if (!is_receipt(row)) break;
            } else if (!is_receipt(row) || trimmed(field_text(row.grn_number)) != filter.reference) {
                continue;
            }
            sum_price += row.receipt_price_var;
            sum_expense += row.receipt_exch_var;
            sum_value += row.stock_value;
            sum_qty += row.receipt_qty;
        }
    }
    if (sum_qty > 0) {
        const int dp = syskey_localdec();
        const double ratio = history.receipt_qty / sum_qty;
        price = pellround(ratio * sum_price, dp, 0);
        expense = pellround(ratio * sum_expense, dp, 0);
        remaining = pellround(ratio * sum_value, dp, 0);
        field_set(history.apportioned_flag, "N");
    } else {
        double local = 0;
        price = po_variance_post(PO_VAR_PRICE, PO_VAR_RECEIPT, 1, &history, &local);
        expense = po_variance_post(PO_VAR_EXCHANGE, PO_VAR_RECEIPT, 1, &history, &local);
        remaining = value - price - expense;
    }
    history.receipt_price_var = price;
    history.receipt_exch_var = expense;
    history.stock_value = remaining;
}

// Writes up to three lines whose unrounded amounts add up to the incoming rec.amount: -50 with
// variances of 10 and -10 leaves -50 - 10 + 10 = -50. That amount is saved first because each line
// overwrites it in rec.
void movement_variance_post(stnlmov_row& rec, const movement_block& block, const char* remaining_account,
                            const char* ppv_account, const char* pev_account, povhst_row& history, char type,
                            char letter) {
    (void)letter;
    const double contra = rec.amount;
    double price = 0, expense = 0, remaining = 0;
    if (type == 'B') {
        return_variance_apportion(contra, price, expense, remaining, history);
    } else {
        double local = 0;
        price = po_variance_post(PO_VAR_PRICE, PO_VAR_RECEIPT, 1, &history, &local);
        expense = po_variance_post(PO_VAR_EXCHANGE, PO_VAR_RECEIPT, 1, &history, &local);
    }
    // Also replaces the apportioned remaining value of a return, so that its lines still balance
    // the movement.
    remaining = contra - price - expense;
    char description[sizeof rec.description];
    std::memcpy(description, rec.description, sizeof description);
    auto variance_line = [&](double amount, const char* account, const char* word) {
        if (pellround(amount, block.value_dp, 0) == 0) return;
        const std::string text = trimmed(field_text(description)) + " " + fmsg(word);
        std::snprintf(rec.description, sizeof rec.description, "%-60.60s", text.c_str());
        posting_account_set(rec, account);
        rec.amount = movement_value_round(amount);
        posting_line_write(rec);
    };
    variance_line(price, ppv_account, "ppv_desc");
    variance_line(expense, pev_account, "pev_desc");
    // The variance lines put their own wording into rec; the remaining line needs the movement's
    // description back.
    std::memcpy(rec.description, description, sizeof description);
    if (pellround(remaining, block.value_dp, 0) != 0) {
        history.stock_value = remaining;
        posting_account_set(rec, remaining_account);
        rec.amount = movement_value_round(remaining);
        posting_line_write(rec);
    }
}
