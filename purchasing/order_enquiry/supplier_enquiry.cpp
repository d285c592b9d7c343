// posenq_enquiry: the purchase orders of one supplier a page at a time,
// with the lines and value of each order and the supplier's totals; F9
// the next supplier with orders, F10 the print.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/orders/browses/common_browses.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/screen.h"
#include "purchasing/order_enquiry/po_enquiry.h"
#include "purchasing/order_enquiry/poenq_lists.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "tables/common_browses.h"

namespace {

// One order of the supplier: its header, lines and values.
struct order_entry {
    pohead_row header{};
    // Carries the order type and its description, which come with the header from
    // poenq_list_header.
    pohead_x x{};
    int lines = 0;
    double local = 0, foreign = 0;
};

// What the page and the print share about one supplier. load_orders fills the orders and totals,
// then supplier_page sets the currency format, rows and pages; show_page and print_supplier rely
// on both having run in that order.
struct supplier_run {
    poenq_list_tables t;
    poenq_table suppliers;
    const char* form = "main";
    // local_format is set once for the run, while currency_format is worked out again for each
    // supplier.
    std::string local_format, currency_format;
    bool order_types = false, mrp = false;
    std::vector<order_entry> orders;
    double local = 0, foreign = 0;
    int rows = 0, pages = 1;
};

// The lines and values of an order: a completed line at its received
// quantity, any other at its ordered; a deleted order stays at zero.
void order_step(const supplier_run& r, order_entry& e) {
    // Returning here leaves the line count at zero too, so a deleted order still appears in the
    // list but adds nothing to the totals.
    if (e.header.status[0] == '9') return;
    char key[32] = {};
    std::snprintf(key, sizeof key, "%-10.10s", e.header.order_no);
    const std::string order = poenq_text(e.header.order_no);
    // Only places the table at the order: the key has no line number, the result is ignored, and
    // the rows are taken by the next reads below.
    ARead(r.t.lines.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    podet_row l{};
    // The lines of an order lie together in this key, so the first row of another order ends the
    // loop.
    while (ARead(r.t.lines.get(), DBI_NEXT, key, 1, 0, &l, sizeof l) >= 0 && poenq_text(l.order_no) == order) {
        ++e.lines;
        // A completed line of 10 ordered and 8 received at a cost of 5 adds 40; before completion
        // it adds 50.
        const double qty = l.status[0] == 'C' ? l.qty_received : l.qty_ordered;
        e.local += l.local_expect_cost * qty;
        e.foreign += l.foreign_exp_cost * qty;
    }
}

// The supplier's orders by key 3: false when there is none.
bool load_orders(supplier_run& r, const std::string& supplier) {
    // The same run serves one supplier after another, so the orders and totals of the one before
    // are dropped first.
    r.orders.clear();
    r.local = r.foreign = 0;
    char key[32] = {};
    std::snprintf(key, sizeof key, "%s", supplier.c_str());
    pohead_row h{};
    // The equal read finds the supplier's first order and the next reads follow on in key 3. A
    // failed first read leaves the list empty.
    for (int st = ARead(r.t.headers.get(), DBI_EQUAL, key, 3, 0, &h, sizeof h); st >= 0;
         st = ARead(r.t.headers.get(), DBI_NEXT, key, 3, 0, &h, sizeof h)) {
        // The key runs on into the orders of the following supplier, so the code is compared on
        // each row.
        if (poenq_text(h.supplier_no) != supplier) break;
        order_entry e;
        // Only the order number is used from the row just read; the entry's own header and
        // extension are filled here, before order_step needs the status and number.
        poenq_list_header(r.t, poenq_text(h.order_no).c_str(), e.header, &e.x);
        order_step(r, e);
        r.local += e.local;
        r.foreign += e.foreign;
        r.orders.push_back(e);
    }
    // The answer has to be heeded: supplier_page and print_supplier take the first order without a
    // test, so they must not run on an empty list.
    return !r.orders.empty();
}

// The columns that show_page fills. It blanks the page from this list, so a column added there but
// not here would keep its old text on a short page.
const char* const columns[] = {"order_number", "no_lines",     "order_value", "date_entered", "date_required",
                               "reference",    "status",       "held_indicator", "requisition", "split_requisition",
                               "paper_number", "req_id",       "committed",   "commit_year",  "memo_1",
                               "memo_2",       "mrp_flag",     "mrp_firm_planned", "po_type"};

void show_page(supplier_run& r, int page) {
    fkeys(fmsg("searching"));
    // All rows are blanked first because the filling loop stops at the last order; a short last
    // page would otherwise still show rows of the page before.
    for (int row = 1; row <= r.rows; ++row)
        for (const char* c : columns) putarray(r.form, c, row, "");
    const std::string deleted = poenq_deleted_letter();
    for (int row = 1; row <= r.rows; ++row) {
        // Page 3 of 12 rows starts at index 24.
        const size_t i = static_cast<size_t>((page - 1) * r.rows + row - 1);
        if (i >= r.orders.size()) break;
        const order_entry& e = r.orders[i];
        const pohead_row& h = e.header;
        char n[16];
        std::snprintf(n, sizeof n, "%d", e.lines);
        putarray(r.form, "order_number", row, poenq_text(h.order_no));
        putarray(r.form, "no_lines", row, n);
        putarray(r.form, "order_value", row, poenq_num(r.currency_format.c_str(), e.foreign));
        putarray(r.form, "date_entered", row, poenq_text(h.order_date));
        putarray(r.form, "date_required", row, poenq_text(h.required_date));
        putarray(r.form, "reference", row, poenq_text(h.reference));
        // Status '9' is shown as the letter for deleted, any other status as it is stored.
        putarray(r.form, "status", row, h.status[0] == '9' ? deleted : poenq_text(h.status));
        putarray(r.form, "held_indicator", row, poenq_text(h.hold));
        putarray(r.form, "requisition", row, poenq_text(h.req_number));
        putarray(r.form, "split_requisition", row, poenq_text(h.last_amend_req));
        putarray(r.form, "paper_number", row, poenq_text(h.paper_no));
        putarray(r.form, "req_id", row, poenq_text(h.req_id));
        putarray(r.form, "committed", row, poenq_text(h.committed));
        putarray(r.form, "commit_year", row, poenq_text(h.comm_year));
        putarray(r.form, "memo_1", row, poenq_text(h.memo_1));
        putarray(r.form, "memo_2", row, poenq_text(h.memo_2));
        putarray(r.form, "mrp_flag", row, poenq_text(h.mrp_flag));
        putarray(r.form, "mrp_firm_planned", row, poenq_text(h.mrp_firm_planned));
        putarray(r.form, "po_type", row, r.order_types ? poenq_text(e.x.typenum, 10) : "");
    }
    char text[16];
    std::snprintf(text, sizeof text, "%4d", page);
    putfield(r.form, "page_no", text);
    fkeys("");
}

void print_supplier(supplier_run& r) {
    int job = 0;
    // Without a spool nothing is printed, and the clerk stays on the supplier's page.
    if (spoolopn(2, fmsg("print_title"), nullptr, &job) < 0) {
        fpopmsg("no_spool");
        return;
    }
    fkeys(fmsg("spooling"));
    // Runs before the header is built, which prints sysdate and systime.
    gettime();
    useprint("print_form");
    // The address and currency come from the supplier's first order, not from the supplier table.
    const pohead_row& first = r.orders.front().header;
    const bool currency = !poenq_text(first.currency_code).empty();
    printfld_list("header", {{"date", sysdate},
                             {"time", systime},
                             {"supplier", poenq_text(first.supplier_no)},
                             {"address_1", poenq_text(first.address_1)},
                             {"address_2", poenq_text(first.address_2)},
                             {"address_3", poenq_text(first.address_3)},
                             {"address_4", poenq_text(first.address_4)},
                             {"address_5", poenq_text(first.address_5)},
                             {"total_value", poenq_num("%20.2f", r.local)},
                             {"curr_code", poenq_text(first.currency_code)},
                             {"foreign_value", currency ? poenq_num(r.currency_format.c_str(), r.foreign) : ""}});
    const std::string deleted = poenq_deleted_letter();
    int printed = 0;
    for (const order_entry& e : r.orders) {
        // Stops after 9999 orders. The totals in the header still cover the whole list, since
        // load_orders added them up.
        if (++printed > 9999) break;
        const pohead_row& h = e.header;
        char n[16];
        std::snprintf(n, sizeof n, "%3d", e.lines);
        const bool typed = !poenq_text(e.x.typenum, 10).empty();
        std::vector<print_pair> fields = {
            {"order_number", poenq_text(h.order_no)},
            {"number_lines", n},
            {"cost", poenq_num(r.currency_format.c_str(), e.foreign)},
            {"entered_date", poenq_text(h.order_date)},
            {"required_date", poenq_text(h.required_date)},
            {"reference", poenq_text(h.reference)},
            {"status", h.status[0] == '9' ? deleted : poenq_text(h.status)},
            {"held", poenq_text(h.hold)},
            {"requisition", poenq_text(h.req_number)},
            {"split_requisition", poenq_text(h.last_amend_req)},
            {"paper_number", poenq_text(h.paper_no)},
            {"req_id", poenq_text(h.req_id)},
            {"committed", poenq_text(h.committed)},
            {"commit_year", poenq_text(h.comm_year)},
            {"memo_1", poenq_text(h.memo_1)},
            {"memo_2", poenq_text(h.memo_2)},
            {"po_type_msg", (r.mrp ? typed : r.order_types) ? fmsg("po_type_msg", "", "") : ""},
            {"po_type", r.order_types ? poenq_text(e.x.typenum, 10) : ""},
            {"po_type_desc", r.order_types ? poenq_text(e.x.type_description) : ""},
        };
        // The two MRP fields are handed to the print form only with MRP installed; they are not
        // passed as blanks.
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

// The supplier's page and its keys: false when the clerk left with F1.
bool supplier_page(supplier_run& r, const std::string& supplier, const std::string& alpha) {
    putfield(r.form, "supplier_number", supplier);
    putfield(r.form, "supplier_alpha", alpha);
    const pohead_row& first = r.orders.front().header;
    const std::string currency = poenq_text(first.currency_code);
    // Without a currency code the local format stands. With one, the currency gives the decimals,
    // so 2 makes %20.2f. This comes before show_page, which formats the order values with it.
    r.currency_format = r.local_format;
    if (!currency.empty()) {
        char f[16];
        std::snprintf(f, sizeof f, "%%20.%1df", curr_decimals(currency.c_str()));
        r.currency_format = f;
    }
    const char* const address[] = {first.address_1, first.address_2, first.address_3, first.address_4,
                                   first.address_5};
    // The form's array counts from 1, the address list from 0.
    for (int i = 0; i < 5; ++i) putarray(r.form, "address", i + 1, poenq_text(address[i], 34));
    putfield(r.form, "total_value", poenq_num(r.local_format.c_str(), r.local));
    putfield(r.form, "currency_code", currency);
    putfield(r.form, "foreign_value", poenq_num(r.currency_format.c_str(), r.foreign));
    int firstrow = 0, lastrow = 0;
    r.rows = arraylim("order_number", &firstrow, &lastrow);
    // Keeps the divisor of the page count at 1 or more.
    if (r.rows <= 0) r.rows = 1;
    // Rounds up: 30 orders on 12 rows give 41 / 12, which is 3 pages.
    r.pages = (static_cast<int>(r.orders.size()) + r.rows - 1) / r.rows;
    char text[16];
    std::snprintf(text, sizeof text, "%4d", r.pages <= 0 ? 1 : r.pages);
    putfield(r.form, "page_of", text);
    putfield(r.form, "po_type_msg", r.order_types ? fmsg("po_type_msg", "", "") : "");
    show_page(r, 1);
    // next is the page that F6 will show; page 1 is already up.
    int next = 2;
    // After 1000 keys the loop ends as if F9 had been pressed.
    for (int loops = 0; loops < 1000; ++loops) {
        // Put up again on each turn, since show_page and print_supplier both clear the key line
        // when they finish.
        fkeys(fmsg("fkeys_1"));
        keys_allow_only({1, 3, 6, 9, 10});
        keys_apply();
        const int k = getkey();
        if (k == 1) return false;
        if (k == 9) return true;
        if (k == 10) {
            print_supplier(r);
            continue;
        }
        // F3 sets next past the last page, so the wrap below brings page 1. F6 after the last page
        // goes round by the same test.
        if (k == 3) next = r.pages + 1;
        if (k != 3 && k != 6) continue;
        if (next > r.pages) next = 1;
        show_page(r, next);
        ++next;
    }
    return true;
}

}  // namespace

// The outer loop settles a starting supplier; the inner one walks on from it through the supplier
// table, showing those with orders, until F1 or the end of the table.
int posenq_enquiry(const char* mode, const char* kind, const char* supplier, const char* archive_directory,
                   const char* archive_set) {
    // A non-empty kind marks a call from another program: the supplier comes from the argument,
    // and control goes back after one walk instead of asking for another code.
    const bool called = kind && *kind;
    const bool archive = mode && std::strcmp(mode, "ARCHIVE") == 0;
    supplier_run r;
    r.form = called ? "newmain" : "main";
    // Has to come before setapp, so that restapp in give_back can bring back the caller's
    // application.
    if (called) saveapp();
    setapp("po", "po_supplier_enquiry", 2);
    if (!called) blkscn();
    r.local_format = poenq_key_format("LOCALDEC");
    r.order_types = using_da0569() != 0;
    r.mrp = syskey_yes("MR_INSTAL", "00") != 0;
    if (!called) header(fmsg("title"), "6.26");
    // The way back to a caller: closes the form, restores the application if it was saved, and
    // hands on gotkey.
    auto give_back = [&]() -> int {
        closform(r.form);
        if (called) restapp();
        return gotkey;
    };
    if (!poenq_list_open(r.t, archive, archive_directory, called ? archive_set : "", fmsg("title"), "6.26")) {
        if (!called) finish(0);
        fpopmsg("enquiry_open_failed", "pohead.m", errcode);
        return give_back();
    }
    char path[192] = {};
    buildpath(path, "PLFILESDD", "plsupp.m");
    // May fail to open. The lookup below then counts as a miss and ends in its message.
    r.suppliers.open(path);
    char code[16] = {};
    std::snprintf(code, sizeof code, "%s", called && supplier ? supplier : "");
    for (;;) {
        closform(r.form);
        openform(r.form);
        useform(r.form);
        if (!called) {
            fkeys(fmsg("list_129"));
            char typed[11] = {};
            std::snprintf(typed, sizeof typed, "%s", code);
            usefield(1, "supplier_number", 0, field_ref(typed), "S10");
            keys_allow_only({1, 2, 9});
            keys_apply();
            const int k = newget(1, 0);
            // Trimmed because the code is compared with the supplier's trimmed text further down,
            // and because a blank field has to come out empty to mean the first supplier.
            std::snprintf(code, sizeof code, "%s", std::string(rtrim(typed)).c_str());
            if (k == 1) {
                closform(r.form);
                finish(0);
            }
            // F2 puts the supplier picked into code and starts the round again, so the field comes
            // up holding it.
            if (k == 2) {
                plsupp_row row{};
                if (r.suppliers.get() >= 0 &&
                    browse_generic(r.suppliers.get(), code, fmsg("suppliers").c_str(), 1, 0, "", 0, 0, &row) != 0)
                    std::snprintf(code, sizeof code, "%s", std::string(rtrim(code)).c_str());
                continue;
            }
        }
        // The supplier typed, or from the first on file.
        const bool typed = code[0] != '\0';
        char key[16] = {};
        std::snprintf(key, sizeof key, "%s", code);
        plsupp_row row{};
        int st = r.suppliers.get() < 0 ? MISSING
                 : typed ? ARead(r.suppliers.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row)
                         : ARead(r.suppliers.get(), DBI_FIRST, key, 1, 0, &row, sizeof row);
        // A caller gets control back after the message; at the screen the clerk is asked again
        // with the same code still in the field.
        if (st < 0) {
            fpopmsg(typed ? "supp_not_on_file" : "no_suppliers", code);
            if (called) return give_back();
            continue;
        }
        bool left = false;
        for (;;) {
            const std::string s = poenq_text(row.supplier);
            fkeys(fmsg("searching"));
            const bool has = load_orders(r, s);
            fkeys("");
            if (has) {
                if (!supplier_page(r, s, poenq_text(row.alpha))) {
                    left = true;
                    break;
                }
            } else if (typed && s == code) {
                // Only a supplier asked for by code gets this message. Those without orders that
                // the walk meets later are passed over in silence.
                fpopmsg("no_orders", s);
                left = true;
                break;
            }
            // key still holds the place of the supplier last read, as the order reads use keys of
            // their own, so this gives the one after it.
            if (ARead(r.suppliers.get(), DBI_NEXT, key, 1, 0, &row, sizeof row) < 0) {
                fpopmsg("end_of_file");
                left = true;
                break;
            }
            // An empty code no longer equals any supplier that follows, which is what lets the
            // walk skip those without orders.
            std::snprintf(code, sizeof code, "%s", "");
        }
        (void)left;
        if (called) return give_back();
        // The next round then opens with an empty supplier field.
        code[0] = '\0';
    }
}
