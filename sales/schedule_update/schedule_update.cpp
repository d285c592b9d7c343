// The scheduled-order update of invoiced orders and of consolidated
// invoices.
#include "sales/schedule_update/schedule_update.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "sales/invoice_run/invoice_run_context.h"

namespace {

// The two keys nest. For a call-off key ABCDEFGHIJKLMNOPQRSTU the detail key is ABCDEFGHIJKLMNOPQR
// and the header key ABCDEFGHIJKLMNO, so call-offs that share a detail also share its header.
constexpr int HEADER_KEY = 15;  // a call-off's first 15 characters: its schedule header
constexpr int DETAIL_KEY = 18;  // its first 18: its schedule detail

// A decimals count outside 0 to 9 falls back to 2: 12.5 with -1 gives 12.50, with 3 it gives
// 12.500.
std::string number_text(double value, int decimals) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*f", decimals < 0 || decimals > 9 ? 2 : decimals, value);
    return text;
}

// The log line of one error.
void log_error(const std::string& text) {
    sysopen();
    useprint("so_sys_form");
    printfld("sys_error", "error_field", text);
    endprint("so_sys_form");
    sysclose();
}

// The part of the order number before its first "/".
std::string base_order(std::string_view order) {
    // 12345/2 gives 12345; a number without a slash comes back whole.
    const size_t slash = order.find('/');
    return std::string(slash == std::string_view::npos ? order : order.substr(0, slash));
}

// The keys of the call-off rows whose sales order reference is ref.
std::vector<std::string> calloffs_of(int handle, const std::string& ref) {
    // The keys are gathered before any row is changed, because so_update_lines may replace the
    // order reference, the very field this walk follows. Rewriting during the walk could move a
    // row away from under it.
    std::vector<std::string> keys;
    char key[RECORD_KEY_MAX + 1] = {};
    // The reference is padded with spaces, or cut, to 10 characters to make the search key.
    std::snprintf(key, sizeof key, "%-10.10s", ref.c_str());
    sosdet_row row{};
    int status = ARead(handle, DBI_EQUAL, key, 2, 0, &row, sizeof row);
    // When the exact read fails, the next row is tried instead; the comparison in the loop then
    // decides whether it belongs to ref. An order with no call-offs gives an empty list.
    if (status < 0) status = ARead(handle, DBI_NEXT, key, 2, 0, &row, sizeof row);
    for (; status >= 0; status = ARead(handle, DBI_NEXT, key, 2, 0, &row, sizeof row)) {
        if (rtrim(field_text(row.order_reference)) != ref) break;
        keys.emplace_back(field_text(row.calloff_key));
    }
    return keys;
}

// A locked read of key 1 that waits for a row another user holds: a clerk
// is shown popup (with the key) before each new try; a run without one
// waits a second between tries and gives up after about a minute with
// the pop-up's text in the run log. The status.
int read_waiting(int handle, const std::string& key_text, void* row, int length, const char* popup) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", key_text.c_str());
    row_lock_policy policy;
    policy.popup = popup;
    policy.popup_text = key_text.c_str();
    // A lock that is given up on is logged here, which is why the caller can leave LOCKED out of
    // its own logging.
    policy.give_up = [&] { log_error(fmsg(popup, key_text)); };
    return wait_for_row_lock([&] { return ARead(handle, DBI_EQUAL, key, 1, 1, row, length); }, policy);
}

}  // namespace

void so_log_missing(std::string_view key, const char* table_text) {
    // table_text is itself a message name, so it is looked up first and its text put into
    // so_missing.
    log_error(fmsg("so_missing", std::string(rtrim(key)), fmsg(table_text)));
}

// Takes the current errcode, so call it straight after the failed read, before another database
// call can change it.
void so_log_read_error(const char* table_text) { log_error(fmsg("so_read_error", fmsg(table_text), errcode)); }

void so_report_line(const ophead_row& order, const opdet_row& line, int qty_decimals, const sosdet_row& calloff,
                    const sodet_row& detail, const sohead_row& header) {
    sysopen();
    useprint("so_update_report");
    printfld("report_detail1", "wh", std::string(rtrim(field_text(detail.warehouse))), "prod",
             std::string(rtrim(field_text(detail.product))), "desc", std::string(rtrim(field_text(detail.description))),
             "ord_no", std::string(rtrim(field_text(calloff.order_reference))), "req_qty",
             number_text(calloff.required_qty, qty_decimals), "desp_qty", number_text(line.despatched_qty, qty_decimals),
             "desp_date", std::string(rtrim(field_text(order.date_despatched))), "sch_ref_no",
             std::string(rtrim(field_text(header.schedule_ref))), "del_pnt_code",
             std::string(rtrim(field_text(calloff.delivery_point))), "inv_no",
             std::string(rtrim(field_text(order.reserved_354, sizeof order.reserved_354))));
    endprint("so_update_report");
    sysclose();
}

void so_update_lines(const ophead_row& order, int qty_decimals, int line_handle, sosdet_row& calloff,
                     sodet_row& detail, sohead_row& header, int by_order) {
    const std::string order_no(rtrim(field_text(order.order_number)));
    const std::string warehouse(rtrim(field_text(detail.warehouse)));
    const std::string product(rtrim(field_text(detail.product)));
    // These sums cover this order's matching lines alone. If no line matches they stay 0, and the
    // row is still marked invoiced and the last-despatch figures become 0.
    double despatched = 0, net_values = 0, values = 0;
    opdet_row line{};
    opdet_x line_x{};
    for (int after = 0; opdet_next(line_handle, order_no.c_str(), after, line, line_x);) {
        // Must come before the continue below: a skipped line that did not move after forward
        // would be fetched again without end.
        after = opdet_line_number(line);
        if (rtrim(field_text(line.warehouse)) != warehouse || rtrim(field_text(line.product)) != product) continue;
        so_report_line(order, line, qty_decimals, calloff, detail, header);
        despatched += line.despatched_qty;
        net_values += line.net_value;
        // The schedule's value of a line is its field at 523.
        values += line.sell_despatched_qty;
    }
    const std::string date(rtrim(field_text(order.date_despatched)));
    calloff.invoiced_value += values;
    field_set(calloff.status, "I");
    std::memcpy(calloff.invoice_date, order.invoice_date, sizeof calloff.invoice_date);
    // Otherwise the row takes the invoice number and is no longer found under the order number. By
    // order the reference stays, so a later invoice, say 12345/2 after 12345/1, finds the same row
    // again.
    if (!by_order)
        field_set(calloff.order_reference, rtrim(field_text(order.reserved_354, sizeof order.reserved_354)));
    field_set(detail.last_despatch, date);
    // Totals grow while the last_ fields are replaced. With a total of 20 and matching lines of 4
    // and 6, the total becomes 30 and last_despatched 10.
    detail.despatched_total += despatched;
    detail.net_value_total += net_values;
    detail.value_total += values;
    detail.last_despatched = despatched;
    detail.last_value = values;
    field_set(header.last_despatch, date);
}

int so_update_schedule(const ophead_row& order, int qty_decimals, const so_tables& t, int by_order) {
    app_context_scope app("op", "schedule_update", 10);
    const std::string order_no(rtrim(field_text(order.order_number)));
    // By order, 12345/2 looks for call-offs under 12345, but so_update_lines still reads the order
    // lines of 12345/2.
    const std::string ref = by_order ? base_order(order_no) : order_no;
    for (const std::string& key : calloffs_of(t.calloffs, ref)) {
        sosdet_row calloff{};
        if (read_waiting(t.calloffs, key, &calloff, sizeof calloff, "calloff_lock") < 0) {
            if (errcode != LOCKED) so_log_read_error("ss_file");
            continue;
        }
        // The status is tested on the locked copy, so it cannot change between this test and the
        // rewrite.
        const char status = calloff.status[0];
        if (!(status == 'O' || (by_order && status == 'I'))) {
            dbi_unlock(t.calloffs, 0);
            so_log_missing(order_no, "ss_file");
            // Call-offs handled earlier in the loop have already been rewritten by now; the rest
            // are not reached.
            return 0;
        }
        char detail_key[RECORD_KEY_MAX + 1] = {};
        // The buffer starts zeroed, so the copied prefix is terminated.
        std::memcpy(detail_key, calloff.calloff_key, DETAIL_KEY);
        sodet_row detail{};
        if (read_waiting(t.details, detail_key, &detail, sizeof detail, "sched_lock") < 0) {
            if (errcode == MISSING)
                so_log_missing(detail_key, "sd_file");
            else
                so_log_read_error("sd_file");
            // Each early way out releases the locks taken so far, since the loop moves on to other
            // rows.
            dbi_unlock(t.calloffs, 0);
            continue;
        }
        char header_key[RECORD_KEY_MAX + 1] = {};
        std::memcpy(header_key, calloff.calloff_key, HEADER_KEY);
        sohead_row header{};
        if (read_waiting(t.header, header_key, &header, sizeof header, "sched_lock") < 0) {
            if (errcode == MISSING)
                so_log_missing(header_key, "sh_file");
            else
                so_log_read_error("sh_file");
            dbi_unlock(t.details, 0);
            dbi_unlock(t.calloffs, 0);
            continue;
        }
        so_update_lines(order, qty_decimals, t.lines, calloff, detail, header, by_order);
        // The first failed rewrite stops the ones after it, so errcode still belongs to that
        // failure.
        const bool written = ARewrite(t.header, &header, sizeof header, 0) >= 0 &&
                             ARewrite(t.details, &detail, sizeof detail, 0) >= 0 &&
                             ARewrite(t.calloffs, &calloff, sizeof calloff, 0) >= 0;
        // Kept before the unlocks, which may set errcode themselves.
        const int status_written = errcode;
        dbi_unlock(t.header, 0);
        dbi_unlock(t.details, 0);
        dbi_unlock(t.calloffs, 0);
        if (!written) {
            log_error(fmsg("so_write_error", std::string(rtrim(key)), status_written));
            return 0;
        }
    }
    // Also the result when the order has no call-offs at all, as for an ordinary order.
    return -1;
}

int so_open_order_header(const ophead_row& invoice, int qty_decimals, const so_tables& t, int by_order) {
    char path[512];
    buildpath(path, "OPFILESDD", "ophead.m");
    dbi_handle headers;
    AOpen(path, nullptr, 0, headers.out(), 0, 0);
    const std::string invoice_no(rtrim(field_text(invoice.order_number)));
    // Source orders already taken. Lines from A, A and B update A once and B once; a second pass
    // over A would go through all its lines again, since so_update_lines reads the whole order.
    std::set<std::string> updated;
    int result = -1;
    opdet_row line{};
    opdet_x line_x{};
    // The updates inside this loop read other orders through the same t.lines handle, so each step
    // passes the invoice number and the last line number again.
    for (int after = 0; opdet_next(t.lines, invoice_no.c_str(), after, line, line_x);) {
        after = opdet_line_number(line);
        if (line.line_type[0] != 'P' && line.line_type[0] != 'S') continue;
        const std::string source(rtrim(field_text(line.source_order)));
        // Ends the walk: the invoice's own update gives the result and later lines are not looked
        // at.
        if (source.empty()) return so_update_schedule(invoice, qty_decimals, t, by_order);
        if (!updated.insert(source).second) continue;
        ophead_row order{};
        ophead_x order_x{};
        if (!headers.ok() || !ophead_read(headers.get(), source.c_str(), 0, order, order_x)) continue;
        // Changes the copy in memory, so that the report and the call-off reference carry the
        // invoice's number. The despatch and invoice dates remain those of the source order.
        std::memcpy(order.reserved_354, invoice.reserved_354, sizeof order.reserved_354);
        // One failure fixes the result at 0, but the remaining source orders are still updated.
        if (so_update_schedule(order, qty_decimals, t, by_order) == 0) result = 0;
    }
    return result;
}

int so_schedule_service(invoice_run_context& ctx) {
    so_tables t;
    t.lines = ctx.opdet_handle;
    t.header = ctx.schedule_handle;
    // The names cross over here: the run's schedule line handle serves the details, and its
    // schedule detail handle the call-offs. Swapping them would read the wrong tables.
    t.details = ctx.schedule_line_handle;
    t.calloffs = ctx.schedule_detail_handle;
    if (ctx.order_header.status[0] == 'C')
        return so_open_order_header(ctx.order_header, ctx.stock_qty_decimals, t, ctx.so_invoice_by_order);
    return so_update_schedule(ctx.order_header, ctx.stock_qty_decimals, t, ctx.so_invoice_by_order);
}
