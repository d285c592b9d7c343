/*
 * Works out a posting amount in the currency of its nominal account. The entry points differ in
 * where the account currency comes from, the master row or the caller, and then share one set of
 * rules in amount_in. Those rules either take over one of the two given amounts or convert the
 * base amount at a looked-up rate. The look-ups leave their rate in shared state, which must be
 * read before another look-up replaces it.
 */
#include "common/ledgers/ledger_services/account_amount.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

namespace {

constexpr int kMasterFile = 244;
constexpr int kMasterSlot = 3;
constexpr int kMasterRow = 1192;
// Byte offset of the four-byte currency in the raw master row; it and the row length must follow
// any change of the table layout.
constexpr int kAccountCurrency = 222;

bool blank(const char* text) { return !text || rtrim(std::string_view(text)).empty(); }

// Trailing spaces are cut and null becomes empty, so a space-filled currency field compares equal
// to the same code without filling.
std::string text(const char* s) { return std::string(rtrim(s ? s : "")); }

std::string nominal_base() { return std::string(rtrim(syskey_get("NLBASECURR", "00"))); }

// The rules once the account currency is known.
int amount_in(double* amount, double transaction_amount, double base_amount, const char* transaction_currency,
              const char* year, const char* type, const char* period, const char* date,
              const std::string& account_currency) {
    const bool euro = using_da0659() != 0;
    if (!euro) {
        // These shortcuts come before the argument test, so a blank date does no harm when no rate
        // is needed. The order counts too: when both currencies are blank, the transaction amount
        // is taken.
        if (account_currency == text(transaction_currency)) {
            *amount = transaction_amount;
            return 0;
        }
        if (account_currency.empty()) {
            *amount = base_amount;
            return 0;
        }
    }
    if (blank(year) || blank(type) || blank(period) || blank(date)) return -2;
    if (euro)
        return nl_account_amount_euro(account_currency.c_str(), transaction_currency, type, year, period, date,
                                      base_amount, transaction_amount, amount);
    const int found = currency_period_rate(account_currency.c_str(), year, nominal_base().c_str(), type, period,
                                           date, nullptr);
    // -2 is a rate of an earlier period, published all the same.
    if (found < 0 && found != -2) return found - 1;
    const double rate = curr_rate_now.rate;
    // A zero rate is treated as no rate found, which also keeps the division below from dividing
    // by zero.
    if (rate == 0) return -2;
    // The operator decides the direction: a base amount of 100 at rate 1.25 gives 125 with '/',
    // and 80 with any other operator.
    const double converted = curr_rate_now.operator_ == '/' ? base_amount * rate : base_amount / rate;
    *amount = pellround(converted, curr_rate_now.decimals);
    return 0;
}

}  // namespace

int nl_account_amount(double* amount, double transaction_amount, double base_amount,
                      const char* transaction_currency, const char* posting_code, const char* year,
                      const char* currency_type, const char* period, const char* date, char* account_currency) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", text(posting_code).c_str());
    char row[kMasterRow];
    if (!FileRead(kMasterFile, kMasterSlot, 'D', 1, key, 0, row, 0)) return -1;
    // Filled before the rules run, so the caller has the account currency even when the conversion
    // then fails. When the posting code is missing it is left as it was.
    field_set(account_currency, 4, field_text(row + kAccountCurrency, 4));
    return amount_in(amount, transaction_amount, base_amount, transaction_currency, year, currency_type, period,
                     date, text(account_currency));
}

int nl_account_amount_alt(double* amount, double transaction_amount, double base_amount,
                          const char* transaction_currency, const char* posting_code, const char* year,
                          const char* currency_type, const char* period, const char* date,
                          char* account_currency) {
    return nl_account_amount(amount, transaction_amount, base_amount, transaction_currency, posting_code, year,
                             currency_type, period, date, account_currency);
}

int nl_account_amount_for(double* amount, double transaction_amount, double base_amount,
                          const char* transaction_currency, const char*, const char* year,
                          const char* currency_type, const char* period, const char* date,
                          const char* account_currency) {
    return amount_in(amount, transaction_amount, base_amount, transaction_currency, year, currency_type, period,
                     date, text(account_currency));
}

int nl_account_amount_euro(const char* account_currency, const char* transaction_currency,
                           const char* currency_type, const char* year, const char* period, const char* date,
                           double base_amount, double transaction_amount, double* amount) {
    const std::string base = nominal_base();
    const std::string account = blank(account_currency) ? base : text(account_currency);
    // The rate is set up before the currencies are compared, so a failed set-up answers -1 even
    // for an account in the transaction currency. A blank account currency has become the base
    // currency by now, and it matches a transaction in that currency.
    if (curr_convert_by_type(base.c_str(), account.c_str(), currency_type, year, period, date, "", 0, 0) != 0)
        return -1;
    if (account == text(transaction_currency)) {
        *amount = transaction_amount;
        return 0;
    }
    *amount = curr_apply_rate_inverse(base_amount, &curr_last_rate(), -1);
    return 0;
}
