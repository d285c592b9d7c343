// Look-ups of the vote-ledger interface and of mapped posting codes: bank
// codes per company, the vote-ledger VAT methods and VAT control account,
// the cash-book bank of an account, the mapping of a nominal code through
// the mapping plan, and the start date of a ledger period.
//
// Texts answered lie in static buffers that the next call overwrites.
#pragma once

// The vote-ledger bank code (16 characters) of a company (VLBANK and the
// company's two characters); null when the company is null or blank or
// the key is missing.
const char* vl_bank_code(const char* company);
// The bank code for supplier payments (VLSPBANK + company) when supplier
// is set, for receipts (VLSRBANK + company) otherwise; vl_bank_code of the
// company when that key is missing.
const char* vl_sp_bank_code(const char* company, int supplier);

// The first (which 0) or second (which 1) vote-ledger VAT method of a VAT
// code, as its character: from vlvat.m in VLFILESDD, or, for a code not
// there, the first or second character of VLVATMETH. VLVATMETH and the row
// of the last code asked are kept until a company is opened.
char vl_vat_methods(int which, const char* vat_code);
// The same as a number (the digit's value).
int vl_vat_method1(const char* vat_code);
int vl_vat_method2(const char* vat_code);

// The handle of the vote ledger's own system-key table (sysdir.m in
// VLFILESDD), opened with mode; negative when it cannot be opened.
int vl_sysdir_open(int mode);
// The vote ledger's VAT control account for a one-character code:
// VLVATCONT followed by the code, else VLVATCONT, else blank; "%-16.16s".
const char* vl_vat_control(const char* code);

// 1 and the two-character bank code (3 bytes) whose CBBANK key holds
// account; 0 when none does.
int cb_bank_of_account(const char* account, char* bank);

// The mapped code (17 characters) of a nominal code through the mapping
// plan VLMAPPLAN, code VLMAPCODE and company VLMAPCOMP: its gclist.m row,
// else the default of the mapping (gcmaph.m), else blank. The three keys,
// the code asked last and its answer are kept until a company is opened.
// While gclist.m is held by another user a
// user is asked to try again ("file_in_use"); a run without a user tries
// a second apart for about a minute, then writes "gcmap_locked" to the run
// log and answers blank.
const char* vl_gcmap_code(const char* nominal_code);

// The start date (DD/MM/YY, 9 bytes) of the period given as four
// characters, two of the year and two of the period ("0203"), in the
// calendar of FINPERCAL. The calendar's answer.
int finper_date(const char* year_period, char* date);

// The later of two periods YYPP (a or b itself), compared by their start
// dates in the FINPERCAL calendar; b when both start on the same day.
const char* period_later(const char* a, const char* b);
