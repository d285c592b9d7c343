// Generic table maintenance: a maintenance screen for any table that the
// data dictionary describes. The clerk types or browses a key; the row is
// read with lock (or a new one started), its other columns are edited on
// the form "main" of the application <module>/<table>, and the row is
// written, rewritten or erased. A program fills a descriptor and runs the
// screen; genmnt_run does both for a plain table.
#pragma once
#include <vector>

struct db_description;

// Callbacks a program may give; each receives the record buffer and the
// descriptor's user pointer, some the extension buffer (null when the
// screen keeps no extension columns).
using genmnt_filter_fn = int (*)(const char* record);             // 0 hides a row
using genmnt_check_fn = int (*)(const char* record, void* user);  // 0 refuses
// 0 saves, else the field to go back to.
using genmnt_save_fn = int (*)(const char* record, void* user, void* extension);
// Replaces the browse of the rows: the chosen key goes into record; the
// key that ended it (1 starts the key entry again, 9 takes the key).
using genmnt_browse_fn = int (*)(int handle, char* record, void* user);
// Bind the key fields (or, with printing set, the printed fields; or the
// body fields) to the record themselves, as numbers 1..n; n.
using genmnt_key_fields_fn = int (*)(char* record, void* user);
using genmnt_body_fields_fn = int (*)(char* record, void* user, int printing, void* extension);
// F2 on body field `field`.
using genmnt_help_fn = void (*)(char* record, void* user, int field, void* extension);
// Replaces the print of the current row (all_rows 0) or of every row.
using genmnt_print_fn = void (*)(int handle, char* record, void* user, int all_rows, const char* form,
                                 void* extension);
using genmnt_key_extra_fn = void (*)(int handle, char* record, void* user);
using genmnt_body_extra_fn = void (*)(char* record, void* user, int field);

// An extra function key of the key fields or of the body: its number, the
// message key of its label on the key line, and what it does.
template <class Fn>
struct genmnt_extra_key {
    int key;
    char label[23];
    Fn function;
};

struct genmnt_descriptor {
    char module[4];          // application module; "rw" by default
    char table[23];          // dictionary name, also the application of the forms
    char title[23];          // program header
    char main_form[23];      // "main" by default
    char print_form[23];     // one row printed; "print" by default
    char list_form[23];      // every row printed; "list" by default
    int read_only;           // enquiry only: no writes, the body is only shown
    int no_header;           // keep the screen and header as they are
    int all_columns_in_browse;  // browse every column, not only those on the main form
    int single_record;       // one pass; the key fields are shown protected
    int reserve_new_keys;    // a new key is written at once and erased again when abandoned
    genmnt_browse_fn browse;
    genmnt_filter_fn row_filter;  // rows of the browse, the blank-key stepping and the list
    genmnt_check_fn key_check;
    genmnt_key_fields_fn key_fields;
    genmnt_check_fn erase_check;
    genmnt_help_fn field_help;
    genmnt_save_fn save_check;
    genmnt_body_fields_fn body_fields;
    genmnt_print_fn print;
    genmnt_extra_key<genmnt_key_extra_fn> key_extra;    // not F1, F2, F9, F10 (nor F6 with a numbered key)
    genmnt_extra_key<genmnt_body_extra_fn> body_extra;  // not F1, F10 (nor F2, F4, F5, F9 unless read only)
    // Numbered key: F6 on the key fields takes the next number of the
    // series in system key counter_key (mask from format_key, mask letters
    // from letters_key) into column number_column (from 0).
    int numbered;
    char counter_key[12];
    char format_key[12];
    char letters_key[12];
    int number_column;
    int key_columns;         // leading key columns; 0 takes the parts of the table's first key
    int extension_size;      // of the table's extension struct; 0 keeps no extension columns

    // Kept by the screen while it runs.
    db_description* description;
    int file;                // catalogue number of the table, -1 when it has none
    int handle;              // of the table, opened by path for the screen
    std::vector<char>* record;
    std::vector<char>* extension;  // null without extension columns
    int new_row;
    int current_field;
};

// Clears the descriptor and sets module (default "rw"), table and title;
// read only when mode begins with '2'. A null table ends the program with
// "bad_dbtable".
void genmnt_init(genmnt_descriptor* d, const char* module, const char* table, const char* title, const char* mode);

// Runs the screen until the key entry ends with F1 (after one pass with
// single_record). F10 prints every row on the key fields and the current
// row on the body (spool type 2). A table of the catalogue with extension
// tables keeps its extension columns (extension_size) with the row: read,
// written, rewritten and erased together. Configuration faults
// ("bad_dbtable_name", "too_many_key_cols", "bad_kefkey", "bad_defkey")
// are shown and end the screen before the first key. 0; -1 when the
// screen could not start.
int genmnt_main(genmnt_descriptor* d, void* user);

// genmnt_init with the title "1.15.1.1"; unless read only, a code that is
// not blank numbers the key from the counter "<MODULE>LAST<CODE>" with the
// mask "<MODULE>FORM<CODE>" (upper case, 2 and 4 characters); then
// genmnt_main and the program's end (finish(0)).
[[noreturn]] void genmnt_run(const char* module, const char* table, const char* mode, const char* code = "");
