// Read, rewrite and write of the project cross-reference of journal pages
// (prsx.m, file 410): a native record with 31 entries per repeated field
// and an SQL row of 1145 bytes with 10 stored under the SQL back end. The
// other operations (prsx_handle, prsx_erase, prsx_findkey, prsx_unlock)
// are generated with the project tables ("table_modules/project.h").
// Results are 1 when errcode is 0 or more, else 0; errcode holds the table
// call's status.
#pragma once

constexpr int PRSX_FILE = 410;
constexpr int PRSX_NATIVE_LENGTH = 3518;
constexpr int PRSX_SQL_LENGTH = 1145;

// FileRead in the slot. Under the SQL back end the row is read into a
// scratch row and, when found, its page key and entries 1 to 10 of every
// field are copied into the caller's record; entries 11 to 31 keep what
// they held. A failed read leaves the record as it was.
int prsx_read(void* record, int lock, int slot, char mode, int keyno, char* key);
// FileRewrite of the slot's current row and FileWrite of a new row. Under
// the SQL back end the row is made from the page key and entries 1 to 10;
// a record with data in entries 11 to 31 is refused ("sql_row_no_room",
// errcode DBI_ERROR, nothing written).
int prsx_rewrite(const void* record, int slot);
int prsx_write(const void* record, int slot, int flag);
