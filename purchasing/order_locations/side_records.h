// The side records that purchase order entry keeps in step with an order's
// lines, and its small helpers: the location row of each line (polocros.m,
// kind 'P'), the commitment link of a line (podetc.m), the project row of a
// line, the VAT extension of a line, the tolerance texts of a line, the
// order's delivery location, its buyer taken from the lines, its type, the
// base currency of its company, its fixed rate record and its instant print.
#pragma once

struct podet_row;
struct podet_x;
struct pohead_row;
struct pohead_x;
struct podetc_row;
struct stock_row;
struct rate_record;

// ---------------------------------------------------------------- location rows

// Writes the 'P' location row of line for location: read with lock (while
// another user holds it the pop-up "file_row_locked" with the key and the
// table, then again); ordered quantity the line's quantity in its own unit,
// ordered value that times its order-currency cost per unit, key 2 the line
// key and location. A row on file keeps its received and invoiced amounts.
// 1 when written, 0 when the write failed (errcode its status).
int poord_location_xref_write(const podet_row& line, const char* location);

// Writes the 'P' row of every line of the order for location, in one
// transaction. The number of lines, or -1 when a write failed (nothing
// changed; errcode).
int poord_location_xref_rebuild(const char* order_no, const char* location);

// Erases the 'P' row of the line (line key, 14 characters) when there is
// one (a held row is waited for as in poord_location_xref_write). 1 when
// erased, 0 when there was none, -1 when the erase failed (errcode).
int poord_location_xref_delete(const char* line_key);

// ---------------------------------------------------------------- commitment link

// Keeps the commitment link of line through the open podetc.m handle, link
// being the caller's row buffer. Mode 1 (add) or 2 (change): the link is
// read with lock (a held one is read again a second at a time, within the
// bound of the waiting read); a missing one is written with the line key,
// the line's cost per unit in the order's currency and the mark "A" when
// committed, else blanks; one on file gets the cost, and the mark again
// when old_line (may be null) differs in line type, warehouse or product.
// Mode 3: the link is read with lock and erased. Modes 0 or below: nothing.
// 1 when done (mode 3 also when there was no link), 0 on a failed read,
// write or erase (errcode the status).
int poord_commit_link_update(int mode, bool committed, const podet_row* old_line, const podet_row& line,
                             podetc_row& link, int handle);

// ---------------------------------------------------------------- tolerances

// The six tolerance defaults of a line, in this order: receipt quantity,
// invoice price, invoice quantity, invoice line value and two not used
// (empty). Filled only for product and service lines.
struct po_tolerance_defaults {
    char text[6][31];
};

// Fills out for line: the receipt text of the product (its own, else its
// product group's, else PORECTOLQ; a service line its group's or
// PORECTOLQ), the invoice price and quantity texts POINVTOLP and POINVTOLQ
// when the line is invoiced by quantity, and the line value text POINVTOLL
// converted into the order's currency (not "-1"). stock may be null (read
// for the line when needed). 1 when filled, 0 for a line of another type
// (out empty).
int poord_tolerance_defaults(const podet_row& line, const stock_row* stock, const pohead_row& head,
                             po_tolerance_defaults& out);

// Converts the absolute terms of the tolerance text (at most 30
// characters, at least 31 bytes) into the order's currency: each term
// without '%' is multiplied by rate (0 counts as 1) and rounded to
// decimals; when both converted terms are 0 the text stays as it was; a
// result longer than 30 characters becomes "0 -0". "-1" stays "-1".
// Returns text.
char* poord_tolerance_to_currency(char* text, double rate, int decimals);

// ---------------------------------------------------------------- order helpers

// The delivery location of the order into out ("%-10.10s", 11 bytes): a new
// order the user's default location, an existing one the location of its
// first location row; blanks when there is none.
void poord_location_default(char* out, const pohead_row& head, bool new_order);

// The user's location mode letter (purchase user extension) into out (2
// bytes); blank when the user has none.
void poord_user_location_mode(char* out);

// The buyer shared by the product, bundle and service lines of the order
// into head.buyer_id: the first non-blank buyer of their stock records or
// services; blank as soon as a second different one is found. 1 when a
// buyer was set, else 0.
int poord_buyer_from_lines(pohead_row& head);

// 1 with the description (41 bytes) when type is an order type (narrative
// type "061"), else 0 with description empty.
int poord_po_type_check(const char* type, char* description);

// The base currency ("%-3.3s", 4 bytes) of the order's company into
// currency. 1 when read; 0 after the pop-up "invalid_po_company" (company
// and order) when that company's sysdir.m cannot be opened.
int poord_company_currency(const pohead_row& head, char* currency);

// True when flag is set, the order has a requisition number and POREQAMEND
// is not "YES".
bool poord_req_order(const pohead_row& head, bool flag);

// When the line has a required date, the stock record's next due date
// becomes it if the stock's date lies before compare_date or after the
// line's date. True when the stock record was changed (the caller writes
// it).
bool poord_stock_due_date(const podet_row& line, stock_row& stock, const char* compare_date);

// The line's VAT extension from the VAT code: the code's VAT and
// non-recoverable percentages, the VAT value (percent of value) and the
// non-recoverable value rounded to decimals, its VAT, debit and credit
// accounts. 1 when the code was found, 0 otherwise (ext unchanged).
int poord_vat_extension(podet_x& ext, const char* vat_code, double value, double non_recoverable, int decimals);

// ---------------------------------------------------------------- instant print

// Prints the order at once: the application context is saved, the print
// program registered with poord_set_instant_print is asked to print the
// order, the context is restored. 1 when it printed; 0 when it did not or
// when no print program is registered (the pop-up "print_not_available").
using poord_print_fn = int (*)(const char* order_no);
void poord_set_instant_print(poord_print_fn fn);
int poord_instant_print(const char* order_no);
