// The customer credit check of the sales ledger.
#include "common/orders/credit_check/credit_check.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "extensions/sales.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/sales_ledger.h"

namespace {

constexpr int CUSTOMER_FILE = 18;
constexpr int CUSTOMER_COP_EXTENSION = 265;
constexpr int ITEM_FILE = 76;
constexpr int ITEM_OUTSTANDING = 80;

// While this is null, a COP item under the letters project counts at its outstanding amount.
cm_letter_due_amount_fn letter_due_hook = nullptr;

// One record shared by the whole process: a credit check that keeps the oldest item clears it
// first, so fetch the result before the next check.
struct oldest_overdue {
    bool kept = false;
    long date = 0;
    char reference[11] = {};
} oldest;

// Copies the bytes because the offset in the row need not be aligned for a double.
double row_double(const void* row, int offset) {
    double v = 0;
    std::memcpy(&v, static_cast<const char*>(row) + offset, sizeof v);
    return v;
}

// Trailing spaces are dropped so that settings compare equal to plain literals such as "YES".
std::string key_value(const char* name) { return std::string(rtrim(syskey_get(name, "00"))); }

bool is_blank(const char* code) { return !code || trim(code).empty(); }

// Reads the customer by code into row (and its compensation rule into
// *rule under the bills-of-exchange project). True when found.
bool read_customer(const char* code, slcust_row* row, char* rule) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-8.8s", code ? code : "");
    *rule = ' ';
    if (using_da0417()) {
        slcust_x x{};
        FXMarkColumns(CUSTOMER_FILE, CUSTOMER_COP_EXTENSION);
        FileReadx(CUSTOMER_FILE, 1, -1, 'D', 1, key, 0, row, &x, 0, sizeof *row, sizeof x);
        if (errcode < 0) return false;
        *rule = x.cop_credit_check[0];
        return true;
    }
    const int h = FileOpen(CUSTOMER_FILE, 1);
    if (h < 0) return false;
    return ARead(h, DBI_EQUAL, key, 1, 0, row, sizeof *row) >= 0;
}

}  // namespace

// Passing null removes the hook and brings back the outstanding amount.
void sl_set_letter_due_amount(cm_letter_due_amount_fn fn) {
    hook_note("sl_set_letter_due_amount", fn != nullptr);
    letter_due_hook = fn;
}

// Mode 0 clears, mode 2 offers an item and mode 1 fetches the oldest. Date may be null only for
// mode 0, and a reference passed to mode 1 needs room for 11 characters.
void sl_credit_oldest_overdue(int mode, long* date, char* reference) {
    if (mode == 0) {
        oldest = oldest_overdue{};
    } else if (mode == 2) {
        // Of equal dates the first offered stays: after 120, 95 and 95 the second item is kept.
        if (!oldest.kept || *date < oldest.date) {
            oldest.kept = true;
            oldest.date = *date;
            std::snprintf(oldest.reference, sizeof oldest.reference, "%-10.10s", reference ? reference : "");
        }
    } else if (mode == 1) {
        *date = oldest.kept ? oldest.date : 0;
        if (reference) std::snprintf(reference, 11, "%s", oldest.kept ? oldest.reference : "");
    }
}

// Converts a limit from the customer's currency to the base currency. A blank currency means there
// is nothing to convert.
double sl_credit_limit_base(double limit, const char* currency) {
    if (is_blank(currency)) return limit;
    const std::string code(rtrim(field_text(currency, 3)));
    const std::string base = key_value("BASECURR");
    const std::string year = key_value("SLYEAR");
    const std::string type = key_value("SLCURRTYPE");
    const std::string period = key_value("SLPERIOD");
    gettime();
    // If the conversion by type does not succeed, control falls through to the period rate below.
    if (using_da0659()) {
        if (curr_convert_by_type(base.c_str(), code.c_str(), type.c_str(), year.c_str(), period.c_str(), sysdate, "",
                                 0, 0) == 0) {
            const rate_record record = curr_last_rate();
            return curr_apply_rate_inverse(limit, &record, curr_decimals(code.c_str()));
        }
    }
    const int found =
        currency_period_rate(code.c_str(), year.c_str(), base.c_str(), type.c_str(), period.c_str(), sysdate, "");
    // A result of -2 is not treated as a missing rate; the conversion goes on with curr_rate_now.
    // Other negative results return the limit unconverted after the pop-up.
    if (found < 0 && found != -2) {
        fpopmsg("rate_missing", year, code, type);
        return limit;
    }
    // A zero rate counts as 1, which also avoids a division by zero. With limit 1000 and rate
    // 1.25, the operator '/' gives 1250 and another operator 800.
    const double rate = curr_rate_now.rate == 0 ? 1 : curr_rate_now.rate;
    const double converted = curr_rate_now.operator_ == '/' ? limit * rate : limit / rate;
    return pellround(converted, curr_rate_now.decimals, 0);
}

// Picks the account, reads its limit, totals its items and then lets the later rules override the
// earlier: overdue items set the first result, credit notes may lift it, and an exceeded limit has
// the last word.
int sl_credit_check(const char* customer, const char* statement_customer, double new_amount, double* outstanding_out,
                    double order_deduction) {
    const bool use_statement = key_value("OPSTATORD") == "YES" && !is_blank(statement_customer);
    const std::string convert_rule = key_value("SLCREDCCY");
    const bool convert = convert_rule.empty() || convert_rule == "LOCAL";

    slcust_row cust{};
    char rule = ' ';
    std::string account(rtrim(field_text(use_statement ? statement_customer : customer, 8)));
    if (!read_customer(account.c_str(), &cust, &rule)) {
        // An unknown statement customer is reported, then the ordering customer is tried; only
        // when that fails as well does the check give up.
        if (use_statement) {
            fpopmsg("no_stat_cust", account);
            account = std::string(rtrim(field_text(customer ? customer : "", 8)));
        }
        if (!use_statement || !read_customer(account.c_str(), &cust, &rule)) {
            fpopmsg("no_customer", account);
            return SL_CREDIT_NO_CUSTOMER;
        }
    }
    double limit = cust.credit_limit;
    // -2 and -1 are codes, not amounts, so they must be tested before the currency conversion
    // changes the number.
    if (limit == -2.0) return SL_CREDIT_OK;
    if (limit == -1.0) return SL_CREDIT_ALWAYS_STOP;
    if (outstanding_out) *outstanding_out = 0;
    if (convert) limit = sl_credit_limit_base(limit, cust.currency);

    // Counts towards the limit only when OPOUTORD is "YES". A balance of 500 with a deduction of
    // 120 leaves 380.
    const double orders_outstanding = cust.balance - order_deduction;
    double open = 0, credit_notes = 0, overdue = 0;
    int result = SL_CREDIT_OK;
    const bool compensation = using_da0417() != 0;
    const bool letters = using_da0799() != 0;
    const bool keep_oldest = using_da1046() != 0;
    if (keep_oldest) sl_credit_oldest_overdue(0, nullptr, nullptr);
    const bool by_invoice_date = key_value("SLCRCHECK").starts_with("I");
    const long days = std::atol(key_value("SLCREDDAYS").c_str());
    // With today as day 20000 and 30 credit days, the cutoff is 19970: an item of day 19969 is
    // overdue, one of day 19970 is not. A blank setting gives 0 days.
    const long cutoff = today() - days;

    const int h = FileOpen(ITEM_FILE, 1);
    if (h < 0) {
        fpopmsg("credit_item_read_error", account, errcode);
        if (outstanding_out) *outstanding_out = 0;
        return SL_CREDIT_OVERDUE;
    }
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-8.8s", account.c_str());
    // Kept apart from key, which is handed to the reads in the loop.
    const std::string prefix(key, 8);
    slitem_row item{};
    // Only sets the position: it takes no row and its result is not tested. The items come from
    // the DBI_NEXT reads.
    dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    int status = dbi_read(h, DBI_NEXT, key, 1, 0, &item, sizeof item);
    for (; status >= 0 && std::memcmp(item.account, prefix.data(), 8) == 0;
         status = dbi_read(h, DBI_NEXT, key, 1, 0, &item, sizeof item)) {
        const std::string type(rtrim(field_text(item.item_type)));
        const bool is_open = field_text(item.status).starts_with("O");
        const bool cop = type == "COP";
        const double outstanding = row_double(&item, ITEM_OUTSTANDING);
        // Closed items are skipped, except COP items under the letters project, whose amount may
        // still be due.
        if (!is_open && !(letters && cop)) continue;
        if (compensation && !letters && cop) {
            // Rule 'n' leaves out COP items altogether, 'c' those with a positive currency amount
            // and 'd' those with a negative outstanding amount.
            if (rule == 'n' || (rule == 'c' && item.currency_amount > 0) || (rule == 'd' && outstanding < 0)) continue;
        }
        double counted = outstanding;
        if (letters && cop) {
            counted = letter_due_hook ? letter_due_hook(&item, rule) : outstanding;
            // An item with nothing due is dropped from the overdue test as well as from the total.
            if (counted == 0) continue;
        } else if (compensation && cop && (rule == 'y' || rule == 'c') && item.currency_amount < 0) {
            // The sign is turned, so a currency amount of -300 adds 300 to the open total.
            counted = -item.currency_amount;
        }
        open += counted;
        if (is_open && type == "CRN") credit_notes += outstanding;
        if (!(type == "INV" || (compensation && cop))) continue;
        const long day = datchk(field_text(by_invoice_date ? item.item_date : item.due_date));
        // An item without a date has not fallen due.
        if (day > 0 && day < cutoff) {
            // Overdue adds up the outstanding amount, not the counted one, so it can be set
            // against the credit notes, which are summed the same way.
            overdue += outstanding;
            if (keep_oldest) {
                long d = day;
                sl_credit_oldest_overdue(2, &d, item.reference);
            }
            result = SL_CREDIT_OVERDUE;
        }
    }
    // A status of zero or more means the loop stopped at another account's item; ENDFILE means the
    // items ran out.
    const bool ended = status == ENDFILE || status >= 0;
    if (!ended) {
        // A failed read must not pass the customer on partial totals.
        fpopmsg("credit_item_read_error", account, status);
        if (outstanding_out) *outstanding_out = open;
        // Set after the pop-up, so the caller finds the status of the failed read here.
        errcode = status;
        return SL_CREDIT_OVERDUE;
    }
    // Overdue 200 with credit notes of -250 gives -50 and clears the overdue result. This must
    // come before the limit test, which credit notes may not override in this way.
    if (key_value("SLCREDCRN") == "YES" && pellround(credit_notes + overdue, 6, 0) <= 0) result = SL_CREDIT_OK;
    // A limit of zero means no test by amount. With limit 1000, a new amount of 300, 600 open and
    // 150 on order, the exposure of 1050 is over the limit; without the orders, 900 is not.
    if (limit > 0) {
        double exposure = new_amount + open;
        if (key_value("OPOUTORD") == "YES") exposure += orders_outstanding;
        if (exposure > limit) result = SL_CREDIT_OVER_LIMIT;
    }
    if (outstanding_out) *outstanding_out = open;
    return result;
}
