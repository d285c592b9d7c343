// Due dates of letters and invoices: the rules of payment and credit
// categories, fixed payment days and the forbidden-date calendars.
#include "common/postings/letter_due_dates/letter_due_dates.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/orders/payment_terms/payment_tables.h"
#include "common/postings/sales_invoice_posting/invoice_services.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/letter_due_dates.h"
#include "tables/payment_terms.h"
#include "tables/sales_ledger.h"

namespace {

constexpr int PERIODS = 10;
constexpr int DATE_FIELD = 9;  // DD/MM/YY and its terminator
// A calendar's moves only ever go forward, but a calendar whose periods
// run past the two-digit year window would bring a date back into an
// earlier year: the repeated check stops after this many passes.
constexpr int MOVE_PASSES_MAX = 100;

bool blank_text(const char* s, size_t n) { return trim(field_text(s, n)).empty(); }
bool blank_code(const char* code) { return !code || trim(code).empty(); }

// The last day of the month of day (a day number).
long month_end(long day) {
    int year = 0, month = 0, dom = 0;
    if (!dayparts(day, year, month, dom)) return day;
    return month == 12 ? daynum(year + 1, 1, 1) - 1 : daynum(year, month + 1, 1) - 1;
}

// Day dom of the month, or the month's last day when it has no such day.
long day_in_month(int year, int month, int dom) {
    const long day = daynum(year, month, dom);
    return day > 0 ? day : month_end(daynum(year, month, 1));
}

// The date moved on to the first of the fixed payment days it reaches,
// else to the first payment day of the next month. A blank day counts as
// day 0 and never matches.
long to_payment_day(long day, const cm_payment_days& payment_days) {
    int year = 0, month = 0, dom = 0;
    if (!dayparts(day, year, month, dom)) return day;
    for (int i = 0; i < 3; ++i) {
        const std::string text(field_text(payment_days.day[i], sizeof payment_days.day[i]));
        if (text.starts_with("F")) return month_end(day);
        const int wanted = std::atoi(text.c_str());
        if (wanted != 0 && wanted >= dom) return day_in_month(year, month, wanted);
    }
    const int first = std::atoi(std::string(field_text(payment_days.day[0], sizeof payment_days.day[0])).c_str());
    if (month == 12) ++year, month = 1;
    else ++month;
    return day_in_month(year, month, first);
}

bool has_payment_days(const cm_payment_days& payment_days) {
    return !blank_text(payment_days.day[0], sizeof payment_days.day[0]);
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

// The payment category code (4 characters) with the letters module, read
// through the category opener (opened here when the caller has not).
bool read_payment_category(const std::string& code, cmpaycat_row& row) {
    const bool opened_here = cm_paycat_file(CM_HANDLE, 0) < 0;
    if (opened_here && cm_paycat_file(CM_OPEN, 0) < 0) return false;
    row = cmpaycat_row{};
    const bool found = cm_paycat_read(code.c_str(), 0, &row) != 0;
    if (opened_here) {
        const int status = errcode;
        cm_paycat_file(CM_CLOSE, 0);
        errcode = status;
    }
    return found;
}

char rule_of(const cmpaycat_row& row) { return row.due_rule[0] ? row.due_rule[0] : ' '; }

// The credit value ("E030") of the payment category code with the letters
// module: its rule and days; "" when the category is not on file.
std::string payment_category_value(const std::string& code) {
    cmpaycat_row row{};
    if (!read_payment_category(code, row)) return std::string();
    char text[16];
    std::snprintf(text, sizeof text, "%-1.1s%03d", std::string(field_text(row.due_rule)).c_str(),
                  static_cast<int>(row.days));
    return text;
}

// The due date of a credit value: its first character the rule, the
// characters after it the days.
std::string due_by_credit_value(const cm_payment_days& payment_days, const std::string& value,
                                const char* base_date) {
    const char rule = value.empty() ? ' ' : value[0];
    const int days = value.size() > 1 ? std::atoi(value.c_str() + 1) : 0;
    return cm_term_due_date(rule, payment_days, base_date, days, 0, "", "");
}

// The calendar table, opened by path in the directory of CMFILESDD; the
// guard holds no handle when it cannot be opened.
void open_calendars(dbi_handle& table) {
    char path[512];
    buildpath(path, "CMFILESDD", "cmforbid.m");
    if (path[0] == '\0') return;
    AOpen(path, nullptr, 0, table.out(), 0, 0);
}

// The period i (0 to 9) of a calendar row as day numbers; false when
// either date is blank or no date.
bool period_of(const cmforbid_row& row, int i, long& from, long& to) {
    const char* bytes = reinterpret_cast<const char*>(&row);
    const char* from_text = bytes + offsetof(cmforbid_row, from_1) + i * DATE_FIELD;
    const char* to_text = bytes + offsetof(cmforbid_row, to_1) + i * DATE_FIELD;
    if (blank_text(from_text, DATE_FIELD) || blank_text(to_text, DATE_FIELD)) return false;
    from = datchk(field_text(from_text, DATE_FIELD));
    to = datchk(field_text(to_text, DATE_FIELD));
    return from > 0 && to > 0;
}

// The two-digit year of day ("09").
std::string two_digit_year(long day) {
    int year = 0, month = 0, dom = 0;
    if (!dayparts(day, year, month, dom)) return "  ";
    char text[4];
    std::snprintf(text, sizeof text, "%02d", year % 100);
    return text;
}

// The key of a calendar row: the code and the year ("%-2.2s%-2.2s").
std::string calendar_key(const char* code, const std::string& year) {
    char key[8];
    std::snprintf(key, sizeof key, "%-2.2s%-2.2s", code, year.c_str());
    return key;
}

// The first row whose key is not below key (a partial key starts there).
bool read_at_or_after(int handle, char* key, void* row, int length) {
    if (ARead(handle, DBI_EQUAL, key, 1, 0, row, length) >= 0) return true;
    if (errcode != MISSING) return false;
    char next[RECORD_KEY_MAX + 1] = {};
    return ARead(handle, DBI_NEXT, next, 1, 0, row, length) >= 0;
}

}  // namespace

std::string cm_date_add_months_day(const char* date, int n) {
    const std::string text(date ? date : "");
    const long start = datchk(text);
    if (start <= 0) return text;
    int year = 0, month = 0, dom = 0;
    dayparts(start, year, month, dom);
    const int day = n % 32;
    int months = n / 32;
    if (day != 0) {
        if (months == 0 && day < dom) months = 1;
        dom = day;
    }
    for (int i = 0; i < months; ++i) {
        if (month == 12) ++year, month = 1;
        else ++month;
    }
    // A day the month does not have falls on the month's last day.
    while (dom > 1 && daynum(year, month, dom) <= 0) --dom;
    char out[16];
    std::snprintf(out, sizeof out, "%02d/%02d/%02d", dom, month, year % 100);
    return out;
}

int cm_forbid_move(char* date, const char* forbid_code_1, const char* forbid_code_2) {
    dbi_handle table;
    open_calendars(table);
    if (!table.ok()) {
        fpopmsg("forbid_file_not_found");
        return 0;
    }
    if (!date) return 0;
    long day = datchk(date);
    // An impossible date is no due date to move.
    if (day < 0) return 0;
    bool moved = false;
    for (const char* code : {forbid_code_1, forbid_code_2}) {
        if (blank_code(code) || day == 0) continue;
        const std::string key = calendar_key(code, two_digit_year(day));
        char key_buffer[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key_buffer, sizeof key_buffer, "%s", key.c_str());
        cmforbid_row row{};
        // A code without a calendar for the year ends the check; what has
        // moved so far stands.
        if (ARead(table.get(), DBI_EQUAL, key_buffer, 1, 0, &row, sizeof row) < 0) break;
        for (int i = 0; i < PERIODS; ++i) {
            long from = 0, to = 0;
            if (period_of(row, i, from, to) && from <= day && day <= to) {
                day = to + 1;
                moved = true;
            }
        }
    }
    std::snprintf(date, DATE_FIELD, "%s", datconv(day).c_str());
    return moved ? -1 : 0;
}

std::string cm_due_dates(const cm_payment_days& payment_days, const char* base_date, int days,
                         const char* category, int compact, const char* forbid_code_1,
                         const char* forbid_code_2) {
    const bool letters = using_da0417() != 0;
    char rule = ' ';
    bool month_end_first = false;
    if (letters) {
        cmpaycat_row row{};
        if (read_payment_category(category ? category : "", row)) {
            rule = rule_of(row);
            month_end_first = rule == 'A' || rule == 'B' || rule == 'C' || rule == 'E';
        }
    } else {
        const std::string name = "SLCREDCAT" + std::string(rtrim(category ? category : ""));
        if (syskey_exists(name.c_str())) month_end_first = syskey_value(name.c_str())[0] == 'E';
    }
    long day = datchk(base_date ? base_date : "");
    if (day <= 0) return std::string();
    if (letters ? (rule != 'C' && rule != 'D') : !month_end_first) day += days;
    if (month_end_first) {
        day = month_end(day);
        if (!letters) day += days;
    }
    if (letters && rule == 'C') day += days;
    if (letters && rule == 'D') day = datchk(cm_date_add_months_day(datconv(day).c_str(), days));
    if (has_payment_days(payment_days)) day = to_payment_day(day, payment_days);
    if (letters && (!blank_code(forbid_code_1) || !blank_code(forbid_code_2))) {
        // A move may bring the date into a period listed before the one
        // it left: check again until it stays.
        char date[DATE_FIELD + 1];
        std::snprintf(date, sizeof date, "%s", datconv(day).c_str());
        for (int pass = 0; pass < MOVE_PASSES_MAX && cm_forbid_move(date, forbid_code_1, forbid_code_2); ++pass) {
        }
        day = datchk(date);
    }
    return date_text(day, compact);
}

std::string cm_term_due_date(char rule, const cm_payment_days& payment_days, const char* base_date, int days,
                             int compact, const char* forbid_code_1, const char* forbid_code_2) {
    long day = datchk(base_date ? base_date : "");
    if (day <= 0) return std::string();
    if (rule == 'E') day = month_end(day);
    day += days;
    if ((using_da0417() || syskey_yes("CM_INSTAL", "00")) && has_payment_days(payment_days))
        day = to_payment_day(day, payment_days);
    if (!blank_code(forbid_code_1) || !blank_code(forbid_code_2)) {
        char date[DATE_FIELD + 1];
        std::snprintf(date, sizeof date, "%s", datconv(day).c_str());
        if (cm_forbid_move(date, forbid_code_1, forbid_code_2)) day = datchk(date);
    }
    return date_text(day, compact);
}

std::string cust_credit_category(const cm_payment_days& payment_days, const char* customer, const char* category,
                                 const char* default_credit, char* credit_out, const char* base_date) {
    std::string value(trim(default_credit ? default_credit : ""));
    if (using_da0417()) {
        std::string code(trim(category ? category : ""));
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
            if (ARead(customers.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) row = slcust_row{};
        }
        const std::string own(rtrim(cust_credit_ref(-1, &row)));
        if (credit_out) credit_out[0] = '\0';
        const std::string name = "SLCREDCAT" + own;
        if (syskey_exists(name.c_str())) {
            value = std::string(trim(syskey_value(name.c_str())));
            if (credit_out) std::snprintf(credit_out, 5, "%.4s", value.c_str());
        }
    }
    return due_by_credit_value(payment_days, value, base_date);
}

std::string cm_credit_due_date(const cm_payment_days& payment_days, const char* category,
                               const char* default_credit, const char* base_date) {
    std::string value(trim(category ? category : ""));
    if (value.empty()) value = std::string(trim(default_credit ? default_credit : ""));
    if (using_da0417()) {
        // A category not on file leaves the default value standing.
        const std::string found = payment_category_value(value.substr(0, 4));
        value = !found.empty() ? found : std::string(trim(default_credit ? default_credit : ""));
    }
    return due_by_credit_value(payment_days, value, base_date);
}

int cm_paycat_due_date(const char* base_date, char* out, const char* category, const char* default_category) {
    if (!using_da0417()) return 0;
    std::string code(trim(category ? category : ""));
    if (code.empty()) code = std::string(trim(default_category ? default_category : ""));
    cmpaycat_row row{};
    const bool found = read_payment_category(code, row);
    const char rule = found ? rule_of(row) : ' ';
    const bool month_end_first = rule == 'A' || rule == 'B' || rule == 'C' || rule == 'E';
    int days = found ? static_cast<int>(row.days) : 0;
    if (found && row.uses_terms[0] == 'Y') {
        // The days of a category on payment terms are those of its first
        // terms line.
        days = 0;
        const bool opened_here = cm_payterm_file(CM_HANDLE, 0) < 0;
        if (!opened_here || cm_payterm_file(CM_OPEN, 0) >= 0) {
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%-4.4s", code.c_str());
            cmpayt_row line{};
            if (read_at_or_after(cm_payterm_file(CM_HANDLE, 0), key, &line, sizeof line) &&
                std::memcmp(line.category, key, sizeof line.category) == 0)
                days = std::atoi(std::string(field_text(line.terms)).c_str());
            if (opened_here) {
                const int status = errcode;
                cm_payterm_file(CM_CLOSE, 0);
                errcode = status;
            }
        }
    }
    long day = datchk(base_date ? base_date : "");
    if (day > 0) {
        if (rule != 'C' && rule != 'E' && rule != 'D') day += days;
        if (month_end_first) day = month_end(day);
        if (rule == 'D') day = datchk(cm_date_add_months_day(base_date, days));
        if (rule == 'C' || rule == 'E') day += days;
    }
    std::snprintf(out, DATE_FIELD, "%s", day > 0 ? datconv(day).c_str() : "");
    return 1;
}

int cm_forbid_choose(char* code) {
    dbi_handle table;
    open_calendars(table);
    if (!table.ok()) {
        fpopmsg("forbid_file_not_found");
        return 0;
    }
    cmforbid_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-2.2s", code ? code : "");
    BrTitle(fmsg("choose_forbiddate"));
    BrFormat(1, fmsg("forbid_date"), BR_TEXT, 4, 0, row.calendar);
    if (browse(1, table.get(), key, 4, 1, &row, sizeof row) != KEY_F9) return 0;
    std::snprintf(code, 3, "%.2s", row.calendar);
    return 1;
}

int cm_forbid_code_check(const char* code, const char* ledger, const char* marker) {
    dbi_handle table;
    open_calendars(table);
    if (!table.ok()) {
        fpopmsg("forbid_file_not_found");
        return 0;
    }
    cmforbid_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    if (!blank_code(ledger) && !blank_code(marker)) {
        // The current year of the ledger as the calendars keep years: its
        // last two digits.
        const std::string year(rtrim(syskey_value(std::string(rtrim(ledger)) == "SL" ? "SLYEAR" : "PLYEAR")));
        const std::string last_two = year.size() > 2 ? year.substr(year.size() - 2) : year;
        const std::string key_text = calendar_key(code ? code : "", last_two);
        std::snprintf(key, sizeof key, "%s", key_text.c_str());
        if (ARead(table.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) {
            fpopmsg("forbid_code_missing", key_text);
            return 0;
        }
        return 1;
    }
    std::snprintf(key, sizeof key, "%-2.2s", code ? code : "");
    const std::string wanted(key);
    if (!read_at_or_after(table.get(), key, &row, sizeof row) ||
        std::strncmp(row.calendar, wanted.c_str(), 2) != 0) {
        fpopmsg("forbid_code_missing", wanted);
        return 0;
    }
    return 1;
}
