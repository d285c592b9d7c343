// The rows that a new company's tables start with: data/tables/*.rows, one
// row a line ("row FILE VALUE..."), each value the text of the table's next
// column in row order, "-" for an empty one. Texts are copied (a column
// marked full is blank-padded to its width), whole numbers and decimal
// numbers are stored in their binary form; bytes no column covers stay
// zero.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct table_defs;

struct seed_row {
    std::string file;      // the table's file name with its dot
    std::vector<char> row; // the record, the table's length
};

// Parses the text of one rows file against the definitions; faults
// ("source:line: text") go to errors and the line is left out.
void seed_rows_parse(std::string_view text, std::string_view source, const table_defs& defs,
                     std::vector<seed_row>& into, std::vector<std::string>& errors);
// The rows of every *.rows file of the data home, in file and line order,
// loaded once per process; a fault in them leaves its line out and is
// written to the standard error stream once.
const std::vector<seed_row>& seed_rows_home();
// Writes the seed rows of file (its name with its dot) through the open
// handle; a row whose key is there already is left alone. 0, or the
// status of the first write that failed.
int seed_rows_write(int handle, std::string_view file);
