// Language texts: the cheque language table (cheqlan.m) with its browse and
// descriptions, and the filling of '?' marks in a text.
#pragma once
#include <cstddef>

constexpr int CHEQLAN_FILE = 1025;

// A row of cheqlan.m (key 1: the code).
struct cheqlan_row {
    char code[4];          // language code, 3 characters and a NUL
    char description[41];  // 40 characters and a NUL
};
static_assert(sizeof(cheqlan_row) == 45);

// Replaces each '?' of text, in order, by the next non-blank character of
// chars, until either runs out. Returns text.
char* lang_fill_marks(char* text, const char* chars);

// The text of the message "cheque_lang_desc_<code>" (code right-trimmed,
// at most 3 characters; the text cut to 40 characters); "" for an empty
// code. A static text, overwritten by the next call. errcode unchanged.
const char* cheque_lang_desc(const char* code);

// Browses cheqlan.m from the code in code (4 bytes, in/out). With F9 the
// chosen row is read again into record and its code returned in code;
// when it has gone meanwhile, fnkey and gotkey become 1. True when F9
// ended the browse. errcode: that of the last read.
bool cheque_lang_browse(char* code, cheqlan_row* record);

// Reads the cheqlan.m row of key into record through the keyed read of the
// record layer (missing and blank-key reactions as FileReadKey). 1 when
// read, else 0; errcode the read's status.
int cheqlan_read(const char* key, cheqlan_row* record, int missing_reaction, int blank_reaction);
