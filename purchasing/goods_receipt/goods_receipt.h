// Goods receipt against purchase orders (vstr_porecp): the receipt record
// service with its two table forms, the receipt numbers, the lock rows of
// receipts in use, the on-order update of stock records, the goods
// received note, and the hooks into work that other units register.
//
// The program itself is entered through vstr_porecp (common/screens/startup/
// programs.h); the vestrap bundle registers porecp_entry_onorder_update
// as the on-order update of purchase order entry.
#pragma once

#include <string>

#include "extensions/purchasing_stock.h"

struct cevat_ext;
struct cevat_row;
#include "tables/goods_receipt.h"

struct pohead_row;
struct podet_row;
struct podetc_row;
struct stock_row;

// ---------------------------------------------------------------- the receipt record

// Length of a transaction number (type letter and five digits) and of a
// receipt line key (transaction number and six-digit sequence).
constexpr int PORECP_TRANS_LENGTH = 6;
constexpr int PORECP_KEY_LENGTH = 12;
constexpr int PORECP_LAST_SEQUENCE = 999999;

// The receipt line key "%-6.6s%6.6d" of transaction and sequence.
std::string porecp_line_key(const char* transaction, int sequence);

// Opens the receipt table in use (the wide porecp2.m when project DA0262,
// DA0526 or DA0615 is installed, else the narrow porecp.m) in slot 3. The
// handle, negative on failure (the status in errcode).
int porecp_open(int mode);
// True when the wide form is in use.
bool porecp_wide();

// The first record of transaction (key of 6 characters) or the record of
// a line (12): true when found, the record in the wide form (and, for the
// wide table, its extension columns in ext when given).
bool porecp_read(int handle, const char* key, int lock, porecp2_row& record, porecp2_x* ext);
// The record after the last one read, in key order; true when read.
bool porecp_next(int handle, porecp2_row& record, porecp2_x* ext);
// Writes the record (converted to the narrow row where that form is in
// use). ext null: the extension columns of a receipt written now (no
// delivery-note quantity, the time now, today's date as debit due date).
// The write's status.
int porecp_write(int handle, const porecp2_row& record, const porecp2_x* ext);
// The last line sequence of transaction: the highest sequence (wide), the
// number of its rows (narrow); 0 when it has none.
int porecp_last_seq(int handle, const char* transaction);
// True when the table holds any record of transaction.
bool porecp_exists(int handle, const char* transaction);

// The receipt look-up: the receipts of the table in use from number (7
// bytes, in and out), each once, reservations left out. True when the
// clerk chose one (F9); number is then its transaction "%-6.6s".
bool porecp_lookup(int handle, char* number);

// Writes the reservation ("dummy") record of a new transaction number:
// sequence 0, supplier "dummy". The write's status.
int porecp_reservation_write(int handle, const char* transaction);
// Reserves transaction for this process: writes its reservation record,
// or takes over the reservation of a clerk whose program has ended (a
// run-log line says so), and keeps it held by a record lock through a
// handle of its own until porecp_reservation_remove or the process ends.
// A number with lines whose clerk's program ended is completed (its
// reservation erased, a run-log line). 0 when held; 1 when the number has
// lines or a live clerk holds it;
// another negative status when it could not be written (nothing written).
int porecp_reservation_take(int handle, const char* transaction);
// True when transaction has lines, or a reservation that a live clerk
// holds (or whose holder cannot be told); a reservation left by a clerk
// whose program has ended leaves the number free.
bool porecp_number_taken(int handle, const char* transaction);
// Erases the first reservation record of transaction and lets go of its
// hold. True when one was erased.
bool porecp_reservation_remove(int handle, const char* transaction);

// The next free receipt number of the series (POLASTREC, or STLASTGRN
// when receipts are numbered from the stock series), with its type letter
// into transaction (7 bytes): candidates are stepped from the key's value
// (after 99999 comes 00001); a number taken (porecp_number_taken), or whose lock
// row another user holds (deferred updates), is passed over. The key is
// rewritten with the number given. True when a number was given; false
// after "polastrec_locked", "polastrec_missing" or, when every number of
// the series is in use, "numbers_exhausted" (nothing written then).
bool porecp_next_number(int handle, char* transaction);

// Sets the posting flag PORECPOST to "YES" in a discrete transaction of
// its own, unless the key is missing or holds "NONE". A held key is waited
// for by the user ("porecpost_locked").
void porecp_post_flag();

// ---------------------------------------------------------------- receipts in use

// The lock rows of porech.m (deferred updates only).
int porech_open();
// Writes the row of transaction with the user, date and time. The
// write's status (DUPLICATE when it exists).
int porech_claim(int handle, const char* transaction);
// Begins a transaction and reads the row with lock: true when held; when
// the row is missing (or held by another user) the transaction is ended
// and false returned.
bool porech_lock(int handle, const char* transaction);
// True when another user holds the row of transaction.
bool porech_in_use(int handle, const char* transaction);
// Releases this process's row locks on the table.
void porech_unlock(int handle);
// Erases the row of transaction (when there).
void porech_release(int handle, const char* transaction);

// ---------------------------------------------------------------- stock

// Changes the on-order quantity of the stock record by qty rounded to
// decimals (a date text dd/mm/yy, when given, also sets its delivery date).
// Where set-based updates are allowed the change is one SQL update with the
// warehouse and product quoted; otherwise the record is read with lock,
// changed and rewritten. 0 done; -1 the record is held by another user;
// -108 the record cannot be read (or the update met no row). Database
// faults of the SQL form release the receipt's lock row (lock_handle >= 0)
// and end the program ("integrity_violation", "syntax_error",
// "unknown_error").
int porecp_onorder_update(const stock_row& stock, double qty, int decimals, int lock_handle,
                          const char* transaction, const char* date);
// The on-order update as purchase order entry calls it under deferred
// update lists (no receipt lock row, no transaction, no date); the bundle
// registers it with order entry.
int porecp_entry_onorder_update(stock_row& stock, double qty, int decimals);

// ---------------------------------------------------------------- the note

// Prints the goods received note of transaction on a spool file of the
// program: header, a detail block per receipt line and the totals; a
// receipt without records (or with only its reservation) prints the
// "grn_error" block. heading is the shipment heading text. The spool's
// status (negative when it could not be opened).
int porecp_print_grn(const char* transaction, int receipt_handle, const char* heading, bool cost_decimals,
                     bool stock_installed, bool stvaldec, int line_handle);

// The bins of the stock layers this receipt made (project DA0432), for
// the note: noted as lines are written, emptied for each receipt. A
// record is known by its transaction and stock key, which the narrow form
// keeps too (it has no line sequence); the layer found for a product is
// the same for every line of it in one receipt.
void porecp_bin_note(const porecp2_row& record, const char* bin);
void porecp_bins_clear();

// The note by delivery location (DA0361 with the wide table): a page per
// location of the receipt's location rows, its address and the lines
// received there with the location's ordered quantity; no totals. The
// spool's status (negative when it could not be opened).
int porecp_print_grn_locations(const char* transaction, int receipt_handle, const char* heading, bool cost_decimals,
                               bool stock_installed, int line_handle);

// ---------------------------------------------------------------- hooks

// The rolling back orders of a product (F4 on a receipt line). Registered
// by the unit that shows them; without one the pop-up "not_in_use".
using porecp_backorders_fn = void (*)(const char* stock_key, const char* application);
void porecp_set_backorders(porecp_backorders_fn fn);

// The stock roll of a product (F8 on a receipt line, stock key of 22
// characters). Registered by the unit that shows it; without one the
// pop-up "stock_roll_unavailable".
using porecp_stock_roll_fn = void (*)(const char* stock_key);
void porecp_set_stock_roll(porecp_stock_roll_fn fn);

// Despatch confirmation of a released back-to-back sales order in mode
// ("I" or "N"). Registered by the bundle, which can start the sales
// program; without one the pop-up "despatch_not_in_use" names the order.
using porecp_despatch_fn = int (*)(const char* mode, const char* sales_order);
void porecp_set_despatch(porecp_despatch_fn fn);

// The delivery location split of a receipt line (project DA0361), split
// type 'R': the order line, the receipt line key, the quantity in
// transaction units, the unit cost as text, the quantity's decimals and
// whether it runs without its screen (receive all). 1 when applied or
// nothing to split, 0 when the clerk left it. Without one registered a
// split is "not in use" and the line goes on unsplit.
using porecp_location_split_fn = int (*)(char type, const podet_row& line, const char* receipt_key, double qty,
                                         const char* unit_cost, int decimals, bool automatic);
void porecp_set_location_split(porecp_location_split_fn fn);

// The receipt of a line carried to the purchasing contract of its order
// (project DA0534), with the stock-unit quantity received (negative for a
// negative receipt). Registered by the contracts side; without one the
// pop-up "contracts_not_in_use", once a run. Non-negative when done; a
// negative answer ends the program ("contract_not_updated").
using porecp_contract_fn = int (*)(const pohead_row& header, const podet_row& line, double delta);
void porecp_set_contract_update(porecp_contract_fn fn);

// The check of a purchasing contract (project DA0534) for receipts: the
// order's contract when it is chosen (line_key null), and the contract of
// each line of it before the line is entered. Registered by the contracts
// side; without one contracts are "not in use" here (the pop-up
// "contracts_not_in_use", once a run) and nothing is refused. True lets
// the order or line be received; false refuses it (the check told why).
using porecp_contract_check_fn = bool (*)(const char* contract, const char* line_key);
void porecp_set_contract_check(porecp_contract_check_fn fn);

// The commitments of a product or service line (project DA0269) moved by
// its receipt: the receipt's number, the line before and after, its
// podetc.m row (null when it has none), closed_short set when nothing was
// received and the line closed, and the row of the line's VAT code
// (POVATCODE when the line has none) with its extension columns, null when
// the code is not found. Registered by the commitments side; without one
// the pop-up "commitments_not_in_use", once a run. A negative answer ends
// the program ("commitment_not_posted").
using porecp_commitment_fn = int (*)(const pohead_row& header, const char* receipt, const podet_row& before,
                                     const podet_row& after, const podetc_row* link, int closed_short,
                                     const cevat_row* vat, const cevat_ext* vat_x);
void porecp_set_commitments(porecp_commitment_fn fn);

// The supplier return note and the debit notes of a transaction at the
// end of a receipt; without one registered the pop-up "not_in_use".
using porecp_after_returns_fn = void (*)(const char* transaction, const char* due_date);
void porecp_set_return_note(porecp_after_returns_fn fn);
void porecp_set_debit_notes(porecp_after_returns_fn fn);
