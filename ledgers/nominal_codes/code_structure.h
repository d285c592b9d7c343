// Nominal code structures: a structure string of digits and hyphens (the
// system keys NLCODESTR, NLCCSTR, NLACSTR) gives the lengths of up to five
// segments of a nominal code ("4-3-2": codes such as ABCD-123-XY).
#pragma once

#include "common/nominal_validation/nl_context.h"  // NL_SEGMENTS

// Clears lengths (5 entries) and stores the numbers of the structure's
// hyphen-separated runs from the first entry on (at most 31 characters of
// the structure are looked at; at most five runs). The last length
// stored, 0 when none.
int codestr_parse(const char* structure, int* lengths);
// Length of a hyphenated code over the first count entries: the non-zero
// lengths plus one hyphen between each two; 0 when there is none.
int codeseg_length(const int* lengths, int count);
