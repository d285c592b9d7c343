// The stock record after an issue, the issue where no stock queue is kept,
// and the shortfall pop-up of the sales programs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/stock/project_costs/project_costs.h"
#include "common/stock/updates/updlist.h"
#include "common/stock/allocation/allocation_locks.h"
#include "common/stock/stock_allocations/stock_allocations.h"
#include "common/stock/stock_history/stock_history.h"
#include "common/stock/stock_issue/issue_internal.h"
#include "common/stock/stock_issue/issue_services.h"
#include "common/stock/stock_issue/stock_issue.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_reservations/reservation_issue.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/stock_traces/stock_traces.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/after_commit.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/services/using.h"
#include "tables/stock_queue.h"

// Carries a correction into the next 'S' update in fifo_issue_stock_update, which adds it to the
// allocated quantity and sets it back to zero. It is global, so a caller sets it just before the
// issue it belongs to; updates with other letters leave it standing.
double fifo_alloc_adjust = 0;

// One state for the whole process, built on the first call. It carries the narrative, the
// subcontract flag and the failed flag between calls that do not pass them as arguments.
issue_state& stock_issue_state() {
    static issue_state s;
    return s;
}

// The record's own setting wins when its first character is a digit, and only that character
// counts: "2" gives 2, "12" gives 1. Blank or any other text falls back to the general setting.
int issue_qty_dp(const stock_row& stock) {
    const std::string_view own = rtrim(field_text(stock.number_of_dp, sizeof stock.number_of_dp));
    if (!own.empty() && own[0] >= '0' && own[0] <= '9') return own[0] - '0';
    return st_settings().qty_dp;
}

// Takes the leading bytes of the record as they lie, so the key fields must stay first in
// stock_row. Trailing blanks are kept, and the result has the fixed key length.
std::string issue_stock_key(const stock_row& stock) {
    return std::string(reinterpret_cast<const char*>(&stock), STOCK_KEY_LENGTH);
}

// A negative result means the row was not obtained. The unlocked read copies the key into a
// zero-filled buffer, which keeps it terminated and cuts it at RECORD_KEY_MAX.
int issue_stock_read(int handle, const std::string& stock_key, stock_row& row, bool lock) {
    if (!lock) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", stock_key.c_str());
        return ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    }
    return alloc_read_locked(handle, 1, stock_key.c_str(), &row, sizeof row, "stock_locked", stock_key);
}

// A narrative that is not blank replaces both texts; otherwise each side names the other's
// warehouse, the destination's being the first two characters of its key. Both are cut to 60
// characters.
void issue_transfer_texts(const stock_row& stock, const std::string& dest_key, std::string& to_text,
                          std::string& from_text) {
    const std::string& narrative = stock_issue_state().narrative;
    if (!rtrim(narrative).empty()) {
        to_text = from_text = narrative.substr(0, 60);
        return;
    }
    to_text = fmsg("to_warehouse", dest_key.substr(0, 2)).substr(0, 60);
    from_text = fmsg("from_warehouse", std::string(stock.warehouse, 2)).substr(0, 60);
}

// When this is true, changes go to the update list as differences and fifo_issue_stock_update does
// not rewrite the record. A null mode gives false.
bool issue_list_in_use(const char* mode) {
    return updlist_enabled() && mode && std::strncmp(mode, "op", 2) == 0 && updlist_active();
}

// Without using_da0651 the caller's copy stays as it is. The lock is left out when the list is in
// use, because no rewrite follows then; failure may be null.
void issue_stock_reread(int handle, const std::string& stock_key, stock_row& stock, const char* mode, int* failure) {
    if (!using_da0651()) return;
    if (issue_stock_read(handle, stock_key, stock, !issue_list_in_use(mode)) < 0 && failure) *failure = 1;
}

namespace {

// The last issue date becomes date when that is later.
void last_issue(stock_row& stock, const char* date) {
    // A missing date, or one that datchk turns into zero or less, leaves the record alone, and so
    // does a date earlier than the one already held.
    const long day = date ? datchk(field_text(date, 8)) : 0;
    if (day <= 0) return;
    if (day > datchk(field_text(stock.last_issue_date, 8)))
        field_set(stock.last_issue_date, sizeof stock.last_issue_date, datconv(day));
}

// The test on letter itself is needed because strchr also finds the terminating zero, so a zero
// letter would otherwise match every set.
bool letter_in(char letter, const char* set) { return letter && std::strchr(set, letter); }

}  // namespace

// Applies one movement to the stock record: the totals picked by letter, then the period series,
// then the units. qty is signed, negative for an issue, so with -5 the units drop by 5 while the
// totals that subtract it rise by 5. Returns 0, or -1 when a read, the reservation step or the
// rewrite fails.
int fifo_issue_stock_update(char letter, int stock_handle, stock_row& stock, const char* date, double qty,
                            const char* mode, int* failure, double uninspected, const char* project,
                            double reserved, const stock_movement& move) {
    const int dp = issue_qty_dp(stock);
    const int vdp = st_settings().value_dp;
    const std::string key = issue_stock_key(stock);
    const bool list = issue_list_in_use(mode);
    const double c = qty;
    if (using_da0651()) {
        // The sums below must start from the figures now on file, not from the caller's older
        // copy. The lock is taken only when the record itself will be rewritten.
        if (issue_stock_read(stock_handle, key, stock, !list) < 0) {
            if (failure) *failure = 1;
            return -1;
        }
        if (list) updlist_add_qty(&stock, -uninspected, 0, 0, 0, 0, -1, 0, 0, vdp);
    }
    stock.uninspected = pellround(stock.uninspected - uninspected, dp);

    switch (letter) {
    case 'B':
        stock.month_to_date03 = pellround(stock.month_to_date03 + c, dp);
        stock.year_to_date03 = pellround(stock.year_to_date03 + c, dp);
        break;
    case 'K': {
        // A positive quantity brings the order down: 12 on order and c of 5 leave 7.
        const double before = stock.on_order_qty;
        stock.on_order_qty = pellround(stock.on_order_qty - c, dp);
        stock.month_to_date10 = pellround(stock.month_to_date10 - c, dp);
        stock.year_to_date10 = pellround(stock.year_to_date10 - c, dp);
        if (ono_diag_on()) ono_diag_write(stock, "fifo_issue", "lifo_fifo", 1, 0, before, -c);
        break;
    }
    case 'R':
        stock.month_to_date08 = pellround(stock.month_to_date08 + c, dp);
        stock.year_to_date08 = pellround(stock.year_to_date08 + c, dp);
        if (list) updlist_add_qty(&stock, 0, 0, 7, c, 0, -1, 0, 0, vdp);
        break;
    case 'S':
    case 'V':
    case 'D': {
        // The three letters share the totals and the last issue date below, but only 'S' takes the
        // quantity off the allocation. With 10 allocated, c of -4 and an adjustment of 1, 7
        // remain.
        if (letter == 'S') {
            const double before = stock.allocated_qty;
            double now = pellround(before + c + fifo_alloc_adjust, dp);
            if (now < 0) {
                if (_testing) alloc_tell_after_end("allqty_error", key);
                now = 0;
            }
            // The list receives the whole difference, while the record's own figure is held at
            // zero or above.
            if (list) updlist_add_values(&stock, c + fifo_alloc_adjust, 0, 0);
            stock.allocated_qty = now;
            // Cleared once used, or the next 'S' update would apply the same correction again.
            fifo_alloc_adjust = 0;
            if (alloc_diag_on()) alloc_diag_write(stock, "fifo_issue", "lifo_fifo", 1, 0, before, now - before);
        }
        stock.month_to_date01 = pellround(stock.month_to_date01 - c, dp);
        stock.year_to_date01 = pellround(stock.year_to_date01 - c, dp);
        last_issue(stock, date);
        if (list && letter != 'D') updlist_add_qty(&stock, 0, 0, 0, -c, date ? datchk(field_text(date, 8)) : 0,
                                                   -1, 0, 0, vdp);
        break;
    }
    case 'W':
    case 'I':
    case 'J':
        if (letter == 'W') {
            // The quantity is reached through a char pointer, so it is copied byte by byte instead
            // of being read as a double at an address that may not be aligned for one.
            char* field = spall_special_qty_ref(stock);
            double before = 0;
            std::memcpy(&before, field, sizeof before);
            double now = pellround(before + c, dp);
            // The floor at zero holds only without using_da0651. With 2 on the field and c of -3,
            // the result is 0 without it and -1 with it.
            if (now < 0 && !using_da0651()) {
                if (_testing) alloc_tell_after_end("allqty_error", key);
                now = 0;
            }
            std::memcpy(field, &now, sizeof now);
            if (alloc_diag_on()) alloc_diag_write(stock, "fifo_issue", "lifo_fifo", 2, 0, before, now - before);
        }
        stock.month_to_date02 = pellround(stock.month_to_date02 - c, dp);
        stock.year_to_date02 = pellround(stock.year_to_date02 - c, dp);
        last_issue(stock, date);
        break;
    case 'T':
        stock.month_to_date05 = pellround(stock.month_to_date05 + c, dp);
        stock.year_to_date05 = pellround(stock.year_to_date05 + c, dp);
        break;
    case 'X':
        stock.month_to_date06 = pellround(stock.month_to_date06 - c, dp);
        stock.year_to_date06 = pellround(stock.year_to_date06 - c, dp);
        break;
    default:
        break;
    }

    // Letters outside this set count as usage in the current period. Subtracting the negative c
    // raises the issued quantity, while the value arrives already positive and is added.
    if (!letter_in(letter, "BKNRTX")) {
        const int p = st_settings().stock_period;
        const double value = pellround(move.value, vdp);
        // A period outside the series is passed over, so neither the record nor the list gets a
        // period figure. Periods count from 1 here, but the list takes them from 0, hence p - 1.
        if (p >= 1 && p <= stock_series_size(stock_series::issues)) {
            stock_series_set(stock, stock_series::issues, p,
                             pellround(stock_series_get(stock, stock_series::issues, p) - c, dp));
            stock_series_set(stock, stock_series::issues_value, p,
                             pellround(stock_series_get(stock, stock_series::issues_value, p) + value, vdp));
            // Modes starting with "op" leave the period demand untouched; a null mode counts as a
            // different mode and does change it.
            if (!mode || std::strncmp(mode, "op", 2) != 0)
                stock_series_set(stock, stock_series::period_demand, p,
                                 pellround(stock_series_get(stock, stock_series::period_demand, p) - c, dp));
            if (list) updlist_add_qty(&stock, 0, 0, -1, 0, 0, p - 1, -c, value, vdp);
        }
    }

    if (list) {
        // Only the list receives the change in units: the caller's row keeps its old units,
        // although the totals above have been changed in it.
        updlist_add_qty(&stock, 0, c, -1, 0, 0, -1, 0, 0, vdp);
        return 0;
    }
    stock.units = pellround(stock.units + c, dp);
    // Reservations are reduced before the rewrite, and a zero result ends the update with the
    // stock record not yet written.
    if (using_pr_da0558() && project && !rtrim(field_text(project, 20)).empty() && reserved > 0)
        if (fifo_stockrv_reduce(stock, reserved) == 0) return -1;
    // Position on the record again before the rewrite: a transfer's
    // destination may have been read through the same handle.
    stock_row current{};
    // Only the position and the lock are wanted from this read. What lands in current is not used;
    // the figures written are those in stock.
    if (issue_stock_read(stock_handle, key, current, true) < 0) return -1;
    if (ARewrite(stock_handle, &stock, sizeof stock, 0) < 0) return -1;
    // Inside a transaction the record stays held until its end and is as
    // written; outside one the rewrite let it go, and it is taken again.
    if (!dbi_intrans() && issue_stock_read(stock_handle, key, stock, true) < 0) return -1;
    return 0;
}

// Issues from a record without queue entries, at the cost held on the record, and returns the
// quantity really issued. The order is: cut to the units held, value, receive at the destination
// for a transfer, write history, update the record, post project costs. Zero means nothing was
// issued or a step failed.
double fifo_issue_unqueued(char letter, const char* mode, int stock_handle, stock_row& stock, double qty,
                           const char* date, const char* document, const char* move_code, const char* description,
                           const char* move_time, int* failure, const char* project, stock_movement& movement) {
    const int dp = issue_qty_dp(stock);
    const int vdp = st_settings().value_dp;
    const std::string key = issue_stock_key(stock);
    qty = pellround(qty, dp);
    // Only these letters are cut to what is in stock: 5 asked with 3 held issues 3. Other letters
    // may take the units below zero. The shortfall is queued before qty is overwritten, since the
    // message needs both figures.
    if (letter_in(letter, "BDIJX") && pellround(stock.units - qty, dp) < 0) {
        issue_reduced_tell(key, stock.units, qty, dp);
        qty = pellround(stock.units, dp);
        if (!(qty > 0)) return 0;
    }

    stock_settings& ss = st_settings();
    double costs[4] = {0, 0, 0, 0};
    switch (ss.cost_type) {
    case 'E':
        // This cost type has a single figure, so labour, overhead and outwork stay zero.
        costs[0] = stock.expected_cost;
        break;
    case 'S':
        costs[0] = stock.standard_cost;
        costs[1] = stock.standard_labour;
        costs[2] = stock.standard_ohead;
        costs[3] = stock.standard_subcon;
        break;
    default:
        costs[0] = stock.current_cost;
        costs[1] = stock.current_labour;
        costs[2] = stock.current_overhead;
        costs[3] = stock.current_subcontrac;
        break;
    }
    movement.value = pellround(qty * costs[0], vdp);
    movement.labour = pellround(qty * costs[1], vdp);
    movement.overhead = pellround(qty * costs[2], vdp);
    movement.outwork = pellround(qty * costs[3], vdp);

    std::string history_text = description ? std::string(field_text(description, 60)) : std::string();
    // For a transfer, description holds the destination's stock key, not free text. The
    // destination is received first, so a failure there returns before any history or change is
    // written for the source.
    if (letter == 'T' || letter == 'N') {
        // Padded with blanks to the full key length, to match the fixed-width keys on file.
        const std::string dest_key = issue_pad(description, STOCK_KEY_LENGTH);
        std::string to_text, from_text;
        issue_transfer_texts(stock, dest_key, to_text, from_text);
        history_text = to_text;
        stock_row destination{};
        const int found = issue_stock_read(stock_handle, dest_key, destination, !using_da0651());
        if (found < 0) {
            if (errcode != LOCKED) alloc_tell("stock_gone", dest_key);
            // The failed read went through the source's handle, so the source is read and locked
            // again before leaving. A destination held by someone else gets no message here.
            if (issue_stock_read(stock_handle, key, stock, true) < 0 && using_da0651() && failure) *failure = 1;
            return 0;
        }
        issue_transfer t{mode, stock_handle, &destination, qty, date, nullptr, document, move_code,
                         from_text.c_str(), nullptr, nullptr, move_time, failure, project, &movement};
        // What the destination accepted becomes the quantity issued from the source, so both sides
        // agree.
        qty = issue_receive(letter, t);
        if (using_da0651() && failure && *failure) return 0;
        // The receipt used the same handle, so the source row is fetched and locked anew before it
        // is changed below.
        if (issue_stock_read(stock_handle, key, stock, true) < 0) {
            if (using_da0651() && failure) *failure = 1;
            return 0;
        }
        if (!(qty > 0)) return 0;
    }

    // No queue entry stands behind this issue, so the history is given an empty one.
    stque_row blank{};
    st_history_move move;
    move.date = date;
    move.reference = document;
    move.code = move_code;
    // Only a pointer is handed over, so history_text must outlive the st_history_write call.
    move.description = history_text.c_str();
    move.quantity = -qty;
    move.letter = letter;
    move.time = move_time;
    move.project = project;
    move.subcontract = stock_issue_state().subcontract ? 1 : 0;
    move.movement = &movement;
    st_history_write(stock, blank, move);

    // The quantity changes sign here because the update expects issues as negative. A failure is
    // also noted in the shared state, since the returned zero alone looks the same as nothing
    // issued.
    if (fifo_issue_stock_update(letter, stock_handle, stock, date, -qty, mode, failure, 0, project, 0, movement) < 0) {
        stock_issue_state().failed = true;
        return 0;
    }
    if (using_da0651() && failure && *failure) return 0;
    // Modes starting with "bm" post project costs for every letter, those starting with "st" only
    // for 'J'.
    if (using_bm_prpost() && mode &&
        (std::strncmp(mode, "bm", 2) == 0 || (std::strncmp(mode, "st", 2) == 0 && letter == 'J')))
        prcost_add_movement(stquepr_row{}, movement);
    return qty;
}

void issue_reduced_tell(const std::string& stock_key, double issued, double requested, int dp) {
    // Told once the issue is stored: the caller's transaction (the issue
    // joins it) would otherwise hold every other clerk's writes while this
    // clerk reads the shortfall; an issue taken back is not told.
    const bool clerk = st_settings().run_mode < 2;
    // Everything is captured by value because the message may run after this function has
    // returned, when references to its arguments would be dangling.
    dbi_after_commit([stock_key, issued, requested, dp, clerk] {
        app_context_scope app("st", "lifo_fifo", 10);
        // The message calls may change errcode, so it is put back for whatever checks it next.
        const int kept = errcode;
        if (!clerk) {
            printlog(fmsg("issue_reduced", stock_key) + " " +
                     fmsg("issued_only", encnum(issued, dp), encnum(requested, dp)));
        } else {
            allowkey({9, 1, 31, 0});
            poplist({fmsg("issue_reduced", stock_key), fmsg("issued_only", encnum(issued, dp), encnum(requested, dp)),
                     fmsg("press_label", getlabel(31))});
            allowkey({0});
        }
        errcode = kept;
    });
}

// Gives exactly width characters: "AB" with width 4 becomes "AB" and two blanks, longer text is
// cut, and null gives all blanks.
std::string issue_pad(const char* text, size_t width) {
    std::string out(text ? field_text(text, width) : std::string_view());
    out.resize(width, ' ');
    return out;
}

void fifo_warn_reduced(const stock_row& stock, double issued, double requested) {
    if (st_settings().run_mode >= 2) return;
    const int dp = issue_qty_dp(stock);
    // Both figures are rounded first, so a difference below the record's decimal places raises no
    // message: with 2 places, 5.001 asked and 5 issued count as equal.
    if (!(pellround(requested, dp) > pellround(issued, dp))) return;
    issue_reduced_tell(issue_stock_key(stock), issued, requested, dp);
}
