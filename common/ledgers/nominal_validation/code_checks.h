// Nominal codes against a code structure: a code is made of up to five
// segments whose lengths the structure gives (NLCODESTR "4-3-2": codes such
// as ABCD-123-XY). These checks tell whether a code fills the structure
// and rewrite it with a hyphen between its segments.
#pragma once
#include <cstddef>

#include "common/ledgers/nominal_codes/code_split.h"  // op_split_code: the same for patterns

// Checks code against the segment lengths (up to five; a length of 0 or
// less ends them). Trailing blanks are ignored; the code may have at most
// 16 characters, letters, digits and '-'. Without its hyphens it must fill
// exactly every segment (0) or exactly the first k segments of a longer
// structure (k). The code is then rewritten in place with a hyphen between
// each two segments it fills. -1, with the code as it was, for any other
// code, and when the rewritten code with its NUL would not fit in size
// bytes. Leaves errcode alone.
int code_check_struct(char* code, size_t size, const int* lengths);

