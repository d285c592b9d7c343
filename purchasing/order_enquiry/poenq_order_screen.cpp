// The order screen of the purchase order enquiry: one order's header,
// status, totals and a page of its lines, the keys that open pages about a
// line or the order, and the print of the order.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/orders/back_to_back/b2b_links.h"
#include "common/orders/order_xref/order_xref.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/screen.h"
#include "purchasing/line_details/line_details.h"
#include "purchasing/line_matrix/line_matrix.h"
#include "purchasing/order_entry/po_entry.h"
#include "purchasing/order_enquiry/po_enquiry.h"
#include "purchasing/order_enquiry/poenq_state.h"
#include "purchasing/supplier_info/tech_pages_view.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/screen_helpers/screen_forms.h"
#include "records/screen_helpers/screen_helpers.h"
#include "tables/stock.h"

namespace {

// Fills the form from the header in poenq_state, then answers keys until the clerk leaves the
// order. A screen_state lives as long as one order is shown and holds the paging: the totals set
// the page count, showing a page records the last line number shown, and the next page goes on
// behind it. The page kept in memory has just enough of each line to act on the cursor, and pages
// about a line read it again by its key. Printing walks the lines anew on its own handle and uses
// the same rule for totals as the screen.
constexpr int PODET_FILE = 47;

// A line of the page shown.
struct page_line {
    char type = ' ';
    std::string warehouse, product, key;
};

// last_line is the number of the last line shown, 0 before the first page, and next_page is the
// page a move will show. The two belong together: a move reads on behind last_line, so setting one
// without the other would put the wrong page number over the lines.
struct screen_state {
    int rows = 0;
    int lines = 0;
    int pages = 1;
    int next_page = 2;
    int last_line = 0;
    int cursor = 0;
    bool linked = false;
    double total = 0, local_total = 0;
    char value_format[16] = "%20.2f";
    std::vector<page_line> page;
};

// Gives 14 characters, 10 of order number and 4 of line number, both padded. This is the form in
// which lines are read again and their coding rows looked up.
std::string line_key(const podet_row& l) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%-4.4s", l.order_no, l.order_line_no);
    return key;
}
// The field is copied by its width of 4, as it need not end in a zero. Leading blanks do no harm:
// "  12" gives 12.
int line_number(const podet_row& l) { return std::atoi(std::string(l.order_line_no, 4).c_str()); }
std::string order_of(const poenq_state& s) { return poenq_text(s.header.order_no); }

bool has_currency(const poenq_state& s) { return !poenq_text(s.header.currency_code).empty(); }

// Whether a table of the company is there (an open would make it).
bool company_table(const char* dirkey, const char* name) {
    char path[192] = {};
    buildpath(path, dirkey, name);
    return dbi_exists(path) == 1;
}

void put_status(const poenq_state& s) {
    const char status = s.header.status[0];
    // A deleted order shows no held message, even with its hold flag still set.
    putfield("main", "held_message", s.header.hold[0] == 'H' && status != '9' ? fmsg("held") : "");
    // A status other than these three, blank included, reads as awaiting printing.
    const char* key = status == 'P' ? "printed" : status == 'C' ? "completed" : status == '9' ? "order_deleted"
                                                                                            : "awaiting_printing";
    putfield("main", "order_status", fmsg(key));
}

// The totals and the number of pages: every line counts for the pages, a
// goods line adds its received quantity when completed, else its ordered.
void put_totals(poenq_state& s, screen_state& v) {
    v.total = v.local_total = 0;
    v.lines = 0;
    char key[32] = {};
    std::snprintf(key, sizeof key, "%-10.10s", s.header.order_no);
    const std::string order = order_of(s);
    podet_row l{};
    // Starts with an equal read on the bare order number and goes on with next reads. The loop has
    // no condition of its own; it ends on a failed read or on the first line of another order.
    for (int st = ARead(s.lines.get(), DBI_EQUAL, key, 1, 0, &l, sizeof l);;
         st = ARead(s.lines.get(), DBI_NEXT, key, 1, 0, &l, sizeof l)) {
        if (st < 0) {
            // The order number without a line number usually matches no row, so MISSING here just
            // leads on to the next read, while other failures end the walk.
            if (st != MISSING) break;
            continue;
        }
        if (poenq_text(l.order_no) != order) break;
        ++v.lines;
        // Comment lines take a row on the screen and so are counted above, but they add no value.
        if (l.line_type[0] == 'C') continue;
        // With 10 ordered, 8 received and a cost of 5, a completed line adds 40 and an open one
        // 50.
        const double qty = l.status[0] == 'C' ? l.tran_recd_qty : l.tran_order_qty;
        v.total += l.tran_exp_fcost * qty;
        v.local_total += l.tran_exp_cost * qty;
    }
    // Rounds up without a special case for full pages: with 8 rows, 17 lines give 16 / 8 + 1 = 3
    // and 8 lines give 1. An order without lines gives 1 as well, except on a form with a single
    // row, where -1 + 1 is 0 and the next line corrects it. The rows must be above zero, which the
    // order screen checks before it calls this.
    v.pages = (v.lines - 1) / v.rows + 1;
    if (v.pages <= 0) v.pages = 1;
    char text[16];
    std::snprintf(text, sizeof text, "%2d", v.pages);
    putfield("main", "page_of", text);
    putfield("main", "page_no", " 1");
    putfield("main", "total_value", poenq_num(v.value_format, v.total));
    // The local total is shown only beside a foreign one; for a local order the two would be the
    // same kind of money.
    putfield("main", "local_value", has_currency(s) ? poenq_num("%20.5f", v.local_total) : "");
}

// The columns blanked before a page is drawn. A column that show_page fills must be in this list
// too, or its old text would stay beside a comment line or below a short last page.
const char* const line_columns[] = {"warehouse", "product",      "unit",         "description", "long_desc",
                                    "comm_desc", "line_req_date", "qty_ordered", "qty_received", "line_value",
                                    "status",    "ssd",          "tran_code_1",  "tran_code_2", "tran_code_3",
                                    "cursor"};

// Draws the lines that follow last_line and moves last_line on to the last one drawn. It places
// the handle by key each time, so it does not matter where totals or another page left it.
void show_page(poenq_state& s, screen_state& v) {
    for (int r = 1; r <= v.rows; ++r)
        for (const char* c : line_columns) putarray("main", c, r, "");
    v.page.clear();
    // Builds the key of the last line shown, with the number right-aligned in 4 places: 12 becomes
    // "  12". A number of 0 stands before the first line, so the next read finds the start of the
    // order.
    char key[32] = {};
    std::snprintf(key, sizeof key, "%-10.10s%4d", s.header.order_no, v.last_line);
    const std::string order = order_of(s);
    podet_row l{};
    ARead(s.lines.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    for (int r = 1; r <= v.rows; ++r) {
        if (ARead(s.lines.get(), DBI_NEXT, key, 1, 0, &l, sizeof l) < 0) break;
        if (poenq_text(l.order_no) != order) break;
        v.last_line = line_number(l);
        // Comment lines are stored too, so that screen row r is entry r - 1 and the cursor can be
        // used as an index.
        v.page.push_back({l.line_type[0], poenq_text(l.warehouse), poenq_text(l.product), line_key(l)});
        putarray("main", "warehouse", r, poenq_text(l.warehouse));
        if (l.line_type[0] == 'C') {
            putarray("main", "comm_desc", r, poenq_text(l.long_description));
            continue;
        }
        char format[16];
        po_qty_format(s.unit_mode, format, l, s.qty_decimals);
        // Only an enquiry by project, kind 'j', looks up the coding; the other kinds skip those
        // reads for each line.
        const bool highlight = s.kind == 'j' && poenq_line_has_project(s.key, line_key(l).c_str());
        const int attr = highlight ? ATTR_BOLD : ATTR_NORMAL;
        auto put = [&](const char* field, const std::string& text) {
            PutArrayWithAttribute("main", field, r, attr, text);
        };
        put("product", poenq_text(l.product));
        put("unit", poenq_text(l.unit_code));
        put("description", poenq_text(l.description));
        put("long_desc", poenq_text(l.long_description));
        putarray("main", "line_req_date", r, poenq_text(l.date_required));
        put("qty_ordered", poenq_num(format, l.tran_order_qty));
        put("qty_received", poenq_num(format, l.tran_recd_qty));
        // Uses the ordered quantity even on a completed line, whereas the order total takes the
        // received one, so the values of the lines need not add up to the total.
        put("line_value", poenq_num(v.value_format, l.tran_exp_fcost * l.tran_order_qty));
        putarray("main", "status", r, poenq_text(l.status));
        putarray("main", "ssd", r, s.ship_date ? poenq_text(l.ship_date) : "");
        put("tran_code_1", poenq_text(l.tran_code_1));
        put("tran_code_2", poenq_text(l.tran_code_2));
        put("tran_code_3", poenq_text(l.tran_code_3));
    }
    // A cursor beyond a shorter page goes back to the first row, and an empty page shows no mark.
    if (v.cursor >= static_cast<int>(v.page.size())) v.cursor = 0;
    if (!v.page.empty()) putarray("main", "cursor", v.cursor + 1, ">");
}

// Paging goes forward only and wraps round. With 3 pages, next_page is 4 after the last one, so
// the move starts over at page 1 with last_line 0.
void move_page(poenq_state& s, screen_state& v) {
    if (v.next_page > v.pages) {
        v.next_page = 1;
        v.last_line = 0;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%2d", v.next_page);
    putfield("main", "page_no", text);
    v.cursor = 0;
    show_page(s, v);
    ++v.next_page;
}

// Reads the line under the cursor with its extension columns.
bool read_line(const poenq_state& s, const page_line& p, podet_row& line, podet_x& x) {
    // A handle of its own keeps this read apart from the one the pages are walked with.
    poenq_table lines;
    if (!poenq_open_lines(s, lines)) return false;
    char key[32] = {};
    std::snprintf(key, sizeof key, "%s", p.key.c_str());
    FXMarkColumns(PODET_FILE, -1);
    // Both the result and errcode have to be good; callers then show a message and do not use the
    // records.
    return FileReadx(PODET_FILE, 1, lines.get(), 'D', 1, key, 0, &line, &x, 0, sizeof line, sizeof x) && errcode >= 0;
}

void tech_pages(poenq_state& s, const page_line& p) {
    fkeys("");
    // Comment lines and lines without a warehouse have no stock record to show, so each gets its
    // own message before the stock table is opened.
    if (p.type == 'C') {
        fpopmsg("comment_line");
        return;
    }
    if (p.warehouse.empty()) {
        fpopmsg("service_line");
        return;
    }
    char path[192] = {};
    buildpath(path, "STFILESDD", "stock.m");
    poenq_table stock;
    stock.open(path);
    char key[32] = {};
    // The stock key is the warehouse in 2 places with the product straight behind it, so a one
    // character warehouse needs the padding.
    std::snprintf(key, sizeof key, "%-2.2s%s", p.warehouse.c_str(), p.product.c_str());
    stock_row row{};
    // The result of the open is not tested on its own; a failed one shows here as a negative
    // handle and gives the same message as a missing product.
    if (stock.get() < 0 || ARead(stock.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) {
        fpopmsg("stock_gone");
        return;
    }
    // The row has been copied by now, so the table need not stay open while the pages are shown.
    stock.close();
    potech_show(row, s.header);
}

void family_matrix(poenq_state& s) {
    char chosen[32] = {};
    // Only a result of -1 goes on to the matrix; with others the order screen stays as it was.
    if (sizecol_order_family_browse(&s.config, order_of(s).c_str(), chosen, "po") != -1) return;
    // The choice comes back as one text, 2 characters of warehouse and then the family, whose
    // trailing blanks are cut.
    const std::string warehouse(chosen, 2);
    const std::string family(rtrim(chosen + 2));
    // The grid takes the screen: nothing of the order shows through it.
    hideform("main");
    pomatrix_enter(s.header, s.config, s.lines.get(), warehouse.c_str(), family.c_str());
    openform("main");
    useform("main");
    newput();
}

}  // namespace

// Returns false when the clerk leaves with key 1 or the key limit is reached, and true for key 9
// and after the invoice enquiry, which also sets s.redisplay so that the caller can tell the two
// apart.
bool poenq_order_screen(poenq_state& s) {
    screen_state v;
    useform("main");
    int first = 0, last = 0;
    v.rows = arraylim("product", &first, &last);
    // The page count is divided by this number and the drawing loops run to it, so nothing can be
    // shown without it. The work tables are dropped before the program is ended.
    if (v.rows <= 0) {
        fpopmsg("div_invalid");
        poenq_drop_work_tables();
        finish(1);
    }
    const pohead_row& h = s.header;
    const std::string order = order_of(s);
    if (field_enquiry_ok("main", "back2back")) {
        // The table is looked for first, as reading the link would otherwise open it. No table and
        // no link both leave the field and its prompt blank.
        const char* linked = company_table("OPFILESDD", "opxref.m")
                                 ? xref_read_other(std::string(buildpath("OPFILESDD", "")).c_str(), 2, order.c_str())
                                 : nullptr;
        putfield("main", "back2back", linked ? std::string(rtrim(linked)) : "");
        putfield("main", "back2prompt", linked ? fmsg("back2back") : "");
    }
    putfield("main", "prompt", fmsg("order_number"));
    putfield("main", "order_number", order);
    putfield("main", "order_date", poenq_text(h.order_date));
    putfield("main", "required_date", poenq_text(h.required_date));
    putfield("main", "supplier_number", poenq_text(h.supplier_no));
    putfield("main", "order_alpha", poenq_text(h.order_alpha));
    putfield("main", "supplier_ref", poenq_text(h.reference));
    if (s.mrp)
        putfield("main", "include_mrp",
                 fmsg("include_mrp", poenq_text(h.mrp_flag), fmsg("mrp_firm_prompt", poenq_text(h.mrp_firm_planned))));
    putfield("main", "requisition", poenq_text(h.req_number));
    putfield("main", "split_requisition", poenq_text(h.last_amend_req));
    putfield("main", "paper_number", poenq_text(h.paper_no));
    putfield("main", "req_id", poenq_text(h.req_id));
    putfield("main", "committed", poenq_text(h.committed));
    putfield("main", "commit_year", poenq_text(h.comm_year));
    putfield("main", "memo_1", poenq_text(h.memo_1));
    putfield("main", "memo_2", poenq_text(h.memo_2));
    if (s.order_types)
        putfield("main", "po_type_msg",
                 fmsg("po_type_msg", poenq_text(s.header_x.typenum, 10), poenq_text(s.header_x.type_description)));
    // A foreign order replaces the value format with its currency's decimals; a local one keeps
    // the preset two. This has to come before the totals and the first page, which both use the
    // format.
    if (has_currency(s)) {
        const std::string currency = poenq_text(h.currency_code);
        putfield("main", "currency_code", currency);
        putfield("main", "currency_rate", poenq_num("%20.6f", h.exchange_rate));
        std::snprintf(v.value_format, sizeof v.value_format, "%%20.%1df", curr_decimals(currency.c_str()));
    } else {
        putfield("main", "currency_code", "");
        putfield("main", "currency_rate", "");
    }
    // As pointers the address fields lose their array size, so the width of 34 is passed by hand
    // and must follow the table if it changes.
    const char* const addresses[] = {h.address_1, h.address_2, h.address_3, h.address_4, h.address_5};
    for (int i = 0; i < 5; ++i) putarray("main", "address", i + 1, poenq_text(addresses[i], 34));
    if (field_enquiry_ok("main", "fax")) putfield("main", "fax", poenq_text(s.header_x.fax));
    putfield("main", "contract", poenq_text(s.header_x.contract_no));
    putfield("main", "del_terms", poenq_text(s.header_x.del_terms));
    put_status(s);
    put_totals(s, v);
    v.last_line = 0;
    show_page(s, v);

    v.linked = company_table("OPFILESDD", "optopo.m") && b2b_link_find(order.c_str(), 2) != 0;
    v.cursor = 0;
    // Page 1 has just been drawn, so the first move shows page 2, or page 1 again when there is
    // only one.
    v.next_page = 2;
    // Both hooks may be unset, which is why the keys that use them test first and show a message
    // instead.
    const po_mrp_text_fn notes = poord_mrp_text_entry_in_use();
    const poord_switch_hooks& switches = poord_switch_hooks_in_use();
    // Ends the screen after 1000 keys, with the same result as key 1.
    for (int loops = 0; loops < 1000; ++loops) {
        const std::string line1 = fnkey_prompt({"f9_next_order", "f3", "f6", "f10", "f1"});
        // A service that is not in use passes an empty name and so gets no prompt.
        const std::string line2 = fnkey_prompt({v.linked ? "f2_backs" : "", s.stock_installed ? "f4_tech" : "",
                                                s.mrp_text ? "f5_text" : "", "f7_full", "f8_family_browse",
                                                s.projects ? "f11_proj" : "", s.nonrecov_vat ? "f12_vat" : "",
                                                "f13_ec", s.started_with_key ? "f14_inv" : ""});
        fkeys(line1, line2);
        // Keys 4, 5 and 14 are accepted even when their service is off; their cases test for it
        // and then do nothing. Keys 2, 11 and 12 are added below only when they can be used.
        keys_allow_only({1, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 35, 36});
        if (v.linked) keys_allow_more({2});
        if (s.projects) keys_allow_more({11});
        if (s.nonrecov_vat) keys_allow_more({12});
        keys_apply();
        const int k = getkey();
        const bool on_line = v.cursor < static_cast<int>(v.page.size());
        // A copy, so that it stays valid when the page is drawn again. On an empty page it is a
        // blank line, and the cases that need a real one test on_line.
        const page_line here = on_line ? v.page[static_cast<size_t>(v.cursor)] : page_line{};
        switch (k) {
            case 1:
                fkeys("");
                return false;
            case 9:
                return true;
            case 35:
            case 36: {
                const int n = static_cast<int>(v.page.size());
                // An empty page has no cursor to move, and the remainder below would divide by
                // zero.
                if (n == 0) break;
                putarray("main", "cursor", v.cursor + 1, "");
                // Key 36 goes down and any other up. Adding n - 1 instead of taking 1 away keeps
                // the sum from going negative: with 5 lines, up from row 0 gives 4, and down from
                // row 4 gives 0.
                v.cursor = (v.cursor + (k == 36 ? 1 : n - 1)) % n;
                putarray("main", "cursor", v.cursor + 1, ">");
                break;
            }
            case 2:
                b2b_browse(order.c_str(), 2, 0);
                break;
            case 3:
                // Pretends that the last page has been passed, so that the move wraps to page 1
                // and resets last_line with it.
                v.next_page = v.pages + 1;
                move_page(s, v);
                break;
            case 6:
                move_page(s, v);
                break;
            case 4:
                if (s.stock_installed && on_line) tech_pages(s, here);
                break;
            case 5:
                if (!s.mrp_text || !on_line) break;
                // A comment line is refused before the hook is tested, so the message fits the
                // line even where no notes are available.
                if (here.type == 'C')
                    fpopmsg("comment_line");
                else if (notes)
                    notes(here.key.c_str());
                else
                    fpopmsg("mrp_notes_not_available");
                break;
            case 7: {
                if (!on_line) break;
                if (here.type == 'C') {
                    fpopmsg("comment_line");
                    break;
                }
                podet_row line{};
                podet_x x{};
                // The page in memory holds only type, warehouse, product and key, so the full
                // record and its extension columns are read now.
                if (!read_line(s, here, line, x)) {
                    fpopmsg("read_line_failed", here.key);
                    break;
                }
                poenq_line_detail(line, x, poenq_text(h.currency_code).c_str(), s.unit_mode);
                // The detail page has selected its own form; without this, later output would not
                // go to the order's form. The other cases that open a page do the same.
                useform("main");
                break;
            }
            case 8:
                family_matrix(s);
                useform("main");
                break;
            case 10:
                poenq_print_order(s, v.value_format);
                break;
            case 11: {
                if (!s.projects || !on_line) break;
                podet_row line{};
                podet_x x{};
                if (!read_line(s, here, line, x)) {
                    fpopmsg("read_line_failed", here.key);
                    break;
                }
                // Kind 'O' asks for the coding rows of an order line, the same prefix the project
                // highlight uses. The value to be apportioned is the ordered quantity at cost, as
                // shown on the line.
                poenq_line_analysis(here.warehouse.c_str(), here.product.c_str(), here.key.c_str(),
                                    line.tran_exp_fcost * line.tran_order_qty, 'O', s.nominal.get(),
                                    s.nominal_ext.get());
                useform("main");
                break;
            }
            case 12: {
                if (!s.nonrecov_vat) break;
                // The VAT page walks the handle it is given, so it gets one of its own and s.lines
                // is left alone.
                poenq_table lines;
                if (poenq_open_lines(s, lines)) poenq_nonrecov_vat(h, lines.get(), v.value_format);
                useform("main");
                break;
            }
            case 13:
                if (switches.ec_header_screen)
                    switches.ec_header_screen(h, 0);
                else
                    fpopmsg("ec_not_in_use");
                useform("main");
                break;
            case 14:
                if (!s.started_with_key) break;
                // The order's form is closed while the other enquiry has the screen. Opening it
                // again does not bring back its contents, so redisplay is set and the method
                // returns instead of going on with the loop.
                closform("main");
                linked_invoice_enquiry(order.c_str());
                openform("main");
                s.redisplay = true;
                return true;
            default:
                break;
        }
    }
    return false;
}

// ---------------------------------------------------------------- the print

void poenq_print_order(poenq_state& s, const char* value_format) {
    const pohead_row& h = s.header;
    // The walk below runs on this handle and not on s.lines, so printing does not disturb the page
    // shown.
    poenq_table lines;
    if (!poenq_open_lines(s, lines)) {
        fpopmsg("read_line_failed", poenq_text(h.order_no));
        return;
    }
    int job = 0;
    // Without a spool job nothing has been put on the screen yet, so leaving here needs no tidying
    // up.
    if (spoolopn(2, fmsg("print_title"), nullptr, &job) < 0) {
        fpopmsg("no_spool");
        return;
    }
    putfield("main", "in_progress", fmsg("in_progress"));
    // Sends the message to the screen now, as the clerk gives no key while the print runs.
    flushscr();
    gettime();
    useprint("print_form");
    const bool currency = has_currency(s);
    double total = 0, local = 0;
    const std::string order = order_of(s);
    char key[32] = {};
    std::snprintf(key, sizeof key, "%-10.10s", h.order_no);
    podet_row l{};
    // The lines are collected before anything is printed, because the header block carries the
    // totals and comes first on the paper.
    std::vector<podet_row> rows;
    ARead(lines.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (ARead(lines.get(), DBI_NEXT, key, 1, 0, &l, sizeof l) >= 0 && poenq_text(l.order_no) == order) {
        rows.push_back(l);
        if (l.line_type[0] == 'C') continue;
        // The same choice of quantity as in put_totals. The two have to change together, or paper
        // and screen would show different totals for one order.
        const double qty = l.status[0] == 'C' ? l.tran_recd_qty : l.tran_order_qty;
        total += l.tran_exp_fcost * qty;
        local += l.tran_exp_cost * qty;
    }
    const bool types = s.order_types;
    // Fields that do not apply, such as the local value of a local order, are passed as empty text
    // and not left out. The type message gets blank arguments, since the number and description
    // have fields of their own here.
    std::vector<print_pair> head = {
        {"date", sysdate},
        {"time", systime},
        {"order_number", order},
        {"order_date", poenq_text(h.order_date)},
        {"head_req_date", poenq_text(h.required_date)},
        {"supplier_number", poenq_text(h.supplier_no)},
        {"supplier_ref", poenq_text(h.reference)},
        {"total_value", poenq_num(value_format, total)},
        {"local_value", currency ? poenq_num("%20.5f", local) : ""},
        {"held_message", h.hold[0] == 'H' && h.status[0] != '9' ? fmsg("held") : ""},
        {"order_status", fmsg(h.status[0] == 'P'   ? "printed"
                              : h.status[0] == 'C' ? "completed"
                              : h.status[0] == '9' ? "order_deleted"
                                                   : "awaiting_printing")},
        {"currency_code", poenq_text(h.currency_code)},
        {"currency_rate", currency ? poenq_num("%20.6f", h.exchange_rate) : ""},
        {"address1", poenq_text(h.address_1)},
        {"address2", poenq_text(h.address_2)},
        {"address3", poenq_text(h.address_3)},
        {"address4", poenq_text(h.address_4)},
        {"address5", poenq_text(h.address_5)},
        {"fax", poenq_text(s.header_x.fax)},
        {"contract", poenq_text(s.header_x.contract_no)},
        {"del_terms", poenq_text(s.header_x.del_terms)},
        {"requisition", poenq_text(h.req_number)},
        {"split_requisition", poenq_text(h.last_amend_req)},
        {"paper_number", poenq_text(h.paper_no)},
        {"req_id", poenq_text(h.req_id)},
        {"committed", poenq_text(h.committed)},
        {"commit_year", poenq_text(h.comm_year)},
        {"memo_1", poenq_text(h.memo_1)},
        {"memo_2", poenq_text(h.memo_2)},
        {"po_type_msg", types ? fmsg("po_type_msg", "", "") : ""},
        {"po_type", types ? poenq_text(s.header_x.typenum, 10) : ""},
        {"po_type_desc", types ? poenq_text(s.header_x.type_description) : ""},
    };
    // The MRP fields are added only when MRP is in use, so without it they are not passed at all.
    if (s.mrp) {
        head.push_back({"include_mrp_heading", fmsg("include_mrp_heading", poenq_text(h.mrp_flag))});
        head.push_back({"mrp_firm_heading", fmsg("mrp_firm_heading", poenq_text(h.mrp_firm_planned))});
    }
    printfld_list("header", head);
    char cost_format[16];
    // The unit cost is printed either with the decimals of the order's values or with the cost
    // format from the settings.
    if (s.currency_costs)
        std::snprintf(cost_format, sizeof cost_format, "%s", value_format);
    else
        std::snprintf(cost_format, sizeof cost_format, "%s", s.cost_format);
    for (const podet_row& r : rows) {
        // A comment uses a print block of its own with two fields, and skips the quantity format,
        // which needs a product line.
        if (r.line_type[0] == 'C') {
            printfld_list("comment", {{"warehouse", poenq_text(r.warehouse)},
                                      {"comm_desc", poenq_text(r.long_description)}});
            continue;
        }
        char format[16];
        // Worked out for each line, so a line in whole units and one with 3 decimals each print in
        // their own precision.
        po_qty_format(s.unit_mode, format, r, s.qty_decimals);
        printfld_list("detail", {{"warehouse", poenq_text(r.warehouse)},
                                 {"product", poenq_text(r.product)},
                                 {"unit", poenq_text(r.unit_code)},
                                 {"description", poenq_text(r.description)},
                                 {"long_desc", poenq_text(r.long_description)},
                                 {"line_req_date", poenq_text(r.date_required)},
                                 {"qty_ordered", poenq_num(format, r.tran_order_qty)},
                                 {"qty_received", poenq_num(format, r.tran_recd_qty)},
                                 {"qty_invoiced", poenq_num(format, r.tran_inv_qty)},
                                 {"line_cost", poenq_num(cost_format, r.tran_exp_fcost)},
                                 {"line_value", poenq_num(value_format, r.tran_order_qty * r.tran_exp_fcost)},
                                 {"status", poenq_text(r.status)},
                                 {"ssd", s.ship_date ? poenq_text(r.ship_date) : ""},
                                 {"tran_code_1", poenq_text(r.tran_code_1)},
                                 {"tran_code_2", poenq_text(r.tran_code_2)},
                                 {"tran_code_3", poenq_text(r.tran_code_3)}});
    }
    endprint("print_form");
    // The form is ended before its spool job is closed, the reverse of the order in which they
    // were opened.
    spoolcl(job);
    // Takes the progress message away again; the order's form stays on the screen throughout the
    // print.
    putfield("main", "in_progress", "");
}
