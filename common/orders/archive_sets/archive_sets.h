// Archive sets of orders: copies of a module's order tables kept under a
// set name of at most 8 characters in the module's archive directory. The
// enquiries read a set instead of the live tables; this unit says whether
// a module archives, where its sets lie and which set is current, lets the
// clerk choose a set, checks that a set's tables are there, and builds the
// path of one archived table. Modules are "op", "po", "wo" and "ws" (any
// case); the system keys are the module in upper case followed by
// "ARCHIVE", "ARCHDD" and "ARCHSET".
#pragma once
#include <cstddef>
#include <string>

constexpr size_t ARCHIVE_SET_MAX = 8;

// True when the module archives (its "…ARCHIVE" key is "YES"). directory
// and set (given sizes) receive the "…ARCHDD" and "…ARCHSET" values, both
// empty when the "…ARCHIVE" key is missing. A set of more than 8
// characters, or one that is neither blank nor "*" and does not make a
// plain file name, is a fault of the settings: the program ends (the texts
// "archive_set_error" and "file_name_error" of the module's application
// "archive", naming the key).
bool archive_set_dir(const char* module, char* directory, size_t directory_size, char* set, size_t set_size);

// The path of the set's table of code: directory, set, "a" and the code
// joined as they stand ("/arc/", "Y2001", "o" give "/arc/Y2001ao").
std::string archive_table_name(const char* directory, const char* set, const char* code);

// The dictionary description under which the archived table of code is
// read: that of the live table ("2" purchase_order_head, "o"
// sop_order_header, ...); null for a code
// of no archived table (also "q" and "s" without project accounting and
// the works-scheduling tables of the other table arrangement).
const char* archive_table_label(const char* code);

// True when the set name makes a plain file name as the last part of an
// archived table's path.
bool archive_name_valid(const char* set);

// Lets the clerk choose or confirm the set (form "archive_set" of the
// module's application "archive"). A set already given that is not "*" is
// taken at once unless mode is -1. On the form F1 gives up (false); F9
// checks the directory ("path_outside" for one that leads out of the
// company's folders and the folder of the module's "…ARCHDD" key), then
// the set ("set_name_invalid" for a blank or "*",
// "file_name_invalid", and in mode 1 "set_not_found" when its tables are
// missing) and answers true with directory (a "/" added when it has none)
// and set written back.
bool archive_set_choose(const char* module, char* directory, size_t directory_size, char* set, size_t set_size,
                        int mode);

// True when the tables that a set of the module must have are all there
// (the first missing one ends the test): "op" o l; "wo" h d, and c with
// BMCCTREFS; "ws" h d; "po" 2 b i j k n, q with project accounting, then 8
// with one of DA0262, DA0526 and DA0615 installed, else 3. Any other
// module: true.
bool archive_set_exists(const char* module, const char* directory, const char* set);

// True when the archived table of code opens under its description, or is
// held by another process (a locked table is there); false otherwise.
bool archive_table_exists(const char* directory, const char* set, const char* code);
