/*
 * Turns typed quantities and unit texts into a number and a three-digit code, and uses such pairs
 * to move dates and to find or check the end of a period. The unit texts come from one table that
 * is loaded on first use and then kept. Parsing reports faults by pop-up unless PERIOD_QUIET is
 * set, and the check of a pair answers with the number of the field to read again. Month and year
 * steps end in date_from_dmy, which pulls a missing month end back; period_find and
 * period_end_check get the same rule through period_add.
 */
#include "common/ledgers/period_units/period_units.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <cstdlib>

#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"

namespace {

constexpr int UNIT_COUNT = 5;
constexpr int TEXT_MAX = 78;  // the unit texts are kept in 79-byte entries

// The unit texts, read once per run.
const std::array<std::string, UNIT_COUNT>& unit_texts() {
    // Filled by the first call and kept until the program ends, which is why period_unit_text can
    // hand out pointers into it.
    static const std::array<std::string, UNIT_COUNT> texts = [] {
        std::array<std::string, UNIT_COUNT> t;
        for (int i = 0; i < UNIT_COUNT; ++i) {
            char key[20];
            std::snprintf(key, sizeof key, "period_unit_%03d", i);
            t[i] = fmsg(key).substr(0, TEXT_MAX);
        }
        return t;
    }();
    return texts;
}

// The index 0-4 of a unit code, -1 for any other code.
int unit_index(const char* code) {
    if (!code || std::strlen(code) < 3) return -1;
    if (code[0] != '0' || code[1] != '0' || code[2] < '0' || code[2] > '4') return -1;
    if (code[3] != '\0' && !rtrim(code + 3).empty()) return -1;
    return code[2] - '0';
}

bool same_text(std::string_view a, std::string_view b) {
    a = trim(a);
    b = trim(b);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void set_code(char* code, int index) { std::snprintf(code, 4, "%0*d", 3, index); }

// The unit check with the label as text.
int parse_unit(const std::string& label, const char* text, char* code, int flags) {
    const bool quiet = flags & PERIOD_QUIET;
    // A null text counts as blank. On a refusal code keeps its old content, since it is written
    // just before a return of -1.
    const std::string typed(trim(text ? text : ""));
    const auto& texts = unit_texts();
    if (typed.empty()) {
        if (flags & PERIOD_BLANK_OK) {
            code[0] = '\0';
            return -1;
        }
        if (!quiet) fpopmsg("blank_unit", label);
        return 0;
    }
    if (same_text(typed, texts[0])) {
        if (flags & PERIOD_UNLIMITED_OK) {
            set_code(code, 0);
            return -1;
        }
        if (!quiet) fpopmsg("unlim_unit", label);
        return 0;
    }
    for (int i = 1; i < UNIT_COUNT; ++i) {
        if (same_text(typed, texts[i])) {
            set_code(code, i);
            return -1;
        }
    }
    if (!quiet) {
        std::string allowed;
        for (int i = (flags & PERIOD_UNLIMITED_OK) ? 0 : 1; i < UNIT_COUNT; ++i) {
            if (!allowed.empty()) allowed += ", ";
            allowed += texts[i];
        }
        fpopmsg("invalid_unit", label, allowed);
    }
    return 0;
}

// The number under which the field is bound to the current form, 1 when
// it is not.
int field_number(const char* name) {
    const int n = name && *name ? getfieldno(name) : 0;
    return n > 0 ? n : 1;
}

// Floor division and remainder for month and year arithmetic.
int floor_div(long a, int b) { return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b)); }
int floor_mod(long a, int b) { return static_cast<int>(a - static_cast<long>(floor_div(a, b)) * b); }

}  // namespace

const char* period_unit_text(const char* code) {
    const int i = unit_index(code);
    return i < 0 ? "" : unit_texts()[i].c_str();
}

int period_unit_parse(const char* label_key, const char* text, char* code, int flags) {
    return parse_unit(fmsg(label_key ? label_key : ""), text, code, flags);
}

int period_unit_get(const char* qty_field, const char* unit_field, const char* qty_text, double* qty,
                    const char* unit_text, char* code, int flags) {
    const bool quiet = flags & PERIOD_QUIET;
    const std::string quantity(trim(qty_text ? qty_text : ""));
    const std::string unit(trim(unit_text ? unit_text : ""));
    const int qty_no = field_number(qty_field);
    const int unit_no = field_number(unit_field);
    // Both blank has its own message and goes to the quantity field; without this test parse_unit
    // would report the unit alone.
    if (!(flags & PERIOD_BLANK_OK) && quantity.empty() && unit.empty()) {
        if (!quiet) fpopmsg("period+unit_blank");
        return qty_no;
    }
    // code is already written when the quantity is checked, so after a quantity fault it holds the
    // new unit while *qty keeps its old value.
    if (!parse_unit(fmsg(unit_field ? unit_field : ""), unit.c_str(), code, flags)) return unit_no;
    const char* problem = nullptr;
    double value = 0;
    // A blank unit and the unlimited unit take no quantity, but a typed 0 passes just as a blank
    // does; both store 0.
    if (code[0] == '\0' || unit_index(code) == 0) {
        if (!quantity.empty() && (numchk(quantity, -1, &value) != 0 || value != 0)) problem = "unit_qty_not_blank";
        value = 0;
    } else if (quantity.empty()) {
        problem = "unit_qty_blank";
    } else if (numchk(quantity, 0, &value) != 0 || !std::isfinite(value)) {
        problem = "unit_qty_not_an_int";
    } else if (value == 0 && !(flags & PERIOD_ZERO_OK)) {
        problem = "unit_qty_zero";
    } else if (value < 0 && !(flags & PERIOD_NEGATIVE_OK)) {
        problem = "unit_qty_negative";
    }
    if (problem) {
        if (!quiet) fpopmsg(problem);
        return qty_no;
    }
    *qty = value;
    return 0;
}

int period_unit_choose(char* code, int include_unlimited) {
    app_context_scope scope("sy", "period_units", 10);
    openform("period_units");
    const int first = include_unlimited ? 0 : 1;
    std::array<char[TEXT_MAX + 1], UNIT_COUNT> texts{};
    const int count = UNIT_COUNT - first;
    int start = 1;
    for (int i = 0; i < count; ++i) {
        std::snprintf(texts[i], sizeof texts[i], "%s", unit_texts()[first + i].c_str());
        usefield(i + 1, "unit", i + 1, texts[i]);
        // Starts on the row of the code passed in: "003" is row 3 when the list begins with days
        // and row 4 when it begins with unlimited. A code that is not listed leaves the start at
        // row 1.
        if (unit_index(code) == first + i) start = i + 1;
    }
    fkeys(fmsg("period_unit_keys"));
    allowkey({1, 9, 0});
    const int key = menu(count, start, 0);
    const int chosen = fieldnum;
    allowkey({0});
    closform("period_units");
    if (key != 9 || chosen < 1 || chosen > count) return 0;
    set_code(code, first + chosen - 1);
    return -1;
}

long period_add(long date, int count, const char* unit) {
    // Tested before the date and the unit, so a count of 0 returns the date even with an unknown
    // code.
    if (count == 0) return date;
    if (date <= 0) return 0;
    switch (unit_index(unit)) {
        case 1: return date + count;
        case 2: return date + 7L * count;
        case 3:
        case 4: break;
        default: return 0;
    }
    // In whole years, so that a date outside the two-digit window keeps its
    // century.
    int year = 0, month = 0, day = 0;
    if (!dayparts(date, year, month, day)) return 0;
    if (unit_index(unit) == 3) {
        // Months are counted from year 0 with January as 0. 15/11/05 plus 3 is 2005 * 12 + 10 + 3
        // = 24073, which splits into year 2006 and remainder 1, so February.
        const long months = static_cast<long>(year) * 12 + (month - 1) + count;
        year = static_cast<int>(floor_div(months, 12));
        month = floor_mod(months, 12) + 1;
    } else {
        year += count;
    }
    return date_from_dmy(day, month, year);
}

int period_find(long date, long start, int units_per_period, const char* unit, int offset_count,
                int offset_length, long* period_start, long* period_end, int* whole_periods) {
    if (date <= 0) return 1;
    if (start <= 0) return 2;
    const long first = (offset_count && offset_length) ? period_add(start, offset_count * offset_length, unit) : start;
    if (first <= 0) return 4;
    if (date < first) return 3;
    long current = first;
    // Walks forward one period at a time, so the work grows with the distance from the first
    // period. From 31/01/05 by single months, 10/06/05 is met at n = 4, between 31/05/05 and
    // 30/06/05.
    for (int n = 0;; ++n) {
        // Each period is counted from the first, so that month ends do not drift.
        const long next = period_add(first, (n + 1) * units_per_period, unit);
        // Ends the walk for a zero or negative length and for a unit that period_add answers with
        // 0; such periods would not get nearer to date.
        if (next <= current) return 4;
        if (next - 1 >= date) {
            *period_start = current;
            *period_end = next - 1;
            *whole_periods = n;
            return 0;
        }
        current = next;
    }
}

int period_end_check(const char* period_field, const char* end_field, long start, long* end, double* qty,
                     char* unit) {
    if (start <= 0 || rtrim(unit ? unit : "").empty()) return 0;
    long expected = 0;
    if (unit_index(unit) != 0) {
        // The period includes its first day, so it ends the day before the next one starts:
        // 01/01/05 and 1 month reach 01/02/05, and the end is 31/01/05.
        const long after = period_add(start, static_cast<int>(std::lround(*qty)), unit);
        expected = after > 0 ? after - 1 : 0;
        if (*end <= 0) {
            *end = expected;
            return 0;
        }
    } else if (*end <= 0) {
        return 0;
    }
    if (*end == expected) return 0;
    const std::string label = fmsg(end_field ? end_field : "");
    const std::string message =
        expected ? fmsg("wrong_end_date", label, datconv(expected)) : fmsg("end_date_not_reqd", label);
    allowkey({3, 5, 7, 0});
    const int key = poplist({message, fmsg("f3_reenter"), fmsg("f5_blank_period"), fmsg("f7_overwrite_end")});
    allowkey({0});
    switch (key) {
        // Clears the quantity and the unit but leaves the typed end date, which a later call no
        // longer compares because the unit is blank.
        case 5:
            *qty = 0;
            unit[0] = '\0';
            return 0;
        case 7:
            *end = expected;
            return 0;
        default: {
            // getfieldno is called directly because field_number answers 1 for an absent field,
            // which would hide the need to go to the end field instead.
            const int period_no = period_field && *period_field ? getfieldno(period_field) : 0;
            if (period_no > 0) return period_no;
            return field_number(end_field);
        }
    }
}

long time_of_day_secs(const char* text) {
    char t[9] = {};
    std::snprintf(t, sizeof t, "%s", text ? text : "");
    auto two = [&t](int at) {
        long v = 0;
        for (int i = at; i < at + 2; ++i) v = v * 10 + (std::isdigit(static_cast<unsigned char>(t[i])) ? t[i] - '0' : 0);
        return v;
    };
    const long hours = two(0);
    long minutes = 0, seconds = 0;
    // A digit in third place means there are no separators: "093015" is read at 0, 2 and 4 as 9
    // hours, 30 minutes and 15 seconds, or 34215.
    if (std::isdigit(static_cast<unsigned char>(t[2]))) {
        minutes = two(2);
        seconds = two(4);
    } else {
        minutes = two(3);
        if (t[5] != '\0' && !std::isdigit(static_cast<unsigned char>(t[5])) && t[5] != ' ') seconds = two(6);
    }
    return hours * 3600 + minutes * 60 + seconds;
}

long date_from_dmy(int day, int month, int year) {
    if (day < 1 || day > 31) return 0;
    const int full = year < 100 ? fixyear(year) : year;
    // Counts down to a day the month has: 30 February 2005 fails at 30 and 29 and succeeds at 28.
    // A failure at 28 or below is not due to the length of the month, so a month such as 13 ends
    // with 0.
    for (int d = day;; --d) {
        const long n = daynum(full, month, d);
        if (n > 0) return n;
        if (d <= 28) return 0;
    }
}
