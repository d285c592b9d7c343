// Print forms: named sections of fixed text with fields, read from the
// catalogue files data/print/*.prt.
//
// File format (one form catalogue a file, any number of forms in it):
//
//   # a comment line
//   [op/size_colour]          forms below belong to that application
//   []                        forms below serve every application
//   form print_form page 60   a form and its page length in lines
//                             (no "page", or page 0: one endless page)
//   section header            a section; after its name, optional:
//                               lines N  height (blank lines pad the text)
//                               at N     starts at page line N
//                               upto N   must end by page line N (the
//                                        detail area; scrollcr fills to it)
//   |Codes             {$page}
//   |{code    } {description                }  {>count}
//   field vat 1 30 3 right    a field too narrow for a placeholder:
//                             name[element], line, column, width, "right"
//
// A layout line starts with '|'; the rest of it is the line as printed.
// A line that starts with "?|" instead prints only when one of its fields
// carries a text: the fields of a feature a site does not use leave no
// stray labels (the section is then that much shorter).
// A placeholder "{name}" marks a field as wide as the placeholder itself,
// braces included; "{name[3]}" is element 3 of an array field; "{>name}"
// right-aligns the value; "{$page}" is the page number; "{{" is a brace.
// Blank lines in the file are ignored; a blank printed line is "|".
//
// A form of the current application hides a form of the same name that
// serves every application.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct print_field {
    std::string name;
    int element = 0;  // 0 for a plain field, else the array element
    int line = 1;     // within the section, from 1
    int col = 1;      // from 1
    int width = 1;
    bool right = false;
};

struct print_section {
    std::string name;
    std::vector<std::string> text;  // height lines, fields blanked out
    std::vector<print_field> fields;
    std::vector<bool> optional;     // per line: printed only with a field's text
    int at = 0;    // page line the section starts on, 0 for anywhere
    int upto = 0;  // last page line it may use, 0 for the page's end
    int height() const { return static_cast<int>(text.size()); }
    // True when the section shows a field of that name.
    bool has_field(std::string_view name) const;

private:
    // The names of the fields, made on the first look-up: each print of a
    // document's line asks it for every field the program bound. A copy
    // starts without one, as its entries point into the section it was
    // made from.
    struct name_index {
        std::unordered_map<std::string_view, bool> names;
        const print_field* fields = nullptr;
        size_t count = 0;
        name_index() = default;
        name_index(const name_index&) {}
        name_index& operator=(const name_index&) {
            names.clear();
            fields = nullptr;
            count = 0;
            return *this;
        }
    };
    mutable name_index index_;
};

struct print_form {
    std::string application;  // "module/application", "" for every one
    std::string name;
    int page = 0;  // lines a page, 0 for one endless page
    std::vector<print_section> sections;
    std::string origin;  // "file:line" of the form, for messages

    const print_section* section(std::string_view name) const;
    // The field's first and last element: 0 and 0 for a plain field; false
    // when the form has no field of that name.
    bool field_limits(std::string_view field, int* first, int* last) const;
    const print_field* field(std::string_view name) const;

private:
    // The first field of each name, made on the first look-up: every line
    // of a document binds its fields by name. A copy starts without one,
    // as its entries point into the form they were made from.
    struct field_index {
        std::unordered_map<std::string_view, const print_field*> first;
        // The form's sections and fields when it was made.
        const print_section* sections = nullptr;
        size_t fields = 0;
        field_index() = default;
        field_index(const field_index&) {}
        field_index& operator=(const field_index&) {
            first.clear();
            sections = nullptr;
            fields = 0;
            return *this;
        }
    };
    mutable field_index index_;
};

// Reads one catalogue text; faults ("file:line: what") go to errors and
// the faulty form is left out. Forms are appended to forms.
void print_forms_parse(std::string_view text, std::string_view file, std::vector<print_form>& forms,
                       std::vector<std::string>& errors);

// The form of that name for the current application (the one setapp
// selected for the message texts, msg_application), else the one serving
// every application; null when there is none. Reads data/print/*.prt on
// first use, and takes apart only the files that define a form of the name.
const print_form* print_form_find(std::string_view name);

// Drops the loaded catalogue (after VESTRA_HOME changed); the faults found
// while loading are returned by print_forms_errors. The forms that spools
// held, or that were taken up before any spool was open, are let go of:
// a form is taken up again from the catalogue now loaded.
void print_forms_reload();
// A number that changes each time the catalogue is dropped, so that what a
// caller found in a form it holds is known to be of the forms now loaded.
unsigned print_forms_generation();
const std::vector<std::string>& print_forms_errors();
