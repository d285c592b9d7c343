/*
 * Converts between minutes and the text of clock times and durations, and does arithmetic on a day
 * number with a minute of the day. The parsers answer -1 for accepted text and 0 for refused text,
 * and store a result only when they accept. The formatters write into a field of given length,
 * terminator included, and show a value that does not fit as '*'. Small helpers at the end number
 * the fields of a screen and pass on a message key.
 */
#include "common/works/clock_times/clock_times.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/screen/forms.h"
#include "platform/screen/popups.h"

namespace {

// Longer runs of digits than this are no time and no duration; the cap
// keeps the number from overflowing.
constexpr long kNumberCap = 100000000;

// Fills the first length-1 bytes with c and ends the field.
void fill_field(char* buffer, int length, char c) {
    // A field of one byte has room for the terminator only, which the callers have already
    // written.
    if (length < 2) return;
    std::memset(buffer, c, static_cast<size_t>(length - 1));
    buffer[length - 1] = '\0';
}

// Writes text into the field when it fits (true), else the '*' fill.
bool put_fitting(char* buffer, int length, const char* text) {
    if (static_cast<long>(std::strlen(text)) > length - 1) {
        fill_field(buffer, length, '*');
        return false;
    }
    std::memcpy(buffer, text, std::strlen(text) + 1);
    return true;
}

}  // namespace

// Reads "9:30" and "930" alike as 570. Blanks are skipped anywhere, and text without digits or
// colon is an empty time, stored as -1 and accepted.
int time_parse_minutes(std::string_view text, int* minutes) {
    long number = 0;
    long hours = 0;
    bool digits = false, colon = false;
    for (const char c : text) {
        if (c == '\0') break;
        if (c >= '0' && c <= '9') {
            number = number * 10 + (c - '0');
            // Tested after every digit, so the number cannot grow far past the cap however long
            // the text is.
            if (number > kNumberCap) return 0;
            digits = true;
        } else if (c == ':') {
            // The hour is checked here, before it is set aside: a second colon or an hour above 23
            // is refused, so "24:00" is no valid input.
            if (colon || number > 23) return 0;
            colon = true;
            hours = number;
            number = 0;
        } else if (c != ' ') {
            return 0;
        }
    }
    long result;
    if (!digits && !colon) {
        result = -1;
    } else if (colon) {
        if (number > 59) return 0;
        // A side left empty counts as 0 and a single digit is taken as it stands: "9:" is 540 and
        // "9:5" is 545, not 9:50.
        result = hours * 60 + number;
    } else {
        if (number / 100 > 23 || number % 100 > 59) return 0;
        result = (number / 100) * 60 + number % 100;
    }
    if (minutes) *minutes = static_cast<int>(result);
    return -1;
}

// Answers 0 when the field is too short or the value is negative, except for -1, the empty time of
// time_parse_minutes, which becomes blanks.
int minutes_to_clock(char* buffer, int minutes, int length) {
    if (!buffer || length < 1) return 0;
    buffer[0] = '\0';
    // "hh:mm" takes five characters and the terminator.
    if (length < 6) {
        fill_field(buffer, length, '*');
        return 0;
    }
    if (minutes == -1) {
        fill_field(buffer, length, ' ');
        return -1;
    }
    int result = -1;
    int hours = minutes / 60;
    int rest = minutes - hours * 60;
    // Division truncates towards zero, so -5 gives 0 hours and a rest of -5, and -60 gives -1
    // hours and a rest of 0. Both parts therefore need their own test; each such value ends as
    // "00:00" with the answer 0.
    if (rest < 0) {
        rest = 0;
        result = 0;
    }
    if (hours < 0) {
        hours = 0;
        result = 0;
    }
    char text[32];
    // 1440 is still shown as "24:00". Later times wrap and get a '*': 1441 becomes "00:01*" and
    // 1500 "01:00*", which needs a seventh byte.
    if (hours > 24 || (hours == 24 && rest > 0)) {
        if (length < 7) {
            fill_field(buffer, length, '*');
            return 0;
        }
        std::snprintf(text, sizeof text, "%2.2d:%2.2d*", hours == 24 ? 0 : hours % 24, rest);
    } else {
        std::snprintf(text, sizeof text, "%2.2d:%2.2d", hours, rest);
    }
    std::memcpy(buffer, text, std::strlen(text) + 1);
    return result;
}

// Reads "1h30m", "1h30" and "90" as 90. Empty text is 0 minutes here, not a special value, and
// minutes above 59 are allowed: "2h90m" is 210.
int duration_parse_minutes(std::string_view text, int* minutes) {
    long number = 0;
    long hours = 0;
    bool hour_mark = false, minute_mark = false;
    for (const char c : text) {
        if (c == '\0') break;
        if (c >= '0' && c <= '9') {
            number = number * 10 + (c - '0');
            if (number > kNumberCap) return 0;
        } else if (c == 'h' || c == 'H') {
            // Hours must come before minutes and only once; the number read so far becomes the
            // hours and counting starts again.
            if (hour_mark || minute_mark) return 0;
            hour_mark = true;
            hours = number;
            number = 0;
        } else if (c == 'm' || c == 'M') {
            if (minute_mark) return 0;
            minute_mark = true;
        } else if (c != ' ') {
            return 0;
        }
    }
    const long result = hours * 60 + number;
    if (result > kNumberCap) return 0;
    if (minutes) *minutes = static_cast<int>(result);
    return -1;
}

int minutes_to_duration(char* buffer, int minutes, int length) {
    if (!buffer || length < 1) return 0;
    buffer[0] = '\0';
    // Widened before the sign is turned, because the smallest int has no positive counterpart in
    // int.
    const long long value = minutes;
    const long long size = value < 0 ? -value : value;
    char text[40];
    // The sign is written separately, as -5 has 0 hours and would lose it: the result is "-0h 5m".
    // Minutes are padded with a blank, so 65 gives "1h 5m", which duration_parse_minutes reads
    // back as 65.
    std::snprintf(text, sizeof text, value < 0 ? "-%lldh%2lldm" : "%lldh%2lldm", size / 60, size % 60);
    return put_fitting(buffer, length, text) ? -1 : 0;
}

int day_minutes_add(long day, int minute, int delta, long* day_out, int* minute_out) {
    // A delta of 0 returns day and minute untouched, without carrying a minute beyond the day.
    if (delta == 0) {
        *day_out = day;
        *minute_out = minute;
        return 1;
    }
    const long total = static_cast<long>(minute) + delta;
    *day_out = day + total / DAY_MINUTES;
    *minute_out = static_cast<int>(total % DAY_MINUTES);
    return 1;
}

int day_minutes_subtract(long day, int minute, int delta, long* day_out, int* minute_out) {
    if (delta == 0) {
        *day_out = day;
        *minute_out = minute;
        return 1;
    }
    const long total = static_cast<long>(minute) - delta;
    long q = total / DAY_MINUTES;
    long r = total % DAY_MINUTES;
    // The remainder keeps the sign of the total, so a negative one borrows a day: minute 10 less
    // 20 gives -10, which becomes the previous day at DAY_MINUTES - 10.
    if (r < 0) {
        --q;
        r += DAY_MINUTES;
    }
    *day_out = day + q;
    *minute_out = static_cast<int>(r);
    return 1;
}

// The result is negative when the second moment lies before the first.
long day_minutes_between(long day1, int minute1, long day2, int minute2) {
    if (day1 == day2) return static_cast<long>(minute2) - minute1;
    return (day2 - day1) * DAY_MINUTES + minute2 - minute1;
}

int field_list_add(int* counter, std::string_view field_name, int flag, const field_ref& data,
                   std::string_view type) {
    // Counted up before use, so a counter starting at 0 numbers its first field 1 and afterwards
    // holds the number of the last one.
    ++*counter;
    usefield(*counter, field_name, flag, data, type);
    return *counter;
}

int access_list_add(int* counter, std::string_view field_name, int flag, const field_ref& data,
                    std::string_view type) {
    ++*counter;
    AccessScreen(6, *counter, field_name, flag, data, type);
    return *counter;
}

int popup_by_key(std::string_view key) { return fpopmsg(key); }
