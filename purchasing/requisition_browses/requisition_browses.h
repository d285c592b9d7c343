// The browses with which a clerk finds a requisition: the requisitions
// that concern him ("part"), a wider one by department or status ("full"),
// and the browse by requisition or paper number. They run under the
// application "pq"/"requisition_browse" and give the caller's back.
#pragma once

// Browse modes.
constexpr int POREQ_BROWSE_PART = 4;
constexpr int POREQ_BROWSE_FULL = 2;

// The choice between the part and the full browse for user at level: 1
// when a requisition was chosen (its number in number, 11 bytes). A user
// who is not on file: "invalid_user", nothing chosen.
int poreq_browse_choose(char* number, const char* user, char level, bool consolidation);

// 1 when the user is on file; department (11 bytes) receives "%-10.10s" of
// his department code, blank otherwise.
int poreq_user_dept(const char* user, char* department);

// 1 when the requisition row passes the filter of the browses for user,
// department, level, mode and consolidation flag.
int poreq_browse_row_passes(const void* row, const char* user, const char* department, char level, int mode,
                            bool consolidation);

// The browse of poreq.m (open handle) by status from number (11 bytes, in
// and out): 1 when a row was chosen with F9.
int poreq_browse_by_user(int handle, char* number, const char* user, const char* department, char level, int mode,
                         bool consolidation);

// The browse by project code: a work table of WORKDD ("pq" and the
// runtime's unique number) holds a row for each coding row of a
// requisition line that passes the filter, browsed from the text given in
// project (up to 51 characters); the table is dropped on every way out.
// -1 when a requisition was chosen (its number in number, 11 bytes), else
// 0.
int poreq_browse_by_project(const char* project, char* number, const char* user, const char* department, char level,
                            int mode, bool consolidation);

// The browse by requisition number (kind 'R') or by paper number (any
// other kind) from number (11 bytes, in and out): true when chosen.
bool poreq_browse_by_number(char kind, char* number);
