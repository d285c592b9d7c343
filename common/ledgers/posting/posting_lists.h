// Posting line lists: when CONLINKEDL is "YES" and deferred update lists
// are in use, the lines of a posting work file are held in memory instead
// of the file. Each file is paired with an unkeyed list of lines (in the
// order of writing) in a process-wide register of 45 slots, found by the
// file's handle or name. Writers append finished lines; the posting
// engine reads them back, dumps them to a work file when it keeps the
// posting and removes the list.
#pragma once

struct ll_list;

constexpr int POSTLIST_SLOTS = 45;
constexpr int POSTLIST_NAME = 13;     // file names of at most 13 characters
constexpr int POSTLIST_LINE = 264;    // characters of a posting line
constexpr int POSTLIST_RECORD = 265;  // a line and its terminator

// Register operations and ways of finding a slot.
constexpr int POSTLIST_FIND = 1;
constexpr int POSTLIST_FIND_OR_CREATE = 2;
constexpr int POSTLIST_REMOVE = 3;
constexpr int POSTLIST_BY_HANDLE = 0;
constexpr int POSTLIST_BY_NAME = 1;

// Finds (op 1), finds or creates (op 2) or removes (op 3) the list of a
// posting file by handle (by 0) or name (by 1). *active_out is 1 when the
// register is on, else 0 (the answer is then null and the caller uses its
// file). A find by name records the handle given. Op 2 without a match
// creates list (record size 265, no key) in the first free slot. Op 3
// frees the slot and destroys its list. Null answers: nothing found, op 3,
// or no free slot / a name longer than 13 characters (op 2; *active_out
// becomes 0 then, so the caller writes its file instead of losing lines).
ll_list* updlist_linked(int op, int by, int handle, ll_list* list, const char* name, int* active_out);

// The slot that matches (by handle or name); with create 1 and no match,
// 1000 + the first free slot; otherwise -1 (also with create and no slot
// free).
int updlist_linked_find(int create, int by, int handle, const char* name);

// Appends line (at most 264 characters kept) to the list and empties the
// caller's buffer (its first 4 bytes zero). The buffer must hold 265 bytes.
void list_append_line(ll_list* list, char* line);

// Reads the first (first 1) or the next (first 0) line into line_out
// (265 bytes). True when a line was read; any other first answers false.
bool list_first_next(int first, char* line_out, ll_list* list);

// Writes every line of the list, in order and unchanged, to a work file of
// its own in the work directory (WORKDD), named "wll" + a unique number +
// ".tmp", so that two runs never overwrite each other's dump. The path
// written goes to path_out (path_size bytes) when given. errcode 0 when
// the file was written, -1 when it could not be opened or written.
void list_dump_to_file(ll_list* list, char* path_out, int path_size);

// Empties the register and forgets whether it is on (whenever a company is
// opened, and for tests).
void updlist_linked_reset();
