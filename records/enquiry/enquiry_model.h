// What a run of a generic enquiry works on: the request it is run with,
// the tables its windows read, its windows in the order they were loaded
// and the selection columns of each window. A run owns its model from the
// load to the release; nested runs have their own.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/dictionary.h"
#include "tables/generic_enquiry.h"

// The block an enquiry is run with; the caller clears it and fills what
// it needs.
struct enq_request {
    const char* enquiry_name = nullptr;
    const char* parent_row = nullptr;    // a row of the related table: "P" references
    const char* parent_table = nullptr;
    char mode = 'E';                     // 'T' loads and checks only
    int lock = 0;                        // read the header with lock while loading
    int popup = 0;                       // 1 "enq_please_wait", 2 "searching"
    const char* start_table = nullptr;
    char* row_out = nullptr;             // receives the accepted row
    char* value_a = nullptr;             // in: start value, out: return column A
    const char* key_column_a = nullptr;
    const char* return_column_a = nullptr;
    char* value_b = nullptr;
    const char* column_b = nullptr;
    int keep_when_empty = 0;
};

// A table the windows read, described once for the run.
struct enq_table_entry {
    std::string name;
    std::unique_ptr<db_description, void (*)(db_description*)> description{nullptr, db_undescribe};
    std::vector<char> record, conversion;
    int unique_key = -1;  // index of its first unique key
};

// A selection column of a window and what its selection value holds.
struct enq_column {
    ceenqc_row row{};
    std::string window;               // the window's name
    std::string name;
    const db_column* column = nullptr;
    std::string selection_field;
    int decimals = -1;                // -1: no limit
    std::string entry, formatted, current;
    std::string from_value, to_value;             // a literal, or the referenced window's name
    std::string resolved_from, resolved_to;
    const db_column* from_reference = nullptr;    // null for a literal
    const db_column* to_reference = nullptr;
};

// A window of the enquiry.
struct enq_window {
    ceenqw_row row{};
    std::string name;
    std::string level_text;   // 3 characters, blank for a cross-reference window
    int level = 0;
    int reference_level = 0;
    int table = -1;           // index in the run's tables
    std::string selection_form, detail_form, high_column;  // trailing blanks cut
    std::string prefix;       // the field prefix, trailing blanks cut
    std::string key_number_text;  // the row's key number text
    bool start_at_start_key = false;
    const db_column* sort_column = nullptr;  // null: rows in key order
    int high_index = -1;      // the high column's index in the table
    int lines = 1;            // list lines of the detail form
    int extra_pages = 0;      // forms detail1 ... detailN with the list
    int page_number = 0;      // the list's page in use (0: the detail form)
    int status_attribute = 0;
    int title_inactive = 9, title_active = 3, line_inactive = 9, line_active = 3;
    bool selection_fields = false;   // the selection form has a selection field
    bool key_number_field = false;
    std::string subform_field;       // the field that clears the selection sub-form
    int handle = -1;                 // the window's table, open for the run
    std::vector<std::vector<char>> page;  // a record buffer a list line
    int last_line = -1, current_line = -1;
    // The reads: key in use, the range and its limits, the direction and
    // whether the last read in it found no more rows.
    int key_number = 0;
    bool unique_key = false;
    int key_offset = 0, key_length = 0;
    std::string start_key, end_key, request_start_key;
    bool start_limit = false, end_limit = false;
    char direction = 'N';
    bool at_end = false;
    // With a sort column: the sort text and unique key of each selected row
    // in sort order, and where the reads stand in it.
    bool sorted = false;
    std::vector<std::pair<std::string, std::string>> sort_list;
    long sort_at = -1;
};

// The header of the run and the description of its related table.
struct enq_run_context {
    ceenqh_row header{};
    std::unique_ptr<db_description, void (*)(db_description*)> related{nullptr, db_undescribe};
};

struct enq_model {
    std::vector<enq_table_entry> tables;
    std::vector<enq_window> windows;  // in load order
    std::vector<enq_column> columns;
    int reads = 0;  // rows read by every window since "searching" last went

    enq_window* window(const std::string& name);
    const db_description* table_of(const enq_window& w) const;
};
