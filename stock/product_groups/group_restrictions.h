// The form that maintains the restrictions of one product group code:
// whether it may stand in all group letters and in each of A to F.
#pragma once

// Runs the form "group_restrictions" (application st/st_pg_restrict; the
// caller's application comes back afterwards) for the code's row of
// stpgres.m. F9 stores the flags: a new row is written, an existing one
// rewritten; all groups "Y" with a group "N", or all groups "N" with
// every group "Y", is refused ("invalid_combination"); no flag "Y" at all
// erases an existing row, so that the code falls back to the rule of
// STPGRSTRCT. Flags other than Y, N or blank are refused ("yes_or_no").
// F1 leaves without change. 1 when F9 stored or erased the row, 0
// otherwise. errcode: the last table status.
int pg_restrict_maint(const char* code);
