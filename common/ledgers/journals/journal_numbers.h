// Journal numbers and the journal register. A journal number is ten
// characters: nine digits with leading zeros and a trailing blank
// ("000000012 "). NLLASTJRN in sysdir.m holds the last one issued and is the
// lock of the series; the register nljreg.m keeps, per number, what became
// of it: 'G' generated, 'U' unposted, 'P' posted, 'A' abandoned, 'D' deleted.
//
// The journal company hold lets the journal routines work on the tables of
// another company while it is held.
#pragma once

constexpr int NLJRN_NUMBER_SIZE = 11;  // ten characters and a NUL
constexpr double NLJRN_NUMBER_LAST = 999999999.0;

// The journal company hold. Operation 1 holds the first 8 characters of
// value, 2 releases the hold (value unused), 3 copies the held code into
// value (9 bytes) and answers -1, or answers 0 leaving value as it was
// when nothing is held. Operations 1 and 2 answer -1, any other 0.
int nl_hold_value(char* value, int operation);

// The ten-character form of number n into out (11 bytes): "%9.0f " with the
// blanks of the first nine characters made '0'.
void nl_jrn_number_format(double n, char* out);

// Issues the next free journal number into number (11 bytes): NLLASTJRN is
// read with lock and stepped (999999999 steps to 1) past every number that
// journal_handle (an open nljrn.m) or the register already holds, stored
// back, and the number registered 'G' (generated non-zero) or 'U'. -1 on
// success; 0 when NLLASTJRN is missing ("key_not_found"), stays held by
// another user past the wait ("key_locked" with no clerk to pace it), no
// number of the whole cycle is free ("numbers_exhausted": nothing
// written) or the key cannot be rewritten. errcode: the last table status.
int nl_jrn_next_number(char* number, int journal_handle, int generated);

// nl_jrn_next_number with generated 0, for journals created from posting
// data: 0 on success, -1 on failure.
int nl_jrn_number_take(char* number, int journal_handle);

// -1 when the register (open handle of nljreg.m) holds a row for number
// (its first ten characters), else 0. errcode is kept.
int nl_jrn_exists(const char* number, int register_handle);

// Records status (one of G U P A D; any other gives an empty status and
// text) for number in the register: rewrites its row or writes a new one.
// 'U' is recorded only while NLSEQJRN is "YES". The status of the write
// (0 or more when recorded or skipped), also left in errcode; callers may
// ignore it.
int nl_jrn_register_set(const char* number, int register_handle, char status);

// The held company's code, or "" (for the journal routines' own opens).
const char* nl_jrn_held_company();
