// The template browses of the asset register and the print of one
// template.
#include "common/postings/fixed_assets/template_browses.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/postings/fixed_assets/fixed_assets.h"
#include "common/postings/fixed_assets/fixed_asset_internal.h"
#include "common/postings/fixed_assets/transaction_entry.h"
#include "extensions/projects_works.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/input.h"
#include "records/access/record_access.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/fixed_assets.h"
#include "tables/sales_ledger.h"

namespace {

// The length comes from the array type, so a record field is read to its full width even without a
// terminator, and passing a plain pointer does not compile.
template <size_t N>
std::string txt(const char (&field)[N]) {
    return std::string(rtrim(field_text(field, N)));
}

constexpr int at(size_t offset) { return static_cast<int>(offset); }

// Anything but status 0 shows as HISTORY, while done_only lets through status 1 alone. The row is
// copied into a record because the browse hands over plain bytes with no promise of alignment.
int status_column(char* out, size_t size, const char* row) {
    fatemp_row t{};
    std::memcpy(&t, row, sizeof t);
    std::snprintf(out, size, "%s", t.status[0] == '0' ? "TEMPLATE" : "HISTORY");
    return 0;
}

// The filter fa_template_history_list gives the browse: 1 keeps a row, 0 hides it.
int done_only(const char* row) {
    fatemp_row t{};
    std::memcpy(&t, row, sizeof t);
    return t.status[0] == '1' ? 1 : 0;
}

// The columns of the browse of every template (and of the done ones).
void all_columns() {
    brformat(1, fmsg("template"), BR_TEXT, 10, at(offsetof(fatemp_row, template_code)));
    brformat(2, fmsg("status"), BR_TEXT, 10, at(offsetof(fatemp_row, status)));
    // The status is stored as a digit; the function turns it into a word for the display.
    brfmtfld(2, status_column);
    brformat(3, fmsg("invoice"), BR_TEXT, 12, at(offsetof(fatemp_row, invoice_no)));
    brformat(4, fmsg("fa_num"), BR_TEXT, 14, at(offsetof(fatemp_row, asset_no)));
    brformat(5, fmsg("desc"), BR_TEXT, 21, at(offsetof(fatemp_row, description)));
    brformat(6, fmsg("supp"), BR_TEXT, 9, at(offsetof(fatemp_row, account)));
    brformat(7, fmsg("alpha"), BR_TEXT, 9, at(offsetof(fatemp_row, short_name)));
    brformat(8, fmsg("class"), BR_TEXT, 5, at(offsetof(fatemp_row, nl_category)));
}

// The browse of the templates by key keyno; the chosen one read with its
// extension.
int chosen(int templates, int columns, int key_length, int keyno, fatemp_row& t, fatemp_x& x) {
    fatemp_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    browse(columns, templates, key, key_length, keyno, &row, static_cast<int>(sizeof row));
    if (gotkey != 9) return 0;
    fatemp_row read{};
    fatemp_x read_x{};
    // The browse yields the main row only, so the record is read once more by its code to get the
    // extension with it. Reading into locals keeps the caller's records whole if this fails.
    if (!fa_template_read(templates, std::string(field_text(row.template_code, 8)).c_str(), &read, 0, &read_x))
        return 0;
    t = read;
    x = read_x;
    return 1;
}

// The account's name and first three address lines: the customer of a
// sales template, else the supplier; blank when not on file.
std::vector<std::string> account_lines(const fatemp_row& t, const fatemp_x& x) {
    const std::string module = txt(x.fat_module);
    // The extension's module tells which ledger the account belongs to: op and sl mean a customer,
    // but only with using_da0476 on. The same test decides the sales layout in fa_template_print,
    // and the two must stay alike or the name would come from the wrong ledger.
    const bool customer = using_da0476() && (module == "op" || module == "sl");
    const dbi_handle table(
        dbi_open(buildpath(customer ? "SLFILESDD" : "PLFILESDD", customer ? "slcust.m" : "plsupp.m").c_str(), 0, 0, 0));
    std::vector<std::string> lines(3);
    if (!table.ok()) return lines;
    const errcode_kept kept;
    char key[RECORD_KEY_MAX + 1] = {};
    // The account field may fill its width without a terminator, so the precision limits the read
    // to 8 characters.
    std::snprintf(key, sizeof key, "%-8.8s", t.account);
    if (customer) {
        slcust_row c{};
        if (dbi_read(table.get(), DBI_EQUAL, key, 1, 0, &c, static_cast<int>(sizeof c)) >= 0)
            lines = {txt(c.name), txt(c.address1), txt(c.address2)};
    } else {
        plsupp_row s{};
        if (dbi_read(table.get(), DBI_EQUAL, key, 1, 0, &s, static_cast<int>(sizeof s)) >= 0)
            lines = {txt(s.name), txt(s.address1), txt(s.address2)};
    }
    return lines;
}

std::string value_text(const fa_context& ctx, double value) {
    char out[40];
    std::snprintf(out, sizeof out, "%20.*f", ctx.value_decimals, value);
    return out;
}

}  // namespace

// Lists by key 1, the template code. Like the other lists it answers 0 for a negative handle,
// before any browse setting is made.
int fa_template_list(int templates, fatemp_row& t, fatemp_x& x) {
    if (templates < 0) return 0;
    const app_context_scope app("fa", "fa_integration", 10);
    all_columns();
    BrTitle(fmsg("browse_template"));
    return chosen(templates, 8, 10, 1, t, x);
}

// The same columns, title and key as fa_template_list; the difference is the filter, which has to
// be set before chosen starts the browse.
int fa_template_history_list(int templates, fatemp_row& t, fatemp_x& x) {
    if (templates < 0) return 0;
    const app_context_scope app("fa", "fa_integration", 10);
    all_columns();
    BrTitle(fmsg("browse_template"));
    BrSelrec(done_only);
    return chosen(templates, 8, 10, 1, t, x);
}

// Key 2 puts the templates in invoice order, so the invoice is the first column here. The 5 must
// equal the number of columns set above it.
int fa_template_list_by_invoice(int templates, fatemp_row& t, fatemp_x& x) {
    if (templates < 0) return 0;
    const app_context_scope app("fa", "fa_integration", 10);
    brformat(1, fmsg("invoice"), BR_TEXT, 11, at(offsetof(fatemp_row, invoice_no)));
    brformat(2, fmsg("template"), BR_TEXT, 9, at(offsetof(fatemp_row, template_code)));
    brformat(3, fmsg("fa_num"), BR_TEXT, 15, at(offsetof(fatemp_row, asset_no)));
    brformat(4, fmsg("desc"), BR_TEXT, 21, at(offsetof(fatemp_row, description)));
    brformat(5, fmsg("supp"), BR_TEXT, 9, at(offsetof(fatemp_row, account)));
    return chosen(templates, 5, 12, 2, t, x);
}

// The same five columns with the asset number in front, matching the order of key 3.
int fa_template_list_by_asset(int templates, fatemp_row& t, fatemp_x& x) {
    if (templates < 0) return 0;
    const app_context_scope app("fa", "fa_integration", 10);
    brformat(1, fmsg("fa_num"), BR_TEXT, 15, at(offsetof(fatemp_row, asset_no)));
    brformat(2, fmsg("invoice"), BR_TEXT, 11, at(offsetof(fatemp_row, invoice_no)));
    brformat(3, fmsg("template"), BR_TEXT, 9, at(offsetof(fatemp_row, template_code)));
    brformat(4, fmsg("desc"), BR_TEXT, 21, at(offsetof(fatemp_row, description)));
    brformat(5, fmsg("supp"), BR_TEXT, 9, at(offsetof(fatemp_row, account)));
    return chosen(templates, 5, 16, 3, t, x);
}

// Prints two forms to one spool: the template's details, then the asset's figures. Answers 0 when
// the spool cannot be opened, else 1; records that are not on file only leave blanks or zeros and
// do not stop the print.
int fa_template_print(const fatemp_row& t, const fatemp_x& x, const fa_context& ctx,
                      const fa_table_handles& handles) {
    const app_context_scope app("fa", "fa_integration", 10);
    const bool done = t.status[0] == '1';
    famast_row a{};
    // Only a done template is looked up in the asset register. If its asset cannot be read,
    // from_asset is false and the figures come from the template itself, as for a pending one.
    const bool from_asset = done && fa_asset_read(txt(t.asset_no).c_str(), a, nullptr, handles);
    fadep_row method{};
    const bool method_found = fa_dep_read(txt(t.dep_method).c_str(), method, handles);
    const std::vector<std::string> account = account_lines(t, x);
    std::string category_text;
    // A negative handle or an unknown category leaves the description blank; the category code is
    // still printed.
    if (handles.categories >= 0) {
        const errcode_kept kept;
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-4.4s", t.nl_category);
        fanlcat_row c{};
        if (dbi_read(handles.categories, DBI_EQUAL, key, 1, 0, &c, static_cast<int>(sizeof c)) >= 0)
            category_text = txt(c.description);
    }
    // The lookups are finished before the spool is opened, so giving up here leaves nothing half
    // printed.
    const int spool = spoolopn(2, getprog());
    if (spool < 0) return 0;
    fkeys(fmsg("printing_in_progress"));
    useprint("template_details", spool);
    const std::string module = txt(x.fat_module);
    const bool sales = using_da0476() && (module == "op" || module == "sl");
    // A template with no type stored counts as N.
    const char type = x.fat_template_type[0] ? x.fat_template_type[0] : 'N';
    // The entries common to both layouts are gathered first. The branches below add the captions
    // and values that depend on where the template came from, and the whole list is printed in one
    // call.
    std::vector<print_pair> head = {
        {"tempno", txt(t.template_code)},
        {"date", std::string(sysdate, 8)},
        {"time", std::string(rtrim(systime))},
        {"status", done ? "TEMPLATE HISTORY" : "TEMPLATE PENDING"},
        {"supp", txt(t.account)},
        {"ref", txt(t.reference)},
        {"supp_ln1", account[0]},
        {"supp_ln2", account[1]},
        {"supp_ln3", account[2]},
    };
    // Purchase templates show batch and invoice straight from the record, with source kind 0 as
    // the invoice header and any other value as the detail.
    if (!sales) {
        head.push_back({"type", t.source_kind[0] == '0' ? "     P/L Invoice Header" : "     P/L Invoice Detail"});
        head.push_back({"batch", txt(t.batch_ref)});
        head.push_back({"invoice", txt(t.invoice_no)});
        head.push_back({"batch_p", fmsg("batch_no")});
        head.push_back({"supplier_p", fmsg("supp_no")});
        head.push_back({"invoice_p", fmsg("plinv_no")});
    } else {
        head.push_back({"type", fmsg(module == "op" ? "sales_order_det" : "slinv_det")});
        head.push_back({"temp_type", fa_trans_type_text(type)});
        head.push_back({"supplier_p", fmsg("cust_no")});
        if (module == "op") {
            // The order key holds 10 characters of order number and then the line number: the line
            // number goes out as batch and the order number as invoice, under captions changed to
            // suit.
            const std::string key(field_text(x.fat_orderkey, 14));
            head.push_back({"invoice_p", fmsg("order_no")});
            head.push_back({"batch_p", fmsg("order_line_no")});
            // The length is tested first because substr throws when it starts beyond the end, and
            // the text may be shorter than 14.
            head.push_back({"batch", std::string(rtrim(key.size() > 10 ? key.substr(10) : ""))});
            head.push_back({"invoice", std::string(rtrim(key.substr(0, 10)))});
        } else {
            head.push_back({"invoice_p", fmsg("slinv_no")});
            head.push_back({"batch_p", fmsg("batch_no")});
            head.push_back({"batch", txt(t.batch_ref)});
            head.push_back({"invoice", txt(t.invoice_no)});
        }
        // Proceeds and disposal date belong to disposals only. For other types the pairs are not
        // added at all.
        if (type == 'D') {
            char proceeds[24];
            std::snprintf(proceeds, sizeof proceeds, "%10.2f", x.fat_proceeds);
            head.push_back({"proceeds_p", fmsg("proceeds_p")});
            head.push_back({"proceeds", proceeds});
            head.push_back({"dispdate_p", fmsg("dispdate_p")});
            head.push_back({"disp_date", txt(x.fat_disp_date)});
        }
    }
    printfld_list("td_sub1", head);
    // The second form goes to the spool already open.
    useprint("F10_print", spool);
    const std::string number = txt(t.asset_no);
    // The same choice is made for each figure below. The accumulated amounts have no counterpart
    // taken from the template, so they print as 0 when from_asset is false.
    const double cost = from_asset ? a.capital_cost : t.capital_cost;
    printfld("sub1", "date", std::string(sysdate, 8), "time", std::string(rtrim(systime)), "key",
             number.empty() ? fmsg("not_allocated") : number, "description",
             from_asset ? txt(a.description) : txt(t.description), "alpha",
             from_asset ? txt(a.short_name) : txt(t.short_name), "cap", value_text(ctx, cost), "tdat",
             from_asset ? txt(a.tran_date) : txt(t.tran_date), "tper",
             from_asset ? txt(a.start_period) : txt(t.start_period), "depp",
             value_text(ctx, from_asset ? a.accum_1 : 0), "depy", value_text(ctx, from_asset ? a.accum_2 : 0));
    // The life is printed as a whole number, and as 0 when the method is not on file.
    char periods[16];
    std::snprintf(periods, sizeof periods, "%.0f", method_found ? method.life : 0.0);
    // The method code comes from the template even when the method is unknown; its description is
    // then blank.
    printfld("sub2", "depc", value_text(ctx, from_asset ? a.accum_3 : 0), "depdisp",
             value_text(ctx, from_asset ? a.accum_4 : 0), "wdv_str", fmsg("final"), "code", txt(t.dep_method),
             "life", method_found ? txt(method.description) : "", "wdv",
             value_text(ctx, from_asset ? a.wdv : t.wdv), "nlcat", txt(t.nl_category), "nlcat_desc", category_text,
             "insure", value_text(ctx, from_asset ? a.insured_value : t.insured_value), "wdva",
             value_text(ctx, from_asset ? a.accum_5 : 0), "rval",
             value_text(ctx, from_asset ? a.reval_value : t.reval_value), "periods", periods);
    // Both records hold these fields as blocks of fixed steps: analysis every 12 bytes with 10 in
    // use, memo every 40 with 38 in use. One pointer to each block serves asset and template
    // alike.
    const char* analysis = from_asset ? a.analysis : t.analysis;
    const char* memo = from_asset ? a.memo : t.memo;
    for (int i = 0; i < 5; ++i)
        printfld("sub5", "anal_title", std::string(rtrim(ctx.analysis_titles[i])), "anal_field",
                 std::string(rtrim(field_text(analysis + 12 * i, 10))), "memo",
                 std::string(rtrim(field_text(memo + 40 * i, 38))));
    // The remaining four analysis fields have no memo beside them and use their own line layout.
    // The titles in the context must therefore reach index 8.
    for (int i = 5; i < 9; ++i)
        printfld("sub6", "anal_title1", std::string(rtrim(ctx.analysis_titles[i])), "anal_field1",
                 std::string(rtrim(field_text(analysis + 12 * i, 10))));
    fkeys("");
    // Both forms are ended while the spool is still open, and the spool is closed after them.
    endprint("template_details");
    endprint("F10_print");
    spoolcl(spool);
    // Clears the key left from earlier input, so that the caller does not act on it after the
    // print.
    gotkey = 0;
    return 1;
}
