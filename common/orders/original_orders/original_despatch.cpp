// The order headers that follow their lines when despatch and invoicing
// work on orders of an original order, and the last prices of a whole
// order.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "common/orders/last_prices/last_prices.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/original_orders/original_orders.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"

namespace {

// True when the switch is off; errcode is left as it was before the
// question either way.
bool originals_off() {
    const int before = errcode;
    const bool off = !using_da0282();
    errcode = before;
    return off;
}

std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

// Two quantities differ only when they are more than about 0.00000001 apart, whichever is the
// larger, so the rounding left by binary sums does not count. 10 and 10.000000001 are equal here;
// 3 and 2.9 are not.
bool qty_differs(double a, double b) { return a + 5e-11 - b > 1e-8 || b + 5e-11 - a > 1e-8; }

// Calls f for every line of order in key order until f answers false.
template <class F>
void each_line(const char* order, F f) {
    opdet_row line{};
    opdet_x x{};
    int after = 0;
    // The number of the line just read is where the next read goes on from; starting at 0 brings
    // the lowest line first.
    while (opdet_next(-1, order, after, line, x)) {
        if (!f(line)) return;
        after = opdet_line_number(line);
    }
}

// An order is open until invoiced ('8'), or for type 'T' until 'R'.
bool order_open(const ophead_row& h) {
    if (h.reserved_366[0] == 'T') return h.status[0] != 'R';
    // The status is compared as a character, so '9' and letters such as 'D' count as no longer
    // open, just as '8' does.
    return h.status[0] < '8';
}

}  // namespace

// Works the order's status out from its lines into the caller's status byte and writes no record.
// Lines of type 'C' do not count. Lines with 5 allocated and 5 despatched, and 3 and 3, give '7';
// if the second had 2 despatched, the status would stay as it came in.
void oo_order_line_scan(const char* order, char type_flag, char* status) {
    if (originals_off()) return;
    errcode_kept kept;
    int counted = 0;
    bool agree = true;
    each_line(order, [&](const opdet_row& line) {
        if (line.line_type[0] == 'C') return true;
        ++counted;
        if (qty_differs(static_cast<double>(line.allocated_qty), static_cast<double>(line.despatched_qty))) {
            agree = false;
            return false;
        }
        return true;
    });
    // This case must come first: agree is still true when no line was counted, and an empty order
    // would otherwise take the status of a despatched one.
    if (counted == 0) {
        status[0] = '9';
    } else if (type_flag == 'T' && agree) {
        // The two tests run one after the other, so '6' passes through 'D' to 'R' in a single
        // call. Any status but '6' and 'D' stays as it is.
        if (status[0] == '6') status[0] = 'D';
        if (status[0] == 'D') status[0] = 'R';
    } else if (agree) {
        status[0] = '7';
    }
}

// Sets the order's header to '9' once no line is left on it. Unlike the line scan, a line of type
// 'C' is enough here to keep the order.
int oo_derived_header_update(const char* order) {
    if (originals_off()) return 0;
    ophead_row header{};
    ophead_x x{};
    row_lock_policy wait;
    wait.give_up = [&] { runlog_write(fmsg("oo_locked", trimmed(order))); };
    // The header is read for update before the lines are looked at, so the status is decided and
    // rewritten under the same lock.
    wait_for_row_lock([&] { ophead_read(-1, order, 1, header, x); return errcode; }, wait);
    if (errcode < 0) aborterr(fmsg("oo_desp_gone", trimmed(order)));
    bool any = false;
    each_line(order, [&](const opdet_row&) {
        any = true;
        return false;
    });
    if (!any) {
        header.status[0] = '9';
        if (!ophead_rewrite(-1, header, x)) aborterr(fmsg("oo_desp_gone", trimmed(order)));
        audit_sop_create(OPHEAD_FILE, reinterpret_cast<const char*>(&header));
    }
    // Reached with or without a rewrite, so that the header does not stay locked when the order
    // still has lines.
    return dbi_unlock(FileOpen(OPHEAD_FILE, 1), 0);
}

// Closes the base order of the given order's family when none of its derived orders is found open
// and the base itself keeps no line other than type 'C'. The answer is -1 only when the header was
// rewritten; every other way out gives 0.
int oo_invoice_update(const char* order) {
    if (originals_off()) return 0;
    const std::string base = oo_base_of(order);
    const int handle = FileOpen(OPORIGX_FILE, 1);
    std::set<std::string> seen;
    // The derived orders ("ORD1/1") sort after the base's own lines.
    for (const oporigx_row& r : oo_rows_with_key(handle, 1, trimmed(base), true)) {
        const std::string line_key(field_text(r.line_key));
        const std::string number = line_key.substr(0, 10);
        // A search on "ORD1" as a leading part also fits "ORD10", so the full ten characters of
        // the original order number decide.
        if (std::string(field_text(r.original_key)).substr(0, 10) != base) continue;
        if (number == base || trimmed(line_key) == trimmed(field_text(r.original_key))) continue;
        // A derived order has a record for each of its lines; the set lets its header be read
        // once.
        if (!seen.insert(number).second) continue;
        ophead_row derived{};
        ophead_x dx{};
        errcode_kept kept;
        if (ophead_read(-1, number.c_str(), 0, derived, dx) && order_open(derived)) return 0;
    }
    bool goods = false;
    each_line(base.c_str(), [&](const opdet_row& line) {
        // The walk stops at the first line that is not of type 'C', so goods cannot be reset by a
        // later one.
        goods = line.line_type[0] != 'C';
        return !goods;
    });
    if (goods) return 0;
    ophead_row header{};
    ophead_x x{};
    row_lock_policy wait;
    wait.popup = "oo_locked";
    wait.popup_text = base.c_str();
    wait.give_up = [&] { runlog_write(fmsg("oo_locked", trimmed(base))); };
    wait_for_row_lock([&] { ophead_read(-1, base.c_str(), 1, header, x); return errcode; }, wait);
    if (errcode < 0) return 0;
    // The header as it was must be handed to the audit before its fields change; the amended one
    // follows only after a successful rewrite.
    audit_sop_keep(0, OPHEAD_FILE, reinterpret_cast<const char*>(&header));
    header.status[0] = header.reserved_366[0] == 'T' ? 'R' : '8';
    gettime();
    field_set(header.date_despatched, sysdate);
    field_set(header.invoice_date, sysdate);
    const int ok = ophead_rewrite(-1, header, x);
    if (ok) audit_sop_amend(0, OPHEAD_FILE, reinterpret_cast<const char*>(&header));
    dbi_unlock(FileOpen(OPHEAD_FILE, 1), 0);
    return ok ? -1 : 0;
}

// Reads the lines from file, so they must be written before this is called. The answer is 1
// whether or not last prices are kept.
int last_price_update_order(const ophead_row& header) {
    if (!last_price_enabled()) return 1;
    each_line(std::string(field_text(header.order_number)).c_str(), [&](const opdet_row& line) {
        last_price_update(reinterpret_cast<const char*>(&header), reinterpret_cast<const char*>(&line));
        return true;
    });
    return 1;
}

// Only END, in upper or lower case, gives 0; an empty value gives 1.
int stalloc_lock_on() { return upcase(trim(syskey_get("OPSTALLOC", "00"))) != "END" ? 1 : 0; }
