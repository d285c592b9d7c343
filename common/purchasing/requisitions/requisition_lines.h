// The requisition lines (poreqd.m, file 256, 316-byte rows with a 296-byte
// extension struct): reading, numbering, saving with the header, opening
// and closing a gap in the numbering, the page of line keys line entry
// shows, the change test, the VAT accounts of a line and the list of lines
// marked for splitting.
//
// A line key is "%-10.10s%4.4d" (requisition number, line number from
// 0001, no gaps); the four digits bound a requisition at 9999 lines. A
// line moved to another number takes its nominal coding ('R'), its split
// mark and its extension rows with it.
#pragma once

struct poreq_row;
struct poreq_x;
struct poreqd_row;
struct poreqd_x;

constexpr int POREQD_FILE = 256;
constexpr int POREQD_KEY_LEN = 14;
constexpr int POREQ_MAX_LINES = 9999;

// The next line number of the requisition: the last one + 1, 1 for none.
int poreq_line_next_number(int handle, const char* requisition);

// Reads the line of key: with ext, the row with all its extension columns;
// without, only positions on it. 1 found; 0 with "record_gone" (missing)
// or "record_error" (another status).
int poreq_line_read(int handle, const char* key, poreqd_row& row, poreqd_x* ext);

// 1 when no line with the row's key is on file.
int poreq_line_is_new(const poreqd_row& row);

// Saves the line the clerk edited at list position current_key (blank for
// a new line at the end or over an empty position; receives the key
// saved), then rewrites the header and takes its lock again. A line whose
// key is taken is inserted there, the lines from it on moving one up. 1
// saved; 0 refused: "line_limit" past line 9999, "line_move_failed" or
// "write_failed" when a write failed (nothing of the save kept).
int poreq_line_save(int handle, char* current_key, poreqd_row& row, poreqd_x& ext, int head_handle,
                    poreq_row& header, poreq_x& header_ext);

// Rewrites the header with its extension columns, unlocks it and reads it
// again with lock. A header another clerk holds is waited for, the clerk
// pacing each try with "record_locked"; a header gone ends the program
// with "record_gone".
void poreq_header_relock(int head_handle, poreq_row& header, poreq_x& header_ext);

// Moves the line at key and every later line of its requisition one number
// up, in one transaction; the row at key keeps its content until the
// caller overwrites it. 1 done; 0 with "line_limit" when the last line is
// 9999, or "line_move_failed" (nothing changed).
int poreq_lines_open_gap(int handle, const char* key);

// Deletes every line of the requisition with its nominal coding, its
// extension rows and (DA0552) its bill-of-materials link, after taking
// back what the requisition has committed: with DA0269 the commitments of
// a requisition at status 4 under "NLCODE" are reversed; without, one past
// its commitment point posts its nlpocom.m rows negated (acting user) and
// its purchase order's requisition flag becomes "N". One transaction: the
// close status of poreqd.m (opened by path in the PO directory), or a
// failure's status with "lines_delete_failed" (nothing deleted). errcode
// as returned.
int poreq_lines_delete_all(poreq_row& header);
// The setter of a purchase order's requisition flag (order number, flag):
// 1 set, 0 failed. Registered by the bundle that carries purchase orders.
using poreq_po_flag_fn = int (*)(const char* order, char flag);
void poreq_set_po_flag(poreq_po_flag_fn fn);
// Sets the requisition flag of the order through the registered setter: 1
// set, 0 failed; with none registered 0 with "order_flag_not_in_use"
// (errcode DBI_ERROR), so that the requisition's change is refused.
int poreq_order_flag(const char* order, char flag);
// Deletes the line at key (its coding and extension rows too) and moves
// every later line one number down, in one transaction. 1 done, also when
// the line is missing (nothing changes); 0 with "line_move_failed"
// (nothing changed).
int poreq_line_delete(int handle, const char* key);

// Fills keys (n keys of 15 bytes, cleared first) with a page of the
// requisition's line keys: direction 0 first page, 1 next, 2 previous, 3
// the same page again; page is the page number, kept up to date. The
// number of keys placed.
int poreq_line_page(int handle, const char* requisition, int direction, int n, char (*keys)[15], int* page);

// 1 when the line is not on file or differs from the stored one.
int poreq_line_differs(int handle, const poreqd_row& row);
// 1 when the two rows differ in what line entry counts as a change: the
// first 165 bytes, the numbers at their decimals, the date and the VAT and
// discount fields (the price-per code aside).
int poreq_line_compare(const poreqd_row& stored, const poreqd_row& given);

// Stores the VAT rate, non-recoverable percentage, VAT value, the given
// non-recoverable amount and the VAT, debit and credit accounts of the
// stored line's VAT code (POVATCODE for a blank code) in its VAT
// extension columns. A missing line changes nothing.
void poreq_line_vat_accounts(const poreqd_row& row, double non_recoverable);

// The nominal code (16 characters) with the nominal prefix of the location
// laid over its start; unchanged for a missing location or blank prefix.
// Static buffer.
const char* po_location_nl_prefix(const char* nominal, const char* location);

// The lines marked for splitting: a mark is the 1-based slot of the key.
int poreq_split_find(const char* key);
// 1 added (or there already), 0 when the memory ran out.
int poreq_split_add(const char* key);
void poreq_split_remove(const char* key);
// The slots, 15 bytes each (an empty one all NUL); null before the first add.
const char (*poreq_split_list())[15];
int poreq_split_count();
void poreq_split_clear();
