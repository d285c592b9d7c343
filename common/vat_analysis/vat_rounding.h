// Rounding of VAT amounts by the rounding rule of a VAT code (cerrule.m):
// an amount is rounded to a multiple of the rule's smallest unit, in the
// transaction currency or in the base currency, by the rule's method.
#pragma once

// Rounding levels.
constexpr const char* ROUND_NONE = "NONE";
constexpr const char* ROUND_BASE = "BASE";
constexpr const char* ROUND_TRANSACTION = "TRANSACTION";

// Rounds *amount by rule (a cerrule.m code). The exchange rate divides an
// amount into base currency (1 when the currency is blank or the rate is
// 0). With a rule that exists and a level other than "NONE": "BASE" rounds
// the base amount to the rule's unit and gives the amount back converted
// from it; "TRANSACTION" rounds the amount (to 10 to the minus decimals
// when the unit type is 'T') and gives its base value. A unit that rounds
// to 0 at 6 decimals rounds nothing. The amount always ends rounded to
// decimals, *base_out (when given) to base_decimals. 1 when a rule was
// applied, else 0. errcode is left as it was.
int round_by_rule(double* amount, double* base_out, const char* rule, double exchange_rate, int base_decimals,
                  int decimals, const char* level, const char* currency);

// value rounded to a whole number by a rule's method: '0' up, '1' down,
// '2' half up, '3' half down, each away from or towards zero with the sign
// kept; any other method rounds half up.
double round_by_method(double value, char method);
