// The two level lengths of project codes ("n-m"), kept for the run.
#pragma once

// With set, splits the text at its '-' into the two level lengths and
// keeps them: 0 when either is 0 or n + m + 1 exceeds 20 (nothing kept).
// A text without '-' (or null) keeps the lengths there are and only checks
// them: 0 when none are kept yet. Without set the kept lengths are only
// given out. first and second may be null. -1 otherwise. errcode
// unchanged.
int project_code_lengths(int set, const char* text, int* first, int* second);
