// The validation of a stock record before a page is left: the form
// strings are read back into the record and checked in one fixed order;
// the first failing check shows its message and names the field at which
// input resumes. A few checks only warn, and two cost cross-checks may
// ask the clerk a question.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/stock/units/units.h"
#include "common/tax/australian_tax/australian_tax.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/dates.h"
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
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "stock/code_lookups/material_categories.h"
#include "stock/packaging/packaging.h"
#include "stock/stock_maint/stock_maint_internal.h"
#include "stock/stock_maint/stock_maint_state.h"

namespace {

// The number a form string holds (blank: 0).
double num(const char* text) { return numval(trim(text)); }

bool blank(std::string_view text) { return trim(text).empty(); }

template <size_t N>
std::string text_of(const char (&field)[N]) {
    return std::string(rtrim(field_text(field)));
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold for accented letters.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// True when the table at the path of a directory key holds the key (read
// without lock, opened and closed again).
bool row_exists(const char* dirkey_value, const char* table, const char* key) {
    // A table that cannot be opened gives the same answer as a missing key, so a caller then
    // refuses or warns as if the code were unknown.
    char path[256];
    std::snprintf(path, sizeof path, "%s/%s", dirkey_value, table);
    dbi_handle h;
    if (AOpen(path, nullptr, 0, h.out(), 0, 0) < 0) return false;
    char k[64];
    std::snprintf(k, sizeof k, "%s", key);
    const bool found = ARead(h.get(), DBI_EQUAL, k, 1, 0, nullptr, 0) >= 0;
    return found;
}

// True when the stock key is a stock record (and, with legal papers, has
// its legal-paper row); read without lock through the read handle.
bool stock_key_on_file(const stkcr_state& st, const std::string& key) {
    // The key is padded or cut to exactly 22 characters, two of warehouse and twenty of product,
    // to match the stored key.
    char k[32];
    std::snprintf(k, sizeof k, "%-22.22s", key.c_str());
    stock_row row{};
    if (ARead(st.stock_read, DBI_EQUAL, k, 1, 0, &row, sizeof row) < 0) return false;
    if (!st.legal) return true;
    stockl_row legal{};
    return lp_record_read(LP_READ_EQUAL, 0, k, 0, &legal, LP_PRODUCT) != 0;
}

// Builds a stock key of fixed width: "01" and "AB12" give "01AB12" followed by 16 blanks, 22
// characters in all. Because of the padding, two keys can be compared whole, and two empty parts
// give a key that blank() recognises.
std::string join_key(const char* warehouse, const char* product) {
    char k[32];
    std::snprintf(k, sizeof k, "%-2.2s%-20.20s", warehouse, product);
    return k;
}

// A form string as a quantity of the product (its decimals) and as a value
// (the company's value decimals).
double quantity(const stkcr_state& st, const char* text) { return pellround(num(text), stkcr_qty_decimals(st)); }
// The rounding happens before a sign or sum test, so the tests see the figure that is stored and
// not the longer one that was typed.
double value(const stkcr_state& st, const char* text) { return pellround(num(text), st.value_decimals); }

// Shows the message of a failed check (none when it is empty), names the
// field at which input resumes and answers false.
bool refuse(int* resume, int field, std::string_view message, const std::string& arg = std::string()) {
    // The constant false lets a check end with "return refuse(...)". Callers pass an empty message
    // where nothing more is to be shown here; the field to resume at is set in either case.
    if (!message.empty()) {
        if (arg.empty())
            fpopmsg(message);
        else
            fpopmsg(message, arg);
    }
    *resume = field;
    return false;
}

// The product's quantity decimals: none for a serial-numbered product or a
// bundle.
bool decimals_valid(stkcr_state& st, int* resume) {
    // Runs before the checks that call quantity(), since those round to the product's decimals and
    // need a settled figure.
    stock_row& r = st.rec;
    const stkcr_fields& f = st.f;
    // 1-4: the product's quantity decimals.
    const char serial = upper(r.serial_numbered[0]);
    // The letter P counts as serial-numbered only while purchase order serials are switched on;
    // otherwise it is ignored here and refused later by tracking_valid.
    const bool serialised = serial == 'S' || (serial == 'P' && stock_po_serials_on());
    const bool bundle = upper(r.stock_type[0]) == 'B';
    const char dp = r.number_of_dp[0];
    // A blank figure is filled with 0 for a serial-numbered product or a bundle and stays blank
    // for any other product.
    if (dp == ' ' || dp == '\0') {
        if (serialised || bundle) field_set(r.number_of_dp, "0");
    } else {
        if (serialised && dp != '0') return refuse(resume, f.number_of_dp, "serial_numbers_zero");
        if (bundle && dp != '0') return refuse(resume, f.number_of_dp, "bundle_type_zero");
        // Exactly one digit is accepted: "2" passes, while "x" and "12" are refused.
        if (!std::isdigit(static_cast<unsigned char>(dp)) || r.number_of_dp[1] != '\0')
            return refuse(resume, f.number_of_dp, "bad_number_of_dp");
    }
    return true;
}

// Weights, expiry days, the VAT indicator and tax basis, the lead time and
// the stock levels.
bool measures_valid(stkcr_state& st, int* resume) {
    // Most figures are rounded and stored in the record before their sign is tested, so a refused
    // negative value is already in the record. It is replaced when the corrected form string is
    // read on the next pass.
    stock_row& r = st.rec;
    stock_x& x = st.x;
    stkcr_strings& s = st.s;
    const stkcr_fields& f = st.f;
    const int wdp = st.weight_decimals;
    // 5-7: weights and expiry days.
    r.weight = pellround(num(s.weight), wdp);
    if (r.weight < 0) return refuse(resume, f.weight, "bad_weight");
    r.low_weight = pellround(num(s.weight_lo), wdp);
    if (r.low_weight < 0) return refuse(resume, f.weight_lo, "bad_weight");
    if (using_da0740()) {
        double days = 0;
        // The text itself is checked here, so letters are refused as well as negatives, and the
        // record changes only after both tests have passed.
        if (numchk(trim(s.xtern_life), 0, &days) != 0 || days < 0) return refuse(resume, f.xtern_life, "bad_exp_days");
        x.exp_days = days;
    }
    // 8-9: VAT indicator and tax basis.
    if (blank(text_of(r.vat_ind))) field_set(r.vat_ind, "N");
    if (r.vat_ind[0] != 'Y' && r.vat_ind[0] != 'N') return refuse(resume, f.vat_ind, "bad_vat_ind");
    if (using_da0418()) {
        // The basis is fetched by the product's key and not taken from the form strings. A blank
        // basis passes.
        const std::string basis = aus_stock_tax(st.key, AUS_GET, nullptr, 0);
        if (!blank(basis) && !aus_tax_basis_valid(basis.c_str())) return refuse(resume, f.tax_basis, "tax_basis_invalid");
    }
    // 10-15: lead time and levels.
    r.manufactured_lead = pellround(num(s.lead_time), 6);
    if (r.manufactured_lead < 0) return refuse(resume, f.lead_time, "bad_lead_time");
    // The levels and order quantities are in stock units and therefore use the product's decimals,
    // unlike the lead time above, which keeps six.
    r.minimum_stock = quantity(st, s.level);
    if (r.minimum_stock < 0) return refuse(resume, f.level, "bad_reo_level");
    r.warning_stock = quantity(st, s.warning_level);
    if (r.warning_stock < 0) return refuse(resume, f.warning_level, "bad_warn_level");
    r.maximum_stock = quantity(st, s.max_level);
    if (r.maximum_stock < 0) return refuse(resume, f.max_level, "bad_max_level");
    r.economic_reorder = quantity(st, s.econ_order_qty);
    if (r.economic_reorder < 0) return refuse(resume, f.econ_order_qty, "bad_eoq");
    r.reorder_rounding = quantity(st, s.reorder_rounding);
    if (r.reorder_rounding < 0) return refuse(resume, f.reorder_rounding, "bad_mrp_ror");
    return true;
}

// The preferred supplier, the buyer, the level of detail and the shelf life.
bool supply_valid(stkcr_state& st, int* resume) {
    // The supplier is checked only when st.pl is set, and the buyer and level of detail only when
    // st.po is set. A code that cannot be looked up in this configuration passes unchecked.
    stock_row& r = st.rec;
    stkcr_strings& s = st.s;
    const stkcr_fields& f = st.f;
    // 16-18: preferred supplier, buyer, level of detail.
    if (st.pl && !blank(text_of(r.prefered_supplier))) {
        // The supplier code is padded to eight characters, the form in which the key is looked up.
        char key[16];
        std::snprintf(key, sizeof key, "%-8.8s", r.prefered_supplier);
        if (!row_exists(st.pl_dir, "plsupp.m", key))
            return refuse(resume, f.pref_supplier, "supp_not_on_file", text_of(r.prefered_supplier));
    }
    // A buyer who is not allowed causes a warning and the checks go on, whereas a bad level of
    // detail stops them. An empty level is tested as a blank.
    if (st.po) {
        if (!blank(text_of(r.buyer)) && !pouser_status_allowed(r.buyer, '1'))
            fpopmsg("bad_buyid", text_of(r.buyer));
        if (!show_detail_valid(r.showdet[0] ? r.showdet[0] : ' ')) return refuse(resume, f.showdet, "bad_showdet");
    }
    // 19: shelf life.
    r.shelf_life = pellround(num(s.shelf_life), 6);
    if (r.shelf_life < 0) return refuse(resume, f.shelf_life, "bad_shelf_life");
    return true;
}

// The EAN codes on the current form, the factors and the assessable value.
bool eans_and_factors_valid(stkcr_state& st, int* resume) {
    stock_row& r = st.rec;
    stock_x& x = st.x;
    stkcr_strings& s = st.s;
    const stkcr_fields& f = st.f;
    const int vdp = st.value_decimals;
    const char* form = st.page_form;
    auto on_form = [&](const char* field) { return field_enquiry_ok(form, field) != 0; };
    // 20: the EAN codes on the current form.
    if (using_da0658()) {
        // The two arrays run in parallel but number the codes differently: the despatch code is
        // second here and has field index 2, the stock code is third and has index 1. An entry
        // added to one array needs its partner at the same position in the other.
        ean_entry* eans[4] = {&st.eans.receipt, &st.eans.despatch, &st.eans.stock, &st.eans.consumer};
        const int fields[4] = {f.ean[0], f.ean[2], f.ean[1], f.ean[3]};
        // A code whose field is not on the current form is left unchecked, as input could not
        // resume there. The refusal carries no message of its own.
        for (int k = 0; k < 4; ++k)
            if (on_form(ean_field_name(eans[k]->type)) && !ean_validate(eans[k])) return refuse(resume, fields[k], "");
    }
    // 23-25: factors and the assessable value.
    r.selling_factor = pellround(num(s.selling_factor), 10);
    // Zero is refused as well as a negative factor, so a blank string, which reads as 0, does not
    // pass. The purchase factor below follows the same rule.
    if (r.selling_factor <= 0) return refuse(resume, f.selling_factor, "bad_sell_fact");
    if (using_da0483()) {
        double v = 0;
        numchk(trim(s.assess_value), vdp, &v);
        x.assess_value = v;
    }
    r.purchase_factor = pellround(num(s.purchase_factor), 10);
    if (r.purchase_factor <= 0) return refuse(resume, f.purchase_factor, "bad_buy_fact");
    return true;
}

// The units of the product, each known (one off its form only warns).
bool sale_units_valid(stkcr_state& st, int* resume) {
    stock_row& r = st.rec;
    stock_x& x = st.x;
    const stkcr_fields& f = st.f;
    const char* form = st.page_form;
    auto on_form = [&](const char* field) { return field_enquiry_ok(form, field) != 0; };
    // 26-27: the units of the product.
    if (st.multi_unit) {
        // Each entry ties a unit in the record to its form field, the number to resume at and its
        // message, so that one loop treats all four alike.
        struct unit_check {
            char* code;
            size_t size;
            const char* field;
            int number;
            const char* message;
        } units[] = {
            {r.selling_units, sizeof r.selling_units, "selling_units", f.selling_units, "sellunit_not_found"},
            {r.purchase_units, sizeof r.purchase_units, "purchase_units", f.purchase_units, "buyunit_not_found"},
            {r.despatch_units, sizeof r.despatch_units, "despatch_units", f.despatch_units, "despunit_not_found"},
            {x.consumer_unit, sizeof x.consumer_unit, "consumer_unit", f.consumer_unit, "consum_unit_not_fnd"},
        };
        for (unit_check& u : units) {
            // The consumer unit is recognised by its address, not by its text, and is skipped
            // unless DA0658 is in use.
            if (u.code == x.consumer_unit && !using_da0658()) continue;
            // The code is cut to six characters, stripped of trailing blanks and written back
            // before the lookup, so what is checked is what is stored. An empty code passes.
            const std::string code(rtrim(field_text(u.code, u.size)).substr(0, 6));
            field_set(u.code, u.size, code);
            if (code.empty() || stkcr_unit_known(code.c_str())) continue;
            // Input can resume only at a field that is on the page. A bad unit elsewhere is
            // therefore shown as a warning and the loop continues.
            if (on_form(u.field)) return refuse(resume, u.number, u.message, code);
            fpopmsg(u.message, code);
        }
    }
    return true;
}

// On order, costs and prices, and the VAT type.
bool costs_and_vat_type_valid(stkcr_state& st, int* resume) {
    stock_row& r = st.rec;
    stkcr_strings& s = st.s;
    const stkcr_fields& f = st.f;
    // 28-31: on order, costs and prices.
    if (!st.po) r.on_order_qty = quantity(st, s.on_order);
    if (!st.weighted_cost) r.standard_cost = value(st, s.standard_cost);
    r.expected_cost = value(st, s.expected_cost);
    r.current_cost = value(st, s.last_cost);
    r.price = value(st, s.std_price);
    if (using_da0418()) {
        r.wholesale_price = value(st, s.wholesale_price);
        if (r.wholesale_price < 0) return refuse(resume, f.wholesale_price, "bad_whprice");
    }
    // 32: VAT type.
    if (!narr_code_check("005", text_of(r.vat_type).c_str(), 1, 1)) return refuse(resume, f.vat_type, "");
    return true;
}

// Serial numbers, bulk issue, traceability and stock type; a changed
// traceability of a product with stock batches asks the clerk first.
bool tracking_valid(stkcr_state& st, int* resume) {
    stock_row& r = st.rec;
    const stkcr_fields& f = st.f;
    // 33-38: serial numbers, bulk issue, traceability, stock type.
    field_set(r.serial_numbered, std::string(1, upper(r.serial_numbered[0])) == " " ? "" :
                                 std::string(rtrim(std::string(1, upper(r.serial_numbered[0])))));
    const char sn = r.serial_numbered[0];
    // P is a valid letter only while purchase order serials are on. An empty indicator passes in
    // both branches.
    if (stock_po_serials_on()) {
        if (sn != 'S' && sn != 'P' && sn != '\0' && sn != ' ') return refuse(resume, f.serial_ind, "invalid_serial_p");
    } else if (sn != 'S' && sn != '\0' && sn != ' ') {
        return refuse(resume, f.serial_ind, "serial_ind_invalid");
    }
    // Bulk issue and serial numbers exclude each other; when both are given, input resumes at the
    // serial indicator and not at bulk issue.
    const bool serial_now = sn == 'S' || (sn == 'P' && stock_po_serials_on());
    if (r.bulk_issue[0] != 'Y' && r.bulk_issue[0] != 'N') return refuse(resume, f.bulk_issue, "bulk_issue_bad");
    if (r.bulk_issue[0] == 'Y' && serial_now) return refuse(resume, f.serial_ind, "serial_bulk_bad");
    if (r.traceability[0] != 'N' && r.traceability[0] != 'B' && r.traceability[0] != 'F')
        return refuse(resume, f.traceability, "bad_tracking");
    // Blank and B are the accepted types, and a lower-case b passes too because the letter is
    // raised for the test.
    if (!blank(text_of(r.stock_type)) && upper(r.stock_type[0]) != 'B') return refuse(resume, f.stock_type, "bad_type");
    // 39: a changed traceability of a product with stock batches.
    if (std::strcmp(text_of(r.traceability).c_str(), st.memo.traceability) != 0) {
        is_on_queue(st);
        if (errcode == 0) {
            keys_allow_only({1, 9});
            keys_apply();
            poplist({fmsg("changing_trace_flag"), fmsg("confirm_trace_change")});
            // Key 1 puts the earlier traceability back; key 9, the other one allowed, keeps the
            // new value.
            if (gotkey == 1) field_set(r.traceability, st.memo.traceability);
        }
        // The memo takes whichever value now stands, so the next pass sees no change and does not
        // ask again.
        field_set(st.memo.traceability, text_of(r.traceability));
    }
    // 40: a serial-numbered product is traced.
    if (r.serial_numbered[0] == 'S' && r.traceability[0] != 'B' && r.traceability[0] != 'F')
        return refuse(resume, f.traceability, "bad_serial_track");
    return true;
}

// The product groups, on the first page.
bool groups_valid(stkcr_state& st, int* resume) {
    const stkcr_fields& f = st.f;
    const char* form = st.page_form;
    // 41-42: product groups, on the first page.
    const bool first_page = std::strcmp(form, stkcr_main_form(st)) == 0;
    // The groups are checked only while the main form is showing, because their fields belong to
    // that page. The helper hands back the index of the failing group, which selects the field to
    // resume at.
    if (first_page) {
        int index = 0;
        if (!stkcr_groups_valid(st, &index)) return refuse(resume, f.product_group[index], "");
    }
    return true;
}

// The superseding products and their dates.
bool supersession_valid(stkcr_state& st, int* resume) {
    // All tests work on the form strings, and the record is written only at the end, so a refusal
    // leaves the stored supersession as it was.
    stock_row& r = st.rec;
    stock_x& x = st.x;
    stkcr_strings& s = st.s;
    const stkcr_fields& f = st.f;
    // 43: supersession.
    const std::string own(st.key);
    const std::string key1 = join_key(s.super_ware, s.super_prod);
    const bool key1_blank = blank(key1);
    bool test_second = false;
    if (!key1_blank) {
        // A product may not supersede itself. This is tested before the lookup, which would find
        // the product's own record and accept it.
        if (key1 == own) return refuse(resume, f.super_ware, "supersession_same");
        if (!stock_key_on_file(st, key1)) return refuse(resume, f.super_ware, "supersession_miss");
        if (blank(s.super_date)) return refuse(resume, f.super_date, "super_date_blank");
        if (using_da0650() && !blank(s.super_date2)) {
            // The end of the first supersession may fall on its start date but not before it.
            if (datchk(trim(s.super_date2)) < datchk(trim(s.super_date)))
                return refuse(resume, f.super_date2, "super_date_invalid");
            test_second = true;
        }
    } else if (!blank(s.super_date) || (using_da0650() && !blank(s.super_date2))) {
        return refuse(resume, f.super_ware, "missing_sup_code");
    }
    if (using_da0650() && !blank(s.super_date2)) test_second = true;
    const std::string key2 = join_key(s.super_ware2, s.super_prod2);
    // A second product is considered only when the first has an end date, because its own period
    // must start after that date.
    if (using_da0650() && test_second) {
        if (!blank(key2)) {
            if (key2 == own) return refuse(resume, f.super_ware2, "supersession_same");
            if (!stock_key_on_file(st, key2)) return refuse(resume, f.super_ware2, "supersession_miss");
            if (blank(s.super_date3)) return refuse(resume, f.super_date3, "super_date_blank");
            // The dates form two periods, d1 to d2 and d3 to d4. 1 to 31 January followed by 1 to
            // 29 February passes; a second start on 31 January fails, because d2 >= d3 counts the
            // shared day as an overlap.
            const long d1 = datchk(trim(s.super_date)), d2 = datchk(trim(s.super_date2));
            const long d3 = datchk(trim(s.super_date3));
            // A blank last date becomes 0 and means that the second period has no end; the two
            // tests that use d4 are then skipped.
            const long d4 = blank(s.super_date4) ? 0 : datchk(trim(s.super_date4));
            if (d4 > 0 && d1 >= d4) return refuse(resume, f.super_date3, "super_date_order");
            if (d2 >= d3) return refuse(resume, f.super_date3, "super_date_overlap");
            if (d4 > 0 && d4 < d3) return refuse(resume, f.super_date4, "super_date_invalid");
        } else if (!blank(s.super_date3) || !blank(s.super_date4)) {
            return refuse(resume, f.super_ware2, "missing_sup_code");
        }
    } else if (using_da0650() && (!blank(key2) || !blank(s.super_date3) || !blank(s.super_date4))) {
        // Without the first end date, anything entered for the second product is refused, and
        // input resumes at the date that is missing.
        return refuse(resume, f.super_date2, "super_2_invalid");
    }
    // From here on everything has passed. A blank key is stored too, which is how a supersession
    // is removed.
    stock_super_set(r, key1);
    field_set(r.super_date, trim(s.super_date));
    if (using_da0650()) {
        char k2[24];
        std::snprintf(k2, sizeof k2, "%-22.22s", key2.c_str());
        // The 23 bytes are the 22 characters of the key and the terminator that snprintf wrote.
        std::memcpy(x.stsup2, k2, 23);
        field_set(x.stesupdt, trim(s.super_date2));
        field_set(x.stsup2dt, trim(s.super_date3));
        field_set(x.stesup2dt, trim(s.super_date4));
    }
    return true;
}

// The alternatives, with their priorities (DA0650) put in order.
bool alternatives_valid(stkcr_state& st, int* resume) {
    stock_row& r = st.rec;
    stkcr_strings& s = st.s;
    const stkcr_fields& f = st.f;
    // 44: alternatives.
    const std::string own(st.key);
    // All ten alternatives are stored and checked here, while the priorities further down cover
    // the first nine.
    for (int j = 0; j < 10; ++j) {
        const std::string key = join_key(s.alt_wh[j], s.alt_prod[j]);
        stock_alt_set(r, j + 1, key);
        // A key that has not changed since it last passed is not looked up again, so its warnings
        // about units and decimals are not repeated each time a page is left.
        if (key == st.memo.alternatives[j] || blank(key)) {
            field_set(st.memo.alternatives[j], key);
            continue;
        }
        if (key == own) return refuse(resume, f.alt_wh[j], "alternative_same");
        char k[32];
        std::snprintf(k, sizeof k, "%s", key.c_str());
        stock_row alt{};
        // The row is read in full because its unit and decimals are compared below. With legal
        // papers the helper is called as well, for the legal-paper row.
        if (ARead(st.stock_read, DBI_EQUAL, k, 1, 0, &alt, sizeof alt) < 0 ||
            (st.legal && !stock_key_on_file(st, key)))
            return refuse(resume, f.alt_wh[j], "alternative_miss");
        if (using_da0650()) {
            // Differing units or decimals are only reported; the alternative is still accepted.
            if (_scomp(alt.unit_code, r.unit_code) != 0) fpopmsg("warn_alt_units", rtrim(key));
            if (alt.number_of_dp[0] != r.number_of_dp[0]) fpopmsg("warn_alt_dps", rtrim(key));
        }
        // The memo is set after the checks, so a refused key still counts as changed and is
        // checked again on the next pass.
        field_set(st.memo.alternatives[j], key);
    }
    // Priorities are optional as a whole: none at all is accepted, but once one is given, each
    // alternative in the nine slots needs one, and they must run from 1 without a gap.
    if (using_da0650()) {
        int given = 0, highest = 0, highest_at = -1, first_blank = -1;
        bool used[10] = {};
        for (int j = 0; j < 9; ++j) {
            const char p = s.alt_priority[j][0];
            const bool has_priority = p != '\0' && p != ' ';
            const bool has_alt = !blank(s.alt_prod[j]);
            if (has_priority && !has_alt) return refuse(resume, f.alt_wh[j], "need_alternative");
            if (has_priority && (p < '1' || p > '9')) return refuse(resume, f.alt_priority[j], "invalid_priority");
            // Each alternative is compared with those before it by product alone, so the same
            // product from two warehouses counts as a duplicate.
            for (int i = 0; i < j && has_alt; ++i)
                if (!blank(s.alt_prod[i]) &&
                    std::string(rtrim(s.alt_prod[i])) == std::string(rtrim(s.alt_prod[j])))
                    return refuse(resume, f.alt_wh[j], "duplicate_alternativ");
            if (has_priority) {
                // The digit 1 to 9 maps to index 0 to 8. The range test above has to come first,
                // or the index could fall outside the array.
                if (used[p - '1']) return refuse(resume, f.alt_priority[j], "duplicate_priority");
                used[p - '1'] = true;
                ++given;
                if (p - '0' > highest) {
                    highest = p - '0';
                    highest_at = j;
                }
            } else if (first_blank < 0) {
                first_blank = j;
            }
        }
        int alternatives = 0;
        for (int j = 0; j < 9; ++j)
            if (!blank(s.alt_prod[j])) ++alternatives;
        if (given > 0 && given != alternatives)
            return refuse(resume, f.alt_priority[first_blank < 0 ? 0 : first_blank], "prioritise_all");
        // The priorities are distinct by now, so they are free of gaps exactly when the highest
        // equals their number. 1, 3, 2 gives 3 and 3 and passes; 1, 2, 4 gives 3 and 4 and is
        // refused at the slot holding 4.
        if (given > 0 && highest != given) return refuse(resume, f.alt_priority[highest_at], "priority_seq");
        if (given > 0) {
            // Sorts the alternatives by priority in a separate array, so no slot is overwritten
            // before it has been read. With A at priority 2 and B at 1, B goes to the first slot
            // and A to the second, and they are renumbered 1 and 2.
            std::string ordered[9];
            for (int j = 0; j < 9; ++j) {
                const char p = s.alt_priority[j][0];
                if (p >= '1' && p <= '9') ordered[p - '1'] = join_key(s.alt_wh[j], s.alt_prod[j]);
            }
            for (int j = 0; j < 9; ++j) {
                // Slots beyond the number given get an empty key, which clears the record and the
                // form strings left from before the sort.
                const std::string key = j < given ? ordered[j] : std::string();
                stock_alt_set(r, j + 1, key);
                // The memo moves with the keys; otherwise the next pass would take the sorted
                // alternatives for changed ones and check them again.
                field_set(st.memo.alternatives[j], stock_alt_key(r, j + 1));
                // The joined key is split again for the form: the first two characters are the
                // warehouse and the rest is the product, both without trailing blanks.
                field_set(s.alt_wh[j], rtrim(std::string_view(key).substr(0, key.empty() ? 0 : 2)));
                field_set(s.alt_prod[j], key.size() > 2 ? std::string(rtrim(key.substr(2))) : "");
                if (j < given) std::snprintf(s.alt_priority[j], sizeof s.alt_priority[j], "%1d", j + 1);
                else s.alt_priority[j][0] = '\0';
            }
        }
    }
    return true;
}

// Dimensions, model, asset integration, package and item status.
bool dimensions_and_codes_valid(stkcr_state& st, int* resume) {
    stock_row& r = st.rec;
    stock_x& x = st.x;
    stkcr_strings& s = st.s;
    const stkcr_fields& f = st.f;
    // 45: dimensions.
    r.width = num(s.width);
    if (r.width < 0) return refuse(resume, f.width, "bad_width");
    r.length_ = num(s.length);
    if (r.length_ < 0) return refuse(resume, f.length, "bad_length");
    r.height = num(s.height);
    if (r.height < 0) return refuse(resume, f.height, "bad_height");
    // 46-49: model, asset integration, package, item status.
    if (using_rb()) {
        const std::string model = text_of(x.model_number);
        // The model check is called through a hook. When none is registered, a blank model passes
        // and any other is refused as not available.
        if (st_model_check_fn check = stkcr_model_check_hook()) {
            if (!check(model.c_str(), 2)) return refuse(resume, f.model_number, "");
        } else if (!blank(model)) {
            return refuse(resume, f.model_number, "model_not_available");
        }
    }
    if (using_da0476() && !st_fa_integration_valid(x.fa_integration))
        return refuse(resume, f.fa_integration, "invalid_fa_integrat");
    if (!narr_code_check("019", text_of(r.package).c_str(), 1, 1)) return refuse(resume, f.package, "");
    // The item status is read from st.batw and not from the stock record, unlike the package code
    // above.
    if (using_da0618() && !narr_code_check("069", text_of(st.batw.item_stat).c_str(), 1, 1))
        return refuse(resume, f.item_stat, "");
    return true;
}

// The cost parts and their oncosts.
bool cost_parts_valid(stkcr_state& st, int* resume) {
    stock_row& r = st.rec;
    stkcr_strings& s = st.s;
    const stkcr_fields& f = st.f;
    // 50-52: the cost parts and oncosts.
    struct cost {
        const char* text;
        double* target;
        int field;
        const char* message;
    } costs[] = {
        {s.std_mat_cost, &r.std_mat_cost, f.std_mat_cost, "bad_std_mat"},
        {s.std_oh_cost, &r.standard_ohead, f.std_oh_cost, "bad_std_oh"},
        {s.std_lab_cost, &r.standard_labour, f.std_lab_cost, "bad_std_lab"},
        {s.std_sub_cost, &r.standard_subcon, f.std_sub_cost, "bad_std_sub"},
        {s.cur_mat_cost, &r.current_material, f.cur_mat_cost, "bad_cur_mat"},
        {s.cur_oh_cost, &r.current_overhead, f.cur_oh_cost, "bad_cur_oh"},
        {s.cur_lab_cost, &r.current_labour, f.cur_lab_cost, "bad_cur_lab"},
        {s.cur_sub_cost, &r.current_subcontrac, f.cur_sub_cost, "bad_cur_sub"},
    };
    for (const cost& c : costs) {
        const double v = value(st, c.text);
        if (v < 0) return refuse(resume, c.field, c.message);
        // The record is packed, so the target may not be aligned for a double; the value is copied
        // byte by byte instead of being assigned through the pointer. A negative part is refused
        // before this copy.
        std::memcpy(c.target, &v, sizeof v);
    }
    // Oncosts are rounded to two decimals whatever the company's value decimals are.
    r.std_mat_oncost = pellround(num(s.std_mat_oncost), 2);
    r.std_oh_oncost = pellround(num(s.std_oh_oncost), 2);
    r.std_lab_oncost = pellround(num(s.std_lab_oncost), 2);
    r.std_subcon_oncost = pellround(num(s.std_subcon_oncost), 2);
    return true;
}

// The planning letters, yield, set-up cost, spare figures, freezes and the
// inspection cycle.
bool planning_valid(stkcr_state& st, int* resume) {
    stock_row& r = st.rec;
    stkcr_strings& s = st.s;
    const stkcr_fields& f = st.f;
    // 53-57: planning letters, yield and set-up cost.
    if (!std::strchr("MBA", r.make_or_buy[0]) || !r.make_or_buy[0]) return refuse(resume, f.make_or_buy, "bad_make_or_buy");
    if (!std::strchr("RMQDA", r.mrp_batching[0]) || !r.mrp_batching[0])
        return refuse(resume, f.mrp_batching_mode, "bad_mrp_batch");
    if (!std::strchr("SZR", r.mrp_safety[0]) || !r.mrp_safety[0]) return refuse(resume, f.mrp_safe, "bad_mrp_safety");
    r.expected_yield = pellround(num(s.expected_yield), 2);
    // The yield must be above 0 and at most 100, so a blank string, which reads as 0, is refused.
    if (r.expected_yield <= 0 || r.expected_yield > 100) return refuse(resume, f.expected_yield, "bad_yield");
    r.setup_cost = value(st, s.setup_cost);
    if (r.setup_cost < 0) return refuse(resume, f.setup_cost, "bad_setup");
    // 58-63.
    for (int k = 0; k < 5; ++k) {
        // The series are numbered from 1 while the form strings start at 0, hence k + 1.
        stock_series_set(r, stock_series::qty_spare, k + 1, quantity(st, s.qty_spare[k]));
        stock_series_set(r, stock_series::val_spare, k + 1, value(st, s.val_spare[k]));
    }
    if (r.freeze_standard[0] != 'Y' && r.freeze_standard[0] != 'N') return refuse(resume, f.std_freeze, "sfreeze_invalid");
    if (r.reorder_freeze[0] != 'Y' && r.reorder_freeze[0] != 'N') return refuse(resume, f.reorder_freeze, "rfreeze_invalid");
    r.safety_days = num(s.safety_days);
    r.purchase_lead = num(s.reorder_days);
    r.review_time = num(s.review_time);
    r.holding_cost = value(st, s.holding_cost);
    r.uninspected = value(st, s.inspection_qty);
    // The cycle is rounded to a whole number first, so the conversion to an integer below drops no
    // fraction.
    const double cycle = pellround(num(s.inspection_cycle), 0);
    if (cycle < 0) return refuse(resume, f.inspection_cycle, "bad_ins_cycle");
    r.inspection_cycle = static_cast<int32_t>(cycle);
    return true;
}

// Supplier approval, inspection and the stock-take tolerance.
bool inspection_valid(stkcr_state& st, int* resume) {
    stock_row& r = st.rec;
    stock_x& x = st.x;
    stkcr_strings& s = st.s;
    const stkcr_fields& f = st.f;
    // 64-67: supplier approval and inspection (DA0199).
    if (using_da0199()) {
        x.percent = pellround(num(s.sample_percent), 2);
        // Both ends are allowed here, 0 and 100, whereas the inspection yield further down must be
        // above 0.
        if (x.percent < 0 || x.percent > 100) return refuse(resume, f.sample_percent, "invalid_percent");
        x.batpass = pellround(num(s.batches_passed), 0);
        if (x.batpass < 0) return refuse(resume, f.batches_passed, "invalid_batpass");
        x.qtypass = quantity(st, s.quantity_passed);
        if (x.qtypass < 0) return refuse(resume, f.quantity_passed, "invalid_qtypass");
        // The letter is raised before the test, so y is accepted and stored as Y.
        x.approved[0] = upper(x.approved[0]);
        if (x.approved[0] != 'Y' && x.approved[0] != 'N') return refuse(resume, f.approved_suppliers, "invalid_approved");
    }
    // 68-69: inspection yield and stock-take tolerance.
    r.inspection_yield = pellround(num(s.inspection_yield), 2);
    if (r.inspection_yield <= 0 || r.inspection_yield > 100) return refuse(resume, f.inspection_yield, "bad_ins_yield");
    // A blank tolerance is stored as -1 to keep it apart from a tolerance of 0. Typed negatives
    // are refused, so -1 in the record always means that none was given.
    if (blank(s.stock_take_tolerance)) {
        r.stock_take_tolerance = -1;
    } else {
        r.stock_take_tolerance = pellround(num(s.stock_take_tolerance), 2);
        if (r.stock_take_tolerance < 0) return refuse(resume, f.stock_take_tolerance, "bad_take_tolerance");
    }
    return true;
}

// The quantity tolerances and the stock unit with its despatch unit.
bool tolerances_and_units_valid(stkcr_state& st, int* resume) {
    stock_row& r = st.rec;
    stock_x& x = st.x;
    const stkcr_fields& f = st.f;
    const char* form = st.page_form;
    auto on_form = [&](const char* field) { return field_enquiry_ok(form, field) != 0; };
    // 70-71: tolerances.
    if (using_da0533() && !stkcr_tolerance_ok(x.delivery_qty_tol))
        return refuse(resume, f.delivery_qty_tol, "tolerance_syntax");
    if (using_da0534_alias() && !stkcr_tolerance_ok(x.call_off_qty_tol))
        return refuse(resume, f.call_off_qty_tol, "tolerance_syntax");
    // 72-76: units.
    if (st.multi_unit && !st.qty_update) {
        // The stock unit is required and must be known, whereas the other units may be left blank.
        if (blank(text_of(r.unit_code))) return refuse(resume, f.unit, "blank_unit_code");
        if (!stkcr_unit_known(text_of(r.unit_code).c_str())) return refuse(resume, f.unit, "unit_not_found", text_of(r.unit_code));
    }
    // Changing the unit of an existing record is allowed only if st_delete_check agrees. If it
    // does not, the unit that was read is put back, so the record does not keep the refused one.
    if (st.multi_unit && st.exists && _scomp(r.unit_code, st.unit_as_read) != 0) {
        if (!st_delete_check(st, 1)) {
            field_set(r.unit_code, st.unit_as_read);
            return refuse(resume, f.unit, "");
        }
    }
    // The conversion is tested after the stock unit has been settled above, because it leads from
    // that unit to the despatch unit. If the despatch unit is not on this page, a missing
    // conversion is only a warning.
    if (st.multi_unit && !blank(text_of(r.despatch_units)) &&
        !unit_conv_exists(text_of(r.unit_code).c_str(), text_of(r.despatch_units).c_str(), "")) {
        if (on_form("despatch_units")) return refuse(resume, f.despatch_units, "bad_desp_unit");
        fpopmsg("bad_desp_unit");
    }
    // Blank is accepted and is excluded first; otherwise the first letter must be D, P or B.
    if (!blank(text_of(r.despatch_unit_usage)) && !std::strchr("DPB", r.despatch_unit_usage[0]))
        return refuse(resume, f.despatch_unit_usage, "bad_desp_unit_usage");
    return true;
}

// Legal papers or Indian tax, the project expense code and the material
// category.
bool side_details_valid(stkcr_state& st, int* resume) {
    stock_x& x = st.x;
    const stkcr_fields& f = st.f;
    // 77-78: legal papers and Indian tax.
    int side_field = 0;
    // The two checks exclude each other: Indian tax is looked at only when legal papers are not in
    // use.
    if (st.legal && !st_legpap_valid(&st.legal_row, &side_field, 0)) return refuse(resume, fieldnum, "inval_legpapdet");
    if (!st.legal && st.india && !st_india_tax_valid(x, &side_field, 0)) return refuse(resume, fieldnum, "inval_indtaxdet");
    // 79-80: project expense code and material category.
    if (st.pr) {
        // A blank code is valid, and its description is cleared so that the text of an earlier
        // code does not stay on the form.
        if (blank(text_of(st.prex.expense_code))) st.expense_desc[0] = '\0';
        else if (!stkcr_expense_code_ok(st)) return refuse(resume, f.pr_expense_code, "inval_expcode");
    }
    if (using_bm_prpost()) {
        if (blank(text_of(x.material_category))) {
            st.category_desc[0] = '\0';
        } else {
            // The buffer only receives the row; what counts is whether the read succeeded.
            char row[512] = {};
            if (!st_mat_cat_read(text_of(x.material_category).c_str(), row))
                return refuse(resume, f.pr_category_code, "inval_catcode");
        }
    }
    return true;
}

// Packaging, on its page, and the site's extension figures.
bool packaging_and_site_valid(stkcr_state& st, int* resume) {
    stock_x& x = st.x;
    stkcr_strings& s = st.s;
    const stkcr_fields& f = st.f;
    const char* form = st.page_form;
    // 81-82: packaging, on its page.
    if (st.wp && std::strcmp(form, "alternatives") == 0) {
        // An unset flag may be a blank, a zero byte or the digit 0; the digit 1 is the other value
        // accepted.
        const char recover = x.recover[0];
        if (recover != ' ' && recover != '\0' && recover != '0' && recover != '1')
            return refuse(resume, f.recover, "invalid_yes_no");
        // A recoverable product is checked even when its structure is blank, while a blank
        // structure otherwise passes. The helper answers -1 when the structure is acceptable.
        if ((!blank(text_of(x.structure)) || recover == '1') &&
            wp_structure_valid(st.key, &x, text_of(x.structure).c_str()) != -1)
            return refuse(resume, f.default_structure, "invalid_structure", text_of(x.structure));
    }
    // 83: the site's extension figures.
    if (st.site_ext) {
        // The pointer arrays let one loop fill the numbered members in pairs. The values are
        // copied byte by byte, as for the cost parts, so that the alignment of the targets does
        // not matter.
        double* money[4] = {&st.site.money1, &st.site.money2, &st.site.money3, &st.site.money4};
        int32_t* number[4] = {&st.site.number1, &st.site.number2, &st.site.number3, &st.site.number4};
        for (int k = 0; k < 4; ++k) {
            const double m = pellround(num(s.money[k]), 2);
            std::memcpy(money[k], &m, sizeof m);
            // The conversion cuts the fraction off and does not round: 3.9 becomes 3.
            const int32_t n = static_cast<int32_t>(num(s.number[k]));
            std::memcpy(number[k], &n, sizeof n);
        }
    }
    return true;
}

// The categories on the form that the ledgers do not know only warn.
void category_warnings(const stkcr_state& st) {
    // The state is read only and nothing is returned, so an unknown category cannot keep the clerk
    // on the page. Categories that are blank or not on this form are passed over.
    const stock_row& r = st.rec;
    const char* form = st.page_form;
    auto on_form = [&](const char* field) { return field_enquiry_ok(form, field) != 0; };
    if (on_form("st_nl_cat") && !blank(text_of(r.st_nl_cat))) {
        char key[8];
        std::snprintf(key, sizeof key, "%-3.3s", r.st_nl_cat);
        if (!row_exists(st.stock_dir, "stnlref.m", key)) fpopmsg("nl_cat_st_warn", text_of(r.st_nl_cat));
    }
    if (on_form("sales_cat") && !st.opcos && !blank(text_of(r.sales_cat))) {
        // The category is appended to a fixed prefix to form a system key: ABC gives OPNLGDSABC.
        // The purchase category below is looked up in the same way under its own prefix.
        const std::string key = "OPNLGDS" + text_of(r.sales_cat);
        if (!syskey_exists(key.c_str())) fpopmsg("nl_cat_op_warn", text_of(r.sales_cat));
    }
    if (on_form("purch_cat") && !blank(text_of(r.purch_cat))) {
        const std::string key = "PONLACC" + text_of(r.purch_cat);
        if (!syskey_exists(key.c_str())) fpopmsg("nl_cat_po_warn", text_of(r.purch_cat));
    }
}

// A cost cross-check, once per change of the figures: parts that do not
// add up to the total ask the clerk to accept them, to amend (F1) or to
// take their sum (F8). The total is handed back for F8 (the record's
// fields are packed: values only, never their addresses). False when the
// clerk goes back to amend, *resume then naming resume_field.
bool costs_add_up(int vdp, int* resume, double* memo, double labour, double material, double overhead,
                  double subcon, double total, double* new_total, char* total_text, size_t total_size,
                  const char* message, int resume_field) {
    *new_total = total;
    // The five figures are kept in the same order as in the memo array, which must hold five
    // doubles; the comparison goes by position.
    const double now[5] = {labour, material, overhead, subcon, total};
    bool changed = false;
    for (int k = 0; k < 5; ++k) changed = changed || now[k] != memo[k];
    if (!changed) return true;
    // Sum and total are both rounded to the same decimals, so tiny binary differences do not raise
    // the question. Parts of 10.00, 25.50, 4.50 and 0 give 40.00; against a total of 42.00 the
    // clerk is asked.
    const double sum = pellround(labour + material + overhead + subcon, vdp);
    bool go_on = true;
    if (sum != pellround(total, vdp)) {
        keys_allow_only({});
        keys_apply();
        poplist({fmsg(message), fmsg("accept_amend")});
        // Key 1 and key 8 both send the clerk back to the form, and any other key accepts the
        // difference. With key 8 and the figures above the total becomes 40.00.
        if (gotkey == 1) {
            *resume = resume_field;
            go_on = false;
        } else if (gotkey == 8) {
            *new_total = sum;
            // The form string is changed as well, because the next pass reads the total from it
            // and would otherwise bring the old figure back.
            std::snprintf(total_text, total_size, "%20.*f", vdp, sum);
            *resume = resume_field;
            go_on = false;
        }
    }
    // The memo is written whatever the answer, and with the new total after key 8. A clerk who
    // goes back and changes nothing is therefore not asked a second time.
    const double kept[5] = {labour, material, overhead, subcon, *new_total};
    std::memcpy(memo, kept, sizeof kept);
    return go_on;
}

// The standard and then the current costs cross-checked; false when the
// clerk goes back to amend either.
bool cost_totals_accepted(stkcr_state& st, int* resume) {
    stock_row& r = st.rec;
    stkcr_strings& s = st.s;
    const stkcr_fields& f = st.f;
    const int vdp = st.value_decimals;
    // The total passes through a local variable, because a pointer to a packed record field could
    // be misaligned.
    double total = 0;
    const bool standard_ok =
        costs_add_up(vdp, resume, st.memo.standard, r.standard_labour, r.std_mat_cost, r.standard_ohead,
                     r.standard_subcon, r.standard_cost, &total, s.standard_cost, sizeof s.standard_cost,
                     "std_costs_dont_addup", f.std_mat_cost);
    // The total is stored before the answer is tested, since key 8 gives false and its sum must
    // still reach the record.
    r.standard_cost = total;
    // The current costs are not examined until the standard ones are accepted, so the clerk meets
    // one question at a time.
    if (!standard_ok) return false;
    const bool current_ok =
        costs_add_up(vdp, resume, st.memo.current, r.current_labour, r.current_material, r.current_overhead,
                     r.current_subcontrac, r.current_cost, &total, s.last_cost, sizeof s.last_cost,
                     "cur_costs_dont_addup", f.cur_mat_cost);
    r.current_cost = total;
    return current_ok;
}

}  // namespace

// The chain stops at the first failure, so figures of later checks have not been read into the
// record by then, while earlier ones have. A caller should rely on the whole record only after
// true. The order also carries dependencies: decimals come before quantities, and cost parts
// before their totals.
bool val_flds(stkcr_state& st, int* resume) {
    bool passed = false;
    gosub(st.stack, "val_flds", [&] {
        // The checks in their fixed order: the first that fails has shown
        // its message and named the field at which input resumes.
        const bool fields_ok = decimals_valid(st, resume) &&
                               measures_valid(st, resume) &&
                               supply_valid(st, resume) &&
                               eans_and_factors_valid(st, resume) &&
                               sale_units_valid(st, resume) &&
                               costs_and_vat_type_valid(st, resume) &&
                               tracking_valid(st, resume) &&
                               groups_valid(st, resume) &&
                               supersession_valid(st, resume) &&
                               alternatives_valid(st, resume) &&
                               dimensions_and_codes_valid(st, resume) &&
                               cost_parts_valid(st, resume) &&
                               planning_valid(st, resume) &&
                               inspection_valid(st, resume) &&
                               tolerances_and_units_valid(st, resume) &&
                               side_details_valid(st, resume) &&
                               packaging_and_site_valid(st, resume);
        // The result is still false here, and the failing check has already set *resume.
        if (!fields_ok) return gosub_return(st.stack);
        *resume = fieldnum;
        // The warnings wait until each check has passed, so a clerk who must correct a field is
        // not shown them first.
        category_warnings(st);
        // The cost questions come last, as they need the parts and totals read above. If the clerk
        // goes back, they replace the resume field set just before.
        passed = cost_totals_accepted(st, resume);
        return gosub_return(st.stack);
    });
    return passed;
}
