/*
 * Adds the order lines of one original line up into a single line, works out the page and row
 * where an original line stands, and gathers the rows its browse shows. The link records join
 * these: key 1 finds the record of an order line, key 2 the records sharing its original line. A
 * browse goes from the line's key to its original key and on to the sibling lines, reading the
 * header and section of each. Nothing is kept between calls; results go to the caller's arguments
 * or the line entry work area.
 */
#include "common/orders/original_orders/original_lines.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/orders/order_extras/order_extras.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_sections/order_sections.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/original_orders/original_orders.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"

namespace {

std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

bool read_line(int handle, const std::string& key, opdet_row& line, opdet_x& x) {
    return key.size() >= OO_LINE_KEY &&
           opdet_read(handle, key.substr(0, 10).c_str(), std::atoi(key.substr(10, 4).c_str()), 0, line, x);
}

void add(double& to, double value) { to += value; }

}  // namespace

// Parts with 2, 5 and 3 ordered give one line with 10 ordered. Without a record the answer is 0
// and only next_key is written, as blanks. first_key and next_key each need room for OO_LINE_KEY
// characters and the closing zero.
int oo_line_combine(const char* original_key, int oo_handle, int line_handle, opdet_row& combined, char* first_key,
                    char* next_key, char* back_ind, opdet_x& x) {
    const std::string key(field_text(original_key, OO_LINE_KEY));
    const auto rows = oo_rows_with_key(oo_handle, 2, key);
    std::snprintf(next_key, OO_LINE_KEY + 1, "%-14.14s", "");
    if (rows.empty()) return 0;
    double value = 0, weight = 0, vat = 0, ordered = 0, allocated = 0, despatched = 0, bundle = 0, sell_ordered = 0,
           sell_allocated = 0, sell_despatched = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        opdet_row line{};
        opdet_x lx{};
        const std::string line_key(field_text(rows[i].line_key));
        if (!read_line(line_handle, line_key, line, lx)) aborterr(fmsg("order_line_gone", trimmed(line_key)));
        // The first part supplies whatever is not summed, such as the product, warehouse and
        // extension columns. Its own amounts are replaced by the totals after the loop, so they
        // are not counted twice.
        if (i == 0) {
            combined = line;
            x = lx;
            std::snprintf(first_key, OO_LINE_KEY + 1, "%s", line_key.c_str());
        }
        add(value, static_cast<double>(line.net_value));
        add(weight, static_cast<double>(line.unit_weight));
        add(vat, static_cast<double>(line.vat_amount));
        add(ordered, static_cast<double>(line.ordered_qty));
        add(allocated, static_cast<double>(line.allocated_qty));
        add(despatched, static_cast<double>(line.despatched_qty));
        add(bundle, static_cast<double>(line.bundle_qty));
        if (static_cast<double>(line.bundle_qty) > 0) add(sell_ordered, static_cast<double>(line.sell_ordered_qty));
        add(sell_allocated, static_cast<double>(line.sell_allocated_qty));
        add(sell_despatched, static_cast<double>(line.sell_despatched_qty));
    }
    combined.net_value = value;
    combined.unit_weight = weight;
    combined.vat_amount = vat;
    combined.ordered_qty = ordered;
    combined.allocated_qty = allocated;
    combined.despatched_qty = despatched;
    combined.bundle_qty = bundle;
    // With no bundle quantity on any part nothing was summed for this field, and the first part's
    // value stands.
    if (bundle > 0) combined.sell_ordered_qty = sell_ordered;
    combined.sell_allocated_qty = sell_allocated;
    combined.sell_despatched_qty = sell_despatched;
    *back_ind = ' ';
    // The mark for a line in several parts is the first character of the message text, or a blank
    // when that text is empty.
    if (rows.size() > 1) {
        const std::string multiple = fmsg("oo_multiple");
        *back_ind = multiple.empty() ? ' ' : multiple[0];
    }
    // The next original line: the first row of key 2 past this one.
    char k[OO_KEY_BUFFER] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    oporigx_row next{};
    errcode_kept kept;
    int status = ARead(oo_handle, DBI_EQUAL, k, 2, 0, &next, sizeof next);
    // Each part has its own row under the same original key, so all are stepped over. Key 2 runs
    // on across orders: the key found may belong to another order, and next_key stays blank when
    // the rows run out.
    while (status >= 0 && trimmed(field_text(next.original_key)) == trimmed(key))
        status = ARead(oo_handle, DBI_NEXT, k, 2, 0, &next, sizeof next);
    if (status >= 0)
        std::snprintf(next_key, OO_LINE_KEY + 1, "%s", std::string(field_text(next.original_key)).c_str());
    return -1;
}

// An order without lines still has one page. With 8 lines to a page, 8 lines fill one page and 9
// need two. The first argument is not used.
int oo_page_count(const char*, int oo_handle, const char* order) {
    const int lines = oo_count_original_lines(oo_handle, order);
    return lines <= 0 ? 1 : (lines - 1) / OPPLUS_PAGE_LINES + 1;
}

void oo_line_context_init(line_entry_work& work, int oo_handle, const char* order) {
    work.page_total = oo_page_count("main", oo_handle, order);
    // Rows count from 0, so -1 stands for no row.
    work.read_row = -1;
    work.current_row = 0;
    work.page = 0;
    work.last_line = 0;
}

void oo_line_context_at(line_entry_work& work, int oo_handle, const char* order, int line_number) {
    work.page_total = oo_page_count("main", oo_handle, order);
    work.read_row = -1;
    if (line_number % OPPLUS_PAGE_LINES == 0) {
        work.current_row = OPPLUS_PAGE_LINES - 1;
        work.page = std::max(0, line_number / OPPLUS_PAGE_LINES - 1);
    } else {
        work.current_row = line_number % OPPLUS_PAGE_LINES - 1;
        work.page = line_number / OPPLUS_PAGE_LINES;
    }
    work.last_line = work.page * OPPLUS_PAGE_LINES;
}

// Gives -1 when the change may stand and 0 after the refusal message. changed is set to -1 for a
// permitted change but never cleared, so the caller must set it beforehand; it may be null. A line
// not on file is let through.
int oo_amend_check(int oo_handle, int line_handle, const char* line_key, const char* warehouse, const char* product,
                   int* changed) {
    opdet_row line{};
    opdet_x x{};
    if (!read_line(line_handle, std::string(field_text(line_key, OO_LINE_KEY)), line, x)) return -1;
    if (trimmed(field_text(line.warehouse)) == trimmed(warehouse ? warehouse : "") &&
        trimmed(field_text(line.product)) == trimmed(product ? product : ""))
        return -1;
    if (oo_line_multi_order(oo_handle, line_key)) {
        fpopmsg("oo_no_amend_m");
        return 0;
    }
    if (changed) *changed = -1;
    return -1;
}

// Any part of the original line may be given, as its record leads to all the others. A line
// without a record ends the program, so ask oo_original_browse_wanted first: it answers false for
// such a line.
std::vector<oo_browse_row> oo_original_browse_rows(int oo_handle, int sect_handle, const char* line_key) {
    std::vector<oo_browse_row> out;
    const auto own = oo_rows_with_key(oo_handle, 1, std::string(field_text(line_key, OO_LINE_KEY)));
    if (own.empty()) aborterr(fmsg("no_oo_order", trimmed(field_text(line_key, OO_LINE_KEY))));
    const auto rows = oo_rows_with_key(oo_handle, 2, std::string(field_text(own[0].original_key)));
    if (rows.empty()) aborterr(fmsg("no_oo_order", trimmed(field_text(own[0].original_key))));
    for (const oporigx_row& r : rows) {
        const std::string key(field_text(r.line_key));
        const std::string order = key.substr(0, 10);
        ophead_row header{};
        ophead_x hx{};
        if (!ophead_read(-1, order.c_str(), 0, header, hx)) aborterr(fmsg("oo_gone", trimmed(order)));
        opdet_row line{};
        opdet_x x{};
        read_line(-1, key, line, x);
        oo_browse_row row;
        const int suffix = order_suffix_len(order.c_str());
        // "ORD1/2" gives 2 and "ORD1" gives 0. Being a number, suffix 10 sorts after 2, which it
        // would not as text.
        row.despatch = suffix ? std::atoi(trimmed(order).substr(trimmed(order).size() - suffix).c_str()) : 0;
        const char s = header.status[0];
        // Statuses '1' to '6' show the required date, '7', 'D' and 'R' the despatch date, and the
        // rest, such as '8' and '9', the invoice date.
        row.date = std::string(field_text(s >= '1' && s <= '6'                    ? header.date_required
                                          : (s == '7' || s == 'D' || s == 'R') ? header.date_despatched
                                                                                 : header.invoice_date));
        row.status = std::string(field_text(header.status));
        row.line_key = key;
        row.ordered = static_cast<double>(line.ordered_qty);
        row.allocated = static_cast<double>(line.allocated_qty);
        row.despatched = static_cast<double>(line.despatched_qty);
        char code[SECT_CODE_SIZE] = {}, description[61] = {}, status[2] = {}, promise[9] = {}, due[9] = {},
             shipped[9] = {};
        if (sect_read_fields(sect_handle, r.section_key, code, description, status, promise, due, shipped)) {
            row.section = code;
            row.description = description;
            row.section_status = status;
            row.promise = promise;
            row.due = due;
            row.shipped = shipped;
        }
        out.push_back(row);
    }
    // The base order's 0 brings it to the top; rows with the same suffix keep their order from key
    // 2.
    std::stable_sort(out.begin(), out.end(),
                     [](const oo_browse_row& a, const oo_browse_row& b) { return a.despatch < b.despatch; });
    return out;
}

bool oo_original_browse_wanted(int oo_handle, const char* line_key) {
    const auto own = oo_rows_with_key(oo_handle, 1, std::string(field_text(line_key, OO_LINE_KEY)));
    if (own.empty()) return false;
    // Asked only after the record was found, so YES cannot open a browse for a line that has none.
    // Otherwise the line must lie on more than one order.
    if (upcase(trim(syskey_get("OPORIGBROW", "00"))) == "YES") return true;
    return oo_count_line_orders(oo_handle, own[0].original_key) > 1;
}
