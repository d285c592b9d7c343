// popenq_enquiry: what is on purchase order for a product, with the lines
// of the product a page at a time; F9 the next product, F10 the print.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/screen.h"
#include "purchasing/order_browses/order_browses.h"
#include "purchasing/order_enquiry/po_enquiry.h"
#include "purchasing/order_enquiry/poenq_lists.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "tables/stock.h"

namespace {

// One run's shared state: popenq_enquiry fills the settings and opens the tables, load_product
// replaces the product, its lines and the totals, and show_page and print_product only read them.
// Both therefore work from the lines in memory, because by the time the page is shown the table
// walk already stands on the next product.
struct product_run {
    poenq_list_tables t;
    poenq_table stock;
    int unit_mode = 0;
    int qty_decimals = 2;
    std::string qty_format, local_format;
    bool order_types = false;
    bool mrp = false;
    std::string product, description, unit, warehouse;
    // Holds the product's lines whatever their status, in the order of the walk. Closed and fully
    // received lines are listed and printed too, though they add nothing to on_order and value.
    std::vector<podet_row> lines;
    double on_order = 0, value = 0;
    // rows is the number of array rows the form has, known only once product_page has asked for
    // it. pages is at least 1.
    int rows = 0, pages = 1;
};

// show_page blanks the rows by this list, so a column it fills must also stand here, or a short
// page would keep that column's text from the page before.
const char* const columns[] = {"order_number", "date_required", "supplier_number", "warehouse", "qty_ordered",
                               "qty_received", "local_value",   "currency_code",   "foreign_value", "status",
                               "po_type",      "requisition",   "split_requisition", "paper_number", "req_id",
                               "committed",    "commit_year",   "memo_1",          "memo_2",        "mrp_flag",
                               "mrp_firm_planned"};

// The format is built for the order's currency: 2 decimals give "%20.2f", 0 give "%20.0f". An
// order without a currency code gets blank text, not a zero.
std::string foreign(const pohead_row& h, double value) {
    const std::string currency = poenq_text(h.currency_code);
    if (currency.empty()) return "";
    char f[16];
    std::snprintf(f, sizeof f, "%%20.%1df", curr_decimals(currency.c_str()));
    return poenq_num(f, value);
}

// Reads the lines of the product from the line found (in line) on: the
// totals, and the next line after them (next, false at the end of the
// table).
bool load_product(product_run& r, podet_row& line, char* key) {
    // The product comes from the line, not from what was typed, since the walk may have landed on
    // a later product than the one asked for.
    r.product = poenq_text(line.product);
    r.description = poenq_text(line.description);
    r.unit = poenq_text(line.unit_code, 11);
    r.warehouse = poenq_text(line.warehouse);
    // The stock record's description replaces the line's own only for a line of type P, and only
    // when the stock table opened and holds the key. That key is the warehouse padded to two
    // characters and then the product: warehouse "1" with product "ABC" reads "1 ABC". Only the
    // product's first line decides this.
    if (line.line_type[0] == 'P' && r.stock.get() >= 0) {
        char sk[32] = {};
        std::snprintf(sk, sizeof sk, "%-2.2s%s", line.warehouse, r.product.c_str());
        stock_row st{};
        if (ARead(r.stock.get(), DBI_EQUAL, sk, 1, 0, &st, sizeof st) >= 0)
            r.description = poenq_text(st.description);
    }
    fkeys(fmsg("searching"));
    flushscr();
    r.lines.clear();
    r.on_order = r.value = 0;
    std::string order;
    pohead_row h{};
    for (;;) {
        r.lines.push_back(line);
        // An open line's status is blank: a space, or empty as the size
        // by colour grid writes it.
        const bool open = line.status[0] == ' ' || line.status[0] == '\0';
        // A line received in full or over adds nothing, so an excess receipt on one line does not
        // reduce what is still due on another.
        if (open && line.qty_ordered > line.qty_received) {
            const std::string o = poenq_text(line.order_no);
            // The header is read again only when the order number changes from that of the last
            // open line, so a run of lines of one order costs one read.
            if (o != order) {
                order = o;
                poenq_list_header(r.t, o.c_str(), h);
            }
            // Lines of an order whose header status is 9 stay out of the totals; the page and the
            // print show the deleted letter for them.
            if (h.status[0] != '9') {
                // Only the outstanding part counts: 10 ordered, 4 received at an expected cost of
                // 2.50 add 6 to on_order and 15.00 to value.
                r.on_order += line.qty_ordered - line.qty_received;
                r.value += (line.qty_ordered - line.qty_received) * line.local_expect_cost;
            }
        }
        // This read overwrites line and moves key on. A negative status, whatever its cause,
        // counts as the end of the table.
        if (ARead(r.t.line_walk.get(), DBI_NEXT, key, 2, 0, &line, sizeof line) < 0) return false;
        // On true, line already holds the first line of the next product. The caller must pass
        // line and key back unchanged, or that line is lost from the next product's list.
        if (poenq_text(line.product) != r.product) return true;
    }
}

void show_page(product_run& r, int page) {
    // The rows are blanked first because the last page may be short: with 13 lines and 10 rows,
    // page 2 fills three rows and the other seven would still show page 1.
    for (int row = 1; row <= r.rows; ++row)
        for (const char* c : columns) putarray("main", c, row, "");
    const std::string deleted = poenq_deleted_letter();
    for (int row = 1; row <= r.rows; ++row) {
        // Pages and rows count from 1 and the vector from 0: with 10 rows, page 2 row 1 is index
        // 10.
        const size_t i = static_cast<size_t>((page - 1) * r.rows + row - 1);
        if (i >= r.lines.size()) break;
        const podet_row& l = r.lines[i];
        pohead_row h{};
        pohead_x x{};
        poenq_list_header(r.t, poenq_text(l.order_no).c_str(), h, &x);
        char f[16];
        // The quantity format is chosen for each line from the unit mode, so two rows may differ
        // in decimals. The totals use the one format in qty_format.
        po_qty_format(r.unit_mode, f, l, r.qty_decimals);
        putarray("main", "order_number", row, poenq_text(l.order_no));
        putarray("main", "date_required", row, poenq_text(l.date_required));
        putarray("main", "supplier_number", row, poenq_text(h.supplier_no));
        putarray("main", "warehouse", row, poenq_text(l.warehouse));
        putarray("main", "qty_ordered", row, poenq_num(f, l.tran_order_qty));
        putarray("main", "qty_received", row, poenq_num(f, l.tran_recd_qty));
        putarray("main", "local_value", row, poenq_num(r.local_format.c_str(), l.tran_exp_cost * l.tran_order_qty));
        putarray("main", "currency_code", row, poenq_text(h.currency_code));
        putarray("main", "foreign_value", row, foreign(h, l.tran_exp_fcost * l.tran_order_qty));
        putarray("main", "status", row, h.status[0] == '9' ? deleted : poenq_text(l.status));
        putarray("main", "po_type", row, r.order_types ? poenq_text(x.typenum, 10) : "");
        putarray("main", "requisition", row, poenq_text(h.req_number));
        putarray("main", "split_requisition", row, poenq_text(h.last_amend_req));
        putarray("main", "paper_number", row, poenq_text(h.paper_no));
        putarray("main", "req_id", row, poenq_text(h.req_id));
        putarray("main", "committed", row, poenq_text(h.committed));
        putarray("main", "commit_year", row, poenq_text(h.comm_year));
        putarray("main", "memo_1", row, poenq_text(h.memo_1));
        putarray("main", "memo_2", row, poenq_text(h.memo_2));
        putarray("main", "mrp_flag", row, poenq_text(h.mrp_flag));
        putarray("main", "mrp_firm_planned", row, poenq_text(h.mrp_firm_planned));
    }
    char text[16];
    std::snprintf(text, sizeof text, "%4d", page);
    putfield("main", "page_no", text);
}

// Prints all lines of the product, not just the page on screen. When the spool does not open, the
// clerk gets a message and is back on the page with nothing printed.
void print_product(product_run& r) {
    int job = 0;
    if (spoolopn(2, fmsg("print_title"), nullptr, &job) < 0) {
        fpopmsg("no_spool");
        return;
    }
    fkeys(fmsg("searching"));
    gettime();
    useprint("print_form");
    printfld_list("header", {{"date", sysdate},
                             {"time", systime},
                             {"product", r.product},
                             {"description", r.description},
                             {"units", r.unit},
                             {"on_order", poenq_num(r.qty_format.c_str(), r.on_order)},
                             {"value", poenq_num(r.local_format.c_str(), r.value)}});
    const std::string deleted = poenq_deleted_letter();
    for (const podet_row& l : r.lines) {
        pohead_row h{};
        pohead_x x{};
        poenq_list_header(r.t, poenq_text(l.order_no).c_str(), h, &x);
        char f[16];
        po_qty_format(r.unit_mode, f, l, r.qty_decimals);
        const bool typed = !poenq_text(x.typenum, 10).empty();
        std::vector<print_pair> fields = {
            {"order_no", poenq_text(l.order_no)},
            {"required_date", poenq_text(l.date_required)},
            {"supplier", poenq_text(h.supplier_no)},
            {"warehouse", poenq_text(l.warehouse)},
            {"qty_ordered", poenq_num(f, l.tran_order_qty)},
            {"qty_received", poenq_num(f, l.tran_recd_qty)},
            {"qty_invoiced", poenq_num(f, l.tran_inv_qty)},
            {"line_value", poenq_num(r.local_format.c_str(), l.tran_exp_cost * l.tran_order_qty)},
            {"currency_code", poenq_text(h.currency_code)},
            {"foreign_value", foreign(h, l.tran_exp_fcost * l.tran_order_qty)},
            {"status", h.status[0] == '9' ? deleted : poenq_text(l.status)},
            {"requisition", poenq_text(h.req_number)},
            {"split_requisition", poenq_text(h.last_amend_req)},
            {"paper_number", poenq_text(h.paper_no)},
            {"req_id", poenq_text(h.req_id)},
            {"committed", poenq_text(h.committed)},
            {"commit_year", poenq_text(h.comm_year)},
            {"memo_1", poenq_text(h.memo_1)},
            {"memo_2", poenq_text(h.memo_2)},
            {"po_type_msg", typed ? fmsg("po_type_msg", "", "") : ""},
            {"po_type", r.order_types ? poenq_text(x.typenum, 10) : ""},
            {"po_type_desc", r.order_types ? poenq_text(x.type_description) : ""},
        };
        // These two fields go to the print form only when MR_INSTAL is set, whereas show_page
        // fills its two columns in any case.
        if (r.mrp) {
            fields.push_back({"mrp_flag", poenq_text(h.mrp_flag)});
            fields.push_back({"mrp_firm_planned", poenq_text(h.mrp_firm_planned)});
        }
        printfld_list("detail", fields);
    }
    endprint("print_form");
    spoolcl(job);
    fkeys("");
}

// The page of the product and its keys: false when the clerk left with F1.
bool product_page(product_run& r) {
    int first = 0, last = 0;
    r.rows = arraylim("order_number", &first, &last);
    // The row count divides the number of lines below, so a form without rows ends the program
    // here.
    if (r.rows <= 0) {
        fpopmsg("div_invalid");
        finish(1);
    }
    putfield("main", "product", r.product);
    putfield("main", "description", r.description);
    putfield("main", "units", r.unit);
    putfield("main", "quantity_on_order", poenq_num(r.qty_format.c_str(), r.on_order));
    putfield("main", "value", poenq_num(r.local_format.c_str(), r.value));
    // Rounds up: with 10 rows, 20 lines give 19 / 10 + 1 = 2 pages and 21 lines give 3.
    r.pages = (static_cast<int>(r.lines.size()) - 1) / r.rows + 1;
    if (r.pages <= 0) r.pages = 1;
    char text[16];
    std::snprintf(text, sizeof text, "%4d", r.pages);
    putfield("main", "page_of", text);
    putfield("main", "po_type_msg", r.order_types ? fmsg("po_type_msg", "", "") : "");
    show_page(r, 1);
    // The keys stand in the form's own field: "searching" leaves the key
    // line once the lines are found.
    fkeys("");
    putfield("main", "f_keys", fmsg("fkeys_1"));
    // next is the page F6 will show, one past the page on screen; page 1 is already up, so it
    // starts at 2.
    int next = 2;
    // Each key read uses up one pass, prints included. When the passes run out the function
    // returns true, just as for F9.
    for (int loops = 0; loops < 1000; ++loops) {
        char reply[2] = {};
        usefield(1, "reply", 0, field_ref(reply), "S1");
        keys_allow_only({1, 3, 6, 9, 10});
        keys_apply();
        const int k = newget(1, 0);
        if (k == 1) return false;
        if (k == 9) return true;
        if (k == 10) {
            print_product(r);
            continue;
        }
        // F3 goes to the first page by way of the wrap below: a number past the last page becomes
        // 1. F6 on the last page wraps in the same way.
        if (k == 3) next = r.pages + 1;
        if (k != 3 && k != 6) continue;
        if (next > r.pages) next = 1;
        show_page(r, next);
        ++next;
    }
    return true;
}

}  // namespace

// A non-empty kind means another program is calling: key is searched once without a prompt, and
// the last key pressed is returned. Otherwise the function asks for products in a loop until F1
// ends the program, and key is not used. The text of kind itself is not looked at.
int popenq_enquiry(const char* mode, const char* kind, const char* key, const char* archive_directory,
                   const char* archive_set) {
    const bool called = kind && *kind;
    const bool archive = mode && std::strcmp(mode, "ARCHIVE") == 0;
    product_run r;
    // The caller's application must be saved before setapp replaces it, as give_back restores it
    // on the way out.
    if (called) saveapp();
    setapp("po", "po_product_enquiry", 3);
    if (!called) blkscn();
    r.unit_mode = 0;
    if (syskey_yes("ST_INSTAL", "00")) {
        const std::string m(rtrim(syskey_get("POMULTUNIT", "00")));
        // The unit mode is -1 for BUY, 1 for MULTIPLE and 0 for any other setting; without
        // ST_INSTAL it stays 0.
        r.unit_mode = m == "BUY" ? -1 : m == "MULTIPLE" ? 1 : 0;
    }
    r.qty_decimals = poenq_key_int("STQTYDEC", 2);
    r.qty_format = poenq_key_format("STQTYDEC");
    r.local_format = poenq_key_format("LOCALDEC");
    r.order_types = using_da0569() != 0;
    r.mrp = syskey_yes("MR_INSTAL", "00") != 0;
    if (!called) header(fmsg("title"), "6.28");
    auto give_back = [&]() -> int {
        closform("main");
        if (called) restapp();
        return gotkey;
    };
    if (!poenq_list_open(r.t, archive, archive_directory, called ? archive_set : "", fmsg("title"), "6.28")) {
        if (!called) finish(0);
        fpopmsg("enquiry_open_failed", "podet.m", errcode);
        return give_back();
    }
    char path[192] = {};
    buildpath(path, "STFILESDD", "stock.m");
    // The result is not needed here: without a stock table the handle stays negative, and
    // load_product keeps the description on the order line.
    r.stock.open(path);
    openform("main");
    useform("main");
    char product[32] = {};
    std::snprintf(product, sizeof product, "%s", called && key ? key : "");
    for (;;) {
        if (!called) {
            closform("main");
            openform("main");
            useform("main");
            fkeys(fmsg("list_129"));
            char typed[23] = {};
            // The prompt starts with the last product entered, so after a search or a message the
            // clerk can change it instead of typing it again.
            std::snprintf(typed, sizeof typed, "%s", product);
            usefield(1, "product", 0, field_ref(typed), "S22");
            keys_allow_only({1, 2, 9});
            keys_apply();
            const int k = newget(1, 0);
            std::snprintf(product, sizeof product, "%s", std::string(rtrim(typed)).c_str());
            if (k == 1) {
                closform("main");
                finish(0);
            }
            if (k == 2) {
                char chosen[21] = {};
                std::snprintf(chosen, sizeof chosen, "%s", product);
                // Leaving the browse with anything but F9 returns to the prompt with the typed
                // text kept. F9 takes the chosen product straight into the search below.
                if (po_product_browse(-1, chosen, nullptr) != 9) continue;
                std::snprintf(product, sizeof product, "%s", std::string(rtrim(chosen)).c_str());
            }
        }
        char k2[32] = {};
        std::snprintf(k2, sizeof k2, "%s", product);
        podet_row line{};
        int st = 0;
        if (product[0]) {
            st = ARead(r.t.line_walk.get(), DBI_EQUAL, k2, 2, 0, &line, sizeof line);
            if (st < 0) {
                fpopmsg("prod_not_on_file", product);
                if (!called) continue;
                // A caller has no prompt to return to, so after the message the enquiry goes on
                // with the next product after the key, or with the first in the table when none
                // follows.
                st = ARead(r.t.line_walk.get(), DBI_NEXT, k2, 2, 0, &line, sizeof line);
                if (st < 0) st = ARead(r.t.line_walk.get(), DBI_FIRST, k2, 2, 0, &line, sizeof line);
            }
        } else {
            st = ARead(r.t.line_walk.get(), DBI_FIRST, k2, 2, 0, &line, sizeof line);
        }
        if (st < 0) {
            fpopmsg("no_prods_found");
            if (called) return give_back();
            continue;
        }
        // Each pass loads and shows one product. With products A and B, loading A returns true and
        // leaves line on B; F9 then loads B, which returns false, and F9 there ends the loop with
        // the end message. F1 on a page leaves at once without that message, back to the prompt or
        // the caller.
        bool more = true;
        bool left = false;
        while (more) {
            more = load_product(r, line, k2);
            if (!product_page(r)) {
                left = true;
                break;
            }
        }
        if (!left) fpopmsg("end_of_file");
        if (called) return give_back();
    }
}
