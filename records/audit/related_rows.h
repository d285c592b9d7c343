// The joins screen of a row: the joins the dictionary defines from and to
// the row's table, each with the key by which the joined rows of the other
// table are found from this row's values, and a line leading to the
// generic enquiries of the table. F9 on a join opens the joined row's own
// audit enquiry (a join to one row) or browses the joined rows. Nothing
// is written.
#pragma once
#include <string>
#include <vector>

#include "platform/db/dictionary.h"

// One line of the screen as worked out for a row.
struct au_join_line {
    std::string shown;          // the join's name, or the joining table's
    std::string related;        // the table whose rows are joined
    std::string first_column;   // the first join column of this table's side
    bool single = false;        // the join finds one row
    int key_number = 0;         // the related table's key the join fits
    std::string key;            // built from the row's values
    std::string key_high;       // the key padded with the highest character
    bool linked_enquiries = false;  // the line of the table's enquiries
};

// The lines of the row's screen, in the order they are found: the linked
// enquiries first (when the table has any), then the joins of the table,
// then the joins of other tables to it. With AUJOINPOP YES a table or
// column a join names but the dictionary lacks is reported by pop-ups.
std::vector<au_join_line> au_join_lines(const db_description* description, const char* row);

// The screen itself, registered as F8 of the row audit enquiry.
void au_related_rows(const db_description* description, const char* row, const char* decimals);
