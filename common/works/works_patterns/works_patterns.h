// Works patterns: per pattern kind, code and start date a header (record
// type 6, 82 bytes: key, a text, the cycle, a description and an integer)
// and details (record type 7, 110 bytes: key, an integer and two groups of
// four integers, then 50 bytes of its own). They lie in wspatth.m and
// wspattd.m, or, when ws_combined_tables, together in wspatt.m (108-byte
// rows), read through two slots so that header and detail scans keep
// their own positions. These calls read and write them in the type's own
// layout whatever the storage.
//
// A pattern key (21 characters): the type letter ('H' header, 'D'
// detail), the kind character, the code (10), the start date (6 digits, a
// day number) and a 3-digit number ("000" in header keys built here). As
// details begin with 'D' they all lie before the headers in wspatt.m, and a
// scan of one type ends with ENDFILE where the other begins.
//
// The reads copy the key of the row read into the key buffer (24 bytes
// hold either type's key). Results -1 (true) exactly when errcode is 0 or
// more afterwards. In combined storage a read by a key of the other type
// gives MISSING without a table call, a next read that meets the other
// type ENDFILE (a previous read MISSING) with the record untouched; a
// detail keeps only its first 60 bytes there (the key cut to 21
// characters), and a read leaves the record's further bytes as they were.
// A type other than 6 or 7 does nothing: a pop-up names the operation and
// errcode is DBI_ERROR.
#pragma once

constexpr int WS_PATTERN_HEADER = 6;
constexpr int WS_PATTERN_DETAIL = 7;
constexpr int WS_PATTERN_KEY_FIELD = 24;

// The table handle of the type (slot 2; in combined storage wspatt.m in
// slot 2 for headers, 4 for details); -1 after the pop-up "filetype_error"
// for another type.
int wspatt_handle(int type);
// Releases the record lock on the type's handle; the status, also in
// errcode.
int wspatt_unlock(int type);
// Erases the current row of the type's handle; the status.
int wspatt_erase(int type);
// Reads by equal key (lock 1 also locks).
int ReadPA(int type, char* key, int lock, void* record);
// Positions on the key without reading a row.
int wspatt_find(int type, char* key);
// Reads the next row.
int ReadNEXTPA(int type, char* key, int lock, void* record);
// Moves to the next key without reading a row.
int wspatt_find_next(int type, char* key);
// Reads the row before; the outcome is in errcode.
void ReadPREVPA(int type, char* key, int lock, void* record);
// Adds the record (WritePA0: with write flag 0).
int WritePA(int type, const void* record);
int WritePA0(int type, const void* record);
// Rewrites the current row.
int ReWritePA(int type, const void* record);

// -1 when the letter at offset 0 is the type's ('H' for 6, 'D' for 7).
int ws_pattern_type_matches(const char* record_or_key, int type);
// Copies the type's fields out of a combined record whose letter is the
// type's (else nothing), or into the combined layout.
void wspatt_from_combined(int type, void* record, const void* combined);
void wspatt_to_combined(int type, const void* record, void* combined);

// Browses the pattern headers of the kind (all kinds when kind is blank),
// starting at the header of that kind and code, for the clerk to choose
// one. -1 (true) when he chose one with F9: the header (82 bytes) is then
// in header; 0 when he left.
int ws_pattern_choose(char kind, const char* code, void* header);
// -1 when a header of the kind and code exists, whatever its start date;
// work (82 bytes) receives what was read.
int ws_pattern_exists(char kind, const char* code, void* work);
