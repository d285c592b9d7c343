// What the product group units share among themselves.
#pragma once
#include <string>

// The code as a text: at most 10 characters, trailing blanks removed.
std::string pg_code_text(const char* code);
// The key of a code: "%-10.10s" (key holds RECORD_KEY_MAX + 1 bytes).
void pg_code_key(char* key, const char* code);
// 0 to 5 for the letters A to F; any other letter ends the program with
// the text of "invalid_group".
int pg_letter_index(char letter);
