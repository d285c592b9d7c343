// Dates and times of the runtime.
//
// A day number counts days from 1 January 1800 (day 1); 0 stands for "no
// date". The date text is "DD/MM/YY" (the D8 field format); input also takes
// "DD/MM/YYYY", "D/M/YY" and the undelimited "DDMMYY" and "DDMMYYYY".
// Two-digit years use one window: 00-69 are 20xx, 70-99 are 19xx.
//
// "Today" comes from the system clock, or from the test clock when the
// environment sets VESTRA_TODAY ("YYYYMMDD" or "DD/MM/YYYY") and optionally
// VESTRA_TIME ("HH:MM:SS").
#pragma once
#include <string>
#include <string_view>

// Day number of a date text: 0 for a blank text, negative when invalid.
long datchk(std::string_view text);
// Day number of a date text: -1 when invalid or blank.
long valdat(std::string_view text);
// "DD/MM/YY" of a day number; "" for 0 or a number out of range. A year
// outside the two-digit window (before 1970, after 2069) is written
// "DDMMYYYY", so that datchk reads every text back to its day.
std::string datconv(long day);
// "DD/MM/YYYY" of a day number; "" for 0 or a number out of range.
std::string datconv4(long day);
// Day number of a calendar date; negative when the date does not exist.
long daynum(int year, int month, int day);
// Calendar date of a day number; false when out of range.
bool dayparts(long day, int& year, int& month, int& day_of_month);
// Four-digit year of a year that may have two digits (window 00-69 = 20xx).
int fixyear(int year);
// Day of the week of a day number, 0 = Sunday.
int weekday(long day);

// Sets sysdate and systime from the (test) clock.
void gettime();
// Today's day number from the (test) clock.
long today();
// Effective time: seconds since the epoch from the (test) clock.
long eff_time();
// Seconds of the day of an effective time.
long systimn(long effective);
// Time text of seconds of the day. The picture's first character is the
// separator; a picture with "99" or "Y" after it, or an empty picture, gives
// seconds ("HH:MM:SS"), any other "HH:MM".
std::string numtim(long seconds, std::string_view picture = ":99");
