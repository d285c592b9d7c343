// Narrative codes: the system's user-maintained lists of short codes. A
// narrative type is three digits "001" to "080" (cenatype.m, file 1); each
// type has its own codes of up to 10 characters with a description of up to
// 60 (cenacode.m, file 2). Both tables are read through the catalogue in
// slot 1. Type "000" stands for no type: passed to the cached lookups it
// empties their caches.
//
// Truth values: -1 for yes, 0 for no. Texts are returned in buffers of this
// unit, valid until the cache concerned is emptied.
#pragma once
#include <cstddef>

// A cenatype.m row as read here (the key is the type, index 1).
struct narr_type_row {
    char type[4];      // "001" to "080"
    char validate;     // 'n' not validated, 'm' mandatory, else validated
    char nul;
    char code_val[7];  // field format of the codes ("S10")
    char desc_val[7];  // field format of the descriptions ("S60")
};
static_assert(sizeof(narr_type_row) == 20);

// A cenacode.m row (key: type and code, 13 characters, index 1).
struct narr_code_row {
    char type[3];
    char code[10];  // left-aligned, blank-padded
    char nul;
    char description[60];
    char nul2;
};
static_assert(sizeof(narr_code_row) == 75);
static_assert(offsetof(narr_code_row, description) == 14);

// -1 when the type exists in cenatype.m; else 0, with the pop-up
// "invalid_narr_type" (the type as parameter) when popup is set. errcode
// holds the status of the read.
int narr_type_check(const char* type, int popup);
// -1 when the type is three digits "001" to "080"; else 0 with the pop-up
// "three_char_code" (not three digits) or "out_of_range" ("080").
int narr_type_valid(const char* type);

// Field format of the type's codes, kept per type; "S10" for a missing
// type. Type "000" empties this cache and gives "S10".
const char* narr_code_fmt(const char* type);
// Field format of the type's descriptions, kept per type; "S60" for a
// missing type. Type "000" empties this cache and gives "S60".
const char* narr_desc_fmt(const char* type);
// Display name of the type (the message "na_type_<type>", at most 30
// characters), kept per type. Type "000" empties this cache and gives "".
const char* narr_type_desc(const char* type);
// Writes the display name of the type in the first three characters of
// row into out (31 bytes). 0. The column text of the type browse.
int narr_type_msg(char* out, const char* row);

// Reads the code of the type into out (a 75-byte row): -1 when it exists,
// 0 when not (out then holds what the read left). A request equal to the
// last one is answered without a read. Type "000" forgets the last request
// and gives -1 with out untouched.
int narr_code_read(const char* type, const char* code, char* out);
// -1 when the code is acceptable for the type: a missing type or one not
// validated accepts anything; a blank code passes when blank_allowed is
// set and the type is not mandatory; else the code must exist. Otherwise 0
// after the pop-up "blank_nacode_<type>" or "miss_nacode_<type>" (with the
// code) when popup is set.
int narr_code_check(const char* type, const char* code, int popup, int blank_allowed);
// The description of the code (60 characters), "" when it is missing or
// the type is "000". One result per type: the next call for the same type
// overwrites it.
const char* narr_code_desc(const char* type, const char* code);

// Browses the types; -1 when the user chose one with F9 (its row in row,
// 20 bytes), else 0.
int narr_type_browse(char* row);
// Lets the user pick a code of the type, starting at the code given: -1
// when one was chosen (code, 11 bytes, receives it, description, 61 bytes
// or null, its description), else 0 with both untouched.
int narr_code_browse(const char* type, char* code, char* description);
// Builds the pick list of the type's codes (of every type for an empty
// type) and browses it from the code in buffer (type 3, code 10, NUL,
// description 60): -1 when one was chosen with F9 (written back into
// buffer), else 0. A work table that cannot be made shows "no_workfile".
int narr_code_pick(char* buffer, const char* type);
// Selects the application context of the type's codes: "ce" /
// "narr_codes_<type>" when that application has the form "main_narr",
// else "ce" / "narr_codes".
void narr_codes_setapp(const char* type);

// Empties every cache of this unit and forgets the last request of
// narr_code_read.
void narr_cache_reset();
// Turns every NUL among the first 10 characters of text into a blank and
// ends it after them (text holds 11 bytes). -1.
int narr_code_pad(char* text);
