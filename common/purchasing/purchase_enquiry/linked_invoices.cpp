/*
 * Shows the invoice lines matched to one purchase order, page by page. The entry function pads the
 * order number, opens the form to learn how many rows it has, reads the order header and then all
 * matching lines into memory, and from there just redraws pages as keys arrive. Totals are worked
 * out once over the whole list, while invoice headers are read again whenever a line is drawn. The
 * reads and drawing share one enquiry struct, and the page arithmetic relies on its row count
 * being above zero, which is checked before anything is loaded.
 */
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/form_defs.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/dir_table.h"
#include "tables/purchase_invoices.h"
#include "tables/purchase_orders.h"

namespace {

constexpr const char* kModule = "pq";
constexpr const char* kApplication = "linked_enquiry";
constexpr const char* kForm = "invoice";
// The order header keeps the date of its last goods receipt as a date text
// in the span after its exchange rate, which its layout leaves unnamed.
constexpr size_t kOrderLastReceipt = 270;
constexpr size_t kDateWidth = 10;
// These two checks stop the build if the header layout moves, because the date is reached by byte
// offset and a shifted layout would otherwise yield bytes of another field.
static_assert(offsetof(pohead_row, exchange_rate) + sizeof(double) == kOrderLastReceipt);
static_assert(kOrderLastReceipt + kDateWidth <= offsetof(pohead_row, mrp_flag));
constexpr int kDefaultValueWidth = 20;
constexpr int kValueDecimals = 2;

constexpr int KEY_F1 = 1;
constexpr int KEY_F3 = 3;
constexpr int KEY_F6 = 6;

using line_row = poinvd_row;

// The text of a field without its trailing blanks.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
// Takes the width from the array type, so a fixed-width field that has no terminating zero is not
// read past its end.
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return text_of(field, N);
}

// Quantity times price, or the stored value for a line whose value was
// entered as a value.
double line_value(const line_row& line, bool foreign) {
    // For a flagged line the price plays no part: quantity 1 at price 999 with a stored value of
    // 7.25 counts as 7.25.
    if (line.value_flag[0] == 'N') return foreign ? line.foreign_value : line.value;
    return line.qty_invoiced * (foreign ? line.foreign_price : line.price);
}

// State of one run. A table that did not open is not fatal: without lines the list stays empty,
// without heads the lines show their own fields, and without orders the last receipt stays blank.
struct enquiry {
    std::string order;  // "%-10.10s"
    dir_table lines{"POFILESDD", "poinvd.m", 0, 0};
    dir_table heads{"POFILESDD", "poinvh.m", 0, 0};
    dir_table orders{"POFILESDD", "pohead.m", 0, 0};
    std::vector<line_row> found;  // in the order of the order line
    // Form rows are counted from first_row, whereas found is indexed from 0.
    int first_row = 1, rows = 0;
    int shown = 0;  // lines shown before the current page
    std::string last_receipt;
    char qty_format[16] = "%10.0f";
    int value_width = kDefaultValueWidth;
};

// Collects the order's lines through key 2, relying on that key keeping the lines of one order
// together.
void load_lines(enquiry& e) {
    if (!e.lines.ok()) return;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", e.order.c_str());
    line_row row{};
    int status = ARead(e.lines.handle, DBI_EQUAL, key, 2, 0, &row, sizeof row);
    // The key holds just the order number, so when the equal read finds nothing the next record in
    // key order is taken; the loop condition then decides whether it still belongs to this order.
    if (status < 0) status = ARead(e.lines.handle, DBI_NEXT, key, 2, 0, &row, sizeof row);
    // Both sides are ten characters with their blanks, so PO7 does not also collect the lines of
    // PO70.
    while (status >= 0 && std::string_view(row.order_no, sizeof row.order_no) == e.order) {
        e.found.push_back(row);
        status = ARead(e.lines.handle, DBI_NEXT, key, 2, 0, &row, sizeof row);
    }
}

void show_totals(const enquiry& e) {
    double total = 0, total_foreign = 0;
    for (const line_row& line : e.found) {
        total += line_value(line, false);
        total_foreign += line_value(line, true);
    }
    const int count = static_cast<int>(e.found.size());
    // An order without lines still has its one empty page.
    const int pages = std::max(1, (count - 1) / e.rows + 1);
    char text[32];
    std::snprintf(text, sizeof text, "%2d", pages);
    putfield(kForm, "page_of", text);
    std::snprintf(text, sizeof text, "%20.5f", total_foreign);
    putfield(kForm, "total_fvalue", text);
    std::snprintf(text, sizeof text, "%20.5f", total);
    putfield(kForm, "total_value", text);
}

// The order here must match the texts built in show_line, since the two lists are paired by index.
const char* const kRowFields[] = {"line_no", "supplier",  "invoice_no", "description", "our_reference",
                                  "invoice_date", "status", "next_id", "product", "quantity", "unit",
                                  "line_value", "exchange_rate"};

void show_line(const enquiry& e, int r, const line_row& line) {
    char key[RECORD_KEY_MAX + 1] = {};
    // The precisions bound the reads of the two fixed-width fields and build the header key from
    // supplier and invoice number.
    std::snprintf(key, sizeof key, "%.8s%.10s", line.supplier_no, line.invoice_no);
    poinvh_row head{};
    const bool has_head = e.heads.ok() && ARead(e.heads.handle, DBI_EQUAL, key, 1, 0, &head, sizeof head) >= 0;
    const std::string currency = has_head ? text_of(head.currency_code) : "";
    int decimals = kValueDecimals;
    char rate[32] = "";
    // A currency on the header switches the line to its foreign value, the currency's decimals and
    // a rate. Without a header or a currency code the local value is shown with two decimals and
    // the rate stays empty.
    if (!currency.empty()) {
        char code[4] = {};
        std::snprintf(code, sizeof code, "%s", currency.c_str());
        if (curr_cached(code)) decimals = curr_decimals(code);
        std::snprintf(rate, sizeof rate, "%12.6f", head.exchange_rate);
    }
    char quantity[64], value[64];
    std::snprintf(quantity, sizeof quantity, e.qty_format, line.qty_invoiced);
    std::snprintf(value, sizeof value, "%*.*f", e.value_width, decimals, line_value(line, !currency.empty()));
    // Header fields win over the line's copies when the header was found. The order's last receipt
    // stands in for the invoice date of a line without one.
    const std::string texts[] = {
        text_of(line.line_no),
        text_of(has_head ? head.supplier_no : line.supplier_no, sizeof line.supplier_no),
        text_of(has_head ? head.invoice_no : line.invoice_no, sizeof line.invoice_no),
        text_of(line.description),
        has_head ? text_of(head.our_reference) : text_of(line.our_reference),
        has_head ? text_of(head.invoice_date) : e.last_receipt,
        has_head ? text_of(head.status) : text_of(line.status),
        has_head ? text_of(head.next_id) : text_of(line.next_id),
        text_of(line.product),
        quantity,
        text_of(line.unit_code),
        value,
        rate,
    };
    for (size_t f = 0; f < std::size(kRowFields); ++f) putarray(kForm, kRowFields[f], r, texts[f]);
}

// Shows the page that starts after the lines shown so far.
void show_page(enquiry& e) {
    // Clearing comes first because the last page may fill fewer rows, which would otherwise keep
    // lines of the page before.
    for (int r = e.first_row; r < e.first_row + e.rows; ++r)
        for (const char* field : kRowFields) putarray(kForm, field, r, "");
    putfield(kForm, "last_gr_date", e.last_receipt);
    char text[16];
    // The value of shown is a multiple of rows, so 5 lines shown on a 5-row form gives page 2.
    std::snprintf(text, sizeof text, "%2d", e.shown / e.rows + 1);
    putfield(kForm, "page_no", text);
    const int count = static_cast<int>(e.found.size());
    for (int i = 0; i < e.rows && e.shown + i < count; ++i) show_line(e, e.first_row + i, e.found[e.shown + i]);
}

void read_order(enquiry& e) {
    if (!e.orders.ok()) return;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", e.order.c_str());
    pohead_row head{};
    // An order that is not found leaves the receipt date empty, and the enquiry goes on.
    if (ARead(e.orders.handle, DBI_EQUAL, key, 1, 0, &head, sizeof head) >= 0)
        e.last_receipt = text_of(reinterpret_cast<const char*>(&head) + kOrderLastReceipt, kDateWidth);
}

int value_width() {
    const form_def* form = form_find(kModule, kApplication, kForm);
    const int f = form ? form->find("line_value") : -1;
    return f >= 0 && form->fields[static_cast<size_t>(f)].width > 0 ? form->fields[static_cast<size_t>(f)].width
                                                                     : kDefaultValueWidth;
}

}  // namespace

void linked_invoice_enquiry(const char* order) {
    enquiry e;
    char number[16];
    // Padding to ten characters fits the stored field; a null order becomes ten blanks.
    std::snprintf(number, sizeof number, "%-10.10s", order ? order : "");
    e.order = number;
    // The caller's forms and texts come back when the enquiry ends.
    saveapp();
    setapp(kModule, kApplication, 10);
    int last = 0;
    const int count = openform(kForm) == 0 ? arraylim("invoice_no", &e.first_row, &last) : -1;
    e.rows = count > 0 ? last - e.first_row + 1 : 0;
    // Rows of zero or less mean a form that did not open or has no invoice_no array. Ending here
    // also protects the divisions by rows further on.
    if (e.rows <= 0) {
        fpopmsg("screen_invalid");
        finish(0);
    }
    putfield(kForm, "order_prompt", fmsg("order_number"), "order_number", rtrim(e.order));
    // Builds a format such as "%10.3f" when STQTYDEC is 3. The clamp keeps the precision to one
    // digit, whatever the setting holds.
    std::snprintf(e.qty_format, sizeof e.qty_format, "%%10.%df", std::clamp(syskey_int("STQTYDEC", "00"), 0, 9));
    e.value_width = value_width();
    // The header and the lines must be read before the two show calls, which draw from what is in
    // memory.
    read_order(e);
    load_lines(e);
    show_totals(e);
    show_page(e);
    fkeys(fmsg("list_136"));
    for (;;) {
        allowkey({KEY_F1, KEY_F3, KEY_F6, 0});
        const int key = getkey();
        if (key == KEY_F1) break;
        if (key == KEY_F3) {
            e.shown = 0;
        } else if (key == KEY_F6) {
            e.shown += e.rows;
            // Going past the end wraps to the first page: with 6 lines and 5 rows, shown goes 0,
            // 5, then 10, which becomes 0. An empty order returns to 0 at once.
            if (e.shown >= static_cast<int>(e.found.size())) e.shown = 0;
        }
        show_page(e);
    }
    allowkey({0});
    closform(kForm);
    restapp();
}
