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
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/data_pack.h"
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

// The texts of a directory's *.tbl files in name order: from the build's
// pack of data/tables where it matches the directory, else file by file.
struct table_defs_texts {
    bool readable = false;  // false when the directory cannot be read
    struct file {
        std::string name;
        std::string_view text;  // into the pack or loose
    };
    std::vector<file> files;
    data_pack pack;
    std::vector<std::unique_ptr<std::string>> loose;
};
void table_defs_read(const std::string& dir, table_defs_texts& out);
// Parses and checks a directory's texts as table_defs_load_dir does.
table_defs table_defs_of(const std::string& dir, const table_defs_texts& texts);
// The words of one line of a definitions file (between blanks, tabs and
// carriage returns), into w.
void table_defs_words(std::string_view line, std::vector<std::string_view>& w);
// Adds a file's name and text to a fingerprint as table_defs_parse does
// (the fingerprint of a set is that of its files in order).
void table_defs_fingerprint_add(std::string& fingerprint, std::string_view source, std::string_view text);

// The definitions of the data home (data/tables/), read once per process
// and only as far as they are needed: a program opens a few dozen of some
// nine hundred tables. A search by file or logical name takes apart only
// the file that defines the table; the whole set (every table and every
// fault), through the conversion to table_defs, is read at its first use.
// Safe to use from several threads.
class home_table_defs {
public:
    home_table_defs();
    ~home_table_defs();
    home_table_defs(const home_table_defs&) = delete;
    home_table_defs& operator=(const home_table_defs&) = delete;
    // Every definition of the home.
    operator const table_defs&() const;
    const table_defs& all() const { return *this; }
    // The fingerprint of the whole set, without taking it apart.
    const std::string& fingerprint() const;
    // What table_defs_by_file and table_defs_by_name give on all().
    const db_description* by_file(std::string_view file) const;
    const db_description* by_name(std::string_view name) const;

private:
    struct state;
    std::unique_ptr<state> s_;
};
const home_table_defs& table_defs_home();

// The definition with that file name (with or without its dot), or null.
const db_description* table_defs_by_file(const table_defs& defs, std::string_view file);
// The definition with that logical name (trailing blanks ignored), or null.
const db_description* table_defs_by_name(const table_defs& defs, std::string_view name);
inline const db_description* table_defs_by_file(const home_table_defs& defs, std::string_view file) {
    return defs.by_file(file);
}
inline const db_description* table_defs_by_name(const home_table_defs& defs, std::string_view name) {
    return defs.by_name(name);
}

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
