// The lot rows of sales order lines (see order_lots.h).
#include "common/orders/order_lots/order_lots.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/orders/back_to_back/b2b_links.h"
#include "common/orders/order_records/order_records.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "tables/order_lots.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

constexpr int LOT_SLOT = 2;
constexpr int STOCKEX_FILE = 1000;

// The 14 characters of a line key, blank-padded.
std::string line_key_text(const char* line_key) {
    // A null key becomes 14 blanks, a short one is padded and a long one cut, so the result can be
    // compared directly with the first 14 bytes of a row's key.
    char k[ORDER_LOT_KEY + 1];
    std::snprintf(k, sizeof k, "%-14.14s", line_key ? line_key : "");
    return k;
}

// 0.000004 counts as zero here, 0.00002 does not.
bool zero_at_5(double qty) { return pellround(qty, 5) == 0; }

// Reads the line's rows in key order, calling each(row) for every one.
template <class F>
void each_row(const std::string& line, F each) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", line.c_str());
    // Rows written by lot_write_row have a digit in their sequence, so this direct read of the
    // bare line key normally finds none of them. It places the file for the 'N' reads below, which
    // go on from there whether or not it found a row.
    oplott_row row{};
    if (FileRead(OPLOTT_FILE, LOT_SLOT, 'D', 1, key, 0, &row, 0) && std::string(row.line_key, ORDER_LOT_KEY) == line)
        each(row);
    while (FileRead(OPLOTT_FILE, LOT_SLOT, 'N', 1, key, 0, &row, 0)) {
        // The rows come in key order, so the first one of another line ends this line's.
        if (std::string(row.line_key, ORDER_LOT_KEY) != line) break;
        each(row);
    }
}

}  // namespace

bool lot_expiry_calculated() { return syskey_yes("OPEXPIRE", "00") != 0; }

std::string lot_date_plus(const char* date, double days) {
    // Part days are dropped: 30.9 adds 30, and 0.9 becomes 0 and gives a blank date. A negative
    // count goes back from the date.
    const long whole = static_cast<long>(std::trunc(days));
    const long day = datchk(rtrim(field_text(date ? date : "", 10)));
    if (day <= 0 || whole == 0) return "";
    return datconv(day + whole);
}

double lot_expiry_days(order_lot_context& context) {
    errcode_kept kept;
    stock_row stock{};
    stock_x x{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-22.22s", context.stock_key);
    FXMarkColumns(STOCK_FILE, STOCKEX_FILE);
    double days = 0;
    // Without a stock record days stays 0, which under OPEXPIRE also blanks the context's expiry
    // date.
    if (FileReadx(STOCK_FILE, 1, -1, 'D', 1, key, 0, &stock, &x, 0, sizeof stock, sizeof x))
        days = std::trunc(static_cast<double>(x.exp_days));
    // An infinite or not-a-number value has no defined conversion to long in lot_date_plus.
    if (!std::isfinite(days)) days = 0;
    context.expiry_days = days;
    // With OPEXPIRE off, the expiry date already in the context is left alone.
    if (lot_expiry_calculated()) field_set(context.expiry_date, lot_date_plus(context.base_date, days));
    return days;
}

// The stored sequence is not carried into the entries. Rows 1 and 3 load as the first two entries,
// and lot_save_line would write them back as sequences 1 and 2.
std::vector<order_lot_entry> lot_load_line(const char* line_key) {
    errcode_kept kept;
    std::vector<order_lot_entry> out;
    each_row(line_key_text(line_key), [&](const oplott_row& row) {
        order_lot_entry e{};
        field_set(e.lot, rtrim(field_text(row.lot_number)));
        field_set(e.expiry_date, rtrim(field_text(row.expiry_date)));
        field_set(e.calc_date, rtrim(field_text(row.calc_date)));
        e.quantity = row.quantity;
        out.push_back(e);
    });
    return out;
}

int lot_write_row(const char* line_key, int sequence, const order_lot_entry& entry) {
    oplott_row row{};
    char key[32];
    // The sequence is right-aligned in three characters, so "  9" sorts before " 10" and key order
    // is numeric order. Above 999 it would need a fourth character, hence the limit in
    // lot_save_line.
    std::snprintf(key, sizeof key, "%-14.14s%3d", line_key_text(line_key).c_str(), sequence);
    field_set(row.line_key, key);
    field_set(row.lot_number, rtrim(field_text(entry.lot)));
    field_set(row.expiry_date, rtrim(field_text(entry.expiry_date)));
    field_set(row.calc_date, rtrim(field_text(entry.calc_date)));
    row.quantity = entry.quantity;
    FileWrite(OPLOTT_FILE, LOT_SLOT, &row, 0);
    // Negative when the write failed, which is what lot_save_line tests.
    return errcode;
}

int lot_delete_line(const char* line_key) {
    const std::string line = line_key_text(line_key);
    dbi_transaction tx;
    for (;;) {
        // Always the first row of the line that is left.
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", line.c_str());
        oplott_row row{};
        // Places the file at the bare line key, so that the 'N' read gives the line's first row.
        // That read takes no lock; its only use is to find the full key to lock.
        FileRead(OPLOTT_FILE, LOT_SLOT, 'D', 1, key, 0, &row, 0);
        if (!FileRead(OPLOTT_FILE, LOT_SLOT, 'N', 1, key, 0, &row, 0)) break;
        if (std::string(row.line_key, ORDER_LOT_KEY) != line) break;
        char again[RECORD_KEY_MAX + 1] = {};
        // Each attempt works on its own copy of the key, since a read writes the key it found into
        // its buffer. This copy stays intact for the next attempt and for the log message.
        std::memcpy(again, key, sizeof again);
        row_lock_policy policy;
        policy.give_up = [&again] { runlog_write(fmsg("lot_locked", again)); };
        const int status = wait_for_row_lock(
            [&] {
                char k[RECORD_KEY_MAX + 1];
                std::memcpy(k, again, sizeof k);
                FileRead(OPLOTT_FILE, LOT_SLOT, 'D', 1, k, 1, &row, 0);
                return errcode;
            },
            policy);
        // Another process erased the row between the unlocked read and the locking one, so the
        // search starts again from the line's first row.
        if (status == MISSING) continue;  // gone meanwhile
        if (status < 0 || !FileErase(OPLOTT_FILE, LOT_SLOT)) {
            // Saved first because the abort and the unlock can change errcode, and the caller
            // needs the status of the failure itself.
            const int failed = status < 0 ? status : errcode;
            tx.abort();
            FileUnlock(OPLOTT_FILE, LOT_SLOT);
            errcode = failed;
            return 0;
        }
    }
    if (tx.commit() < 0) {
        errcode = DBI_ERROR;
        return 0;
    }
    return -1;
}

int lot_save_line(const char* line_key, const std::vector<order_lot_entry>& entries) {
    dbi_transaction tx;
    // The old rows go first so that a new row cannot meet an old one with the same key. Both steps
    // belong to this transaction, so a failed write also brings the old rows back.
    if (!lot_delete_line(line_key)) {
        const int failed = errcode;
        tx.abort();
        errcode = failed;
        return 0;
    }
    for (size_t n = 0; n < entries.size() && n < static_cast<size_t>(ORDER_LOT_MAX); ++n) {
        const order_lot_entry& e = entries[n];
        // A skipped entry still uses up its number: with the second of three entries blank, the
        // rows written are 1 and 3.
        if (rtrim(field_text(e.lot)).empty() || zero_at_5(e.quantity)) continue;
        if (lot_write_row(line_key, static_cast<int>(n + 1), e) < 0) {
            const int failed = errcode;
            tx.abort();
            errcode = failed;
            return 0;
        }
    }
    if (tx.commit() < 0) {
        errcode = DBI_ERROR;
        return 0;
    }
    return -1;
}

// The flag is needed beside the total because rows of 5 and -5 add up to 0 although the line has
// lots. has_lots may be null.
double lot_line_total(const char* line_key, bool* has_lots) {
    errcode_kept kept;
    double total = 0;
    bool any = false;
    each_row(line_key_text(line_key), [&](const oplott_row& row) {
        total += row.quantity;
        any = true;
    });
    if (has_lots) *has_lots = any;
    return total;
}

int lot_accept_without() {
    allowkey({1, 9, 0});
    const int key = poplist({fmsg("no_lotts"), fmsg("f1_amend"), fmsg("f9_accept")});
    allowkey({0});
    // Any key other than 9 counts as amend.
    return key == 9 ? -1 : 0;
}

int lot_check_line_qty(const char* line_key, double qty) {
    app_context_scope app("op", "lot_maintenance", 10);
    bool has_lots = false;
    const double total = lot_line_total(line_key, &has_lots);
    // A line without rows is not compared with qty at all, even when qty is 0.
    if (!has_lots) return lot_accept_without();
    // Sums of doubles are seldom exact: 0.1 + 0.2 differs from 0.3 in the last bits, but both
    // round to 0.30000.
    if (pellround(total, 5) == pellround(qty, 5)) return -1;
    fpopmsg("lot_nomatch");
    return 0;
}

int lot_check_order(const char* order_number, bool allocated) {
    app_context_scope app("op", "lot_maintenance", 10);
    errcode_kept kept;
    // Lines without lots are only noted during the loop, so the question comes at most once, and
    // not at all when some line's lots disagree.
    bool without = false;
    opdet_row line{};
    opdet_x x{};
    // Each step asks for the line after the number of the last one read, starting from 0.
    for (int after = 0; opdet_next(-1, order_number, after, line, x); after = opdet_line_number(line)) {
        const char type = line.line_type[0];
        if (type != 'P' && type != 'B' && type != 'b') continue;
        const char* po = b2b_link_first(line_key_text(line.line_key).c_str(), 1);
        if (po && !trim(std::string_view(po)).empty()) continue;
        bool has_lots = false;
        const double total = lot_line_total(line.line_key, &has_lots);
        if (!has_lots) {
            without = true;
            continue;
        }
        const double want = allocated ? line.allocated_qty : line.despatched_qty;
        if (pellround(total, 5) != pellround(want, 5)) {
            fpopmsg("lot_nomatch");
            return 0;
        }
    }
    if (without) return lot_accept_without();
    return -1;
}

int lot_check_present(const char* order_number) {
    app_context_scope app("op", "lot_maintenance", 10);
    char number[16];
    // The blank padding keeps orders apart in the comparison below: "SO1" followed by blanks does
    // not match the rows of "SO10".
    std::snprintf(number, sizeof number, "%-10.10s", order_number ? order_number : "");
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", number);
    oplott_row row{};
    bool found = false;
    {
        // The block ends before the question is asked, so errcode is already back to the caller's
        // value by then.
        errcode_kept kept;
        if (FileRead(OPLOTT_FILE, LOT_SLOT, 'D', 1, key, 0, &row, 0)) found = true;
        else if (FileRead(OPLOTT_FILE, LOT_SLOT, 'N', 1, key, 0, &row, 0)) found = true;
        // The 'N' read may have landed on the next order's first row, so finding a row is not
        // enough.
        if (found) found = std::strncmp(row.line_key, number, 10) == 0;
    }
    if (found) return -1;
    return lot_accept_without();
}
