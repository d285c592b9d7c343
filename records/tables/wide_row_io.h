// Rows of the wide layout: a native record of 4809 bytes whose repeated
// groups hold 31 entries, stored under the SQL back end in a row of 1701
// bytes that holds the first 10 entries of each group (the map wide_row of
// data/table_modules/row_layouts.mod). No table of this system is kept in
// it yet; these calls serve a caller holding such a table open by handle.
// Statuses stay in errcode, as the table calls leave them.
#pragma once

constexpr int WIDE_ROW_NATIVE_LENGTH = 4809;
constexpr int WIDE_ROW_SQL_LENGTH = 1701;

// to_sql non-zero: the native row into the (cleared) SQL row; a native row
// with data in entries 11 to 31 of a group is refused ("sql_row_no_room",
// errcode DBI_ERROR, the SQL row left cleared) and false returned. Zero:
// the SQL row into the cleared native row, entries 11 to 31 zero.
bool wide_row_convert(int to_sql, void* sql, void* native);
// The next row (read mode DBI_NEXT); a failed read leaves native all zero.
int wide_row_read_next(int handle, char* key, int lock, void* native);
// The row of key (DBI_EQUAL); a failed read leaves native as it was.
int wide_row_read_equal(int handle, char* key, int lock, void* native);
// Writes native as a new row; under the SQL back end a row that does not
// fit is refused and nothing written.
int wide_row_write(int handle, const void* native);
