/*
 * Answers questions about units for stock lines: names and decimals, the unit a product is sold or
 * bought in, its factor, and quantities turned from one unit to another with rounding. Unit
 * lookups read into one static row and a product's factor goes into the library's working
 * conversion, so what the functions hand out as pointers lasts only until the next such call.
 * unit_product_factor has to answer 1 before unit_work_factor and unit_work_operator are read for
 * that product, and the two values can then be passed to the quantity functions, which keep no
 * state.
 */
#include "common/stock/units/units.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/units/unit_rows.h"
#include "platform/db/company_forgets.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/stock.h"

namespace {


stunitd_row& from_row() {
    static stunitd_row row;
    return row;
}

// A product factor counts when it converts at all.
bool factor_counts(double f) { return f != 0 && f != 1; }

double apply_step(double qty, double factor, const char* op, bool inverse) {
    const char o = op ? op[0] : 0;
    if (o == 'R') return qty != 0 ? 1 / qty : 0;
    // Answers 0 for a factor of 0 in both directions, which also keeps the divisions below from
    // dividing by zero.
    if (factor == 0) return 0;
    if (o == '*') return inverse ? qty / factor : qty * factor;
    if (o == '/') return inverse ? qty * factor : qty / factor;
    return 0;
}

bool opposite(const char* a, const char* b) {
    const char x = a ? a[0] : 0, y = b ? b[0] : 0;
    return (x == '*' && y == '/') || (x == '/' && y == '*');
}

}  // namespace

const char* unit_description(int flag, const char* code) {
    stunitd_row& row = from_row();
    // A missing unit comes back from unit_record_read with the not-found text in its description;
    // clearing the row gives the caller an empty string instead. The returned pointer is into the
    // shared row and changes with the next lookup.
    if (flag == 0 || unit_is_value(code) || !unit_record_read(code, row, nullptr, nullptr, nullptr, nullptr)) {
        std::memset(&row, 0, sizeof row);
        return row.description;
    }
    return row.description;
}

int unit_exists(int flag, const char* code) {
    if (flag == 0) return 1;
    // A blank code counts as existing, as unit_record_read answers 1 for it.
    return unit_record_read(code, from_row(), nullptr, nullptr, nullptr, nullptr) ? 1 : 0;
}

int unit_browse(char* code, br_filter_fn filter) {
    const int h = unit_desc_open();
    if (h < 0) return 0;
    static stunitd_row row;
    std::memset(&row, 0, sizeof row);
    char key[8] = {};
    std::snprintf(key, sizeof key, "%-6.6s", code ? code : "");
    BrTitle("");
    brformat(1, fmsg("unit_code"), BR_TEXT, 7, offsetof(stunitd_row, unit_code));
    brformat(2, fmsg("description"), BR_TEXT, 11, offsetof(stunitd_row, description));
    brformat(3, fmsg("long_description"), BR_TEXT, 31, offsetof(stunitd_row, long_description));
    brformat(4, fmsg("no_of_decs"), BR_TEXT, 1, offsetof(stunitd_row, no_of_decs));
    if (filter) BrSelrec(filter);
    const int key_pressed = browse(4, h, key, 6, 1, &row, sizeof row);
    // Hands the picked code back only on F9 and without a filter; code then needs room for 7
    // characters.
    if (fnkey == 9 && !filter && code) field_set(code, 7, field_text(row.unit_code, 7));
    return key_pressed;
}

void unit_op_invert(char* op) {
    if (!op) return;
    if (op[0] == '*') op[0] = '/';
    else if (op[0] == '/') op[0] = '*';
}

namespace {

// The company's default unit, read once from the company open.
bool default_unit_read = false;
char default_unit[7] = "      ";
[[maybe_unused]] const bool default_unit_forgotten_on_open = (db_on_company_open("default unit", [] {
                                                                  default_unit_read = false;
                                                                  std::memcpy(default_unit, "      ", sizeof default_unit);
                                                              }),
                                                              true);

}  // namespace

void unit_default_code(char* unit_out) {
    bool& read = default_unit_read;
    char(&kept)[7] = default_unit;
    if (!read) {
        // Set before the read, so a missing table or key is not tried again; the default then
        // stays blank until a company is opened anew.
        read = true;
        if (dbi_handle sysdir; AOpen("sysdir.m", nullptr, 0, sysdir.out(), 1, 0) >= 0) {
            char key[16];
            std::snprintf(key, sizeof key, "%-12.12s", "STUNITDEF");
            if (ARead(sysdir.get(), DBI_EQUAL, key, 1, 0, &syrec, sizeof syrec) >= 0)
                std::snprintf(kept, sizeof kept, "%-6.6s", field_text(syrec.value).data());
        }
    }
    std::memcpy(unit_out, kept, sizeof kept);
}

void unit_code_of(char* unit_out, const stock_row* stock, int use) {
    unit_out[0] = 0;
    if (stock) {
        const char* u = use == UNIT_USE_SALES      ? stock->selling_units
                        : use == UNIT_USE_PURCHASE ? stock->purchase_units
                                                   : stock->unit_code;
        // A product without a selling or purchase unit falls back to its stock unit, and if that
        // is blank too, to the company's default below.
        if (unit_blank(u)) u = stock->unit_code;
        field_set(unit_out, 7, field_text(u, 6));
    }
    if (unit_blank(unit_out)) unit_default_code(unit_out);
}

// A selling factor is handed on with '*' and a purchase factor with '/'. On 0 the working
// conversion keeps what an earlier call left there.
int unit_product_factor(const stock_row* stock, int use, const char* unit) {
    if (!stock || !unit) return 0;
    const bool is_sales = unit_same(unit, stock->selling_units) && factor_counts(stock->selling_factor);
    bool found = false;
    if (use == UNIT_USE_SALES) {
        if (is_sales) {
            unit_work_set(stock->selling_factor, '*');
            found = true;
        }
    } else if (use == UNIT_USE_PURCHASE) {
        if (unit_same(unit, stock->purchase_units) && factor_counts(stock->purchase_factor)) {
            unit_work_set(stock->purchase_factor, '/');
            found = true;
        }
    } else if (unit_same(unit, stock->purchase_units)) {
        // The purchase unit decides alone: its factor or nothing.
        if (factor_counts(stock->purchase_factor)) {
            unit_work_set(stock->purchase_factor, '/');
            found = true;
        }
    } else if (is_sales) {
        unit_work_set(stock->selling_factor, '*');
        found = true;
    }
    return found ? 1 : 0;
}

double unit_work_factor() { return unit_work().factor; }
const char* unit_work_operator() { return unit_work().op; }

// With '*' 12, 3 becomes 36 here, and unit_qty_unapply takes 36 back to 3; rounding comes after
// the step.
double unit_qty_apply(double qty, int decimals, double factor, const char* op) {
    return pellround(apply_step(qty, factor, op, false), decimals, 0);
}
double unit_qty_unapply(double qty, int decimals, double factor, const char* op) {
    return pellround(apply_step(qty, factor, op, true), decimals, 0);
}
double unit_qty_apply2(double qty, int decimals, double factor, const char* op) {
    return unit_qty_apply(qty, decimals, factor, op);
}
double unit_qty_apply3(double qty, int decimals, double factor, const char* op) {
    return unit_qty_apply(qty, decimals, factor, op);
}
double unit_qty_unapply2(double qty, int decimals, double factor, const char* op) {
    return unit_qty_unapply(qty, decimals, factor, op);
}
double unit_qty_unapply3(double qty, int decimals, double factor, const char* op) {
    return unit_qty_unapply(qty, decimals, factor, op);
}

double unit_qty_apply_both(double qty, int decimals, double factor1, const char* op1, double factor2,
                           const char* op2) {
    // Steps that cancel return the quantity unrounded. Done one by one at 2 decimals, '/' 3 and
    // then '*' 3 would turn 1 into 0.33 and then 0.99.
    if (factor1 == factor2 && opposite(op1, op2)) return qty;
    return unit_qty_apply(unit_qty_apply(qty, decimals, factor1, op1), decimals, factor2, op2);
}

double unit_qty_reconvert(double qty, int decimals, double factor1, const char* op1, double factor2,
                          const char* op2) {
    if (factor1 == factor2 && opposite(op1, op2)) return qty;
    return unit_qty_apply(unit_qty_unapply(qty, decimals, factor1, op1), decimals, factor2, op2);
}

int unit_decimals(int check, const char* unit, char* decimals_text, const char* own_decimals,
                  int default_decimals) {
    const bool own = own_decimals && *own_decimals >= '0' && *own_decimals <= '9';
    int d = default_decimals;
    if (own) {
        d = *own_decimals - '0';
    } else if (check && !unit_is_value(unit) && !unit_lookup_code(unit).empty()) {
        if (unit_record_read(unit, from_row(), nullptr, nullptr, nullptr, nullptr)) {
            // A blank digit in the record leaves default_decimals in force; the company's own
            // default is not put into the row here.
            const char c = from_row().no_of_decs[0];
            if (c >= '0' && c <= '9') d = c - '0';
        }
    }
    // Kept to one digit, as decimals_text has room for a digit and its NUL.
    if (d < 0 || d > 9) d = d < 0 ? 0 : 9;
    if (decimals_text) std::snprintf(decimals_text, 2, "%1d", d);
    return d;
}

int qty_is_multiple(double qty, double step) {
    if (step == 0) return 1;
    // The small addition lifts a quotient that floating point left just under a whole number: 0.3
    // / 0.1 comes out as 2.9999999999999996 and would otherwise leave a fraction near 1. 7 by 2
    // leaves 0.5 and answers 0.
    const double q = qty / step + 5e-9;
    const double fraction = pellround(q - std::trunc(q), 9, 0);
    return fraction <= 5e-9 ? 1 : 0;
}

int unit_conv_exists(const char* from_unit, const char* to_unit, const char* method) {
    // Equal units need no row. Otherwise only the direction asked for is looked up, and method is
    // the last character of the key, not the operator.
    if (unit_same(from_unit, to_unit)) return 1;
    stunitc_row row{};
    return unit_conv_row_read(field_text(from_unit ? from_unit : "", 6), field_text(to_unit ? to_unit : "", 6),
                              method && method[0] ? method[0] : ' ', row)
               ? 1
               : 0;
}
