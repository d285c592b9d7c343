// Tables that exist in two row layouts: the wide native record that the
// business code works with and the narrower row stored under the SQL back
// end. A map (generated from data/table_modules/row_layouts.mod) places
// every field in both; these functions convert by it.
#pragma once
#include <cstddef>
#include <cstdint>

// One field of a map. kind: 'B' bytes copied whole, 'T' a NUL-terminated
// text within its width, 'C' one character, 'F' a 64-bit floating value,
// 'I' a 32-bit integer, 'N' an area of the native record only (sql -1),
// 'X' an area of both rows that is not carried. A repeated field has
// native_count entries natively and sql_count in the SQL row, entry i at
// the place plus i times the width.
struct row_field {
    char kind;
    int32_t native;
    int32_t sql;
    int32_t width;
    int32_t native_count;
    int32_t sql_count;
};

struct row_map {
    const char* table;  // the first table that has the layout
    int32_t native_length;
    int32_t sql_length;
    const row_field* fields;
    size_t count;
};

// The native record of an SQL row: cleared, then every field the SQL row
// holds copied to its native place (texts up to their NUL, numbers as
// their bytes). Native-only areas and entries stay zero.
void row_layout_to_native(const row_map& map, const void* sql, void* native);

// As row_layout_to_native without clearing first: only the fields and
// entries the SQL row holds are written (each entry whole); the native
// record's further entries and native-only areas keep what they held.
void row_layout_merge_native(const row_map& map, const void* sql, void* native);

// The first entry (counted from 1) of a repeated field that holds data
// where the SQL row has no room for it, or 0 when the record fits. An
// entry holds data when a text has other characters than blanks before its
// NUL, a character is neither NUL nor a blank, or a number is not zero.
int row_layout_overflow(const row_map& map, const void* native);

// The SQL row of a native record: cleared, then every field of the SQL row
// copied from its native place. A record that does not fit
// (row_layout_overflow) is refused: the pop-up "sql_row_no_room" names the
// table, the entry and the room, errcode becomes DBI_ERROR (-1), the SQL
// row is left cleared and false is returned. Native-only areas are not
// carried (by their definition). True when converted; errcode untouched.
bool row_layout_to_sql(const row_map& map, const char* table, const void* native, void* sql);
