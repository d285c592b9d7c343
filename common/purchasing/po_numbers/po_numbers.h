// Purchase order numbers and the commitment row of an order line.
//
// Order numbers come from the system key POLASTORD (the last number used,
// six digits and 25 blanks, the 31 characters of a system key's value). With POPLMULTI "YES" the key of the
// order's purchase-ledger company is used and the number carries the two
// letters of that company in front ("AB000042  "); otherwise it is the six
// digits and four blanks. Numbers already on file in pohead.m are passed
// over; after 999999 the series starts again at 000001.
//
// The commitment row (podetc.m, 38 bytes) keeps, per order line, the line
// key, a commitment reference (empty here) and the line's unit price.
#pragma once

struct podet_row;
struct sysdir_rec;

constexpr int PODETC_FILE = 739;
constexpr int PODETC_ROW_LEN = 38;
constexpr int PO_NUMBER_LEN = 10;

// Takes the next free purchase order number for the purchase-ledger company
// pl_company (2 characters; blank for the current company) into number_out
// (at least PO_NUMBER_LEN + 1 bytes, "%-10.10s") and stores it in
// POLASTORD. head_handle is an open pohead.m handle used to pass over
// numbers in use (the routine opens its own under deferred update lists,
// or when head_handle is negative). 1 with the number; 0 when none could
// be taken: "last_gone" (key missing) or "numbers_exhausted" with "POLASTORD" (every number in
// use, the key unchanged), number_out empty. A held POLASTORD is waited for
// with the pop-up "last_lock". errcode: the last table status.
int po_number_next_company(const char* pl_company, char* number_out, int head_handle);

// Sets the value of the POLASTORD row to the number n: six digits and 25
// blanks, the 31 characters a system key's value holds, then its NUL.
void po_number_value_set(sysdir_rec& row, long n);

// Shortens the series to numbers 1..numbers (a value outside 1..999998
// restores 999999): for tests that fill a series.
void po_number_cycle_set(int numbers);

// Writes the commitment row of a new order line in the podetc.m of
// directory po_dir when the line has nothing received or invoiced yet (its
// two transaction quantities at the line's quantity decimals and its
// posted invoice value at value_decimals all round to 0). 1 when the row
// was written or rewritten, 0 when the line does not need one, -1 when the
// table could not be opened or the write failed (errcode its status).
int po_commit_update(const char* po_dir, const podet_row& line, int value_decimals);

// Writes the commitment row of line (key, unit price and the commitment
// reference: empty, or the requisition line key an order raised from a
// requisition commits for) through the open podetc.m handle; a row already
// there is rewritten. The status of the write or rewrite (0 or more on
// success), also in errcode.
int po_commit_write(int handle, const podet_row& line, const char* reference = nullptr);
