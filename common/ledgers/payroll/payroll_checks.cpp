/*
 * Turns payroll codes into display texts, and checks, divides and rounds values; nothing is kept
 * between calls. The text routines find a code in a fixed table and fetch its message through
 * text30, with an empty text for a code they do not know. The tax-year, range and division checks
 * show their own message when they fail. Rounding shifts the value slightly and then reads back
 * what snprintf makes of it.
 */
#include "common/ledgers/payroll/payroll_checks.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/popups.h"

namespace {

constexpr double NEAR_ZERO = 1e-8;
constexpr size_t TEXT_WIDTH = 30;

std::string text30(const char* key) {
    std::string t = fmsg(key);
    return t.size() > TEXT_WIDTH ? t.substr(0, TEXT_WIDTH) : t;
}

bool digits(const char* s, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// Rounds by printing to the wanted decimals and reading the text back. Decimals outside 0 to 9
// count as 2.
double printed(double value, int decimals) {
    char format[16], out[64];
    std::snprintf(format, sizeof format, "%%.%df", decimals < 0 || decimals > 9 ? 2 : decimals);
    std::snprintf(out, sizeof out, format, value);
    return std::strtod(out, nullptr);
}

// "%-6.6s%2d%-2.2s" of the date's first six characters, the century and
// the date's two-digit year.
std::string with_century(const char* date, int century) {
    // The date needs its eight characters: "31/12/99" with century 19 gives "31/12/1999".
    char out[32];
    std::snprintf(out, sizeof out, "%-6.6s%2d%-2.2s", date, (century % 100 + 100) % 100, date + 6);
    return out;
}

}  // namespace

std::string py_method_text(int index) {
    static const char* const keys[] = {"fixed_amount",  "hours_x_rate",  "overtime_hrs_x_rate", "unit_x_rate",
                                       "%_previous_item", "%_with_breaks", "total_list",         "total_of_category",
                                       "total_of_hours", "system_defined", "attachment"};
    if (index < 0 || index > 10) return "";
    return text30(keys[index]);
}

std::string py_method_text_code(char code) {
    static const char codes[] = "FHOUPBLTRS";
    // A zero code is kept from strchr, which would find the terminator at position 10 and so
    // answer "attachment", the one method without a letter.
    const char* at = code ? std::strchr(codes, code) : nullptr;
    return at ? py_method_text(static_cast<int>(at - codes)) : "";
}

std::string py_element_text(int index) {
    static const char* const keys[] = {"income", "deduction", "reference", "employer_cost"};
    if (index < 0 || index > 3) return "";
    return text30(keys[index]);
}

std::string py_element_text_code(char code) {
    static const char codes[] = "IDRE";
    const char* at = code ? std::strchr(codes, code) : nullptr;
    return at ? py_element_text(static_cast<int>(at - codes)) : "";
}

std::string py_status_text(char status) {
    struct entry {
        char code;
        const char* key;
    };
    static const entry statuses[] = {{'0', "ready_for_calc"}, {'C', "pay_calculated"}, {'P', "payslip_printed"},
                                     {'M', "payment_complete"}, {'F', "pay_completed"}, {'N', "incomplete"},
                                     {'L', "left"},           {'S', "suspended"},      {'H', "on_holiday"},
                                     {'U', "unpaid"}};
    for (const entry& e : statuses)
        if (e.code == status) return text30(e.key);
    return "";
}

std::string py_frequency_text(char frequency) {
    struct entry {
        char code;
        const char* key;
    };
    static const entry frequencies[] = {{'1', "weekly"},  {'2', "fortnightly"}, {'4', "four_weekly"},
                                        {'M', "monthly"}, {'Q', "quarterly"},   {'Y', "yearly"}};
    for (const entry& e : frequencies)
        if (e.code == frequency) return text30(e.key);
    return "";
}

int py_tax_year_check(char* year) {
    const std::string given(rtrim(year));
    if (given.size() < 4 || !digits(year, 4)) {
        fpopmsg("invalid_year");
        return 1;
    }
    // 1999 gives (99 + 1) % 100 = 0, and the year is completed as "1999/00".
    const int next = (std::atoi(given.substr(2, 2).c_str()) + 1) % 100;
    if (given.size() == 4) {
        const std::string completed = given + "/" + (next < 10 ? "0" : "") + std::to_string(next);
        std::memcpy(year, completed.c_str(), completed.size() + 1);
        return 0;
    }
    // The size is tested first, so the other tests read only characters that are there. "2004/06"
    // fails, since 05 must follow 04.
    if (given.size() != 7 || year[4] != '/' || !digits(year + 5, 2) || std::atoi(given.substr(5, 2).c_str()) != next) {
        fpopmsg("invalid_year");
        return 1;
    }
    return 0;
}

bool py_date_in_tax_year(const char* date, const char* tax_year) {
    if (!date || rtrim(date).empty() || !tax_year || std::strlen(tax_year) < 7) return false;
    const long day = valdat(date);
    if (day < 0) return false;
    char first[16], last[16];
    // "2004/05" gives 06/04/04 and 05/04/05. The limits go through valdat like the date itself, so
    // all three two-digit years are read by one rule.
    std::snprintf(first, sizeof first, "06/04/%.2s", tax_year + 2);
    std::snprintf(last, sizeof last, "05/04/%.2s", tax_year + 5);
    const long from = valdat(first), to = valdat(last);
    return day >= from && day <= to;
}

int py_range_check(const char* from, const char* to) {
    // Compares byte by byte as text, so "10" comes before "9". Once from is given, an empty or
    // null to fails.
    if (!from || rtrim(from).empty() || std::strcmp(from, to ? to : "") <= 0) return 0;
    fpopmsg("invalid_range");
    return 1;
}

double py_divide(double value, double divisor) {
    if (std::fabs(divisor) < NEAR_ZERO) {
        fpopmsg("division_by_0");
        return 0.0;
    }
    return value / divisor;
}

double py_round(double value, int decimals, int mode) {
    // The shift settles halves that a double cannot hold exactly. To two decimals, 2.675 is held a
    // little low: mode 0 prints 2.67500001 as 2.68, mode 1 prints 2.67499999 as 2.67. Other modes
    // subtract whatever the sign, so -2.675 gives -2.68.
    const double away = value < 0 ? -NEAR_ZERO : NEAR_ZERO;
    if (mode == 0) return printed(value + away, decimals);
    if (mode == 1) return printed(value - away, decimals);
    return printed(value - NEAR_ZERO, decimals);
}

double py_round_cut(double value, int decimals, int mode) {
    // Shifts by just under half a unit, so that an exact value stays as it is. To two decimals,
    // 2.679 is cut through 2.67400001 to 2.67, and 2.671 goes up through 2.67599999 to 2.68.
    const double half = 0.5 * std::pow(10.0, -(decimals < 0 ? 0 : decimals)) - NEAR_ZERO;
    const double sign = value < 0 ? -1.0 : 1.0;
    return printed(mode != 0 ? value - sign * half : value + sign * half, decimals);
}

std::string py_signed_text(double value, int decimals, char mode) {
    char format[16], out[64];
    std::snprintf(format, sizeof format, "%%.%df", decimals < 0 || decimals > 9 ? 2 : decimals);
    if (mode != 'D') {
        std::snprintf(out, sizeof out, format, value);
        return out;
    }
    // An amount within 1e-8 of zero gets no sign. Otherwise 3.5 gives "+3.50" and -3.5 gives
    // "3.50".
    if (std::fabs(value) <= NEAR_ZERO) {
        std::snprintf(out, sizeof out, format, 0.0);
        return out;
    }
    std::snprintf(out, sizeof out, format, std::fabs(value));
    return value > 0 ? std::string("+") + out : std::string(out);
}

std::string py_year_window1(int year, const char* date) {
    const int century = year / 100, yy = year % 100;
    const int date_yy = std::atoi(std::string(date + 6, 2).c_str());
    // Seen from 2005, 04 falls in 2004, while 05 and above go back a century, so 98 is 1998. In a
    // year of the 1900s the date keeps that century.
    return with_century(date, date_yy < yy || century == 19 ? century : century - 1);
}

std::string py_year_window2(int year, const char* date) {
    const int century = year / 100, yy = year % 100;
    const int date_yy = std::atoi(std::string(date + 6, 2).c_str());
    int c = century;
    // For 2005, 98 lies 93 ahead and becomes 1998; for 1999, 03 lies 96 behind and becomes 2003.
    // Smaller gaps keep the year's own century.
    if (date_yy - yy > 80) c = century - 1;
    else if (yy - date_yy > 20) c = century + 1;
    return with_century(date, c);
}
