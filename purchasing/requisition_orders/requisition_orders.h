// Purchase orders raised from authorised requisitions: the order header
// from the requisition header (or the order the requisition names), one
// order line per requisition line ("dr" comment lines aside), the on-order
// quantity of each stock product, the lines' nominal coding, commitment
// rows, location rows and EC trade rows.
//
// The whole order is one transaction, joined to the caller's: a failure
// aborts it (the caller's with it), shows why, and answers an empty
// number, so that no half-made order is kept and the caller writes
// nothing further.
#pragma once

struct poreq_row;
struct poreq_x;
struct poreqd_row;
struct poreqd_x;
struct pohead_row;
struct podet_row;
struct stock_row;
struct stock_x;

// Raises the order of the requisition (header and extension struct) and
// answers its number in a static 11-byte buffer, or "" when none was
// made: "pop_numbers_used", "create_failed", "pop_record_deleted",
// "stock_update_failed" (with the deferred updates; *stock_failed set),
// "order_write_failed". commit_mode (0: none) puts the requisition line key
// in each line's commitment row; with DA0269 *first_line receives the
// first order line written (-1 before). consolidation: the lines come from
// a consolidation run.
const char* poreq_po_create(const poreq_row& requisition, int commit_mode, int* first_line, poreq_x& requisition_ext,
                            int consolidation, int* stock_failed);

// Writes the order header of number from the requisition through the
// pohead.m handle. 1 written; 0 refused ("no_pop_allowed" for a supplier
// that may not be ordered from, or a failed write).
int poreq_po_header_create(int head_handle, const char* number, const poreq_row& requisition,
                           poreq_x& requisition_ext, int consolidation);

// Writes the next line of the order from the requisition line: commitment
// row (podetc_handle, 0 without), the line with its extension columns,
// the cost variance entry, EC row, location row and coding. 1 written, 0
// when a write failed (errcode its status).
int poreq_po_line_create(int podetc_handle, int podet_handle, const char* number, const poreqd_row& line,
                         int commit_mode, int* first_line, const poreqd_x& line_ext, const stock_row& stock,
                         const stock_x& stock_ext, int currency_decimals, int consolidation);

// Sets the requisition-commitment flag of the order header. 1 set; 0 for
// a missing or deleted order ("pop_record_deleted"), a clerk leaving the
// wait for a held one, or a failed rewrite.
int poreq_po_flag_set(const char* number, char flag);

// Copies the general delivery address of code into the order header's
// delivery name and lines: -1 for a blank code (nothing done), 1 copied, 0
// when the address is missing.
int poreq_po_delivery_address(const char* code, pohead_row& order);

// Points the location row of each requisition line of a consolidated order
// line at that order line; a requisition line that cannot be read shows
// "loc_xref_error".
void poreq_po_line_locations(const podet_row& line);

// The goods-received-note flag of a new order line (4 bytes out): the
// service's own for a service line that has one, else the default of the
// order entry form.
void poreq_po_line_grn(char line_type, const char* code, char* flag);
