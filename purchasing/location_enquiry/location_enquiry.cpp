// The location enquiry: loading the lines of the location, the pages in
// either sort, the search and the print.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "purchasing/location_enquiry/location_enquiry.h"
#include "purchasing/order_locations/order_locations.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_forms.h"
#include "records/screen_helpers/screen_helpers.h"
#include "tables/purchase_orders.h"
#include "tables/purchasing_order_locations.h"
#include "tables/requisitions.h"

namespace {

constexpr int PODET_FILE = 47;
constexpr int POREQD_FILE = 256;
constexpr int SLOT = 3;
// The layout number runs from 0 to 4 and wraps round, and each value must have a form, enquiry1 to
// enquiry5.
constexpr int LAYOUTS = 5;

// The width is passed in because it bounds the read of the field. Trailing blanks are dropped, so
// a blank field comes back empty and can be tested with empty().
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// One line of the enquiry with its product, description and account already looked up, so paging,
// sorting and printing need no more file reads.
struct entry {
    // Both keys are built from fixed-width parts, and the search compares their first ten
    // characters, so the number searched for must stay at the front.
    std::string key[2];  // sort 0: requisition, order, line; sort 1: order, document, line
    std::string requisition;
    std::string order;
    std::string product;
    std::string description;
    std::string account;
    bool by_value = false;
    double qty[3] = {};    // ordered, received, invoiced
    double value[3] = {};
};

// The state shared by loading, paging, search and print. The page number, skip and rows together
// pick the first entry shown, and sort picks the list they apply to.
struct enquiry {
    std::string location;
    // Both lists hold the same entries in a different order, so one page count serves both sorts.
    std::vector<entry> list[2];  // the entries in each sort
    int rows = 10;
    int page = 1;
    // Entries to pass over beyond the normal start of the page. The search sets it so that the
    // entry found lands on the top row.
    int skip = 0;
    int pages = 1;
    int sort = 0;
    int layout = 0;
    int qty_dp = 0, qty_width = 12;
    int value_dp = 0, value_width = 17;
};

std::string form_name(const enquiry& q) {
    return "enquiry" + std::to_string(q.layout + 1);
}

// Null, blank or any first character other than Y or y means that all lines are wanted.
bool outstanding_only(const char* flag) { return flag && (flag[0] == 'Y' || flag[0] == 'y'); }

// With the outstanding option, a row without an order number is always kept. For other rows both
// the received and the invoiced quantity must differ from the ordered one: 10 ordered, 4 received
// and 0 invoiced is kept.
bool listed(const polocros_row& row, bool outstanding) {
    if (!outstanding) return true;
    if (text_of(row.order_no, 14).empty()) return true;
    return row.received_qty != row.ordered_qty && row.invoiced_qty != row.ordered_qty;
}

entry entry_of(const polocros_row& row) {
    entry e;
    const std::string doc(row.doc_number, 10), line(row.doc_line, 4), order(row.order_no, 10);
    const bool requisition = row.kind == 'R';
    // An order with no requisition gets ten spaces in front, so it sorts ahead of the numbered
    // requisitions. Requisition R1 on order P7 gives R1 padded to ten, P7 padded to ten, then the
    // four-character line.
    e.key[0] = (requisition ? doc : std::string(10, ' ')) + (requisition ? order : doc) + line;
    e.key[1] = (requisition ? order : doc) + doc + std::string(row.order_line, 4);
    e.requisition = requisition ? text_of(row.doc_number, 10) : "";
    e.order = requisition ? text_of(row.order_no, 10) : text_of(row.doc_number, 10);
    // The buffer starts as zeros, so the fourteen bytes copied in below are followed by a
    // terminator.
    char key[RECORD_KEY_MAX + 1] = {};
    if (requisition) {
        std::memcpy(key, row.doc_number, 14);
        poreqd_row l{};
        // If the read fails, the product and description stay empty but the line is still listed
        // with its quantities and values.
        if (FileRead(POREQD_FILE, SLOT, 'D', 1, key, 0, &l, 0) && errcode >= 0) {
            e.product = text_of(l.product_code, sizeof l.product_code);
            e.description = text_of(l.description, sizeof l.description);
        }
        e.account = std::string(rtrim(ponl_line_account(std::string(row.doc_number, 14).c_str(), 'R')));
    } else {
        std::memcpy(key, row.order_no, 14);
        podet_row l{};
        if (FileRead(PODET_FILE, SLOT, 'D', 1, key, 0, &l, 0) && errcode >= 0) {
            e.product = text_of(l.product, sizeof l.product);
            e.description = text_of(l.description, sizeof l.description);
            // Stays false when the order line can't be read. When true, the page shows the
            // not-applicable text instead of an invoiced quantity.
            e.by_value = l.log_inv_by_qty[0] == 'N';
        }
        e.account = std::string(rtrim(ponl_line_account(std::string(row.order_no, 14).c_str(), 'O')));
    }
    e.qty[0] = row.ordered_qty;
    e.qty[1] = row.received_qty;
    e.qty[2] = row.invoiced_qty;
    e.value[0] = row.ordered_value;
    e.value[1] = row.received_value;
    e.value[2] = row.invoiced_value;
    return e;
}

// Needs q.rows to be set already, since the page count divides by it. Returns false when no line
// qualifies.
bool load(enquiry& q, bool outstanding) {
    char key[RECORD_KEY_MAX + 1];
    // The key is padded to ten characters, while the comparison in the loop uses the trimmed
    // location, so q.location must arrive without trailing blanks.
    std::snprintf(key, sizeof key, "%-10.10s", q.location.c_str());
    polocros_row row{};
    FileRead(POLOCROS_FILE, SLOT, 'D', 3, key, 0, &row, 0);
    bool ok = errcode >= 0;
    if (!ok) ok = FileRead(POLOCROS_FILE, SLOT, 'N', 3, key, 0, &row, 0) && errcode >= 0;
    std::vector<entry> all;
    // Reading stops at the first row of another location, which relies on this key order keeping
    // the rows of one location together.
    while (ok && text_of(row.location, 10) == q.location) {
        if (listed(row, outstanding)) all.push_back(entry_of(row));
        ok = FileRead(POLOCROS_FILE, SLOT, 'N', 3, key, 0, &row, 0) && errcode >= 0;
    }
    for (int s = 0; s < 2; ++s) {
        q.list[s] = all;
        // The sort is stable, so entries with equal keys stay in the order they were read.
        std::stable_sort(q.list[s].begin(), q.list[s].end(),
                         [s](const entry& a, const entry& b) { return a.key[s] < b.key[s]; });
    }
    // Rounds up to whole pages: with 10 rows, 20 entries give 19 / 10 + 1 = 2 pages and 21 give 3.
    q.pages = all.empty() ? 0 : (static_cast<int>(all.size()) - 1) / q.rows + 1;
    return !all.empty();
}

std::string qty_text(const enquiry& q, double v) {
    char t[48];
    // Left-aligned and padded to the width: with 2 decimals the width is 10, and 12.5 becomes
    // 12.50 followed by five spaces.
    std::snprintf(t, sizeof t, "%-*.*f", q.qty_width, q.qty_dp, v);
    return t;
}

std::string value_text(const enquiry& q, double v) {
    char t[48];
    std::snprintf(t, sizeof t, "%-*.*f", q.value_width, q.value_dp, v);
    return t;
}

void open_layout(enquiry& q) {
    const std::string form = form_name(q);
    openform(form);
    const int size = arraylim("primary_index");
    // The row count comes from the open form, so the form must be opened first. At least 1 is kept
    // because the paging sums divide by it.
    q.rows = size > 0 ? size : 1;
}

void show_page(const enquiry& q) {
    const std::string form = form_name(q);
    const char* cols[] = {"primary_index", "secondary_index", "qty_ordered", "qty_received", "qty_invoiced",
                          "value_ordered", "value_received", "value_invoiced", "product_code", "product_desc",
                          "gl_code"};
    // The layouts need not carry the same columns, so only those found on the current form are
    // cleared and filled.
    std::vector<const char*> present;
    for (const char* c : cols)
        if (field_enquiry_ok(form.c_str(), c)) present.push_back(c);
    // Every row is blanked first, as a short last page would otherwise keep lines from the page
    // before.
    for (int r = 1; r <= q.rows; ++r)
        for (const char* c : present) putarray(form, c, r, "");
    putfield(form, "location_code", q.location, "current_page", std::to_string(q.page), "total_pages",
             std::to_string(q.pages), "primary_index_text", fmsg(q.sort == 0 ? "requisition_text" : "po_number_text"),
             "secondary_index_text", fmsg(q.sort == 0 ? "po_number_text" : "requisition_text"));
    const std::vector<entry>& list = q.list[q.sort];
    // A zero-based index: page 3 with 10 rows and a skip of 3 starts at 23, the 24th entry.
    const size_t first = static_cast<size_t>((q.page - 1) * q.rows + q.skip);
    const std::string na = fmsg("not_applicable").substr(0, 17);
    for (int r = 1; r <= q.rows; ++r) {
        const size_t i = first + static_cast<size_t>(r - 1);
        if (i >= list.size()) break;
        const entry& e = list[i];
        auto put = [&](const char* c, const std::string& text) {
            for (const char* p : present)
                if (std::strcmp(p, c) == 0) putarray(form, c, r, text);
        };
        put("primary_index", q.sort == 0 ? e.requisition : e.order);
        put("secondary_index", q.sort == 0 ? e.order : e.requisition);
        put("qty_ordered", qty_text(q, e.qty[0]));
        put("qty_received", qty_text(q, e.qty[1]));
        put("qty_invoiced", e.by_value ? na : qty_text(q, e.qty[2]));
        put("value_ordered", value_text(q, e.value[0]));
        put("value_received", value_text(q, e.value[1]));
        put("value_invoiced", value_text(q, e.value[2]));
        put("product_code", e.product);
        put("product_desc", e.description);
        put("gl_code", e.account);
    }
}

// True when the page is to be shown again.
bool search(enquiry& q) {
    const std::string type = fmsg(q.sort == 0 ? "requisition_text" : "po_number_text");
    char wanted[16] = "";
    openform("reqpo_search");
    putfield("reqpo_search", "search_type", type);
    usefield(1, "search_key", 0, wanted, "S10");
    setkeys({{1, 1}, {9, 2}});
    fkeys(fnkey_prompt({"1", "9"}));
    const int key = newget(1);
    setkeys({});
    closform("reqpo_search");
    if (key != 9) return false;
    // A blank search goes back to the top of the list.
    if (trim(wanted).empty()) {
        q.page = 1;
        q.skip = 0;
        return true;
    }
    char k[16];
    // Padding to ten characters makes the match exact: 123 finds 123 but not 1234.
    std::snprintf(k, sizeof k, "%-10.10s", std::string(trim(wanted)).c_str());
    const std::vector<entry>& list = q.list[q.sort];
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].key[q.sort].compare(0, 10, k) != 0) continue;
        const int n = static_cast<int>(i) + 1;
        // For index 23 with 10 rows, n is 24, the page is 33 / 10 = 3 and the skip is 24 - 21 = 3,
        // which show_page turns back into index 23.
        q.page = (n + q.rows - 1) / q.rows;
        q.skip = n - ((q.page - 1) * q.rows + 1);
        return true;
    }
    fpopmsg("reqpo_not_found", type, std::string(trim(wanted)));
    return false;
}

// Prints the whole list in the current sort, whatever page is on the screen. Nothing is printed if
// the spool can't be opened.
void print(const enquiry& q) {
    const int spool = spoolopn(2, getprog());
    if (spool < 0) return;
    fkeys(fmsg("printing_in_progress"));
    useprint("enquiry_print");
    gettime();
    printfld("header", "location", q.location, "date", std::string(sysdate), "time", std::string(systime));
    printfld("line_header", "primary_index_text", fmsg(q.sort == 0 ? "requisition_text" : "po_number_text"),
             "secondary_index_text", fmsg(q.sort == 0 ? "po_number_text" : "requisition_text"));
    for (const entry& e : q.list[q.sort]) {
        printfld("line_data", "primary_index", q.sort == 0 ? e.requisition : e.order, "secondary_index",
                 q.sort == 0 ? e.order : e.requisition, "qty_ordered", qty_text(q, e.qty[0]), "qty_received",
                 qty_text(q, e.qty[1]), "qty_invoiced", qty_text(q, e.qty[2]), "value_ordered",
                 value_text(q, e.value[0]), "value_received", value_text(q, e.value[1]), "value_invoiced",
                 value_text(q, e.value[2]), "product_desc", e.description, "glcode", e.account);
    }
    endprint("enquiry_print");
    spoolcl(spool);
    fkeys("");
}

}  // namespace

void po_loc_enquiry(const char* location, const char* outstanding) {
    const app_context_scope app("po", "location_codes", 1);
    enquiry q;
    char code[16];
    // A null location is treated as blank, and a longer one is cut to ten characters.
    std::snprintf(code, sizeof code, "%-10.10s", location ? location : "");
    q.location = std::string(rtrim(code));
    q.qty_dp = syskey_int("STQTYDEC", "00");
    q.qty_width = 12 - q.qty_dp;
    q.value_dp = syskey_int("STVALDEC", "00");
    q.value_width = 17 - q.value_dp;
    // The form is opened before loading because it supplies the rows per page.
    open_layout(q);
    // Leaving here on an empty list means the key loop always has at least one entry to show.
    if (!load(q, outstanding_only(outstanding))) {
        closform(form_name(q));
        fpopmsg("no_live_reqpo", q.location);
        return;
    }
    bool redraw = true;
    for (;;) {
        if (redraw) show_page(q);
        // Redrawing is the default; a key that leaves the page as it was turns it off for the next
        // pass.
        redraw = true;
        fkeys(fnkey_prompt({"1", "F2Search", "F4Address", "f3_f6_f7_a"}), fnkey_prompt({"10", "F11Toggle", "left_right"}));
        allowkey({1, 2, 3, 4, 6, 7, 10, 11, 33, 34, 0});
        const int key = getkey();
        allowkey({0});
        // Tested outside the switch, where a break leaves the loop.
        if (key == 1) break;
        switch (key) {
            case 2: redraw = search(q); break;
            case 3: q.page = 1; q.skip = 0; break;
            case 4: po_location_address(q.location.c_str()); break;
            case 6:
                if (q.page >= q.pages) fpopmsg("last_page");
                else ++q.page;
                break;
            case 7:
                // On page 1 with a skip of 3, the first press returns to the true top of the list,
                // and only the next one gives the message.
                if (q.page == 1 && q.skip == 0) fpopmsg("first_page");
                else if (q.page == 1) q.skip = 0;
                else --q.page;
                break;
            case 10: print(q); redraw = false; break;
            case 11: q.sort = 1 - q.sort; break;
            case 33:
            case 34: {
                // The old form must be closed before the layout changes, because its name is
                // worked out from the layout.
                closform(form_name(q));
                // Adding 4 instead of subtracting 1 keeps the result from going negative: from
                // layout 0, key 33 gives 4, and from 4, key 34 gives 0.
                q.layout = (q.layout + (key == 33 ? LAYOUTS - 1 : 1)) % LAYOUTS;
                const int rows_before = q.rows;
                open_layout(q);
                // With the same number of rows the page and skip still point at the same entries,
                // so the user keeps their place.
                if (q.rows != rows_before) {
                    // The pages follow the rows of the new layout.
                    const int count = static_cast<int>(q.list[0].size());
                    q.pages = (count - 1) / q.rows + 1;
                    q.page = 1;
                    q.skip = 0;
                }
                break;
            }
            default: redraw = false; break;
        }
    }
    closform(form_name(q));
}

// Asks whether only outstanding lines are wanted, then runs the enquiry. The location passed in is
// shown if the fetched row has no code.
void po_loc_enquiry_start(const char* location) {
    const app_context_scope app("po", "location_codes", 1);
    polocs_row row{};
    po_location_fetch(2, location, row);
    char flag[2] = "";
    openform("main");
    putfield("main", "location_code", text_of(row.location_code, sizeof row.location_code).empty()
                                          ? std::string(rtrim(location ? location : ""))
                                          : text_of(row.location_code, sizeof row.location_code),
             "location_desc", text_of(row.location_desc, sizeof row.location_desc), "outstanding_text",
             fmsg("outstanding_text"));
    usefield(1, "outstanding", 0, flag, "S1");
    setkeys({{1, 1}, {9, 2}});
    fkeys(fnkey_prompt({"1", "9"}));
    const int key = newget(1);
    setkeys({});
    closform("main");
    // The prompt form is already closed by now, and any key other than 9 ends without an enquiry.
    // An unanswered flag lists every line.
    if (key == 9) po_loc_enquiry(location, flag);
}
