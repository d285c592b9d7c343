// Transport-plan batches: the range tests, the build of a batch from the
// selection block and the adding of one order's lines it shares with the
// amendments by hand.
#include "common/orders/transport_planning/transport_batches.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/orders/transport_planning/transport_weights.h"
#include "extensions/sales.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/extensions_sales.h"
#include "tables/sales_document_print.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/transport_planning.h"

// Turns a selection of orders into a transport-plan batch. The build walks the order headers in
// key order, reads each again under lock, tests it against the selection and passes it on to have
// its lines taken. At planning level '0' the order gets one detail row holding the sum of its
// lines; at level '1' each taken line gets its own. Scans read on slot 1 while locked reads and
// rewrites use slot 2. The batch record is written after the last order, then printed and logged,
// and one transaction spans it all.
static_assert(sizeof(tpexpb_row) == 103 && sizeof(opordtp_row) == 145 && sizeof(optrnsd_row) == 650);
// The quantities of a detail row are reached by byte offset and not by member name, so a shifted
// layout has to stop the compile here.
static_assert(offsetof(optrnsd_row, type_name_00) == 50 && offsetof(optrnsd_row, type_qty_00) == 450);
static_assert(offsetof(tpexpb_row, plan_date) == 93 && offsetof(tpexpb_row, status) == 101);
// The customer transport record is read by byte offset as well. Its zone, at 154 with 11 bytes,
// ends exactly at this size of 165.
static_assert(sizeof(slcsttp_row) == 165);

namespace {

constexpr int SLCUST_FILE = 18;
constexpr int READ_SLOT = 1;
constexpr int LOCK_SLOT = 2;
constexpr int TELL_AND_RETRY = 2;
constexpr const char* PROGRESS_FORM = "progress_ind";

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string text(const char (&field)[N]) {
    return text(field, N);
}
const char* raw(const void* row) { return static_cast<const char*>(row); }

// Day number of a date text, 0 for blank or invalid.
long day_of(const std::string& date) {
    const long d = datchk(date);
    return d > 0 ? d : 0;
}

// A limit that day_of turns into 0 sets no bound. With from as day 100 and a blank to, day 99
// fails and day 5000 passes; a blank date counts as day 0 and fails as soon as from is a valid
// date.
bool date_in_range(long date, const tplan_text_range& range) {
    const long from = day_of(range.from);
    const long to = day_of(range.to);
    if (date < from) return false;
    return to == 0 || date <= to;
}

int int_at(const char* at) {
    int32_t v = 0;
    // Copied byte by byte because the number may lie unaligned in the record: the caller passes
    // offset 42, which is no multiple of 4.
    std::memcpy(&v, at, sizeof v);
    return v;
}

// The order transport record of key (14 characters); false when missing.
bool read_requirement(const std::string& key, opordtp_row& row) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    return FileRead(OPORDTP_FILE, READ_SLOT, 'D', 1, k, 0, &row, 0) != 0;
}

bool requirement_in_ranges(const std::string& key, const tplan_selection& s) {
    opordtp_row tp{};
    // A missing transport record fails the test even when the zone and priority ranges are wide
    // open. Both priority limits are included, so 1 to 9 admits 9.
    if (!read_requirement(key, tp)) return false;
    if (!tplan_in_range(text(tp.zone), s.zone)) return false;
    const int priority = tp.priority;
    return s.priority_from <= priority && priority <= s.priority_to;
}

// The header read with lock on slot 2 and its extensions, waiting with
// "file_row_in_use" while another user holds it.
bool lock_header(const std::string& order, ophead_row& h, ophead_x& hx) {
    char key[RECORD_KEY_MAX + 1] = {};
    // The key is the order number filled with blanks to 10 characters: "123" is followed by seven
    // blanks.
    std::snprintf(key, sizeof key, "%-10.10s", order.c_str());
    // In this code FXMarkColumns comes directly before each extended read or rewrite of a header
    // or line; keep the two calls together.
    FXMarkColumns(OPHEAD_FILE, -1);
    return FileReadRetry(OPHEAD_FILE, LOCK_SLOT, key, &h, &hx, TELL_AND_RETRY, 0) != 0;
}

bool rewrite_header(const ophead_row& h, const ophead_x& hx) {
    FXMarkColumns(OPHEAD_FILE, -1);
    return FileRewritex(OPHEAD_FILE, LOCK_SLOT, -1, &h, &hx, nullptr, 0, 0) != 0;
}

bool rewrite_line(const opdet_row& l, const opdet_x& lx) {
    FXMarkColumns(OPDET_FILE, -1);
    return FileRewritex(OPDET_FILE, LOCK_SLOT, -1, &l, &lx, nullptr, 0, 0) != 0;
}

// Writes the detail row, or rewrites the one standing under its key with
// action 'C'. The run list gets its key.
void put_detail(optrnsd_row& work, tplan_run_list* run_list) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.14s", work.trans_key);
    optrnsd_row old{};
    // The old row only tells whether the key is taken. The rewrite puts the whole of work over it,
    // so nothing of the old contents is carried over, and a row removed earlier with action 'D'
    // becomes live again as 'C'.
    if (FileRead(OPTRNSD_FILE, LOCK_SLOT, 'D', 1, key, 1, &old, 0)) {
        field_set(work.action, "C");
        FileRewrite(OPTRNSD_FILE, LOCK_SLOT, &work);
        FileUnlock(OPTRNSD_FILE, LOCK_SLOT);
    } else {
        FileWrite(OPTRNSD_FILE, LOCK_SLOT, &work, 0);
    }
    // The set holds a key once, however often its row is put during the run.
    if (run_list) run_list->insert(std::string(key, 14));
}

std::string batch_number_of(const tpexpb_row& batch) { return text(batch.batch_number); }

}  // namespace

bool tplan_in_range(const std::string& value, const tplan_text_range& range) {
    if (_scomp(value, range.from) < 0) return false;
    return rtrim(range.to).empty() || _scomp(value, range.to) <= 0;
}

// With a planning date of day 1000 and a setting of 3 the window ends on day 1003. The build
// includes both ends, so that makes four days.
long tplan_window_end(long plan_date) { return plan_date + syskey_int("OPTPLLOGWD", "11"); }

int tplan_max_order_length(const char* options) {
    const int n = syskey_int("OPMAXORDLN", options);
    return n >= 1 && n <= 10 ? n : 10;
}

std::string tplan_status_text(char status) {
    std::string t;
    if (status >= '0' && status <= '3') {
        const char key[] = {'d', 'p', 's', '_', 'p', 'l', 'a', 'n', '_', 'l', 'e', 'v', 'e', 'l', '_', status, '\0'};
        t = fmsg(key);
    } else {
        t = fmsg("unknown_tpl_status");
    }
    return t.substr(0, 20);
}

double tplan_detail_quantity(const optrnsd_row& row, int slot) {
    // A slot out of range reads as 0 here and is ignored by the setter, so neither touches bytes
    // outside the quantities. Each slot takes 8 bytes, which puts slot 1 right after slot 0.
    if (slot < 0 || slot >= TPLAN_PRODUCT_TYPES) return 0;
    return field_double(raw(&row) + TPLAN_D_QUANTITIES + 8 * slot);
}

void tplan_detail_set_quantity(optrnsd_row& row, int slot, double value) {
    if (slot < 0 || slot >= TPLAN_PRODUCT_TYPES) return;
    field_put_double(reinterpret_cast<char*>(&row) + TPLAN_D_QUANTITIES + 8 * slot, value);
}

bool tplan_order_in_ranges(const ophead_row& h, const ophead_x& hx, const tplan_selection& s, long date) {
    slcust_row customer{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", text(h.customer).c_str());
    // The customer record is needed for the analysis ranges further down, so an order whose
    // customer is not on file is refused before its own fields are looked at.
    if (!FileRead(SLCUST_FILE, READ_SLOT, 'D', 1, key, 0, &customer, 0)) return false;
    if (!tplan_in_range(text(h.order_number), s.order)) return false;
    if (!tplan_in_range(text(h.customer_order), s.customer_order)) return false;
    if (!tplan_in_range(text(h.status), s.status)) return false;
    const std::pair<std::string, const tplan_text_range*> header_ranges[] = {
        {text(h.carrier), &s.carrier},          {text(h.delivery_method), &s.delivery_method},
        {text(h.grid_code), &s.region},         {text(h.territory), &s.territory},
        {text(h.industry_class), &s.industry_class}, {text(h.customer), &s.account},
        {text(h.cust_alpha), &s.alpha}};
    for (const auto& [value, range] : header_ranges)
        if (!tplan_in_range(value, *range)) return false;
    if (!date_in_range(date, s.required_date)) return false;
    if (!tplan_in_range(text(h.tran_code1), s.order_analysis[0]) ||
        !tplan_in_range(text(h.tran_code2), s.order_analysis[1]) ||
        !tplan_in_range(text(h.tran_code3), s.order_analysis[2]))
        return false;
    // Byte offsets of the customer's analysis fields, each read 11 wide. The first five lie 12
    // bytes apart; the sixth stands on its own at 634, so the offsets cannot be computed from the
    // index.
    const int customer_analysis[6] = {312, 324, 336, 348, 360, 634};
    for (int i = 0; i < 6; ++i)
        if (!tplan_in_range(text(raw(&customer) + customer_analysis[i], 11), s.customer_analysis[i])) return false;
    if (h.hold[0] == 'H') return false;
    // The order's transport record stands under the key with a blank line part. The level tested
    // is the one on the header as read, so a blank level skips this test; at level '1' the lines
    // are tested one by one against their own records.
    if (hx.planning_level[0] == '0' && !requirement_in_ranges(tplan_line_key(h.order_number, ""), s)) return false;
    return true;
}

bool tplan_line_in_ranges(const opdet_row& l, const opdet_x& lx, const tplan_selection& s) {
    if (!tplan_in_range(text(l.warehouse), s.warehouse) || !tplan_in_range(text(l.product), s.product)) return false;
    if (!tplan_in_range(text(l.product_group1), s.product_group[0]) ||
        !tplan_in_range(text(l.product_group2), s.product_group[1]) ||
        !tplan_in_range(text(l.product_group3), s.product_group[2]))
        return false;
    if (using_da0512() &&
        (!tplan_in_range(text(lx.dtanald), s.product_group[3]) || !tplan_in_range(text(lx.dtanale), s.product_group[4]) ||
         !tplan_in_range(text(lx.dtanalf), s.product_group[5])))
        return false;
    // With OPSHIPDATE the line's ship date takes the place of the order's date, because the build
    // then passes the planning date for orders not at level '0'. A blank ship date is day 0 and
    // fails a range with a valid lower limit.
    if (syskey_yes("OPSHIPDATE", "00") && !date_in_range(day_of(text(l.ship_date)), s.required_date)) return false;
    return requirement_in_ranges(std::string(field_text(l.line_key, 14)), s);
}

int tplan_customer_defaults(const char* customer, slcsttp_row& customer_tp) {
    // With the setting off, customer_tp stays untouched and nothing is logged. The build treats
    // this 0 like a missing record and passes the order over.
    if (!syskey_yes("OPTPLBLNKO", "00")) return 0;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", customer ? customer : "");
    if (FileRead(SLCSTTP_FILE, READ_SLOT, 'D', 1, key, 0, &customer_tp, 0)) return -1;
    const errcode_kept kept;
    tplan_log_error(fmsg("customer_extension", key).c_str());
    return 0;
}

int tplan_order_tp_write(const char* key, const slcsttp_row& tp) {
    opordtp_row row{};
    std::snprintf(row.trans_key, sizeof row.trans_key, "%-14.14s", key ? key : "");
    const char* c = raw(&tp);
    // The offsets here are those of the customer transport record, whose size is asserted at the
    // top. The vehicle bans are copied as raw bytes in their full length, the other texts through
    // field_set.
    row.priority = int_at(c + 42);
    field_set(row.bookin_time, field_text(c + 144, 6));
    field_set(row.vehicle_type, field_text(c + 46, 6));
    std::memcpy(row.vehicle_bans, c + 52, sizeof row.vehicle_bans);
    field_set(row.zone, field_text(c + 154, 11));
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", row.trans_key);
    opordtp_row old{};
    // The look-up comes before the write so that existing requirements win over the customer's
    // defaults. A 0 therefore means either that a record stood already or that the write failed.
    if (FileRead(OPORDTP_FILE, LOCK_SLOT, 'D', 1, k, 0, &old, 0)) return 0;
    return FileWrite(OPORDTP_FILE, LOCK_SLOT, &row, 0) ? -1 : 0;
}

// Walks the lines of the order, reads each candidate again under lock, decides whether to take it
// and has its quantities worked out. order_detail gathers the sums at both planning levels, since
// the build adds its totals from there, but it is stored as a row only at level '0'. A level other
// than '0' or '1' takes nothing.
int tplan_order_add_lines(const char* order_number, const ophead_x& hx, const tpexpb_row& batch,
                          const tplan_selection& selection, bool defaulted, const slcsttp_row* customer_tp,
                          optrnsd_row& order_detail, const char* only_line, tplan_run_list* run_list) {
    order_detail = optrnsd_row{};
    optrnsd_row work{};
    const char level = hx.planning_level[0];
    const std::string order = text(order_number, 10);
    const std::string batch_no = batch_number_of(batch);
    const std::string chosen = only_line ? std::string(rtrim(only_line)) : std::string();
    bool taken_any = false;

    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order.c_str());
    opdet_row scan{};
    opdet_x scan_x{};
    FXMarkColumns(OPDET_FILE, -1);
    // The key holds the order number without a line part. When no record stands under exactly that
    // key, the 'N' read moves on to the next one, normally the first line of the order.
    bool ok = FileReadx(OPDET_FILE, READ_SLOT, -1, 'D', 1, key, 0, &scan, &scan_x, 0, 0, 0) != 0;
    if (!ok) {
        FXMarkColumns(OPDET_FILE, -1);
        ok = FileReadx(OPDET_FILE, READ_SLOT, -1, 'N', 1, key, 0, &scan, &scan_x, 0, 0, 0) != 0;
    }
    char padded[11];
    std::snprintf(padded, sizeof padded, "%-10.10s", order.c_str());
    // Comparing all 10 padded characters ends the walk at the next order: "123" with its blanks
    // does not match the lines of order "1234".
    for (; ok && std::memcmp(scan.line_key, padded, 10) == 0;) {
        const std::string line_key(field_text(scan.line_key, 14));
        if (chosen.empty() || _scomp(line_key, chosen) == 0) {
            opdet_row line{};
            opdet_x lx{};
            char lk[RECORD_KEY_MAX + 1] = {};
            std::snprintf(lk, sizeof lk, "%s", line_key.c_str());
            FXMarkColumns(OPDET_FILE, -1);
            // The line is read again under lock because the scanned copy may have changed since. A
            // line that cannot be read this way is skipped and the walk goes on.
            if (FileReadRetry(OPDET_FILE, LOCK_SLOT, lk, &line, &lx, TELL_AND_RETRY, 0)) {
                bool newly_marked = false;
                if (defaulted && rtrim(field_text(lx.planning_required)).empty()) {
                    // The mark is made in memory only. It reaches the file when the line is taken
                    // and rewritten; a line refused further down keeps its blank field.
                    field_set(lx.planning_required, "Y");
                    newly_marked = true;
                }
                const char required = lx.planning_required[0];
                const char type = line.line_type[0];
                const char status = lx.planning_status[0];
                bool take = (required == 'Y' || required == 'y') && type != 'S' && type != 'C';
                // Level '0' takes each required line whose type is neither 'S' nor 'C', whatever
                // its status or ranges. Level '1' also wants the line unplanned and inside the
                // line-level ranges.
                if (take)
                    take = level == '0' ||
                           (level == '1' && (status == '\0' || status == ' ' || status == '0') &&
                            tplan_line_in_ranges(line, lx, selection));
                if (take) {
                    const double ordered = line.ordered_qty;
                    const double allocated = line.allocated_qty;
                    // Set only for a line that is short of stock and not in state 'B': ordered 10
                    // with 4 allocated gives -1, while 10 with 10 allocated gives 0. A result of 0
                    // from tplan_weight_vol drops the line.
                    const int use_allocated = ordered > allocated && line.line_state[0] != 'B' ? -1 : 0;
                    take = tplan_weight_vol(line, reinterpret_cast<char*>(&work), level == '1', use_allocated) != 0;
                }
                if (take) {
                    taken_any = true;
                    // Two lines with 40 and 25.5 in slot 0 leave 65.5 there.
                    for (int slot = 0; slot < 2; ++slot)
                        tplan_detail_set_quantity(order_detail, slot, tplan_detail_quantity(order_detail, slot) +
                                                                        tplan_detail_quantity(work, slot));
                    if (level == '1') {
                        // The row is filled before put_detail, which takes its key from it. The
                        // "A" given here stands only when no row exists under that key yet.
                        tplan_details_fill("A", order.c_str(), hx, &line, batch_no.c_str(),
                                           reinterpret_cast<char*>(&work));
                        put_detail(work, run_list);
                        work = optrnsd_row{};
                        field_set(lx.planning_status, "1");
                        rewrite_line(line, lx);
                        if (newly_marked && customer_tp) tplan_order_tp_write(line_key.c_str(), *customer_tp);
                    } else if (newly_marked) {
                        // At level '0' a line is rewritten only when its blank planning_required
                        // has just become 'Y'; lines that already carried the mark are left as
                        // they are.
                        field_set(lx.planning_status, "1");
                        rewrite_line(line, lx);
                    }
                }
                // Cleared for taken and refused lines alike, so that no quantity of this line runs
                // into the next one. The unlock likewise covers lines that were not rewritten.
                work = optrnsd_row{};
                FileUnlock(OPDET_FILE, LOCK_SLOT);
            }
        }
        FXMarkColumns(OPDET_FILE, -1);
        ok = FileReadx(OPDET_FILE, READ_SLOT, -1, 'N', 1, key, 0, &scan, &scan_x, 0, 0, 0) != 0;
    }
    // The order's row can be written only now, when the sums are complete. put_detail may change
    // the action to 'C', so it gets a copy and the caller's order_detail stays as filled.
    if (level == '0' && taken_any) {
        tplan_details_fill("A", order.c_str(), hx, nullptr, batch_no.c_str(), reinterpret_cast<char*>(&order_detail));
        optrnsd_row copy = order_detail;
        put_detail(copy, run_list);
    }
    return taken_any ? -1 : 0;
}

tplan_build_result tplan_batch_build(tpexpb_row& batch, const tplan_selection& selection, int mode) {
    tplan_build_result result;
    const long plan_date = batch.plan_date;
    const long window_end = tplan_window_end(plan_date);
    const int max_length = tplan_max_order_length("11");
    dbi_transaction transaction;
    openform(PROGRESS_FORM);
    tplan_run_list run_list;
    // A new batch keeps no run list, so its print marks no rows.
    tplan_run_list* list = mode == 0 ? &run_list : nullptr;

    // The defaults go into a copy, which leaves the caller's selection unchanged. Priorities 0 and
    // 12 become 1 and 9, but limits in the wrong order, such as 7 to 3, are not swapped and match
    // nothing.
    tplan_selection s = selection;
    if (rtrim(s.status.from).empty()) s.status.from = "1";
    if (rtrim(s.status.to).empty()) s.status.to = "6";
    if (s.priority_from < 1 || s.priority_from > 9) s.priority_from = 1;
    if (s.priority_to < 1 || s.priority_to > 9) s.priority_to = 9;
    const bool ship_date = syskey_yes("OPSHIPDATE", "00") != 0;

    char key[RECORD_KEY_MAX + 1] = {};
    // The scan starts at the lower order number, or at the next header when that one is not on
    // file. It ends at the first number outside the range, so it relies on headers arriving in
    // order-number sequence.
    std::snprintf(key, sizeof key, "%s", s.order.from.c_str());
    ophead_row scan{};
    ophead_x scan_x{};
    FXMarkColumns(OPHEAD_FILE, -1);
    bool ok = FileReadx(OPHEAD_FILE, READ_SLOT, -1, 'D', 1, key, 0, &scan, &scan_x, 0, 0, 0) != 0;
    if (!ok) {
        FXMarkColumns(OPHEAD_FILE, -1);
        ok = FileReadx(OPHEAD_FILE, READ_SLOT, -1, 'N', 1, key, 0, &scan, &scan_x, 0, 0, 0) != 0;
    }
    while (ok && tplan_in_range(text(scan.order_number), s.order)) {
        const std::string order = text(scan.order_number);
        ophead_row h{};
        ophead_x hx{};
        // Only the number is taken from the scanned header; the tests use the locked copy. A
        // header that cannot be locked is passed over.
        if (lock_header(order, h, hx)) {
            const char level = hx.planning_level[0];
            // With OPSHIPDATE an order not at level '0' gets the planning date itself, which
            // always starts the window, and its lines are then tested by ship date. Otherwise
            // date_required counts: for a window of days 1000 to 1003, day 1002 passes and day
            // 1004 does not.
            const long date = ship_date && level != '0' ? plan_date : day_of(text(h.date_required));
            if (tplan_order_in_ranges(h, hx, s, date) && static_cast<int>(order.size()) <= max_length &&
                date >= plan_date && date <= window_end) {
                slcsttp_row customer_tp{};
                bool from_customer = false;
                bool defaulted = false;
                bool go = true;
                if (level == '\0' || level == ' ') {
                    if (tplan_customer_defaults(text(h.customer).c_str(), customer_tp)) {
                        // A header without a level borrows the customer's, two characters at
                        // offset 142. The change stays in memory until the header is rewritten, so
                        // an order from which no line is taken keeps its blank level.
                        field_set(hx.planning_level, field_text(raw(&customer_tp) + 142, 2));
                        from_customer = true;
                        defaulted = true;
                    } else {
                        go = false;
                    }
                } else if (level == '0') {
                    defaulted = true;
                }
                const char now_level = hx.planning_level[0];
                const char order_status = hx.planning_status[0];
                // At level '0' the header's status speaks for the whole order, which must still be
                // unplanned. At level '1' each line has its own status, so an order taken before
                // is visited again for lines still open.
                if (go && ((now_level == '0' && (order_status == '\0' || order_status == ' ' || order_status == '0')) ||
                           now_level == '1')) {
                    optrnsd_row order_detail{};
                    if (tplan_order_add_lines(order.c_str(), hx, batch, s, defaulted, from_customer ? &customer_tp : nullptr,
                                              order_detail, "", list)) {
                        // The order is counted, and its header rewritten with status '1', only
                        // when at least one line was taken.
                        ++result.orders;
                        result.total0 += tplan_detail_quantity(order_detail, 0);
                        result.total1 += tplan_detail_quantity(order_detail, 1);
                        field_set(hx.planning_status, "1");
                        rewrite_header(h, hx);
                        if (from_customer) tplan_order_tp_write(tplan_line_key(order.c_str(), "").c_str(), customer_tp);
                    }
                }
            }
            // The progress form moves on for each header locked, taken or not, while the count
            // shows the taken ones only.
            char count[16];
            std::snprintf(count, sizeof count, "%d", result.orders);
            putfield(PROGRESS_FORM, "selected", count);
            putfield(PROGRESS_FORM, "order_no", order);
            flushscr();
            FileUnlock(OPHEAD_FILE, LOCK_SLOT);
        }
        FXMarkColumns(OPHEAD_FILE, -1);
        ok = FileReadx(OPHEAD_FILE, READ_SLOT, -1, 'N', 1, key, 0, &scan, &scan_x, 0, 0, 0) != 0;
    }

    if (result.orders == 0) {
        fpopmsg("no_items_selected");
    } else {
        const char status = batch.status[0];
        // A planned batch ('2') that receives more orders has to be planned again and becomes '3'.
        // Statuses '1' and '3' stay as they are.
        if (status == '\0' || status == ' ' || status == '0') field_set(batch.status, "0");
        else if (status == '2') field_set(batch.status, "3");
        batch.plan_day = weekday(plan_date) + 1;
        const bool written = mode == -1 ? FileWrite(TPBATCH_FILE, LOCK_SLOT, &batch, 0) != 0
                                        : FileRewrite(TPBATCH_FILE, LOCK_SLOT, &batch) != 0;
        // errcode is saved at once, because the unlock, the abort and the form calls that follow
        // may change it before the message shows it.
        const int write_status = errcode;
        if (mode != -1) FileUnlock(TPBATCH_FILE, LOCK_SLOT);
        if (!written) {
            // Nothing of the build may stand without its batch record.
            transaction.abort();
            closform(PROGRESS_FORM);
            fpopmsg("batch_write_failed", batch_number_of(batch), write_status);
            // The empty result tells the caller that no orders were taken, although the loop had
            // counted some.
            return tplan_build_result{};
        }
        // The print and the log line run before the commit, so the members are read inside the
        // open transaction. A spool that cannot be opened only brings up its message; the batch is
        // still committed.
        tplan_print_batch(batch, mode, mode == 0, list);
        tplan_log_batch_info(batch, result.orders, result.total0, result.total1);
    }
    transaction.commit();
    closform(PROGRESS_FORM);
    return result;
}
