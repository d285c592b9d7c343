// Our references: the numbers that purchase ledger documents raised from
// the purchasing side carry (supplier invoices, and supplier credits for
// debit notes). A series lives in two system keys, the last number and
// its format mask, first in the purchase order company's sysdir.m and,
// when that company has none, in the purchase ledger company's. A number
// that a purchase ledger item, a purchase ledger transaction or a
// purchase invoice already carries is passed over.
#pragma once

// Length of a reference: 10 characters.
constexpr int OURREF_LENGTH = 10;

// The next free reference of the kind ('I' invoice, any other letter a
// credit) into out (at least OURREF_LENGTH + 1 bytes), taken from the
// purchase order keys (POLASTOURI/POOURIFORM, POLASTOURC/POOURCFORM)
// through po_sysdir, else from the purchase ledger keys (PLLASTOURI ...)
// through pl_sysdir. Every number passed over is stored on the way.
//   -1 a reference was taken and stored;
//    0 no series (out blank), or every number of the series is in use
//      ("numbers_exhausted" with the last-number key; the key then holds
//      the value it had, the cycle having come round to it);
//    1 the format is longer than 10 characters (out holds the last number
//      unchanged, nothing stored).
int ourref_next(int po_sysdir, int pl_sysdir, char* out, char kind);

// Counts the series of last_key on by the '#' positions of the mask in
// format_key, stores it and gives it in out (at most max_length
// characters, out holds max_length + 1 bytes). -1 taken and stored; 0
// when a key is missing, nothing could be counted or the store failed
// ("key_not_updated"); 1 when the mask is too long ("format_too_long").
int ourref_take(int sysdir, const char* last_key, const char* format_key, char* out, int max_length);

// 0 when reference is carried by a purchase ledger item (plitem.m key 4),
// a purchase ledger transaction (plinv.m key 4) or a purchase invoice
// (poinvh.m key 2), -1 when it is free. The tables are found through the
// PLFILESDD and POFILESDD keys of the two handles and closed again.
int ourref_in_use(int po_sysdir, int pl_sysdir, const char* reference);

// Writes value into the system key under its row lock (a held row: the
// pop-up "record_locked" with the key name, then read again). -1 stored,
// 0 not (the key missing or the rewrite failed).
int ourref_store(int sysdir, const char* key, const char* value);
