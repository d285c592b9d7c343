// Sales document numbers: the next free number of a series kept as a
// system key of sysdir.m (the last number given out, "%06d"), per prefix
// where the installation keeps prefixes (OPPREFIX, OPPSTPREFX).
#pragma once

// Series types of GetTranNo.
constexpr int TRAN_DIRECT_INVOICE = 4;
constexpr int TRAN_CREDIT_NOTE = 8;
constexpr int TRAN_ORDER = 16;
constexpr int TRAN_STANDARD_ORDER = 32;
constexpr int TRAN_QUOTATION = 64;
constexpr int TRAN_CR = 512;
// Bytes of the number buffer: 10 characters and NUL.
constexpr int TRAN_NUMBER_SIZE = 11;

// Gives out the next number of the series of type whose document number
// is not a key of the table open on handle (callers pass ophead.m): on
// entry buffer holds the wanted prefix (may be blank), on return the
// 10-character number ("%06d    ", or prefix, number and blanks to 10; a
// credit note is tested as "CN" + number but returned without "CN").
// 0 when given out and written back. -1 after "invalid_tran_type" (nothing
// read), "system_key_missing" with the key (buffer unchanged), a locked
// series the run cannot wait for ("system_key_locked" in the run log after
// about a minute), "numbers_exhausted" when every number of the series is
// taken (nothing written), or a failed write-back. A clerk is asked by
// "system_key_locked" while the series is held by another user. errcode:
// the status of the last table call.
int GetTranNo(int handle, int type, char* buffer);

// Shortens the search for a free number to that many numbers (a value
// outside 1..999998 restores the full cycle of 999999): for tests that
// fill a series.
void tran_series_cycle_set(int numbers);
// How many numbers one cycle of a series gives: the bound of a caller that
// draws again after its write of a drawn number met DUPLICATE.
int tran_series_cycle();

// Told of every number GetTranNo gives out (type and number) before the
// caller writes its document; null for none, the default. Tests use it to
// play another writer taking the number in that gap.
using tran_number_given_fn = void (*)(int type, const char* number);
void tran_set_number_given(tran_number_given_fn fn);
