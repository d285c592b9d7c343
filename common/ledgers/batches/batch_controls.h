// Control functions that ledger postings and purchase invoice registration
// share: the next batch number of a ledger, whether an authoriser may
// approve an invoice of a value, exclusive use of an interest list, range
// order, a check digit and two cached last-number switches.
#pragma once

// Batch numbers are four characters: a prefix and a three-digit number.
constexpr int BATCH_NUMBER = 4;

// Writes the number after batch (4 characters, in and out): below 999 the
// number counts up; after 999 a digit prefix becomes the next digit with
// 000 ('9' becomes 'A' with 001) and a letter prefix the next letter with
// 001. A 'Z' prefix, any other prefix or a number that is not three digits
// has no successor: -1 when written, else 0 with batch unchanged (and the
// pop-up "cant_get_next_batch" with the number when mode is -1).
int batch_number_next(char* batch, int mode);

// -1 when the ledger code is "po" or the system key PO_INSTAL is "YES".
int po_ledger_or_installed(const char* ledger);

// -1 when the authoriser may approve value: checking is off, the ledger is
// not purchasing (po_ledger_or_installed), or the user of pouser.m (file
// 26) may authorise invoices and value is within the limit (both rounded
// at 9 decimals). Otherwise 0, after the pop-up "auth_not_on_file",
// "not_allowed_invs" or "inv_limit_exceeded" with the code unless quiet.
// errcode: the status of the user's read.
int authoriser_check(const char* ledger, const char* authoriser, double value, int checking_on, int quiet);

// -1 when a row of the interest list code (rows keyed from the 3-character
// list code) exists on handle, else 0.
int interest_list_exists(const char* code, int handle);
// -1 when the first row of the list could be read with lock. Otherwise
// any lock taken is released and, with fatal set, the text of
// "not_exclusive" goes to the run log and the program ends with the text
// of "list_not_locked"; without fatal the pop-up "not_exclusive"; 0.
int interest_list_lock(const char* code, int handle, int fatal);

// -1 when either text is blank or from sorts at or before to, else 0.
int range_in_order(const char* from, const char* to);

// The check digit of n: its six digits weighted 7, 3, 1, 7, 3, 1 from the
// left, summed, modulo 10. Negative n or n above 999999 use the last six
// digits of its absolute value.
int check_digit_731(long n);

// 1 when the system key PLLASTINVA (SLLASTCSHA) is missing or blank, else
// 0; asked once per process.
int pl_last_inv_a_unset();
int sl_last_csh_a_unset();
