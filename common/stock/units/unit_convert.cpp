// Converting quantities between units, the decimals check, the factors
// and quantities of alternative units and the missing-conversion log.
#include "common/stock/units/unit_convert.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/units/unit_convert_internal.h"
#include "common/stock/units/unit_rows.h"
#include "common/stock/units/units.h"
#include "platform/db/company_forgets.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "records/services/using.h"

namespace {

// The units last reported missing: the base and second unit and the five
// slot units, so that one missing pair is reported once in a row.
struct remembered_units {
    char base[7] = {};
    char second[7] = {};
    char slots[5][7] = {};
};
// unit_conv_factor and unit_conv_list share this one memory, so a pair that one of them has just
// reported is not reported again by the other for the same slot.
remembered_units& memory() {
    static remembered_units m;
    return m;
}

// The conversion settings of the company open, read once.
unit_conv_settings& kept_settings() {
    static unit_conv_settings s;
    return s;
}

// Both memories belong to one company. Resetting the settings also clears loaded, so the next
// unit_conv_settings_get reads the system keys again instead of answering with those of the
// company before.
void forget_company_units() {
    memory() = remembered_units{};
    kept_settings() = unit_conv_settings{};
}
[[maybe_unused]] const bool units_forgotten_on_open =
    (db_on_company_open("unit conversions", forget_company_units), true);

std::string code_of(const char* code) { return std::string(unit_lookup_code(code)); }

// Says why a quantity was not converted: a pop-up for the clerk; a run
// without a user, where nobody could answer one, gets the text in its run
// log and goes on with the conversion refused.
template <class... A>
void refused(std::string_view key, const A&... args) {
    if (user_present())
        fpopmsg(key, args...);
    else
        runlog_write(fmsg(key, args...));
}

// The factor of one alternative unit: how many base units it holds. false
// when there is no conversion.
bool factor_of(const stunitd_row& base, const stunitd_row& unit, const char* stock_key, double* factor) {
    const std::string b = code_of(base.unit_code), u = code_of(unit.unit_code);
    const int decimals = unit_conv_decimals_of(unit);
    stunitc_row row{};
    bool reverse = false;
    if (!(stock_key && unit_conv_product(stock_key, b.c_str(), u.c_str(), " ", row))) {
        if (!unit_conv_row_read(b, u, ' ', row)) {
            // The reverse row is the last resort and is looked for only among the general
            // conversions. A failure leaves *factor as the caller set it, which unit_conv_factor
            // relies on to show 0.
            if (!unit_conv_row_read(u, b, ' ', row)) return false;
            reverse = true;
        }
    }
    const double f = row.conv_factor;
    const double inverse = f != 0 ? pellround(1 / f, decimals) : 0;
    const bool multiplies = row.conv_method[0] == '*';
    // A base to unit row with '/' 12 (12 EA make one BOX) and a unit to base row with '*' 12 (one
    // BOX gives 12 EA) both say that a BOX holds 12 EA, so both give the factor as stored. In the
    // two opposite cases the row states the inverse, and 1 / f is taken.
    if (!reverse) *factor = multiplies ? inverse : f;
    else *factor = multiplies ? f : inverse;
    return true;
}

// Reports base -> slot unit as missing unless it was the last report of
// that slot for the same base.
void report_once(int slot, const char* base, const char* unit, const char* order, const char* stock_key) {
    remembered_units& m = memory();
    // The remembered base is the one of the previous run through the slots, not of the current
    // one. Each slot has its own entry, so a unit that moves to another slot is compared with what
    // was last reported there.
    if (_scomp(m.base, base) == 0 && _scomp(m.slots[slot], unit) == 0) return;
    std::snprintf(m.slots[slot], sizeof m.slots[slot], "%.6s", unit);
    const std::string product = stock_key ? std::string(field_text(stock_key, 22)) : "";
    unit_conv_missing_report(order, product.size() > 2 ? product.substr(2).c_str() : "", base, unit);
}

// Called after the loop over the five slots. Set beforehand, the new base would stand beside units
// still remembered for the old one, and a first missing conversion from it could be taken for a
// repeated one.
void remember_base(const char* base) { std::snprintf(memory().base, sizeof memory().base, "%.6s", base); }

}  // namespace

unit_conv_settings& unit_conv_settings_get() {
    unit_conv_settings& s = kept_settings();
    if (!s.loaded) {
        s.loaded = true;
        const char c = syskey_get("STCHECKDEC", "10")[0];
        s.check = (c == 'N' || c == 'W' || c == 'Y') ? c : 'Y';
        // Product conversions need both the project and STALTUNIT; with either off, unit_convert
        // goes straight to the general rows.
        s.product_units = using_da0326() && syskey_yes("STALTUNIT", "10");
    }
    return s;
}

int unit_conv_decimals_of(const stunitd_row& unit) {
    const char c = unit.no_of_decs[0];
    return c >= '0' && c <= '9' ? c - '0' : unit_default_decimals();
}

double power_of_ten(double base, int exponent) { return std::pow(base, exponent); }

int unit_qty_is_whole(double value, const stunitd_row& to) {
    // Rounded at 9 decimals first: binary doubles hold 0.12 x 100 as
    // 12.000000000000002.
    const double x = pellround(value * power_of_ten(10, unit_conv_decimals_of(to)), 9);
    // Zero is answered first because 0 / 0 does not equal 1 and would count as not whole. With 2
    // decimals 0.12 becomes 12 and passes, while 0.125 becomes 12.5, and 12 / 12.5 is 0.96, so it
    // fails.
    if (x == 0) return -1;
    return std::trunc(x) / x == 1 ? -1 : 0;
}

int unit_conv_decimals_ok(const stunitd_row& from, const stunitd_row& to, const stunitc_row& conv) {
    const char method = conv.conv_method[0];
    if (method == 'R') return -1;
    // The smallest quantity the from unit can express is converted; if that lands on whole steps
    // of the to unit, multiples of it do too. With no decimals on either side, '*' 12 turns 1 into
    // 12 and passes, while '/' 12 turns 1 into 0.0833 and fails.
    const double step = power_of_ten(10, -unit_conv_decimals_of(from));
    double converted = 0;
    // An unknown method passes the check, so that unit_conv_factor_apply can refuse it with its
    // own message.
    if (method == '*') converted = step * conv.conv_factor;
    else if (method == '/') converted = conv.conv_factor != 0 ? step / conv.conv_factor : 0;
    else return -1;
    return unit_qty_is_whole(converted, to);
}

int unit_conv_factor_apply(double qty, const stunitc_row& conv, double* result) {
    const double f = conv.conv_factor;
    switch (conv.conv_method[0]) {
        case '*': *result = qty * f; return -1;
        case '/': *result = f != 0 ? qty / f : 0; return -1;
        // The quantity is the divisor here: with a factor of 100, a quantity of 4 gives 25, and 25
        // gives 4 again.
        case 'R': *result = qty != 0 ? f / qty : 0; return -1;
        // *result is not written on this path, so a caller has to go by the 0 returned.
        default:
            refused("invalid_method", field_text(conv.from_unit, 6), field_text(conv.to_unit, 6));
            return 0;
    }
}

int unit_conv_checked_apply(const stunitd_row& from, const stunitd_row& to, const stunitc_row& conv, double qty,
                            double* result, char check_mode, int* abandoned) {
    // The check weighs the units and the factor, not qty: with '/' 12 into a unit without
    // decimals, a quantity of 12 is refused under 'Y' although it would give exactly 1.
    if (check_mode != 'N' && !unit_conv_decimals_ok(from, to, conv)) {
        // Only a clerk can choose to convert all the same.
        if (check_mode == 'W' && user_present()) {
            allowkey({1, 9, 0});
            const int key = poplist({fmsg("round_error", code_of(from.unit_code)), fmsg("list_19")});
            allowkey({0});
            // unit_convert passes no abandoned, so there F1 is a plain refusal; unit_conv_enter
            // passes one and uses it to return to its fields.
            if (key == 1 && abandoned) *abandoned = 1;
            if (key != 9) {
                *result = 0;
                return 0;
            }
        } else {
            refused("round_error", code_of(from.unit_code));
            *result = 0;
            return 0;
        }
    }
    return unit_conv_factor_apply(qty, conv, result);
}

int unit_conv_units_check(stunitd_row& from, stunitd_row& to, const char* from_decimals, const char* to_decimals) {
    // The codes are copied out before the reads, because from and to are also the buffers the
    // records are read into.
    const std::string f = code_of(from.unit_code), t = code_of(to.unit_code);
    if (!unit_record_read(f.c_str(), from, nullptr, nullptr, nullptr, nullptr)) {
        if (from_decimals && *from_decimals) from.no_of_decs[0] = *from_decimals;
        refused("from_unit_noexist", f);
        return 0;
    }
    if (!unit_record_read(t.c_str(), to, nullptr, nullptr, nullptr, nullptr)) {
        if (to_decimals && *to_decimals) to.no_of_decs[0] = *to_decimals;
        refused("to_unit_noexist", t);
        return 0;
    }
    return -1;
}

int unit_convert(stunitd_row& from, stunitd_row& to, const char* from_decimals, const char* to_decimals,
                 const char* type, double qty, stunitc_row& conv, const char* stock_key, int mode, double* result,
                 int check) {
    app_context_scope app("st", "st_unit_conv", 10);
    const unit_conv_settings& s = unit_conv_settings_get();
    const std::string f = code_of(from.unit_code), t = code_of(to.unit_code);
    const char kind = type && *type ? *type : ' ';
    if (f.empty()) {
        refused("from_unit_blank");
        return 0;
    }
    if (t.empty()) {
        refused("to_unit_blank");
        return 0;
    }
    // This comes before the unit records are read, so a unit without a record still converts into
    // itself. conv is filled as a '*' 1 conversion, so that it describes the result here too.
    if (f == t) {
        std::memset(&conv, 0, sizeof conv);
        field_pad(conv.from_unit, 6, t);
        field_pad(conv.to_unit, 6, f);
        conv.method = kind;
        conv.conv_factor = 1;
        field_set(conv.conv_method, "*");
        *result = qty;
        return -1;
    }
    if (!unit_conv_units_check(from, to, from_decimals, to_decimals)) return 0;
    unit_conv_open();
    bool found = s.product_units && stock_key && unit_conv_product(stock_key, f.c_str(), t.c_str(), type, conv);
    if (!found) found = unit_conv_row_read(f, t, kind, conv);
    if (!found) {
        if (mode == UNIT_CONV_QUIET && (using_da0514() || using_da0743())) return 0;
        std::memset(&conv, 0, sizeof conv);
        field_pad(conv.from_unit, 6, f);
        field_pad(conv.to_unit, 6, t);
        conv.method = kind;
        return unit_conv_enter(from, to, conv, qty, result, check ? s.check : 'N', stock_key, type,
                               stock_key && *stock_key ? 1 : 0);
    }
    if (check) return unit_conv_checked_apply(from, to, conv, qty, result, s.check, nullptr);
    return unit_conv_factor_apply(qty, conv, result);
}

int unit_conv_factor(const char* base, const char* second, const char* stock_key, const char (*units)[7],
                     char (*results)[22], const char* order, char* second_result, int precision) {
    app_context_scope app("st", "st_unit_conv", 10);
    const std::string b = code_of(base);
    stunitd_row base_row{};
    if (b.empty() || !unit_record_read(b.c_str(), base_row, nullptr, nullptr, nullptr, nullptr)) return 0;
    const std::string second_code = code_of(second);
    stunitd_row second_row{};
    if (second && *second) {
        if (second_code.empty() || !unit_record_read(second_code.c_str(), second_row, nullptr, nullptr, nullptr, nullptr))
            return 0;
    }
    for (int i = 0; i < 5; ++i) {
        const std::string u = code_of(units[i]);
        if (u.empty()) {
            results[i][0] = '\0';
            continue;
        }
        double factor = 0;
        stunitd_row unit_row{};
        // The record is read before the conversion is looked for, and a unit without one stops
        // there: its factor stays 0 and nothing is reported. Only a unit that has a record but no
        // conversion reaches report_once.
        if (u == b) factor = 1;
        else if (unit_record_read(u.c_str(), unit_row, nullptr, nullptr, nullptr, nullptr) &&
                 !factor_of(base_row, unit_row, stock_key, &factor))
            report_once(i, b.c_str(), u.c_str(), order, stock_key);
        std::snprintf(results[i], 22, "%-20.*f", precision, factor);
    }
    if (second_result && !second_code.empty()) {
        double factor = second_code == b ? 1 : 0;
        if (second_code != b && factor_of(base_row, second_row, stock_key, &factor))
            factor = pellround(factor, unit_conv_decimals_of(second_row));
        std::snprintf(second_result, 22, "%-20.*f", precision, factor);
    }
    remember_base(b.c_str());
    return -1;
}

int unit_conv_list(const char* base, double qty, int default_decimals, const char* stock_key, unit_block& block,
                   const char* order, int quiet) {
    const std::string b = code_of(base);
    char decimals[4];
    std::snprintf(decimals, sizeof decimals, "%d", default_decimals);
    for (int i = 0; i < 5; ++i) {
        const std::string u = code_of(block.units[i]);
        if (u == b) {
            block.quantities[i] = qty;
            continue;
        }
        if (u.empty()) continue;
        stunitd_row from{}, to{};
        field_set(from.unit_code, b);
        field_set(to.unit_code, u);
        stunitc_row conv{};
        double result = 0;
        if (unit_convert(from, to, decimals, decimals, " ", qty, conv, stock_key, UNIT_CONV_QUIET, &result, 1)) {
            // With quiet, a slot that fails keeps the quantity it came with. Otherwise a 0 from
            // unit_convert, whether for a missing row or from the decimals check, sets the
            // quantity to 0 and goes to report_once.
            block.quantities[i] = result;
        } else if (!quiet) {
            block.quantities[i] = 0;
            report_once(i, b.c_str(), u.c_str(), order, stock_key);
        }
    }
    remember_base(b.c_str());
    return -1;
}

void unit_conv_missing_report(const char* order, const char* product, const char* from, const char* to) {
    app_context_scope app("st", "st_unit_conv", 10);
    sysopen();
    useprint("sys_form");
    gettime();
    printfld("missing_conversion", "module", std::string(_module), "program", getprog(), "date", sysdate, "time",
             systime, "order_number", order ? order : "", "product_code", product ? product : "", "from_unit",
             from ? from : "", "to_unit", to ? to : "");
    endprint("sys_form");
    sysclose();
}

void unit_conv_missing_log(unit_block& block, int line_decimals, int default_decimals) {
    app_context_scope app("st", "st_unit_conv", 10);
    for (int i = 0; i < 5; ++i) {
        const std::string u = code_of(block.units[i]);
        if (u.empty()) continue;
        stunitd_row row{};
        if (!unit_record_read(u.c_str(), row, nullptr, nullptr, nullptr, nullptr)) {
            sysopen();
            useprint("sys_form");
            gettime();
            printfld("missing_dstrbn_unit", "module", std::string(_module), "program", getprog(), "date", sysdate,
                     "time", systime, "distribution_unit", u);
            endprint("sys_form");
            sysclose();
            // Six blanks and a terminator keep the slot at its fixed width. decimals[i] is left as
            // it was, since unit_decimals is not called for this unit.
            std::memset(block.units[i], ' ', 6);
            block.units[i][6] = '\0';
            continue;
        }
        char text[2] = {};
        // A negative line_decimals means that the line sets none, and default_decimals is passed
        // instead; 0 is a valid number of decimals and counts as set.
        block.decimals[i] = unit_decimals(1, u.c_str(), text, block.decimals_override[i],
                                          line_decimals >= 0 ? line_decimals : default_decimals);
    }
}

// Only the report memory is cleared; the settings stay loaded, unlike in forget_company_units. The
// next missing pair is then reported even if it was the last one reported.
void unit_conv_memory_reset() { memory() = remembered_units{}; }
