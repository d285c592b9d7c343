/*
 * Cuts years, periods and days out of fixed places in short texts, completes two-digit years
 * through year_fix, and compares or rewrites the result. Periods are compared as text once the
 * year has four digits; dates are compared as day numbers from datchk. batch_dates_apply uses the
 * same year rule to decide whether a posting run's dates are to be replaced.
 */
#include "records/periods/ledger_periods.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"

namespace {

// Characters start to start + length of a text (fewer where it ends).
std::string part(const char* text, size_t start, size_t length) {
    const std::string_view t = field_text(text ? text : "", start + length);
    // A null text or one that ends before start gives an empty string, which number_at turns into
    // 0.
    return t.size() > start ? std::string(t.substr(start)) : std::string();
}

int number_at(const char* text, size_t start, size_t length) { return std::atoi(part(text, start, length).c_str()); }

}  // namespace

int year_fix(int year) { return fixyear(year); }

// Completing the year first makes text order match time order: "9912" and "0001" become "199912"
// and "200001".
int period_compare(const char* a, const char* b) {
    auto full = [](const char* p) {
        char out[16];
        std::snprintf(out, sizeof out, "%4.4d%2s", year_fix(number_at(p, 0, 2)), part(p, 2, 2).c_str());
        return std::string(out);
    };
    // Blanks are treated differently on each side, so two blank periods do not compare as equal:
    // the first is empty, the second six high characters.
    const std::string left = trim(a ? a : "").empty() ? std::string() : full(a);
    const std::string right = trim(b ? b : "").empty() ? std::string(6, HighChar()) : full(b);
    return _scomp(left, right);
}

const char* period_yyyypp(const char* period) {
    static char out[16];
    std::snprintf(out, sizeof out, "%04d%-2.2s", year_fix(number_at(period, 0, 2)), part(period, 2, 2).c_str());
    return out;
}

int date_order(const char* a, const char* b) {
    const long x = datchk(a ? a : ""), y = datchk(b ? b : "");
    return x < y ? -1 : x > y ? 1 : 0;
}

int year_mod100(int a, int b) {
    // A negative sum is brought up a century at a time; a bound keeps a
    // huge negative argument from looping long.
    if (a + b < 0) a += 100 * ((-(a + b) + 99) / 100);
    // For -3 and 1 the sum is -2, so one century is added and the result is 98; a plain % would
    // give -2.
    return (a + b) % 100;
}

int day_of_week(const char* date) { return static_cast<int>((datchk(date ? date : "") + 2) % 7); }

void date_with_month_name(char* out, size_t size, const char* date) {
    const int month = number_at(date, 3, 2);
    char key[16];
    // Message keys have two-digit months: March gives "mon_03", December "mon_12".
    std::snprintf(key, sizeof key, month < 10 ? "mon_0%d" : "mon_%d", month);
    std::snprintf(out, size, "%-2.2s %s %2.2s", part(date, 0, 2).c_str(), fmsg(key).c_str(), part(date, 6, 2).c_str());
}

void date_yyyymmdd(char* out, const char* date) {
    char text[32];
    // The pieces are taken from the end forward: "05/03/24" gives 2024, 03, 05. The modulo keeps
    // the year within four digits.
    std::snprintf(text, sizeof text, "%4d%s%s", year_fix(number_at(date, 6, 2)) % 10000, part(date, 3, 2).c_str(),
                  part(date, 0, 2).c_str());
    field_set(out, 9, text);
}

int batch_dates_apply(char* date, char* period, char* year, const batch_dates* record) {
    // Compared with year_full, so the caller's year must already have four digits; "24" would
    // count as earlier than 2024.
    const int given_year = std::atoi(year ? year : "");
    const int given_period = std::atoi(period ? period : "");
    if (given_year > record->year_full || (given_year == record->year_full && given_period > record->period_number))
        return 0;
    // The test above uses the typed period and year, but the values copied are those of the
    // calendar. An equal period gets this far too.
    field_set(period, 3, field_text(record->eff_period, sizeof record->eff_period));
    char full[16];
    std::snprintf(full, sizeof full, "%4d", year_fix(std::atoi(record->eff_year)) % 10000);
    field_set(year, 5, full);
    field_set(date, 9, field_text(record->new_date, sizeof record->new_date));
    return -1;
}
