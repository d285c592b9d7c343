// Extended description pages: free text kept as numbered lines in a table
// of its own, under an owner's key. Kinds of text:
//   'C' circuit references of a bill line    owner key 28, text 20
//   'D' circuit references of a works order line   owner key 16, text 20
//   'O'                                        owner key 11, text 50
//   'R' description lines of a route operation     owner key 27, text 50
//   'W' description lines of a works order operation   owner key 15, text 50
// A line row's key is the owner key (cut or blank-padded to its width)
// and a 3-digit line number, from 000; the number is the line's position
// on the pages, and blank lines are not stored, so the numbers may have
// gaps. 'R' and 'W' lines lie in the route and works-order line tables:
// in the combined table (ws_combined_tables) after a filler of five
// blanks. The caller gives the handle of the table.
#pragma once

// Copies every stored line of the source owner to the target owner, line
// numbers kept, each text cut to the target's text length (the pop-up
// "truncating" first, when that is shorter); rows the target already has
// are not removed first. One transaction (joining one the caller has
// open): a failed write aborts it after the pop-up "detail_write_failed"
// with its status, so that nothing of the copy stays. 0, or the failing
// status (DBI_ERROR for an unknown kind, after "filetype_error").
int ws_detail_copy(int source_handle, char source_kind, const char* source_key, int target_handle,
                   char target_kind, const char* target_key);

// Erases every line of the owner, in one transaction (joining one the
// caller has open); a failure aborts it after "detail_write_failed" with
// its status. 0, or the failing status.
int ws_detail_delete(int handle, char kind, const char* key);

// The page screen of the owner's lines: form "extra_description" (kind
// 'D': "circuit_references") of ws/description_pages, whose array
// "description" gives the lines a page. view_only shows them (F1 leaves,
// F3 first page, F6 next, F7 before, round to the last); otherwise they
// are edited: F4 inserts a blank line at the cursor and F5 deletes the
// line there, F6 on the last page adds a page (up to line 999, while the
// pages before hold at most 950 lines: "no_more_pages" otherwise), F9 saves
// (the owner's lines erased and the non-blank ones written at their
// positions, in one transaction; a failure shows "detail_write_failed",
// keeps the lines as they were on file and stays on the screen), F1
// leaves without saving. The caller's forms and texts come back at the
// end. -1.
int ws_detail_pages(int handle, const char* key, char kind, int view_only);

// The arguments of mr_calendar_skip in one record.
struct ws_calendar_skip_args {
    const char* mode;
    long* day;
    long days;
    int calendar_control;
    const char* directory;
};
// mr_calendar_skip of the arguments; its result.
long ws_calendar_skip_call(const ws_calendar_skip_args& args);
