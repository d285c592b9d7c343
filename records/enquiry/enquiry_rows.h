// The rows of a generic enquiry window: the key chosen for its selection,
// the range of that key its selection values give (references resolved
// against the current rows of earlier windows or the parent row), and the
// reads of the table within it that keep only the rows every column's
// selection accepts, a page of list lines at a time. Nothing is locked.
#pragma once
#include <string>
#include <vector>

#include "records/enquiry/enquiry_model.h"

// The value a column's selection item stands for: the literal itself, or
// the referenced column's value in the current row of its window (the
// parent row for "P"). False when it cannot be had (no current row, no
// parent row, a value the column does not accept).
bool enq_value_resolve(std::string& out, const std::string& value, const enq_column& column,
                       const db_column* reference, const enq_request& request, enq_model& model);

// The key of the table the window's selection bounds best: the most
// leading key columns bounded both below and above; else the most bounded
// at all; else the first key. An index into the description's keys.
int enq_key_choose(const enq_window& window, const enq_model& model);

// Resolves the window's columns and builds its key range. False when a
// reference cannot be resolved (the window then shows no rows).
bool enq_key_build(const enq_request& request, enq_window& window, char direction, enq_model& model);

// True when every column's selection accepts the row of the window's table.
bool enq_row_selected(const enq_window& window, const char* row, enq_model& model);

// The first page of the window (rebuilding its range when asked) from the
// start of the range ('F'). The page's rows are in window.page, the last
// line in window.last_line (-1: no rows).
// Counts a read of the window: the 20th since the last pop-down, and any
// read of a window that starts at the request's start key, shows
// "searching" on the key line until the next pop-down.
void enq_count_read(const enq_window& window, enq_model& model);
// Takes "searching" down before the clerk is asked for a key.
void enq_popdown(enq_model& model);

void enq_first_page(const enq_request& request, enq_window& window, bool rebuild, char direction, enq_model& model);

// The next row in direction 'N' or 'P' into the table's record buffer.
bool enq_read_row(char direction, enq_window& window, enq_model& model);

// The 30-character text by which a row sorts on column: texts as they
// are; numbers right-aligned, negatives offset and every non-negative one
// led by the highest character, so that the texts sort as the numbers do
// (values out of range get a blank text and sort first); dates by their
// day. False for a type that does not sort (row null only asks).
bool enq_sort_text(std::string& out, const char* row, const db_column* column);

// Collects the selected rows of a sorted window in sort order. False,
// after the window's "cannot_sort", when there are too many to sort: the
// window then reads its rows in key order.
bool enq_sort_build(const enq_request& request, enq_window& window, enq_model& model);

// F3 (first page), F6 (next) and F7 (previous) on the window. The end of
// the rows shows the window's "end_of_file" or "file_start" and leaves
// the page as it is. True when a page was read.
bool enq_page_move(enq_window& window, const enq_request& request, int key, enq_model& model);

// Reads again the windows up to current_level whose selection refers,
// directly or through other windows, to window (only when window's level
// is below current_level). refreshed, when given, receives their names.
void enq_dependents_refresh(const enq_window& window, int current_level, const enq_request& request,
                            enq_model& model, std::vector<std::string>* refreshed = nullptr);
