// The pages of a stock record: the first page and every other page in
// maintenance and enquiry, their display texts, the function keys with
// their prompt lines, the F2 look-ups per field and the stock queue browse.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/browses/common_browses.h"
#include "common/screens/foreign_descriptions/foreign_descriptions.h"
#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_forms.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/branches.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "stock/code_lookups/material_categories.h"
#include "stock/nominal_categories/nominal_categories.h"
#include "stock/packaging/packaging.h"
#include "stock/product_groups/group_browses.h"
#include "stock/product_search/product_search.h"
#include "stock/stock_maint/stock_maint_binding.h"
#include "stock/stock_maint/stock_maint_internal.h"
#include "stock/stock_maint/stock_maint_state.h"
#include "tables/stock_queue.h"

namespace {

constexpr int FILE_PLSUPP = 19;
constexpr int FILE_STKWH = 15;
constexpr int FILE_STNLREF = 457;
constexpr int FILE_STQUE = 65;

// A blank queue letter means the run has no stock queue, and the enquiry pages then neither allow
// nor show F2.
bool queues(const stkcr_state& st) { return st.queue_letter != ' '; }

// The form of a page other than the first.
const char* page_form_of(const stkcr_state& st, int page) {
    // Page 6 gets no form here because other_pages hands it to technical_pages before it asks for
    // one. Page 0 answers with the main form, which other_pages therefore neither opens nor
    // closes.
    switch (page) {
        case 0: return stkcr_main_form(st);
        case 2: return "main2";
        case 3: return "alternatives";
        case 4: return "bom_details";
        case 5: return "mrp_details";
        case 7: return using_pr_da0558() ? "status_enquiry_pr" : "status_enquiry";
        case 8: return "13_period_figures";
        case 9: return "bwmcs_details";
        default: return "";
    }
}

// Shows the prompt texts on the two key lines of 80 columns, in their
// order: each on the first line while it takes it, else on the second, so
// that a long text does not push the short ones after it off the screen.
void show_prompts(const std::vector<std::string>& texts) {
    std::string lines[2];
    const std::string separator = fmsg("separator") + " ";
    // The separator counts towards the width only when the line already holds a text. With a
    // separator of 3 characters, a line of 70 still takes a text of 7 (70 + 3 + 7 = 80), but not
    // one of 8.
    auto fits = [&](const std::string& line, const std::string& t) {
        return (line.empty() ? 0 : line.size() + separator.size()) + t.size() <= 80;
    };
    for (const std::string& key : texts) {
        const std::string t = fmsg(key);
        // A key text that comes back empty is left out altogether, so that no separator stands
        // with nothing after it.
        if (t.empty()) continue;
        // The first line is tried again for each text, so a short one can still land there after a
        // longer one went to the second line. The second line is not measured: it takes whatever
        // the first could not.
        std::string& line = fits(lines[0], t) ? lines[0] : lines[1];
        if (!line.empty()) line += separator;
        line += t;
    }
    fkeys(lines[0], lines[1]);
}

// The key list is ended by a 0, added to a copy: the pages pass the same vector again on each turn
// of their loops, and it must not grow.
void allow(const std::vector<int>& keys) {
    std::vector<int> k(keys);
    k.push_back(0);
    allowkey(k.data());
}

// The warehouse and product of the record as two texts.
std::string key_warehouse(const stkcr_state& st) { return std::string(rtrim(std::string_view(st.key, 2))); }
// The key is laid out as 2 bytes of warehouse and 20 of product. Both parts are cut by position
// and not by a terminator, so the key must be padded to its 22 bytes.
std::string key_product(const stkcr_state& st) { return std::string(rtrim(std::string_view(st.key + 2, 20))); }

// The field name of a bind number, "" when none.
bool is_field(int number, int field) { return field > 0 && number == field; }

// The reproduction keys are offered only when a reproduction is part of
// the system.
bool repro_offered(const stkcr_state& st) { return !st.enquiry && stkcr_repro_hook() != nullptr; }

}  // namespace

void stkcr_header(const stkcr_state& st) {
    if (st.enquiry) {
        const std::string dates = std::string(rtrim(st.period_start)) + " - " + std::string(rtrim(st.period_end));
        header(fmsg("title"), "Z9/6.211.1.14", fmsg("period", rtrim(st.period)), dates);
    } else {
        header(fmsg("title"), "Z9/6.211.1.14");
    }
}

void stkcr_clear_description(stkcr_state& st) {
    // Nothing of the record before stays on the page: its fields, texts
    // and prompts go blank (the key fields show what is bound to them).
    clearsub(stkcr_main_form(st), "description");
}

// A null or empty form name makes the guard do nothing at either end. The name is copied, so the
// same form comes back even if the caller's buffer is changed while the guard stands.
stkcr_page_aside::stkcr_page_aside(const char* form) : form_(form && *form ? form : "") {
    if (!form_.empty()) hideform(form_);
}

stkcr_page_aside::~stkcr_page_aside() {
    if (!form_.empty()) useform(form_);
}

// The row and its extension are static and keep their contents between calls, so both are cleared
// before the browse uses them.
bool stkcr_browse_key(stkcr_state& st) {
    static stock_row row;
    static stock_x x;
    row = stock_row{};
    x = stock_x{};
    char warehouse[3];
    // The browse works on a copy of the warehouse; the prompt's own field is written only after a
    // product has been chosen.
    field_set(warehouse, st.key_warehouse);
    int positioned = 0;
    // A result of 9 means that a record was chosen. Anything else returns before the key fields
    // are filled from the row.
    if (st_stock_browse(&row, &x, st.stock_read, FileOpen(FILE_STKWH, 1), 0, 0, warehouse, st.key_product,
                        &positioned) != 9)
        return false;
    if (using_da0744()) branch_restrict_flag(0);
    field_set(st.key_warehouse, rtrim(std::string_view(row.warehouse, 2)));
    field_set(st.key_product, rtrim(field_text(row.product)));
    return true;
}

// Puts the display texts beside the bound fields, on whichever form st.page_form names. The page
// routines must therefore set page_form first, and they call this again on each turn so that
// changes made by look-ups and side screens show.
void display_flds(stkcr_state& st) {
    gosub(st.stack, "display_flds", [&] {
        const char* form = st.page_form;
        const stock_row& r = st.rec;
        const stkcr_strings& s = st.s;
        putfield(form, "ware", key_warehouse(st), "prod", key_product(st), "short_desc", rtrim(field_text(r.description)),
                 "long_desc", rtrim(field_text(r.long_description)));
        putfield(form, "unit_desc", unit_description(1, std::string(rtrim(field_text(r.unit_code))).c_str()));
        putfield(form, "on_order", s.on_order, "reval_date", s.reval_date, "lowest_level", s.lowest_level);
        // Under weighted costing this prompt names the weighted cost; the standard cost and its
        // parts are then put in fields of their own further down.
        putfield(form, "standard_weighted", fmsg(st.weighted_cost ? "weighted_cost" : "standard_cost"),
                 "batches_received", s.batches_received);
        putfield(form, "serial_ind", field_text(r.serial_numbered), "traceability", field_text(r.traceability),
                 "stock_type", field_text(r.stock_type));
        // Types other than B or b put an empty text here, which takes away the bundle message of a
        // record shown before.
        putfield(form, "stock_type_message", r.stock_type[0] == 'B' || r.stock_type[0] == 'b' ? fmsg("bundle_type") : "");
        putfield(form, "default_take_tol", st.take_tolerance);
        char dp[32];
        std::snprintf(dp, sizeof dp, "%s", fmsg("default_dp", st.qty_decimals).c_str());
        putfield(form, "default_dp", dp);
        if (st.pr) putfield(form, "pr_expense_msg", fmsg("pr_expense_msg"), "pr_exp_desc", st.expense_desc);
        if (using_bm_prpost()) putfield(form, "pr_category_msg", fmsg("pr_category_msg"), "pr_cat_desc", st.category_desc);
        if (using_rb() || using_da0476()) putfield(form, "model_number_msg", fmsg("model_number_:"));
        if (!rtrim(field_text(r.unit_code)).empty()) putfield(form, "unit", rtrim(field_text(r.unit_code)));
        if (using_da0658()) {
            const ean_set& e = st.eans;
            putfield(form, "receipt_ean", e.receipt.code, "stock_ean", e.stock.code, "despatch_ean", e.despatch.code,
                     "consumer_ean", e.consumer.code);
            putfield(form, "receipt_ean_chk", e.receipt.check_digit, "stock_ean_chk", e.stock.check_digit,
                     "despatch_ean_chk", e.despatch.check_digit, "consumer_ean_chk", e.consumer.check_digit);
        }
        if (st.weighted_cost)
            putfield(form, "std_mat_cost", s.std_mat_cost, "std_oh_cost", s.std_oh_cost, "std_lab_cost", s.std_lab_cost,
                     "std_sub_cost", s.std_sub_cost, "standard_cost", s.standard_cost);
        putfield(form, "bin_text", st.bin_text);
        if (using_da0418()) putfield(form, "whprice_label", fmsg("whprice_label"), "tax_basis_prompt", fmsg("tax_basis_prompt"));
        if (using_da0483()) putfield(form, "assess_value_prompt", fmsg("assess_value_prompt"), "assess_value", s.assess_value);
        // These two prompts are written even when the option is off, as blanks, whereas the
        // optional groups around them are skipped entirely.
        putfield(form, "buyid_prompt", st.po ? fmsg("buyer_id") : "", "showdet_prompt", st.po ? fmsg("level_of_detail") : "");
        if (using_da0512() || using_da0263()) putfield(form, "D_msg", "D", "E_msg", "E", "F_msg", "F");
        if (using_da0199())
            putfield(form, "apprvd_supp_prompt", fmsg("apprvd_supp_prompt"), "sample_plan_prompt",
                     fmsg("sample_plan_prompt"), "sample_perc_prompt", fmsg("sample_perc_prompt"),
                     "batches_passed_prmpt", fmsg("batches_passed_prmpt"), "qty_passed_prompt",
                     fmsg("qty_passed_prompt"));
        // The form name is compared because this routine serves all pages, while these labels
        // belong to the alternatives page alone.
        if (st.wp && std::strcmp(form, "alternatives") == 0) wp_show_labels();
        if (using_da0618())
            putfield(form, "item_stat_desc", narr_code_desc("069", std::string(rtrim(field_text(st.batw.item_stat))).c_str()));
        return gosub_return(st.stack);
    });
}

// ---------------------------------------------------------------- look-ups

namespace {

// The alternative row (1 to 10) whose warehouse or product field has the
// bind number, else 0.
int alternative_row(const stkcr_fields& f, int n) {
    // Rows are counted from 1 so that 0 can mean none; BROWSER takes 1 off again to index the
    // arrays. The warehouse and the product field of a row give the same answer.
    for (int j = 0; j < 10; ++j)
        if (is_field(n, f.alt_wh[j]) || is_field(n, f.alt_prod[j])) return j + 1;
    return 0;
}

// The product group (0 to 5) whose field has the bind number, else -1.
int group_field(const stkcr_fields& f, int n) {
    // Unlike alternative_row this counts from 0, as the result indexes the group arrays and is
    // added to the letter 'A'; none is therefore -1.
    for (int k = 0; k < 6; ++k)
        if (is_field(n, f.product_group[k])) return k;
    return -1;
}

// The units' browse into a unit field of the record.
void unit_lookup(char* field, size_t size) {
    // The browse starts from the present code in a work copy, and the record's field is replaced
    // only on a result of 9, so leaving the browse keeps the old unit.
    char code[8];
    field_set(code, rtrim(field_text(field, size)));
    if (unit_browse(code, nullptr) == 9) field_set(field, size, rtrim(code));
}

// The units of measure of the stock unit browse into a unit field.
void stock_unit_lookup(char* field, size_t size) {
    char work[104] = {};
    char code[8];
    field_set(code, rtrim(field_text(field, size)));
    if (st_unit_browse(work, code) == 9) field_set(field, size, rtrim(code));
}

// The stock to nominal categories into the record's category.
void category_lookup(stock_row& r) {
    char code[4];
    field_set(code, rtrim(field_text(r.st_nl_cat)));
    // When the file cannot be opened the handle is negative: the look-up ends quietly and the
    // category stays as it was.
    const int h = FileOpen(FILE_STNLREF, 1);
    if (h >= 0 && stnl_category_browse(h, code) == 9) field_set(r.st_nl_cat, rtrim(code));
}

// The product search from a stock key's fields; with a select count the
// marked products' keys are read with brselkey. True when chosen.
bool product_lookup(stkcr_state& st, char* warehouse, char* product, int select_count) {
    // Static work rows as in stkcr_browse_key, cleared on each call so that nothing of an earlier
    // search remains.
    static stock_row row;
    static stock_x x;
    row = stock_row{};
    x = stock_x{};
    char wh[3];
    field_set(wh, warehouse);
    int positioned = 0;
    if (st_stock_browse(&row, &x, st.stock_read, FileOpen(FILE_STKWH, 1), 0, select_count, wh, product,
                        &positioned) != 9)
        return false;
    // The sizes are fixed at 2 and 20 characters plus the terminator, so the caller's buffers must
    // hold at least 3 and 21 bytes.
    std::snprintf(warehouse, 3, "%s", std::string(rtrim(std::string_view(row.warehouse, 2))).c_str());
    std::snprintf(product, 21, "%s", std::string(rtrim(field_text(row.product))).c_str());
    return true;
}

void narrative_lookup(const char* type, char* field, size_t size) {
    char code[24], description[64] = {};
    field_set(code, rtrim(field_text(field, size)));
    // This browse reports a choice by any true value, not by 9 as the unit and category browses
    // do.
    if (narr_code_browse(type, code, description)) field_set(field, size, rtrim(code));
}

}  // namespace

// The F2 look-up for the fields of page one, apart from the stock unit and the VAT type, which
// page_one deals with before it calls here. The field under the cursor selects the browse.
void BROWSEP(stkcr_state& st) {
    gosub(st.stack, "BROWSEP", [&] {
        // The global field number is taken once on entry, so that the whole chain of tests works
        // with the same field.
        const int n = fieldnum;
        stock_row& r = st.rec;
        stkcr_fields& f = st.f;
        // Without multiple units these fields match no branch and end at the invalid browse
        // message, as do the despatch units below.
        if (st.multi_unit && (is_field(n, f.selling_units) || is_field(n, f.purchase_units))) {
            if (n == f.selling_units) unit_lookup(r.selling_units, sizeof r.selling_units);
            else unit_lookup(r.purchase_units, sizeof r.purchase_units);
        } else if (is_field(n, f.st_nl_cat)) {
            category_lookup(r);
        } else if (st.multi_unit && is_field(n, f.despatch_units)) {
            stock_unit_lookup(r.despatch_units, sizeof r.despatch_units);
        } else if (int k = group_field(f, n); k >= 0) {
            // The order must match group_field: 0 to 2 are in the stock row, 3 to 5 in its
            // extension. Each of the six is written with a size of 11 bytes.
            char* groups[6] = {r.pgroup_a, r.pgroup_b, r.pgroup_c, st.x.stanald, st.x.stanale, st.x.stanalf};
            char code[16];
            field_set(code, rtrim(field_text(groups[k], 11)));
            int chosen = 0;
            if (!using_da0512()) {
                chosen = pg_browse_all(code);
            } else if ((k == 1 || k == 2) && syskey_yes("EPPGXREFS", "00")) {
                // With cross-references on, groups B and C are browsed under the group above them.
                // For k = 2 the letter is 'A' + 2 = 'C' and the parent is the record's group B.
                // The letter is that of the group being chosen, whereas stkcr_group_xref_exists
                // takes the parent's.
                const std::string parent(rtrim(field_text(groups[k - 1], 11)));
                chosen = pg_xref_browse(static_cast<char>('A' + k), parent.c_str(), code);
            } else {
                // Reached for group A, for groups D to F, and for B and C when the cross-reference
                // key is not set to yes.
                chosen = pg_browse(static_cast<char>('A' + k), code);
            }
            if (chosen) field_set(groups[k], 11, rtrim(code));
        } else if (is_field(n, f.pr_category_code) && using_bm_prpost()) {
            char code[16];
            field_set(code, rtrim(field_text(st.x.material_category)));
            if (st_mat_cat_browse(code)) field_set(st.x.material_category, rtrim(code));
        } else {
            fpopmsg("invalid_browse");
        }
        return gosub_return(st.stack);
    });
}

// The F2 look-up for the pages after the first. As in BROWSEP the field under the cursor decides,
// and a field that belongs to an option is recognised only while that option is on.
void BROWSER(stkcr_state& st) {
    gosub(st.stack, "BROWSER", [&] {
        const int n = fieldnum;
        stock_row& r = st.rec;
        stkcr_fields& f = st.f;
        if (st.wp && is_field(n, f.default_structure)) {
            char code[16], description[40] = {};
            field_set(code, rtrim(field_text(st.x.structure)));
            if (wp_structure_browse(st.key, &st.x, code, description)) {
                field_set(st.x.structure, rtrim(code));
                // The description is put on the form at once, beside the code just stored in the
                // extension row.
                putfield("alternatives", "structure_desc", rtrim(description));
            }
        } else if (is_field(n, f.pref_supplier) || is_field(n, f.last_supplier)) {
            // Without the purchase ledger there is no supplier file to browse, so the key only
            // sounds the bell.
            if (!st.pl) {
                bell();
                return gosub_return(st.stack);
            }
            const int h = FileOpen(FILE_PLSUPP, 1);
            char code[16];
            field_set(code, rtrim(field_text(n == f.pref_supplier ? r.prefered_supplier : r.last_supplier)));
            char row[1024] = {};
            // The browse opens from both supplier fields, but a choice is stored only for the
            // preferred supplier; from the last supplier it serves for looking.
            if (h >= 0 && browse_generic(h, code, fmsg("supplier_browse").c_str(), 0, 0, "", 0, 0, row) &&
                n == f.pref_supplier)
                field_set(r.prefered_supplier, rtrim(code));
        } else if (is_field(n, f.model_number) && using_rb()) {
            // The model browse is a registered hook and is null when none was registered, so it is
            // tested before the call and the clerk is told when it is missing.
            if (stkcr_model_browse_hook()) {
                char model[16];
                field_set(model, rtrim(field_text(st.x.model_number)));
                if (stkcr_model_browse_hook()(model)) field_set(st.x.model_number, rtrim(model));
            } else {
                fpopmsg("model_not_available");
            }
        } else if (st.multi_unit && (is_field(n, f.selling_units) || is_field(n, f.purchase_units))) {
            if (n == f.selling_units) unit_lookup(r.selling_units, sizeof r.selling_units);
            else unit_lookup(r.purchase_units, sizeof r.purchase_units);
        } else if (is_field(n, f.st_nl_cat)) {
            category_lookup(r);
        } else if (st.multi_unit && is_field(n, f.despatch_units)) {
            stock_unit_lookup(r.despatch_units, sizeof r.despatch_units);
        } else if (is_field(n, f.super_ware) || is_field(n, f.super_ware + 1) ||
                   (using_da0650() && (is_field(n, f.super_ware2) || is_field(n, f.super_ware2 + 1)))) {
            // The product is bound directly after its warehouse: with super_ware at 12, field 13
            // is the product. Either field starts the search, and this flag picks which of the two
            // pairs receives the result.
            const bool second = using_da0650() && (n == f.super_ware2 || n == f.super_ware2 + 1);
            product_lookup(st, second ? st.s.super_ware2 : st.s.super_ware, second ? st.s.super_prod2 : st.s.super_prod,
                           0);
        } else if (int row = alternative_row(f, n); row > 0) {
            char wh[3], prod[21];
            field_set(wh, st.s.alt_wh[row - 1]);
            field_set(prod, st.s.alt_prod[row - 1]);
            // The select count is the number of rows from the cursor's row to the last: on row 3
            // it is 11 - 3 = 8, for rows 3 to 10.
            if (product_lookup(st, wh, prod, 11 - row)) {
                // The marked products go into the cursor's row and those below it, replacing what
                // stood there. The loop ends at the tenth row or at the first empty key, so rows
                // beyond the last marked product keep their contents.
                for (int i = 0; row - 1 + i < 10; ++i) {
                    const std::string key = brselkey(i);
                    if (key.empty()) break;
                    field_set(st.s.alt_wh[row - 1 + i], rtrim(std::string_view(key).substr(0, 2)));
                    // A marked key has the layout of the stock key, 2 bytes of warehouse and then
                    // the product. The length is tested first because taking a part from beyond
                    // the end of a string_view throws.
                    field_set(st.s.alt_prod[row - 1 + i], key.size() > 2 ? rtrim(std::string_view(key).substr(2, 20)) : "");
                }
                newput();
            }
        } else if (is_field(n, f.package)) {
            narrative_lookup("019", r.package, sizeof r.package);
        } else if (is_field(n, f.consumer_unit) && using_da0658() && st.multi_unit) {
            unit_lookup(st.x.consumer_unit, sizeof st.x.consumer_unit);
        } else if (is_field(n, f.item_stat) && using_da0618()) {
            narrative_lookup("069", st.batw.item_stat, sizeof st.batw.item_stat);
        } else {
            fpopmsg("invalid_browse");
        }
        return gosub_return(st.stack);
    });
}

void show_queue(stkcr_state& st) {
    gosub(st.stack, "show_queue", [&] {
        const int h = FileOpen(FILE_STQUE, 1);
        // Without the queue file the browse is left out without a message and the clerk stays on
        // the page.
        if (h < 0) return gosub_return(st.stack);
        static stque_row row;
        // The columns below are given the addresses of this row's fields, and browse gets the row
        // itself, so it must stay in place until browse returns.
        row = stque_row{};
        char key[40];
        std::snprintf(key, sizeof key, "%s", st.key);
        char to[40];
        // The upper end is the record's key followed by the high character, so the range takes in
        // the queue rows whose keys begin with this warehouse and product.
        std::snprintf(to, sizeof to, "%s%c", st.key, HighChar());
        brrange(key, to);
        BrTitle(fmsg("queue_browse"));
        int c = 0;
        // The column number is counted up as columns are added and is passed to browse as their
        // count: 8 without the serial number, 9 with it. A new column must use the same counter.
        BrFormat(++c, fmsg("batch_number"), BR_TEXT, 10, 0, row.batch_number);
        brfmtfld(c, st_col_batch_number);
        // Serial numbers are shown for items marked S, and for those marked P only while purchase
        // order serials are on.
        const char serial = st.rec.serial_numbered[0];
        if (serial == 'S' || (serial == 'P' && stock_po_serials_on()))
            BrFormat(++c, fmsg("serial_number"), BR_TEXT, 21, 0, row.serial_number);
        BrFormat(++c, fmsg("quantity"), BR_NUMBER, 8, stkcr_qty_decimals(st), &row.quantity, 8);
        BrFormat(++c, fmsg("lotno"), BR_TEXT, 11, 0, row.lot_number);
        BrFormat(++c, fmsg("expiry_date"), BR_TEXT, 8, 0, row.expiry_date);
        BrFormat(++c, fmsg("inspected"), BR_TEXT, 1, 0, row.passed);
        BrFormat(++c, fmsg("bin"), BR_TEXT, 11, 0, row.bin);
        BrFormat(++c, fmsg("inspector"), BR_TEXT, 5, 0, row.inspector);
        BrFormat(++c, fmsg("inspection_date"), BR_TEXT, 8, 0, row.inspection_date);
        browse(c, h, key, 22, 1, &row, sizeof row);
        return gosub_return(st.stack);
    });
}

// ---------------------------------------------------------------- page one

namespace {

// The maintenance keys of page one and their prompt texts.
void page_one_keys(const stkcr_state& st) {
    // These keys must agree with the switch in page_one: a key that is not in this list cannot be
    // used there, and one without a case only sounds the bell.
    std::vector<int> keys{1, 2, 3, 5, 6, 7, 9, 12, 13, 14};
    if (repro_offered(st)) keys.insert(keys.end(), {4, 8});
    if (st.legal || st.india) keys.push_back(11);
    allow(keys);
    std::vector<std::string> texts{"f9_accept", "f2", "f5", "f_13", "f1_abandon"};
    // Legal paper comes before India tax when both are on, in the same order as side_details, so
    // that the prompt names the screen F11 really opens.
    if (st.legal) texts.push_back("f11_leg_paper");
    else if (st.india) texts.push_back("f11_ind_tax");
    texts.push_back("f3_f6_f7");
    if (repro_offered(st)) texts.push_back("f4_f8");
    texts.push_back("f14_foreign");
    texts.push_back("f12_page");
    show_prompts(texts);
}

// Reads the weights back for the EC details; false (cursor on the field)
// when one is negative.
bool ec_weights(stkcr_state& st, int* resume) {
    // The weights are still texts on the screen at this point; they are turned into numbers and
    // rounded to the weight decimals before the sign is tested.
    const double high = pellround(numval(trim(st.s.weight)), st.weight_decimals);
    const double low = pellround(numval(trim(st.s.weight_lo)), st.weight_decimals);
    // Both are tested before either is stored, so a refusal leaves the record's weights alone.
    // With 5 and -1 the cursor goes to the low weight; when both are negative it goes to the high
    // one.
    if (high < 0 || low < 0) {
        fpopmsg("bad_weight");
        *resume = high < 0 ? st.f.weight : st.f.weight_lo;
        return false;
    }
    st.rec.weight = high;
    st.rec.low_weight = low;
    return true;
}

double ec_weight(const stkcr_state& st) {
    // With weights of 10 and 8, option H gives 10, L gives 8 and any other option their mean, 9.
    if (st.weight_option == 'H') return st.rec.weight;
    if (st.weight_option == 'L') return st.rec.low_weight;
    return (st.rec.weight + st.rec.low_weight) / 2;
}

// The record's side rows (its EC data, foreign descriptions and technical
// pages) are written by their own screens, each row as the clerk accepts
// it, while he is still on the record: for the time of such a screen they
// are stored by themselves, what the dialogue wrote before stored first,
// and the dialogue's transaction begins again after it for the save.
class side_rows_by_themselves {
public:
    // The store happens here, as the guard is made, so the guard must be declared before the side
    // screen is called and stored() tested before anything is written.
    explicit side_rows_by_themselves(stkcr_state& st) : stored_(stkcr_store_so_far(st)) {}
    ~side_rows_by_themselves() {
        // Also runs when the store failed or the screen was never shown. The test avoids beginning
        // a second transaction inside one that is still open.
        if (!dbi_intrans()) dbi_beginx();
    }
    side_rows_by_themselves(const side_rows_by_themselves&) = delete;
    side_rows_by_themselves& operator=(const side_rows_by_themselves&) = delete;
    // False when what was written before could not be stored (told).
    bool stored() const { return stored_; }

private:
    bool stored_;
};

// Opens the EC details with the weight that the weight option selects. Page one passes mode 0 in
// maintenance and 2 in enquiry.
void ec_screen(stkcr_state& st, int mode) {
    const st_ec_services* ec = stkcr_ec();
    // Tested before the guard is made, so that without an EC service nothing is stored ahead of
    // time.
    if (!ec || !ec->item_screen) {
        fpopmsg("ec_not_available");
        return;
    }
    const side_rows_by_themselves side(st);
    if (!side.stored()) return;
    // Declared after the transaction guard and so destroyed before it: the page stands again
    // first, then the transaction begins. The order is the same in the other side screens.
    const stkcr_page_aside aside(st.page_form);
    ec->item_screen(st.rec, ec_weight(st), mode);
}

// The maintenance mode is 1 here, not 0 as for the EC screen; enquiry passes 2 to both.
void foreign_descriptions(stkcr_state& st, int mode) {
    char language[16] = {};
    const side_rows_by_themselves side(st);
    if (!side.stored()) return;
    const stkcr_page_aside aside(st.page_form);
    st_foreign_desc(key_warehouse(st).c_str(), key_product(st).c_str(), language, nullptr, nullptr, mode,
                    st.archive ? 1 : 0);
}

void side_details(stkcr_state& st, int view) {
    // The legal details take mode 2 for viewing, 0 for a record that exists and 1 for a new one;
    // the India tax details know only 2 and 0. Neither uses the transaction guard, unlike the EC
    // and foreign description screens.
    if (st.legal)
        st_legpap_details(&st.legal_row, st.rec, view ? 2 : st.exists ? 0 : 1);
    else if (st.india)
        st_india_tax_details(st.x, view ? 2 : 0);
}

void page_one_enquiry(stkcr_state& st) {
    std::vector<int> keys{1, 3, 6, 7, 13, 14};
    std::vector<std::string> texts;
    if (queues(st)) {
        keys.push_back(2);
        texts.push_back("f2_br_batch");
    }
    texts.insert(texts.end(), {"f3", "f6", "f7_prev_pg", "f1"});
    if (using_da0545()) {
        keys.push_back(8);
        texts.push_back("f8_status");
    }
    texts.insert(texts.end(), {"f14_foreign", "f_13"});
    if (st.legal || st.india) {
        keys.push_back(11);
        texts.push_back(st.legal ? "f11_leg_paper" : "f11_ind_tax");
    }
    // The fields and key lines are shown afresh on each turn, since a side screen or the queue
    // browse may have stood over them.
    for (;;) {
        enquire_flds(st);
        display_flds(st);
        allow(keys);
        show_prompts(texts);
        WRecordSourceLocation("GETKEY", "stock_maint_pages", __LINE__);
        const int key = getkey();
        // The caller moves between pages by fnkey, so the key is left there before the return.
        fnkey = key;
        switch (key) {
            case 1: case 3: case 6: case 7: return;
            case 14: foreign_descriptions(st, 2); break;
            case 13: ec_screen(st, 2); break;
            case 11: side_details(st, 1); break;
            case 2: show_queue(st); break;
            default: bell(); break;
        }
    }
}

}  // namespace

// Runs the first page until a key leaves it. Enquiry has its own loop; in maintenance each look-up
// or side screen comes back to the loop, and the key in fnkey tells the caller where to go next.
void page_one(stkcr_state& st) {
    gosub(st.stack, "page_one", [&] {
        // page_form must be set before display_flds or a side screen runs, as they write to, hide
        // and bring back the form it names.
        field_set(st.page_form, stkcr_main_form(st));
        useform(st.page_form);
        st.last_page = 1;
        if (st.enquiry) {
            page_one_enquiry(st);
            return gosub_return(st.stack);
        }
        // The unit as it was when the page was entered, kept so that F12 can tell a changed unit
        // and put the old one back.
        char unit_at_start[11];
        std::memcpy(unit_at_start, st.rec.unit_code, sizeof unit_at_start);
        int start = 1;
        for (;;) {
            useform(st.page_form);
            set_flds(st);
            display_flds(st);
            page_one_keys(st);
            WRecordSourceLocation("GET", "stock_maint_pages", __LINE__);
            const int key = get(start, 0);
            // The next read begins at the field the clerk was on, so a look-up or side screen does
            // not send the cursor back to the top.
            start = fieldnum;
            switch (key) {
                case 1: return gosub_return(st.stack);
                case 14: foreign_descriptions(st, 1); continue;
                case 13: {
                    int resume = start;
                    // The EC screen is given a weight from the record, so what was typed must be
                    // read back first; a negative weight keeps the clerk on the page.
                    if (!ec_weights(st, &resume)) {
                        start = resume;
                        continue;
                    }
                    ec_screen(st, 0);
                    continue;
                }
                case 5:
                    // F5 leaves the page only for a record already on file; for a new one the
                    // clerk gets a message and stays.
                    if (st.exists) return gosub_return(st.stack);
                    fpopmsg("new_product");
                    continue;
                case 11:
                    if (st.legal || st.india) {
                        side_details(st, 0);
                        continue;
                    }
                    fnkey = 3;
                    return gosub_return(st.stack);
                case 2:
                    // Only these two fields are handled here; F2 on any other field goes on to
                    // BROWSEP.
                    if (is_field(fieldnum, st.f.unit)) {
                        stock_unit_lookup(st.rec.unit_code, sizeof st.rec.unit_code);
                    } else if (is_field(fieldnum, st.f.vat_type)) {
                        narrative_lookup("005", st.rec.vat_type, sizeof st.rec.vat_type);
                    } else {
                        BROWSEP(st);
                    }
                    continue;
                case 12:
                    // F12 skips val_flds, so a changed stock unit is checked here. On an existing
                    // record with multiple units st_delete_check must allow the change; otherwise
                    // the old unit is restored and the clerk stays on the page.
                    if (st.multi_unit && st.exists && _scomp(unit_at_start, st.rec.unit_code) != 0 &&
                        !st_delete_check(st, 1)) {
                        std::memcpy(st.rec.unit_code, unit_at_start, sizeof unit_at_start);
                        continue;
                    }
                    // F12 is passed on as F6, so the caller needs no case of its own for it.
                    fnkey = 6;
                    return gosub_return(st.stack);
                case 3: case 4: case 6: case 7: case 8: case 9: {
                    int resume = start;
                    const bool ok = val_flds(st, &resume);
                    putfield(stkcr_main_form(st), "*", "");
                    // These keys leave the page only when val_flds passes. Otherwise the cursor
                    // goes to the field it names in resume, and fnkey is not set from the key
                    // here.
                    if (ok) {
                        fnkey = key;
                        return gosub_return(st.stack);
                    }
                    start = resume;
                    continue;
                }
                default:
                    bell();
                    continue;
            }
        }
    });
}

// ---------------------------------------------------------------- other pages

namespace {

// Shows the technical pages through the registered hook, which must be there whenever page 6 is in
// the page list. The inner block ends both guards, so the page and the transaction are back before
// the lines after it run.
void technical_pages(stkcr_state& st) {
    {
        const side_rows_by_themselves side(st);
        // If the earlier writes could not be stored the pages are not shown, but the run still
        // moves on to a neighbouring page.
        if (side.stored()) {
            const stkcr_page_aside aside(st.page_form);
            stkcr_techdesc_hook()(st.key, st.enquiry ? 0 : 1, 1, st.tech_pages, st.archive ? 1 : 0);
        }
    }
    // Makes stock maintenance the current application again after the hook has run its own
    // screens.
    setapp("st", "st_stock_maint", 10);
    // No key comes back from the hook, so one is made up to carry the clerk past this page.
    // last_page is still the page he came from, as page 6 does not set it: from page 5 he goes on
    // with 6, from page 7 back with 7. With da0618 it is 6 in either case.
    fnkey = st.last_page <= 5 ? 6 : using_da0618() ? 6 : 7;
}

}  // namespace

// Runs the page at page_index for both maintenance and enquiry. The keys and prompts are built
// once from the page number and options, then the loop reads until a key leaves through the leave
// lambda.
void other_pages(stkcr_state& st) {
    gosub(st.stack, "other_pages", [&] {
        const int page = st.pages[st.page_index];
        std::vector<int> keys;
        std::vector<std::string> texts;
        if (st.enquiry) {
            keys = {1, 3, 6, 7};
            if (queues(st)) {
                keys.push_back(2);
                texts.push_back("f2_br_batch");
            }
        } else {
            keys = {1, 3, 6, 7, 9, 11, 12, 13};
            texts.push_back("f9_accept");
            const bool f2_units = st.multi_unit && (page == 2 || page == 4);
            if (page == 3) texts.push_back("f2_br_stock");
            if (page == 5) texts.push_back("f2_br_supplier");
            if (page == 9 && using_da0618()) texts.push_back("f2_br_item_st");
            if (f2_units) texts.push_back("f2_br_units");
            // F2 is allowed on every page in maintenance, even where no prompt offers it; BROWSER
            // then answers with the invalid browse message.
            keys.push_back(2);
        }
        // These pages have an F2 prompt of their own, so F3, F6 and F7 share one text here instead
        // of taking three.
        const bool paged = !st.enquiry && (page == 3 || page == 5 || (page == 9 && using_da0618()) ||
                                           (page == 4 && st.multi_unit));
        if (paged) texts.push_back("f3_f6_f7page");
        else texts.insert(texts.end(), {"f3", "f6", "f7_prev_pg"});
        if (st.enquiry && using_da0545()) {
            keys.push_back(8);
            texts.push_back("f8_held");
        }
        if (using_pr_da0558()) {
            keys.push_back(10);
            texts.push_back("f10_stockres");
        }
        if (st.wp && page == 3) {
            keys.push_back(14);
            texts.push_back("f14_units");
        }
        texts.push_back(st.enquiry ? "f1" : "f1_abandon");
        if (!st.enquiry) texts.push_back("f12_page");

        // Branches off before a form is opened, since the technical pages bring their own screen.
        // In maintenance set_flds runs again afterwards for the record's fields.
        if (page == 6) {
            technical_pages(st);
            if (!st.enquiry) set_flds(st);
            return gosub_return(st.stack);
        }
        const char* form = page_form_of(st, page);
        // Page 0 uses the main form, which is already open; other pages clear the screen and open
        // their own.
        if (page != 0) {
            blkscn();
            stkcr_header(st);
            openform(form);
        }
        field_set(st.page_form, form);
        // Every way out below goes through here. It closes the page's form, makes page_form name
        // the main form again and records last_page, from which technical_pages works out its
        // direction.
        auto leave = [&](int key) {
            fnkey = key;
            if (page != 0) closform(form);
            field_set(st.page_form, stkcr_main_form(st));
            st.last_page = page;
        };
        int start = 1;
        for (;;) {
            allow(keys);
            show_prompts(texts);
            if (st.enquiry) {
                enquire_flds(st);
                display_flds(st);
                WRecordSourceLocation("GETKEY", "stock_maint_pages", __LINE__);
                const int key = getkey();
                fnkey = key;
                if (key == 1 || key == 3 || key == 6 || key == 7) {
                    leave(key);
                    return gosub_return(st.stack);
                }
                if (key == 2 && queues(st)) show_queue(st);
                if (key == 14 && st.wp && page == 3) {
                    wp_uom_struct_maint(&st.x, st.key, st.stock_dir, "ENQ");
                    // The units and structure screen has taken over the display, so the page's
                    // form is opened again before the loop goes on.
                    openform(form);
                }
                continue;
            }
            set_flds(st);
            display_flds(st);
            WRecordSourceLocation("GET", "stock_maint_pages", __LINE__);
            const int key = get(start, 0);
            start = fieldnum;
            if (key == 1) {
                leave(1);
                return gosub_return(st.stack);
            }
            if (key == 11 || key == 12 || key == 13) {
                // F11, F12 and F13 act as F3, F6 and F7 but leave without val_flds, so the page's
                // entries are not checked on this way out.
                leave(key == 11 ? 3 : key == 12 ? 6 : 7);
                return gosub_return(st.stack);
            }
            if (key == 2) {
                BROWSER(st);
                continue;
            }
            if (key == 14 && st.wp && page == 3) {
                wp_uom_struct_maint(&st.x, st.key, st.stock_dir, "");
                openform(form);
                continue;
            }
            if (key == 3 || key == 6 || key == 7 || key == 9) {
                int resume = start;
                // F3, F6, F7 and F9 must pass the field checks. After a failure the loop starts
                // again with the cursor on the field that val_flds named.
                const bool ok = val_flds(st, &resume);
                putfield(stkcr_main_form(st), "*", "");
                if (ok) {
                    leave(key);
                    return gosub_return(st.stack);
                }
                start = resume;
            }
        }
    });
}
