// The selection values of a window's columns: one item, or a from item
// and a to item split at the first ":", each a literal or a reference
// (window "." column; "P" the parent row of an enquiry with a related
// table). A text counts as a reference when it holds "." and does not
// begin with a digit, so that a number with a decimal point is a literal.
// An empty from item sets no lower limit, an empty to item no upper one.
#pragma once
#include <string>

#include "records/enquiry/enquiry_model.h"

// Splits and checks text for column: from and to receive the literal (in
// stored form, as given) or the referenced window's name, the references
// their referenced columns (null for a literal). decimals limits the
// decimal places of a floating literal (-1 none); reference_level (0 none)
// is the level at or above which windows may not be referenced. False,
// after the pop-up of the first fault, when an item is invalid.
bool enq_selection_parse(const enq_run_context& context, const std::string& text, std::string& from, std::string& to,
                         const db_column* column, const db_column** from_reference,
                         const db_column** to_reference, int decimals, int reference_level, enq_model& model);

// Converts each literal of text between its displayed form (direction 'E')
// and its stored form ('I') for the column type; references stay as they
// are. False, after a pop-up, when a literal cannot be converted or the
// result would be 79 characters or more ("too_large_formatted").
bool enq_selection_format(std::string& out, const std::string& text, int type, char direction);

// The window's selection form: its columns' selection fields (and the key
// number field when the form has one), F2 the column's browse enquiry or
// the table's keys, F3 a reference to an earlier window's column, F9 the
// check and parse of every value. True when accepted with F9.
bool enq_selection_entry(const enq_run_context& context, enq_window& window, int focus_level, enq_model& model);

// Puts the columns' current selection texts (show) or blanks into the
// window's selection fields.
void enq_selection_show(enq_window& window, bool show, enq_model& model);

// F3 on a selection field: the entry becomes "<window>." and then the
// chosen column of that window's table. True when a column was chosen.
bool enq_reference_choose(std::string& entry, const enq_run_context& context, int reference_level,
                          const std::string& column, enq_model& model);

// F2 on a column with two browse enquiries: the clerk chooses one on the
// form "choose_browse" (of the enquiry's application, else of the
// enquiries' own). The index chosen (0 or 1), or -1 when he leaves with F1.
int enq_browse_choose(const enq_column& column);

// Runs the browse enquiry index (0 or 1) of the column and takes back the
// values of the accepted row. True when one was accepted.
bool enq_browse_run(enq_column& column, int index, enq_window& window, enq_model& model);
