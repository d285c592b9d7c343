// Which orders go on a picking list: the batch typed or browsed by the
// clerk, one order chosen and inspected, or every order of a range scan;
// the tests an order must pass on each way in, and the requirement-type
// and transport-planning tests that creation asks again per line.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#include <algorithm>
#include <utility>

#include "common/orders/order_records/order_records.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/services/branches.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "sales/picking/picking_create.h"
#include "sales/picking/picking_internal.h"
#include "sales/picking/picking_notices.h"
#include "tables/sales_ledger.h"
#include "tables/stock.h"

namespace {

constexpr int CUSTOMER_FILE = 18;
constexpr int HEADER_SLOT = 1;
constexpr int PICK_DETAIL_MAX = 20;  // lines shown on the individual screen at most

// A text field without its trailing blanks.
template <size_t N>
std::string_view txt(const char (&field)[N]) {
    return rtrim(field_text(field));
}

// A field of nothing but spaces counts as blank. In the range tests below, a blank bound means
// that end is open.
bool blank(std::string_view s) { return trim(s).empty(); }

// True when value lies outside from..to: below a non-blank from, or above
// a non-blank to (texts compared as the runtime compares them).
bool outside(std::string_view value, std::string_view from, std::string_view to) {
    // Both bounds are inclusive, since a comparison giving 0 is neither below nor above. With from
    // "B" and to "D", the values "B" and "D" are inside. With from blank the first test is
    // skipped, so a blank value is not rejected there.
    if (!blank(from) && _scomp(value, from) < 0) return true;
    return !blank(to) && _scomp(value, to) > 0;
}

// True when from is greater than a non-blank to.
bool reversed(std::string_view from, std::string_view to) { return !blank(to) && _scomp(from, to) > 0; }

// Reads the header of key (read mode letter) through the record layer,
// with its extension columns. The record layer's truth value.
int header_read(int handle, char mode, char* key, int lock, ophead_row& row, ophead_x& x) {
    FXMarkColumns(OPHEAD_FILE, -1);
    return FileReadx(OPHEAD_FILE, HEADER_SLOT, handle, mode, 1, key, lock, &row, &x, 0, sizeof row, sizeof x);
}

// Reads r.order with lock into r.header, pacing a held row by the pop-up
// "header_locked" (the clerk answers each try). The status of the read.
int header_read_paced(oppick_run& r, const char* order) {
    // The wait helper runs the callback for each try and judges it by the status returned, so the
    // callback hands back errcode and not the truth value of header_read. On success r.header and
    // r.header_x hold the row and the lock stays with r.h.header, so the caller must release it.
    row_lock_policy policy;
    policy.popup = "header_locked";
    policy.popup_text = order;
    policy.clerk_waits = true;
    return wait_for_row_lock(
        [&] {
            // The key is built inside the callback because the read takes it as a writable buffer.
            // Each try must start from the order number and not from what an earlier read left
            // there.
            char key[OPHEAD_KEY_SIZE];
            order_key(key, order);
            header_read(r.h.header, 'D', key, 1, r.header, r.header_x);
            return errcode;
        },
        policy);
}

// Hands the header as just read to the audit, so it must run after the locked read and before
// anything changes r.header. The errcode_kept object is declared before errcode is cleared, so
// that it holds the caller's status and not the 0.
void keep_before_image(const oppick_run& r) {
    const errcode_kept kept;
    errcode = 0;
    audit_sop_keep(0, OPHEAD_FILE, reinterpret_cast<const char*>(&r.header));
}

void unlock_header(const oppick_run& r) {
    const errcode_kept kept;
    dbi_unlock(r.h.header, 0);
}

}  // namespace

// ================================================================ order tests

bool oppick_order_pickable(const oppick_run& r, const ophead_row& header) {
    // Statuses '5' and '6' always count as waiting, while '4' counts only when include_backs is a
    // lower-case 'y'. With include_backs 'n' an order at '4' is refused. A hold of 'h' or 'H'
    // refuses the order whatever its status. The picking status is left out on purpose of this
    // test: oppick_order_selectable adds it.
    const char status = header.status[0];
    const bool waiting = status == '5' || status == '6' || (status == '4' && r.include_backs == 'y');
    return waiting && header.hold[0] != 'h' && header.hold[0] != 'H';
}

// The stricter test, used for the typed batch and its browse: an order that already carries a
// picking status is refused. The single-order screen uses oppick_order_pickable instead, so an
// order already on a list can still be chosen there.
bool oppick_order_selectable(const oppick_run& r, const ophead_row& header) {
    return blank(txt(header.picking_status)) && oppick_order_pickable(r, header);
}

// For a status other than '4', '5' or '6' the buffer is left untouched, so the caller must set it
// to an empty string first, as status_column and show_header do.
void oppick_status_text(char* out, int size, const ophead_row& header) {
    const char* key = nullptr;
    switch (header.status[0]) {
    case '4': key = "back_order"; break;
    case '5': key = "awaiting_despatch"; break;
    case '6': key = "des_note_printed"; break;
    default: return;
    }
    std::snprintf(out, static_cast<size_t>(size), "%s", fmsg(key).c_str());
}


namespace {

// The customer with its extension columns; false when it cannot be read
// (x then blank).
bool read_customer_x(const char* customer, slcust_x& x) {
    const errcode_kept kept;
    char key[16];
    // The key is the customer code padded or cut to exactly 8 characters: "ABC" becomes "ABC" and
    // five blanks. The precision also stops the copy at 8, so a fixed-width field without a
    // terminator can be passed.
    std::snprintf(key, sizeof key, "%-8.8s", customer);
    slcust_row row{};
    x = slcust_x{};
    FXMarkColumns(CUSTOMER_FILE, -1);
    if (FileReadx(CUSTOMER_FILE, 1, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x)) return true;
    // Cleared a second time because a failed read may have written part of the buffer, and
    // oppick_cust_location_in_range uses x without looking at the result.
    x = slcust_x{};
    return false;
}

}  // namespace

// A customer that cannot be read gives false, so oppick_check_range treats its orders as not
// internal: requirement type 'E' lets them through this test and 'I' refuses them.
bool oppick_cust_location_flag(const char* customer) {
    slcust_x x{};
    if (!read_customer_x(customer, x)) return false;
    return x.internal[0] == 'Y' || x.internal[0] == 'y';
}

// The result of the read is not tested. An unreadable customer has a blank location, which is then
// compared like any other: it passes when both bounds are blank and fails against a non-blank
// from.
bool oppick_cust_location_in_range(const char* customer, const char* from, const char* to) {
    slcust_x x{};
    read_customer_x(customer, x);
    return !outside(txt(x.location), from, to);
}

bool oppick_groups_in_range(const char* from, const char* to, const stock_row& stock) {
    const std::string_view groups[3] = {txt(stock.pgroup_a), txt(stock.pgroup_b), txt(stock.pgroup_c)};
    // Each bound is judged on its own and is met as soon as one of the three groups meets it; a
    // blank bound is met from the start. With from "M" and to blank, a stock record with groups
    // "A", "P" and blank passes, because "P" is not below "M".
    bool from_ok = blank(from), to_ok = blank(to);
    for (const auto g : groups) {
        if (!from_ok && _scomp(g, from) >= 0) from_ok = true;
        if (!to_ok && _scomp(g, to) <= 0) to_ok = true;
    }
    return from_ok && to_ok;
}

bool oppick_stock_in_groups(const opdet_row& line, const char* from, const char* to) {
    const errcode_kept kept;
    char key[40];
    // The stock key is the warehouse in 2 characters followed by the product in 20, both padded
    // with blanks. Warehouse "1" and product "AB" give "1", a blank, "AB" and 18 blanks.
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, line.product);
    stock_row stock{};
    // The record is read before the bounds are looked at, so a line without a stock record gives
    // false even when both bounds are blank.
    if (!FileRead(STOCK_FILE, 1, 'D', 1, key, 0, &stock, 0)) return false;
    return oppick_groups_in_range(from, to, stock);
}

// Returns -1 when the ranges are acceptable and 0 when not. On 0, *field names the screen field to
// go back to; on -1 it is not written. The codes are looked up before the ranges are compared, so
// an unknown code is reported ahead of a reversed range.
int oppick_tplan_ranges_check(const oppick_ranges& g, const char** field) {
    const struct {
        const char* type;
        const char* code;
        const char* name;
    } codes[] = {{"003", g.carrier_from, "carrier_range_from"},
                 {"003", g.carrier_to, "carrier_range_to"},
                 {"002", g.del_from, "del_range_from"},
                 {"002", g.del_to, "del_range_to"}};
    for (const auto& c : codes) {
        // A blank bound is an open end and has no code to look up.
        if (blank(c.code)) continue;
        if (!narr_code_check(c.type, c.code, -1, -1)) {
            *field = c.name;
            return 0;
        }
    }
    const struct {
        const char* from;
        const char* to;
        const char* name;
    } pairs[] = {{g.carrier_from, g.carrier_to, "carrier_range_from"},
                 {g.del_from, g.del_to, "del_range_from"},
                 {g.tplan.batch_from, g.tplan.batch_to, "batch_range_from"},
                 {g.tplan.load_from, g.tplan.load_to, "load_range_from"}};
    for (const auto& p : pairs) {
        // A range of 20 to 10 is refused, while 20 to blank is accepted as open-ended. The cursor
        // goes to the "from" field of the pair.
        if (reversed(p.from, p.to)) {
            fpopmsg("tp_start_before_end_range");
            *field = p.name;
            return 0;
        }
    }
    return -1;
}

// A truth value, -1 or 0, reached in stages: the carrier and delivery method from the header, then
// the planning ranges on the header, and the order lines last, so lines are read only when the
// header alone cannot decide.
int oppick_order_in_tplan_ranges(const oppick_ranges& g, const ophead_row& header, const ophead_x& header_x,
                                 int line_handle) {
    const bool planning_blank = blank(g.tplan.batch_from) && blank(g.tplan.batch_to) &&
                                blank(g.tplan.load_from) && blank(g.tplan.load_to);
    // With all eight bounds blank the order passes whatever its planning level, so an order that
    // was never planned is not dropped by a scan that asks for no transport range.
    if (planning_blank && blank(g.carrier_from) && blank(g.carrier_to) && blank(g.del_from) && blank(g.del_to))
        return -1;
    if (outside(txt(header.carrier), g.carrier_from, g.carrier_to)) return 0;
    if (outside(txt(header.delivery_method), g.del_from, g.del_to)) return 0;
    // Only a carrier or delivery range was given, and the header has passed both, so the planning
    // level does not matter here either.
    if (planning_blank) return -1;
    const char level = header_x.planning_level[0];
    int reason = 0;
    // Once a batch or load range is given, the planning level must be '0' or '1' and the header
    // must pass its own test, called here without a line.
    if ((level != '0' && level != '1') || !order_in_ranges(g.tplan, header, header_x, nullptr, nullptr, &reason, 0))
        return 0;
    // At level '0' the header's result is final. At level '1' at least one line of the order must
    // also fall in the ranges.
    if (level == '0') return -1;
    const char* order = header.order_number;
    opdet_row line{};
    opdet_x line_x{};
    const errcode_kept kept;
    // Each pass asks for the line after the last one read, starting from 0, and the first match
    // ends the search. An order at level '1' with no lines therefore gives 0.
    for (int after = 0; opdet_next(line_handle, order, after, line, line_x); after = opdet_line_number(line)) {
        reason = 0;
        if (order_in_ranges(g.tplan, header, header_x, &line, &line_x, &reason, 1)) return -1;
    }
    return 0;
}

// The full test for one order of a range scan. It runs twice for an order that is taken: on the
// row the scan read without a lock, and again in scan_take once the row is locked. It has to
// depend on its arguments alone and leave r unchanged, as the const reference says.
bool oppick_check_range(const oppick_run& r, const ophead_row& h, const ophead_x& x) {
    const oppick_ranges& g = r.ranges;
    if (!oppick_order_pickable(r, h) || !blank(txt(h.picking_status))) return false;
    const long required = datchk(txt(h.date_required));
    // Both dates are inclusive. The range screen stores 0 and 999999 for dates left empty, so an
    // open range needs no special case here.
    if (required < g.start_date || required > g.end_date) return false;
    const std::string_view codes[3] = {txt(h.tran_code1), txt(h.tran_code2), txt(h.tran_code3)};
    // All three transaction codes must lie in their own ranges; one outside is enough to refuse
    // the order.
    for (int i = 0; i < 3; ++i)
        if (outside(codes[i], g.start_analysis[i], g.end_analysis[i])) return false;
    if (outside(txt(h.delivery_method), g.delivery_method_st, g.delivery_method_end)) return false;
    if (r.s.da0432) {
        const bool internal = oppick_cust_location_flag(h.customer);
        // 'B' takes both kinds of customer but holds internal ones to the location range, 'E'
        // takes only customers that are not internal, and 'I' takes only internal ones within the
        // locations. With 'B' and locations "A1" to "A9", an internal customer at "B2" is refused
        // while an external one at "B2" passes. Other types add no test.
        switch (r.req_type) {
        case 'B':
            if (internal && !oppick_cust_location_in_range(h.customer, g.start_location, g.end_location))
                return false;
            break;
        case 'E':
            if (internal) return false;
            break;
        case 'I':
            if (!internal || !oppick_cust_location_in_range(h.customer, g.start_location, g.end_location))
                return false;
            break;
        default: break;
        }
    }
    // This test may read the order's lines through r.h.line, so that handle must be open when
    // transport planning is on.
    if (r.s.tplan && !oppick_order_in_tplan_ranges(g, h, x, r.h.line)) return false;
    if (outside(txt(h.customer_order), g.start_customer_order, g.end_customer_order)) return false;
    if (outside(txt(h.cust_alpha), g.start_order_alpha, g.end_order_alpha)) return false;
    if (outside(txt(h.customer), g.start_customer, g.end_customer)) return false;
    if (outside(txt(h.territory), g.start_territory, g.end_territory)) return false;
    if (outside(txt(h.industry_class), g.start_indclass, g.end_indclass)) return false;
    return !outside(txt(h.grid_code), g.start_region, g.end_region);
}

// ================================================================ the batch

bool oppick_batch_next(oppick_run& r) {
    // The batch position lives in r and is moved on before the read, so each call continues after
    // the order last tried and an order passed over is not tried again.
    while (r.batch_next < r.batch_count && r.batch_next < OPPICK_BATCH_MAX) {
        const char* order = r.batch[r.batch_next++];
        // A blank entry ends the batch: pack_batch has moved the filled entries to the front, so
        // nothing follows it.
        if (blank(order)) return false;
        std::snprintf(r.order, sizeof r.order, "%s", order);
        const int status = header_read_paced(r, r.order);
        if (status < 0) continue;  // gone since it was entered
        // Kept as soon as the row is locked and read, while r.header still holds the stored
        // values.
        keep_before_image(r);
        // The entry screen tested the order without a lock, so it is tested again now that the row
        // is held: another clerk may have put it on a list since. On true the header stays locked
        // for the caller.
        if (oppick_order_selectable(r, r.header)) return true;
        // A refused order must be released here, because the loop moves on and the caller never
        // learns of it.
        unlock_header(r);
    }
    return false;
}

// ================================================================ the range scan

namespace {

// The next header after the current position into r.header (with lock
// under transport planning, as the scan reads); the status of the read.
int scan_read(oppick_run& r, char mode, char* key, int lock) {
    header_read(r.h.header, mode, key, lock, r.header, r.header_x);
    return errcode;
}

// True when the header read lies above a non-blank end order.
bool past_end(const oppick_run& r) {
    // The scan stops at the first header above the end order, which relies on headers arriving in
    // ascending order number. An order equal to the end order is still part of the range.
    return !blank(r.ranges.end_order) && _scomp(txt(r.header.order_number), r.ranges.end_order) > 0;
}

// Reads the accepted header again for the build: with lock (paced by
// "header_locked" when held: the order is then passed over), its
// before-image kept. 1 ready, 0 pass over, and the end of the program
// when the header has gone.
int scan_take(oppick_run& r) {
    char key[OPHEAD_KEY_SIZE];
    std::snprintf(r.order, sizeof r.order, "%.10s", r.header.order_number);
    order_key(key, r.order);
    // scan_step continues from the order number in r.header, so the header as the scan saw it is
    // kept in case a failed read below spoils the buffer.
    const ophead_row seen = r.header;
    header_read(r.h.header, 'D', key, 1, r.header, r.header_x);
    if (errcode == LOCKED) {
        // Told once the create's writes have ended, so that no other
        // clerk's writes wait while this one reads it.
        oppick_tell("header_locked", std::string(r.order));
        header_read(r.h.header, 'D', key, 0, r.header, r.header_x);
        // Puts the scan's place back when the second read fails as well; otherwise the next step
        // could start from a damaged order number.
        if (errcode < 0) r.header = seen;
        return 0;
    }
    if (errcode < 0) {
        const std::string order = r.order;
        fpopmsg("header_disappeared", order);
        aborterr(fmsg("header_disappeared", order));
    }
    keep_before_image(r);
    // The first test was made on an unlocked row. If the order was changed or put on a list before
    // the lock was gained, it is released and passed over here.
    if (!oppick_check_range(r, r.header, r.header_x)) {
        unlock_header(r);
        return 0;
    }
    return 1;
}

// Reads the header after r.header (positioned on its key first, so that a
// read in between does not move the scan). False at the end of the table.
bool scan_step(oppick_run& r) {
    char key[OPHEAD_KEY_SIZE];
    order_key(key, std::string(txt(r.header.order_number)).c_str());
    // The positioning read goes into buffers that are thrown away, so r.header changes only with
    // the 'N' read that follows.
    ophead_row probe{};
    ophead_x probe_x{};
    // The result is not tested: as in oppick_range_first, the 'N' read goes on from the key even
    // when no header has it.
    header_read(r.h.header, 'D', key, 0, probe, probe_x);
    return scan_read(r, 'N', key, 0) >= 0;
}

// From the current header on: the first that passes "check_range" and can
// be taken. True with r.header locked; false at the end of the scan.
bool scan_from_current(oppick_run& r) {
    for (;;) {
        // The end is tested before the order itself, so the first header beyond the range ends the
        // scan without the customer or line reads of oppick_check_range.
        if (past_end(r)) return false;
        // When scan_take passes the order over, the loop steps on just as for an order that failed
        // the range test.
        if (oppick_check_range(r, r.header, r.header_x) && scan_take(r) == 1) return true;
        if (!scan_step(r)) return false;
    }
}

}  // namespace

// Starts the scan in one of two ways. On a table handle a filter holds the order range and the
// reading starts at the first row; on other handles the start order is used as a key. Both then go
// through scan_from_current, which applies the full test. oppick_range_end must follow to remove
// the filter.
bool oppick_range_first(oppick_run& r) {
    char key[OPHEAD_KEY_SIZE];
    order_key(key, r.ranges.start_order);
    if (DBIsTablefd(r.h.header)) {
        char condition[256];
        if (order_range_sql_filter(condition, sizeof condition, r.include_backs == 'y', r.ranges.start_order,
                                   r.ranges.end_order) != 0 ||
            DBFilter(r.h.header, condition) < 0) {
            // The filter could not be built or was refused. Going on without it would read the
            // table from its very first order, whatever the start order, so the program ends.
            fpopmsg("syntax_error");
            aborterr(fmsg("syntax_error"));
        }
        key[0] = '\0';
        if (scan_read(r, 'F', key, 0) < 0) return false;
        return scan_from_current(r);
    }
    if (scan_read(r, 'D', key, 0) < 0) {
        // A start order that is not on file is normal: the scan begins at the next one above it.
        // With start "1000" missing and "1003" the next order, it begins at "1003". Statuses other
        // than missing or locked end the scan at once.
        if (errcode != MISSING && errcode != LOCKED) return false;
        if (errcode == MISSING && scan_read(r, 'N', key, 0) < 0) return false;
    }
    return scan_from_current(r);
}

// Continues from the order number in r.header, so the caller must leave that as oppick_range_first
// or the previous call set it. The lock on the previous order is not released here.
bool oppick_range_next(oppick_run& r) {
    if (!scan_step(r)) return false;
    return scan_from_current(r);
}

void oppick_range_end(oppick_run& r) {
    const errcode_kept kept;
    // The batch and single-order screens read through the same handle, and a filter left on it
    // would hide the orders outside the last range from them.
    if (DBIsTablefd(r.h.header)) DBFilter(r.h.header, "");
}

// ================================================================ the screens

namespace {

// The browse callbacks receive nothing but the row, so they reach the run through this pointer. It
// is set only while order_browse is running, and one browse cannot be opened inside another.
const oppick_run* g_browse_run = nullptr;  // the run whose browse is open

int browse_selectable(const char* row) {
    return oppick_order_selectable(*g_browse_run, *reinterpret_cast<const ophead_row*>(row)) ? 1 : 0;
}

// Also offers orders that already have a list, which is why order_browse shows the list number
// column with this filter.
int browse_pickable(const char* row) {
    return oppick_order_pickable(*g_browse_run, *reinterpret_cast<const ophead_row*>(row)) ? 1 : 0;
}

int status_column(char* out, size_t size, const char* row) {
    // Emptied first because oppick_status_text writes nothing for the statuses it does not know.
    out[0] = '\0';
    oppick_status_text(out, static_cast<int>(size), *reinterpret_cast<const ophead_row*>(row));
    return 0;
}

int date_column(char* out, size_t size, std::string_view date) {
    // The trimmed view has no terminator of its own, so it is copied to a string before it is
    // printed.
    std::snprintf(out, size, "%s", std::string(rtrim(date)).c_str());
    return 0;
}
int received_column(char* out, size_t size, const char* row) {
    return date_column(out, size, field_text(reinterpret_cast<const ophead_row*>(row)->date_received));
}
int created_column(char* out, size_t size, const char* row) {
    return date_column(out, size, field_text(reinterpret_cast<const ophead_row*>(row)->date_entered));
}
int required_column(char* out, size_t size, const char* row) {
    return date_column(out, size, field_text(reinterpret_cast<const ophead_row*>(row)->date_required));
}

// The order browse of the entry screens; with pick_list the list number
// column is shown too. The browse's ending key; the chosen row in row.
int order_browse(const oppick_run& r, bool pick_list, int key_number, char* key, ophead_row& row, int choices) {
    g_browse_run = &r;
    BrTitle(fmsg("orders_title"));
    // c is the next free column. A column with a formatter uses c twice, once in BrFormat and once
    // in brfmtfld, and only the second moves it on; swapping them would attach the formatter to
    // the wrong column. With pick_list the count ends at 9 columns, otherwise at 8, which is why c
    // - 1 goes to the browse.
    int c = 1;
    BrFormat(c++, fmsg("sales_order"), BR_TEXT, 11, 0, row.order_number);
    if (pick_list) {
        BrFormat(c++, fmsg("alpha_code"), BR_TEXT, 9, 0, row.cust_alpha);
        BrFormat(c++, fmsg("customer"), BR_TEXT, 9, 0, row.customer);
        BrFormat(c++, fmsg("pick_list"), BR_TEXT, 7, 0, row.picking_status);
    }
    BrFormat(c, fmsg("status"), BR_TEXT, 18, 0, nullptr);
    brfmtfld(c++, status_column);
    if (!pick_list) BrFormat(c++, fmsg("customer"), BR_TEXT, 9, 0, row.customer);
    BrFormat(c++, fmsg("customer_order"), BR_TEXT, 21, 0, row.customer_order);
    if (!pick_list) BrFormat(c++, fmsg("alpha_code"), BR_TEXT, 9, 0, row.cust_alpha);
    BrFormat(c, fmsg("received"), BR_TEXT, 9, 0, nullptr);
    brfmtfld(c++, received_column);
    BrFormat(c, fmsg("created"), BR_TEXT, 9, 0, nullptr);
    brfmtfld(c++, created_column);
    BrFormat(c, fmsg("required"), BR_TEXT, 9, 0, nullptr);
    brfmtfld(c++, required_column);
    BrSelrec(pick_list ? browse_pickable : browse_selectable);
    // Marking several rows is switched on only for the batch screen, which passes its number of
    // fields. The single-order screen passes 1.
    if (choices > 1) BrSelect(0, choices, 0, 0);
    const int k = browse(c - 1, r.h.header, key, key_number == 1 ? 10 : 8, key_number, &row, sizeof row);
    // Cleared so that the pointer does not outlive the run it points to.
    g_browse_run = nullptr;
    return k;
}

// Packs the non-blank orders to the front; the number of them.
int pack_batch(char (*orders)[11], int n) {
    // The order of entry is kept and duplicates are not removed. The entries "", "A1", "", "B2"
    // become "A1", "B2", "", "" and the result is 2.
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        if (blank(orders[i])) continue;
        // An entry already in its place is skipped, since memcpy must not copy a block onto
        // itself.
        if (kept != i) std::memcpy(orders[kept], orders[i], 11);
        ++kept;
    }
    for (int i = kept; i < n; ++i) orders[i][0] = '\0';
    return kept;
}

}  // namespace

int oppick_enter_batch(oppick_run& r) {
    openform("orders");
    const int lim = arraylim("order_no");
    // The number of fields follows the form but never exceeds OPPICK_BATCH_MAX, the size of the
    // batch array. When the form gives no limit the full size is used.
    const int n = std::min(OPPICK_BATCH_MAX, lim > 0 ? lim : OPPICK_BATCH_MAX);
    char orders[OPPICK_BATCH_MAX][11] = {};
    // The batch from the last visit is shown again, so the clerk can correct it instead of typing
    // it anew.
    for (int i = 0; i < n; ++i) std::memcpy(orders[i], r.batch[i], 11);
    // Field numbers and array rows both run from 1 in step, so the field number of an order is its
    // row. The cursor handling below relies on this.
    for (int i = 0; i < n; ++i) usefield(i + 1, "order_no", i + 1, orders[i]);
    fkeys(fmsg("fkeys_6"));
    const auto accept = [&] {
        r.batch_count = pack_batch(orders, n);
        // The whole batch is rewritten, including entries beyond the fields of the form, for which
        // just a terminator is copied. Nothing from a longer earlier batch can then follow the new
        // one.
        for (int i = 0; i < OPPICK_BATCH_MAX; ++i) std::memcpy(r.batch[i], i < n ? orders[i] : "", i < n ? 11 : 1);
        // oppick_batch_next must start again at the first entry of the new batch.
        r.batch_next = 0;
        closform("orders");
        return 9;
    };
    int start = 1;
    for (;;) {
        allowkey({1, 2, 9, 0});
        const int k = newget(start);
        start = fieldnum > 0 ? fieldnum : 1;
        // Leaving keeps what was typed in r.batch, packed but not checked, for the next visit. The
        // caller tells this from an accepted batch by the result, 1 against 9.
        if (k == 1) {
            r.batch_count = pack_batch(orders, n);
            for (int i = 0; i < n; ++i) std::memcpy(r.batch[i], orders[i], 11);
            closform("orders");
            return 1;
        }
        if (k == 9) {
            // All rows are checked before the screen is shown again, so every wrong order gets its
            // message in one go and the cursor lands on the first of them.
            bool failed = false;
            int entered = 0;
            for (int i = 0; i < n; ++i) {
                // Cleared for blank rows too, or a message would stay beside an order the clerk
                // has since removed.
                putarray("orders", "order_error", i + 1, "");
                if (blank(orders[i])) continue;
                ++entered;
                ophead_row h{};
                ophead_x x{};
                const char* error = nullptr;
                // Read without a lock, so nothing is held while the clerk is still typing.
                // oppick_batch_next repeats the status test under a lock.
                if (!ophead_read(r.h.header, orders[i], 0, h, x))
                    error = "not_on_file";
                else if (!oppick_order_selectable(r, h))
                    error = "wrong_status";
                else if (oppick_order_unplanned(r, x))
                    error = "not_planned";
                if (error) {
                    putarray("orders", "order_error", i + 1, fmsg(error));
                    if (!failed) start = i + 1;
                    failed = true;
                }
            }
            // A batch with no orders is not accepted; it only sounds the bell and the entry goes
            // on.
            if (!failed && entered > 0) return accept();
            if (entered == 0) bell();
            continue;
        }
        if (k == 2) {
            char key[16] = "";
            ophead_row row{};
            if (order_browse(r, false, 1, key, row, n) != 9) continue;
            // The choice replaces all the fields, typed orders included, and rows beyond the
            // number marked become empty.
            for (int i = 0; i < n; ++i) {
                const char* chosen = brselkey(i);
                std::snprintf(orders[i], sizeof orders[i], "%.10s", chosen ? chosen : "");
                s_rspace(orders[i]);
                putarray("orders", "order_error", i + 1, "");
            }
            // No row was marked, so the row on which the browse ended is taken as the single
            // choice.
            if (blank(orders[0])) std::snprintf(orders[0], sizeof orders[0], "%.10s", row.order_number);
            newput();
            allowkey({1, 9, 0});
            // The browse offers only selectable orders, so a confirmed choice is accepted without
            // the checks made on typed ones. Without confirmation the chosen orders stay in the
            // fields and can still be edited.
            if (fpopmsg("F9_to_confirm") == 9) return accept();
            continue;
        }
        bell();
    }
}

namespace {

// Shows the order's header on "individual".
void show_header(const oppick_run& r) {
    const ophead_row& h = r.header;
    putfield("individual", "sales_order", txt(h.order_number));
    putfield("individual", "alpha_code", txt(h.cust_alpha));
    putfield("individual", "customer", txt(h.customer));
    putfield("individual", "date_entered", txt(h.date_entered));
    putfield("individual", "date_received", txt(h.date_received));
    putfield("individual", "date_required", txt(h.date_required));
    putfield("individual", "customer_order", txt(h.customer_order));
    putfield("individual", "territory", txt(h.territory));
    putfield("individual", "ind_class", txt(h.industry_class));
    putfield("individual", "region", txt(h.grid_code));
    // Starts empty because oppick_status_text leaves the buffer alone for other statuses.
    char status[32] = "";
    oppick_status_text(status, sizeof status, h);
    putfield("individual", "status", status);
    putfield("individual", "held", txt(h.hold));
    const std::string_view address[5] = {txt(h.address1), txt(h.address2), txt(h.address3), txt(h.address4),
                                         txt(h.address5)};
    for (int i = 0; i < 5; ++i) putarray("individual", "address", i + 1, address[i]);
    if (r.s.da0820) putfield("individual", "postcode", txt(r.header_x.postcode));
    if (r.s.da0609) putfield("individual", "back_pick_label", fmsg("back_pick"));
}

// The order typed in so: checked and read into r.header. True when it can
// be picked (after its message otherwise).
bool take_order(oppick_run& r, const char* so) {
    // Set before the tests, so that a refused order also becomes the current one and next_order
    // moves on from it. r.header and r.header_x, by contrast, change only once every test has
    // passed.
    std::snprintf(r.order, sizeof r.order, "%s", so);
    ophead_row h{};
    ophead_x x{};
    dbi_beginx();
    // Asking for the lock shows whether someone else holds the order. It is given up straight
    // after, so on return the order is not locked and may still change.
    ophead_read(r.h.header, r.order, 1, h, x);
    // Taken before the commit and the unlock, which may set errcode themselves. The tests below
    // need the status of the read.
    const int status = errcode;
    dbi_commitx();  // a read only: nothing to lose
    {
        const errcode_kept kept;
        dbi_unlock(r.h.header, 0);
    }
    if (status == LOCKED) {
        fpopmsg("record_locked", r.order);
        return false;
    }
    if (status < 0) {
        fpopmsg("no_sales_order", r.order);
        return false;
    }
    if (r.s.da0744 && !branch_doc_allowed(r.order, "OP")) {
        fpopmsg("invalid_det_branches", r.order);
        return false;
    }
    if (!oppick_order_pickable(r, h)) {
        fpopmsg("not_awaiting_des", r.order);
        return false;
    }
    if (oppick_order_unplanned(r, x)) {
        fpopmsg("not_transport_planned", r.order);
        return false;
    }
    if (op_despatch_held(r.order, h.customer, &oppick_customer_master(), 0) != OP_HELD_NONE) return false;
    r.header = h;
    r.header_x = x;
    return true;
}

// F9 on a blank order: the order after the current one, from the first
// again at the end of the table ("end_file"). False when there is none.
bool next_order(oppick_run& r, char* so, size_t size) {
    char key[OPHEAD_KEY_SIZE];
    order_key(key, r.order);
    ophead_row h{};
    ophead_x x{};
    header_read(r.h.header, 'D', key, 0, h, x);
    // With no current order the first header is read at once and no message is shown. With orders
    // 1001 and 1002 on file, 1001 leads to 1002, and 1002 gives "end_file" and then 1001. The
    // order found is not tested here; take_order does that.
    if (header_read(r.h.header, 'N', key, 0, h, x) < 0 || !r.order[0]) {
        if (r.order[0]) fpopmsg("end_file");
        key[0] = '\0';
        if (header_read(r.h.header, 'F', key, 0, h, x) < 0) return false;
    }
    std::snprintf(so, size, "%.10s", std::string(txt(h.order_number)).c_str());
    return true;
}

}  // namespace

int oppick_get_so(oppick_run& r) {
    openform("individual");
    // The field stays bound to this buffer after the order is taken: the
    // line pages shown next redraw the form, so it must outlive the call.
    static char so[11];
    // Starts with the order last tried, if there is one.
    std::snprintf(so, sizeof so, "%s", r.order);
    fkeys(fmsg("fkeys_4"));
    for (;;) {
        usefield(1, "sales_order", 0, so);
        allowkey({1, 2, 9, 0});
        const int k = newget(1);
        if (k == 1) {
            closform("individual");
            return 1;
        }
        if (k == 2) {
            char key[16] = "";
            ophead_row row{};
            // A prefix "a/" searches by the second key: "a/SMITH" opens the browse at "SMITH" on
            // key 2, while "1001" opens it at that order number on key 1.
            const bool by_alpha = (so[0] == 'a' || so[0] == 'A') && so[1] == '/';
            std::snprintf(key, sizeof key, "%s", by_alpha ? so + 2 : so);
            if (order_browse(r, true, by_alpha ? 2 : 1, key, row, 1) != 9) continue;
            std::snprintf(so, sizeof so, "%.10s", std::string(txt(row.order_number)).c_str());
        } else if (k == 9 && blank(so)) {
            if (!next_order(r, so, sizeof so)) continue;
        } else if (k != 9) {
            bell();
            continue;
        }
        // An order chosen in the browse or found by next_order passes the same tests as a typed
        // one. If it is refused, the clerk is back in the field with it still there.
        if (!take_order(r, std::string(trim(so)).c_str())) continue;
        // Needs the order take_order has just placed in r, so it cannot be moved ahead of it.
        r.list_in_use = oppick_list_in_use(r);
        show_header(r);
        // The form is left open, since oppick_get_details shows the lines on it. Only leaving with
        // key 1 closes it here.
        return 9;
    }
}

namespace {

// One page of the order's lines on "individual" from the line after
// after: product lines, and service lines too when services is set. The
// line number of the last line shown (0 when none).
int detail_page(const oppick_run& r, int after, bool services) {
    const int lim = arraylim("wh_prod");
    const int n = std::min(PICK_DETAIL_MAX, lim > 0 ? lim : 0);
    const char* fields[] = {"wh_prod", "qty_ord", "qty_des", "qty_os", "qty_pick", "units", "description",
                            "bo_qty_pick"};
    // All rows are emptied first, so a page with fewer lines leaves nothing behind from the page
    // before.
    for (int i = 1; i <= n; ++i)
        for (const char* f : fields) putarray("individual", f, i, "");
    opdet_row line{};
    opdet_x line_x{};
    int shown = 0, last = 0;
    const auto qty = [&](double q) {
        char out[32];
        std::snprintf(out, sizeof out, "%.*f", r.s.stock.qty_dp, q);
        return std::string(out);
    };
    // The search goes on from each line read, shown or not, while last records only lines shown. A
    // result of 0 therefore means the page is empty.
    for (int a = after; shown < n && opdet_next(r.h.line, r.order, a, line, line_x); a = opdet_line_number(line)) {
        const char type = line.line_type[0];
        // Lines of type 'C' are never shown, and lines of type 'S' only when services is set.
        // Skipped lines do not use up a row.
        if (type == 'C' || (type == 'S' && !services)) continue;
        double back = 0;
        // oppick_line_pick_qty gives the whole quantity and, through back, the part of it for back
        // orders. With a pick of 10 and a back part of 4, the row shows 10 outstanding, 6 to pick
        // and, with da0609 on, 4 as back order.
        const double pick = oppick_line_pick_qty(r, line, line_x, &back);
        ++shown;
        last = opdet_line_number(line);
        std::string unit(txt(line.unit));
        if (r.s.multi_unit) {
            char key[STOCK_KEY_LENGTH + 8];
            std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, line.product);
            stock_row stock{};
            const errcode_kept kept;
            // With multiple units the stock record's unit replaces the one on the line. If the
            // record cannot be read or its unit is blank, the line's own unit stays.
            if (ARead(r.h.stock, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) >= 0 && !blank(txt(stock.unit_code)))
                unit = std::string(txt(stock.unit_code));
        }
        putarray("individual", "wh_prod", shown, txt(line.product));
        putarray("individual", "qty_ord", shown, qty(line.ordered_qty));
        putarray("individual", "qty_des", shown, qty(line.despatched_qty));
        putarray("individual", "qty_os", shown, qty(pick));
        putarray("individual", "qty_pick", shown, qty(pick - back));
        putarray("individual", "units", shown, unit);
        putarray("individual", "description", shown, txt(line.description));
        if (r.s.da0609) putarray("individual", "bo_qty_pick", shown, qty(back));
    }
    newput();
    return last;
}

}  // namespace

// Works on the "individual" form that oppick_get_so left open and on the order it placed in r. The
// first page includes service lines; once key 3 or 6 is used, pages leave them out.
int oppick_get_details(oppick_run& r) {
    useform("individual");
    int last = detail_page(r, 0, true);
    for (;;) {
        allowkey({3, 6, 9, 0});
        const int k = getkey();
        if (k == 9) break;
        if (k == 3) {
            last = detail_page(r, 0, false);
        } else if (k == 6) {
            const int shown = detail_page(r, last, false);
            last = shown ? shown : detail_page(r, 0, false);
        } else {
            bell();
        }
    }
    // The allowed keys are set for the question that follows and cleared afterwards, so this
    // choice does not carry over to the next screen.
    allowkey({1, 9, 0});
    const int answer = fpopmsg("ok_to_update");
    allowkey({});
    return answer == 9 ? 9 : 1;
}

// ================================================================ the range screen

int oppick_range_screen(oppick_run& r) {
    oppick_ranges& g = r.ranges;
    openform("create_ranges");
    for (int i = 1; i <= 3; ++i)
        putfield("create_ranges", "tran_code" + std::to_string(i) + "_prompt", fmsg("header_tran_" + std::to_string(i)));
    if (r.s.da0432) {
        putfield("create_ranges", "dash", fmsg("dash"));
        putfield("create_ranges", "location_msg", fmsg("location_msg"));
        putfield("create_ranges", "product_group_msg", fmsg("product_group_msg"));
    }
    if (r.s.tplan) {
        putfield("create_ranges", "load_rnge_prpt", fmsg("tp_load_rnge_prpt"));
        putfield("create_ranges", "batch_rnge_prpt", fmsg("tp_batch_rnge_prpt"));
        putfield("create_ranges", "del_rnge_prpt", fmsg("tp_del_meth_prpt"));
        putfield("create_ranges", "carrier_rnge_prpt", fmsg("tp_carrier_rnge_prpt"));
    }
    // Dates are edited in local copies. An open end is stored as 999999 but shown as 0, and an
    // empty end date is turned back into 999999 on acceptance. The text fields are bound directly
    // to r.ranges.
    long start_date = g.start_date, end_date = g.end_date == 999999 ? 0 : g.end_date;
    struct bound {
        const char* name;
        field_ref value;
    };
    // The position in this list, plus 1, is the field's number on the form. Optional groups are
    // added only when their switch is on, so the numbers shift, and number_of finds a field by
    // name instead of relying on a fixed number.
    std::vector<bound> fields = {{"start_order", g.start_order},     {"end_order", g.end_order},
                                 {"start_date", &start_date},        {"end_date", &end_date},
                                 {"start_warehouse", g.start_warehouse}, {"end_warehouse", g.end_warehouse},
                                 {"start_assembly", g.start_assembly}, {"end_assembly", g.end_assembly}};
    const char* analysis[3][2] = {{"start_analysis1", "end_analysis1"},
                                  {"start_analysis2", "end_analysis2"},
                                  {"start_analysis3", "end_analysis3"}};
    for (int i = 0; i < 3; ++i) {
        fields.push_back({analysis[i][0], g.start_analysis[i]});
        fields.push_back({analysis[i][1], g.end_analysis[i]});
    }
    if (r.s.da0277) {
        fields.push_back({"delivery_method_st", g.delivery_method_st});
        fields.push_back({"delivery_method_end", g.delivery_method_end});
    }
    if (r.s.da0432) {
        fields.push_back({"start_prod_group", g.start_prod_group});
        fields.push_back({"end_prod_group", g.end_prod_group});
        fields.push_back({"start_location", g.start_location});
        fields.push_back({"end_location", g.end_location});
    }
    if (r.s.tplan) {
        fields.push_back({"carrier_range_from", g.carrier_from});
        fields.push_back({"carrier_range_to", g.carrier_to});
        fields.push_back({"del_range_from", g.del_from});
        fields.push_back({"del_range_to", g.del_to});
        // The planning bounds are given to the field with an explicit size of 9, unlike the other
        // text bounds.
        fields.push_back({"batch_range_from", field_ref(g.tplan.batch_from, 9)});
        fields.push_back({"batch_range_to", field_ref(g.tplan.batch_to, 9)});
        fields.push_back({"load_range_from", field_ref(g.tplan.load_from, 9)});
        fields.push_back({"load_range_to", field_ref(g.tplan.load_to, 9)});
    }
    // Holds the six ranges checked in the loop at the end. Their order must match range_messages,
    // as the same index picks the message.
    const std::pair<const char*, std::pair<char*, char*>> texts[] = {
        {"start_customer_order", {g.start_customer_order, g.end_customer_order}},
        {"start_order_alpha", {g.start_order_alpha, g.end_order_alpha}},
        {"start_customer", {g.start_customer, g.end_customer}},
        {"start_territory", {g.start_territory, g.end_territory}},
        {"start_indclass", {g.start_indclass, g.end_indclass}},
        {"start_region", {g.start_region, g.end_region}}};
    fields.push_back({"start_customer_order", g.start_customer_order});
    fields.push_back({"end_customer_order", g.end_customer_order});
    fields.push_back({"start_order_alpha", g.start_order_alpha});
    fields.push_back({"end_order_alpha", g.end_order_alpha});
    fields.push_back({"start_customer", g.start_customer});
    fields.push_back({"end_customer", g.end_customer});
    fields.push_back({"start_territory", g.start_territory});
    fields.push_back({"end_territory", g.end_territory});
    fields.push_back({"start_indclass", g.start_indclass});
    fields.push_back({"end_indclass", g.end_indclass});
    fields.push_back({"start_region", g.start_region});
    fields.push_back({"end_region", g.end_region});
    for (size_t i = 0; i < fields.size(); ++i) usefield(static_cast<int>(i + 1), fields[i].name, 0, fields[i].value);
    const auto number_of = [&](const char* name) {
        for (size_t i = 0; i < fields.size(); ++i)
            if (std::strcmp(fields[i].name, name) == 0) return static_cast<int>(i + 1);
        // A name that is not on the form sends the cursor to the first field.
        return 1;
    };
    fkeys(fmsg("fkeys_1"));
    int start = 1;
    for (;;) {
        allowkey({1, 9, 0});
        const int k = newget(start);
        // Back to the first field unless a failed check below picks another one.
        start = 1;
        if (k == 1) {
            // Leaving opens the date range again but does not clear the text bounds.
            g.start_date = 0;
            g.end_date = 999999;
            closform("create_ranges");
            return 1;
        }
        if (k != 9) {
            bell();
            continue;
        }
        // An empty date becomes an open end: from 0 and to 0 give 0 to 999999, and with only a
        // start date the range runs from that day to 999999. This is done before the comparison,
        // so a start date without an end is not taken as reversed.
        const long from_day = start_date > 0 ? start_date : 0, to_day = end_date > 0 ? end_date : 999999;
        const char* failed = nullptr;
        const char* message = nullptr;
        // Only the first failure is reported. The later checks run only while failed is still
        // null, so the clerk corrects one range at a time.
        if (reversed(g.start_order, g.end_order)) {
            failed = "start_order", message = "bad_so_range";
        } else if (from_day > to_day) {
            failed = "start_date", message = "bad_date_range";
        } else if (reversed(g.start_warehouse, g.end_warehouse)) {
            failed = "start_warehouse", message = "bad_wh_range";
        } else if (reversed(g.start_assembly, g.end_assembly)) {
            failed = "start_assembly", message = "bad_ass_range";
        } else {
            for (int i = 0; i < 3 && !failed; ++i)
                if (reversed(g.start_analysis[i], g.end_analysis[i])) failed = analysis[i][0], message = "bad_analysis";
        }
        if (!failed && r.s.da0277 && reversed(g.delivery_method_st, g.delivery_method_end))
            failed = "delivery_method_st", message = "bad_delmth_range";
        // A product group or location "from" above its "to" fails even when
        // the "to" is blank.
        if (!failed && r.s.da0432 && _scomp(g.start_prod_group, g.end_prod_group) > 0)
            failed = "start_prod_group", message = "sprodgrp_gt_eprodgrp";
        if (!failed && r.s.da0432 && _scomp(g.start_location, g.end_location) > 0)
            failed = "start_location", message = "slocat_gt_elocat";
        if (!failed && r.s.tplan) {
            const char* field = nullptr;
            // A reversed range has already been announced inside this check, so the loop goes back
            // to the field directly and skips the common message below.
            if (!oppick_tplan_ranges_check(g, &field)) {
                start = number_of(field);
                continue;
            }
        }
        const char* range_messages[] = {"bad_cust_order_range", "bad_ord_alpha_range", "bad_customer_range",
                                        "bad_territory_range",  "bad_indclass_range",  "bad_region_range"};
        for (size_t i = 0; i < 6 && !failed; ++i)
            if (reversed(texts[i].second.first, texts[i].second.second))
                failed = texts[i].first, message = range_messages[i];
        if (failed) {
            fpopmsg(message);
            start = number_of(failed);
            continue;
        }
        // The dates reach r.ranges only here, after all checks have passed, so a refused entry
        // leaves the stored dates as they were.
        g.start_date = from_day;
        g.end_date = to_day;
        closform("create_ranges");
        return 9;
    }
}
