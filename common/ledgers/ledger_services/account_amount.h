// The amount of a posting line in the currency of its nominal account: a
// posting code (nlmast.m) may be kept in a currency of its own, and the
// posting runs carry the amount in that currency beside the base amount.
#pragma once

// The amount in the account currency of posting_code into *amount, and
// the account currency (4 bytes, blank for the nominal base currency) into
// account_currency: the transaction amount when the account is in the
// transaction currency, the base amount when it has no currency, else the
// base amount converted at the rate of the account currency against
// NLBASECURR for year, currency type, period and date (DD/MM/YY), rounded
// to that rate's decimals. With project DA0659 the conversion goes through
// the rate records, and both shortcuts come after the test of the
// arguments. 0 done; -1 the posting code is missing (with DA0659 also: no
// conversion); -2 year, type, period or date blank, or no rate found; -4 a
// blank argument of the rate look-up. A rate the look-up takes from an
// earlier period is used. errcode: the last status.
int nl_account_amount(double* amount, double transaction_amount, double base_amount,
                      const char* transaction_currency, const char* posting_code, const char* year,
                      const char* currency_type, const char* period, const char* date, char* account_currency);
// The same answers by the same rules.
int nl_account_amount_alt(double* amount, double transaction_amount, double base_amount,
                          const char* transaction_currency, const char* posting_code, const char* year,
                          const char* currency_type, const char* period, const char* date,
                          char* account_currency);
// The same with the account currency given by the caller: the posting
// code is not read, so the answer is never -1 for a missing code.
int nl_account_amount_for(double* amount, double transaction_amount, double base_amount,
                          const char* transaction_currency, const char* posting_code, const char* year,
                          const char* currency_type, const char* period, const char* date,
                          const char* account_currency);
// The conversion under project DA0659: the account currency (NLBASECURR
// when blank) is set up against NLBASECURR by currency type, year, period
// and date; the amount is the transaction amount when the account is in
// the transaction currency, else the base amount converted back through
// that rate record. 0, or -1 when the set-up failed.
int nl_account_amount_euro(const char* account_currency, const char* transaction_currency,
                           const char* currency_type, const char* year, const char* period, const char* date,
                           double base_amount, double transaction_amount, double* amount);
