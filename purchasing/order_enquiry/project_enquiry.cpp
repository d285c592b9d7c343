// pojenq_enquiry: the purchase order lines coded to a project, with the
// project's share of each line, totals, pages and four forms of the same
// list; F9 the next project, F10 the print. Always the company's tables.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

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
#include "purchasing/order_enquiry/poenq_state.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/po_line_coding.h"
#include "tables/projects.h"
#include "tables/requisition_headers.h"
#include "extensions/purchasing.h"
#include "purchasing/order_locations/order_locations.h"

namespace {

// The column marks and the extended read that follows them are given the same file number.
constexpr int POHEAD_FILE = 48;
constexpr int POREQ_FILE = 70;

// The requisition of an order raised through a consolidated requisition
// (DA0682): the first requisition that names the order, unless that one
// is itself a consolidation ('y' or 'c'), when the header's stands; none
// gives blank.
std::string requisition_of_order(const std::string& order, const pohead_row& header) {
    char path[192] = {};
    buildpath(path, "POFILESDD", "poreq.m");
    // A requisition table that will not open gives blank, the same answer as an order that no
    // requisition names.
    poenq_table requisitions;
    if (!requisitions.open(path)) return "";
    char key[40] = {};
    poreq_row row{};
    poreq_x x{};
    // Each extended read takes the marks of the columns it reads.
    char mode = 'F';
    // Reads from the first row onwards instead of by a key on the order, so the work grows with
    // the size of the table, and entry_of may come here for each coding row.
    for (;; mode = 'N') {
        FXMarkColumns(POREQ_FILE, -1);
        if (!FileReadx(POREQ_FILE, 1, requisitions.get(), mode, 1, key, 0, &row, &x, 0, sizeof row, sizeof x) ||
            errcode < 0)
            break;
        if (poenq_text(row.purchase_order) != order) continue;
        // The first requisition that names the order settles the answer: later ones are not tried,
        // even when this one is a consolidation.
        if (x.consolidated[0] == 'y' || x.consolidated[0] == 'c') return poenq_text(header.req_number);
        return poenq_text(row.requisition_number);
    }
    return "";
}

// One line of the list, in the order of its coding key.
struct project_entry {
    // key is the coding key without its leading letter: 10 characters of order number, 4 of line,
    // then the rest, which tells apart two codings of one line.
    std::string key, required, warehouse, product, status, hold, line, reference, supplier, requisition;
    std::string type, type_description;
    double ordered = 0, received = 0, percent = 0;
    int decimals = 0;
    double local_line = 0, foreign_line = 0, local_project = 0, foreign_project = 0;
};

// What the enquiry keeps between keystrokes. key, row and status hold the place in codes, which is
// read by key 2, so any other read through codes would make F9 go on from the wrong row.
struct project_run {
    poenq_table codes, nominal, lines, headers, suppliers, projects;
    std::string project;
    // The map's order is the order of the list: order number, then line. A repeated key would
    // replace the earlier entry.
    std::map<std::string, project_entry> entries;
    double foreign_total = 0, local_total = 0;
    // rows is the divisor of the page count and has to be at least 1 before load runs.
    int rows = 1, page = 1, pages = 0;
    bool first_load = true;
    char key[96] = {};
    // After a load this is the first row of the following project, already read and waiting for
    // F9.
    ponlext_row row{};
    int status = 0;
};

// Only the coding table is required, because it drives the list. The others may fail to open: each
// use tests get() and leaves its fields blank or zero.
bool open_tables(project_run& r) {
    char path[192] = {};
    buildpath(path, "POFILESDD", "ponlext.m");
    if (!r.codes.open(path)) return false;
    buildpath(path, "POFILESDD", "ponlcode.m");
    r.nominal.open(path);
    buildpath(path, "POFILESDD", "podet.m");
    r.lines.open(path);
    buildpath(path, "POFILESDD", "pohead.m");
    r.headers.open(path);
    buildpath(path, "PLFILESDD", "plsupp.m");
    r.suppliers.open(path);
    buildpath(path, "PRFILESDD", "prpj.m");
    r.projects.open(path);
    return true;
}

// The first character as a number: '3' gives 3, while a blank or any other character that is not a
// digit gives 0.
int decimals_of(const podet_row& l) {
    const char c = l.stock_unit_dp[0];
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

// The entry of one coding row of an order line.
project_entry entry_of(project_run& r, const ponlext_row& code) {
    project_entry e;
    // Drops the leading 'O' that load has already tested. Characters 0 to 9 are then the order
    // number and 10 to 13 the line, offsets that the screen and the print use as well.
    e.key = std::string(code.coding_key + 1, 28);
    podet_row l{};
    char k[40] = {};
    // The order line is found by the first 14 characters, order number and line together.
    std::snprintf(k, sizeof k, "%-14.14s", e.key.c_str());
    const bool has_line = r.lines.get() >= 0 && ARead(r.lines.get(), DBI_EQUAL, k, 1, 0, &l, sizeof l) >= 0;
    ponlcode_row n{};
    char nk[40] = {};
    // The nominal coding is found by the whole coding key, its leading letter included.
    std::memcpy(nk, code.coding_key, sizeof code.coding_key);
    const bool has_code = r.nominal.get() >= 0 && ARead(r.nominal.get(), DBI_EQUAL, nk, 1, 0, &n, sizeof n) >= 0;
    pohead_row h{};
    pohead_x x{};
    char hk[16] = {};
    std::snprintf(hk, sizeof hk, "%-10.10s", e.key.c_str());
    FXMarkColumns(POHEAD_FILE, -1);
    const bool has_header = r.headers.get() >= 0 &&
                            FileReadx(POHEAD_FILE, 1, r.headers.get(), 'D', 1, hk, 0, &h, &x, 0, sizeof h, sizeof x) &&
                            errcode >= 0;
    // Clears both rows after a failed read, so that status, hold, reference and type below come
    // out blank instead of as whatever the read left behind.
    if (!has_header) h = pohead_row{}, x = pohead_x{};
    plsupp_row s{};
    char sk[16] = {};
    std::snprintf(sk, sizeof sk, "%s", poenq_text(h.supplier_no).c_str());
    const bool has_supplier =
        has_header && r.suppliers.get() >= 0 && ARead(r.suppliers.get(), DBI_EQUAL, sk, 1, 0, &s, sizeof s) >= 0;
    // Without the line, the quantities, costs and decimals keep their zeros, and the percentage
    // below is then zero too.
    if (has_line) {
        e.required = poenq_text(l.date_required);
        e.warehouse = poenq_text(l.warehouse);
        e.product = poenq_text(l.product);
        e.ordered = l.qty_ordered;
        e.received = l.qty_received;
        e.decimals = decimals_of(l);
        e.local_line = l.local_expect_cost * l.qty_ordered;
        e.foreign_line = l.foreign_exp_cost * l.qty_ordered;
    }
    e.line = std::string(rtrim(e.key.substr(10, 4)));
    if (has_code) {
        e.local_project = n.base_value;
        e.foreign_project = n.value;
    }
    // A line of no cost in the order currency has no share to show.
    e.percent = e.foreign_line == 0 ? 0 : e.foreign_project / e.foreign_line * 100;
    e.status = poenq_text(h.status);
    e.hold = poenq_text(h.hold);
    e.reference = poenq_text(h.reference);
    e.supplier = has_supplier ? poenq_text(s.supplier) : "";
    const std::string order(rtrim(e.key.substr(0, 10)));
    // The slow search through the requisitions runs only with the option on and for an order
    // reported as consolidated.
    e.requisition = using_da0682() && poloc_req_consolidated(order.c_str()) ? requisition_of_order(order, h)
                                                                             : poenq_text(h.req_number);
    e.type = poenq_text(x.typenum, 10);
    e.type_description = poenq_text(x.type_description);
    return e;
}

// Loads the project's lines: the count, -1 at the end of the table, -2
// when the clerk gave up a project that has none.
int load(project_run& r) {
    fkeys(fmsg("sorting_records"));
    flushscr();
    r.entries.clear();
    r.foreign_total = r.local_total = 0;
    // Only the first load positions the table. Later ones start from the row where the previous
    // load stopped, which already belongs to the next project.
    if (r.first_load) {
        std::snprintf(r.key, sizeof r.key, "%-20.20s", r.project.c_str());
        r.status = ARead(r.codes.get(), DBI_EQUAL, r.key, 2, 0, &r.row, sizeof r.row);
        // With no exact match the next read takes the first row after the key, so an unknown or
        // blank project starts from the one that follows it.
        if (r.status < 0) r.status = ARead(r.codes.get(), DBI_NEXT, r.key, 2, 0, &r.row, sizeof r.row);
    }
    // Other codings are passed before the project is taken from the row, so a project that has no
    // 'O' rows is passed over altogether.
    while (r.status >= 0 && r.row.coding_key[0] != 'O')
        r.status = ARead(r.codes.get(), DBI_NEXT, r.key, 2, 0, &r.row, sizeof r.row);
    // Running out of rows ends the whole enquiry, as pojenq_enquiry leaves its loop on a negative
    // result.
    if (r.status < 0) {
        fkeys("");
        fpopmsg("end_of_file");
        return -1;
    }
    const std::string found = poenq_text(r.row.project_code);
    // Asks only where a project was named and a different one was found. F9 accepts the one found;
    // a blank start or a later load takes what comes without asking.
    if (r.first_load && !r.project.empty() && found != r.project) {
        fkeys("");
        if (poplist_keys({fmsg("no_key_rec", r.project), fnkey_prompt({"1", "9"})}, {1, 9}) != 9) return -2;
    }
    r.first_load = false;
    r.project = found;
    int count = 0;
    // Stops at the first row of another project or at the end of the table, and leaves row and
    // status as they are for the next load.
    while (r.status >= 0 && poenq_text(r.row.project_code) == r.project) {
        if (r.row.coding_key[0] == 'O') {
            const project_entry e = entry_of(r, r.row);
            // The totals add up the full values of the lines, not the project's share of them.
            r.foreign_total += e.foreign_line;
            r.local_total += e.local_line;
            r.entries[e.key] = e;
            ++count;
        }
        r.status = ARead(r.codes.get(), DBI_NEXT, r.key, 2, 0, &r.row, sizeof r.row);
    }
    // Rounds up: 25 lines at 10 rows give 34 / 10, which is 3 pages.
    r.pages = (count + r.rows - 1) / r.rows;
    fkeys("");
    return count;
}

// Builds the format from the decimals first, so 2 gives %16.2f, and then formats the value with
// it.
std::string fixed(int decimals, double value) {
    char f[16];
    std::snprintf(f, sizeof f, "%%16.%df", decimals);
    return poenq_num(f, value);
}

// Puts the same set of fields whichever form is up, and reads the project's description afresh on
// each call.
void show(project_run& r, const char* form) {
    useform(form);
    char text[16];
    std::snprintf(text, sizeof text, "%2d", r.page);
    putfield(form, "pageno", text);
    std::snprintf(text, sizeof text, "%2d", r.pages);
    putfield(form, "pages", text);
    putfield(form, "project_code", r.project);
    std::string description;
    prpj_row p{};
    char pk[32] = {};
    std::snprintf(pk, sizeof pk, "%s", r.project.c_str());
    if (r.projects.get() >= 0 && ARead(r.projects.get(), DBI_EQUAL, pk, 1, 0, &p, sizeof p) >= 0)
        description = poenq_text(p.description);
    putfield(form, "description", description);
    putfield(form, "tot_value", poenq_num("%f", r.foreign_total));
    putfield(form, "loc_value", poenq_num("%f", r.local_total));
    std::vector<const project_entry*> list;
    // Pointers in map order let a page be reached by index. They stay good because the map does
    // not change during the call.
    for (const auto& kv : r.entries) list.push_back(&kv.second);
    for (int row = 1; row <= r.rows; ++row) {
        // Page 2 of 10 rows starts at index 10, the eleventh entry.
        const size_t i = static_cast<size_t>((r.page - 1) * r.rows + row - 1);
        // Rows past the end are written from a blank entry, which wipes what the page before left
        // there; the flag any keeps its zeros from showing as numbers.
        const project_entry blank;
        const project_entry& e = i < list.size() ? *list[i] : blank;
        const bool any = i < list.size();
        putarray(form, "po_number", row, e.key.substr(0, std::min<size_t>(10, e.key.size())));
        putarray(form, "date_required", row, e.required);
        putarray(form, "warehouse", row, e.warehouse);
        putarray(form, "product", row, e.product);
        putarray(form, "qty_ordered", row, any ? fixed(e.decimals, e.ordered) : "");
        putarray(form, "qty_received", row, any ? fixed(e.decimals, e.received) : "");
        putarray(form, "project_pcnt", row, any ? poenq_num("%6.2f", e.percent) : "");
        putarray(form, "status", row, e.status);
        putarray(form, "hold", row, e.hold);
        putarray(form, "po_line", row, e.line);
        putarray(form, "reference", row, e.reference);
        putarray(form, "supp_code", row, e.supplier);
        putarray(form, "requisition", row, e.requisition);
        putarray(form, "loc_lineval", row, any ? fixed(e.decimals, e.local_line) : "");
        putarray(form, "for_lineval", row, any ? fixed(e.decimals, e.foreign_line) : "");
        putarray(form, "loc_projval", row, any ? fixed(e.decimals, e.local_project) : "");
        putarray(form, "for_projval", row, any ? fixed(e.decimals, e.foreign_project) : "");
        putarray(form, "po_type", row, e.type);
        putarray(form, "po_type_desc", row, e.type_description);
    }
}

void print_project(project_run& r) {
    gettime();
    int job = 0;
    // Without a spool nothing is printed, and the clerk comes back to the same page.
    if (spoolopn(2, fmsg("print_title"), nullptr, &job) < 0) {
        fpopmsg("no_spool");
        return;
    }
    fkeys(fmsg("printing_in_progress"));
    useprint("print_form");
    std::string description;
    prpj_row p{};
    char pk[32] = {};
    std::snprintf(pk, sizeof pk, "%s", r.project.c_str());
    if (r.projects.get() >= 0 && ARead(r.projects.get(), DBI_EQUAL, pk, 1, 0, &p, sizeof p) >= 0)
        description = poenq_text(p.description);
    printfld_list("header", {{"project_code", r.project},
                             {"description", description},
                             {"tot_value", poenq_num("%14.2f", r.foreign_total)},
                             {"loc_value", poenq_num("%14.2f", r.local_total)}});
    // Prints every entry of the project, whatever page is on the screen.
    for (const auto& kv : r.entries) {
        const project_entry& e = kv.second;
        char f[16];
        // Values take the line's own decimals, as on the screen, while the quantities here are
        // given two.
        std::snprintf(f, sizeof f, "%%14.%df", e.decimals);
        printfld_list("detail", {{"po_number", e.key.substr(0, 10)},
                                 {"date_required", e.required},
                                 {"warehouse", e.warehouse},
                                 {"product", e.product},
                                 {"status", e.status},
                                 {"hold", e.hold},
                                 {"po_line", e.line},
                                 {"reference", e.reference},
                                 {"supp_code", e.supplier},
                                 {"requisition", e.requisition},
                                 {"qty_ordered", poenq_num("%14.2f", e.ordered)},
                                 {"qty_received", poenq_num("%14.2f", e.received)},
                                 {"project_pcnt", poenq_num("%6.2f", e.percent)},
                                 {"loc_lineval", poenq_num(f, e.local_line)},
                                 {"for_lineval", poenq_num(f, e.foreign_line)},
                                 {"loc_projval", poenq_num(f, e.local_project)},
                                 {"for_projval", poenq_num(f, e.foreign_project)}});
    }
    char items[8];
    std::snprintf(items, sizeof items, "%4d", static_cast<int>(r.entries.size()));
    printfld_list("footer", {{"items", items}});
    fkeys("");
    spoolcl(job);
    endprint("print_form");
}

}  // namespace

// k starts as 9 so that the first pass loads; after that only F9 loads again, and the other keys
// work on the entries already held. Returns 1 when the coding table will not open, otherwise
// gotkey.
int pojenq_enquiry(const char* mode, const char* project) {
    (void)mode;
    project_run r;
    const app_context_scope context("po", "project_enquiry", 10);
    r.project = project ? std::string(rtrim(project)) : "";
    // The search key in load carries 20 characters, so a longer code is cut here and the
    // comparison with the project found uses the same text.
    if (r.project.size() > 20) r.project.resize(20);
    const bool types = using_da0569() != 0;
    const char* forms[] = {"main", "second", "third", "fourth"};
    // The fourth form joins the F8 round only when the DA0569 option is on.
    const int form_count = types ? 4 : 3;
    int form = 0;
    openform(forms[form]);
    if (!open_tables(r)) {
        fpopmsg("end_of_file");
        closform(forms[form]);
        return 1;
    }
    int k = 9;
    // The bound ends the enquiry after 10000 keys.
    for (int loops = 0; loops < 10000; ++loops) {
        int first = 0, last = 0;
        useform(forms[form]);
        // The row count belongs to the form in use and has to be known before load, which divides
        // by it; hence a count of zero or less becomes 1.
        r.rows = arraylim("po_number", &first, &last);
        if (r.rows <= 0) r.rows = 1;
        if (k == 9) {
            if (load(r) < 0) break;
            r.page = 1;
        }
        show(r, forms[form]);
        const bool many = r.pages > 1;
        // F3 and F7 are offered only after the first page, F6 only before the last. They stay
        // allowed all the same, so the tests below keep the page in range.
        fkeys(fnkey_prompt({"1", many && r.page > 1 ? "3" : "", many && r.page > 1 ? "7" : "",
                            r.page < r.pages ? "6" : "", "f8_swap", "9", "10"}));
        keys_allow_only({1, 3, 6, 7, 8, 9, 10});
        keys_apply();
        k = getkey();
        if (k == 1) break;
        if (k == 3) r.page = 1;
        if (k == 6 && r.page < r.pages) ++r.page;
        if (k == 7 && r.page > 1) --r.page;
        if (k == 8) {
            closform(forms[form]);
            // Goes round the forms: with three of them, index 2 is followed by 0. The entries and
            // the page number are kept.
            form = (form + 1) % form_count;
            openform(forms[form]);
        }
        if (k == 10) print_project(r);
    }
    closform(forms[form]);
    return gotkey;
}
