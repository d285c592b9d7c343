#include "common/works/works_calendar/works_calendar.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/works/works_calendar/week_dates.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/works_calendar.h"

namespace {

constexpr int kDayTable = 58;    // the day table's place in the row
constexpr int kMonthWidth = 32;  // SQL layout: one text a month
constexpr int kRDay = 1;         // native layout: bit of a delivery day
constexpr int kPDay = 2;         // native layout: bit of a production day

struct held_year {
    bool held = false;
    int year = 0;
    mrcals_row row{};
};

held_year& held() {
    static held_year h;
    return h;
}

// MRVERSION as a number, read once for the company open.
int version = -1;

int planning_version() {
    if (version < 0) {
        char value[32] = {};
        const int saved = errcode;
        t_rdsys(-1, "MRVERSION", value, 0, 1);
        errcode = saved;
        version = std::atoi(value);
        if (version < 0) version = 0;
    }
    return version;
}

// The year held and the version are the company's: one opened anew reads
// its own.
void forget_company_calendar() {
    held().held = false;
    version = -1;
}

[[maybe_unused]] const bool forgotten_on_open = (db_on_company_open("calendar", forget_company_calendar), true);

bool calendar_in_use(int calendar_control) { return calendar_control != 0 && planning_version() == 1; }

std::string table_path(const char* directory) {
    std::string path = directory ? directory : "";
    while (!path.empty() && path.back() == ' ') path.pop_back();
    if (!path.empty() && path.back() != '/') path += '/';
    return path + "mrcals.m";
}

// Holds the row of the year, reading it when another year is held. False
// when the year is not on file (nothing is held then).
bool load_year(int year, const char* directory) {
    held_year& h = held();
    if (h.held && h.year == year) return true;
    h.held = false;
    if (year < 1 || year > 9999) return false;
    char key[16];
    char year_text[8];
    std::snprintf(year_text, sizeof year_text, "%4d", year);
    std::snprintf(key, sizeof key, "%-4.4s%-10.10s", year_text, "");
    dbi_handle calendar;
    const std::string path = table_path(directory);
    if (AOpen(path.c_str(), nullptr, 0, calendar.out(), 0, 0) < 0) return false;
    const int handle = calendar.get();
    const int status = ARead(handle, DBI_EQUAL, key, 1, 0, &h.row, sizeof h.row);
    calendar.reset();
    errcode = status;
    if (status < 0) return false;
    h.held = true;
    h.year = year;
    return true;
}

// A place in the held year's day table: the day of the year (own store)
// or the month and day of the month (SQL layout).
struct cal_place {
    int year;
    int index;  // 0 for 1 January
    int month;  // 1 to 12
    int dom;    // 1 to 31
};

cal_place place_of(long day) {
    cal_place p{};
    dayparts(day, p.year, p.month, p.dom);
    p.index = static_cast<int>(day - daynum(p.year, 1, 1));
    return p;
}

const char* month_text(int month) {
    return reinterpret_cast<const char*>(&held().row) + kDayTable + (month - 1) * kMonthWidth;
}

bool sql_day_char(char c) { return c == 'P' || c == 'R' || c == 'B' || c == 'N'; }

// The day's marks as bits (kRDay, kPDay) in either layout.
int marks(const cal_place& p) {
    if (!Ansisql()) {
        int32_t value = 0;
        std::memcpy(&value, reinterpret_cast<const char*>(&held().row) + kDayTable + p.index * 4, 4);
        return value & (kRDay | kPDay);
    }
    switch (month_text(p.month)[p.dom - 1]) {
        case 'P': return kPDay;
        case 'R': return kRDay;
        case 'B': return kPDay | kRDay;
        default: return 0;
    }
}

bool is_p(const cal_place& p) { return (marks(p) & kPDay) != 0; }
bool is_r(const cal_place& p) { return (marks(p) & kRDay) != 0; }

// The last day of the month in the SQL layout: the last column that holds
// a day character; 0 when the month holds none.
int last_sql_day(int month) {
    const char* text = month_text(month);
    for (int col = 31; col >= 1; --col)
        if (sql_day_char(text[col - 1])) return col;
    return 0;
}

// One day back, into the year before at its start (which is then held).
// False when that year is not on file.
bool step_back(cal_place& p, const char* directory) {
    if (!Ansisql()) {
        if (p.index > 0) {
            --p.index;
            return true;
        }
        if (!load_year(p.year - 1, directory)) return false;
        --p.year;
        p.index = 364 + leap_year(p.year);
        return true;
    }
    if (p.dom > 1) {
        --p.dom;
        return true;
    }
    // The last day of an earlier month that holds one; a year without
    // any is passed over like any other.
    for (;;) {
        if (p.month > 1) {
            --p.month;
        } else {
            if (!load_year(p.year - 1, directory)) return false;
            --p.year;
            p.month = 12;
        }
        p.dom = last_sql_day(p.month);
        if (p.dom > 0) return true;
    }
}

// One day forward, into the year after at its end (which is then held).
// False when that year is not on file.
bool step_forward(cal_place& p, const char* directory) {
    if (!Ansisql()) {
        if (p.index < 364 + leap_year(p.year)) {
            ++p.index;
            return true;
        }
        if (!load_year(p.year + 1, directory)) return false;
        ++p.year;
        p.index = 0;
        return true;
    }
    const bool month_ends = p.dom >= 31 || (p.dom >= 28 && !sql_day_char(month_text(p.month)[p.dom]));
    if (!month_ends) {
        ++p.dom;
        return true;
    }
    if (p.month < 12) {
        ++p.month;
    } else {
        if (!load_year(p.year + 1, directory)) return false;
        ++p.year;
        p.month = 1;
    }
    p.dom = 1;
    return true;
}

// The walk of mr_calendar_skip over the held year of *day. False when it
// needs a year that is not on file.
bool calendar_walk(char mode, long* day, long days, const char* directory, long* result) {
    cal_place p = place_of(*day);
    if (mode == 'D') {
        long back = 0;
        while (!is_r(p)) {
            if (!step_back(p, directory)) return false;
            ++back;
        }
        *result = *day - days - back;
        *day -= back;
        return true;
    }
    if (mode == 'M') {
        if (days < 0) return false;
        long steps = 0, p_days = 0;
        for (;;) {
            ++steps;
            if (is_p(p) && ++p_days == days + 1) {
                *result = *day - (steps - 1);
                return true;
            }
            if (!step_back(p, directory)) return false;
        }
    }
    fpopmsg("type_error", mode ? std::string(1, mode) : std::string());
    *result = *day;
    return true;
}

char mode_letter(const char* mode) { return (mode && mode[0] && !mode[1]) ? mode[0] : '\0'; }

std::string year_text(int year) {
    char text[8];
    std::snprintf(text, sizeof text, "%4d", year);
    return text;
}

}  // namespace

long mr_calendar_skip(const char* mode, long* day, long days, int calendar_control, const char* directory) {
    if (!day || *day == 0) return 0;
    if (calendar_in_use(calendar_control) && load_year(year_of_day(*day), directory)) {
        long result = 0;
        if (calendar_walk(mode_letter(mode), day, days, directory, &result)) return result;
    }
    const long result = *day - days;
    return result < 0 ? 0 : result;
}

long mr_working_days_between(const char* mode, long day1, long day2, int calendar_control,
                             const char* directory, int* report) {
    if (mode_letter(mode) != 'M') {
        fpopmsg("type_error", mode ? mode : "");
        return 0;
    }
    const long later = day1 > day2 ? day1 : day2;
    const long between = later - (day1 > day2 ? day2 : day1);
    if (!calendar_in_use(calendar_control)) return between;
    const int year = year_of_day(later);
    if (!load_year(year, directory)) {
        if (report) {
            if (*report != -1) fpopmsg("calendar_missing", year_text(year));
            *report = 0;
        }
        return 0;
    }
    cal_place p = place_of(later);
    long count = 0;
    for (long i = 0; i < between; ++i) {
        if (is_p(p)) ++count;
        if (i + 1 < between && !step_back(p, directory)) return between;
    }
    return count;
}

long mr_days_to_next_r_day(long day, int calendar_control, const char* directory) {
    if (!calendar_in_use(calendar_control) || !load_year(year_of_day(day), directory)) return 0;
    cal_place p = place_of(day);
    long count = 0;
    while (!is_r(p)) {
        if (!step_forward(p, directory)) return 0;
        ++count;
    }
    return count;
}

void mr_calendar_forget() { held().held = false; }
