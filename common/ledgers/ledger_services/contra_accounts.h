// Contra accounts: the control, discount, exchange-difference and other
// accounts of a ledger's transactions, kept in cecont.m by the ledger
// letter ('R' sales, 'P' purchase, 'I' inter-entity) and up to three
// three-character codes of the transaction. The ledger's contra method
// (SLCONTMETH, PLCONTMETH, IECONTMETH: 0 to 6, anything else 0) says which
// codes take part in the key; the row with all three codes blank is the
// ledger's default.
#pragma once

struct cecont_row;
struct cecont_x;

// Reads the contra row for the ledger and codes through handle (an open
// cecont.m) into row; ext, when given, receives the extension accounts.
// A missing row falls back to the ledger's default row. The extension
// accounts count when ext is given and project DA0331 is installed outside
// the vote ledger; they must then all four be set. check "C" (without
// extension accounts) asks for an exchange-difference account. -1 when a
// usable row was found, else 0 (row and ext cleared). errcode: the status
// of the last read.
int contra_read(const char* ledger, const char* code1, const char* code2, const char* code3, cecont_row* row,
                cecont_x* ext, int handle, const char* check);
// contra_read without extension accounts and without check.
int contra_read_plain(const char* ledger, const char* code1, const char* code2, const char* code3, cecont_row* row,
                      int handle);
// contra_read through the cecont.m handle of slot 1, without check.
int contra_row(const char* ledger, const char* code1, const char* code2, const char* code3, cecont_row* row,
               cecont_x* ext);

// Copies the account called name of the contra row into account (17
// bytes): "CA" control, "ASD" allowed discount, "USD" other discount,
// "ED" exchange difference, "IC", "JA", and with project DA0417 "UC", "AC"
// and "DC" of the extension. -1 when the row was found (the account left
// as it was for any other name), else 0.
int contra_code_get(const char* ledger, const char* code1, const char* code2, const char* code3, const char* name,
                    char* account);

// The exchange-difference account of the row for an amount: with project
// DA0331 outside the vote ledger the extension's balance-sheet gains or
// losses account by the amount's sign (ledger "pl": losses for a negative
// amount, else gains; other ledgers the other way round); otherwise the
// row's "ED" account. A static copy, overwritten by the next call.
const char* contra_exchange_account(const char* ledger, const cecont_row* row, const cecont_x* ext, double amount);

// -1 when multi_company is not "YES", or when every account of the row
// that the ledgers post to ("CA", "USD", "ASD", and "ED" or the two
// exchange-difference accounts of the extension) exists in the company's
// nominal ledger (mc_code_check_log, which puts the company's letter first
// and logs "multi_comp_err" for each one missing); else 0.
int contra_codes_check(const cecont_row* row, const cecont_x* ext, const char* multi_company, const char* company);
