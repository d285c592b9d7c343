// Delivery locations of purchase orders and requisitions: the location
// codes (polocs.m, 305 bytes, key the code) with their browse and look-ups,
// and the location rows of requisition and order lines (polocros.m, 105
// bytes): one row per line, kind 'R' for a requisition line and 'P' for an
// order line, key 1 the kind with the document's line key, key 2 the order
// line key and the location. The requisition programs rebuild a
// requisition's rows whenever its lines change and give them the order
// line once the requisition becomes an order; order entry keeps the order's
// own 'P' rows.
#pragma once

struct polocs_row;

constexpr int POLOCS_FILE = 450;
constexpr int POLOCROS_FILE = 453;
constexpr int POLOC_CODE_LEN = 10;

// Where po_location_write leaves what it wrote: the handle slot to write
// through (0 to 4) and, afterwards, the code of the row written.
struct po_location_context {
    int slot = 1;
    char code[POLOC_CODE_LEN + 1] = {};
};

// The browse of the location codes (application "po"/"location_codes"),
// from code on, leaving out the row whose code equals leave_out (null or
// blank: none left out). F9 copies the chosen code into code ("%-10.10s",
// 11 bytes) and answers 1; F1 (or an empty table) answers 0 with code as
// it was. The application context is restored on every way out.
int po_browse_locations(char* code, const char* leave_out);

// 1 when the location code was read (without lock) through handle slot
// slot, 0 on every failure: missing row, a table that does not open, a
// blank code. errcode: the read's status.
int po_location_read(int slot, const char* code);

// Reads the location's row into row (cleared first). 1 when read, else 0;
// errcode the status.
int po_location_fetch(int slot, const char* code, polocs_row& row);

// 1 when another user holds the location's row (LOCKED); otherwise the row
// is released again (when it was read) and 0. errcode the read's status.
int po_location_locked(int slot, const char* code);

// Writes a new location row (with its audit) through ctx.slot, reads it
// back with lock and puts its code into ctx.code. 1 when written; 0 when
// the write failed (DUPLICATE for a code on file; errcode the status, the
// table unchanged).
int po_location_write(po_location_context& ctx, const polocs_row& row);

// Tells the clerk that the code is not a location ("loc_code_not_found"
// with the code, under "po"/"location_codes"); the application context is
// restored afterwards.
void po_location_missing(const char* code);

// The address pop-up of the location (form "location_address" under
// "po"/"location_codes"): its five address lines, postcode and cost
// centre; any key closes it.
void po_location_address(const char* code);

// 1 when the order's first location row (by key 2) belongs to a
// requisition whose consolidation mark is 'c'; 0 without rows, for a row
// of an order line, or a requisition that is missing or not consolidated.
int poloc_req_consolidated(const char* order_no);

// Erases the requisition's 'R' rows and writes one per line of it that is
// not a description line: the requisition's location, a blank order part,
// the line's quantity and its quantity times its unit cost. All in one
// transaction. 1 when done (also for a requisition without lines); 0 when
// the requisition is missing or a write failed (nothing changed; errcode
// the status).
int poreq_loc_rebuild(const char* requisition_no);

// Gives the requisition line's 'R' row (requisition line key, 14
// characters) the order line (order line key, 14 characters), keeping its
// location. A row held by another user is waited for with the pop-up
// "file_row_locked", paced by the clerk (in a run without a clerk a try a
// second, given up after about a minute with a run-log line). 1 when
// rewritten, 0 when the row is missing, held or the rewrite failed
// (errcode the status).
int poreq_loc_update(const char* req_line_key, const char* order_line_key);

// Erases every 'R' row of the requisition. The number of rows erased, or
// -1 when an erase failed (errcode the status; the transaction of the
// caller, or the call's own, aborted).
int poreq_loc_delete(const char* requisition_no);

// Erases the order's 'P' rows, passing over the 'R' rows that name the
// order. The number erased, or -1 when an erase failed (errcode).
int poloc_order_delete(const char* order_no);

// Erases the order's 'P' rows and writes one per line of the order for
// location: ordered quantity the line's quantity in its own unit, ordered
// value that quantity times its cost per unit in the order's currency. In
// one transaction. The number of rows written, or -1 when a write failed
// (nothing changed; errcode the status).
int poloc_order_rebuild(const char* order_no, const char* location);
