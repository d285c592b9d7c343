// Purchase order enquiry (vstr_poenq): finds purchase orders by number,
// alpha code, supplier, product, product family and, where configured,
// order type and project, and shows them one after another on the order
// screen with their lines, line pages and a print; F7 on the key entry
// opens the list enquiries by product, supplier, alpha code and project.
// It reads only: the one kind of table it makes is its own work tables in
// the work directory, dropped on every way out.
//
// Parameters: mode ("ARCHIVE": an archive set of orders; "EXTERNAL": the
// caller's screen stays), order number, supplier, completed filter ("N":
// completed orders passed over), newest first ("Y" with a supplier) and
// company (multi-company purchasing).
#pragma once
#include <string>

struct pohead_row;
struct podet_row;
struct podet_x;

// The display format "%%20.%df" of a line's quantities into format (16
// bytes): the line's own transaction-unit decimals when they are not
// blank, else the decimals of its unit under the unit mode (-1 buying, 1
// multiple, 0 stock), else default_decimals.
void po_qty_format(int unit_mode, char* format, const podet_row& line, int default_decimals);

// Decimals of a currency from its cencur.m row for the ledger's base
// currency, year and currency type; 0 when the row is missing.
int poenq_currency_decimals(const char* currency);

// True when the line (line key "%-10s%4d") has a project coding row for
// the project.
bool poenq_line_has_project(const char* project, const char* line_key);

// The line pages of the order screen: the full line detail (F7), the
// nominal and project apportionment of a line (F11, rows of the coding
// tables nominal and extension, -1 when not open) and the non-recoverable
// VAT of the order (F12, the order's lines walked on line_handle).
void poenq_line_detail(const podet_row& line, const podet_x& extension, const char* currency, int unit_mode);
void poenq_line_analysis(const char* warehouse, const char* product, const char* line_key, double line_value,
                         char kind, int nominal_handle, int extension_handle);
void poenq_nonrecov_vat(const pohead_row& header, int line_handle, const char* value_format);

// The list enquiries. mode "ARCHIVE" reads the archive set given (its
// directory and set); kind not empty: called from the enquiry with the key
// (the caller's screen and application come back), else standalone (asks
// for its key and ends the program when left). They return the last key.
int popenq_enquiry(const char* mode, const char* kind, const char* key, const char* archive_directory,
                   const char* archive_set);
int posenq_enquiry(const char* mode, const char* kind, const char* supplier, const char* archive_directory,
                   const char* archive_set);
int poaenq_enquiry(const char* mode, const char* alpha, const char* archive_directory, const char* archive_set);
int pojenq_enquiry(const char* mode, const char* project);
