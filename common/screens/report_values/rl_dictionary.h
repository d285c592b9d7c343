// Tables of the data dictionary as the report values read them: by
// logical name, described and opened once, their columns by name, keys
// made from a row, and the plain column types moved between a row and a
// value. Internal to common/report_values.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "common/screens/report_values/report_values.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"

struct db_description;
struct db_column;

namespace rl_detail {

struct rl_table {
    std::string name;
    db_description* description = nullptr;
    int handle = -1;
    rl_table() = default;
    rl_table(const rl_table&) = delete;
    rl_table& operator=(const rl_table&) = delete;
    ~rl_table();
};

// The table of that logical name, described once and opened on first use;
// null when the dictionary has no such table.
rl_table* table_get(const char* name);
// The column of that name, or null.
const db_column* column(const rl_table* table, const char* name);
// The column at position index of the table's description, or null.
const db_column* column_at(const db_description* description, int index);
// A text column of row without trailing blanks (and its NUL).
std::string text(const db_column* column, const char* row);
double number(const db_column* column, const char* row);
// Writes text into a text column of row, padded with blanks.
void put_text(const db_column* column, char* row, std::string_view text);
// The key text of key keyno made from the columns of row.
std::string key_of(const db_description* description, int keyno, const char* row);
// Where the part of column begins in the key text of key keyno (the key's
// length when no part names it).
size_t key_offset(const db_description* description, int keyno, const char* column);
// The row length of the table.
int row_length(const rl_table* table);
// Reads the row whose key keyno equals that of key_row into row; true when
// found.
bool read_equal(rl_table* table, int keyno, const char* key_row, char* row);
// Positions at the row whose key keyno equals that of key_row, or where
// it would stand: read_next then gives the first row after it,
// read_previous the last row before it.
void position(rl_table* table, int keyno, const char* key_row);
bool read_next(rl_table* table, int keyno, char* row);
bool read_previous(rl_table* table, int keyno, char* row);

// The plain column types between their bytes and a value.
bool plain_type(int type);
void plain_read(int type, const char* at, int width, rl_value* value);
void plain_write(int type, char* at, int width, const rl_value* value);

// Ends the program with the text of the message key.
template <class... A>
[[noreturn]] void fatal(std::string_view key, const A&... args) {
    er_fatal(fmsg(key, args...));
}

}  // namespace rl_detail
