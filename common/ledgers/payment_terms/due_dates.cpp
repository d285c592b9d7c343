// Due dates of invoices by the credit-category rule.
#include "common/ledgers/payment_terms/due_dates.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/payment_terms/payment_tables.h"
#include "common/ledgers/sales_invoice_posting/invoice_services.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/payment_terms.h"
#include "tables/sales_ledger.h"

namespace {

// The last day of the month of day (a day number).
long month_end(long day) {
    int year = 0, month = 0, dom = 0;
    // A day that dayparts cannot split is handed back unchanged.
    if (!dayparts(day, year, month, dom)) return day;
    // The day before the first of the next month, which needs no table of month lengths; December
    // goes by 1 January of the next year.
    return month == 12 ? daynum(year + 1, 1, 1) - 1 : daynum(year, month + 1, 1) - 1;
}

// The date moved on to the first of the fixed payment days it reaches,
// else to the first payment day of the next month.
long to_payment_day(long day, const cm_payment_days& payment_days) {
    int year = 0, month = 0, dom = 0;
    if (!dayparts(day, year, month, dom)) return day;
    // The slots are tried in the order they are stored, not sorted: with 10 and 25, the 15th
    // passes over 10 and stops at 25.
    for (int i = 0; i < 3; ++i) {
        const std::string text(field_text(payment_days.day[i], sizeof payment_days.day[i]));
        // "F" stands for the month's end and always ends the search, so slots after it are not
        // reached.
        if (text.starts_with("F")) return month_end(day);
        const int wanted = std::atoi(text.c_str());
        // A blank slot reads as 0 and is passed over. A day equal to the wanted one stays where it
        // is.
        if (wanted != 0 && wanted >= dom) {
            const long moved = daynum(year, month, wanted);
            // When daynum gives no positive number for the wanted day, the end of the same month
            // is taken instead.
            return moved > 0 ? moved : month_end(day);
        }
    }
    // No slot was late enough, so the first slot applies in the next month: 26/03/09 with 10 and
    // 25 becomes 10/04/09, and 28/12/09 becomes 10/01/10.
    const int first = std::atoi(std::string(field_text(payment_days.day[0], sizeof payment_days.day[0])).c_str());
    if (month == 12) ++year, month = 1;
    else ++month;
    const long moved = daynum(year, month, first);
    return moved > 0 ? moved : month_end(daynum(year, month, 1));
}

// The day as the caller keeps it: "YYMMDD" when compact, else the
// system's "DD/MM/YY"; "" for no day.
std::string date_text(long day, int compact) {
    if (!compact) return datconv(day);
    int year = 0, month = 0, dom = 0;
    if (day <= 0 || !dayparts(day, year, month, dom)) return std::string();
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%02d", year % 100, month, dom);
    return text;
}

// The credit value ("E030") of the payment category code with the letters
// module: its rule and days; "" when the category is not on file.
std::string payment_category_value(const std::string& code) {
    // Remembers whether the file was already open, so that only an opening made here is closed
    // again and a caller's stays open.
    const bool opened_here = cm_paycat_file(CM_HANDLE, 0) < 0;
    if (opened_here && cm_paycat_file(CM_OPEN, 0) < 0) return std::string();
    cmpaycat_row row{};
    std::string value;
    if (cm_paycat_read(code.c_str(), 0, &row)) {
        char text[16];
        // The rule takes exactly one character, a blank if there is none, so that the days begin
        // at index 1, where cust_credit_category reads them: E and 30 give "E030".
        std::snprintf(text, sizeof text, "%-1.1s%03d", std::string(field_text(row.due_rule)).c_str(),
                      static_cast<int>(row.days));
        value = text;
    }
    if (opened_here) cm_paycat_file(CM_CLOSE, 0);
    return value;
}

}  // namespace

std::string cm_term_due_date(char rule, const cm_payment_days& payment_days, const char* base_date, int days,
                             int compact) {
    long day = datchk(base_date ? base_date : "");
    if (day <= 0) return std::string();
    // The order matters: month's end first, then the days, then the payment days. Rule E with 30
    // days takes 15/01/09 to 31/01/09 and on to 02/03/09.
    if (rule == 'E') day = month_end(day);
    day += days;
    // A blank first slot switches the fixed days off altogether, even if the later slots are
    // filled.
    if ((using_da0417() || syskey_yes("CM_INSTAL", "00")) && !trim(field_text(payment_days.day[0], 4)).empty())
        day = to_payment_day(day, payment_days);
    return date_text(day, compact);
}

std::string cust_credit_category(const cm_payment_days& payment_days, const char* customer, const char* category,
                                 const char* default_credit, char* credit_out, const char* base_date) {
    std::string value(trim(default_credit ? default_credit : ""));
    // Emptied before any lookup, so it is a valid string on every path; with the letters module it
    // stays empty.
    if (credit_out) credit_out[0] = '\0';
    if (using_da0417()) {
        std::string code(trim(category ? category : ""));
        // The default serves twice here: its first four characters as a category code and, if that
        // is not on file, the whole of it as the rule and days.
        if (code.empty()) code = value.substr(0, 4);
        const std::string found = payment_category_value(code);
        if (!found.empty()) value = found;
    } else {
        char path[512];
        buildpath(path, "SLFILESDD", "slcust.m");
        slcust_row row{};
        if (dbi_handle customers; AOpen(path, nullptr, 0, customers.out(), 0, 0) >= 0) {
            char key[16];
            std::snprintf(key, sizeof key, "%-8.8s", customer ? customer : "");
            // A failed read goes on with a zeroed row, as a table that could not be opened does,
            // so the lookup continues without a customer's data.
            if (ARead(customers.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) row = slcust_row{};
        }
        const std::string own(rtrim(cust_credit_ref(-1, &row)));
        const std::string name = "SLCREDCAT" + own;
        // Existence is tested apart from the value: a key that is there but blank replaces the
        // default with an empty rule and no days.
        if (syskey_exists(name.c_str())) {
            value = std::string(trim(syskey_value(name.c_str())));
            if (credit_out) std::snprintf(credit_out, 5, "%.4s", value.c_str());
        }
    }
    // "E030" splits into 'E' and 30. An empty value gives a blank rule and 0 days, which leaves
    // the base date to the fixed payment days alone.
    const char rule = value.empty() ? ' ' : value[0];
    const int days = value.size() > 1 ? std::atoi(value.c_str() + 1) : 0;
    return cm_term_due_date(rule, payment_days, base_date, days, 0);
}
