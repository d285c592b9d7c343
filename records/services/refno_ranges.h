// Document reference number ranges: the legal numbering of invoices,
// credit notes, bills of exchange and trade statistics. A range (ceirang.m,
// document type + range code) fixes where the number part of a reference
// starts, its length and its mask; its rows (ceirand.m) are valid from a
// date (optionally to a date) and hold the prefix, the end number, the last
// reference given and the next one to give. Every reference given is
// recorded in cerefa.m. All three tables lie in the directory of CEFILESDD.
//
// A range that cannot give a reference answers 0 and gives nothing: the
// document must stop, never take the previous number again. Failures are
// written as a warning line on the system log ("sys_form", "header").
#pragma once

constexpr int REFNO_TEXT = 22;  // reference and check number buffers

// Gives the next reference of the range for the document date (a
// DD/MM/YY text). 1: reference holds it, check the row's check number, the
// row is updated (under its row lock) and, unless DA0789 or DA0838 is
// installed, the reference is recorded in cerefa.m; 0: nothing given, a
// warning line printed (not when the range itself is missing or
// unreadable); -1: refused because the date lies before the last date
// numbered, under DA0789/DA0838 (nothing written, no log). A numeric number
// part that would outgrow its length, or an alphanumeric one that would
// wrap round to its start, is refused with "numbers_exhausted" (answer 0).
// module is the caller's 2-character module code, text1 (9) and text2 (11)
// its audit texts. errcode holds the status of the last table call.
int refno_allocate(const char* type, const char* range, char* check, const char* module, char* reference,
                   const char* date, const char* text1, const char* text2);

// 1 when the range's rows valid at the date still hold count references;
// otherwise 0 with the pop-up "not_enough_refnos" (found, wanted) and a
// warning line. Changes nothing; reads without locks, so other users'
// allocations may overtake the answer.
int refno_check_count(const char* type, const char* range, const char* date, int count);

// Replaces the working reference of the range row loaded by the last call
// above with the next alphanumeric one: the row's prefix followed by the
// number part advanced along the range's mask (mask_increment with the
// markers of the system key STSNCHAR).
void refno_next_alnum();
// The working reference of the last call (for refno_next_alnum's callers).
const char* refno_working();
