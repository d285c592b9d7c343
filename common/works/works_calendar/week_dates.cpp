#include "common/works/works_calendar/week_dates.h"

#include <cstdlib>

#include "platform/base/dates.h"

int year_of_day(long day) {
    int year = 0, month = 0, dom = 0;
    return dayparts(day, year, month, dom) ? year : 0;
}

int day_of_year(long day) {
    int year = 0, month = 0, dom = 0;
    if (!dayparts(day, year, month, dom)) return 0;
    return static_cast<int>(day - daynum(year, 1, 1));
}

int year_of_offset_day(long day1, long day2) { return year_of_day(day2 - day_of_year(day1)); }

int leap_year(int year) { return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 1 : 0; }

namespace {

// The walk of week-years away from the start day's year: the start of the
// week-year reached and the start day's anniversary in its calendar year.
struct week_walk {
    long start;        // first day of the week-year `year`
    long anniversary;  // the start day's calendar date in `year`
    int year;
};

week_walk walk_from(long start_day) { return {start_day, start_day, year_of_day(start_day)}; }

// The calendar year whose 29 February lies after the anniversary and
// before the next one (going forward) or after the previous one and not
// after it (going back).
int leap_day_year(long anniversary, int year, bool forward) {
    int y = 0, month = 0, dom = 0;
    dayparts(anniversary, y, month, dom);
    const bool before_leap_day = month == 1 || (month == 2 && dom < 29);
    if (forward) return before_leap_day ? year : year + 1;
    return before_leap_day ? year - 1 : year;
}

// Steps to the next (or previous) week-year; the weeks of the week-year
// stepped over: forward, the year left; back, the year reached.
int step(week_walk& w, bool forward) {
    const int days = 365 + leap_year(leap_day_year(w.anniversary, w.year, forward));
    if (forward) {
        w.start += 364;
        w.anniversary += days;
        ++w.year;
    } else {
        w.start -= 364;
        w.anniversary -= days;
        --w.year;
    }
    const long apart = w.anniversary > w.start ? w.anniversary - w.start : w.start - w.anniversary;
    if (apart < 7) return 52;
    w.start += forward ? 7 : -7;
    return 53;
}

// The week-year walk moved to `year`, with the weeks of that year.
week_walk walk_to(long start_day, int year, int* weeks) {
    week_walk w = walk_from(start_day);
    if (year < w.year) {
        int n = 52;
        while (w.year > year) n = step(w, false);
        *weeks = n;
        return w;
    }
    while (w.year < year) step(w, true);
    week_walk next = w;
    *weeks = step(next, true);
    return w;
}

}  // namespace

int week_year_weeks(long start_day, int year) {
    int weeks = 52;
    walk_to(start_day, year, &weeks);
    return weeks;
}

void week_and_year(long start_day, long day, int* week_out, int* year_out) {
    week_walk w = walk_from(start_day);
    if (day < start_day) {
        *week_out = 1;
        *year_out = w.year;
        return;
    }
    long week = (day - start_day) / 7 + 1;
    const int last = year_of_day(day);
    for (;;) {
        week_walk next = w;
        const int weeks = step(next, true);
        if (week <= weeks || w.year > last) break;
        week -= weeks;
        w = next;
    }
    *week_out = static_cast<int>(week);
    *year_out = w.year;
}

long week_end_day(long start_day, int week, int year) {
    int weeks = 52;
    const week_walk w = walk_to(start_day, year, &weeks);
    return w.start - 1 + 7L * week;
}

long week_last_day(long start_day, long day) {
    long offset = (day - start_day) % 7;
    if (offset < 0) offset += 7;
    return day - offset + 6;
}

char** block_array_new(int count, size_t size) {
    if (count < 0) return nullptr;
    auto** array = static_cast<char**>(std::calloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(char*)));
    if (!array) return nullptr;
    for (int i = 0; i < count; ++i) {
        array[i] = static_cast<char*>(std::calloc(1, size > 0 ? size : 1));
        if (!array[i]) {
            block_array_free(array, i);
            return nullptr;
        }
    }
    return array;
}

char** block_array_grow(char** array, int count, int more, size_t size) {
    if (!array || count < 0 || more < 0) return nullptr;
    char** added = block_array_new(more, size);
    if (!added) return nullptr;
    auto** grown = static_cast<char**>(std::realloc(array, static_cast<size_t>(count + more > 0 ? count + more : 1) * sizeof(char*)));
    if (!grown) {
        block_array_free(added, more);
        return nullptr;
    }
    for (int i = 0; i < more; ++i) grown[count + i] = added[i];
    std::free(added);
    return grown;
}

int block_array_free(char** array, int count) {
    if (array) {
        for (int i = 0; i < count; ++i) std::free(array[i]);
        std::free(array);
    }
    return -1;
}
