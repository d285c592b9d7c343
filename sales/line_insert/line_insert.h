// Inserting and deleting order lines within an order's display sequence:
// with line insertion switched on, an order's lines are shown in the order
// of their rows in opdeth.m (key 2, the sequence key) instead of line
// number order, so that a clerk can put a new line before the line on the
// current row, or take the current line out, without renumbering lines.
//
// A line is its own anchor (sequence key = its line key and four blanks);
// lines inserted after an anchor carry the anchor's line key and the
// numbers 0001, 0002, ... so that they sort between it and the next
// anchor.
#pragma once

struct order_entry_context;
struct line_entry_work;

constexpr int LINE_SEQUENCE_KEY_SIZE = 18;  // anchor line key (14) + number (4)

// Puts the sequence key of an anchor line (its own key and four blanks)
// into key_out (LINE_SEQUENCE_KEY_SIZE + 1 bytes). errcode untouched.
void opdet_anchor_sequence_key(const char* line_key, char* key_out);

// Moves a line within the sequence. Insert (delete_switch 0): new_line_key
// takes the place just before line_key (or, with from_here set, just after
// it) and the following rows of the same anchor move down one number.
// Delete (delete_switch set): the order line line_key is erased with its
// extension rows and its sequence row taken out, the rows after it closing
// the gap. Runs inside the caller's transaction (its own when none is
// open), so that a failure leaves no half-moved sequence. -1 done; 0 when
// the line has no sequence row (nothing changed); 1 when a write failed
// (errcode holds the status, the transaction was aborted).
int opdet_sequence_shift(const char* line_key, const char* new_line_key, int delete_switch, int from_here);

// Inserts a new line before the line on the current row: it is written
// with the per-line defaults, placed in the sequence and becomes the
// current line on the redrawn page. -1 a new line stands on the current
// row; 0 refused ("error_ins_line" shown; errcode holds the status of a
// write that failed).
int opdet_insert_here(order_entry_context& context, line_entry_work& work);

// Deletes the line on the current row together with its sequence row and
// redraws the page. The sequence row is read before anything is erased:
// a line without one is refused with "error_del_line" and nothing is
// erased. -1 the line was deleted; 0 refused (errcode holds the status of
// an erase or rewrite that failed; the pass's transaction is then
// aborted).
int opdet_delete_here(order_entry_context& context, line_entry_work& work);

// The line number shown just before the first row of the page (0 on the
// first page). Request 2 computes and keeps it; any other request answers
// the kept number. errcode: the status of the last sequence read.
int opdet_first_line_no(line_entry_work& work, int request);
