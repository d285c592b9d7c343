// Coverage groups picked from browses: by group with a search form, the
// contracts that take a group on, and a list of distinct group codes.
#pragma once

// The description of the group that a contract coverage row (71 bytes)
// takes on, blank when the group is missing; a browse column routine.
int RBCoverageGroupDesc(char* text, const char* coverage_row);
