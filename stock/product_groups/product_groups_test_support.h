// Rows of the product group tables for the tests of the temporary company.
#pragma once
#include <string>

#include "tables/stock_groups.h"

namespace pg_test {

// Empties every product group table and removes STPGRSTRCT.
void clear_groups();
// A product group code.
void group(const char* code, const char* description = "Group");
// The control row of a letter: option text and hierarchy flag.
void control(char letter, const char* option, char hierarchy = 'N');
// The restriction row of a code: all groups and the six letter flags
// ("YNNNNN", blanks allowed).
void restriction(const char* code, char all, const char* letters);
// The restriction row of the code; false when it has none.
bool restriction_row(const char* code, stpgres_row* row);
// A link of the hierarchy (an empty parent for a top code).
void hier_link(const char* parent, const char* code, const char* description = "Level");
// A cross-reference pair: letter 'A' or 'B', parent code, code.
void xref(char letter, const char* parent, const char* code);

}  // namespace pg_test
