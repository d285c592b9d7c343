/*
 * Prints a requisition as a paged form and runs the screen that asks for its number. poreq_print
 * reads the header with its extension columns, opens the spool, prints the page header and then
 * walks the lines in key order. When a line does not fit, it closes the page with a "continued"
 * trailer, starts a new page with the header and prints the same line again; the last trailer may
 * carry standard comments. The page functions turn a row into named text fields and do not use
 * their spool argument, so a spool must be open before they are called. The page count is raised
 * by the header and read by the trailers, which makes their order matter.
 */
#include "purchasing/requisition_print/requisition_print.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_records.h"
#include "common/ledgers/vat/vat.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "common/purchasing/requisition_checks/requisition_checks.h"
#include "common/purchasing/requisitions/requisition_costing.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "extensions/purchasing.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/po_line_coding.h"
#include "tables/purchasing_print_run.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"

namespace {

// Answers a string of its own, since callers pass temporaries whose characters are gone by the end
// of the expression.
std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

// File numbers, used with FilePrefix to find a table's directory or with FXMarkColumns to ask for
// extension columns.
constexpr int POREQX_FILE = 568;
constexpr int POREQE_FILE = 906;
constexpr int POREQC_FILE = 1166;
constexpr int PONLEXT_FILE = 365;
constexpr int POUSERE_FILE = 366;
// Size of the comment buffer: 40 bytes before the text and six lines of 42, 40 + 6 * 42 = 292.
constexpr int POCOMM_ROW = 292;

// Stops at a terminator or at width, whichever comes first, so a field filled to its last byte
// without a terminator is not read beyond its end.
std::string text(const char* field, size_t width) { return std::string(trimmed(std::string(field, strnlen(field, width)))); }
// Takes the width from the array itself; the calls that give a width read just that many bytes of
// a field.
template <size_t N>
std::string text(const char (&field)[N]) {
    return text(field, N);
}

std::string fixed(int decimals, double value) {
    char out[48];
    // Unpadded: a figure padded to its field's width would not be set
    // to the right of a right-aligned field.
    std::snprintf(out, sizeof out, "%.*f", decimals, value);
    return out;
}

// Day 0 stands for no date and prints as blank.
std::string date_text(long day) { return day == 0 ? std::string() : datconv(day); }

using fields = std::vector<print_pair>;

void add(fields& f, const char* name, const std::string& value) { f.push_back({name, value}); }

// The cost less the VAT it holds at the line's VAT code (DA0940), else
// blank.
std::string ex_vat(double cost, const poreqd_row& line, int decimals) {
    if (!using_da0940()) return std::string();
    // A cost of 12.00 that holds 2.00 of VAT prints as 10.00.
    return fixed(decimals, cost - vat_included_amount(cost, text(line.line_vat_code).c_str()));
}

// The project and expense code of the line's first coding row; "many"
// for both when a second row of the line has one too.
void project_codes(const poreqd_row& line, std::string& project, std::string& expense) {
    // Cleared first, so that both are blank when the table cannot be opened or the line has no
    // coding row.
    project.clear();
    expense.clear();
    const std::string path = std::string(FilePrefix(PONLEXT_FILE)) + "ponlext.m";
    const dbi_handle h(dbi_open(path.c_str(), 0, 0, 0));
    if (!h.ok()) return;
    char prefix[32];
    // Coding keys start with the letter R, the ten-character requisition number and the
    // four-character line number; what follows tells the rows of one line apart. Comparing these
    // fifteen characters keeps the walk within the line.
    std::snprintf(prefix, sizeof prefix, "R%-10.10s%-4.4s", line.requisition_number, line.line_number);
    char key[40];
    std::snprintf(key, sizeof key, "%s", prefix);
    ponlext_row row{};
    int found = 0;
    // A row whose key is exactly the prefix is already read here, and the flag lets the loop use
    // it before stepping on. Without such a row this read just places the cursor, and the first
    // step forward gives the line's first row.
    bool have = dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    while ((have || dbi_read(h.get(), DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0) &&
           std::strncmp(row.coding_key, prefix, std::strlen(prefix)) == 0) {
        have = false;
        // The codes come from the first row. A second row settles the answer as "many" whatever
        // its own codes are, so the walk can stop there.
        if (++found == 1) {
            project = text(row.project_code);
            expense = text(row.exprev_code);
        } else {
            project = expense = fmsg("many");
            break;
        }
    }
}

}  // namespace

// Prints the top of a page and adds one to the page count, so it has to run before the trailer
// that prints that number. It is called again on every continuation page with the same row.
void poreq_print_header(const poreq_row& h, int spool, int* pages, int currency_decimals, const poreq_x& ext) {
    (void)spool;
    useprint("print_form");
    fields f;
    // Six system keys, COMPADDR1 to COMPADDR6, fill the fields company_1 to company_6.
    for (int i = 1; i <= 6; ++i) {
        const std::string key = "COMPADDR" + std::to_string(i);
        add(f, ("company_" + std::to_string(i)).c_str(), trimmed(std::string(syskey_get(key.c_str(), "00"))));
    }
    add(f, "status", poreq_status_char(h.current_status));
    add(f, "order_number", text(h.requisition_number));
    add(f, "buyer_date", date_text(h.buyer_date));
    add(f, "create_date", date_text(h.create_date));
    add(f, "amend_date", date_text(h.amend_date));
    add(f, "buyer_ok", date_text(h.buyer_ok));
    add(f, "manager_ok", date_text(h.manager_ok));
    add(f, "budget_ok", date_text(h.budget_ok));
    add(f, "final_ok", date_text(h.final_ok));
    add(f, "commit_date", date_text(h.commit_date));
    add(f, "supplier", text(h.supplier_code));
    add(f, "supplier_name", text(h.supplier_name));
    add(f, "address_1", text(h.address_1));
    add(f, "address_2", text(h.address_2));
    add(f, "address_3", text(h.address_3));
    add(f, "address_4", text(h.address_4));
    add(f, "address_5", text(h.address_5));
    add(f, "analysis1", text(h.analysis_code_1));
    add(f, "analysis2", text(h.analysis_code_2));
    add(f, "analysis3", text(h.analysis_code_3));
    add(f, "reqdate", text(h.required_date));
    add(f, "req_id", text(h.requisitioner, 8));
    add(f, "paper", text(h.paper_number));
    add(f, "next_id", text(h.next_id));
    add(f, "po_no", text(h.purchase_order));
    add(f, "pl_company", text(h.pl_company));
    add(f, "nl_company", text(h.nl_company));
    add(f, "buyer_id", text(h.buyer_id));
    add(f, "manager_id", text(h.manager_id));
    add(f, "budget_id", text(h.budget_id));
    add(f, "final_id", text(h.final_id));
    add(f, "commit_id", text(h.commit_id));
    add(f, "comment", text(h.comment));
    add(f, "memo1", text(h.memo1, 10));
    add(f, "memo2", text(h.memo2, 10));
    add(f, "commit_year", text(h.commit_year));
    add(f, "split_req", text(h.split_requisition));
    add(f, "supplier_alpha", text(h.supplier_alpha));
    add(f, "supplier_ref", text(h.supplier_ref));
    add(f, "currency_code", text(h.currency_code));
    add(f, "description", text(h.description));
    // These prompts are sent along with their values, so that without the option neither a caption
    // nor a value is filled in on the form.
    if (using_da0569()) {
        add(f, "req_type_msg", fmsg("req_type_prompt"));
        add(f, "descript_msg", fmsg("descript_prompt"));
        add(f, "req_type", text(ext.typenum, 10));
        add(f, "type_desc", text(ext.type_description));
    }
    if (using_da0585()) {
        add(f, "period_prompt", fmsg("period_prompt"));
        add(f, "year_prompt", fmsg("year_prompt"));
        add(f, "period", text(ext.act_comm_period));
        add(f, "year", text(ext.act_comm_year));
    }
    add(f, "vat_type", text(h.vat_type));
    add(f, "price_list", text(h.price_list));
    add(f, "discount_code", text(h.discount_code));
    if (syskey_yes("MR_INSTAL", "00")) {
        add(f, "include_mrp_heading", fmsg("include_mrp"));
        add(f, "mrp_flag", text(h.mrp_flag));
        add(f, "mrp_firm_heading", fmsg("mrp_firm_prompt"));
        add(f, "mrp_firm_planned", text(h.mrp_firm_planned));
    }
    const int local = syskey_localdec();
    add(f, "total_cost", fixed(local, h.total_cost));
    // Without a currency code, or when the rates cannot be worked out, the form shows a rate of 1
    // and no foreign total.
    std::string rate_text = "1";
    std::string foreign_text;
    if (!text(h.currency_code).empty()) {
        if (using_da0659()) {
            // The conversion below leaves its rates in a shared "last rate" that other code may
            // still rely on, so it is kept here and put back afterwards whether or not the
            // conversion succeeded.
            const rate_record kept = curr_last_rate();
            const std::string base = text(syskey_basecurr(), 4);
            // Called for the rates it leaves behind: the converted total is worked out further
            // down from curr_last_rate(). The rates and operators stored with the requisition are
            // passed in, and a result other than 0 leaves the defaults standing.
            if (curr_convert_with_rates(text(h.currency_code).c_str(), base.c_str(), ext.exrate1, ext.exop1,
                                        ext.exrate2, ext.exop2, datconv(today()).c_str(), h.pl_company, 0, 0) == 0) {
                rate_record record = curr_last_rate();
                char out[48];
                // Nine decimals, left-aligned in twenty characters: 1.25 becomes "1.250000000"
                // followed by nine blanks.
                std::snprintf(out, sizeof out, "%-20.9f", curr_effective_rate(&record));
                rate_text = out;
                // The kept rates take the base currency into the
                // requisition's, to the currency's decimals.
                foreign_text =
                    fixed(record.target_decimals, curr_apply_rate(h.total_cost, &record, record.target_decimals));
            }
            curr_set_last_rate(kept);
        } else {
            // The rate is shown to the local currency's decimals, but the total is multiplied by
            // the full rate. With two decimals for both, 100 at 1.2345 shows a rate of 1.23 and a
            // foreign total of 123.45.
            rate_text = fixed(local, h.currency_rate);
            foreign_text = fixed(currency_decimals, h.total_cost * h.currency_rate);
        }
    }
    add(f, "currency_rate", rate_text);
    add(f, "total_f_cost", foreign_text);
    printfld_list("header", f);
    // Counted once the header is out, so the first page's trailer prints 1.
    ++*pages;
}

// Answers the print call's own result, which poreq_print tests together with printerr to see that
// the page is full. It changes nothing outside the printout, so calling it again for the same line
// on a new page is harmless to the data.
int poreq_print_line(const poreqd_row& l, int spool, int currency_decimals) {
    (void)spool;
    // Selected on each call because the page header works with another form.
    useprint("print_form_2");
    // A comment line has no quantities or costs: its long text is the one field printed, in a
    // section of its own.
    if (l.line_type[0] == 'C') return printfld("comment_detail", "long_des", text(l.long_description));
    const po_settings& s = *po_settings_load();
    const int cost = s.value_decimals;
    const int local = syskey_localdec();
    // The numbers of decimals are stored as text, and a blank one gives 0, so the quantity then
    // prints as a whole number.
    const int stqtydp = std::atoi(text(l.stqtydp).c_str());
    const int qtydp = std::atoi(text(l.qtydp).c_str());
    // Unit costs are multiplied by this factor for printing, while the totals are printed as
    // stored. With a factor of 100, a unit cost of 0.125 prints as 12.50 at two decimals.
    const double per = poreq_price_per(text(l.price_per).c_str());
    fields f;
    add(f, "type", text(l.line_type));
    add(f, "warehouse", text(l.warehouse));
    add(f, "product", text(l.product_code));
    add(f, "short_des", text(l.description));
    add(f, "units", text(l.unit_code));
    add(f, "long_des", text(l.long_description));
    add(f, "nl_cat", text(l.nl_category));
    // A zero byte is replaced by a blank, since it would otherwise go into the string as a
    // character.
    add(f, "serial_number", std::string(1, l.serial_number ? l.serial_number : ' '));
    add(f, "vat_code", text(l.line_vat_code));
    add(f, "analysis1", text(l.analysis1));
    add(f, "analysis2", text(l.analysis2));
    add(f, "analysis3", text(l.analysis3));
    add(f, "show_detail", text(l.show_detail));
    // The stored flag is used for service lines; other line types print "Y" whatever the row
    // holds.
    add(f, "inv_by_qty", l.line_type[0] == 'S' ? std::string(1, l.inv_by_qty ? l.inv_by_qty : ' ') : "Y");
    add(f, "stqtydp", text(l.stqtydp));
    add(f, "qtydp", text(l.qtydp));
    add(f, "unit_group", text(l.unit_group));
    add(f, "unit_conv", text(l.unit_conv));
    char discount[40];
    std::snprintf(discount, sizeof discount, "%-20f", l.discount);
    add(f, "discount", discount);
    // The stock quantity with the stock unit's decimals. The ordered quantity goes to t_quantity
    // further down with decimals of its own.
    add(f, "quantity", fixed(stqtydp, l.stock_quantity));
    add(f, "weight", fixed(s.weight_decimals, l.weight));
    add(f, "unit_cost", fixed(cost, l.stock_unit_cost * per));
    add(f, "unit_cost_ev", ex_vat(l.stock_unit_cost * per, l, cost));
    add(f, "total_cost", fixed(local, l.total_cost));
    add(f, "f_unit_cost", fixed(cost, l.stock_unit_fcost * per));
    add(f, "f_total_cost", fixed(currency_decimals, l.total_fcost));
    add(f, "unit_factor", fixed(cost, l.unit_factor));
    add(f, "t_unit_cost", fixed(cost, l.unit_cost * per));
    add(f, "t_quantity", fixed(qtydp, l.quantity));
    add(f, "t_f_unit_cost", fixed(cost, l.foreign_cost * per));
    add(f, "date_required", date_text(l.date_required));
    add(f, "discount_code", text(l.discount_code));
    add(f, "net_unit_cost", fixed(cost, l.net_st_unit_cost * per));
    add(f, "net_unit_cost_ev", ex_vat(l.net_st_unit_cost * per, l, cost));
    add(f, "net_f_unit_cost", fixed(cost, l.net_st_foreign_cost * per));
    add(f, "net_f_unit_cost_ev", ex_vat(l.net_st_unit_cost * per, l, cost));
    add(f, "net_t_unit_cost", fixed(cost, l.net_unit_cost * per));
    add(f, "net_t_f_unit_cost", fixed(cost, l.net_foreign_cost * per));
    add(f, "net_t_f_unit_cost_ev", ex_vat(l.net_unit_cost * per, l, cost));
    add(f, "goods_vat_ind", text(l.goods_vat_ind));
    char line_key[16];
    // The fourteen characters of number and line number that coding rows are filed under; the
    // letter R is passed separately.
    std::snprintf(line_key, sizeof line_key, "%-10.10s%-4.4s", l.requisition_number, l.line_number);
    add(f, "nl_code", trimmed(std::string(ponl_line_account(line_key, 'R'))));
    // The price-per caption and value appear when the system key starts with Y and the line has a
    // price-per code, though the factor above is applied to the costs in either case.
    if (std::string(syskey_get("POPERCODE", "00")).substr(0, 1) == "Y" && !text(l.price_per).empty()) {
        add(f, "price_per_header", fmsg("price_per"));
        add(f, "price_per", text(l.price_per));
    }
    if (syskey_yes("PR_INSTAL", "00")) {
        std::string project, expense;
        project_codes(l, project, expense);
        add(f, "pa_proj_code", project);
        add(f, "pa_exprev_code", expense);
    }
    return printfld_list("detail", f);
}

// Closes a page. With final_trailer 0 it prints the "continued" message and leaves the comments
// blank; otherwise the message is blank and the user's standard comment may be added.
void poreq_print_trailer(int page, int spool, int final_trailer) {
    (void)spool;
    useprint("print_form_2");
    std::string comments[6];
    if (final_trailer && syskey_yes("PR_INSTAL", "00")) {
        const std::string path = std::string(FilePrefix(POUSERE_FILE)) + "pousere.m";
        dbi_handle h(dbi_open(path.c_str(), 0, 0, 0));
        pousere_row row{};
        char key[16];
        // The user's row is filed under the user id padded to eight characters.
        std::snprintf(key, sizeof key, "%-8.8s", user_id8());
        const bool found = h.ok() && dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
        h.reset();
        // The flag is read by its byte position in the row, so it depends on the layout of
        // pousere_row. The row starts zeroed, which makes this a defined read even when no row was
        // found.
        const char flag = reinterpret_cast<const char*>(&row)[16];
        if (found && (flag == 'R' || flag == 'B')) {
            scrollcr("detail");
            char comment[POCOMM_ROW] = {};
            // Line i of the comment starts at byte 40 + 42 * i: the first at 40, the sixth at 250,
            // ending with the buffer's last byte at 291. If the comment cannot be read, the six
            // fields stay blank.
            if (po_comment_read(text(row.comment_code).c_str(), comment) == 1)
                for (int i = 0; i < 6; ++i) comments[i] = text(comment + 40 + 42 * i, 42);
        }
    }
    char number[16];
    std::snprintf(number, sizeof number, "%6d", page);
    fields f;
    add(f, "page_number", number);
    add(f, "continued_message", final_trailer ? std::string() : fmsg("continued"));
    // All six fields are sent on every page, blank ones included, so that no comment text from an
    // earlier trailer remains in them.
    for (int i = 0; i < 6; ++i) add(f, ("std_comm_" + std::to_string(i + 1)).c_str(), comments[i]);
    printfld_list("trailer", f);
}

// Answers 1 when printed, 0 when a table cannot be opened or the requisition is not found, and -1
// when the spool was not opened. poreq_print_program chooses its message by this.
int poreq_print(const char* requisition) {
    const app_context_scope app("pq", "requisition_print", 10);
    const std::string po_dir = trimmed(std::string(syskey_get("POFILESDD", "00")));
    // A slash is added where the directory lacks one: "po" and "po/" both lead to "po/poreq.m". A
    // blank setting stays blank, and the tables are then opened by their bare names.
    const std::string dir = po_dir.empty() || po_dir.back() == '/' ? po_dir : po_dir + "/";
    const dbi_handle heads(dbi_open((dir + "poreq.m").c_str(), 0, 0, 0));
    const dbi_handle lines(dbi_open((dir + "poreqd.m").c_str(), 0, 0, 0));
    if (!heads.ok() || !lines.ok()) return 0;
    char key[POREQ_NUMBER_LEN + 1];
    // A null number is treated as a blank one, and a longer one is cut to the ten characters of
    // the key.
    std::snprintf(key, sizeof key, "%-10.10s", requisition ? requisition : "");
    poreq_row header{};
    poreq_x ext{};
    // The extension columns have to be marked before the header is read, since the read fills ext
    // from the marked files. The third file is asked for when its option is on, the same test that
    // decides whether the header prints its period and year.
    FXMarkColumns(POREQ_FILE, POREQE_FILE);
    FXMarkColumns(POREQ_FILE, POREQX_FILE);
    if (using_da0585()) FXMarkColumns(POREQ_FILE, POREQC_FILE);
    FileReadx(POREQ_FILE, 1, heads.get(), 'D', 1, key, 0, &header, &ext, 0, sizeof header, sizeof ext);
    // The read reports through the global errcode, so it is tested before another call can change
    // it. Leaving here means that nothing has been spooled for an unknown number.
    if (errcode < 0) return 0;
    int spool = -1;
    if (spoolopn(4, fmsg("print_title", trimmed(std::string(key))), &spool) < 0) return -1;
    const int decimals = poreq_currency_decimals(header.pl_company, header.currency_code);
    int pages = 0;
    poreq_print_header(header, spool, &pages, decimals, ext);
    // Kept apart from the cursor key below, which the reads move along from line to line.
    const std::string number(key, POREQ_NUMBER_LEN);
    char at[32];
    std::snprintf(at, sizeof at, "%s", key);
    poreqd_row line{};
    // The key has no line number, so this read takes no data and just places the cursor before the
    // requisition's first line.
    dbi_read(lines.get(), DBI_EQUAL, at, 1, 0, nullptr, 0);
    while (dbi_read(lines.get(), DBI_NEXT, at, 1, 0, &line, sizeof line) >= 0 &&
           std::strncmp(line.requisition_number, number.c_str(), POREQ_NUMBER_LEN) == 0) {
        // Both values at -1 mean that the line did not fit. The old page's trailer goes out first,
        // while the count is still that page's, and then the header raises it: page 1 closes with
        // 1, and the next trailer prints 2. The line is printed again because the first attempt
        // put nothing on the page.
        if (poreq_print_line(line, spool, decimals) == -1 && printerr == -1) {
            scrollcr("detail");
            poreq_print_trailer(pages, spool, 0);
            printpg();
            poreq_print_header(header, spool, &pages, decimals, ext);
            poreq_print_line(line, spool, decimals);
        }
    }
    // Printed for a requisition without lines too, which gives one page with a header and a
    // trailer.
    poreq_print_trailer(pages, spool, 1);
    print_clear_fields();
    spoolcl(spool);
    return 1;
}

// Opens the company and then asks for numbers until the clerk leaves. The loop has no exit of its
// own: finish() ends the program, on key 1 or when the company cannot be opened.
int poreq_print_program(program_params params) {
    (void)params;
    if (getco("PO", 0, 1) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    setapp("pq", "requisition_print", 10);
    blkscn();
    header(fmsg("print_program_title"), "1.18.1.1");
    openform("main");
    char number[11] = "";
    // Ten characters may be typed, and the buffer has one more for the terminator.
    usefield(1, "requisition_number", 0, number, "S10");
    fkeys(fmsg("list_19"));
    for (;;) {
        // Key 1 leaves and key 9 prints; after another way out of the field the loop asks again
        // with the number still there. The allowed keys are set just for this one entry and reset
        // straight after it.
        allowkey({1, 9, 0});
        newget(1, 0);
        allowkey({0});
        if (fnkey == 1) finish(0);
        if (fnkey != 9) continue;
        if (trimmed(std::string(number)).empty()) {
            fpopmsg("requisition_blank");
            continue;
        }
        const int printed = poreq_print(number);
        if (printed > 0) {
            fpopmsg("requisition_printed", trimmed(std::string(number)));
            // The field is emptied after a successful print, ready for the next number. After a
            // failure the number stays, so that the clerk can correct it or try again.
            number[0] = '\0';
        } else if (printed == 0) {
            fpopmsg("requisition_missing", trimmed(std::string(number)));
        }
    }
}
