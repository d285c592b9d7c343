// Code hierarchies: trees of 10-character codes kept as link rows (parent,
// code, description) in a table that the caller owns and opens, with the
// maintenance dialogue over it (hierarchy and member browses, creating,
// copying and deleting hierarchies, adding and removing members).
//
// A code that is a member of the blank parent is a top code (a
// hierarchy). Key 1 of the table is parent + code (20 characters); key 2
// begins with the code. A link that would put a code under itself or
// under a member of its own subtree is refused. Deletions remove link
// rows only: a removed member keeps its own members.
//
// All access goes through the handle calls of the record layer. The unit
// keeps, per run, the table handle and the caller's hooks.
#pragma once

constexpr int HIER_CODE = 10;
constexpr int HIER_DESC = 20;

// A link row (42 bytes): blank-padded parent and code, description.
struct hier_row {
    char parent[HIER_CODE];   // all blanks for a top code
    char code[HIER_CODE];
    char nul1;
    char description[HIER_DESC];
    char nul2;
};
static_assert(sizeof(hier_row) == 42);

// The caller's hooks; any may be null.
using hier_leaf_fn = void (*)(const hier_row& row);
using hier_member_fn = void (*)(const hier_row& row, int level);
using hier_deleted_fn = void (*)(const hier_row& row);

// Makes handle the table of the unit's calls and keeps the hooks.
void hier_set_table(int handle, hier_leaf_fn leaf, hier_member_fn member, hier_deleted_fn deleted);

// Builds a link row from the texts (each cut to its width, blank-padded).
hier_row hier_make_row(const char* parent, const char* code, const char* description);

// True when no row of the table has code as its parent.
bool hier_is_leaf(const char* code, int handle);
// True when the row's code has members in the unit's table.
bool hier_has_members(const hier_row& row);

// True when the candidate's parent lies among the members, at any depth,
// of its code (so that writing the candidate would close a cycle). A walk
// deeper than the unit's limit counts as a cycle. first_call starts a new
// walk.
bool hier_is_recursive(const hier_row& candidate, bool first_call);

// Adds code (with description) as a member of parent. An empty code asks
// for code and description first. Refused with a pop-up: the code equal
// to the parent ("same_as_parent"), a cycle ("recursive_hierarchy"), an
// existing link ("duplicate_record"), a failed write ("hier_write_failed").
// 1 written, 0 refused or abandoned. errcode: that of the last call.
int hier_add_member(const char* parent, const char* code, const char* description);

// Writes the top row of a new hierarchy (asking code and description when
// code is empty). 1 written; 0 abandoned or refused ("duplicate_record").
int hier_create_top(const char* code, const char* description);

// Erases one link row (parent, code) and calls the deleted-row hook. The
// member's own members stay. 1 erased, 0 when it was missing or the
// erasure failed.
int hier_delete_link(const char* parent, const char* code);

// Erases every member row of the hierarchy (each followed by the hook) and
// then its top row, in one transaction; deeper levels stay. 1 done, 0 when
// an erasure failed (nothing is erased then).
int hier_delete_top(const char* code);

// Creates hierarchy to (top row with description) and copies each member
// row of hierarchy from under it. A member equal to to, or one whose copy
// would close a cycle, abandons the copy: every row written for to is
// removed again and "copy_recursive" pops up. 1 copied, 0 refused.
int hier_copy_top(const char* from, const char* to, const char* description);

// Asks for a code (form "browse_search", prompt "search_top" or
// "search_member") until F1 or F9; on F9 reads the row of blank + code
// (top) or the current row's code + code by key 1, else the next row after
// that key, into result. Returns the key that ended the entry.
int hier_search(const hier_row& current, hier_row* result, bool top);

// Runs the maintenance dialogue over the table: from the row of start_key
// (parent + code) when given, else over the hierarchies; an empty table
// first asks for a hierarchy, and the program ends when that is
// abandoned. Returns 1.
int hier_maintain(int handle, const char* start_key, int ignored, hier_leaf_fn leaf, hier_member_fn member,
                  hier_deleted_fn deleted);
