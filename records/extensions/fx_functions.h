// The functions that extension definitions name: row-key functions, which
// turn the key of a stored row into fields of the caller's memory record
// and build it back; move functions, which move further fields of a row
// after its columns; and context key functions, which make the key of the
// extension rows from a base record.
//
// The definitions name them as text (data/extensions); the registry looks
// them up here when it builds a context. The functions of the currency and
// sales tables are built in; units that own further tables (the audit key
// and value tables) register theirs before the first extended call on
// those tables.
#pragma once
#include <string_view>

// Row-key function: mode 'I' unpacks the key fields of row into record and
// returns null; the building mode writes the key text, NUL-terminated, at
// the start of row and returns row (or, for a table with two keys, the
// key asked for by key_index).
using fx_row_key_fn = char* (*)(char* row, char* record, int mode, int key_index);
// Move function: called with the row, the memory record and the direction
// ('I' row to record, 'O' record to row) after every move of the columns.
using fx_move_fn = void (*)(char* row, char* record, int mode);
// Context key function: the key text of the extension rows of a base
// record, in a static buffer of the function.
using fx_key_fn = const char* (*)(const char* base);

// Makes name known (a second registration of a name replaces the first).
// Leaves errcode alone.
void fx_register_row_key(std::string_view name, fx_row_key_fn fn);
void fx_register_move(std::string_view name, fx_move_fn fn);
void fx_register_key(std::string_view name, fx_key_fn fn);

// The function of that name, or null when none is known. Leave errcode
// alone.
fx_row_key_fn fx_row_key_function(std::string_view name);
fx_move_fn fx_move_function(std::string_view name);
fx_key_fn fx_key_function(std::string_view name);

// ---------------------------------------------------------------- built in

// Sales analysis detail (opsadet.m): key fields at record offsets 0 (8),
// 10 (2), 14 (20), a 32-bit number at 36 (6 digits in the key) and 40 (6).
// A key index other than 0 or 1 ends the program ("Invalid index for
// KeysSAD") after the key has been written.
char* KeysSAD(char* row, char* record, int mode, int key_index);
// Letters of the cash manager (cmilett.m): key fields at 0 (1), 2 (8),
// 12 (10), 24 (3); index as KeysSAD ("Invalid index for KeysCMILT").
char* KeysCMILT(char* row, char* record, int mode, int key_index);
// Currency-conversion control tables (cecurtab.m to cecurbld.m): modes
// 'I' and 'O' only, key index 0 or 1 (KeysCURRA also 2, its second key);
// anything else ends the program with "Invalid index for <name>" or
// "Invalid mode for <name>".
char* KeysCURRTB(char* row, char* record, int mode, int key_index);
char* KeysCURRC(char* row, char* record, int mode, int key_index);
char* KeysCURRJ(char* row, char* record, int mode, int key_index);
char* KeysCURRA(char* row, char* record, int mode, int key_index);
char* KeysCURRF(char* row, char* record, int mode, int key_index);
char* KeysCURRD(char* row, char* record, int mode, int key_index);
char* KeysCURRBH(char* row, char* record, int mode, int key_index);
char* KeysCURRBD(char* row, char* record, int mode, int key_index);
// Currency operators and pairs (cecuop.m, cecupai.m): two codes of 3 at
// record offsets 0 and 4; returns row in both modes, takes no index.
char* KeysCURRPAIR(char* row, char* record, int mode, int key_index);
// Conversion audit (cecuraud.m): the text at row offset 185 and record
// offset 170, set again after the second key has been unpacked over it.
void MoveCURRA(char* row, char* record, int mode);
// Nominal transactions (nltran.m): "%-20.20s%-10.10s%-10.10s" of the
// fields at 0, 371 and 381.
const char* nltran_ext_key(const char* base);
