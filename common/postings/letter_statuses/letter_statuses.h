// Letter statuses and the status matrix.
//
// A receivable letter moves through statuses (accepted or not, presented,
// discounted or taken for a loan, honoured or dishonoured, closed). The
// status matrix (cmmatrix.m) says per payment type and status whether the
// status is allowed and which control or bank account the letter's ledger
// item posts to. Every posted status change leaves a letter audit row;
// letters presented together form a remittance batch.
//
// The tables follow the letter switch (using_da0417): on, cmletaud.m and
// cmbat.m in CMFILESDD; off, slletaud.m and slrem.m in SLFILESDD. The
// matrix and the payment types are always the letters module's.
#pragma once
#include <string>

#include "common/postings/letters/letters.h"

struct cmletts_row;
struct cmletts_x;
struct cmletaud_row;
struct cmbat_row;

constexpr int CMMATRIX_FILE = 1019;
constexpr int CMLETAUD_FILE = 280;
constexpr int CMBAT_FILE = 278;
constexpr int CBBANK_FILE = 233;

// Account codes handed out here are at most 17 characters; buffers hold
// 18 bytes.
constexpr int LETTER_ACCOUNT_SIZE = 18;

// ---------------------------------------------------------------- statuses

// The status codes of a letter row.
constexpr char LETTER_ACCEPTED = 'A';
constexpr char LETTER_UNACCEPTED = 'U';
constexpr char LETTER_PRESENTED = 'P';
constexpr char LETTER_LOAN = 'L';
constexpr char LETTER_DISCOUNTED = 'd';
constexpr char LETTER_HONOURED = 'H';
constexpr char LETTER_DISHONOURED = 'D';
constexpr char LETTER_DISHONOURED_HONOURED = 'I';
constexpr char LETTER_CLOSED = 'C';

// The message key of the status text: "accept_stat" ... "closed_stat";
// "not_yet_posted" for any other code (a blank status among them).
const char* cm_status_key(char status);
// The status text, cut to 20 characters, in a buffer shared by the calls
// (overwritten by the next one).
const char* cm_status_text(char status);
// The same for the letter's status into text_out (21 bytes): the status
// column of letter browses.
void cm_status_column(char* text_out, const cmletts_row* letter);

// ---------------------------------------------------------------- the matrix

// The control account of a letter of payment_type (4 characters) in
// status on ledger ("R" receivables), into account (18 bytes). company,
// account_1 and account_2 are the arguments of contra_code_get for the
// contra accounts; bank_selector the letter's two-character bank code.
//
// Without a matrix row the default action of the status fills account
// (A: contra "AC", U: "UC", D, H, L, P, d: the bank accounts of those
// kinds; others none) and the answer is -1. With a row whose control
// action is blank the answer is 0 and account stays empty. Otherwise
// every action key whose text equals the row's action is carried out in
// turn (a later match overwrites an earlier account); when none gave an
// account the action text itself is the account; the answer is -1.
int cm_status_matrix_apply(const char* payment_type, char status, const char* ledger, const char* company,
                           const char* account_1, const char* account_2, const char* bank_selector, char* account);
// The same with the row's second control action; without a row, statuses
// A and H take the default action of D and any other status answers 0.
int cm_status_matrix_apply_second(const char* payment_type, char status, const char* ledger, const char* company,
                                  const char* account_1, const char* account_2, const char* bank_selector,
                                  char* account);
// 1 when the matrix has a row for payment_type and status, else 0.
int cm_status_matrix_found(const char* payment_type, char status);
// 0 when the row exists and its allowed flag is "n", else -1.
int cm_status_matrix_allows(const char* payment_type, char status);
// 1 when the row's second control action is not blank; without a row 1
// for A and H, else 0.
int cm_status_matrix_second_set(const char* payment_type, char status);
// "COP" when the row's document kind is "C", else "INV" (without a row
// too).
const char* cm_status_document_kind(const char* payment_type, char status);
// 1 when the payment type's cmclose column (cmptypex.m) is "y", or when it
// is blank and the system key CMCLOSE is "PRESENTED"; else 0.
int cm_paytype_closes_at_presentation(const char* payment_type);

// ---------------------------------------------------------------- bank accounts

// Kinds of bank account a status posts to.
constexpr char BANK_PRESENTED = 'P';
constexpr char BANK_DISHONOURED = 'D';
constexpr char BANK_LOAN = 'L';
constexpr char BANK_DISCOUNTED = 'd';
constexpr char BANK_HONOURED = 'H';
constexpr char BANK_RECEIPT_SUSPENSE = 'X';
constexpr char BANK_PAYMENT_SUSPENSE = 'Y';

// The account of kind of the bank named by the system key "CBBANK" plus
// bank_selector, into account (18 bytes). A missing system key shows
// "syskey_not_found" (with the key's name), a missing bank
// "cannot_find_bank" (with the bank's code); both answer 0 with account
// empty. Kind H is the bank's nominal account, with CBSUSPENSE "YES" its
// receipt suspense account when that is not blank. 1 when the account is
// not blank.
int cm_bank_account(const char* bank_selector, char kind, char* account);

// ---------------------------------------------------------------- letters by status

// Reads, on a handle of its own (the caller's handle keeps its place), the
// letter whose number is the ten characters from position 11 of key (a
// ledger item's key: account 8, type 2, letter number). 1 when it is missing; else by status: 4 for A,
// L, P, U and d, 2 for D, 3 for any other.
int cm_letter_status_class(char status, const char* key);

// A browse of the letters of the open letter table at handle, titled
// "choose_letter": number, customer and invoice, reference, status text,
// discount, date and due date. 1 with the chosen number in letter_number
// (11 bytes), else 0 with it untouched.
int cm_letter_choose(int handle, char* letter_number);

// The next letter by key 1 (letter number) or 2 (account and invoice,
// from the 13th character of the row), with the extension columns when
// the letters module is on. At the end of the table the handle starts
// again at the first row and errcode keeps the end status. 1 when read.
int cm_letter_next(int lock, int key_number, cmletts_row* letter, cmletts_x* letter_ext);
// Positions the letter table at key on key_number (no row is read).
int cm_letter_position(const char* key, int key_number);
// Clears everything of the letter row after its 12-byte number, and the
// whole extension struct (may be null): a new letter starts from it.
void cm_letter_clear(cmletts_row* letter, cmletts_x* letter_ext);

// ---------------------------------------------------------------- letter audit

// The audit table's opener (cmletaud.m or slletaud.m), the convention of
// the other openers (CM_OPEN opens by path in mode value).
int cm_letaud_file(int operation, int value);
// The row of key (letter number and status, "%-10.10s%c") on key_number.
int cm_letaud_read(const char* key, int key_number, int lock, cmletaud_row* row);
// The next row in key_number order, wrapping at the end as the letter
// readers do. 1 when read.
int cm_letaud_next(int lock, int key_number, cmletaud_row* row);
int cm_letaud_position(const char* key, int key_number);
// Clears everything after the 12-byte key.
void cm_letaud_clear(cmletaud_row* row);
// The audit row of a posted status change of letter: its number and
// status, account and invoice, reference, date and due date, default
// account with the letter amount negated then item account with the
// amount, the letter's bank and the item's nominal group.
void cm_letaud_build(cmletaud_row* row, const cmletts_row* letter, const char* default_account,
                     const char* item_account, const char* nominal_group);
// Writes row on the open audit table. 1 when written; on failure 0 with
// the status in errcode (the caller fails its posting).
int cm_letaud_write(const cmletaud_row* row);

// ---------------------------------------------------------------- remittance batches

// The batch table's opener (cmbat.m or slrem.m).
int cm_bat_file(int operation, int value);
// The row of key into row of length 34 (the batch) or 94 (the batch and a
// letter) bytes.
int cm_bat_read(const char* key, int key_number, int lock, void* row, int length);
// The next row (either form), wrapping at the end. 1 when read.
int cm_bat_next(int lock, int key_number, void* row, int length);
int cm_bat_position(const char* key, int key_number);

// The rate of the batch currency: for a non-blank currency the rate of
// the sales-ledger currency type for the current sales-ledger period and
// today, 1 when it exists; for a blank one the decimals of the local
// currency with rate 1, answering 1. The batch rate is 1 afterwards in
// every case; the decimals are kept for cm_batch_decimals.
int cm_batch_currency_setup(const char* currency);
double cm_batch_rate();
int cm_batch_decimals();

// Closes the tables of this unit and forgets its handles (program end,
// test fixtures).
void cm_letter_statuses_forget();
