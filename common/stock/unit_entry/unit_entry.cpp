/*
 * Lets the clerk type a quantity in one unit and see it converted to others, handing the result
 * back through the caller's quantity pointer. Two shared loops serve the purchase and selling
 * pop-ups, which differ only in the form fields, context names and direction of the factor passed
 * to them. A third, larger loop keeps stock, selling and order quantities in step and lets the
 * clerk switch which one is typed. In each loop key 1 leaves, 8 recalculates and stays, and 9
 * recalculates and leaves. Functions that return text share one static buffer, so a caller must
 * use or copy it before the next such call.
 */
#include "common/stock/unit_entry/unit_entry.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/free_quantity/free_quantity.h"
#include "common/stock/units/unit_rows.h"
#include "common/stock/units/units.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "tables/stock.h"

namespace {

// The width 20 is a minimum, so a large number prints longer than this. Buffers are therefore
// declared 20 characters larger, and snprintf cuts whatever still does not fit.
constexpr int QTY_TEXT = 21;  // "%-20.*f" and its NUL

// The quantity text handed back by the pop-ups, valid until the next call.
char returned_text[QTY_TEXT + 20];

const char* hand_back(double qty, int decimals) {
    std::snprintf(returned_text, sizeof returned_text, "%-20.*f", decimals, qty);
    return returned_text;
}

// Pads with blanks on the right to at least 20 characters, which suits the input buffers; display
// fields go through shown_qty, which trims them.
std::string qty_text(double qty, int decimals) {
    char text[QTY_TEXT + 20];
    std::snprintf(text, sizeof text, "%-20.*f", decimals, qty);
    return text;
}

// A quantity as a display field shows it.
std::string shown_qty(double qty, int decimals) { return std::string(rtrim(qty_text(qty, decimals))); }

// Negative decimals count as 0, so -1 gives "N20.0" and 3 gives "N20.3".
std::string picture(int decimals) {
    char p[16];
    std::snprintf(p, sizeof p, "N20.%d", decimals < 0 ? 0 : decimals);
    return p;
}

// A typed quantity: true with the value when it is a number not below 0;
// otherwise the pop-up "bad_quantity" and false.
bool typed_qty(const char* text, double* value) {
    double v = 0;
    // The test for a finite value is needed beside v < 0, because a NaN compares false with
    // everything and would pass. On refusal *value is left as it was.
    if (numchk(text, -1, &v) != 0 || !std::isfinite(v) || v < 0) {
        fpopmsg("bad_quantity");
        return false;
    }
    *value = v;
    return true;
}

// A factor as the clerk reads it: its decimals, no trailing zeros.
std::string factor_text(double factor) {
    std::string t = encnum(factor, 9);
    // Only a text with a point may lose zeros: "2.500" becomes "2.5" and "10.000" becomes "10",
    // while "100" without a point must stay whole.
    if (t.find('.') != std::string::npos) {
        while (t.back() == '0') t.pop_back();
        if (t.back() == '.') t.pop_back();
    }
    return t;
}

// A factor of 0 counts as 1: nothing is divided by it.
double usable_factor(double factor) { return factor == 0 || !std::isfinite(factor) ? 1 : factor; }

// The operator text of a conversion, "*" when none is given.
std::string op_text(const char* op) { return op && *op ? std::string(1, *op) : std::string("*"); }

// The pop-up of a unit with a factor on the stock record: the quantity is
// typed in the other unit and the stock quantity follows, both rounded up.
// other_per_stock: the factor counts other units per stock unit (buying),
// else stock units per other unit (selling).
struct factor_popup {
    const char* module;
    const char* application;
    const char* unit_field;  // "pur_unit" / "sell_unit"
    const char* qty_field;   // "pur_qty" / "sell_qty"
    bool other_per_stock;
};

// *quantity is written at key 8 as well as at key 9, so leaving with key 1 keeps what the last 8
// calculated. Without any calculation it stays as the caller gave it.
void run_factor_popup(const factor_popup& p, const stock_row& stock, const char* unit, double stock_factor,
                      double* quantity, int decimals) {
    app_context_scope scope(p.module, p.application, 10);
    openform("unit_details");
    // A blank unit or a factor of 0 means the record has no such unit: the pop-up then works one
    // to one with no unit shown, and the divisions below never meet a zero.
    const bool has_unit = !rtrim(unit).empty() && stock_factor != 0;
    const double factor = has_unit ? stock_factor : 1;
    const std::string shown_unit = has_unit ? std::string(field_text(unit, 11)) : std::string();
    // Buying with factor 12: 2 stock units show as 24, and 30 typed gives 30 / 12 = 2.5, which is
    // 3 at no decimals. Selling with factor 12: 30 stock units show as 2.5 rounded up to 3, and 3
    // typed gives 36.
    auto to_other = [&](double s) { return roundup(p.other_per_stock ? s * factor : s / factor, decimals); };
    auto to_stock = [&](double o) { return roundup(p.other_per_stock ? o / factor : o * factor, decimals); };

    putfield("unit_details", "stock_unit", field_text(stock.unit_code));
    putfield("unit_details", "stock_qty", shown_qty(*quantity, decimals));
    putfield("unit_details", "factor", factor_text(factor));
    putfield("unit_details", p.unit_field, shown_unit);
    char other[QTY_TEXT + 20];
    std::snprintf(other, sizeof other, "%s", qty_text(to_other(*quantity), decimals).c_str());
    // The field edits the buffer "other" itself, so the buffer has to live until the form is
    // closed, and the loop reads the typed text straight from it.
    usefield(1, p.qty_field, 0, other, picture(decimals));
    fkeys(fmsg("list_189"));
    allowkey({1, 8, 9, 0});
    for (;;) {
        const int key = newget(1, 0);
        if (key == 1) break;
        if (key != 8 && key != 9) continue;
        double typed = 0;
        if (!typed_qty(other, &typed)) continue;
        *quantity = to_stock(typed);
        putfield("unit_details", "stock_qty", shown_qty(*quantity, decimals));
        if (key == 9) break;
    }
    allowkey({0});
    closform("unit_details");
}

// The pop-up of the line's own unit: the stock quantity is typed, must be
// a whole multiple, and is converted back into the line's unit.
struct multiple_popup {
    const char* module;
    const char* application;
    const char* qty_field;  // the line unit's quantity: "pur_qty" / "sell_qty"
    const char* unit_field;  // its unit, "" when the form shows none
    const char* prompt;      // the key list
};

// Works on a copy of the quantity and stores it only after key 9 with a valid entry. Key 1
// therefore drops what earlier 8s calculated, and the returned text then shows the caller's
// unchanged quantity.
const char* run_multiple_popup(const multiple_popup& p, const stock_row& stock, double* quantity, const char* unit,
                               double given_factor, const char* given_op, int stock_decimals, int line_decimals,
                               double multiple) {
    app_context_scope scope(p.module, p.application, 10);
    openform("unit_details");
    const double factor = usable_factor(given_factor);
    // A given factor of 0 becomes 1 in usable_factor; the operator is reset with it, so that the
    // form shows a plain "*" and 1.
    const std::string op = given_factor == 0 ? std::string("*") : op_text(given_op);
    double line_qty = *quantity;
    putfield("unit_details", "stock_unit", field_text(stock.unit_code));
    if (*p.unit_field) putfield("unit_details", p.unit_field, rtrim(unit ? unit : ""));
    putfield("unit_details", p.qty_field, shown_qty(line_qty, line_decimals));
    putfield("unit_details", "factor", factor_text(factor));
    putfield("unit_details", "operator", op);
    char stock_text[QTY_TEXT + 20];
    std::snprintf(stock_text, sizeof stock_text, "%s",
                  qty_text(unit_qty_apply(line_qty, stock_decimals, factor, op.c_str()), stock_decimals).c_str());
    usefield(1, "stock_qty", 0, stock_text, picture(stock_decimals));
    fkeys(fmsg(p.prompt));
    allowkey({1, 8, 9, 0});
    bool accepted = false;
    for (;;) {
        const int key = newget(1, 0);
        if (key == 1) break;
        if (key != 8 && key != 9) continue;
        double stock_qty = 0;
        if (!typed_qty(stock_text, &stock_qty)) continue;
        // The multiple is tested on the stock quantity as typed, before it is converted: with a
        // multiple of 12, 30 is refused and 36 goes on. A refused text stays in the field for
        // correction, and line_qty keeps its last good value.
        if (!qty_is_multiple(stock_qty, multiple)) {
            fpopmsg("invalid_qty_conv", factor_text(multiple));
            continue;
        }
        line_qty = unit_qty_unapply(stock_qty, line_decimals, factor, op.c_str());
        putfield("unit_details", p.qty_field, shown_qty(line_qty, line_decimals));
        if (key == 9) {
            accepted = true;
            break;
        }
    }
    allowkey({0});
    closform("unit_details");
    if (accepted) *quantity = line_qty;
    return hand_back(*quantity, line_decimals);
}

}  // namespace

// The purchase factor counts purchase units per stock unit, hence the true flag: stock quantities
// are multiplied by it to get purchase units.
void po_purchase_units(const stock_row& stock, double* quantity, int decimals) {
    run_factor_popup({"po", "po_purchase_units", "pur_unit", "pur_qty", true}, stock, stock.purchase_units,
                     stock.purchase_factor, quantity, decimals);
}

// The selling factor runs the other way, stock units per selling unit, so the flag is false and
// stock quantities are divided by it.
void sell_units_entry(const stock_row& stock, double* quantity, int decimals) {
    run_factor_popup({"op", "op_selling_units", "sell_unit", "sell_qty", false}, stock, stock.selling_units,
                     stock.selling_factor, quantity, decimals);
}

// Passes an empty unit field name, which makes the shared pop-up leave out the line's unit.
const char* po_mult_units(const stock_row& stock, double* quantity, double factor, const char* op,
                          int stock_decimals, int line_decimals, double multiple) {
    return run_multiple_popup({"po", "po_mult_units", "pur_qty", "", "list_189"}, stock, quantity, "", factor, op,
                              stock_decimals, line_decimals, multiple);
}

const char* mult_units_entry(const stock_row& stock, double* quantity, const char* sell_unit, double factor,
                             const char* op, int stock_decimals, int sell_decimals, double pack_size) {
    return run_multiple_popup({"op", "op_mult_units", "sell_qty", "sell_unit", "list_189"}, stock, quantity,
                              sell_unit, factor, op, stock_decimals, sell_decimals, pack_size);
}

namespace {

constexpr const char* ALT_FORM = "alt_unit_details";

// The tolerance is half a unit of the ninth decimal, matching the nine decimals that
// alt_from_order carries through its conversions.
bool same_qty(double a, double b) { return std::fabs(a - b) < 5e-10; }

// What the three-unit screen works on.
struct alt_state {
    // Points at the caller's row, which must outlive the screen.
    const stock_row* stock;
    std::string sell_unit;
    double sell_factor = 1;
    std::string sell_op = "*";
    double pack = 0;
    // The 3 order decimals hold only until alt_order_unit_ok accepts a unit and sets that unit's
    // own.
    int stock_decimals = 0, sell_decimals = 0, order_decimals = 3;
    double order_factor = 1;
    // Always one operator character and a NUL; later code replaces only the first byte.
    char order_op[2] = {'*', '\0'};
    double st = 0, sl = 0, od = 0;  // stock, selling and order quantities
    // Six characters and a NUL, as the "S6" input field needs. This and the two texts below are
    // edited in place by the fields.
    char order_unit[7] = {};
    char order_text[QTY_TEXT + 20] = {};
    char stock_text[QTY_TEXT + 20] = {};
};

// Besides the display it rewrites both input texts, so that after a switch of mode the other field
// starts from the converted quantity.
void alt_show(alt_state& s) {
    putfield(ALT_FORM, "st_qty", shown_qty(s.st, s.stock_decimals));
    putfield(ALT_FORM, "sl_qty", shown_qty(s.sl, s.sell_decimals));
    putfield(ALT_FORM, "or_unit", rtrim(s.order_unit));
    putfield(ALT_FORM, "or_qty", shown_qty(s.od, s.order_decimals));
    putfield(ALT_FORM, "or_factor", factor_text(s.order_factor));
    putfield(ALT_FORM, "or_operator", s.order_op);
    std::snprintf(s.order_text, sizeof s.order_text, "%s", qty_text(s.od, s.order_decimals).c_str());
    std::snprintf(s.stock_text, sizeof s.stock_text, "%s", qty_text(s.st, s.stock_decimals).c_str());
}

// The order unit checked and its conversion to the selling unit settled;
// false after "invalid_unit" or "no_conv_details".
bool alt_order_unit_ok(alt_state& s) {
    int decimals = 0;
    if (!unit_code_decimals(s.order_unit, &decimals)) {
        fpopmsg("invalid_unit", rtrim(s.order_unit));
        return false;
    }
    double factor = 0;
    char op[2] = {};
    // The order unit converts to the selling unit, not directly to stock. Nothing but the typed
    // unit has changed in the state up to here, so a refused unit leaves the previous factor,
    // operator and decimals in force.
    if (!order_unit_conversion(*s.stock, s.sell_unit.c_str(), s.order_unit, &factor, op)) {
        fpopmsg("no_conv_details", rtrim(s.order_unit), rtrim(s.sell_unit));
        return false;
    }
    s.order_decimals = decimals;
    s.order_factor = usable_factor(factor);
    s.order_op[0] = factor == 0 ? '*' : op[0];
    putfield(ALT_FORM, "or_factor", factor_text(s.order_factor));
    putfield(ALT_FORM, "or_operator", s.order_op);
    return true;
}

// The lower or the upper pack multiple, as the clerk chooses between them
// (F4 lower, F8 upper, F1 neither): the quantity chosen, or nan.
double alt_choose(const alt_state& s, double lo, double hi, double lo_sl, double hi_sl, double lo_od, double hi_od) {
    // The single quantities are blanked while the two candidates are shown; alt_show fills them
    // again after the choice.
    putfield(ALT_FORM, "sl_qty", "");
    putfield(ALT_FORM, "st_qty", "");
    putfield(ALT_FORM, "lo_qty", shown_qty(lo_od, s.order_decimals));
    putfield(ALT_FORM, "hi_qty", shown_qty(hi_od, s.order_decimals));
    putfield(ALT_FORM, "units", rtrim(s.order_unit));
    putfield(ALT_FORM, "st_lo_qty", shown_qty(lo, s.stock_decimals));
    putfield(ALT_FORM, "st_hi_qty", shown_qty(hi, s.stock_decimals));
    putfield(ALT_FORM, "st_units", field_text(s.stock->unit_code));
    putfield(ALT_FORM, "sl_lo_qty", shown_qty(lo_sl, s.sell_decimals));
    putfield(ALT_FORM, "sl_hi_qty", shown_qty(hi_sl, s.sell_decimals));
    putfield(ALT_FORM, "sl_units", rtrim(s.sell_unit));
    fkeys(fmsg("list_148"));
    allowkey({1, 4, 8, 0});
    const int key = getkey();
    for (const char* f : {"lo_qty", "hi_qty", "units", "st_lo_qty", "st_hi_qty", "st_units", "sl_lo_qty",
                          "sl_hi_qty", "sl_units"})
        putfield(ALT_FORM, f, "");
    if (key == 4) return lo;
    if (key == 8) return hi;
    // NaN stands for "neither", since 0 or any other number could be a real quantity; the caller
    // must test it with isnan.
    return std::nan("");
}

// An order quantity typed: converted to selling and stock units, moved to
// a pack multiple near it where it falls between two.
void alt_from_order(alt_state& s, double typed) {
    s.od = typed;
    // Nine decimals are kept in both steps, because rounding to the units' own decimals here could
    // move the stock quantity off a pack multiple.
    s.sl = unit_qty_apply(typed, 9, s.order_factor, s.order_op);
    s.st = unit_qty_apply(s.sl, 9, s.sell_factor, s.sell_op.c_str());
    double lo = 0, hi = 0;
    qty_bracket_multiples(&lo, &hi, s.st, s.stock_decimals, s.pack);
    const double lo_sl = unit_qty_unapply(lo, s.sell_decimals, s.sell_factor, s.sell_op.c_str());
    const double hi_sl = unit_qty_unapply(hi, s.sell_decimals, s.sell_factor, s.sell_op.c_str());
    const double lo_od = unit_qty_unapply(lo_sl, s.order_decimals, s.order_factor, s.order_op);
    const double hi_od = unit_qty_unapply(hi_sl, s.order_decimals, s.order_factor, s.order_op);
    // With nothing below but 0, the upper multiple is taken without asking: a pack of 12 and 7
    // stock units give 12.
    if (same_qty(lo, 0)) {
        s.st = hi;
    } else {
        // The comparison is strict, so a tie goes to the lower multiple.
        const bool upper = std::fabs(hi_od - typed) < std::fabs(typed - lo_od);
        const double nearer_od = pellround(upper ? hi_od : lo_od, s.order_decimals);
        // When the nearer multiple reads the same as the typed quantity at the order unit's
        // decimals, it is taken silently. Say 10 selling units per order unit, stock equal to
        // selling, a pack of 12 and 5 typed: 50 lies between 48 and 60. At no decimals 48 reads as
        // 5, so it is taken; at one decimal it reads 4.8 and the clerk is asked.
        if (same_qty(pellround(typed, s.order_decimals), nearer_od)) {
            s.st = upper ? hi : lo;
        } else if (s.pack == 0 || !qty_is_multiple(s.st, s.pack)) {
            const double chosen = alt_choose(s, lo, hi, lo_sl, hi_sl, lo_od, hi_od);
            if (!std::isnan(chosen)) s.st = chosen;
        }
    }
    // Brings the order and selling quantities into line with the multiple taken. If the clerk
    // chose neither, the stock quantity normally matches neither bound and the typed quantity
    // stands with its plain conversions.
    if (same_qty(s.st, lo)) {
        s.od = lo_od;
        s.sl = lo_sl;
    } else if (same_qty(s.st, hi)) {
        s.od = hi_od;
        s.sl = hi_sl;
    }
}

}  // namespace

const char* alt_units_entry(const stock_row& stock, double* quantity, const char* sell_unit, double factor,
                            const char* op, int stock_decimals, int sell_decimals, double pack_size) {
    app_context_scope scope("op", "op_mult_units", 10);
    openform(ALT_FORM);
    alt_state s;
    s.stock = &stock;
    s.sell_unit = std::string(rtrim(sell_unit ? sell_unit : ""));
    s.sell_factor = usable_factor(factor);
    s.sell_op = factor == 0 ? std::string("*") : op_text(op);
    s.pack = pack_size;
    s.stock_decimals = stock_decimals;
    s.sell_decimals = sell_decimals;
    const bool value_line = unit_is_value(s.sell_unit.c_str());
    // A value line has no real conversion: factor and pack become 1 and the order unit stays blank
    // for the clerk to fill in.
    if (value_line) {
        s.sell_factor = 1;
        s.sell_op.assign(1, '*');
        s.pack = 1;
    } else {
        // The order unit starts as the selling unit without a leading "*", cut to six characters:
        // "*KG" gives "KG".
        std::snprintf(s.order_unit, sizeof s.order_unit, "%s",
                      s.sell_unit.c_str() + (s.sell_unit.starts_with('*') ? 1 : 0));
    }
    s.sl = *quantity;
    s.st = unit_qty_apply(s.sl, stock_decimals, s.sell_factor, s.sell_op.c_str());
    // The order factor is still 1 here, so order and selling quantities start equal.
    s.od = s.sl;

    putfield(ALT_FORM, "st_unit", field_text(stock.unit_code));
    putfield(ALT_FORM, "sl_unit", s.sell_unit);
    putfield(ALT_FORM, "sl_factor", factor_text(s.sell_factor));
    putfield(ALT_FORM, "sl_operator", s.sell_op);
    alt_show(s);

    bool order_mode = true;
    int start = value_line ? 1 : 2;  // a value line starts on the order unit
    for (;;) {
        // The fields are declared anew each round because key 7 may have changed the mode, and
        // with it the field numbers and allowed keys.
        if (order_mode) {
            usefield(1, "or_unit", 0, s.order_unit, "S6");
            usefield(2, "or_qty", 0, s.order_text, "N20.");
            fkeys(fmsg("list_12u7s89"));
            allowkey({1, 2, 7, 8, 9, 0});
        } else {
            usefield(1, "st_qty", 0, s.stock_text, "N20.");
            fkeys(fmsg("list_12u7o89"));
            allowkey({1, 7, 8, 9, 0});
        }
        const int key = newget(start, 0);
        start = 1;
        if (key == 1) break;
        if (order_mode && key == 2) {
            char chosen[7] = {};
            std::snprintf(chosen, sizeof chosen, "%s", s.order_unit);
            // The browse works on a copy, so the typed unit is replaced only when the browse ends
            // with 9.
            if (unit_browse(chosen, nullptr) == 9) std::snprintf(s.order_unit, sizeof s.order_unit, "%s", chosen);
            continue;
        }
        if (key != 7 && key != 8 && key != 9) continue;
        // Checked before a switch as well as before a calculation, because stock mode uses the
        // order factor but offers no field to correct the unit.
        if (order_mode && !alt_order_unit_ok(s)) continue;
        if (key == 7) {
            order_mode = !order_mode;
            continue;
        }
        double typed = 0;
        if (!typed_qty(order_mode ? s.order_text : s.stock_text, &typed)) {
            // The unit has passed by now, so the cursor goes back to the quantity, field 2.
            if (order_mode) start = 2;
            continue;
        }
        if (order_mode) {
            alt_from_order(s, typed);
        } else {
            s.st = typed;
            s.sl = unit_qty_unapply(typed, sell_decimals, s.sell_factor, s.sell_op.c_str());
            s.od = unit_qty_unapply(s.sl, s.order_decimals, s.order_factor, s.order_op);
        }
        // Rounded before it is stored, so the caller's quantity, the display and the returned text
        // agree. It is stored at key 8 too, and a later key 1 does not take it back.
        s.sl = pellround(s.sl, sell_decimals);
        *quantity = s.sl;
        alt_show(s);
        if (key == 9) break;
    }
    allowkey({0});
    closform(ALT_FORM);
    return hand_back(*quantity, sell_decimals);
}
