// Splitting a nominal code into the segments of its code structure.
#pragma once
#include <cstddef>

// Checks code (at most 16 characters after trailing blanks: letters,
// digits, '-', '!', '*', '?') against the segment lengths (up to 5 entries,
// ended early by one of 0 or less). Hyphens are ignored. 0 when the code
// fills every segment exactly, the number of segments when it fills only
// the first ones exactly, -1 otherwise. When it fits, the code is then
// rewritten into code (size bytes) with a hyphen between its segments; a
// code whose rewritten form with its NUL would not fit gives -1 and is left
// as it was.
int op_split_code(char* code, size_t size, const int* lengths);
