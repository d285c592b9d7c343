// The coverage rows of contracts (rbcontc.m) that use a coverage group.
#pragma once

constexpr int FILE_RBCONTC = 107;
constexpr int RBCONTC_ROW = 71;

// One step of a walk over the coverage rows of a group (key 2, in slot):
// with *first set the walk starts at the group, otherwise it reads on. A
// row of the group (any row for an empty group) is copied into row (71
// bytes), *first is cleared and 1 returned; otherwise *first becomes 1 and
// the answer is 0, which ends the caller's loop.
int RBNextCoverageUse(int slot, const char* group, char* row, int* first);
