// Clock times, durations and moments of the works side, and the numbered
// field lists of its screens.
//
// A clock time is a count of minutes after midnight, -1 when none is given
// (a blank field); its text is "HH:MM". A duration is a count of minutes,
// possibly negative; its text is "NhMm" ("1h30m", "-1h 5m"). A moment is a
// day number and a minute of that day (0 to 1439).
//
// None of these calls touches errcode.
#pragma once
#include <string_view>

#include "platform/base/form_fields.h"

constexpr int DAY_MINUTES = 1440;

// Parses a clock time: "HH:MM" (hours at most 23, minutes at most 59; "12:"
// is 12:00), or digits read as HHMM ("930" is 9:30, "5" is 0:05); blanks are
// skipped anywhere. A blank text gives -1 (no time). -1 (true) when valid,
// with the minutes in *minutes; 0 (false) when not, *minutes unchanged.
int time_parse_minutes(std::string_view text, int* minutes);

// Writes the clock time of minutes into buffer, a field of length bytes
// with its NUL: "HH:MM"; a time of the next day (past 24:00) as the hour of
// that day followed by '*' (needs 7 bytes); 1440 shows as "24:00"; -1 as
// blanks. A field below 6 bytes, or below 7 for a next-day time, is filled
// with '*' (nothing at 0 or 1 bytes). -1 (true) when the value is shown as
// it is; 0 (false) when the field was too short or a negative hour or
// minute was shown as 0.
int minutes_to_clock(char* buffer, int minutes, int length);

// Parses a duration: hours before an 'h' (once, before any 'm'), minutes
// after it or alone, an optional 'm' (once); blanks are skipped. The
// minutes are not limited to 59 ("1h75m" is 135; "90" is 90). -1 (true)
// with the minutes in *minutes when valid; 0 (false), *minutes unchanged,
// when not.
int duration_parse_minutes(std::string_view text, int* minutes);

// Writes a duration as "%dh%2dm" ("-" first for a negative one) into
// buffer, a field of length bytes with its NUL. -1 (true) when it fits; 0
// (false) with the field filled with '*' when it does not.
int minutes_to_duration(char* buffer, int minutes, int length);

// Moves the moment (day, minute) forwards by delta minutes into *day_out,
// *minute_out. A negative result minute is left as it is: moving back is
// the work of day_minutes_subtract. Always 1.
int day_minutes_add(long day, int minute, int delta, long* day_out, int* minute_out);
// Moves the moment back by delta minutes, borrowing whole days, so that
// the minute stays 0 to 1439. Always 1.
int day_minutes_subtract(long day, int minute, int delta, long* day_out, int* minute_out);
// The minutes from the first moment to the second (negative when the
// second lies before).
long day_minutes_between(long day1, int minute1, long day2, int minute2);

// Counts the field on (*counter + 1) and binds data to the field name
// (element flag, 0 for a plain field) of the current form under that
// number, with the field type text (such as "S3"); "" keeps the form's.
// The new counter value.
int field_list_add(int* counter, std::string_view field_name, int flag, const field_ref& data,
                   std::string_view type);
// The same through the screen runtime's field access, showing the value
// at once. The new counter value.
int access_list_add(int* counter, std::string_view field_name, int flag, const field_ref& data,
                    std::string_view type);

// Shows the pop-up of the message key without arguments; the key that
// answered it.
int popup_by_key(std::string_view key);
