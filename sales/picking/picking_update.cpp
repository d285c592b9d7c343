// Bringing the picking list of one order into line with the order after
// it changed: rows of lines that went or changed are cancelled ('X'),
// lines without rows get new ones ('N'), and rows whose quantity no longer
// matches their line are corrected ('C') or, with batches, replaced.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "sales/picking/picking_create.h"
#include "sales/picking/picking_internal.h"
#include "sales/picking/picking_notices.h"
#include "sales/picking/picking_print.h"
#include "tables/order_picking.h"
#include "tables/sales_orders.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

bool blank(const char* text, size_t width) { return rtrim(field_text(text, width)).empty(); }

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Two quantities are the same when they agree to 9 decimals.
bool same_qty(double a, double b) { return std::fabs(a - b) < 0.5e-9; }

// A silent wait for a row another user holds (a second between tries).
row_lock_policy silent_wait(const std::string& what) {
    row_lock_policy policy;
    policy.clerk_waits = true;
    policy.give_up = [what] { runlog_write(fmsg("row_locked_gave_up", what)); };
    return policy;
}

// Reads the row of key (its first 42 bytes) with lock, waiting while
// another user holds it. The read's status.
int read_row_locked(int pick, const oppick_row& at, oppick_row& row) {
    char row_key[OPPICK_ROW_KEY + 1];
    oppick_row_key(row_key, at);
    char key[OPPICK_ROW_KEY + 8];
    return wait_for_row_lock(
        [&] {
            std::snprintf(key, sizeof key, "%s", row_key);
            return ARead(pick, DBI_EQUAL, key, 1, 1, &row, sizeof row);
        },
        silent_wait(row_key));
}

// Rewrites the row held with lock and lets it go. 0, or -1 after the
// pop-up of a failed rewrite.
int rewrite_row(int pick, const oppick_row& row) {
    const int status = ARewrite(pick, &row, sizeof row, 0);
    if (status < 0) oppick_write_failed(std::string(row.list_number, 6));
    dbi_unlock(pick, 0);
    return status < 0 ? -1 : 0;
}

// Sets the row cancelled. 0, or -1 when it could not be rewritten.
int cancel_row(int pick, const oppick_row& at) {
    oppick_row row{};
    const int status = read_row_locked(pick, at, row);
    if (status < 0) return status == LOCKED ? -1 : 0;
    row.row_status[0] = 'X';
    row.row_status[1] = '\0';
    return rewrite_row(pick, row);
}

// The rows of the list of one order line (line key, 14 characters) that
// are not cancelled, in key 2 order.
std::vector<oppick_row> live_rows(const oppick_run& r, const char* line_key) {
    std::vector<oppick_row> rows;
    char key[24];
    std::snprintf(key, sizeof key, "%-14.14s", line_key);
    oppick_row row{};
    int status = ARead(r.h.pick, DBI_EQUAL, key, 2, 0, &row, sizeof row);
    if (status < 0) status = ARead(r.h.pick, DBI_NEXT, key, 2, 0, &row, sizeof row);
    for (; status >= 0 && std::strncmp(row.line_ref, line_key, 14) == 0;
         status = ARead(r.h.pick, DBI_NEXT, key, 2, 0, &row, sizeof row)) {
        if (std::strncmp(row.list_number, r.list_no, 6) != 0) continue;
        if (row.row_status[0] == 'X') continue;
        rows.push_back(row);
    }
    return rows;
}

// True when any row of the list (any status) picks for the line.
bool line_has_rows(const oppick_run& r, const char* line_key) {
    char key[24];
    std::snprintf(key, sizeof key, "%-14.14s", line_key);
    oppick_row row{};
    int status = ARead(r.h.pick, DBI_EQUAL, key, 2, 0, &row, sizeof row);
    if (status < 0) status = ARead(r.h.pick, DBI_NEXT, key, 2, 0, &row, sizeof row);
    for (; status >= 0 && std::strncmp(row.line_ref, line_key, 14) == 0;
         status = ARead(r.h.pick, DBI_NEXT, key, 2, 0, &row, sizeof row))
        if (std::strncmp(row.list_number, r.list_no, 6) == 0) return true;
    return false;
}

// "check_batch": a batch row stays only while its allocation holds exactly
// its pick quantity; other rows stay.
bool batch_still_good(const oppick_run& r, const oppick_row& row) {
    if (blank(row.queue_sequence, sizeof row.queue_sequence)) return true;
    if (r.h.alloc < 0) return false;
    char alloc_key[OPPICK_ALLOC_KEY + 1];
    oppick_alloc_key(alloc_key, row);
    stalloc_row alloc{};
    char key[OPPICK_ALLOC_KEY + 8];
    const int status = wait_for_row_lock(
        [&] {
            std::snprintf(key, sizeof key, "%s", alloc_key);
            return ARead(r.h.alloc, DBI_EQUAL, key, 1, 1, &alloc, sizeof alloc);
        },
        silent_wait(alloc_key));
    const bool good = status >= 0 && same_qty(alloc.alloc_qty, row.pick_qty);
    dbi_unlock(r.h.alloc, 0);
    return good;
}

// The first row of the order's rows on this list (key 2) that the cancel
// pass must cancel, into out; false when none is left.
bool next_to_cancel(oppick_run& r, oppick_row& out) {
    char order[11];
    std::snprintf(order, sizeof order, "%-10.10s", r.order);
    char key[24];
    std::snprintf(key, sizeof key, "%s", order);
    oppick_row row{};
    int status = ARead(r.h.pick, DBI_EQUAL, key, 2, 0, &row, sizeof row);
    if (status < 0) status = ARead(r.h.pick, DBI_NEXT, key, 2, 0, &row, sizeof row);
    for (; status >= 0 && std::strncmp(row.line_ref, order, 10) == 0;
         status = ARead(r.h.pick, DBI_NEXT, key, 2, 0, &row, sizeof row)) {
        if (std::strncmp(row.list_number, r.list_no, 6) != 0) continue;
        if (row.row_status[0] == 'X') continue;
        opdet_row line{};
        opdet_x x{};
        const int number = std::atoi(std::string(row.line_ref + 10, 4).c_str());
        const bool found = opdet_read(r.h.line, r.order, number, 0, line, x) != 0;
        const bool same = found && text(line.warehouse, 3) == text(row.warehouse, 2) &&
                          text(line.product, 21) == text(row.product, 20);
        // Keep the reading position: the checks below read other tables only.
        if (same && (line.line_type[0] == 'B' || line.line_type[0] == 'b')) continue;
        if (same && batch_still_good(r, row)) continue;
        out = row;
        return true;
    }
    return false;
}

// "change_pick" without batches: the line's first live row takes the
// difference d, its conversion fields from the line again. 0 or -1.
int change_first_row(oppick_run& r, const oppick_row& first, const opdet_row& line, double d) {
    oppick_row row{};
    const int status = read_row_locked(r.h.pick, first, row);
    if (status < 0) return status == LOCKED ? -1 : 0;
    row.pick_qty += d;
    row.qty_change = d;
    const double factor = line.unit_factor;
    std::snprintf(row.conv_operator, sizeof row.conv_operator, "%.1s", line.unit_operator);
    std::snprintf(row.sell_unit, sizeof row.sell_unit, "%.6s", std::string(field_text(line.unit, 12)).c_str());
    std::snprintf(row.sell_unit_dp, sizeof row.sell_unit_dp, "%.1s", line.sell_qty_decs);
    if (factor == 0.0 || factor == 1.0) {
        row.sell_qty = row.pick_qty;
        row.conv_factor = 1.0;
    } else {
        row.conv_factor = factor;
        const int decimals = std::atoi(std::string(field_text(row.sell_unit_dp, 2)).c_str());
        row.sell_qty = unit_qty_unapply(row.pick_qty, decimals, factor, row.conv_operator);
    }
    row.row_status[0] = 'C';
    row.row_status[1] = '\0';
    return rewrite_row(r.h.pick, row);
}

// One line of the adding pass. 0, or -1 when a write failed.
int update_line(oppick_run& r, const opdet_row& line, const opdet_x& x) {
    const std::string line_key(field_text(line.line_key, 14));
    oppick_tickover_show(r, r.order, std::string(field_text(line.product, 21)).c_str());
    const char type = line.line_type[0];
    if (type == 'C') return 0;
    if (type == 'B' && line_has_rows(r, line_key.c_str())) return 0;
    double back = 0;
    const double wanted = oppick_line_pick_qty(r, line, x, &back);
    std::vector<oppick_row> rows = live_rows(r, line_key.c_str());
    if (!rows.empty()) {
        double sum = 0;
        for (const oppick_row& row : rows) sum += row.pick_qty + (r.s.da0609 ? row.bo_pick_qty : 0.0);
        if (same_qty(sum, wanted)) return 0;
        const double d = wanted - sum;
        if (r.show_batches != 'y') return change_first_row(r, rows.front(), line, d);
        // With batches the line's rows all go and the line is built afresh
        // from its allocations.
        for (const oppick_row& row : rows)
            if (cancel_row(r.h.pick, row) < 0) return -1;
    }
    if (!(wanted > 0)) return 0;
    return oppick_line_rows(r, line, x, 'N') < 0 ? -1 : 0;
}

}  // namespace

void oppick_write_failed(const std::string& what) {
    const int status = errcode;
    oppick_tell("pick_write_failed", what, status);
    errcode = status;
}

bool oppick_list_in_use(oppick_run& r) {
    char list[7];
    std::snprintf(list, sizeof list, "%.6s", r.header.picking_status);
    r.list_in_use = !blank(list, sizeof list) && oppick_list_exists(r, list);
    return r.list_in_use;
}

int oppick_set_list(oppick_run& r) {
    std::snprintf(r.list_no, sizeof r.list_no, "%.6s", r.header.picking_status);
    oppick_seq_reset(r);
    const int start = r.seq;
    if (oppick_show_batches(r) != 0) return -5;
    oppick_open_queue(r);
    const int highest = oppick_list_max_seq(r, r.list_no);
    r.seq = (highest > start ? highest : start) + 1;
    std::snprintf(r.ranges.start_order, sizeof r.ranges.start_order, "%s", r.order);
    std::snprintf(r.ranges.end_order, sizeof r.ranges.end_order, "%s", r.order);
    return 0;
}

int oppick_update_list(oppick_run& r) {
    r.row_count = 1;
    // Cancelling: every pass cancels one row and starts again from the
    // order's first row, as the cancel changes the rows under the reading.
    oppick_row row{};
    while (next_to_cancel(r, row))
        if (cancel_row(r.h.pick, row) < 0) return -1;
    // Adding and correcting, line by line.
    opdet_row line{};
    opdet_x x{};
    for (int after = 0; opdet_next(r.h.line, r.order, after, line, x) && errcode >= 0;
         after = opdet_line_number(line)) {
        if (r.seq >= OPPICK_SEQ_LIMIT) break;
        if (update_line(r, line, x) < 0) return -1;
        const char type = line.line_type[0];
        if (!(r.s.da0651 && (type == 'B' || type == 'b'))) continue;
        // The components of a bundle follow it in warehouse and product
        // order, as on creation; the line sequence goes on after them.
        char key[OPDET_KEY_SIZE];
        std::snprintf(key, sizeof key, "%.14s", line.line_key);
        int listed = 0;
        if (oppick_bundle_components(1, key, &listed, r.h.line) <= 0) continue;
        int last = opdet_line_number(line);
        bool failed = false;
        while (oppick_bundle_components(2, key, &listed, r.h.line) == 1) {
            const int number = std::atoi(std::string(key + 10, 4).c_str());
            last = std::max(last, number);
            opdet_row component{};
            opdet_x component_x{};
            if (failed || !opdet_read(r.h.line, r.order, number, 0, component, component_x)) continue;
            if (update_line(r, component, component_x) < 0) failed = true;
        }
        if (failed) return -1;
        opdet_read(r.h.line, r.order, last, 0, line, x);
    }
    return 0;
}
