// Paths of the edition's tables and files: a directory key's value and a
// name, joined with one "/" (the values are kept without a trailing one).
#pragma once
#include <cstddef>

// Writes directory, "/" when it does not end in one, and name into out
// (size bytes, cut to fit).
void edition_path(char* out, size_t size, const char* directory, const char* name);
