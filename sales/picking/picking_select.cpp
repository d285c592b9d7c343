// Which orders go on a picking list: the batch typed or browsed by the
// clerk, one order chosen and inspected, or every order of a range scan;
// the tests an order must pass on each way in, and the requirement-type
// and transport-planning tests that creation asks again per line.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/order_records/order_records.h"
#include "common/sales_orders/sales_orders.h"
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
#include "common/stock_record/stock_record.h"
#include "sales/picking/picking_create.h"
#include "sales/picking/picking_internal.h"
#include "tables/sales_ledger.h"
#include "tables/stock.h"

namespace {

constexpr int CUSTOMER_FILE = 18;
constexpr int HEADER_SLOT = 1;

// A text field without its trailing blanks.
template <size_t N>
std::string_view txt(const char (&field)[N]) {
    return rtrim(field_text(field));
}

bool blank(std::string_view s) { return trim(s).empty(); }

// True when value lies outside from..to: below a non-blank from, or above
// a non-blank to (texts compared as the runtime compares them).
bool outside(std::string_view value, std::string_view from, std::string_view to) {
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
    row_lock_policy policy;
    policy.popup = "header_locked";
    policy.popup_text = order;
    policy.clerk_waits = true;
    return wait_for_row_lock(
        [&] {
            char key[OPHEAD_KEY_SIZE];
            order_key(key, order);
            header_read(r.h.header, 'D', key, 1, r.header, r.header_x);
            return errcode;
        },
        policy);
}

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
    const char status = header.status[0];
    const bool waiting = status == '5' || status == '6' || (status == '4' && r.include_backs == 'y');
    return waiting && header.hold[0] != 'h' && header.hold[0] != 'H';
}

bool oppick_order_selectable(const oppick_run& r, const ophead_row& header) {
    return blank(txt(header.picking_status)) && oppick_order_pickable(r, header);
}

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

bool oppick_order_unplanned(const oppick_run& r, const ophead_x& header_x) {
    return r.s.tplan && r.s.unplanned_refused && header_x.planning_level[0] == '0' &&
           header_x.planning_status[0] != '2';
}

namespace {

// The customer with its extension columns; false when it cannot be read
// (x then blank).
bool read_customer_x(const char* customer, slcust_x& x) {
    const errcode_kept kept;
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", customer);
    slcust_row row{};
    x = slcust_x{};
    FXMarkColumns(CUSTOMER_FILE, -1);
    if (FileReadx(CUSTOMER_FILE, 1, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x)) return true;
    x = slcust_x{};
    return false;
}

}  // namespace

bool oppick_cust_location_flag(const char* customer) {
    slcust_x x{};
    if (!read_customer_x(customer, x)) return false;
    return x.internal[0] == 'Y' || x.internal[0] == 'y';
}

bool oppick_cust_location_in_range(const char* customer, const char* from, const char* to) {
    slcust_x x{};
    read_customer_x(customer, x);
    return !outside(txt(x.location), from, to);
}

bool oppick_groups_in_range(const char* from, const char* to, const stock_row& stock) {
    const std::string_view groups[3] = {txt(stock.pgroup_a), txt(stock.pgroup_b), txt(stock.pgroup_c)};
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
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, line.product);
    stock_row stock{};
    if (!FileRead(STOCK_FILE, 1, 'D', 1, key, 0, &stock, 0)) return false;
    return oppick_groups_in_range(from, to, stock);
}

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
        if (reversed(p.from, p.to)) {
            fpopmsg("tp_start_before_end_range");
            *field = p.name;
            return 0;
        }
    }
    return -1;
}

int oppick_order_in_tplan_ranges(const oppick_ranges& g, const ophead_row& header, const ophead_x& header_x,
                                 int line_handle) {
    const bool planning_blank = blank(g.tplan.batch_from) && blank(g.tplan.batch_to) &&
                                blank(g.tplan.load_from) && blank(g.tplan.load_to);
    if (planning_blank && blank(g.carrier_from) && blank(g.carrier_to) && blank(g.del_from) && blank(g.del_to))
        return -1;
    if (outside(txt(header.carrier), g.carrier_from, g.carrier_to)) return 0;
    if (outside(txt(header.delivery_method), g.del_from, g.del_to)) return 0;
    if (planning_blank) return -1;
    const char level = header_x.planning_level[0];
    int reason = 0;
    if ((level != '0' && level != '1') || !order_in_ranges(g.tplan, header, header_x, nullptr, nullptr, &reason, 0))
        return 0;
    if (level == '0') return -1;
    const char* order = header.order_number;
    opdet_row line{};
    opdet_x line_x{};
    const errcode_kept kept;
    for (int after = 0; opdet_next(line_handle, order, after, line, line_x); after = opdet_line_number(line)) {
        reason = 0;
        if (order_in_ranges(g.tplan, header, header_x, &line, &line_x, &reason, 1)) return -1;
    }
    return 0;
}

bool oppick_check_range(const oppick_run& r, const ophead_row& h, const ophead_x& x) {
    const oppick_ranges& g = r.ranges;
    if (!oppick_order_pickable(r, h) || !blank(txt(h.picking_status))) return false;
    const long required = datchk(txt(h.date_required));
    if (required < g.start_date || required > g.end_date) return false;
    const std::string_view codes[3] = {txt(h.tran_code1), txt(h.tran_code2), txt(h.tran_code3)};
    for (int i = 0; i < 3; ++i)
        if (outside(codes[i], g.start_analysis[i], g.end_analysis[i])) return false;
    if (outside(txt(h.delivery_method), g.delivery_method_st, g.delivery_method_end)) return false;
    if (r.s.da0432) {
        const bool internal = oppick_cust_location_flag(h.customer);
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
    while (r.batch_next < r.batch_count && r.batch_next < OPPICK_BATCH_MAX) {
        const char* order = r.batch[r.batch_next++];
        if (blank(order)) return false;
        std::snprintf(r.order, sizeof r.order, "%s", order);
        const int status = header_read_paced(r, r.order);
        if (status < 0) continue;  // gone since it was entered
        keep_before_image(r);
        if (oppick_order_selectable(r, r.header)) return true;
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
    const ophead_row seen = r.header;
    header_read(r.h.header, 'D', key, 1, r.header, r.header_x);
    if (errcode == LOCKED) {
        fpopmsg("header_locked", r.order);
        header_read(r.h.header, 'D', key, 0, r.header, r.header_x);
        if (errcode < 0) r.header = seen;
        return 0;
    }
    if (errcode < 0) {
        const std::string order = r.order;
        fpopmsg("header_disappeared", order);
        aborterr(fmsg("header_disappeared", order));
    }
    keep_before_image(r);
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
    ophead_row probe{};
    ophead_x probe_x{};
    header_read(r.h.header, 'D', key, 0, probe, probe_x);
    return scan_read(r, 'N', key, 0) >= 0;
}

// From the current header on: the first that passes "check_range" and can
// be taken. True with r.header locked; false at the end of the scan.
bool scan_from_current(oppick_run& r) {
    for (;;) {
        if (past_end(r)) return false;
        if (oppick_check_range(r, r.header, r.header_x) && scan_take(r) == 1) return true;
        if (!scan_step(r)) return false;
    }
}

}  // namespace

bool oppick_range_first(oppick_run& r) {
    char key[OPHEAD_KEY_SIZE];
    order_key(key, r.ranges.start_order);
    if (DBIsTablefd(r.h.header)) {
        char condition[256];
        if (order_range_sql_filter(condition, sizeof condition, r.include_backs == 'y', r.ranges.start_order,
                                   r.ranges.end_order) != 0 ||
            DBFilter(r.h.header, condition) < 0) {
            fpopmsg("syntax_error");
            aborterr(fmsg("syntax_error"));
        }
        key[0] = '\0';
        if (scan_read(r, 'F', key, 0) < 0) return false;
        return scan_from_current(r);
    }
    if (scan_read(r, 'D', key, 0) < 0) {
        if (errcode != MISSING && errcode != LOCKED) return false;
        if (errcode == MISSING && scan_read(r, 'N', key, 0) < 0) return false;
    }
    return scan_from_current(r);
}

bool oppick_range_next(oppick_run& r) {
    if (!scan_step(r)) return false;
    return scan_from_current(r);
}

void oppick_range_end(oppick_run& r) {
    const errcode_kept kept;
    if (DBIsTablefd(r.h.header)) DBFilter(r.h.header, "");
}
