/*
 * Converts between calendar dates, date texts and day numbers, and supplies the current day and
 * time. daynum and dayparts check the range and shift by kOrigin between the internal count and
 * the one where 01/01/1800 is day 1; the text functions go through them. gettime, today and
 * eff_time each take a new reading from now(), which looks at the environment on every call.
 * gettime leaves its result in the shared buffers sysdate and systime, which keep their text until
 * it is called again.
 */
#include "platform/base/dates.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/base/env.h"
#include "platform/base/globals.h"

namespace {

// Days from 0000-03-01 of the proleptic Gregorian calendar (civil algorithm).
long civil_days(long y, int m, int d) {
    // January and February are counted with the year before, so that a leap day is the last day of
    // its counted year: 29/02/2024 falls in year 2023 with doy 337 + 28 = 365.
    y -= m <= 2;
    // Division truncates towards zero; taking off 399 first makes a negative year round down to
    // its 400-year era.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // With months numbered from March as 0, (153 * month + 2) / 5 gives the days before the month:
    // 0, 31, 61 for March, April and May.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

// The inverse of civil_days: it splits off the era of 146097 days, then the year, then the month
// counted from March.
void civil_from_days(long z, long& y, int& m, int& d) {
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // The corrections take out the leap days so that a cycle's last day stays in its own year: for
    // doe 146096 it is (146096 - 100 + 4 - 1) / 365 = 399, not 400.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Undoes the shift of civil_days: January and February belong to the next calendar year.
    y = yoe + era * 400 + (m <= 2);
}

const long kOrigin = civil_days(1800, 1, 1) - 1;  // so that 01/01/1800 is day 1
constexpr int kMaxYear = 9999;

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; daynum tests the month before it calls this.
int month_days(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

// Reads up to max digits; false when none.
bool read_digits(std::string_view s, size_t& i, size_t max, int& out, size_t& count) {
    out = 0;
    count = 0;
    // i stops after the last digit taken. With max 2, "161/" leaves i on the third digit, where
    // the caller's test for a separator fails.
    while (i < s.size() && count < max && std::isdigit(static_cast<unsigned char>(s[i]))) {
        out = out * 10 + (s[i] - '0');
        ++i;
        ++count;
    }
    return count > 0;
}

struct clock_now {
    long day;
    long seconds;  // of the day
};

// Starts from the system's local time and replaces the day and the time separately, so one may be
// fixed without the other. A test value that does not parse leaves the system's value in place.
clock_now now() {
    clock_now c{};
    const std::string fixed_day = env_text("VESTRA_TODAY");
    const std::string fixed_time = env_text("VESTRA_TIME");
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    c.day = daynum(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    c.seconds = tm.tm_hour * 3600L + tm.tm_min * 60L + tm.tm_sec;
    if (!fixed_day.empty()) {
        long d = -1;
        // Eight characters without a slash are cut as year, month and day: "20261216" gives 2026,
        // 12, 16.
        if (fixed_day.size() == 8 && fixed_day.find('/') == std::string::npos) {
            d = daynum(std::atoi(fixed_day.substr(0, 4).c_str()),
                       std::atoi(fixed_day.substr(4, 2).c_str()),
                       std::atoi(fixed_day.substr(6, 2).c_str()));
        } else {
            d = valdat(fixed_day);
        }
        if (d > 0) c.day = d;
    }
    if (!fixed_time.empty()) {
        int h = 0, m = 0, s = 0;
        // Two parts are enough: "09:05" leaves s at 0 and gives 32700 seconds.
        if (std::sscanf(fixed_time.c_str(), "%d:%d:%d", &h, &m, &s) >= 2 && h >= 0 && h < 24 &&
            m >= 0 && m < 60 && s >= 0 && s < 60)
            c.seconds = h * 3600L + m * 60L + s;
    }
    return c;
}

}  // namespace

int fixyear(int year) {
    if (year < 0) return year;
    if (year < 70) return 2000 + year;
    if (year < 100) return 1900 + year;
    return year;
}

long daynum(int year, int month, int day) {
    // The tests run left to right, so month_days sees a month already known to be valid.
    if (year < 1800 || year > kMaxYear || month < 1 || month > 12 || day < 1 ||
        day > month_days(year, month))
        return -1;
    return civil_days(year, month, day) - kOrigin;
}

bool dayparts(long day, int& year, int& month, int& day_of_month) {
    if (day <= 0 || day > daynum(kMaxYear, 12, 31)) return false;
    long y = 0;
    civil_from_days(day + kOrigin, y, month, day_of_month);
    year = static_cast<int>(y);
    return true;
}

// Strips blanks and NULs from both ends, splits the text into day, month and year, and leaves it
// to daynum to decide whether the date exists. As a valid date is at least day 1, 0 remains free
// for a blank text.
long datchk(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\0')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\0')) --e;
    std::string_view s = text.substr(b, e - b);
    if (s.empty()) return 0;

    int d = 0, m = 0, y = 0;
    size_t i = 0, n = 0;
    if (s.find('/') == std::string_view::npos && s.find('.') == std::string_view::npos &&
        s.find('-') == std::string_view::npos) {
        // Undelimited: DDMMYY or DDMMYYYY.
        if (s.size() != 6 && s.size() != 8) return -1;
        for (char c : s)
            if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
        d = (s[0] - '0') * 10 + (s[1] - '0');
        m = (s[2] - '0') * 10 + (s[3] - '0');
        y = std::atoi(std::string(s.substr(4)).c_str());
        if (s.size() == 6) y = fixyear(y);
    } else {
        // The first separator found must also be the second, so "16-12/26" is refused.
        const char sep = s[s.find_first_of("/.-")];
        if (!read_digits(s, i, 2, d, n) || i >= s.size() || s[i] != sep) return -1;
        ++i;
        if (!read_digits(s, i, 2, m, n) || i >= s.size() || s[i] != sep) return -1;
        ++i;
        if (!read_digits(s, i, 4, y, n) || i != s.size()) return -1;
        // The number of digits decides, not the value: "26" goes through the window to 2026, while
        // "0026" stays year 26, which daynum refuses.
        if (n == 1 || n == 3) return -1;
        if (n == 2) y = fixyear(y);
    }
    const long day = daynum(y, m, d);
    return day > 0 ? day : -1;
}

long valdat(std::string_view text) {
    const long d = datchk(text);
    return d > 0 ? d : -1;
}

// Tries whether fixyear would restore the year from its last two digits: 1970 gives 70 and back
// 1970, so the short form is used; 2070 gives 70 but back 1970, so the text is "01012070".
std::string datconv(long day) {
    int y = 0, m = 0, d = 0;
    if (!dayparts(day, y, m, d)) return "";
    char buf[16];
    // A year the two-digit window would read in another century keeps its
    // four digits, in the same eight characters.
    if (fixyear(y % 100) != y)
        std::snprintf(buf, sizeof buf, "%02d%02d%04d", d, m, y);
    else
        std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", d, m, y % 100);
    return buf;
}

std::string datconv4(long day) {
    int y = 0, m = 0, d = 0;
    if (!dayparts(day, y, m, d)) return "";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y);
    return buf;
}

// Day 1 gives (0 + 7 + 3) % 7 = 3. Adding 7 keeps the remainder from going negative for day
// numbers below 1.
int weekday(long day) {
    // 01/01/1800 was a Wednesday.
    return static_cast<int>(((day - 1) % 7 + 7 + 3) % 7);
}

namespace {

// "HH:MM:SS" (or with another separator) of seconds since midnight, 0 to
// 86399: every part has two digits, so the text is 8 characters long.
void clock_text(char* out, size_t size, long seconds, char sep, bool with_seconds) {
    const auto s = static_cast<unsigned long>(std::clamp(seconds, 0L, 86399L));
    if (with_seconds)
        std::snprintf(out, size, "%02lu%c%02lu%c%02lu", s / 3600 % 24, sep, s / 60 % 60, sep, s % 60);
    else
        std::snprintf(out, size, "%02lu%c%02lu", s / 3600 % 24, sep, s / 60 % 60);
}

}  // namespace

void gettime() {
    // One reading serves both texts, so the date and the time cannot fall on different sides of
    // midnight.
    const clock_now c = now();
    const std::string d = datconv(c.day);
    std::snprintf(sysdate, sizeof sysdate, "%s", d.c_str());
    // A leap second shows as the last second of the day.
    clock_text(systime, sizeof systime, c.seconds, ':', true);
}

long today() { return now().day; }

// Day and seconds both come from the local clock, with no time zone taken off, so systimn of the
// result gives the local seconds of the day back.
long eff_time() {
    const clock_now c = now();
    // Seconds since 1970-01-01 of the (test) clock's day and time.
    const long epoch_day = daynum(1970, 1, 1);
    return (c.day - epoch_day) * 86400L + c.seconds;
}

long systimn(long effective) {
    // The remainder of a negative number is negative or 0: -1 becomes 86399, the last second of
    // the day before.
    long s = effective % 86400L;
    return s < 0 ? s + 86400L : s;
}

// The seconds are first reduced to one day by systimn, so 86405 shows as 00:00:05 and does not
// reach the clamp of clock_text.
std::string numtim(long seconds, std::string_view picture) {
    const char sep = picture.empty() ? ':' : picture[0];
    const bool with_seconds =
        picture.empty() || picture.find("99") != std::string_view::npos ||
        picture.find('Y') != std::string_view::npos;
    char buf[16];
    clock_text(buf, sizeof buf, systimn(seconds), sep, with_seconds);
    return buf;
}
