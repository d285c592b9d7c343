// Access codes: which rows a user may see or post to.
//
// A user belongs to a user group (the runtime's _ugroup), taken from the
// company's table secuser.m (user name, user group) for the logged-in
// user the first time it is needed, unless a program has set _ugroup
// already. The company's table secacc.m says, per user group and access
// code, whether the group may view rows of that code and whether it may
// post to them. A group without a row for a code has no access to it:
// nothing is let through by default. A user without a group has none.
//
// Secured tables are registered for a run by their logical names
// (AddSecTables); a secured table's definition (data/tables) names its
// access code column "access_code". A row whose access code is blank is
// not protected.
//
// None of these calls changes errcode.
#pragma once

// May the current user group use access code? mode 0 asks for viewing,
// 1 for posting. With code null or blank, the code of the row last noted
// through SecAccessNote is asked for; when none was noted the answer is
// no. 1 allowed, 0 refused.
int SecAccessCode(const char* code, int mode);

// Registers the table of that logical name as secured for this run; mode
// and the two flags are kept for the callers' sake. 0, or -1 for a name
// that is empty or longer than 20 characters.
int AddSecTables(const char* table, int mode, int flag1, int flag2);
// Removes the table from the secured ones; null removes them all.
void DeleteSecTables(const char* table = nullptr);
// True when the table (logical or file name) is registered as secured.
bool SecTableSecured(const char* table);

// Notes the access code of a row just read from table (logical or file
// name), when that table is secured, so that SecAccessCode(0, 0) answers
// for it. The record layer calls it after each read. 1 when noted, 0 when
// the table is not secured.
int SecAccessNote(const char* table, const void* row);
// May the current user group use this row of table? 1 yes (also for a
// table that is not secured), 0 no. A secured table whose definition has
// no access code column refuses every row.
int SecAccessRow(const char* table, const void* row, int mode);
