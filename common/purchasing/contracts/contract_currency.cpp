/*
 * Works out the rate and decimals of one contract at a time and keeps them in a single file-level
 * state. posched_currency_setup fills that state from the supplier's currency;
 * posched_cost_convert, the decimals functions and the getters answer from it, so the set-up for
 * the contract at hand has to come before them. Two rate schemes run side by side: a single
 * factor, or under DA0659 a two-leg rate record. A second set-up replaces the values of the first.
 */
#include "common/purchasing/contracts/contract_currency.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

namespace {

struct currency_state {
    std::string company;
    std::string currency;
    double factor = 1;
    // -1 means no decimals known, on which posched_value_decimals falls back to STVALDEC; 0 is a
    // real value and is kept.
    int value_decimals = -1;
    rate_record record{};
};
currency_state state;

bool exchround_no() { return trim(syskey_get("EXCHROUND", "00")) == "NO"; }

std::string base_currency() {
    char b[8];
    std::snprintf(b, sizeof b, "%-3.3s", syskey_get("BASECURR", "00"));
    return b;
}

// The day the contract's rates stand at: its creation when that was
// earlier than today, never before day 1.
std::string rate_day(const contract_header& header) {
    long day = today();
    if (header.create_date > 0) day = std::min<long>(day, header.create_date);
    return datconv(std::max<long>(day, 1));
}

// Reads the state, so it runs once the fields are settled, on the failing exit too.
void publish_decimals() { contract_decimals_set(posched_cost_decimals(), posched_value_decimals()); }

}  // namespace

bool posched_currency_setup(const char* company, const char* supplier_currency, contract_header_terms& terms,
                            const contract_header& header, bool existing) {
    state.company = std::string(trim(company ? company : ""));
    const std::string own(trim(supplier_currency ? supplier_currency : ""));
    const std::string currency = own.empty() ? std::string(trim(base_currency())) : own;
    // Cleared before the first exit, so that a refused set-up leaves no currency and factor 1, not
    // the values of the contract before.
    state.currency.clear();
    state.factor = 1;
    state.value_decimals = -1;
    state.record = rate_record{};
    if (currency.empty()) {
        publish_decimals();
        return true;
    }
    rate_record rate{};
    current_rate_block block{};
    // A supplier without a currency of his own trades in the base currency,
    // whose rate is read as the base's (no pop-up when it has none).
    if (!currency_rate_for_company(state.company.c_str(), own.c_str(), &rate, &block)) {
        publish_decimals();
        return false;
    }
    state.currency = currency;
    if (using_da0659()) {
        state.value_decimals = curr_decimals_company(state.company.c_str(), currency.c_str());
        if (existing) {
            const char op1[2] = {terms.exop1[0], 0};
            const char op2[2] = {terms.exop2[0], 0};
            // The conversion is run for its by-product: curr_last_rate then gives the record built
            // from the contract's own rates. If it does not answer 0 the record stays zeroed.
            if (curr_convert_with_rates(currency.c_str(), base_currency().c_str(), terms.exrate1, op1, terms.exrate2,
                                        op2, rate_day(header).c_str(), state.company.c_str(), 0, 0) == 0)
                state.record = curr_last_rate();
        } else {
            state.record = rate;
            terms.exrate1 = rate.rate;
            terms.exrate2 = rate.cross_rate;
            field_set(terms.exop1, std::string(1, rate.op[0]));
            field_set(terms.exop2, std::string(1, rate.cross_op[0]));
            terms.contract_rate = 0;
        }
    } else {
        state.value_decimals = block.decimals;
        // A zero rate counts as 1, which also keeps the reciprocal from dividing by zero. Rate
        // 1.25 with * gives factor 0.8, rate 3 gives 0.333333, and 10.5 with / stays 10.5.
        const double r = block.rate == 0 ? 1 : block.rate;
        if (block.operator_ == '/')
            state.factor = r;
        else
            state.factor = exchround_no() ? 1 / r : pellround(1 / r, 6);
    }
    publish_decimals();
    return true;
}

double posched_cost_convert(double cost, const contract_header& header, const contract_header_terms& terms) {
    const int decimals = posched_cost_decimals();
    if (!using_da0659()) {
        // A fixed rate that rounds to zero counts as none: 0.0000004 is 0 at 6 decimals, so the
        // factor is used. With a fixed rate of 2 a cost of 10 becomes 20 whatever the factor.
        if (pellround(terms.contract_rate, posched_rate_decimals()) == 0)
            return pellround(state.currency.empty() ? cost : cost * state.factor, decimals);
        return pellround(cost * terms.contract_rate, decimals);
    }
    const char op1[2] = {terms.exop1[0], 0};
    const char op2[2] = {terms.exop2[0], 0};
    int failed;
    // The rates held in the terms come first; the record of the last set-up serves a contract
    // whose first rate is not above zero.
    if (terms.exrate1 > 0)
        failed = curr_convert_with_rates(base_currency().c_str(), state.currency.c_str(), terms.exrate1, op1,
                                         terms.exrate2, op2, rate_day(header).c_str(), state.company.c_str(), 0, 0);
    else
        failed = curr_convert_with_rates(base_currency().c_str(), state.currency.c_str(), state.record.rate,
                                         state.record.op, state.record.cross_rate, state.record.cross_op,
                                         rate_day(header).c_str(), state.company.c_str(), 0, 0);
    if (failed > 0 || state.currency.empty()) return pellround(cost, decimals);
    const rate_record record = curr_last_rate();
    return pellround(curr_apply_rate_inverse(cost, &record, -4), decimals);
}

double posched_currency_factor() { return state.factor; }
const char* posched_currency() { return state.currency.c_str(); }
const rate_record& posched_rate_record() { return state.record; }
void posched_rate_record_set(const rate_record& record) { state.record = record; }

int posched_cost_decimals() {
    if (trim(syskey_get("POCURECDEC", "00")) == "YES" && !state.currency.empty()) return posched_value_decimals();
    return syskey_int("STVALDEC", "00");
}

int posched_value_decimals() {
    return state.value_decimals >= 0 ? state.value_decimals : syskey_int("STVALDEC", "00");
}

int posched_rate_decimals() { return exchround_no() ? 9 : 6; }
