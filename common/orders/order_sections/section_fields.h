// The section of an order line as the printed documents show it: the
// delivery notes, the quotations and acknowledgements, and the picking
// lists all print the same fields of the line's section, read here once.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct opdet_row;

// The texts of a line's section, trailing blanks cut.
struct sect_line_texts {
    std::string code;
    std::string description[4];
    std::string status;
    std::string promise, due, shipped;
};

// The section of line_key (14 characters, "%-10.10s%4d") through its
// original-order record: true with its texts when the line lies in a
// section whose row is on file. false (texts blank) when order sections
// are not in use, the line has no record or no section, or the section
// row is missing. The tables are opened in slot 1 on first use; errcode
// as it was.
bool sect_line_texts_of(const char* line_key, sect_line_texts& out);

// The print fields of the line's section, appended to fields in this
// order: "section", "sect_desc1" to "sect_desc4", "sect_status",
// "sect_prom", "sect_due", "sect_ship"; blank for a line in no section.
void sect_print_fields(const opdet_row& line, std::vector<std::pair<std::string, std::string>>& fields);
