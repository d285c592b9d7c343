// The financial calendar: the periods of the calendars of cecaldr.m (file
// 296) with their start dates, and the questions the ledgers ask of it —
// the period of a date, the start and end of a period, the last period of
// a year, the period after a given one, the dates of a module's current
// period — and the browse of a calendar's periods.
//
// Dates are texts DD/MM/YY; periods and years are two-character texts
// ("05", "11") and the outputs for them take 3 bytes. A blank calendar
// code means the calendar named by the system key FINPERCAL. The routines
// that open the calendar themselves find it in the directory of CEFILESDD;
// each keeps the two keys from its first successful read (a key that
// cannot be read makes the answer 0 and is asked again next time).
// Answers: -1 found, 0 not found.
#pragma once
#include <cstddef>

// The period and year of a date in calendar (through file 296, slot 1).
// A repeated question for the same calendar and date is answered from the
// last answer without reading.
int cal_period_of_date(const char* date, char* period, char* year, const char* calendar);
int cal_period_of(const char* date, char* period, char* year);
// The same on an open handle of cecaldr.m with a calendar code.
int cal_period_of_date_h(const char* date, char* period, char* year, const char* calendar, int handle);

// The start date (9 bytes) of a period; a period beyond the last of its
// year rolls into the following years (period 14 of a 12-period year is
// period 2 of the next).
int cal_period_start(const char* period, const char* year, char* start, const char* calendar);
int cal_period_start_dflt(const char* period, const char* year, char* start);
int cal_period_start_h(const char* period, const char* year, char* start, const char* calendar, int handle);
// The start date of a period in the module's current year (system key
// <module>YEAR), in the default or the given calendar.
int cal_module_period_start(const char* period, char* start, const char* module);
int cal_module_period_start_cal(const char* period, char* start, const char* calendar, const char* module);
// The end date of a period (the day before the next period starts; ""
// when that is day 1): -1 when the period and a following one exist.
int cal_period_end_h(const char* period, const char* year, char* end, const char* calendar, int handle);

// The last period of a year (of the latest earlier year that has periods
// when that year has none).
int cal_last_period(const char* year, char* period, const char* calendar);
int cal_last_period_dflt(const char* year, char* period);
int cal_last_period_h(const char* year, char* period, const char* calendar, int handle);

// The period after a given one: year first, then period.
int cal_next_period(const char* period, const char* year, char* next_year, char* next_period, const char* calendar);
int cal_next_period_dflt(const char* period, const char* year, char* next_year, char* next_period);
int cal_next_period_h(const char* period, const char* year, char* next_year, char* next_period,
                      const char* calendar, int handle);

// The module's current period (<module>PERIOD) with its start and end
// dates and their day numbers, through the sysdir.m handle (-1: the
// current company's). The year is <module>YEAR, else PLYEAR for PO, SLYEAR
// for OP and NLYEAR for any other module. Without the INTPHASE switch the
// runtime's getper answers. 0; a calendar that cannot answer ends the
// program ("no_year", "calendar_file_error", "per_start_error",
// "next_per_year_error", "next_per_start_error", "period_start_invalid",
// "period_end_invalid").
int cal_getper(int handle, const char* module, char* period, char* start, char* end, long* start_day,
               long* end_day);

// Browses the periods of a calendar, from the period (YYPP) given when it
// is not blank; true when one was chosen with F9, its YYPP then in period
// (5 bytes).
bool cal_browse(const char* calendar, char* period);

// Reads CEFILESDD into directory and FINPERCAL into calendar (32 bytes
// each): -1 when both were read; a missing key leaves its output as it was.
int cal_load_keys(char* directory, char* calendar);
// YYYYMMDD (9 bytes) of a date DD/MM/YY, its year through the two-digit
// window.
void cal_date_key(const char* date, char* out);
// DD/MM/YY (9 bytes) of a YYYYMMDD text.
void cal_key_date(char* out, const char* key);
// The date of a browse row (YYYYMMDD from its eighth character) as
// DD/MM/YYYY into out (size bytes); a column routine of the browse. 0.
int cal_date_format(char* out, size_t size, const char* row);
// The time of day as HH:MM:SS (9 bytes).
void time_now_text(char* out);
