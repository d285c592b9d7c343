// Record I/O of the sales cash table (slcash.m, file 488) and the refund
// table (slrefd.m, file 793), which share one row layout: a native record
// of 1952 bytes that the business code works with and an SQL row of 1266
// bytes stored under the SQL back end, without the native-only areas
// (bytes 909 to 1466 and 1824 to 1951, zero in a record read from an SQL
// row). Every call asks the back end (Ansisql) and converts under the SQL
// back end; a failed read then leaves the caller's record as it was.
//
// x is the extension struct of the cash row (1000 bytes) or null. Without
// it every call goes through the handle alone, so one call serves both
// tables; with it the extended call is made on the file that the refund
// flag chooses (0 cash, 1 refunds), with the extension tables below marked
// first. Nothing is returned; the table call's status is left in errcode.
// Keys are in/out for every mode but equal.
#pragma once

constexpr int SLCASH_FILE = 488;
constexpr int SLREFD_FILE = 793;
constexpr int SLCASH_NATIVE_LENGTH = 1952;
constexpr int SLCASH_SQL_LENGTH = 1266;
constexpr int SLCASH_X_SIZE = 1000;

// Reads equal and next on key 1, and on the key number given. Marked with
// x: refunds slrefde.m, slrefdmc.m; cash slcashb.m (DA0688, not for the
// key-number reads), slcasha.m (DA0460), slcashw.m (DA0460 with DA0525),
// slcashpt.m, slcashe.m, slcashmc.m, slcashdmc.m.
void slcash_read(int handle, char* key, int lock, void* record, void* x, int refund);
void slcash_read_next(int handle, char* key, int lock, void* record, void* x, int refund);
void slcash_read_key(int handle, char* key, int keyno, int lock, void* record, void* x, int refund);
void slcash_read_key_next(int handle, char* key, int keyno, int lock, void* record, void* x, int refund);
// Reads previous, first and last on the cash table; marked with x:
// slcasha.m (DA0460), slcashw.m (DA0460 with DA0525), slcashpt.m.
void slcash_read_prev(int handle, char* key, int lock, void* record, void* x);
void slcash_read_first(int handle, char* key, int lock, void* record, void* x);
void slcash_read_last(int handle, char* key, int lock, void* record, void* x);
void slcash_read_key_prev(int handle, char* key, int keyno, int lock, void* record, void* x);
void slcash_read_key_first(int handle, char* key, int keyno, int lock, void* record, void* x);
void slcash_read_key_last(int handle, char* key, int keyno, int lock, void* record, void* x);
// The next row by file number in slot 0 with the clear-down mark set (every
// installed extension table read into x; nothing marked first).
void slcash_file_read_next(char* key, void* record, void* x, int refund);
// Adds a row (write flag 1), marked as the key-number reads; rewrites the
// handle's current row, marked as slcash_read. After a write or rewrite of
// a cash row (refund 0) that succeeded, the cash history summary is kept
// (slcashh_store); errcode is the write's status all the same.
void slcash_write(int handle, const void* record, const void* x, int refund);
void slcash_rewrite(int handle, const void* record, const void* x, int refund);
// Adds a cash row with write flag 0, marked as slcash_read_prev.
void slcash_write0(int handle, const void* record, const void* x);

// Direction 0: the native record of an SQL row; 1: the SQL row of a native
// record. Always 1.
int slcash_convert(int direction, void* sql, void* native);
