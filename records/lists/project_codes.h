// The two level lengths of project codes ("n-m"), kept for the run.
#pragma once

// With set, splits the text at its '-' into the two level lengths and
// keeps them: 0 when either is 0 or n + m + 1 exceeds 20 (nothing kept).
// Without set the kept lengths are only given out. first and second may be
// null. -1 otherwise.
int project_code_lengths(int set, const char* text, int* first, int* second);
