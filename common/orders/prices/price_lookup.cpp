// The price lookup of a line: price lists, discount breaks, the amendment
// search and the restatement of the results in the line's units.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/prices/discount_display.h"
#include "common/orders/prices/price_rows.h"
#include "common/orders/prices/prices.h"
#include "common/stock/units/units.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/sales_ledger.h"
#include "tables/stock.h"

namespace {

constexpr int CUSTOMER_FILE = 18;
constexpr int CUSTOMER_LOCATION_EXT = 643;  // the customer's internal location (slcustloc.m)

// A null pointer counts as blank too, so optional texts of the state can be passed straight in.
bool blank(const char* s) { return !s || _scomp(s, "") == 0; }

// The project that lets the clerk price an amended line by its original
// quantity and warns of VAT codes changed by the price lists.
bool quantity_choice_project() { return using_project("DA0194", 0) != 0; }

void set_text(char* out, size_t size, std::string_view text) {
    // A null target means that the line has no such field, and the text is dropped.
    if (out) field_set(out, size, text);
}

// A row found by the list searches: its price, unit, VAT code and excise
// column.
struct found_price {
    bool found = false;
    char row[PRICE_ROW_LENGTH] = {};
    char excise[2] = {};
    // Needed later by row_price, because the row may come from the alternative list, whose
    // currency can differ.
    char list[4] = {};  // the list the row belongs to
};

bool take(found_price& into, int found, const char* row, const char* excise, const char* list) {
    // A miss leaves the earlier row in place, so a chain of searches ends with the last hit.
    if (!found) return false;
    into.found = true;
    std::memcpy(into.row, row, PRICE_ROW_LENGTH);
    field_set(into.list, field_text(list, 3));
    std::memcpy(into.excise, excise, sizeof into.excise);
    return true;
}

// The standing and the dated row of one list and account; each found row
// replaces the one before.
void search(const price_state& s, const char* list, const char* account, found_price& into) {
    char row[PRICE_ROW_LENGTH];
    char excise[2] = {};
    // Row and excise are passed as addresses, so take sees what the read has put there, whatever
    // order the arguments are evaluated in. The dated row is tried second and therefore wins over
    // the standing one.
    take(into, price_list_read(s.is_purchase, list, s.product, account, row, s.list_handle, excise), row, excise,
         list);
    std::memset(excise, 0, sizeof excise);
    take(into, price_list_dated(s.is_purchase, list, s.product, account, row, s.list_handle, s.price_date, excise), row,
         excise, list);
}

// The price of a found row in the document's currency. A list names its
// currency on its header row (blank: the base currency, as the general
// list without a header); a price of a base-currency list on a document in
// another currency is converted, never taken as a price of that currency.
// A list of a third currency is refused at the document's header.
double row_price(const price_state& s, const found_price& f) {
    // Without a conversion function or a document currency the price is returned as it stands.
    const double price = price_row_view(f.row, s.is_purchase).price();
    if (!s.from_base_currency || _scomp(s.document_currency, "") == 0) return price;
    std::string list_currency;
    // Reads the header row on the same handle and so moves its position; the price row itself has
    // already been copied into f.
    price_list_currency(s.is_purchase, f.list, "", s.list_handle, &list_currency);
    const std::string base(rtrim(syskey_get("BASECURR", "00")));
    const std::string document(rtrim(field_text(s.document_currency, 3)));
    return list_currency == base && document != base ? s.from_base_currency(price) : price;
}

// Takes a found row's unit, VAT code and excise column into the state.
void take_row_fields(price_state& s, const found_price& f) {
    const price_row_view r(f.row, s.is_purchase);
    // A row without a unit is priced per stock unit.
    set_text(s.price_unit, 7, r.unit().empty() ? std::string_view(s.base_unit) : r.unit());
    set_text(s.vat_code, 2, r.vat_code());
    if (s.excise_code && using_legal_paper_india() && _scomp(field_text(f.excise, 2), "") != 0)
        field_set(s.excise_code, 2, field_text(f.excise, 2));
}

// The conversion from the price unit to the line unit into the state.
bool settle_price_units(price_state& s) {
    // Fills the price factor and operator that the discount breaks and the restatement use. False
    // means that no conversion exists, which price_lookup reports as PRICE_NO_UNITS.
    const int use = s.is_purchase ? UNIT_USE_PURCHASE : UNIT_USE_SALES;
    const int options = s.line_type == 'P' ? UNIT_OPT_PRODUCT : UNIT_OPT_OWN_DECIMALS;
    char product_key[23];
    if (s.line_type == 'P' && s.stock_record)
        std::snprintf(product_key, sizeof product_key, "%-22.22s",
                      std::string(field_text(reinterpret_cast<const char*>(s.stock_record), 22)).c_str());
    else
        std::snprintf(product_key, sizeof product_key, "  %-20.20s", s.product);
    return unit_conv_check(product_key, s.price_unit, "", s.line_unit, s.price_factor, s.price_op, s.line_factor,
                           s.line_op, s.stock_record, use, options) != 0;
}

bool list_check_passes(const discount_row_view& row, const price_state& s) {
    if (row.list().empty()) return true;
    if (!syskey_yes("OPCHECKPRC", "00")) return true;
    // A discount row naming a list counts only if that list has a general price for the product
    // being checked.
    return price_on_oplist(std::string(row.list()).c_str(), s.check_product) != 0;
}

}  // namespace

void price_restate(const char* price_unit, const char* base_unit, const price_values& per_price, int price_decs,
                   double line_factor, const char* line_op, double price_factor, const char* price_op, char flag,
                   price_values& per_line, price_values& per_base) {
    // List and net have to be converted before the discount, because whether it is a value is
    // judged on the converted figures: flag 'Y', net not 0 and not equal to list. A percentage is
    // copied unchanged.
    auto follow = [&](const price_values& from, price_values& to, double factor, const char* op) {
        to.list = unit_qty_unapply(from.list, price_decs, factor, op);
        to.net = unit_qty_unapply(from.net, price_decs, factor, op);
        const bool value_discount = flag == 'Y' && to.net != 0 && to.net != to.list;
        to.discount = value_discount ? unit_qty_unapply(from.discount, price_decs, factor, op) : from.discount;
    };
    // A factor of 0 is treated as not set, like 1. With 24 per box, a price factor of 2 and a line
    // factor of 6, the line gets 24 / 2 = 12 and the stock unit 12 / 6 = 2.
    if (price_factor == 0 || price_factor == 1) per_line = per_price;
    else follow(per_price, per_line, price_factor, price_op);
    // When the price is already per stock unit, the original figures are taken over, which avoids
    // converting there and back with two roundings.
    if (!blank(price_unit) && !blank(base_unit) && _scomp(field_text(price_unit, 6), field_text(base_unit, 6)) != 0)
        follow(per_line, per_base, line_factor, line_op);
    else
        per_base = per_price;
}

double price_break_qty(price_state& s, double* base_qty, int* flags) {
    *flags = 0;
    // The quantity was amended, so either the old or the new one can measure the breaks. A choice
    // set by the caller is used; otherwise the clerk is asked if the project is in use.
    if (s.orig_qty > 0 && s.orig_qty != s.qty) {
        int key = s.qty_choice;
        const bool ask = s.qty_choice == 0 && quantity_choice_project();
        // If the form does not open, the key stays 0 and the current quantity is used.
        if (ask && openform("select_quantity") == 0) {
            char current[24], original[24];
            std::snprintf(current, sizeof current, "%-20.*f", s.qty_decs, s.qty);
            std::snprintf(original, sizeof original, "%-20.*f", s.qty_decs, s.orig_qty);
            putfield("select_quantity", "current", current, "original", original);
            allowkey({7, 9, 0});
            key = getkey();
            closform("select_quantity");
            // Undoes the restriction to the form's keys, which would otherwise carry over to the
            // next input.
            allowkey({0});
        }
        if (key == 7) {
            *base_qty = s.orig_qty_base;
            *flags = BREAK_ORIGINAL;
            // price_lookup reads this mark in its later steps to hold back new prices, so the
            // breaks must have been worked out before those steps.
            if (ask || !quantity_choice_project()) s.price_kept = 1;
            return s.orig_qty;
        }
        *base_qty = s.qty_base;
        return s.qty;
    }
    if (s.orig_qty < 0) {
        *base_qty = s.orig_qty_base;
        *flags = BREAK_ORIGINAL;
        // A negative original quantity is measured by its size: -12 is returned as 12.
        return std::fabs(s.orig_qty);
    }
    *base_qty = s.qty_base;
    // An amended line whose quantity did not change also counts as priced by the original, so a
    // percentage already on it is kept.
    if (s.orig_qty > 0 && s.amending) *flags = BREAK_ORIGINAL;
    return s.qty;
}

// Returns 0 only when the row's unit cannot be converted to the line's. The flags record in which
// unit the quantity was measured, and per_price_unit depends on them.
int price_disc_breaks(price_state& s, const void* row_data, double* discount_out, double* price_out,
                      double* factor_out, char* operator_out, int* flags, double current_discount) {
    const discount_row_view row(row_data);
    const char type = row.type();
    double base_qty = 0;
    const double qty = price_break_qty(s, &base_qty, flags);
    *factor_out = 1;
    std::strcpy(operator_out, "*");
    const std::string row_unit(row.unit());
    double measure = 0;
    // These breaks go by the value of the line: 60 at a list price of 20 is measured as 1200. The
    // list price per line unit must therefore be set beforehand.
    if (type == '5') {
        measure = *s.list_price_line * qty;
        *flags |= BREAK_VALUE;
    } else if (!s.convert_units || row_unit.empty() || _scomp(row_unit, field_text(s.base_unit, 6)) == 0) {
        // A row without a unit, or in the stock unit, is compared with the stock quantity.
        measure = base_qty;
        *flags |= BREAK_BASE;
    } else if (_scomp(row_unit, field_text(s.line_unit, 6)) == 0) {
        measure = qty;
        *flags |= BREAK_LINE;
    } else {
        char from[7];
        field_set(from, row_unit);
        char product_key[23];
        std::snprintf(product_key, sizeof product_key, "  %-20.20s", s.product);
        if (!unit_conv_check(product_key, from, "", s.line_unit, factor_out, operator_out, 1, "*", s.stock_record,
                             s.is_purchase ? UNIT_USE_PURCHASE : UNIT_USE_SALES, UNIT_OPT_OWN_DECIMALS))
            return 0;
        const int decimals = unit_decimals(1, from, nullptr, nullptr, s.qty_decs);
        // For a row in boxes of 12 and a line of 60 pieces the measure is 60 / 12 = 5 boxes.
        measure = unit_qty_unapply(qty, decimals, *factor_out, operator_out);
        *flags |= BREAK_LINE;
    }
    // Negative when no threshold is reached, which gives a value of 0. With thresholds 10 and 50,
    // a measure of 12 takes the first value and 60 the second.
    const int reached = row.break_reached(measure);
    const double value = reached >= 0 ? row.value(reached) : 0;
    const double list = *s.list_price;
    // A value per unit of the discount row, stated per price unit.
    auto per_price_unit = [&](double v) {
        char line_op[2];
        double first_factor = *factor_out;
        const char* first_op = operator_out;
        if (*flags & BREAK_BASE) {
            // Inverted in a copy, because the state's own operator is needed again when the
            // results are restated.
            std::snprintf(line_op, sizeof line_op, "%s", s.line_op);
            unit_op_invert(line_op);
            first_factor = s.line_factor;
            first_op = line_op;
        }
        return unit_qty_reconvert(v, s.price_decs, first_factor, first_op, *s.price_factor, s.price_op);
    };
    *discount_out = 0;
    switch (type) {
        // A line priced by its original quantity keeps the percentage it had; otherwise the
        // break's applies. List 20 with -10 gives 18.
        case '1':
            *discount_out = (*flags & BREAK_ORIGINAL) ? current_discount : value;
            *price_out = list + pellround(list * *discount_out / 100, s.price_decs, 0);
            break;
        // The value is an amount added to the list price, so a reduction is negative. No
        // percentage is returned; the 'Y' marks the discount as a value.
        case '2':
            *price_out = list + per_price_unit(value);
            if (s.price_flag) *s.price_flag = 'Y';
            break;
        // The break holds the price itself and its own VAT code. Below the first threshold the
        // list price stands.
        case '3':
            if (reached >= 0) {
                *price_out = per_price_unit(value);
                set_text(s.vat_code, 2, row.vat_code());
            } else {
                *price_out = list;
            }
            break;
        case '5':
            *discount_out = value;
            *price_out = list + (qty != 0 ? pellround(list * value / 100, s.price_decs, 0) : 0);
            if (s.price_flag) *s.price_flag = ' ';
            break;
        default:
            break;
    }
    return -1;
}

int price_lookup(price_state& s) {
    // 1. What the line holds now.
    const double saved_net = *s.net_price;
    // Kept because the fields are overwritten on the way, while an amended line may have to get
    // its old net price, discount and flag back.
    const double saved_discount = *s.discount_base;
    const char saved_flag = s.price_flag ? *s.price_flag : ' ';
    char saved_vat[2] = {};
    if (s.vat_code) field_set(saved_vat, field_text(s.vat_code, 2));
    if (s.price_flag) *s.price_flag = ' ';
    if (blank(s.price_unit)) field_set(s.price_unit, 7, field_text(s.base_unit, 6));
    // Step 8 compares this with the final price unit to see whether a list price already on the
    // line must be converted.
    char remembered_unit[7];
    field_set(remembered_unit, field_text(s.price_unit, 6));

    int result = PRICE_NONE;
    double work_price = 0;
    bool from_row = false;

    // 2. The price lists.
    if (s.search_lists && !(s.amending && s.price_kept)) {
        found_price f;
        if (!s.account_only) search(s, s.list_code, "", f);
        // A supplier's own row is searched after the general one and replaces it. A sales
        // account's row is left to step 5 unless account_only is set, and is then reported as an
        // amendment.
        if (s.account_only || s.is_purchase) search(s, s.list_code, s.account_code, f);
        if (f.found) {
            result = PRICE_FROM_LIST;
            from_row = true;
            work_price = *s.list_price = row_price(s, f);
            take_row_fields(s, f);
        }
        if (s.convert_units) {
            // Settled already here, because the discount breaks need the price factor and the list
            // price per line unit.
            if (!settle_price_units(s)) return PRICE_NO_UNITS;
            *s.list_price_line = unit_qty_unapply(*s.list_price, s.price_decs, *s.price_factor, s.price_op);
            *s.list_price_base = unit_qty_unapply(*s.list_price_line, s.price_decs, s.line_factor, s.line_op);
        } else {
            field_set(s.price_unit, 7, field_text(s.base_unit, 6));
            *s.price_factor = 1;
            std::strcpy(s.price_op, "*");
            s.line_factor = 1;
            std::strcpy(s.line_op, "*");
            *s.list_price_line = *s.list_price_base = *s.list_price;
        }
    }

    // 3 and 4. The discount rows.
    bool discount_applied = false;
    double discount = 0;
    int flags = 0;
    double disc_factor = 1;
    char disc_op[2] = "*";
    char disc_row[DISCOUNT_ROW_LENGTH] = {};
    // An amended line without a discount gets none now either, provided it had a positive original
    // quantity.
    if (s.qty > 0 && !using_da0514() && !(s.amending == 1 && saved_discount == 0 && s.orig_qty > 0)) {
        // Read downwards, the three arrays give seven keys from the narrowest to the widest:
        // group, code and list; group and code; group and list; group; code and list; code; list.
        // The first row that exists and passes the list check wins.
        const char* groups[7] = {s.account_disc_code, s.account_disc_code, s.account_disc_code, s.account_disc_code,
                                 "", "", ""};
        const char* codes[7] = {s.prod_disc_code, s.prod_disc_code, "", "", s.prod_disc_code, s.prod_disc_code, ""};
        const char* lists[7] = {s.list_code, "", s.list_code, "", s.list_code, "", s.list_code};
        bool found = false;
        for (int i = 0; i < 7 && !found; ++i) {
            found = price_disc_read(groups[i], codes[i], lists[i], s.disc_handle, disc_row) &&
                    list_check_passes(discount_row_view(disc_row), s);
        }
        if (found) {
            const char type = discount_row_view(disc_row).type();
            if (type == '4' && s.amending == 1 && s.orig_qty > 0) {
                // The amended line keeps its discount, net price and indicator.
                discount = saved_discount;
                work_price = saved_net;
                if (s.price_flag) *s.price_flag = saved_flag;
                discount_applied = true;
            } else if (type == '1' || type == '2' || type == '3' || type == '5') {
                // Works on the list price in the state, so a discount is applied even when step 2
                // found no row.
                if (!price_disc_breaks(s, disc_row, &discount, &work_price, &disc_factor, disc_op, &flags,
                                       saved_discount))
                    return PRICE_NO_UNITS;
                discount_applied = true;
            }
        }
    }

    // 5. The amendment search.
    bool amendment_found = false;
    if (s.search_lists || s.amending) {
        found_price f;
        // Each hit replaces the one before, so the account's row on the alternative list is the
        // strongest.
        if (!s.is_purchase && !s.account_only) search(s, s.list_code, s.account_code, f);
        if (!blank(s.alt_list_code)) {
            search(s, s.alt_list_code, "", f);
            search(s, s.alt_list_code, s.account_code, f);
        }
        if (f.found) {
            amendment_found = true;
            result = PRICE_AMENDMENT;
            // The old net price stays if it was to be kept and the breaks went by the original
            // quantity or none were worked out.
            if (s.price_kept && s.amending && (flags & BREAK_ORIGINAL || flags == 0)) {
                work_price = saved_net;
            } else {
                from_row = true;
                work_price = row_price(s, f);
                if (s.price_flag) *s.price_flag = ' ';
                take_row_fields(s, f);
            }
            // A price found here is final: the discount from the steps above is dropped.
            discount = 0;
            discount_applied = false;
        }
    }

    // 6. The results.
    if ((discount_applied || amendment_found) && !s.price_kept) *s.discount = discount;
    else if (s.price_flag) *s.price_flag = saved_flag;
    // With neither a price nor a discount found, the line keeps its own net price.
    if ((result != PRICE_NONE || discount_applied) && !s.price_kept) *s.net_price = work_price;

    // 7. A VAT code changed by the price list.
    if (quantity_choice_project() && s.warn_vat_change && s.vat_code && _scomp(saved_vat, "") != 0 &&
        _scomp(field_text(saved_vat, 2), field_text(s.vat_code, 2)) != 0)
        fpopmsg("vat_code_change", field_text(saved_vat, 2), field_text(s.vat_code, 2));

    // 8. The results in the line's units.
    const char flag = s.price_flag ? *s.price_flag : ' ';
    if (s.convert_units) {
        // Repeated because step 5 may have brought in a row with another price unit.
        if (!settle_price_units(s)) return PRICE_NO_UNITS;
        // A list price that the line brought along in another unit is
        // stated in the new one; a price taken from a row is in it already.
        if (!from_row && _scomp(field_text(s.price_unit, 6), remembered_unit) != 0) {
            // From stock unit to price unit both factors apply: 2 per piece, six pieces to the
            // line unit and two line units to the price unit give 2 x 6 x 2 = 24.
            if (_scomp(remembered_unit, field_text(s.base_unit, 6)) == 0) {
                *s.list_price = unit_qty_apply_both(*s.list_price, s.qty_decs, s.line_factor, s.line_op,
                                                    *s.price_factor, s.price_op);
            } else if (_scomp(remembered_unit, field_text(s.line_unit, 6)) == 0) {
                *s.list_price = unit_qty_apply(*s.list_price, s.qty_decs, *s.price_factor, s.price_op);
            } else {
                double factor = 1;
                char op[2] = "*";
                unit_conv_check("", remembered_unit, "", s.price_unit, &factor, op, 1, "*", s.stock_record,
                                s.is_purchase ? UNIT_USE_PURCHASE : UNIT_USE_SALES, UNIT_OPT_OWN_DECIMALS);
                *s.list_price = unit_qty_apply(*s.list_price, s.qty_decs, factor, op);
            }
        }
        price_values per_line, per_base;
        price_restate(s.price_unit, s.base_unit, {*s.list_price, *s.net_price, *s.discount}, s.price_decs,
                      s.line_factor, s.line_op, *s.price_factor, s.price_op, flag, per_line, per_base);
        *s.list_price_line = per_line.list;
        *s.net_price_line = per_line.net;
        *s.discount_line = per_line.discount;
        *s.list_price_base = per_base.list;
        *s.net_price_base = per_base.net;
        *s.discount_base = per_base.discount;
        // The line is then priced in its own unit: the unit, operator and factor change together,
        // and the amounts follow from the line figures stored just above.
        if (!s.keep_price_unit) {
            field_set(s.price_unit, 7, field_text(s.line_unit, 6));
            std::strcpy(s.price_op, "*");
            *s.price_factor = 1;
            *s.discount = *s.discount_line;
            *s.net_price = *s.net_price_line;
            *s.list_price = *s.list_price_line;
        }
    } else {
        field_set(s.price_unit, 7, field_text(s.line_unit, 6));
        std::strcpy(s.price_op, "*");
        *s.price_factor = 1;
        *s.list_price_line = *s.list_price_base = *s.list_price;
        *s.net_price_line = *s.net_price_base = *s.net_price;
        *s.discount_line = *s.discount_base = *s.discount;
    }

    // 9. The discount structure shown beside the line.
    if (discount_applied) disc_struct_load(disc_row, flags, disc_factor, disc_op, s.qty_decs, s.price_decs);
    else disc_form_close();

    // 10. Customers of an internal location are charged nothing.
    if (using_da0432()) {
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%-8.8s", s.account_code);
        slcust_row customer{};
        slcust_x x{};
        // Marks the location column before the read, so that it is delivered in x.
        FXMarkColumns(CUSTOMER_FILE, CUSTOMER_LOCATION_EXT);
        if (FileReadx(CUSTOMER_FILE, 1, -1, 'D', 1, key, 0, &customer, &x, 0, sizeof customer, sizeof x) &&
            _scomp(field_text(x.location), "") != 0) {
            // Runs last so that no later step fills the nine amounts again. The result code still
            // tells where the price was found.
            for (double* v : {s.net_price, s.list_price, s.discount, s.net_price_line, s.list_price_line,
                              s.discount_line, s.net_price_base, s.list_price_base, s.discount_base})
                *v = 0;
        }
    }
    return result;
}
