// Record I/O of the nominal journal (nljrn.m, file 205) and its audit copy
// (nljaud.m, file 203), which share one row layout: a native record of
// 3487 bytes with 31 line slots that the business code works with, and an
// SQL row of 1303 bytes with 10 line slots stored under the SQL back end.
// Every call asks the back end (Ansisql) and converts under the SQL back
// end; a native record with lines beyond the tenth slot is then refused
// (pop-up "sql_row_no_room", errcode DBI_ERROR, nothing written), never
// cut. A failed read leaves the caller's record as it was under the SQL
// back end, as the runtime left it natively.
//
// The functions by handle return nothing and leave the table call's status
// in errcode; the others return 1 when errcode is 0 or more, else 0. Keys
// are in/out for every mode but equal. The extension struct is the
// journal's (2528 bytes).
#pragma once
#include <cstdint>

#include "table_modules/row_layouts.h"

constexpr int NLJRN_FILE = 205;
constexpr int NLJAUD_FILE = 203;
constexpr int NLJRN_NATIVE_LENGTH = 3487;
constexpr int NLJRN_SQL_LENGTH = 1303;
constexpr int NLJRN_X_SIZE = 2528;

// A journal reference: the journal number and a sequence number.
struct nljrn_ref {
    char journal[11];
    int32_t sequence;
};
static_assert(sizeof(nljrn_ref) == 16);

// ---------------------------------------------------------------- by handle

// ARead of the journal with mode equal, next, previous, first, last on key 1.
void nljrn_aread(int handle, char* key, int lock, void* record);
void nljrn_aread_next(int handle, char* key, int lock, void* record);
void nljrn_aread_prev(int handle, char* key, int lock, void* record);
void nljrn_aread_first(int handle, char* key, int lock, void* record);
void nljrn_aread_last(int handle, char* key, int lock, void* record);
// The same on the key number given.
void nljrn_aread_key(int handle, char* key, int keyno, int lock, void* record);
void nljrn_aread_key_next(int handle, char* key, int keyno, int lock, void* record);
void nljrn_aread_key_prev(int handle, char* key, int keyno, int lock, void* record);
void nljrn_aread_key_first(int handle, char* key, int keyno, int lock, void* record);
void nljrn_aread_key_last(int handle, char* key, int keyno, int lock, void* record);
// Reads with every installed extension table of the journal into x.
void nljrn_readx(int handle, char* key, int lock, void* record, void* x);
void nljrn_readx_next(int handle, char* key, int lock, void* record, void* x);
void nljrn_readx_prev(int handle, char* key, int lock, void* record, void* x);
void nljrn_readx_key(int handle, char* key, int keyno, int lock, void* record, void* x);
void nljrn_readx_key_next(int handle, char* key, int keyno, int lock, void* record, void* x);
void nljrn_readx_key_prev(int handle, char* key, int keyno, int lock, void* record, void* x);
void nljrn_readx_key_first(int handle, char* key, int keyno, int lock, void* record, void* x);
void nljrn_readx_key_last(int handle, char* key, int keyno, int lock, void* record, void* x);
// AWrite with write flag 1, and with write flag 0.
void nljrn_awrite(int handle, const void* record);
void nljrn_awrite0(int handle, const void* record);
// Writes with every installed extension table from x (write flag 1, 0).
void nljrn_writex1(int handle, const void* record, const void* x);
void nljrn_writex(int handle, const void* record, const void* x);
// ARewrite of the handle's current row.
void nljrn_arewrite(int handle, const void* record);
// Rewrites with every installed extension table from x.
void nljrn_rewritex(int handle, const void* record, const void* x);

// ---------------------------------------------------------------- by slot

// Request 3: the slot's handle (the table opened on first use); else -1.
int nljrn_handle(int request, int slot);
int nljaud_handle(int request, int slot);
// Erases the slot's current row.
int nljrn_erase(int slot);
int nljaud_erase(int slot);
// Erases the journal row of the slot's current row and the extension rows
// of key.
int nljrn_erasex(int slot, const char* key);
// Reads on the slot's handle with mode 'D', 'F', 'L', 'N' or 'P'; any other
// letter shows "invalid read mode", reads nothing and answers by the
// errcode of the call before.
int nljrn_read(void* record, int lock, int slot, char mode, int keyno, char* key);
int nljaud_read(void* record, int lock, int slot, char mode, int keyno, char* key);
// The same with the extension struct.
int nljrn_slot_readx(void* record, void* x, int lock, int slot, char mode, int keyno, char* key);
// Positions on a key without lock (the record read is dropped); modes other
// than 'D' return the key found.
int nljrn_findkey(char* key, int slot, char mode, int keyno);
int nljaud_findkey(char* key, int slot, char mode, int keyno);
// Rewrites the slot's current row.
int nljrn_rewrite(const void* record, int slot);
int nljaud_rewrite(const void* record, int slot);
int nljrn_slot_rewritex(const void* record, const void* x, int slot);
// Adds a row (write flag 1).
int nljrn_write(const void* record, int slot);
int nljaud_write(const void* record, int slot);
int nljrn_slot_writex(const void* record, const void* x, int slot);
// Releases the slot's locks (the table opened first when needed).
int nljrn_unlock(int slot);
int nljaud_unlock(int slot);

// ---------------------------------------------------------------- helpers

// Lines a caller may fill: 10 under the SQL back end, 30 natively.
int nljrn_max_lines();
// Line slots of the record: 10 under the SQL back end, 31 natively.
int nljrn_line_slots();
// 1 when the native layout is stored (Ansisql false), else 0.
int nljrn_native_layout();
// Direction 0: the native record of an SQL row; 1: the SQL row of a native
// record (refused as above: 0 and errcode DBI_ERROR). 1 when converted.
int nljrn_convert(int direction, void* sql, void* native);
// Key 1 of a row: the journal number (10 characters at 0) and the
// 4-character field at 11, each right-justified in its width; key holds 15
// bytes. Returns the key's length.
int nljrn_key1_pack(char* key, const void* row);
// "NNNNNNNNNN/SSS": the journal number right-justified in 10, '/', the
// sequence in 3 digits with leading zeros; sequence 0 gives the journal
// number alone. text holds 15 bytes; a longer result is cut there.
void nljrn_ref_pack(char* text, const nljrn_ref* ref);
void nljaud_ref_pack(char* text, const nljrn_ref* ref);
// Characters 1 to 10 of text become the journal number; characters 12 to
// 14, when not blank, the sequence (their decimal value), else 0. Returns
// the sequence.
int nljrn_ref_unpack(const char* text, nljrn_ref* ref);
int nljaud_ref_unpack(const char* text, nljrn_ref* ref);
