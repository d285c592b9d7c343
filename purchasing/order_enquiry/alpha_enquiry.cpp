// poaenq_enquiry: the purchase orders that share an alpha code, twelve a
// page, with their lines, values and the group's total; F8 the order
// currency form, F9 the next alpha code, F10 the print.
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
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/screen.h"
#include "purchasing/order_enquiry/po_enquiry.h"
#include "purchasing/order_enquiry/poenq_lists.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"

namespace {

// Walks the order headers in alpha code order, gathers one group of equal codes at a time and sums
// each order's lines as its header is met. The group is then paged on two forms holding the same
// rows; key 9 goes on to the next group and key 1 leaves. A single alpha_run carries the tables,
// settings and current group through all the steps. An entry keeps just the order number and its
// sums, so the screen and the print read the header again for the rest.
constexpr int ALPHA_ROWS = 12;

struct alpha_entry {
    std::string order;
    double local = 0, foreign = 0;
    int lines = 0;
};

// The settings are read once at the start; entries, total and alpha belong to the group in hand
// and are reset for the next one.
struct alpha_run {
    poenq_list_tables t;
    bool ledger = false, order_types = false, mrp = false;
    int local_decimals = 2;
    std::vector<alpha_entry> entries;
    // Local value of the group without orders whose status begins with '9'. Those orders are still
    // listed with their own value, so the rows can add up to more than this.
    double total = 0;
    std::string alpha;
};

// Columns blanked on both forms before a row is filled. A column that show_page fills must be
// named here, or a short page would keep the previous page's value in it.
const char* const columns[] = {"order_number", "no_lines",  "order_value",    "date_entered", "date_required",
                               "reference",    "status",    "held_indicator", "supplier_code", "foreign_value",
                               "currency_code", "mrp_flag", "mrp_firm_planned", "po_type",    "requisition",
                               "split_requisition", "paper_number", "req_id", "committed",  "commit_year",
                               "memo_1",       "memo_2",    "foreign_order_value"};

// The order currency's value and description: blank without the ledger
// or the currency.
void currency_of(const alpha_run& r, const pohead_row& h, double value, std::string& text, std::string& name) {
    text.clear();
    name.clear();
    const std::string code = poenq_text(h.currency_code);
    if (!r.ledger || code.empty() || !curr_cached(code.c_str())) return;
    char f[16];
    // Builds the format in two steps: a currency of 0 decimals gives "%20.0f", one of 2 gives
    // "%20.2f".
    std::snprintf(f, sizeof f, "%%20.%df", curr_decimals(code.c_str()));
    text = poenq_num(f, value);
    // The name is the currency's description, not its code, and it is what the currency_code
    // column shows.
    name = std::string(rtrim(curr_description(code.c_str())));
}

// Fills both forms at once, so switching between them needs no redraw. start is the index of the
// page's first entry: page 2 starts at 12, and its row 1 is the thirteenth order.
void show_page(alpha_run& r, size_t start, int page) {
    char text[16];
    std::snprintf(text, sizeof text, "%4d", page);
    putfield("main", "page_no", text);
    putfield("foreign_details", "page_no", text);
    for (int row = 1; row <= ALPHA_ROWS; ++row) {
        for (const char* form : {"main", "foreign_details"})
            for (const char* c : columns) putarray(form, c, row, "");
        const size_t i = start + static_cast<size_t>(row - 1);
        // Goes on rather than stopping, so that the rows after the last order are blanked too.
        if (i >= r.entries.size()) continue;
        const alpha_entry& e = r.entries[i];
        pohead_row h{};
        pohead_x x{};
        poenq_list_header(r.t, e.order.c_str(), h, &x);
        std::string foreign, name;
        currency_of(r, h, e.foreign, foreign, name);
        char n[8];
        std::snprintf(n, sizeof n, "%3d", e.lines);
        char f[16];
        std::snprintf(f, sizeof f, "%%20.%df", r.local_decimals);
        for (const char* form : {"main", "foreign_details"}) {
            putarray(form, "order_number", row, e.order);
            putarray(form, "no_lines", row, n);
            putarray(form, "order_value", row, poenq_num(f, e.local));
            putarray(form, "date_entered", row, poenq_text(h.order_date));
            putarray(form, "date_required", row, poenq_text(h.required_date));
            putarray(form, "reference", row, poenq_text(h.reference));
            putarray(form, "status", row, poenq_text(h.status));
            putarray(form, "held_indicator", row, poenq_text(h.hold));
            putarray(form, "supplier_code", row, poenq_text(h.supplier_no));
            putarray(form, "foreign_value", row, foreign);
            putarray(form, "currency_code", row, name);
            putarray(form, "mrp_flag", row, poenq_text(h.mrp_flag));
            putarray(form, "mrp_firm_planned", row, poenq_text(h.mrp_firm_planned));
            putarray(form, "requisition", row, poenq_text(h.req_number));
            putarray(form, "split_requisition", row, poenq_text(h.last_amend_req));
            putarray(form, "paper_number", row, poenq_text(h.paper_no));
            putarray(form, "req_id", row, poenq_text(h.req_id));
            putarray(form, "committed", row, poenq_text(h.committed));
            putarray(form, "commit_year", row, poenq_text(h.comm_year));
            putarray(form, "memo_1", row, poenq_text(h.memo_1));
            putarray(form, "memo_2", row, poenq_text(h.memo_2));
        }
        putarray("main", "po_type", row, r.order_types ? poenq_text(x.typenum, 10) : "");
        if (r.order_types) putfield("main", "po_type_msg", fmsg("po_type_msg", "", ""));
    }
}

// Prints the whole group, not just the page on screen. The spool job opened here is closed at the
// end; when it cannot be opened, nothing is printed and the pages carry on.
void print_group(alpha_run& r, int key) {
    int job = 0;
    if (spoolopn(2, fmsg("print_title"), nullptr, &job) < 0) {
        fpopmsg("no_spool");
        return;
    }
    fkeys(fmsg("spooling"));
    gettime();
    useprint("print_form");
    char f[16];
    std::snprintf(f, sizeof f, "%%20.%df", r.local_decimals);
    printfld_list("header", {{"date", sysdate},
                             {"time", systime},
                             {"order_alpha", r.alpha},
                             {"number_of_orders", std::to_string(r.entries.size())},
                             {"total_value", poenq_num(f, r.total)}});
    for (const alpha_entry& e : r.entries) {
        pohead_row h{};
        pohead_x x{};
        poenq_list_header(r.t, e.order.c_str(), h, &x);
        std::string foreign, name;
        currency_of(r, h, e.foreign, foreign, name);
        char n[8];
        std::snprintf(n, sizeof n, "%3d", e.lines);
        std::vector<print_pair> fields = {
            {"order_number", e.order},          {"supplier_code", poenq_text(h.supplier_no)},
            {"number_lines", n},                {"order_value", poenq_num(f, e.local)},
            {"foreign_value", foreign},         {"curr_code", name},
            {"entered_date", poenq_text(h.order_date)}, {"required_date", poenq_text(h.required_date)},
            {"reference", poenq_text(h.reference)},     {"status", poenq_text(h.status)},
            {"held", poenq_text(h.hold)},               {"requisition", poenq_text(h.req_number)},
            {"split_requisition", poenq_text(h.last_amend_req)}, {"paper_number", poenq_text(h.paper_no)},
            {"req_id", poenq_text(h.req_id)},           {"committed", poenq_text(h.committed)},
            {"commit_year", poenq_text(h.comm_year)},   {"memo_1", poenq_text(h.memo_1)},
            {"memo_2", poenq_text(h.memo_2)},
        };
        // The planning fields and the order type are sent only with MR_INSTAL on. Within that, the
        // message depends on the order having a type, while the type and its description depend on
        // the order type setting.
        if (r.mrp) {
            const bool typed = !poenq_text(x.typenum, 10).empty();
            fields.push_back({"mrp_flag", poenq_text(h.mrp_flag)});
            fields.push_back({"mrp_firm_planned", poenq_text(h.mrp_firm_planned)});
            fields.push_back({"po_type_msg", typed ? fmsg("po_type_msg", "", "") : ""});
            fields.push_back({"po_type", r.order_types ? poenq_text(x.typenum, 10) : ""});
            fields.push_back({"po_type_desc", r.order_types ? poenq_text(x.type_description) : ""});
        }
        printfld_list("detail", fields);
    }
    printpg();
    endprint("print_form");
    spoolcl(job);
    fkeys("");
    if (key == 9) fpopmsg("printing");
}

// The orders of the group in hand; its lines summed into each entry.
void add_entry(alpha_run& r, const pohead_row& h) {
    alpha_entry e;
    e.order = poenq_text(h.order_no);
    char key[32] = {};
    std::snprintf(key, sizeof key, "%-10.10s", h.order_no);
    // Only positions the line table at the order number: no row is taken and the result is not
    // tested. The reads in the loop fetch the lines, and an order without lines ends it at once
    // with zero sums.
    ARead(r.t.lines.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    podet_row l{};
    while (ARead(r.t.lines.get(), DBI_NEXT, key, 1, 0, &l, sizeof l) >= 0 && poenq_text(l.order_no) == e.order) {
        e.local += l.local_expect_cost * l.qty_ordered;
        e.foreign += l.foreign_exp_cost * l.qty_ordered;
        ++e.lines;
        // With twelve orders of 5.00, one of them at status '9', every row shows 5.00 but the
        // group's total is 55.00.
        if (h.status[0] != '9') r.total += l.local_expect_cost * l.qty_ordered;
    }
    r.entries.push_back(e);
}

// The pages of the group: the key that left them (1 or 9).
int pages(alpha_run& r) {
    if (r.entries.empty()) return 9;
    const int count = static_cast<int>(r.entries.size());
    // Rounds up: 12 orders give 23 / 12 = 1 page, 13 give 24 / 12 = 2.
    const int page_count = (count + ALPHA_ROWS - 1) / ALPHA_ROWS;
    int page = 1;
    const char* form = "main";
    show_page(r, 0, 1);
    // Bounds the number of keys taken; after 1000 the group is left as if by key 1.
    for (int loops = 0; loops < 1000; ++loops) {
        useform(form);
        fkeys(fmsg("list_136890"));
        keys_allow_only({1, 3, 6, 8, 9, 10, 33, 34});
        keys_apply();
        const int k = getkey();
        if (k == 1 || k == 9) return k;
        if (k == 8 || k == 33 || k == 34) {
            form = std::strcmp(form, "main") == 0 ? "foreign_details" : "main";
            continue;
        }
        if (k == 10) {
            print_group(r, k);
            continue;
        }
        // Key 6 on the last page comes round to page 1, where key 3 goes from any page.
        if (k == 6 && page < page_count)
            ++page;
        else if (k == 6 || k == 3)
            page = 1;
        else
            continue;
        show_page(r, static_cast<size_t>((page - 1) * ALPHA_ROWS), page);
    }
    return 1;
}

}  // namespace

int poaenq_enquiry(const char* mode, const char* alpha, const char* archive_directory, const char* archive_set) {
    alpha_run r;
    const bool archive = mode && std::strcmp(mode, "ARCHIVE") == 0;
    const app_context_scope context("po", "alpha_enquiry", 10);
    openform("foreign_details");
    openform("main");
    useform("main");
    r.local_decimals = poenq_key_int("LOCALDEC", 2);
    r.ledger = syskey_get("PL_INSTAL", "00")[0] == 'Y';
    r.order_types = using_da0569() != 0;
    r.mrp = syskey_yes("MR_INSTAL", "00") != 0;
    const std::string typed = alpha ? std::string(rtrim(alpha)) : "";
    // Closes both forms and hands the key back, so a return made once they are open goes through
    // here.
    auto end = [&](int key) {
        closform("main");
        closform("foreign_details");
        return key;
    };
    if (!poenq_list_open(r.t, archive, archive_directory, typed.empty() ? "" : archive_set, fmsg("title"), "6.21")) {
        if (archive && typed.empty()) finish(0);
        fpopmsg("enquiry_open_failed", "pohead.m", errcode);
        return end(1);
    }
    char key[32] = {};
    std::snprintf(key, sizeof key, "%s", typed.c_str());
    std::string group = typed;
    bool end_of_file = false;
    bool not_found = false;
    // Holds the header read ahead. The one that ends a group is the first of the next, so h and st
    // must outlive each pass of the outer loop.
    pohead_row h{};
    int st = typed.empty() ? ARead(r.t.headers.get(), DBI_FIRST, key, 2, 0, &h, sizeof h)
                           : ARead(r.t.headers.get(), DBI_EQUAL, key, 2, 0, &h, sizeof h);
    for (;;) {
        // One group: the headers of its alpha code.
        r.entries.clear();
        r.total = 0;
        r.alpha = group;
        // Tested before collecting, so the last group is still shown and the message comes only
        // when key 9 asks for more.
        if (end_of_file) {
            fpopmsg("end_of_file");
            return end(9);
        }
        fkeys(fmsg("searching"));
        for (;;) {
            if (st == ENDFILE) {
                // The end of the table closes a group that has orders. It also ends the search
                // after an unknown code was reported, instead of starting again from the first
                // header.
                if (!r.entries.empty() || not_found) {
                    end_of_file = true;
                    break;
                }
                // The opening read ran off the end with nothing collected, so start again from the
                // first header. Its code differs from the one typed, which breaks out below and
                // makes it the next group.
                key[0] = '\0';
                st = ARead(r.t.headers.get(), DBI_FIRST, key, 2, 0, &h, sizeof h);
                if (st < 0) {
                    end_of_file = true;
                    break;
                }
                continue;
            }
            // No header has the code. Key 9 goes on to the header that follows, whose code becomes
            // the group; any other answer leaves the enquiry.
            if (st < 0) {
                if (poplist_keys({fmsg("no_orders_for_alpha", group), fmsg("list_19a")}, {1, 9}) != 9)
                    return end(1);
                not_found = true;
                st = ARead(r.t.headers.get(), DBI_NEXT, key, 2, 0, &h, sizeof h);
                if (st >= 0) group = r.alpha = poenq_text(h.order_alpha);
                continue;
            }
            const std::string a = poenq_text(h.order_alpha);
            // Without a typed code, the header in hand names the group.
            if (r.alpha.empty()) r.alpha = group = a;
            // The header belongs to the next group: its code is kept for the next pass and the
            // header stays unread-past in h, to be added there.
            if (a != r.alpha) {
                group = a;
                break;
            }
            add_entry(r, h);
            st = ARead(r.t.headers.get(), DBI_NEXT, key, 2, 0, &h, sizeof h);
        }
        fkeys("");
        // Nothing was collected, either because the group's code has just changed or because the
        // table ended; the next pass collects or reports the end.
        if (r.entries.empty()) continue;
        char f[16];
        std::snprintf(f, sizeof f, "%%20.%df", r.local_decimals);
        const int page_count = (static_cast<int>(r.entries.size()) + ALPHA_ROWS - 1) / ALPHA_ROWS;
        char text[16];
        std::snprintf(text, sizeof text, "%4d", page_count);
        for (const char* form : {"main", "foreign_details"}) {
            putfield(form, "order_alpha", r.alpha);
            putfield(form, "total_value", poenq_num(f, r.total));
            putfield(form, "page_of", text);
        }
        // Any key other than 1 means the next group, which starts from the header already in h.
        if (pages(r) == 1) return end(1);
    }
}
