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
// descriptor's user pointer.
using genmnt_filter_fn = int (*)(const char* record);                     // 0 hides a row
using genmnt_check_fn = int (*)(const char* record, void* user);          // 0 refuses
using genmnt_save_fn = int (*)(const char* record, void* user);           // 0 saves, else the field to go back to

struct genmnt_descriptor {
    char module[4];          // application module; "rw" by default
    char table[23];          // dictionary name, also the application of the forms
    char title[23];          // program header
    char main_form[23];      // "main" by default
    int read_only;           // enquiry only: no writes, the body is only shown
    int no_header;           // keep the screen and header as they are
    int single_record;       // one pass; the key fields are shown protected
    int reserve_new_keys;    // a new key is written at once and erased again when abandoned
    genmnt_filter_fn row_filter;
    genmnt_check_fn key_check;
    genmnt_check_fn erase_check;
    genmnt_save_fn save_check;
    int key_columns;         // leading key columns; 0 takes the parts of the table's first key

    // Kept by the screen while it runs.
    db_description* description;
    int handle;              // of the table, opened by path for the screen
    std::vector<char>* record;
    int new_row;
    int current_field;
};

// Clears the descriptor and sets module (default "rw"), table and title;
// read only when mode begins with '2'. A null table ends the program with
// "bad_dbtable".
void genmnt_init(genmnt_descriptor* d, const char* module, const char* table, const char* title, const char* mode);

// Runs the screen until the key entry ends with F1 (after one pass with
// single_record). Configuration faults ("bad_dbtable_name",
// "too_many_key_cols") are shown and end the screen before the first key.
// 0; -1 when the screen could not start.
int genmnt_main(genmnt_descriptor* d, void* user);

// genmnt_init with the title "1.15.1.1", genmnt_main, then the program's
// end (finish(0)).
[[noreturn]] void genmnt_run(const char* module, const char* table, const char* mode);
