// Numbering by format mask: a series of numbers whose last one is kept in
// a system key and whose successor is counted position by position under
// a mask ('@' counts letters, '#' digits, any other mask character stands
// still; the counting step is mask_increment of the record layer). The
// numbered keys of the generic maintenance screen take their
// numbers this way, and so do the ledgers' and purchasing's series.
#pragma once

// Table choices of mask_next_number besides a handle of the caller.
constexpr int MASK_NO_TABLE = -1;
constexpr int MASK_SCHEDULES = -2;  // posched.m in the directory of POFILESDD

// Takes the next number of the series kept in system key counter: the
// mask from system key mask_key ("######" when it is not named, missing
// or blank; laid over the number from the right), the mask letters from
// letters_key (only read with a mask key; "@#" otherwise). The counter row
// is read with lock, waiting one second between tries while another user
// holds it (no pause under SLEEP; a run without a user gives up after
// about a minute with a run-log line, and no number is taken), the number
// advanced while the chosen table already holds it under key 1, and
// stored back ("%-30.30s") into the counter. number receives it (at least
// 31 bytes). table: a handle, or MASK_NO_TABLE, MASK_SCHEDULES; under the
// shared-lock switch (master database or project DA0651) any other choice
// checks poreq.m and the step runs in one discrete transaction. 1 when a
// number was taken; 0 when the counter is missing (no message), held too
// long, or every number of the mask is taken ("no_more_numbers" with the
// counter's name, counter unchanged).
int mask_next_number(const char* counter, const char* mask_key, const char* letters_key, char* number, int table);
