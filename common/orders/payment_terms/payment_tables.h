// Payment categories (or methods), payment terms, payment types and the
// letter terms of sales orders.
//
// Two families of tables play the same roles: with the letters module
// (using_da0417) the categories, terms and types of CMFILESDD with their
// extension columns; without it the methods and terms of the sales ledger
// (SLFILESDD). Every call asks the switch when it runs and uses the family
// it names; payment types are always the letters module's.
//
// Readers and iterators answer 1 when the read's status is 0 or more,
// else 0, and leave the status in errcode; they never show a pop-up.
#pragma once
#include <string>

struct cmpaycat_row;
struct slpaym_row;
struct cmpayt_row;
struct slpayt_row;
struct cmpaytyp_row;
struct oplttrm_row;
struct oplttrm_x;
struct ophead_row;

constexpr int CMPAYCAT_FILE = 273;
constexpr int SLPAYM_FILE = 60;
constexpr int CMPAYT_FILE = 274;
constexpr int SLPAYT_FILE = 788;
constexpr int CMPAYTYP_FILE = 275;
constexpr int CMPTYPEX_FILE = 1018;
constexpr int CMPTYPEX2_FILE = 1208;
constexpr int OPLTTRM_FILE = 268;
constexpr int OPLTTRC_FILE = 269;

// Opener operations.
enum cm_open_op : int { CM_OPEN = 1, CM_CLOSE = 2, CM_HANDLE = 3, CM_ADOPT = 4 };

// ---------------------------------------------------------------- openers

// Each keeps one handle of its table, -1 while closed. CM_OPEN opens the
// table by path (directory key read with option "01", then the name) in
// mode value; CM_CLOSE closes it (errcode from the close); CM_HANDLE only
// answers; CM_ADOPT stores value as the handle. The handle is answered; a
// failed open leaves -1 and its status in errcode, without a pop-up.
int cm_paycat_file(int operation, int value);   // cmpaycat.m or slpaym.m
int cm_payterm_file(int operation, int value);  // cmpayt.m or slpayt.m
int cm_paytype_file(int operation, int value);  // cmpaytyp.m (both families)
int oplttrm_file(int operation, int value);     // oplttrm.m
int cm_ophead_file(int operation, int value);   // ophead.m
// The mechanism behind them, for the openers of the other letter tables:
// handle is the opener's own variable, the table lies in the directory of
// the system key dirkey.
int cm_table_file(int* handle, const char* dirkey, const char* table, int operation, int value);
// Positions handle before its first row, errcode kept: the next scan of
// the table begins at its start.
void cm_table_rewind(int handle);
// The next row of handle in key_number order (length bytes into row); at
// the end of the table the handle starts again at its first row and
// errcode keeps the end status. 1 when a row was read.
int cm_table_next(int handle, int key_number, int lock, void* row, int length);

// ---------------------------------------------------------------- readers

// The category or method of code (4 or 2 characters) in the open category
// table into row, which holds at least 39 bytes (a method row; a category
// row fills its first 38).
int cm_paycat_lookup(const char* code, int lock, void* row);
// The same into a category row of 38 bytes.
int cm_paycat_read(const char* code, int lock, cmpaycat_row* row);
// The next terms line of the 12-character method terms code (slpayt.m) or
// the 14-character category terms code (cmpayt.m): 1 while the line read
// carries the code. The caller positions the table first. At the end of
// the table the handle is positioned at its start again and errcode keeps
// the end-of-file status.
int cm_payterm_next(const char* code, int lock, slpayt_row* row);
int cm_payterm_next_detail(const char* code, int lock, cmpayt_row* row);
// The next cmpayt.m line whatever its code, wrapping as above.
int cm_payterm_scan_detail(int lock, cmpayt_row* row);
// The payment type of code from the open cmpaytyp.m (CMFILESDD also
// without the letters module).
int cm_paytype_read(const char* code, int lock, cmpaytyp_row* row);

// What letter creation takes from a payment type.
struct payment_type_settings {
    char no_letter[4] = {};
    char acceptance[2] = {};
    char remittance[2] = {};
    char no_print[2] = {};
    double max_amount = 0;
    char posting_class[2] = {'D', 0};
};
// Opens cmpaytyp.m, fills settings from type (the defaults when it is
// missing: empty texts, 0 and posting class "D"), closes it. 1 when found.
int cm_paytype_settings(const char* type, payment_type_settings* settings);

// ---------------------------------------------------------------- letter terms of orders

// The row of the 13-character key ("%-10.10s%-3.3s"); with the letters
// module the extension columns too (ext may be null).
int oplttrm_read(const char* key, int lock, oplttrm_row* row, oplttrm_x* ext);
// The next row; 1 when it belongs to order (then read again with lock
// when lock is asked). Wraps at the end of the table as the iterators do.
int oplttrm_next(const char* order, int lock, oplttrm_row* row, oplttrm_x* ext);
// '1' writes the row, '2' rewrites it when its 26 base bytes differ from
// the stored row (the extension is not compared; an equal row writes
// nothing), '3' erases the current row with its extension rows. 1 when the
// status is 0 or more.
int oplttrm_update(oplttrm_row* row, oplttrm_x* ext, char operation);
// Erases every row of order, each read with lock. Always 0; errcode holds
// the status of the last call (a failed erase leaves its status).
int oplttrm_delete_all(const char* order);
// The runtime keeps no rename of a table: answers 0 with errcode set to
// the runtime's "invalid call" status and changes nothing.
int oplttrm_rename(const char* directory, int handle);
// The order header of order through cm_ophead_file (opened by the caller)
// into row when given. 1 when found.
int cm_ophead_read(const char* order, ophead_row* row = nullptr);

// ---------------------------------------------------------------- choosers

// Each answers 1 when the user chose a row with F9 (the arguments then
// hold the choice), else 0 with the arguments untouched.

// Categories (4 characters, "paycat") or methods (2, "paymeth_code") of
// the open table at handle, starting at code (5 bytes).
int cm_paymeth_choose(int handle, char* code);
// Terms entries (one line per entry, its "001" line) of the open terms
// table at handle, starting at the key of the three arguments; category
// 5 bytes, terms_class 9, sales_type 3.
int cm_payterm_choose(int handle, char* category, char* terms_class, char* sales_type);
// Payment types of the open cmpaytyp.m at handle; type (5 bytes) as
// "%-4.4s", description (21) right-aligned "%20.20s".
int cm_paytype_browse(int handle, char* type, char* description);

// ---------------------------------------------------------------- checks

// 0 when the type exists and belongs to a ledger other than ledger (its
// ledger column neither blank nor ledger); else -1.
int cm_paytype_ledger_ok(const char* type, const char* ledger);
// Reads count cmpayt.m lines from the terms key of the three codes, by
// position (past the entry's end); the first line whose payment type is
// set and fails cm_paytype_ledger_ok shows "invalid_term_ledger" (the
// ledger) and answers 0; else -1.
int cm_payterm_ledger_check(const char* ledger, const char* category, const char* terms_class,
                            const char* sales_type, int count);
// -1 when the category uses payment terms (flag "Y"), else 0. A blank
// category (at least 5 bytes) is first taken whole (4 characters) from the
// account: the customer's extension for ledger "AR", else the supplier's
// row.
int cm_paycat_flagged(char* category, const char* account, const char* ledger_code);
// -1 when CM_INSTAL is "YES", else 0.
int cm_installed();
// The default payment type of the supplier's payment group: the first
// cmptypex2.m row of the group (second key order) whose group_default is
// "y"; "" when the supplier is missing or no row carries the flag.
std::string cm_supplier_paytype(const char* supplier);
