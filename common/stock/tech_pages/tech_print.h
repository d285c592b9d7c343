// Printing the technical description pages of a product under a document
// line. A page list ("page definition") such as "1,3-5" or "b,2" names the
// pages; the pages are printed into a part of the calling document's print
// form, one "tech_desc" line each, and carried on over as many printed
// pages as the document needs. Optionally every printed line is also
// written as text rows into a table of the caller.
//
// Syntax of a page list: items separated by ","; an item is a page number
// of one to three digits or a range "a-b"; blanks are ignored; the list may
// start with "b," to print the blank lines inside a page as well.
#pragma once

// Results of tech_print.
constexpr int TECH_PRINT_INVALID = 0;  // the list is not a page list
constexpr int TECH_PRINT_DONE = 1;     // every listed page is printed
constexpr int TECH_PRINT_FULL_END = 3;  // the printed page filled as the list ended
constexpr int TECH_PRINT_MORE = 4;     // the printed page is full, pages remain

// Checks a page list. Trailing blanks and a trailing "," are removed from
// list in place. -1 when it is valid (a blank list is), 0 when not.
// A continuation that tech_print holds is left as it is.
int tech_pages_valid(char* list);

// Prints the pages of list for the stock key (22 characters) with the
// section `part` of the current print form (fields "tech_comment" and
// "tech_desc"), a blank "tech_desc" after each page. Pages that the product
// lacks are passed over. Results: TECH_PRINT_DONE; TECH_PRINT_INVALID
// (pages before the fault are printed); TECH_PRINT_MORE when the printed
// page is full while something remains: the caller ends the page, starts a
// new one and calls again with the same arguments, until another result
// comes; TECH_PRINT_FULL_END when the page filled just as nothing was left.
// list is not changed. The caller finishes one list before another.
int tech_print(const char* stock_key, const char* list, const char* part);

// Text-row mode: with on set, every line printed from now on is also
// written as technical text rows (144 bytes: key prefix + "%04d" counter
// from 0000, type "d ", 40 characters of text) to the table of handle;
// with on 0 it ends. Returns whether the mode is on (-1 or 0). A failed
// row write is left in errcode; tech_text_rows_failed tells it.
int tech_print_mode(int on, int handle, const char* key_prefix);
// True when a text row could not be written since the mode was set on.
bool tech_text_rows_failed();

// With set non-zero makes value the top-level flag; returns the flag.
// While it is on every printed line carries the text of message
// "top_level_tech_page" in "tech_comment".
int tech_top_level(int set, int value);
