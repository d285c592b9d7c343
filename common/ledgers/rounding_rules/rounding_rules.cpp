/*
 * Makes a tax amount a whole number of a rule's smallest units and works out the matching amount
 * in the other currency. A rule is found by its code or through a VAT code, then round_by_rule
 * divides the magnitude by the unit, makes the quotient whole by the rule's method and multiplies
 * back. The lookups leave their status in the global errcode, which round_by_rule puts back on
 * every return. Rates come from the caller or from the shared rate record of the currency
 * conversion.
 */
#include "common/ledgers/rounding_rules/rounding_rules.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/vat/vat.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/screen/browse.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/services/using.h"
#include "tables/vat.h"
#include "tables/vat_register.h"

namespace {

constexpr int kRuleFile = 100;
constexpr int kRuleSlot = 1;
// Size of a rule code with its terminating zero: three characters count, so a longer text is
// looked up by its first three.
constexpr int kRuleKey = 4;
// A quotient is moved by this share of itself towards the value its
// decimal text reads before it is cut, so that halves survive binary
// doubles (0.175 / 0.05 is held as 3.4999999999999996).
constexpr double kTolerance = 1e-9;

bool blank(const char* text) { return !text || rtrim(std::string_view(text)).empty(); }

// Reports a refused rule by the mode.
void report(int mode, const char* key, const std::string& rule) {
    if (mode == ROUND_RULE_POPUP) {
        fpopmsg(key, rule);
    } else if (mode == ROUND_RULE_FATAL) {
        aborterr(fmsg(key, rule));
    }
}

// The quotient q (0 or more) made whole by a method; false for a method
// that is not one.
bool whole_by_method(double q, char method, double* whole) {
    // In proportion to q, so it stays above the binary error for large quotients too: for
    // 3.4999999999999996 it is about 3.5e-9.
    const double nudge = kTolerance * std::fabs(q);
    switch (method) {
        // Taking the nudge off keeps a quotient that is whole but for binary error, such as
        // 202.00000000000003, from going up to 203.
        case '0': *whole = std::ceil(q - nudge); break;
        case '1': *whole = std::floor(q + nudge); break;
        case '2': *whole = std::floor(q + 0.5 + nudge); break;
        // For 2.5 this is the ceiling of just under 2, so 2; for 2.6 it is the ceiling of 2.1, so
        // 3.
        case '3': *whole = std::ceil(q - 0.5 - nudge); break;
        default: return false;
    }
    if (*whole < 0) *whole = 0;
    return true;
}

}  // namespace

int round_rule_read(const char* rule, cerrule_row* row, int report_mode, int blank_ok) {
    if (blank(rule)) {
        if (blank_ok) return 1;
        report(report_mode, "blank_round_rule", "");
        return 0;
    }
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%.*s", kRuleKey - 1, rule);
    // Without a row the code is only looked for, so no record has to be read into a buffer.
    const bool found = row ? FileRead(kRuleFile, kRuleSlot, 'D', 1, key, 0, row, 0) != 0
                           : FileFindKey(kRuleFile, kRuleSlot, 'D', 1, key) != 0;
    if (found) return 1;
    report(report_mode, "invalid_round_rule", std::string(rtrim(std::string_view(rule).substr(0, kRuleKey - 1))));
    return 0;
}

int round_rule_apply(const char* vat_code, cerrule_row* row, int blank_ok) {
    // blank_ok speaks of the rule only; a blank VAT code is refused even when it is set.
    if (blank(vat_code)) return 0;
    cevat_row vat{};
    cevat_ext x{};
    if (!vat_code_check(vat_code, &vat, VAT_CHECK_SILENT, 0, "", &x)) return 0;
    return round_rule_read(x.round_rule, row, ROUND_RULE_SILENT, blank_ok);
}

int round_by_rule(double* amount, double* base, const char* rule, double rate, int base_decimals, int decimals,
                  const char* type, const char* currency) {
    const int saved = errcode;
    const bool negative = *amount < 0;
    // Without a currency the amount is already in base currency.
    const double working_rate = blank(currency) ? 1 : rate;
    cerrule_row row{};
    // The order matters: a null type ends the test before strcmp, and the file is read only for a
    // rule that is given. Past this point type is not null and working_rate is not zero, on which
    // the comparisons and divisions below rely.
    const bool applies = type && std::strcmp(type, ROUND_NONE) != 0 && !blank(rule) &&
                         round_rule_read(rule, &row, ROUND_RULE_SILENT, 0) && !using_da0940() && working_rate != 0;
    errcode = saved;
    if (!applies) {
        *amount = pellround(*amount, decimals);
        return 0;
    }
    rate_record shared = curr_last_rate();
    // With the shared record in use the rate argument no longer converts, except as a fallback
    // below; a zero argument has still switched the rule off above.
    const bool rate_records = using_da0659() && shared.rate != 0;
    const bool to_base = std::strcmp(type, ROUND_BASE) == 0;
    double value;
    double unit;
    if (to_base) {
        value = rate_records ? curr_apply_rate(*amount, &shared, -5) : 0;
        if (value == 0) value = rate_records ? *amount : *amount / working_rate;
        unit = row.smallest_unit;
    } else if (std::strcmp(type, ROUND_TRANSACTION) == 0) {
        value = *amount;
        // With two decimals 'T' gives a unit of 0.01 in place of the rule's own.
        unit = row.unit_type[0] == 'T' ? std::pow(10.0, -decimals) : row.smallest_unit;
    } else {
        errcode = saved;
        return 0;
    }
    double whole = 0;
    // The unit is tested first, as it is the divisor. The sign is taken off before the quotient
    // and put back after it, so -10.13 by 0.05 rounds as 202.6 to 203 and becomes -10.15.
    if (pellround(unit, 6) == 0 || !whole_by_method((negative ? -value : value) / unit, row.method[0], &whole)) {
        errcode = saved;
        return 0;
    }
    const double rounded = negative ? -whole * unit : whole * unit;
    // At rate 2, 10.01 is 5.005 in base, 100.1 units of 0.05; 100 units are 5.00, which gives
    // 10.00 back.
    if (to_base) {
        double back = rate_records ? curr_apply_rate_inverse(rounded, &shared, decimals) : 0;
        if (rate_records && back == 0) back = rounded * working_rate;
        if (!rate_records) back = pellround(rounded * working_rate, decimals);
        *base = pellround(rounded, base_decimals);
        *amount = pellround(back, decimals);
    } else {
        *base = rate_records ? curr_apply_rate(rounded, &shared, base_decimals)
                             : pellround(rounded / working_rate, base_decimals);
        *amount = pellround(rounded, decimals);
    }
    errcode = saved;
    return 1;
}

int round_rule_browse(int handle, char* rule, cerrule_row* row) {
    // The browse fills this copy, so the caller's rule and row change only on F9.
    cerrule_row shown{};
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%.*s", kRuleKey - 1, rule ? rule : "");
    brformat(1, fmsg("round_rule"), BR_TEXT, 3, offsetof(cerrule_row, rule));
    brformat(2, fmsg("description"), BR_TEXT, 30, offsetof(cerrule_row, description));
    brformat(3, fmsg("round_method"), BR_TEXT, 1, offsetof(cerrule_row, method));
    brformat(4, fmsg("smallest_unit"), BR_NUMBER, 8, offsetof(cerrule_row, smallest_unit), 6, 8);
    BrTitle(fmsg("rounding_rules"));
    const int k = browse(4, handle, key, kRuleKey - 1, 1, &shown, sizeof shown);
    if (k == 9) {
        if (rule) field_set(rule, kRuleKey, field_text(shown.rule));
        if (row) *row = shown;
    }
    return k;
}
