// Stock status codes and held stock: the code rows of a stock item, the
// move of quantities between them with their audit rows, the held sum,
// the browse and the column formatters.
#include "common/stock/stock_status/stock_status.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/pallets_lots/queue_attr.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/narrative_codes.h"
#include "records/services/record_services.h"
#include "tables/extensions_stock.h"
#include "tables/stock_status.h"

namespace {

constexpr int CODE_ROW = static_cast<int>(sizeof(ststcode_row));
constexpr int CODE_KEY_LENGTH = 35;  // stock key (22), code type (3), code (10)
// An audit key is cut to this length by audit_key, which writes one byte more for the terminator.
constexpr size_t AUDIT_KEY = 44;     // characters of the audit key

// A table's handle kept from its first opening, and whether it may write.
struct kept_handle {
    // Negative means not open; open_kept tests for this before it reuses or closes a handle.
    int handle = -1;
    bool writable = false;
};
struct kept_handles {
    kept_handle code;
    kept_handle status_audit;
    kept_handle held_audit;
};
// One set of handles for the whole program. The audit writers take theirs from here without
// opening them, so the matching open call has to come first.
kept_handles& kept() {
    static kept_handles k;
    return k;
}

// Returns the kept handle when it suits the mode: one opened for writing also serves read
// requests, while a read handle does not serve a write request.
int open_kept(kept_handle& kept_one, const char* table, const char* view, int mode, const char* failure) {
    if (kept_one.handle >= 0 && (kept_one.writable || !mode)) return kept_one.handle;
    // A handle kept for reading is opened again for writing.
    if (kept_one.handle >= 0) dbi_close(kept_one.handle, 0);
    char path[512] = {};
    buildpath(path, "STFILESDD", table);
    AOpen(path, view, mode ? 1 : 0, &kept_one.handle, mode ? 1 : 0, 1);
    kept_one.writable = mode != 0;
    if (kept_one.handle < 0) {
        // The open's status is saved before the pop-up and put back after it, so the caller finds
        // the reason for the failed open in errcode and not something left by the message.
        const int status = errcode;
        fpopmsg(failure);
        errcode = status;
        kept_one.handle = -1;
    }
    return kept_one.handle;
}

// The one source of decimals for this code, so totals that are stored, compared with zero and
// shown are all rounded alike.
int qty_decimals() { return syskey_int("STQTYDEC", "10"); }

// Each part is padded with blanks and cut to its fixed width, so the code "QA" becomes "QA" and
// eight blanks, and a null code becomes ten blanks. out needs RECORD_KEY_MAX + 1 bytes.
void code_key(char* out, const char* stock_key, const char* type, const char* code) {
    std::snprintf(out, RECORD_KEY_MAX + 1, "%-22.22s%-3.3s%-10.10s", stock_key, type, code ? code : "");
}

// When a code row with this total goes.
enum class drop_rule {
    at_or_below_zero,  // held rows
    at_zero,           // status rows
};

// The exact comparison with 0 relies on a total that is already rounded. A total of -2 removes a
// held row but leaves a status row on file.
bool drops(double total, drop_rule rule) { return rule == drop_rule::at_zero ? total == 0 : total <= 0; }

// Changes the code row of (stock key, type, code): a row on file, read
// with lock, gains delta and is rewritten, or erased when its total goes;
// a missing one is written with missing_total when create is set (unless
// that total goes). 0 or the failing status.
int change_code_row(int handle, const char* stock_key, const char* type, const char* code, double delta,
                    double missing_total, bool create, drop_rule rule) {
    const int dp = qty_decimals();
    char key[RECORD_KEY_MAX + 1];
    code_key(key, stock_key, type, code);
    // Taken by length from the built key, so the name given to the locking read carries stock key,
    // type and code without trailing blanks.
    const std::string name = std::string("ststcode.m ") + std::string(rtrim(std::string_view(key, CODE_KEY_LENGTH)));
    // A row that another process creates meanwhile is read again.
    for (int tries = 0; tries < 3; ++tries) {
        ststcode_row row{};
        // The lock is taken with the read so that no other process can change the quantity between
        // here and the rewrite or erase, which get no key and work on the row just read.
        const int status = read_locked_waiting(handle, key, &row, CODE_ROW, name.c_str(), false);
        if (status >= 0) {
            // With 10 on file and a delta of -10 the total is 0 and the row is erased under either
            // rule; with a delta of -3 it is rewritten with 7.
            const double total = pellround(row.status_qty + delta, dp);
            if (drops(total, rule)) return AErase(handle) < 0 ? errcode : 0;
            row.status_qty = total;
            return ARewrite(handle, &row, CODE_ROW, 0) < 0 ? errcode : 0;
        }
        if (status != MISSING) return status;
        // Without create, the caller is only taking a quantity away, and a row that is not there
        // has nothing to lose.
        if (!create) return 0;
        // A new row starts from the full quantity, not from delta. When a layer goes from 5 to 8
        // under an unchanged code, delta is 3, but a missing row is written with 8.
        const double total = pellround(missing_total, dp);
        if (drops(total, rule)) return 0;
        std::memset(&row, 0, sizeof row);
        // The stock key is split by position, 2 characters of warehouse and 20 of product. All 22
        // bytes are copied whatever they hold, so a shorter text must be padded by the caller.
        std::memcpy(row.warehouse, stock_key, 2);
        std::memcpy(row.product, stock_key + 2, 20);
        std::memcpy(row.code_type, type, 3);
        field_set(row.code, std::string(rtrim(code ? code : "")));
        row.status_qty = total;
        if (AWrite(handle, &row, CODE_ROW, 0) >= 0) return 0;
        // A duplicate means that the row appeared after the read above. The next round reads it
        // with lock and adds delta to it; any other failure ends the work.
        if (errcode != DUPLICATE) return errcode;
    }
    return errcode = DUPLICATE;
}

// A null text counts as empty and trailing blanks are dropped, so null, "" and blanks compare
// equal when codes before and now are compared.
std::string trimmed(const char* text) { return std::string(rtrim(text ? text : "")); }

void audit_key(char* out, const char* reference) {
    char time_text[9];
    time_text_now(time_text, 1);
    // Day and time follow the trimmed reference directly. They take 6 and 8 characters, so a
    // reference of up to 30 fits whole within 44; with a longer one the cut falls on the end of
    // the time.
    std::string key = std::string(rtrim(reference ? reference : ""));
    char day[8];
    std::snprintf(day, sizeof day, "%6.6ld", today());
    key += day;
    key += time_text;
    if (key.size() > AUDIT_KEY) key.resize(AUDIT_KEY);
    std::snprintf(out, AUDIT_KEY + 1, "%s", key.c_str());
}

// Records only the status code after the change; the code before it is not stored in the row.
int write_status_audit(const stock_status_change& c) {
    ststataud_row row{};
    audit_key(row.audit_key, c.reference);
    std::snprintf(row.day_number, sizeof row.day_number, "%6.6ld", today());
    field_set(row.lot_number, trimmed(c.lot_number));
    field_set(row.status_code, trimmed(c.status_now));
    field_set(row.user_name, ch_getuser());
    return AWrite(kept().status_audit.handle, &row, sizeof row, 0) < 0 ? errcode : 0;
}

int write_held_audit(const stock_status_change& c) {
    stheldaud_row row{};
    audit_key(row.audit_key, c.reference);
    std::snprintf(row.day_number, sizeof row.day_number, "%6.6ld", today());
    field_set(row.lot_number, trimmed(c.lot_number));
    // Anything but a leading lower-case "y", null included, is written as "n".
    field_set(row.held_flag, c.held_now && c.held_now[0] == 'y' ? "y" : "n");
    field_set(row.held_reason, trimmed(c.reason_now));
    field_set(row.user_name, ch_getuser());
    return AWrite(kept().held_audit.handle, &row, sizeof row, 0) < 0 ? errcode : 0;
}

// The held part of a change: the rows of the held reasons now and before.
int update_held(int handle, const stock_status_change& c, bool* audit) {
    // The reason texts are compared even when the layer is not held, so the flag and the reason
    // can each cause a move.
    const bool held_now = c.held_now && c.held_now[0] == 'y';
    const bool held_before = c.held_before[0] == 'y';
    const bool reason_changed = trimmed(c.reason_now) != trimmed(c.reason_before);
    const double now = c.quantity_now;
    const double before = c.quantity_before;
    if (held_now) {
        // With the same reason, 10 going to 7 gives a delta of -3. A delta left at 0 still goes to
        // change_code_row, which then creates a missing row with the full quantity.
        double delta = 0;
        if (c.new_record || reason_changed) delta = now;
        else if (!amounts_equal(now, before)) delta = now - before;
        else if (c.add_when_equal) delta = now;
        const int s = change_code_row(handle, c.stock_key, HELD_REASON_TYPE, c.reason_now, delta, now, true,
                                      drop_rule::at_or_below_zero);
        if (s < 0) return s;
    }
    if (!c.new_record && held_before && (reason_changed || !held_now)) {
        // The old reason loses the quantity it had before, not the one now. When reason A with 10
        // becomes reason B with 7, B gains 7 above and A loses 10 here.
        const int s = change_code_row(handle, c.stock_key, HELD_REASON_TYPE, c.reason_before, -before, 0, false,
                                      drop_rule::at_or_below_zero);
        if (s < 0) return s;
    }
    // Reached only on success; after a failure stock_status_update does the unlocking once it has
    // aborted the transaction.
    dbi_unlock(handle, 0);
    *audit = c.new_record ? held_now : (reason_changed || held_now != held_before);
    return 0;
}

// The status part: the rows of the status codes now and before.
int update_status(int handle, const stock_status_change& c, bool* audit) {
    // A blank status code is handled as a code of its own: when a layer's code is cleared, its
    // quantity moves to the row with the blank code.
    const std::string now_code = trimmed(c.status_now);
    const std::string before_code = trimmed(c.status_before);
    const bool changed = now_code != before_code;
    const double now = c.quantity_now;
    const double before = c.quantity_before;
    const bool same_quantity = amounts_equal(now, before);
    *audit = false;
    // An existing layer has nothing to move when it had no code and gets none, or when both code
    // and quantity stay the same. add_when_equal is not consulted for status codes.
    if (!c.new_record && ((now_code.empty() && before_code.empty()) || (!changed && same_quantity))) return 0;
    // A new layer or a changed code brings the whole quantity to the row now; an unchanged code
    // brings only the difference, so 10 going to 7 gives -3.
    const double delta = c.new_record || changed || same_quantity ? now : now - before;
    int s = change_code_row(handle, c.stock_key, STATUS_CODE_TYPE, now_code.c_str(), delta, now, true,
                            drop_rule::at_zero);
    if (s < 0) return s;
    // Only a layer that already had another code has a quantity to take back. A new record's
    // "before" values are not used for a move.
    if (!c.new_record && changed) {
        s = change_code_row(handle, c.stock_key, STATUS_CODE_TYPE, before_code.c_str(), -before, 0, false,
                            drop_rule::at_zero);
        if (s < 0) return s;
    }
    dbi_unlock(handle, 0);
    *audit = c.new_record || changed;
    return 0;
}

void report_failure(const stock_status_change& c, int status) {
    const std::string key(rtrim(field_text(c.stock_key ? c.stock_key : "", 22)));
    if (user_present()) fpopmsg("stock_status_failed", key, status);
    else runlog_write(fmsg("stock_status_failed", key, status));
    // Set last, because showing or logging the message may itself change errcode.
    errcode = status;
}

// ---------------------------------------------------------------- browses

stock_status_display& display() {
    // A single block shared by the three column formatters and stock_status_shown; each layer read
    // overwrites it.
    static stock_status_display d;
    return d;
}

struct browse_state {
    int dp = 0;
};
browse_state& browsing() {
    static browse_state b;
    return b;
}

int code_column(char* out, size_t size, const char* row) {
    const auto* r = reinterpret_cast<const ststcode_row*>(row);
    const std::string code(rtrim(field_text(r->code)));
    std::snprintf(out, size, "%s", code.empty() ? "HELD" : code.c_str());
    return 0;
}

// Fills the display block from the layer's attribute row; false when the
// layer has none.
bool show_layer(const char* queue_key, stquea_row& row) {
    // Cleared before the read, so a layer without an attribute row shows as not held with blank
    // texts and nothing stays from the layer before it.
    stock_status_display& d = display();
    std::memset(&d, 0, sizeof d);
    d.held_flag = 'n';
    if (!queue_attr_read(queue_key, &row, 0)) return false;
    const std::string code(rtrim(field_text(row.status_code)));
    std::snprintf(d.status_code, sizeof d.status_code, "%s", code.c_str());
    if (!code.empty()) {
        // The record read here serves only to test that the code exists; without it the
        // description stays empty. The text itself comes from narr_code_desc.
        char found[sizeof(narr_code_row)];
        if (narr_code_read(STATUS_CODE_TYPE, code.c_str(), found))
            std::snprintf(d.status_desc, sizeof d.status_desc, "%.30s", narr_code_desc(STATUS_CODE_TYPE, code.c_str()));
    }
    d.held_flag = row.stock_held_flag[0] == 'y' ? 'y' : 'n';
    if (d.held_flag == 'y') {
        const std::string reason(rtrim(field_text(row.held_reason_code)));
        if (reason.empty()) {
            std::snprintf(d.held_reason, sizeof d.held_reason, "HELD");
        } else {
            std::snprintf(d.held_reason, sizeof d.held_reason, "%s", reason.c_str());
            std::snprintf(d.held_desc, sizeof d.held_desc, "%.30s", narr_code_desc(HELD_REASON_TYPE, reason.c_str()));
        }
    }
    return true;
}

}  // namespace

int ststcode_open(int mode) {
    return open_kept(kept().code, "ststcode.m", "stock_status_qty", mode, "stcode_file_failure");
}

int ststataud_open(int mode) {
    return open_kept(kept().status_audit, "ststataud.m", "stock_status_audit", mode, "saud_file_failure");
}

int stheldaud_open(int mode) {
    return open_kept(kept().held_audit, "stheldaud.m", "stock_held_audit", mode, "haud_file_failure");
}

double stock_status_qty(const char* stock_key) {
    const dbi_handle codes(ststcode_open(0));
    const int handle = codes.get();
    if (handle < 0) return 0;
    char stock[23];
    // Padding to the full 22 characters keeps warehouse and product at fixed positions for both
    // branches below, even for a short or null key.
    std::snprintf(stock, sizeof stock, "%-22.22s", stock_key ? stock_key : "");
    double sum = 0;
    // The SQL back end adds up the rows in one statement; otherwise the rows are read one by one
    // in key order.
    if (DBIsTablefd(handle)) {
        // The sizes leave room for a text in which every character is doubled by quoting: 20
        // characters of product would need 41 bytes with the terminator.
        char warehouse[8], product[48], type[8];
        DBStringToSQL(warehouse, sizeof warehouse, stock, 2);
        DBStringToSQL(product, sizeof product, stock + 2, 20);
        DBStringToSQL(type, sizeof type, HELD_REASON_TYPE, 3);
        const std::string condition = std::string("warehouse = '") + warehouse + "' AND product = '" + product +
                                      "' AND code_type = '" + type + "'";
        if (DBSumCol(handle, "status_qty", condition.c_str(), &sum) < 0) sum = 0;
    } else {
        char prefix[26];
        std::snprintf(prefix, sizeof prefix, "%s%s", stock, HELD_REASON_TYPE);
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", prefix);
        ststcode_row row;
        // The exact key is tried first, because a read of the next row alone would pass over a row
        // that equals the starting key.
        int status = ARead(handle, DBI_EQUAL, key, 1, 0, &row, CODE_ROW);
        if (status < 0) status = ARead(handle, DBI_NEXT, key, 1, 0, &row, CODE_ROW);
        // Compares the first 25 bytes of the record with stock key and type, which relies on
        // warehouse, product and code type standing first in ststcode_row, in that order. The loop
        // ends at the first row of another item or type.
        while (status >= 0 && std::memcmp(&row, prefix, 25) == 0) {
            sum += row.status_qty;
            status = ARead(handle, DBI_NEXT, key, 1, 0, &row, CODE_ROW);
        }
    }
    return pellround(sum, qty_decimals());
}

int stock_status_update(const stock_status_change& change) {
    // All three tables are opened for writing before the transaction starts, so a table that
    // cannot be opened leaves every quantity untouched.
    const int handle = ststcode_open(1);
    // Callers test for a negative result, so DBI_ERROR stands in when the failed open left no
    // negative errcode.
    if (handle < 0) return errcode < 0 ? errcode : errcode = DBI_ERROR;
    if (ststataud_open(1) < 0 || stheldaud_open(1) < 0) return errcode < 0 ? errcode : errcode = DBI_ERROR;
    dbi_transaction tx;
    bool held_audit = false, status_audit = false;
    // Each step runs only if those before it succeeded, and an audit row is written only after its
    // code rows have changed. The flags filled by the two update calls decide whether one is due.
    int status = update_held(handle, change, &held_audit);
    if (status >= 0 && held_audit) status = write_held_audit(change);
    if (status >= 0) status = update_status(handle, change, &status_audit);
    if (status >= 0 && status_audit) status = write_status_audit(change);
    if (status < 0) {
        // The status was captured beforehand, so the abort and the unlock cannot replace it;
        // report_failure then puts it into errcode.
        tx.abort();
        dbi_unlock(handle, 0);
        report_failure(change, status);
        return status;
    }
    if (tx.commit() < 0) {
        report_failure(change, DBI_ERROR);
        return DBI_ERROR;
    }
    errcode = 0;
    return 0;
}

// Writes the audit row alone: it moves no quantities and starts no transaction of its own.
int stock_status_audit_write(const stock_status_change& change, int held) {
    return held ? write_held_audit(change) : write_status_audit(change);
}

int stock_status_browse(const char* stock_key, const char* code_type) {
    dbi_handle codes(ststcode_open(0));
    const int handle = codes.get();
    if (handle < 0) return errcode;
    char from[26];
    // Stock key and type make up the first 25 characters of the code key; the code is left off so
    // that all codes of the type fall in the range.
    std::snprintf(from, sizeof from, "%-22.22s%-3.3s", stock_key ? stock_key : "", code_type ? code_type : "");
    browsing().dp = qty_decimals();
    ststcode_row row{};
    const bool held = code_type && std::strncmp(code_type, HELD_REASON_TYPE, 3) == 0;
    // Column 1 has no field of its own and gets its text from code_column. Column 2 shows
    // status_qty straight from row, so row has to stay in place while the browse runs.
    BrFormat(1, fmsg(held ? "held_msg" : "status_msg"), BR_TEXT, 10, 0, nullptr);
    brfmtfld(1, code_column);
    BrFormat(2, fmsg("status_qty_msg"), BR_NUMBER, 20, browsing().dp, &row.status_qty, 8);
    brrange(from, from);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", from);
    browse(2, handle, key, CODE_KEY_LENGTH, 1, &row, CODE_ROW);
    // Closed explicitly before the return, since errcode is read on the next line and has to
    // reflect the close.
    codes.reset();
    return errcode;
}

// The reference is to the shared block, so its contents last only until the next formatter call;
// copy what has to be kept.
const stock_status_display& stock_status_shown() { return display(); }

int queue_held_flag_column(char* text, size_t size, const char* queue_key) {
    stquea_row row;
    // The result can be ignored, because show_layer has already set the flag to 'n' when the layer
    // has no attribute row.
    show_layer(queue_key, row);
    std::snprintf(text, size, "%c", display().held_flag);
    return 0;
}

int queue_status_code_column(char* text, size_t size, const char* queue_key) {
    stquea_row row;
    show_layer(queue_key, row);
    std::snprintf(text, size, "%s", display().status_code);
    return 0;
}

// Reads the layer afresh like the other two formatters, so the columns do not depend on the order
// in which they are drawn.
int queue_held_reason_column(char* text, size_t size, const char* queue_key) {
    stquea_row row;
    show_layer(queue_key, row);
    std::snprintf(text, size, "%s", display().held_flag == 'y' ? display().held_reason : "");
    return 0;
}

void time_text_now(char* text, int with_seconds) {
    // At most eight characters and the terminator are written, which is the size audit_key counts
    // on.
    std::snprintf(text, 9, "%s", numtim(eff_time(), with_seconds ? ":9Y" : ":9n").c_str());
}
