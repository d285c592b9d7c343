// Record I/O of the purchase cash table (plcash.m, file 409): a native
// record of 1814 bytes that the business code works with and an SQL row of
// 1256 bytes stored under the SQL back end, without the native-only bytes
// 908 to 1465 (zero in a record read from an SQL row). Every call asks the
// back end (Ansisql) and converts under the SQL back end; a failed read then
// leaves the caller's record as it was. x is the extension struct (919
// bytes); its calls mark every installed extension table first. Nothing is
// returned; the table call's status is left in errcode. Keys are in/out
// for every mode but equal.
#pragma once

constexpr int PLCASH_FILE = 409;
constexpr int PLCASH_NATIVE_LENGTH = 1814;
constexpr int PLCASH_SQL_LENGTH = 1256;
constexpr int PLCASH_X_SIZE = 919;

// ARead with mode equal, next, previous, first, last on key 1.
void plcash_read(int handle, char* key, int lock, void* record);
void plcash_read_next(int handle, char* key, int lock, void* record);
void plcash_read_prev(int handle, char* key, int lock, void* record);
void plcash_read_first(int handle, char* key, int lock, void* record);
void plcash_read_last(int handle, char* key, int lock, void* record);
// The same on the key number given.
void plcash_read_d(int handle, char* key, int keyno, int lock, void* record);
void plcash_read_n(int handle, char* key, int keyno, int lock, void* record);
void plcash_read_p(int handle, char* key, int keyno, int lock, void* record);
void plcash_read_f(int handle, char* key, int keyno, int lock, void* record);
void plcash_read_l(int handle, char* key, int keyno, int lock, void* record);
// Reads equal and next with the extension struct, on key 1 or the key
// number given.
void plcash_readx(int handle, char* key, int lock, void* record, void* x);
void plcash_readx_next(int handle, char* key, int lock, void* record, void* x);
void plcash_readx_d(int handle, char* key, int keyno, int lock, void* record, void* x);
void plcash_readx_n(int handle, char* key, int keyno, int lock, void* record, void* x);
// The next row by file number in slot 0 with the clear-down mark set: for
// plcash.m with every installed extension table into x (converted under
// the SQL back end), for any other file a plain read into record.
void plcash_scan_slot0(int file, char* key, void* record, void* x);
// AWrite with write flag 1, and with write flag 0.
void plcash_write(int handle, const void* record);
void plcash_write_flag0(int handle, const void* record);
void plcash_writex(int handle, const void* record, const void* x);
// ARewrite of the handle's current row.
void plcash_rewrite(int handle, const void* record);
void plcash_rewritex(int handle, const void* record, const void* x);

// Direction 1: the SQL row of a native record; any other: the native record
// of an SQL row.
void plcash_layout(int direction, void* sql, void* native);
