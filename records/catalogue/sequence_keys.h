// Sequence keys: numbered series kept as the last number taken in a system
// key of sysdir.m. Taking the next number reads the key's row with lock,
// counts it up, rewrites it and unlocks it, so that two users never get the
// same number. A format key (a pattern such as "INV######") can restrict the
// counting to its first run of '#' positions.
//
// Results of the taking routines: -1 (digit or capital counters) or 1 (the
// counting position was a lower-case letter) when a number was taken and
// stored; 0 when nothing was taken: a key missing, a value or format too
// long for the width, no counting position, a row that stayed locked or a
// rewrite that failed. After 0 the number buffer is empty, so that no
// earlier or unstored number can be used by mistake. Callers test for
// non-zero.
#pragma once

// The process-wide message switch (1 at start; 0 silences the pop-ups of
// these routines, results unchanged): operation 1 sets it to value, 2
// turns it on, any other only answers. The switch after the call.
int seqkey_msgs(int operation, int value);

// Counts text up in place over count positions from position (1-based):
// from the last position towards the first, a digit, lower-case or
// upper-case letter goes to the next of its class ('9', 'z', 'Z' wrap to
// '0', 'a', 'A' and carry left); any other character is passed over with
// the carry. Stops at the first position without carry; a full carry
// leaves the counter wrapped in place (99 gives 00). 0 when no position
// changed, 1 when the last position changed is a lower-case letter, -1
// when it is a digit or a capital.
int seq_increment(char* text, int position, int count);

// Position (1-based) of the first '#' of format and the number of '#'
// directly from there; without '#' the text length + 1 and 0.
void seqfmt_digits(const char* format, int* position, int* length);

// The next number of the sequence key name, width (1 to 31) characters
// left-aligned and blank-padded, into buffer (width + 1 bytes). Waits for
// a locked row one second between tries (none with SLEEP); a run without a
// user gives up after about a minute. Pop-ups "key_not_found",
// "key_too_long" (when the switch is on). errcode: the last table status.
int seqkey_next(const char* name, char* buffer, int width);
// As seqkey_next, counting only the '#' positions of the format key's
// value. Pop-ups "seq_key_not_found" (both names), "format_too_long".
int seqkey_next_fmt(const char* name, const char* format_name, char* buffer, int width);
// Reserves n numbers (n of 1 or less: one): the buffer gets the first, the
// key keeps the last.
int seqkey_next_fmt_n(const char* name, const char* format_name, char* buffer, int width, int n);
// As seqkey_next_fmt on a handle of sysdir.m of its own, in a discrete
// transaction when deferred update lists are in use. While the row is
// locked the pop-up "record_locked" (whatever the switch) paces the
// retries; a run without a user waits instead and gives up after about a
// minute.
int seqkey_next_fmt_tx(const char* name, const char* format_name, char* buffer, int width);
// The number after value in the format key's '#' positions, into out
// (width + 1 bytes), without reading or storing a sequence key. Pop-ups
// "system_key_missing", "format_too_long"; 0 then.
int seqkey_incr_fmt(const char* value, const char* format_name, char* out, int width);

// The next nominal posting group number of a ledger ("sl", "pl", "cb" or
// blank) from the key NLGROUPNO (width 10), or "UNDEFGROUP" when that
// ledger does not post to the nominal ledger; "" when no number could be
// taken. A static text overwritten by the next call.
const char* nl_group_next(const char* ledger);

// Counts the first width characters of the key's value up once in a
// discrete transaction on a handle of sysdir.m of its own and copies the
// first width characters of the value then stored into out (no terminator
// is added; an empty value when nothing was taken). 1 when taken, 0 when a
// status was negative (the key missing, the row stayed locked, the rewrite
// failed). Lock waits as seqkey_next, without pop-ups.
int seqkey_next_value(const char* name, char* out, int width);
