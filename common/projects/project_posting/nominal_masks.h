// Helpers of the project and ledger postings: the later of two ledger
// periods, days between dates, the decimals of the nominal base currency,
// nominal codes built from masks and split into cost centre and account,
// the deletion check of resource codes, and a running counter as text.
#pragma once
#include <cstddef>

// The day number of date a minus that of date b (DD/MM/YY).
long date_diff_days(const char* a, const char* b);
// Decimals of the nominal base currency: mode 1 reads NLBASECURR and its
// currency and keeps the answer; any other mode answers the kept value (2
// before the first load).
int nl_base_decimals(int mode);

// Fills code (size bytes, a text) from value by mask: a blank code is first
// made of '-' to the length of the code structure (NLCODESTR); value is
// taken without its hyphens. The mask is walked position by position while
// value characters remain: an 'X' puts the next value character into the
// code at that position, a mask character equal to the next value
// character uses it up and leaves the code alone, any other is passed
// over. Nothing is written past the code's own length.
void nl_code_from_mask(char* code, size_t size, const char* value, const char* mask);
// The cost centre (the first NLCCSTR-length characters of code) and the
// account (the NLACSTR-length characters after it and one separator),
// each blank-padded to its length, into cost_centre and account (17 bytes
// each).
void nl_code_split(const char* code, char* account, char* cost_centre);
// 0 when mask (size bytes, at most 16 characters without trailing blanks;
// unless any is set it must hold an 'X' and consist of 'X', '*' and '-')
// has as many characters other than '-' as the segment lengths (up to
// five, ended by one not above 0) add up to; the mask is then rewritten
// with a '-' between its segments. -1 otherwise, the mask as it was.
int nl_mask_valid(char* mask, size_t size, const int* lengths, int any);
// A mask of 'X' (or '*') for each position of the segments, with a '-'
// between them, into out (out_size bytes).
void nl_mask_x(const int* lengths, char* out, size_t out_size);
void nl_mask_star(const int* lengths, char* out, size_t out_size);

// The check of one resource table: true when code of kind is used there.
using rl_code_used_fn = bool (*)(const char* code, int kind);
// The resource tables a code may be used in; the resource ledger registers
// its checks.
struct rl_code_checks {
    rl_code_used_fn timesheets;  // rlth
    rl_code_used_fn rlid;
    rl_code_used_fn rlrs;
    rl_code_used_fn rlrt;        // not for kind 5
    rl_code_used_fn rlrr;        // kinds 6 and 8 only
};
void rl_set_code_checks(const rl_code_checks& checks);
// True when the resource code of kind is used in one of the tables, each
// announced by the pop-up "progress" with the table's name. A table whose
// check is not registered cannot be searched: "rl_check_unavailable" is
// shown and the code counts as used.
bool rl_code_in_use(const char* code, int kind);
// 1 when the code may be deleted, 0 when not; the tables are searched only
// when RLCHECKDEL is "YES".
int rl_delete_allowed(const char* code, int kind);

// The next number of a running counter as text ("%ld", a static buffer):
// it starts again at 1 when restart is set or the largest int was reached.
const char* seq_text_next(int restart);
