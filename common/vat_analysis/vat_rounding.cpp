/*
 * Rounds VAT amounts to multiples of a unit taken from a rule row. The rule is read for each call,
 * the amount or its base value is divided by the unit, rounded to a whole number and multiplied
 * back, and the other value is derived from the result. Rounding to the requested decimals follows
 * whether or not a rule applied.
 */
#include "common/vat_analysis/vat_rounding.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/vat_register.h"

namespace {

constexpr int kRuleFile = 100;
constexpr int kRuleSlot = 1;
// Halves that a binary double cannot hold exactly still count as halves.
constexpr double kTolerance = 1e-9;

// A null or blank rule is answered before the file is opened.
bool read_rule(const char* rule, cerrule_row& row) {
    if (!rule || rtrim(std::string_view(rule)).empty()) return false;
    const int handle = FileOpen(kRuleFile, kRuleSlot);
    if (handle < 0) return false;
    char key[8];
    std::snprintf(key, sizeof key, "%-3.3s", rule);
    return ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
}

// With unit 0.05 and method '1', 10.03 becomes 200.6 units, then 200, then 10.00. The unit must
// not be 0; round_by_rule tests that first.
double to_unit(double value, double unit, char method) { return round_by_method(value / unit, method) * unit; }

}  // namespace

double round_by_method(double value, char method) {
    // Working on the magnitude makes both signs round alike: half up turns 2.5 into 3 and -2.5
    // into -3.
    const double magnitude = std::fabs(value);
    double whole;
    switch (method) {
        case '0': whole = std::ceil(magnitude - kTolerance); break;
        case '1': whole = std::floor(magnitude + kTolerance); break;
        case '3': whole = std::ceil(magnitude - 0.5 - kTolerance); break;
        default: whole = std::floor(magnitude + 0.5 + kTolerance); break;
    }
    if (whole < 0) whole = 0;
    return value < 0 ? -whole : whole;
}

int round_by_rule(double* amount, double* base_out, const char* rule, double exchange_rate, int base_decimals,
                  int decimals, const char* level, const char* currency) {
    const int saved = errcode;
    double rate = exchange_rate;
    // A rate of 0 would otherwise divide by zero in the next step.
    if (!currency || rtrim(std::string_view(currency)).empty() || rate == 0) rate = 1;
    double base = *amount / rate;
    int applied = 0;
    cerrule_row row{};
    if (level && std::strcmp(level, ROUND_NONE) != 0 && read_rule(rule, row)) {
        const char method = row.method[0];
        if (std::strcmp(level, ROUND_BASE) == 0) {
            if (pellround(row.smallest_unit, 6) != 0) {
                // At rate 2 an amount of 20.06 has the base 10.03; rounded down to 0.05 that is
                // 10.00, and the amount becomes 20.00.
                base = to_unit(base, row.smallest_unit, method);
                *amount = base * rate;
                applied = 1;
            }
        } else if (std::strcmp(level, ROUND_TRANSACTION) == 0) {
            // With unit type 'T' and 2 decimals the unit is 0.01, whatever smallest_unit holds.
            const double unit = row.unit_type[0] == 'T' ? std::pow(10.0, -decimals) : row.smallest_unit;
            if (pellround(unit, 6) != 0) {
                *amount = to_unit(*amount, unit, method);
                base = *amount / rate;
                applied = 1;
            }
        }
    }
    *amount = pellround(*amount, decimals);
    if (base_out) *base_out = pellround(base, base_decimals);
    errcode = saved;
    return applied;
}
