// Keys of the nominal tables built from a row's fields.
#pragma once

// Key 1 of a nltran.m row (20 characters): its 2-character field at 21,
// its 16-character field at 3 and its 2-character field at 0, each
// right-justified in its width; key holds 21 bytes. Returns the key's
// length.
int nltran_key1_pack(char* key, const void* row);
// The reverse: characters 1-2 of the key into the field at 21, 3-18 into
// the field at 3, 19-20 into the field at 0, each as a NUL-terminated text
// (the fields take 3, 17 and 3 bytes). A key shorter than 20 characters
// gives shorter fields.
void nltran_key1_unpack(const char* key, void* row);
// The key fields of a nominal code (nlcode.m): field 1 (11 bytes) gets
// characters 1 to 10 of the code, field 2 (5 bytes, from fields + 11)
// characters 3 to 6, each NUL-terminated.
void nlcode_key_split(const char* code, char* fields);
