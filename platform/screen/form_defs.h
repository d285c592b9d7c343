// Screen forms as data: the definitions read from data/forms.
//
// The forms of an application (module "op", application "order_entry")
// lie in data/forms/<module>/<application>.frm; the format is described in
// platform/screen/README.md. A file is read once, on the first openform
// in its application, and kept for the run.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct form_field_def {
    std::string name;
    std::string format;  // as written: "S20", "-D8", "N20.2"
    char type = 'S';     // S text, U upper case, L lower case, Y yes/no, D date, N number, M money
    int width = 0;
    int decimals = -1;  // numbers: decimals; -1 for any
    bool display_only = false;
    int row = 1, col = 1;  // from 1, row 1 being the first line below the header
    int count = 0;         // elements of an array field; 0 for a plain field
    int step = 1;          // rows from one element to the next
    int wrap = 0;          // elements a column holds before the next column (0: one column)
    int colstep = 0;       // columns from one column of elements to the next
    std::string label;
    // The label stands only while the field is in use (bound by the
    // program, or holding a text): a field of a feature that is off leaves
    // no label on the screen.
    bool optional = false;
    std::string init;  // initial value
};

// The screen position of element e (from 0) of an array field.
inline void form_element_pos(const form_field_def& d, int e, int* row, int* col) {
    const int down = d.wrap > 0 ? e % d.wrap : e;
    const int across = d.wrap > 0 ? e / d.wrap : 0;
    *row = d.row + down * d.step;
    *col = d.col + across * d.colstep;
}

struct form_text_def {
    int row = 1, col = 1;
    std::string text;
};

struct form_def {
    std::string name;
    std::string title;
    std::string app;  // "module/application" it belongs to
    std::vector<form_field_def> fields;
    std::vector<form_text_def> texts;

    // Index of the field, -1 when the form has none of that name.
    int find(std::string_view field) const;
};

// Splits a field format into its parts. False when it is not a format:
// an optional '-' (display only), a type letter, a width of 1 to 999, and
// for numbers an optional '.' with the decimals ("N20." any decimals).
bool parse_field_format(std::string_view format, char& type, int& width, int& decimals, bool& display_only);

// The form of an application; nullptr when the application or the form
// does not exist. Module and application must be plain names (letters,
// digits, '-', '_'), anything else finds nothing. A form file that cannot
// be read as forms ends the program (aborterr) naming the file and line:
// it is a fault of the installation, not of the clerk's input.
const form_def* form_find(std::string_view module, std::string_view application, std::string_view name);

// Reads a whole form file; errors are returned, not fatal (used by the
// check of all installed forms). Empty text when the file is sound.
std::string form_file_check(const std::string& path, std::vector<form_def>* out = nullptr);

// Forgets every loaded form file (after VESTRA_HOME changed).
void form_defs_reload();
