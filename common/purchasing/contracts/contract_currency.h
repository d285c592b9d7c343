// The currency of the contract being worked on: the supplier's currency
// (the base currency when he has none), today's rate of it for the
// contract's company, the factor that turns a contract cost into the base
// currency, and the decimals of costs and values that the header and its
// lines show. With the two-leg rates of DA0659 the contract keeps its rate
// record in its terms (exrate1/exop1, exrate2/exop2).
#pragma once

#include "common/purchasing/contracts/contract_records.h"

struct rate_record;

// Sets up the currency of the header in company (a company code, blank
// for the current one) for the supplier's currency code (blank: the base
// currency of BASECURR). A blank currency clears the rate and answers
// true. Otherwise false when today's rate cannot be read. With DA0659 an
// existing header's rate record is rebuilt from its terms at the earlier
// of today and its creation day, and a new header's terms take the
// current rates with contract_rate 0; without, the factor is the rate
// itself for a "/" rate, else its reciprocal (rounded to 6 decimals unless
// EXCHROUND is "NO"). The contract's cost and value decimals are set too.
bool posched_currency_setup(const char* company, const char* supplier_currency, contract_header_terms& terms,
                            const contract_header& header, bool existing);
// A cost of the contract in the base currency, rounded to the cost
// decimals: through the contract's fixed rate when it has one, else the
// currency factor (with DA0659 the contract's rate record).
double posched_cost_convert(double cost, const contract_header& header, const contract_header_terms& terms);
// The factor of the last set-up (1 for no currency).
double posched_currency_factor();
// The currency of the last set-up ("" for none).
const char* posched_currency();
// The rate record of the last set-up (DA0659).
const rate_record& posched_rate_record();
void posched_rate_record_set(const rate_record& record);
// POCURECDEC "YES" with a currency: that currency's decimals; else STVALDEC.
int posched_cost_decimals();
// The decimals of the contract currency.
int posched_value_decimals();
// The decimals the contract rate is shown with: 9 under EXCHROUND "NO", else 6.
int posched_rate_decimals();
