// Coverage groups picked from browses: by group with a search form, the
// contracts that take a group on, and a list of distinct group codes.
// Each answers true when a row was taken (key 9, or 8 with quick exit)
// and leaves the keys synchronised.
#pragma once

// The groups from (contract, group) on, or with shared_only the shared
// groups only (no contract column). A currency filter shows only groups
// of that currency. F2 searches for a group. contract_out (16 bytes) gets
// the chosen group's contract when given.
bool RBCoverageGroupBrowse(char* group, const char* contract, char* contract_out, const char* currency,
                           int shared_only, int no_range, int quick);
// The contracts that take a group from lowest_group to highest_group on,
// from contract on; the chosen contract goes back into contract.
bool RBCoverageUseBrowse(char* contract, const char* lowest_group, const char* highest_group, int quick);
// The description of the group that a contract coverage row (71 bytes)
// takes on, blank when the group is missing; a browse column routine.
int RBCoverageGroupDesc(char* text, const char* coverage_row);
// The distinct group codes from group on, each with the description of
// its first row; true when one was picked with F9.
bool RBCoverageGroupPick(char* group);
