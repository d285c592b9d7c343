// The table definitions of data/tables/*.tbl: one parser for the runtime
// (dictionary rows, tables created on first open) and for the build-time
// generator of the C++ record layouts.
//
// Format (one statement a line; '#' starts a comment line):
//
//   table FILE NAME LENGTH DIRECTORY
//     title TEXT...
//     kind S|U|T|G|A                 (default S)
//     col NAME TYPE OFFSET WIDTH [full] [dec=N]
//     key NUMBER unique|dups PART...
//     like FILE                       (the columns and keys of a table
//                                      defined before, in this file)
//     sqlrow LENGTH COMMON            (optional)
//   end
//
// FILE is the table's file name with its dot ("stock.m"); NAME its logical
// (dictionary) name, at most 20 characters; LENGTH the row length;
// DIRECTORY the directory system key, "@master" for the master directory or
// "-" for the company directory itself. TYPE is a type name (text, yesno,
// long, digits, double, money, date, datedigits, time, timedigits, seconds,
// number, yesno2, short, int, datetext, minutes, timemin) or a type code.
// "full" marks a text that fills its width without a NUL. A key PART is a
// column name, optionally ":LENGTH"; without a length a terminated text part
// takes the width less its NUL, every other part its width. Parts of the
// text types compare as texts, others as raw bytes. A part "NAME>0" of a
// double column is the flag of whether its value is above zero (see
// db_keypart): a key "stock_key quantity>0 sequence" reads the rows of a
// stock key that still hold a quantity without passing the others.
//
// sqlrow is for a table whose row on the SQL back end is narrower than its
// record (the record layer converts): there the table stores rows of
// LENGTH bytes whose first COMMON bytes are those of the record, so that
// its keys (which must lie there) and the columns that lie there keep their
// places.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/dictionary.h"

struct table_defs {
    std::vector<db_description> tables;
    std::string fingerprint;  // changes whenever any definition changes
    std::vector<std::string> errors;  // "file:line: text" for each fault
};

// Parses the text of one definitions file; source names it in errors.
void table_defs_parse(std::string_view text, std::string_view source, table_defs& into);
// Checks every definition: names, types and widths, columns inside the row
// and not overlapping, key parts inside the row, 1 to 8 keys of 1 to 8
// parts, no file or logical name twice. Appends to errors.
void table_defs_check(table_defs& defs);
// Parses and checks every *.tbl file of the directory (in name order).
table_defs table_defs_load_dir(const std::string& dir);
// The definitions of the data home (data/tables/), loaded once per process.
const table_defs& table_defs_home();

// The definition with that file name (with or without its dot), or null.
const db_description* table_defs_by_file(const table_defs& defs, std::string_view file);
// The definition with that logical name (trailing blanks ignored), or null.
const db_description* table_defs_by_name(const table_defs& defs, std::string_view name);

// The type code of a type name or decimal code; 0 when unknown.
int db_type_code(std::string_view word);
// The byte size a binary type must have (4, 8, 2), or 0 for a type of any
// width.
int db_type_size(int type);
// The names of the files of dir that end in suffix, sorted; false when dir
// cannot be read.
bool files_ending(const std::string& dir, std::string_view suffix, std::vector<std::string>& files);
// The file name without its last dot ("stock.m" gives "stockm").
std::string file_nodot(std::string_view file);
