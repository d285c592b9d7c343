// Serial numbers of a document line printed as ranges: a run of serial
// numbers each of which is the one before it advanced by the site's serial
// number mask prints as one range (first, delimiter, last) in the print
// area "serial_range", as many ranges a print line as the form's
// "from_serial" array holds (at most five).
#pragma once

struct ll_list;

// Bytes of the first and of the last serial of a range (text and NUL).
constexpr int SERIAL_RANGE_TEXT = 22;
// Most ranges one print line holds.
constexpr int SERIAL_RANGE_ROWS = 5;
// Key length of the serial list's records: the serial, blank-padded.
constexpr int SERIAL_RANGE_KEY = 20;

// The print mode of invoices and despatch documents: the array size comes
// from the line form "print_form3" and a full page is continued.
constexpr int SERIAL_RANGES_DOCUMENT = 2;

// Continues the document onto a new page (its tail, then its headers);
// the range line is then bound and printed again.
using op_serial_page_tail_fn = void (*)(void* context);

// -1 when next is serial advanced by one step of the mask STSNFORMAT
// (trailing blanks removed) with the mask characters STSNCHAR (letter
// position, digit position; "@#" when the key is missing), both keys read
// at each call; else 0. Trailing blanks of either serial do not count.
// errcode is left as it was.
int op_serial_is_successor(const char* serial, const char* next);

// Binds the fields of one "serial_range" line of the current print form:
// with heading set, field 1 is "range_prompt" with the text of message
// "serial_range"; then for each row from first_row to last_row,
// "from_serial" element row with firsts[row] and, when lasts[row] differs,
// "range_delimiter" (message "range_delimiter") and "to_serial" with
// lasts[row]. firsts and lasts are indexed by row (1 to 5). The number of
// fields bound, for printout.
int op_serial_range_line(const char (*firsts)[SERIAL_RANGE_TEXT], const char (*lasts)[SERIAL_RANGE_TEXT],
                         int first_row, int last_row, int heading);

// Prints the serials of the list (records whose first SERIAL_RANGE_KEY
// bytes, blank-padded, are the key; read in key order) as ranges on the
// current spool. Mode SERIAL_RANGES_DOCUMENT takes the rows of a line from
// the "from_serial" array of "print_form3", any other mode from the
// current print form; the last row is never beyond row 5 and a first row
// of 0 is row 1. In the document mode a line the page cannot hold is
// printed again after page_tail (when given). Nothing prints for an empty
// list. The number of lines printed.
int op_print_serial_ranges(ll_list* serials, int mode, op_serial_page_tail_fn page_tail = nullptr,
                           void* context = nullptr);
