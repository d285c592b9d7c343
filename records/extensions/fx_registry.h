// The extension registry: for each base table that has extension tables,
// the constant data that drives the extension engine (row and struct sizes,
// the extension items in their order, when each is installed, and where
// each column lies in the extension row and in the extension struct).
//
// The data lives in data/extensions (format in its README) and is loaded
// once per process into the plain structs below; nothing here changes after
// loading. Building the run-time extension context from a definition (the
// site's installed rules, rolled columns) is the engine's business.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "records/extensions/fx_rule.h"

// One column as the engine keeps it: the name cut to 20 characters and a
// terminator, the bytes moved, the offset in the extension struct and the
// offset in the extension row.
struct fx_column {
    std::array<char, 21> name{};
    int32_t width = 0;
    int32_t struct_offset = 0;
    int32_t row_offset = 0;
};
static_assert(offsetof(fx_column, width) == 24 && offsetof(fx_column, struct_offset) == 28 &&
                  offsetof(fx_column, row_offset) == 32 && sizeof(fx_column) == 36,
              "column entry layout");

// A column of a definition: the entry, and the further rule under which it
// is registered (no group: always).
struct fx_column_def {
    fx_column column;
    fx_rule guard;
};

enum class fx_fill_kind : int32_t {
    text,   // the characters and a terminator
    bytes,  // the characters without terminator
    real,   // an 8-byte double
};

// One non-zero part of an item's default row.
struct fx_fill {
    int32_t row_offset = 0;
    fx_fill_kind kind = fx_fill_kind::text;
    std::string chars;  // text and bytes
    double value = 0;   // real
};

// One extension item: an extension table (in row-key mode the first item is
// the base table itself).
struct fx_item_def {
    int32_t file = 0;
    std::string table;
    fx_rule installed;
    // Default-row function: a missing row reads as a zeroed row with these
    // fills. Empty name: the item has none and a missing row is not found.
    std::string default_fn;
    std::vector<fx_fill> default_fills;
    std::string move_fn;                 // "" when the item has none
    std::vector<fx_column_def> columns;  // in the definition's order
};

// What chooses between a definition's two base row lengths.
enum class fx_row_choice : int32_t {
    fixed,               // one length
    ansisql,             // first on the SQL back end, second otherwise
    st_audit_converted,  // first while the stock audit is converted
};

struct fx_def {
    std::vector<int32_t> files;       // one, or two sharing the definition
    std::vector<std::string> tables;  // the base tables, same order
    fx_row_choice row_choice = fx_row_choice::fixed;
    int32_t row_length = 0;        // R (the first value where there are two)
    int32_t row_length_other = 0;  // the second value; = row_length when fixed
    int32_t struct_size = 0;       // X
    bool row_key_mode = false;
    bool whole_row_copy = false;
    std::string row_key_fn;  // "" for none (also outside row-key mode)
    std::string key_fn;      // context key function, "" for the primary key
    std::vector<fx_item_def> items;
    std::string origin;  // "file.fx:line" of its def line, for messages
};

// One line of the registry index.
struct fx_index_entry {
    int32_t file = 0;
    std::string table;
    fx_row_choice row_choice = fx_row_choice::fixed;
    int32_t row_length = 0;
    int32_t row_length_other = 0;
    int32_t struct_size = 0;
    int32_t extension_tables = 0;  // the row-key item not counted
    bool row_key_mode = false;
    std::string data_file;  // the .fx file that holds the definition
};

struct fx_registry {
    std::vector<fx_def> defs;            // in the order of the data files
    std::vector<fx_index_entry> index;   // ascending by file number
    std::vector<std::pair<int32_t, int32_t>> by_file;  // file -> defs index, ascending
};

// Loads every *.fx file (in name order) and index.tsv of dir into out.
// Returns false on the first fault, with "file:line: reason" in *error: a
// malformed line, a number out of range, a line out of place, a file number
// defined twice, an index line without definition. Leaves errcode alone.
bool fx_registry_load(const std::string& dir, fx_registry& out, std::string* error);

// The process's registry, loaded from data/extensions of the home on the
// first call and kept until the program ends. Missing or damaged data ends
// the program (aborterr) with the loader's reason. Leaves errcode alone.
const fx_registry& fx_registry_get();

// The definition that serves the file number, or nullptr when the file has
// none. Leaves errcode alone.
const fx_def* fx_registry_find(const fx_registry& reg, int file);
// The same in the process's registry.
const fx_def* fx_def_find(int file);

// The index line of the file number, or nullptr. Leaves errcode alone.
const fx_index_entry* fx_index_find(const fx_registry& reg, int file);

// The base row length R of the definition, given the answer of its chooser
// (Ansisql or the stock audit switch; ignored for a fixed length): the
// first value when the answer is non-zero, else the second.
int32_t fx_def_row_length(const fx_def& def, int chooser_answer);
