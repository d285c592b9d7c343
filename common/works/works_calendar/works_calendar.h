// The works calendar: per calendar year (mrcals.m, opened by path in the
// directory the caller passes, normally that of MRFILESDD), which days are
// production days (P) and which delivery days (R). Planning counts lead
// times over it when calendar control is on and the planning generation
// (system key MRVERSION) is 1; otherwise days are plain days.
//
// One calendar year is held in memory from its first use until another
// year is read, mr_calendar_forget is called or a company is opened;
// MRVERSION is read once for the company open.
#pragma once

// The day `days` production days before *day (mode "M": the production
// day that lies that many production days before the last production day
// at or before *day), or (mode "D") the lead time counted back from the
// last delivery day at or before *day, which then moves *day back to that
// delivery day. A walk that needs a year that is not on file gives *day
// less the lead time instead (0 when that is negative), as does a call
// without calendar control. Any other mode shows "type_error" and gives
// *day. 0 for day 0.
long mr_calendar_skip(const char* mode, long* day, long days, int calendar_control, const char* directory);

// The production days among the days after the earlier and up to the
// later of the two days (mode "M"; any other shows "type_error" and gives
// 0). Without calendar control: the days between. When the later day's
// year is not on file: "calendar_missing" with the year (unless *report is
// -1; a null report is quiet), *report set to 0, and 0; when an earlier
// year is missing on the way: the days between.
long mr_working_days_between(const char* mode, long day1, long day2, int calendar_control,
                             const char* directory, int* report);

// The number of days from day onwards before the next delivery day (0 when
// day is one). 0 without calendar control, or when a year on the way is
// not on file.
long mr_days_to_next_r_day(long day, int calendar_control, const char* directory);

// Drops the year held in memory, so that the next call reads the table.
void mr_calendar_forget();
