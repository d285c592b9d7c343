// Period units: a length of time given as a quantity and a unit code
// ("000" unlimited, "001" days, "002" weeks, "003" months, "004" years).
// The unit texts, the check of a typed quantity and unit, the pop-up
// choice of a unit, date arithmetic by units, the period that holds a
// date, the check of an end date against a start and a period, and times
// of day in seconds. Dates are day numbers (0 = no date).
#pragma once

// Flags of period_unit_parse and period_unit_get.
constexpr int PERIOD_QUIET = 1;          // no messages
constexpr int PERIOD_BLANK_OK = 2;       // a blank unit is valid (empty code)
constexpr int PERIOD_UNLIMITED_OK = 4;   // the unlimited unit "000" is valid
constexpr int PERIOD_ZERO_OK = 8;        // a quantity of 0 is valid
constexpr int PERIOD_NEGATIVE_OK = 16;   // a negative quantity is valid

// The text of a unit code "000"-"004"; "" for any other code. errcode is
// not touched.
const char* period_unit_text(const char* code);

// Checks a unit typed as its text (label_key: the message key of the
// field's label, shown in the messages). -1 when valid, with the code
// (3 digits, or "" for a blank unit under PERIOD_BLANK_OK) in code (4
// bytes); 0 after the pop-up "blank_unit", "unlim_unit" or "invalid_unit"
// (none under PERIOD_QUIET).
int period_unit_parse(const char* label_key, const char* text, char* code, int flags);

// Checks a quantity and unit pair typed on the current form (qty_field and
// unit_field: the names of the two fields). 0 when valid, the quantity in
// qty and the code in code (4 bytes); otherwise the number of the field to
// read again (1 when the form has no such field), after its pop-up.
int period_unit_get(const char* qty_field, const char* unit_field, const char* qty_text, double* qty,
                    const char* unit_text, char* code, int flags);

// The pop-up choice of a unit (form "period_units"), the list starting at
// the unlimited unit when include_unlimited is set. -1 when a unit was
// chosen with F9 (its code in code, 4 bytes); 0 when left, code unchanged.
int period_unit_choose(char* code, int include_unlimited);

// The date count units after date (before it for a negative count): days
// and weeks by day numbers, months and years on a two-digit year that
// wraps from 99 to 00. The date itself for a count of 0; 0 for an unknown
// code or a date that cannot be built.
long period_add(long date, int count, const char* unit);

// The period of units_per_period units that holds date, periods counted
// from start moved on by offset_count x offset_length units. 0 with the
// period's first and last day and the number of whole periods before it;
// 1 no date, 2 no start, 3 date before the first period, 4 periods that do
// not advance (outputs then unchanged).
int period_find(long date, long start, int units_per_period, const char* unit, int offset_count,
                int offset_length, long* period_start, long* period_end, int* whole_periods);

// Checks an end date against a start date and a period (quantity and unit
// code, 4 bytes) on the current form; period_field and end_field name the
// two fields. An empty end date takes the expected end. When they differ
// the clerk chooses: F3 re-enter (the answer is the field number to read
// again), F5 blank the period, F7 take the expected end. 0 when settled.
int period_end_check(const char* period_field, const char* end_field, long start, long* end, double* qty,
                     char* unit);

// Seconds since midnight of a time text "HH:MM", "HH:MM:SS" or "HHMMSS".
long time_of_day_secs(const char* text);

// The day number of day/month/year (a two-digit year in the window of the
// runtime, or a whole year); a day 29-31 that does not exist in the month moves back to the
// last day, not below 28. 0 when no valid date results.
long date_from_dmy(int day, int month, int year);
