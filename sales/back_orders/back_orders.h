// Back orders: the run that takes the unfulfilled part of a sales order
// out of it (onto a new order numbered from the original, or cancelled),
// and the services of its line split. The run begins no transaction of
// its own: it works inside the caller's, and the caller rewrites the
// original header with its own save.
#pragma once

struct ophead_row;
struct ophead_x;
struct opheadl_row;
struct opdet_row;
struct opdet_x;
struct order_entry_context;

// Run types of opback_create: who started the run.
constexpr int OPBACK_RELEASE = 0;        // the order release run
constexpr int OPBACK_ORDER_ENTRY = 1;    // order entry and pick confirmation
constexpr int OPBACK_DESPATCH = 2;       // despatch confirmation
constexpr int OPBACK_DESPATCH_DIFF = 3;  // over- and under-despatched lines
constexpr int OPBACK_DESPATCH_GROUP = 4; // despatch groups

// Modes of opback_create.
constexpr int OPBACK_CANCEL = 0;  // cancel the unfulfilled quantities
constexpr int OPBACK_MAKE = 1;    // make a back order

// The back-order run over the order of header (in memory, read with lock
// by the caller; header_handle of ophead.m, line_handle of opdet.m),
// money decimals the order's money decimals. run_type one of OPBACK_*;
// back_value receives the value of the back order's lines; pick_confirm
// non-zero in pick confirmation; legal the header's legal-paper row; hold
// non-zero puts the new order on hold 'H'; interactive non-zero shows a
// pop-up for each lock wait and asks its questions before the run writes
// anything (the caller tells the clerk of the new order with
// opback_tell_made once its transaction has committed; what the run
// refused is told once the outermost transaction has ended, committed or
// not, and a run without a clerk writes it to the run log); new_number (11 bytes,
// may be null) receives the new order number, blank when none was made;
// mode OPBACK_CANCEL or OPBACK_MAKE; current_order the caller's pointer
// to its current order number (pointed at the new number during the
// discount recalculation, then restored; may be null); header_x the
// caller's copy of the header extension (may be null); oo_mode non-zero
// when the order's lines are tracked by original-order records, with
// oo_handle and section_handle their tables; work_table (11 bytes or more,
// may be null) names a work table of line keys for run type 4 in
// original-order mode and receives the new number there. In original-order
// mode run type 4 takes the lines its work table lists (the despatch
// orders of despatch groups: what is allocated of them moves, a line with
// nothing allocated stays, the source order keeps its status); any other
// run the lines still open on their original order: mode OPBACK_MAKE moves
// them to a derived order (order entry: what is allocated, a line with
// nothing allocated staying), OPBACK_CANCEL cancels what is not allocated
// (a line cancelled whole leaves the comment "oo_deleted" in its place
// while nothing else is left of its original line).
// -1 when the run completed: the original header is left in memory read
// with lock and changed (status, discount value, last back-order number).
// 0 when it stopped: no back-order number could be found, or there was
// nothing to take in original-order mode. errcode: the last table status.
// entry: order entry's context (its header the original's), through which
// a recalculation of the discounts (OPCALSPLIT) makes the free lines of
// both orders again; without it their free lines stay as they were.
int opback_create(ophead_row* header, int header_handle, int line_handle, int decimals, int run_type,
                  double* back_value, int pick_confirm, opheadl_row* legal, int hold, int interactive,
                  char* new_number, int mode, const char** current_order, const ophead_x* header_x, int oo_mode,
                  int oo_handle, int section_handle, char* work_table, order_entry_context* entry = nullptr);

// Tells the clerk of the order a run with a clerk made (number, as
// new_number received it; nothing when blank): "back_order_created", or
// "oo_desp_created" for a derived order (oo_mode non-zero). Called by the
// run's caller after the commit that stores the order, so that the clerk
// reads it with nothing of the company's held.
void opback_tell_made(const char* number, int oo_mode);

// ---------------------------------------------------------------- the line split

// -1 when the line takes part in a run of run_type (mode 1), else 0.
// bundle_follows: the flag opback_bundle_follow keeps; comments_follow:
// non-zero when the comment line belongs to a line that was taken.
int opback_line_selected(const opdet_row& line, int run_type, int bundle_follows, const opdet_x& x,
                         int comments_follow);
// For a bundle line sets *flag to -1 when its components follow it into
// the back order (run types 0 and 1 with indicator 'B', run type 2 without
// 'D'), else 0; other lines leave *flag as it is.
void opback_bundle_follow(const opdet_row& line, int run_type, int* flag);
// 1 when the original line stays on the order (its back-order indicator
// then set: 'D' after a despatch, blank otherwise), 0 when it is erased.
int opback_keep_line(int mode, int run_type, opdet_row& line);
// The line's value for the split of the order discount: for run types 2
// and 3 the allocated selling quantity at the selling price, less its VAT
// when prices include VAT; else the line value; 0 for bundle components.
double opback_line_value(opdet_row& line, const ophead_row& header, int run_type, int decimals, const opdet_x* x);
// Writes the "Fully back" comment line in place of the erased line (its
// key, warehouse "di", the text of "prod_full_backord"), with its
// legal-paper row. -1 when written, else 0 (errcode: the status).
int opback_full_back_comment(int line_handle, const opdet_row& line);
// Copy the header texts of old_order (the line texts of old_key) to
// new_order (new_key), numbered 1, 2, 3 ... 0; -1 after a failed read or
// write (errcode: its status).
int opback_copy_header_texts(const char* new_order, const char* old_order);
int opback_copy_line_texts(const char* new_key, const char* old_key);
// Moves the fixed-asset templates of old_key above the first kept ones
// (up to count) to new_key: their links, and their order and line number.
// The number of links written for new_key; -1 when a read, write or erase
// failed (errcode), for the caller to give the split back.
int opback_move_templates(const char* old_key, double kept, int count, const char* new_key);
// Original-order mode: -1 when the line is a product line with something
// ordered and not yet despatched, and has an original-order record (of
// oo_handle), whose line key goes to reference (15 bytes; may be null);
// else 0.
int opback_line_oo_ref(int oo_handle, const opdet_row& line, int run_type, char* reference);
// -1 when a product line of order (opdet.m of line_handle) still has
// something to leave its original order (opback_line_oo_ref), else 0.
// errcode kept.
int oo_order_has_open_lines(int line_handle, int oo_handle, const char* number);
// -1 when key is a key of the table of handle, else 0. errcode kept.
int opback_key_exists(int handle, const char* key);
// Erases, with lock, every line-history row (opdeth.m) whose line key
// begins with key: the 14 characters of a line key, or the 10 of an order
// number. The number of rows erased; -1 after a failed erase (errcode:
// its status; the rows before it stay erased inside the caller's
// transaction).
int opback_delete_history(const char* key);
