// Receivable letters (bills of exchange): the letter row, its openers and
// readers, the customer reader of the letter code, and the print work
// table through which a letter generation run hands its letters to the
// letter spooling.
//
// Every call asks using_da0417 when it runs: with the letters module the
// letters are cmletts.m (CMFILESDD) read and written with the extension
// columns of cmlettc.m and cmlette.m; without it sllett.m (SLFILESDD), the
// base row only, and the extension struct is left untouched.
//
// Readers answer 1 when the read's status is 0 or more, else 0, leave the
// status in errcode (-2 missing, -4 end of table, -8 held by another user
// when a lock was asked) and pass lock through to the read. They never
// show a pop-up.
#pragma once
#include <string>

#include "common/orders/payment_terms/payment_tables.h"  // cm_open_op

struct cmletts_row;  // tables/letters.h: the 382-byte letter row
struct cmletts_x;    // extensions/ledgers.h: the 53-byte extension struct
struct slcust_row;
struct slcust_x;

constexpr int CMLETTS_FILE = 271;
constexpr int CMLETTC_FILE = 412;
constexpr int CMLETTE_FILE = 952;
constexpr int SLCUST_LETTER_FILE = 18;

// Widths of the letter number as the row lays it out: "%06d%4s", ten
// characters, and of the account-and-invoice key "%-8.8s%-10.10s".
constexpr int LETTER_NUMBER_LEN = 10;
constexpr int LETTER_INVOICE_KEY_LEN = 18;

// ---------------------------------------------------------------- the record

// The letter number "%06d%4s" of number with an empty suffix.
std::string cm_letter_number(long number);
// The account-and-invoice key "%-8.8s%-10.10s".
std::string cm_letter_invoice_key(const char* account, const char* invoice);
// The transaction code (two characters) and the status of the letter.
std::string cm_letter_trans_code(const cmletts_row& letter);
char cm_letter_status(const cmletts_row& letter);
// Sets both: the code (cut or padded to two characters) then the status.
void cm_letter_set_trans(cmletts_row& letter, const char* trans_code, char status);

// ---------------------------------------------------------------- openers

// Each keeps one handle of its table, -1 while closed, and the path it
// was opened by. CM_OPEN opens the table by path (the directory key read
// with option "01", then the name; the path is built only while the
// handle is -1) in mode value; CM_CLOSE closes it (errcode from the
// close, the handle -1 again); CM_HANDLE only answers; CM_ADOPT stores
// value as the handle. The handle is answered; a failed open leaves -1
// and its status in errcode, without a pop-up.
int cm_letter_file(int operation, int value);  // cmletts.m or sllett.m
int slcust_file(int operation, int value);     // slcust.m

// ---------------------------------------------------------------- letter readers

// The letter equal to key on key 1 (letter number) or 2 (account and
// invoice), into row and, with the letters module, ext (ext may be null).
int cm_letter_read(const char* key, int key_number, int lock, cmletts_row* row, cmletts_x* ext);
// The next letter in key_number order. At the end of the table the handle
// starts again at the first row and errcode keeps the end status. For key
// 1: 1 when a row was read; for key 2: 1 when a row was read and it
// belongs to the 18-character invoice key.
int cm_letter_next_key(const char* key, int key_number, int lock, cmletts_row* row, cmletts_x* ext);
// Steps through the letters of the invoice key (account and invoice, 18
// characters): first 1 reads its first letter, first 0 the next one.
// Each call positions afresh, so other reads of the letter table between
// two calls (a rewrite of the letter just returned) do not lose the
// place. One invoice is stepped through at a time. 1 while a letter of
// the invoice was read; at the end the handle is at the table's start.
int cm_invoice_letter_read(const char* key, int lock, cmletts_row* row, cmletts_x* ext, int first);

// ---------------------------------------------------------------- customer reader

// The customer of key on key_number through the slcust_file handle; with
// using_da0417 or using_da0659 the extension columns too (slcustc.m,
// slcusteu.m), into ext (may be null).
int slcust_read(const char* key, int key_number, int lock, slcust_row* row, slcust_x* ext);

// ---------------------------------------------------------------- print work table

// A 16-byte row: print group (2), letter number (10), terminator, a spare
// byte, the remittance indicator of the letter's payment type or method,
// terminator. Rows are kept in group and letter-number order.
struct letter_print_row {
    char group[2];
    char letter_no[10];
    char end1;
    char spare;
    char remittance;
    char end2;
};
static_assert(sizeof(letter_print_row) == 16, "print work row");

// Fills row from its parts (group cut or padded to two characters, the
// letter number to ten).
void cm_pap_row(letter_print_row* row, const char* group, const char* letter_no, char remittance);

// The print work table of the sales-order letter run (OPFILESDD); the
// contract (RBFILESDD) and service (SBFILESDD) variants below are its
// twins. name is a plain table name (letters, digits, '-', '_', one '.');
// it is given only with CM_OPEN, the other operations take "".
//
// CM_OPEN opens in mode (an open table is closed first); in mode 2 a
// table held by another process shows "papfile_locked" and tries again
// each time the user answers, until it is no longer held; a run without a
// user tries a second apart and after about a minute writes
// "papfile_locked" to the run log. A failed open answers -1 (0 is a handle
// of the runtime) with the status in errcode (FLOCKED when given up). CM_CLOSE, CM_HANDLE,
// CM_ADOPT (mode is the handle) as the other openers. A name that is not
// a plain table name shows "papfile_badname" and opens nothing.
int cm_pap_file(const char* name, int operation, int mode);
// Creates the table (16-byte rows, one unique key over the first 14
// bytes) in OPFILESDD; the status of the create in errcode. 1 when made.
int cm_pap_create(const char* name);
// Drops the table; the status in errcode. 1 when dropped.
int cm_pap_drop(const char* name);
// The row equal to the 16-byte key buffer (group and letter number).
int cm_pap_read(const letter_print_row* key, int lock, letter_print_row* row);
// The next row, copying group (two characters) into row first; at the end
// of the table the handle starts again at the first row and errcode keeps
// the end status. 1 when a row was read and it belongs to group: the last
// row of a group answers 0 even when later groups have rows.
int cm_pap_next(const char* group, int lock, letter_print_row* row);
// '1' writes row; '2' reads the stored row of its key with lock and
// rewrites it only when the 16 bytes differ (an unchanged row writes
// nothing); '3' erases the current row. 1 when the status is 0 or more.
int cm_pap_update(letter_print_row* row, char operation);

int cm_rbpap_file(const char* name, int operation, int mode);
int cm_rbpap_create(const char* name);
int cm_rbpap_drop(const char* name);
int cm_rbpap_read(const letter_print_row* key, int lock, letter_print_row* row);
int cm_rbpap_next(const char* group, int lock, letter_print_row* row);
int cm_rbpap_update(letter_print_row* row, char operation);

int cm_sbpap_file(const char* name, int operation, int mode);
int cm_sbpap_create(const char* name);
int cm_sbpap_drop(const char* name);
int cm_sbpap_read(const letter_print_row* key, int lock, letter_print_row* row);
int cm_sbpap_next(const char* group, int lock, letter_print_row* row);
int cm_sbpap_update(letter_print_row* row, char operation);

// Closes every table of this unit and forgets the cached handles, paths
// and the invoice-letter counter (the end of a program, test fixtures).
void cm_letters_forget();
