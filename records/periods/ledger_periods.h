// Ledger periods, date texts and years: the shared period type, the
// two-digit year rule, comparing and converting periods and dates, and
// the batch dates that a posting run lets the user move (the checks of
// typed periods are in common/ledgers/periods/period_checks.h).
//
// A period is written YYPP (two-digit year and period) as stored and
// typed, and YYYYPP for ordering. Date texts are DD/MM/YY. Two-digit years
// follow the runtime's window: 00-69 are 20xx, 70-99 are 19xx.
#pragma once
#include <cstddef>
#include <cstdint>

// A period of a financial year.
struct ledger_period {
    char year[3];    // two digits
    char period[3];  // 01 to the last period of the year
};

// What the dates dialog of a batch run answers, read by the batch.
struct batch_dates {
    char change[2];          // "Y" or "N" (either case): move the batch's dates
    char period[4];          // the new period as typed (two characters)
    char year[4];            // the new year as typed (two digits)
    char new_date[9];        // the new effective date, DD/MM/YY
    char eff_period[4];      // the period of the new date in the calendar
    char eff_year[4];        // the year of the new date in the calendar
    int32_t period_number;   // numeric value of period
    int32_t year_number;     // numeric value of year
    int32_t year_full;       // year_fix of year_number
};
static_assert(sizeof(batch_dates) == 40, "the batch dates record is 40 bytes");

// The year completed to four digits (two digits through the window).
int year_fix(int year);
// The order of two YYPP periods compared as YYYYPP: negative, 0 or
// positive. A blank first period is the lowest possible, a blank second
// one the highest.
int period_compare(const char* a, const char* b);
// The YYYYPP text of a YYPP period ("%04.4d%-2.2s"), in one static
// buffer overwritten by the next call.
const char* period_yyyypp(const char* period);
// -1, 0 or 1 as date a lies before, on or after date b (day numbers).
int date_order(const char* a, const char* b);
// (a + b) modulo 100, never negative.
int year_mod100(int a, int b);
// The day of the week of a date: (day number + 2) modulo 7 as the runtime
// counts days, 0 for Sunday.
int day_of_week(const char* date);
// "DD <month name> YY" (month names from messages mon_01 to mon_12) into
// out (size bytes).
void date_with_month_name(char* out, size_t size, const char* date);
// "YYYYMMDD" of a DD/MM/YY date into out (9 bytes).
void date_yyyymmdd(char* out, const char* date);

// When the given period (and four-digit year) lies before the record's
// new period: -1 with the record's effective period, year and new date
// copied over period (3 bytes), year (5 bytes) and date (9 bytes); else 0
// and nothing changed.
int batch_dates_apply(char* date, char* period, char* year, const batch_dates* record);
