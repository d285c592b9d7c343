// The charge engine's access to tables it knows only by their data-
// dictionary names (an entity such as "sop_order_header"): open with a row
// buffer, read by key and on, close, find a column's place, and turn one
// column of a row into an operand value.
//
// Row buffers and texts come from the engine allocator (CGCalloc). A text
// value ('S') made here is the value's own: CGTokenValueRelease gives it
// back.
#pragma once
#include "sales/charges/cg_value.h"

struct db_description;

// The handle of the table opened by its path (read-write), or -1 when the
// dictionary has no such table or the open fails. Nothing stays allocated.
int CGOpenTable(const char* table);
// Describes and opens the table and takes a zeroed row buffer: the handle,
// with *row and *description set. On failure nothing taken stays taken,
// "dbtable_not_found", "dbtable_open_fail" or "dbtable_malloc_fail" is
// reported with the table's name, *row and *description are null, and the
// result is -1.
int CGOpenTableForRead(const char* table, char** row, db_description** description);
// Reads the row of key on key_index into row: true when the status is not
// negative (errcode holds it).
bool CGReadEqual(int handle, int key_index, const char* key, char* row, const db_description* description);
// Reads the row after the handle's position on key_index into row: true
// when one was read.
bool CGReadNext(int handle, int key_index, char* row, const db_description* description);
// Reads by mode through the record layer: 'N' next, 'P' previous, anything
// else equal on key; true when a row was read into row.
bool CGReadByMode(int handle, char mode, int key_index, const char* key, char* row,
                  const db_description* description);
// Releases the description, closes the handle and frees the row, each only
// when present (a negative handle is not closed).
void CGCloseTable(int handle, db_description* description, char* row);

// A zeroed row buffer of the record length (null without a description or
// memory).
char* CGAllocRowBuffer(const db_description* description);
// The length of a character column (type 1) of that name, else 0.
int CGCharColumnLength(const db_description* description, const char* column);
// A zeroed text of the character column's length + 1, else null.
char* CGAllocColumnBuffer(const db_description* description, const char* column);
// The place in row of the first column of key key_index; null when the
// description has no such key.
char* CGKeyAddress(char* row, int key_index, const db_description* description);
const char* CGKeyAddress(const char* row, int key_index, const db_description* description);
// The place in row of the named column (trailing blanks ignored), or null.
const char* CGColumnAddress(const char* row, const char* column, const db_description* description);

// The value of a column of row by its type: texts 'S' (an own copy),
// yes/no 'B', whole and decimal numbers 'N', dates 'D' (day number); 'U'
// for a column the description does not hold, a type it cannot read, or no
// row.
void CGColumnValue(CGValue* out, const db_description* description, const char* column, const char* row);
// Opens the table, reads the row of key on key 1, takes the column's value
// and closes again; any failure gives 'E' with -1.
void CGReadColumnValue(CGValue* out, const char* table, const char* column, const char* key);
// Two texts joined: the first length_a characters of a (all of it when
// negative), then of b likewise; 'E' -11 when either is not a text, 'E' -3
// when memory is short. The result text is out's own.
void CGConcatStrings(CGValue* out, const CGValue& a, const CGValue& b, int length_a, int length_b);
// 'U' with 0.
void CGTokenValueInit(CGValue* value);
// Frees an own text of an 'S' value; the value becomes 'U' with 0.
void CGTokenValueRelease(CGValue* value);
// A text value holding an own copy of the first length characters of text
// (all when negative); 'E' -3 when memory is short.
CGValue CGTextValue(const char* text, int length = -1);
