// The extension engine: reads, writes, rewrites and erases a base row
// together with the rows of its extension tables, moving each extension
// column between its extension row and the caller's extension struct (a
// packed record of all extension columns of the base table).
//
// Each base file number that the extension registry defines gets one
// extension context, built on first use (Fxi) by running its definition
// through the definition calls below and kept until the program ends. Two
// variants exist besides the plain one: rolled tables, whose columns live
// in the base row itself (system key FILEXROLL and a base description that
// holds them), and row-key definitions, whose first item is the base table
// itself, read and written through the caller's memory record with a
// row-key function that unpacks and builds the stored row's key.
//
// Directions are 'I' (stored row to memory) and 'O' (memory to stored row).
// Extension rows are read without lock and written in slot 2 (slot 0 under
// the clear-down mark); only the base row carries the caller's lock.
//
// Results are the record layer's truth values: 1 when errcode is 0 or more,
// else 0; errcode is the base row's status.
#pragma once
#include <cstdint>
#include <vector>

#include "records/extensions/fx_functions.h"
#include "records/extensions/fx_registry.h"

struct ll_list;

// A column whose extension-table column has been rolled into the base row.
struct fx_rolled_column {
    int32_t width = 0;
    int32_t row_offset = 0;   // in the extension row
    int32_t base_offset = 0;  // in the full base row
};

// One extension item: an extension table of the base table, or in row-key
// mode (first item) the base table itself.
struct fx_item {
    int32_t file = 0;
    int32_t installed = 0;        // the installed rule's answer (0: not)
    int32_t selected = 0;         // read or written with the next extended call
    int32_t always_selected = 0;  // survives the clearing after each call
    int32_t rolled = 0;           // its columns live in the base row
    std::vector<char> row;        // present when installed or rolled
    int32_t row_key_offset = 0;   // the extension table's key in its row
    int32_t row_key_length = 0;   // and its length
    std::vector<fx_column> columns;  // ascending by name
    std::vector<fx_rolled_column> rolled_columns;
    // Default row: a missing row reads as a zeroed row with these fills;
    // null when the item has none (a missing row is then not found).
    const std::vector<fx_fill>* defaults = nullptr;
    fx_move_fn move = nullptr;
    // Other base files whose rows share this extension table.
    std::vector<int32_t> sharing_bases;
};

// The extension context of one base file number.
struct fx_definition {
    int32_t file = 0;
    int32_t key_offset = 0;  // the base table's primary key in its row
    int32_t key_length = 0;
    int32_t item_count = 0;
    int32_t installed_count = 0;  // installed items, the row-key item counted
    int32_t base_row_length = 0;
    int32_t struct_size = 0;
    int32_t row_key_mode = 0;
    int32_t whole_row_copy = 0;
    std::vector<fx_item> items;
    fx_row_key_fn row_key = nullptr;
    std::vector<char> full_base_row;  // present when an item is rolled
    fx_key_fn key_fn = nullptr;
};

// ---------------------------------------------------------------- definition calls

// Stores both sizes, makes item_count zeroed items and the column list
// (unique on the first 20 characters of the name). Returns the first item.
fx_item* FXInit(fx_definition* context, int struct_size, int base_row_length, ll_list* columns);
// Row-key mode: the first item becomes selected, always selected and
// rolled; fn may be null.
void FXSetRowKey(fx_definition* context, int whole_row_copy, fx_row_key_fn fn);
// Attaches the extension table to the item: its file and installed flag,
// then (when installed or FILEXROLL is YES) its key offset, the roll
// check against the base table's description and its row buffer. A roll
// that stops half way ends the program ("fx_roll_incomplete").
void FXDisk(fx_definition* context, fx_item* item, int file, int installed);
// Adds a column (struct offset = struct_pos - struct_start, row offset =
// row_pos - row_start). A name already in the list ends the program with
// "Extension file <file> : duplicate column name <name>".
void FXAddColumn(ll_list* columns, const char* name, int struct_pos, int struct_start, int row_pos, int row_start,
                 int width, int file);
// Moves the list into the item's columns in ascending name order and
// empties the list.
void TransferFXCols(fx_item* item, ll_list* columns);
// Frees everything the context holds, and the context.
void FXFree(fx_definition* context);

// ---------------------------------------------------------------- engine calls

// Reads the base row (handle < 0: the slot's) and, with an extension
// struct, every selected item's row into it (every installed item under
// the clear-down mark). The struct is zeroed first. base_length 0 takes
// the dictionary length; x_size 0 is not tested, another size than the
// definition's ends the program ("readx : size of x struct differs from
// definition for <table>"). Modes other than 'D' return the key found.
int FileReadx(int file, int slot, int handle, char mode, int keyno, char* key, int lock, void* base, void* x, int clrdwn,
              int base_length, int x_size);
int readx(int file, int handle, char mode, int keyno, char* key, int lock, void* base, void* x, int clrdwn,
          int base_length, int x_size);
// Writes the base row and, when that succeeded and an extension struct is
// given, each selected item's row. A failed extension write shows
// "write_ext_failed"; the next items are still written and the result is
// the base write's.
int FileWritex(int file, int slot, int handle, const void* base, const void* x, int flag, int base_length, int x_size);
int writex(int file, int handle, const void* base, const void* x, int flag, int base_length, int x_size);
// Rewrites the base row and, when that succeeded and an extension struct
// is given, each selected item's row: the row found under old_key (or the
// new base row's extension key) is rewritten, a missing one added.
int FileRewritex(int file, int slot, int handle, const void* base, const void* x, const char* old_key, int base_length,
                 int x_size);
int rewritex(int file, int handle, const void* base, const void* x, const char* old_key, int base_length, int x_size);
// Erases the base row (with erase_base) and, unless that failed, the rows
// of key in every installed extension table. Without a key no extension
// row is erased and "fx_no_key_erase" is shown.
int FileErasex(int file, int slot, int handle, const char* key, int erase_base);

// Where another base table's rows share an extension table, a row is kept
// while that table holds a base row under its key: erasing one base row,
// or moving it to a new key, never takes the other's extension row.

// Selects that extension item (when installed), or with ext_file -1 every
// installed item, for the next extended call on file. Returns 1.
int FXMarkColumns(int file, int ext_file);
// Clears the selection of every item but the always-selected ones.
void FXClearMarks(fx_definition* context);
// The file's context when it has been made, else null (never makes one).
fx_definition* FileExtensionContext(int file);
// Clears the marks of the file's context when it has been made.
void FileClearExtensionMarks(int file);
// The selection marks of the file's items (none without a definition),
// and putting them back.
std::vector<int32_t> SaveSelected(int file);
void RestoreSelected(int file, const std::vector<int32_t>& marks);

// The key of the extension rows of a base record: the context's key
// function, or the base row's primary key as a text. One static buffer,
// overwritten by the next call.
const char* FXExtKey(const fx_definition* context, const void* base);
