// Purchase order lines in order entry (vstr_poord): the paged line list
// of an order whose header the run holds locked, the save of one line in
// its own transaction with the stock records' on-order quantities and the
// line's side records, the deletion of a line, and the header keys that
// act on a whole order (F5 deletion, F8 completion, F10 listing).
//
// The start of vstr_poord registers poord_line_entry and
// poord_order_keys with order entry unless other steps were registered
// before (the test bundles).
#pragma once

#include "extensions/purchasing_stock.h"
#include "tables/brazil_taxes.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"

struct poord_run;

// ---------------------------------------------------------------- one line

// A line being entered: the line and its extension columns as they will be
// saved, and what it was when read (for the on-order correction and the
// totals).
struct poline_edit {
    podet_row line{};
    podet_x ext{};
    bool existing = false;      // the line is on file (its key in line.order_no/order_line_no)
    podet_row old{};            // the line as read (existing lines)
    char old_type = ' ';        // the type as read (' ' for a new line)
    bool ext_written = false;   // a step before the save wrote the new row already
    podetl_row lp{};            // the line's legal-paper row (its taxes), with legal papers
    bool offer_alternatives = false;  // F4 on the row: the product's alternatives come first
    int row = 0;                // the row of the list that shows the line (0: none)
    char update_ack[2] = "";    // 'y': the save passes the line's ship date to its linked sales order
};

// The highest line number of the order plus one, or 0 when the order
// already holds line 9999 (its key "%-10s%4d" has no room for 10000).
// errcode: the last read's status.
int poline_next_number(int line_handle, const char* order_no);

// Saves one line of the order held by the run, inside the run's open
// transaction, which it then commits, beginning a new one and reading the
// header again with lock:
//   a new line gets the next line number, new_rec_this_run 'Y', a blank
//   bundle reference and is written; a line of type 'D' is erased with its
//   side rows; another line is rewritten with new_rec_this_run 'Y';
//   for a product line ('P') of stock the stock record's on-order quantity
//   rises by qty_ordered; for an existing 'P' line the old quantity is
//   taken off the old stock record. 'B' and 'b' lines and comments never
//   touch on-order. The totals of the run move from the old to the new
//   value. A new line whose details gave it another number than the one
//   it gets has its nominal coding moved to its own key. With the
//   back-to-back checks on and update_ack 'y' the line's ship date goes to
//   its newest link and the linked sales order's acknowledgement is to be
//   sent again (b2b_ship_date_set); when that fails nothing of the line is
//   kept.
// 1 when saved. 0 when refused or failed: the line's transaction is
// aborted (on-order and side rows as before), a pop-up names the status
// ("no_lines_available" when the order is full, "line_write_failed" with
// the status otherwise), the header is held again; errcode the status.
// A held stock row is waited for in line, then tried again at each answer
// to the pop-up "in_use" ("old_locked" for the old record). A stock read that fails otherwise is a
// fatal end ("syserr_st").
int poline_save(poord_run& r, poline_edit& e);

// Changes the on-order quantity of one stock record by qty (rounded to
// decimals) inside the open transaction: the record is read with lock
// (a held one is waited for in line up to two seconds a try; between
// tries the pop-up lock_key with the stock key paces them),
// its next due date brought forward to due_date (dd/mm/yy; "" keeps it),
// and rewritten. With deferred update lists the change goes to the
// registered on-order update of goods receipt instead. 1 when changed; 0
// when the record is missing or a write failed (errcode the status).
int poline_onorder_change(poord_run& r, const char* warehouse, const char* product, double qty, int decimals,
                          const char* due_date, const char* lock_key);

// The on-order update of goods receipt, used under deferred update lists:
// the stock row (its on-order quantity not yet changed), the change, the
// decimals. 0 when done, anything else a failure ("stock_update_failed").
using porecp_onorder_update_fn = int (*)(stock_row& stock, double qty, int decimals);
// Registers it; nullptr: under deferred update lists the change is
// refused (the result -1, "stock_update_failed"), nothing is changed.
void poline_set_onorder_update(porecp_onorder_update_fn fn);

// The services of later work that the save of a line and the deletion of
// an order call under their switches. A member left null is "not in use":
// nothing is done and nothing refused. A member answering 0 fails the
// line's (or the order's) transaction: nothing of it is kept.
struct poline_later_hooks {
    // EC trade, only while ec_trade_in_use(): sets the line's EC trade row
    // from the saved line; erases the EC row of a line key (14) or of a
    // whole order (10).
    int (*ec_po_line_set)(const pohead_row& header, const podet_row& line) = nullptr;
    int (*ec_record_delete)(const char* key) = nullptr;
    // Planning version 1: erases the planning notes of a line key (14).
    int (*mr_texts_delete)(const char* line_key) = nullptr;
    // DA0269 with commitments: a line's commitment added (old null), moved
    // from old to line, or removed (line null); the order's commitments
    // reversed at its deletion.
    int (*ponlcom_line)(const pohead_row& header, const podet_row* old_line, const podet_row* line) = nullptr;
    int (*ponlcom_order_reverse)(const pohead_row& header) = nullptr;
    // DA0534 with a contract on the order: the contract's actuals moved by
    // the change from old (null: a new line) to line (null: removed). The
    // warning to show ("warn_cont_complete", "warn_line_complete"), "" for
    // none, or nullptr when the update failed.
    const char* (*contract_actuals_update)(const pohead_row& header, const podet_row* old_line,
                                           const podet_row* line) = nullptr;
    // DA0534 with a contract on the order: 1 when the contract's delivery
    // lines hold the line's warehouse and product as a material line (kind
    // 'M'), or its service as a service line (kind 'S'); 0 refuses the line.
    int (*contract_lists_item)(const char* contract, const podet_row& line, char kind) = nullptr;
};
// Registers the services (copied); a null member keeps "not in use".
void poline_set_later_hooks(const poline_later_hooks& hooks);
// The services registered.
const poline_later_hooks& poline_later();

// ---------------------------------------------------------------- the line list

// Counts the order's lines and its totals into the run (lines, pages of
// eight, order and base totals), sets new_rec_this_run 'Y' on every line
// not marked 'N' (rewritten), and shows page count and totals. The ends of
// full pages go to page_ends (line numbers; may be null). errcode: the
// last status.
void poline_count(poord_run& r, int* page_ends = nullptr, int page_ends_size = 0);

// Line entry of the order held by the run: the paged list, row entry, the
// line kinds, comments, line deletion (F5), leaving with F1. Returns 0.
int poord_line_entry(poord_run& r);

// The details of a product or service line (another unit of order entry
// registers them). 1 when the clerk accepted the line (ready to save), 0
// when left (the line as it was).
using poline_details_fn = int (*)(poord_run& r, poline_edit& e);
// Registers the details; nullptr: product and service lines cannot be
// entered on the list (the pop-up "details_not_available").
void poline_set_details(poline_details_fn fn);

// The size and colour matrix of a product family on the order (another
// unit registers it): it writes its lines itself, each through poline_save.
// Returns the number of lines written.
using poline_matrix_fn = int (*)(poord_run& r, const char* warehouse, const char* family);
// Registers the matrix; nullptr: a family code is taken as a product code.
void poline_set_matrix(poline_matrix_fn fn);

// ---------------------------------------------------------------- whole order

// Deletes the order held by the run (F5): each line checked ("del_invalid"
// when anything is received or invoiced), the delete confirmation, then in
// the run's one transaction the on-order quantities of the product lines
// taken off (deferred update lists: through one list applied at the end,
// a failure "stock_update_failed" and the whole transaction aborted), and
// the lines, side rows and header erased, or, with POMARKDEL YES, the
// header given status '9' with the lines kept. The log block "deleted" is
// printed. 1 when the order was deleted (the header released, committed);
// 0 when refused (nothing changed, the header still held); -1 when the
// transaction was aborted (the header released).
int poord_order_delete(poord_run& r);

// Completes a printed order (F8 in supervisor mode): status 'P' becomes
// 'C' dated today, the header rewritten, released and committed, the run
// log line "header_status_change". 1 when completed; 0 otherwise (the bell,
// nothing changed).
int poord_order_complete(poord_run& r);

// Writes the order with its lines to a spool file of the program on the
// print form of the run (F10). 1 when the spool was written, 0 when it
// could not be opened (errcode the status).
int poord_order_print(poord_run& r);

// The header keys of an existing order for order entry: 5 deletion, 8
// completion, 10 listing. 1 when the order was left, else 0.
int poord_order_keys(poord_run& r, int key);
