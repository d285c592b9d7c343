// The uses of resource-ledger codes that keep a code from being deleted,
// and three reading aids of resource rows and calendars.
//
// The kind of a code (the caller's number) names the columns it may stand
// in: 3 an analysis code, 5 a period table, 6 a resource group, 8 a unit
// (data/tables/resource_ledger.tbl). Each check scans its table from the
// start under the application "rl"/"check_deletion"; at the first row that
// holds the code in a column of the kind it tells the clerk "code_exists"
// with the table's name and the row's key (without a clerk: the run log)
// and answers 1. A code not used, or of a kind the table does not hold,
// answers 0.
#pragma once

// Timesheets (rlth.m) that are held ('H') or have a blank status: their own
// columns of the kind, and for a kind other than 6 their lines.
int rlth_code_used(const char* code, int kind);
// The lines (rltd.m) of one timesheet: units, analysis codes and period
// tables (kinds 8, 3, 5).
int rltd_code_used(const char* timesheet, const char* code, int kind);
// The integration details (rlid.m) of each integration group (rlig.m):
// the character at position (from 0) of the group's selector text
// (nlmst_code_text) names the pattern digit whose details take codes of
// that position. When the digit already stands before the position the
// code is the second value of the detail, otherwise the first.
int rlid_code_used(const char* code, int position);
// Resources (rlrs.m): either analysis code (3), the period table (5), the
// group (6, code_c) and the unit (8).
int rlrs_code_used(const char* code, int kind);
// Resource types (rlrt.m): either analysis code (3), the group (6) and the
// unit (8).
int rlrt_code_used(const char* code, int kind);
// Rate rows (rlrr.m): the group (6) and the unit (8) of the rate key.
int rlrr_code_used(const char* code, int kind);

// The weekday pattern of a row: its seven day flags (offsets 46, 48, ...,
// 58). A flag '1', '2' or '3' sets out[0], out[1] or out[2] to 10 (20 for
// the fifth and seventh day) and out[3], out[4] or out[5] to the day (0 to
// 6); a later day overrides an earlier one. Outputs of a digit no day has
// are left as they were.
void rl_weekday_flags(const char* row, int out[6]);
// -1 when calendar (the 15-character key of rlcl.m) is blank, or when
// length is at least minimum and the calendar's own length in days reaches
// length; otherwise 0. A calendar not on file sets *state to 4 and writes
// "no_calendar" to the run log.
int rl_calendar_check(const char* calendar, int* state, int length, int minimum);
// -1 when date (DD/MM/YY) lies within one of the three ranges of
// calendars: ranges[2*i] the calendar whose first date starts range i,
// ranges[2*i+1] the one whose last date ends it (blank: open). A range
// whose first calendar is blank or not on file is passed over. Else 0.
int rl_date_in_ranges(const char* date, const char* const ranges[6]);
