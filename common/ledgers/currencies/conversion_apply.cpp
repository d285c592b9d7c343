// Converting amounts with a kept rate record, and the rates a screen
// shows or lets the user change. Nothing here reads a table except the
// pair operator of a two-leg record.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_internal.h"
#include "common/ledgers/currencies/rate_screen.h"
#include "platform/base/decimal_exact.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "records/catalogue/system_keys.h"

using namespace currency_detail;

namespace {

// The field is read as at most two characters, so a blank operator is refused here before apply()
// can take it for a division.
bool valid_operator(const char* op) {
    const std::string o = text_of(op, 2);
    return o == "*" || o == "/";
}

// Everything except "*" divides, so callers must have checked the operator with valid_operator and
// the rate for zero first.
double apply(double value, const char* op, double rate) {
    return text_of(op, 2) == "*" ? value * rate : value / rate;
}

bool is_yes(const char* indicator) { return text_of(indicator, 2) == "Y"; }

enum class variable_leg { first, cross, combined };

// Picks the leg a user may change: the one that is not fixed when the other is. With both fixed or
// neither, no single leg qualifies and the two count as one combined rate.
variable_leg variable_of(const rate_record* r) {
    if (r->cross_rate == 0) return variable_leg::first;
    const bool f1 = is_yes(r->fixed), f2 = is_yes(r->cross_fixed);
    if (!f1 && f2) return variable_leg::first;
    if (f1 && !f2) return variable_leg::cross;
    return variable_leg::combined;
}

}  // namespace

// A rule of 0 or more is itself the number of decimals. The result -1, as for rule -5, tells
// curr_apply_rate not to round.
int curr_decimals_rule_of(int rule, int decimals) {
    if (rule >= 0) return rule;
    switch (rule) {
        case -1: return decimals;
        case -2: return syskey_int("STVALDEC", "00");
        case -3: return syskey_yes("OPCURECDEC", "00") ? decimals : syskey_int("STVALDEC", "00");
        case -4: return syskey_yes("POCURECDEC", "00") ? decimals : syskey_int("STVALDEC", "00");
        default: return -1;
    }
}

// Returns 0 for a record it cannot use, so a caller cannot tell that from a converted 0 by the
// amount alone. The record is not const because a rate of 0 is replaced by 1 in it.
double curr_apply_rate(double amount, rate_record* record, int rule) {
    if (record->rate == 0) record->rate = 1;
    const rate_record& r = *record;
    // A record whose set-up failed carries its failure text: converting
    // with its stand-in rate would give a wrong amount that looks right.
    if (!blank(text_of(r.message, sizeof r.message))) return 0;
    // Written as !(rate > 0) so that a rate that is not a number is refused too.
    if (blank(text_of(r.target, 4)) || r.target_decimals < 0 || blank(text_of(r.source, 4)) ||
        r.source_decimals < 0 || !(r.rate > 0) || !valid_operator(r.op) || r.cross_rate < 0 ||
        (r.cross_rate > 0 && !valid_operator(r.cross_op)))
        return 0;
    const int n = curr_decimals_rule_of(rule, r.target_decimals);
    if (n < 0) {
        const double value = apply(amount, r.op, r.rate);
        return r.cross_rate > 0 ? apply(value, r.cross_op, r.cross_rate) : value;
    }
    // Rounded as the exact product or quotient of the amount and the rates
    // rounds: a tie that binary floating point lands beside is still a tie.
    const decimal_step steps[2] = {{text_of(r.op, 2) == "*" ? '*' : '/', r.rate},
                                   {text_of(r.cross_op, 2) == "*" ? '*' : '/', r.cross_rate}};
    return pellround_exact(amount, steps, r.cross_rate > 0 ? 2 : 1, n, 0);
}

// The legs keep their order, since multiplying and dividing give the same result in either order:
// 100 * 2 / 4 is 50, and back 50 / 2 * 4 is 100. Decimals change places so that rule -1 rounds to
// the currency now converted into.
rate_record curr_rate_inverse(const rate_record& record) {
    rate_record r = record;
    std::memcpy(r.target, record.source, sizeof r.target);
    std::memcpy(r.source, record.target, sizeof r.source);
    r.target_decimals = record.source_decimals;
    r.source_decimals = record.target_decimals;
    curr_operator_copy(r.op, record.op, 1);
    if (r.cross_rate != 0) curr_operator_copy(r.cross_op, record.cross_op, 1);
    return r;
}

// Works on a copy, so the caller's record stays as it was even when its rate is 0.
double curr_apply_rate_inverse(double amount, const rate_record* record, int rule) {
    rate_record r = curr_rate_inverse(*record);
    return curr_apply_rate(amount, &r, rule);
}

double curr_effective_rate(const rate_record* record) {
    const rate_record& r = *record;
    if (r.cross_rate == 0) return r.rate;
    const std::string pair_op = curr_pair_operator(text_of(r.target, 4).c_str(), text_of(r.source, 4).c_str());
    const char p = pair_op.empty() ? '\0' : pair_op[0];
    const char op = r.op[0], op2 = r.cross_op[0];
    double value;
    if (op == op2)
        value = p == op ? r.rate * r.cross_rate : 1 / (r.rate * r.cross_rate);
    else
        value = p == op ? r.rate / r.cross_rate : r.cross_rate / r.rate;
    return pellround(value, 9, 0);
}

const char* curr_rate_operator(const rate_record* record) {
    // The buffer is shared by all calls: copy the text before asking for another record's
    // operator.
    static char op[2];
    if (record->cross_rate == 0)
        field_set(op, text_of(record->op, 2));
    else
        field_set(op, curr_pair_operator(text_of(record->target, 4).c_str(), text_of(record->source, 4).c_str()));
    return op;
}

double curr_variable_rate(const rate_record* record) {
    switch (variable_of(record)) {
        case variable_leg::first: return record->rate;
        case variable_leg::cross: return record->cross_rate;
        default: return curr_effective_rate(record);
    }
}

const char* curr_variable_rate_operator(const rate_record* record) {
    // A buffer separate from the one in curr_rate_operator, whose result is copied into it for the
    // combined case.
    static char op[2];
    switch (variable_of(record)) {
        case variable_leg::first: field_set(op, text_of(record->op, 2)); break;
        case variable_leg::cross: field_set(op, text_of(record->cross_op, 2)); break;
        default: field_set(op, curr_rate_operator(record)); break;
    }
    return op;
}

int curr_variable_rate_digits(const rate_record* record) {
    switch (variable_of(record)) {
        case variable_leg::first: return record->digits;
        case variable_leg::cross: return record->cross_digits;
        // A combined rate belongs to no single pair, so it has no digits of its own.
        default: return 0;
    }
}

const char* curr_variable_rate_text(const rate_record* record) {
    static char text[21];
    curr_rate_text(text, curr_variable_rate(record), curr_variable_rate_digits(record));
    return text;
}
