// Non-recoverable VAT of a purchase line's coding rows and the general
// ledger postings they make, where the VAT GL code option is installed: the
// apportionment of the line's non-recoverable VAT over a page of rows, the
// screen that shows (and on purchase invoice lines edits) it, the VAT GL
// codes screen of a row or stored record, and the totals the coding screen
// reports as the line's change of non-recoverable VAT.
#pragma once

#include "common/purchasing/po_line_coding/po_line_coding.h"

// Calculation modes of the coding rows: row values, or percentages of the
// line value held in the rows' values.
constexpr int PONL_BY_VALUE = 0;
constexpr int PONL_BY_PERCENT = 1;

// Modes of the VAT GL codes screen.
constexpr int PONL_GL_STORED = 1;  // the line's stored records (view mode)
constexpr int PONL_GL_ROWS = 2;    // the rows being edited

// Sets the non-recoverable VAT of the rows of one page (from page, at most
// rows_per_page rows) that have an account: for letters 'O', 'R', 'S', 'T'
// their share of the line's non-recoverable VAT at vat_code (a blank code
// becomes POVATCODE in vat_code, 4 bytes) by percent or by value (none
// when the line value is 0); an 'I' row keeps its own. Each is rounded to
// decimals. Rows of other pages keep theirs. errcode unchanged.
void ponl_nonrec_vat_apportion(int mode, double line_value, char* vat_code, ponl_row* page, int rows_per_page,
                               int decimals, char letter);

// The non-recoverable VAT screen (form "apport_nonrecvat"): on an 'I' line
// the clerk edits the values of the page's rows with an account and F9
// writes them back into those rows; on other lines the values of the rows
// from the first of the list are only shown and F1 leaves. -1 when edited
// values were written back, else 0. errcode unchanged.
int ponl_nonrec_vat_screen(ponl_row* page, int rows_per_page, char letter, int decimals);

// The VAT GL codes screen (form "vat_glcodes"): the goods, VAT, debit and
// credit accounts and values of one row (PONL_GL_ROWS, from current) or of
// the stored records of the line (PONL_GL_STORED; prefix is the letter and
// line key, 23 characters), one at a time, with F3 first, F6 next, F7
// previous and F1 to leave. The key that ended it. errcode unchanged.
int ponl_vat_glcodes(char* vat_code, ponl_row* current, int decimals, const char* prefix, int mode);

// The values the VAT GL codes screen shows for one row or record.
struct ponl_gl_values {
    double goods;
    double vat;
    double debit;
    double credit;
};
// The postings of a row (value, its own non-recoverable VAT) at vat_code
// (a blank code becomes POVATCODE) for letter. errcode unchanged.
ponl_gl_values ponl_gl_row_values(char* vat_code, double value, double non_recov_vat, char letter, int decimals);

// The sum of non_recov_vat over the stored records of the line with prefix
// (letter and line key, 23 characters). errcode unchanged.
double ponl_nonrec_vat_stored_total(const char* prefix);
// The sum of the rows' non-recoverable VAT from the first row of the list
// that row belongs to up to the first row without account.
double ponl_nonrec_vat_rows_total(const ponl_row* row);
