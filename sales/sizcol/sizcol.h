// Size and colour code maintenance (vstr_sizcol, parameter "S" for sizes
// or "C" for colours): adds, amends and deletes the codes of the sizes
// (opprdsiz.m) or the colours (opprdcol.m) that end every product code of
// a family, proposes the next free numeric code and lists the table to the
// spool. One run maintains one of the two tables.
//
// A code typed that does not exist is edited in memory and written only
// when the clerk saves it, so that no way out (F1, a fatal end, a kill)
// leaves a half-made row; a second clerk who saves the same new code first
// makes the later save a refusal. The row of an existing code is held with
// lock from its read to the end of the edit. Saves of a table are taken one
// at a time (under the lock of the kind's length key in sysdir.m), so that
// the check of a sequence and its write cannot interleave with another
// clerk's.
#pragma once
#include <cstddef>

#include "platform/db/dbi.h"
#include "tables/edition.h"

// Both tables have one layout; the size row serves for either.
using sizcol_row = opprdsiz_row;
static_assert(sizeof(opprdsiz_row) == sizeof(opprdcol_row), "sizes and colours share one row layout");
static_assert(sizeof(sizcol_row) == 78);

// Widest code of either kind, and the code buffer with room for its NUL.
constexpr int SIZCOL_CODE_MAX = 10;

// The state of one run.
struct sizcol_state {
    char kind = 'S';        // 'S' sizes, 'C' colours
    int length = 0;         // configured code length of the kind, 1 to 10
    char field_format[8] = {};  // form format of the code field ("S3")
    char path[64] = {};     // the kind's table
    bool generate = false;  // F6 proposes the next numeric code
    dbi_handle update;      // the table for locked reads and writes; keeps the walk's position
    dbi_handle reader;      // the same table for the scans
    dbi_handle guard;       // sysdir.m: its row of the kind's length key orders the saves
    char code[SIZCOL_CODE_MAX + 2] = {};  // the code field (11 characters)
    sizcol_row row{};       // the current row
    bool new_row = false;   // the current row is a new code, not written yet
};

// Reads the rows of a table handle in code order, without locks: the
// first row, then the next, until next answers false (errcode holds the
// status of the last read).
struct sizcol_scan {
    int handle;
    int mode = 4;  // DBI_FIRST; then DBI_NEXT
    char key[SIZCOL_CODE_MAX + 2] = {};
    bool next(sizcol_row& row);
};

// True when code is a code of the kind's length: exactly length
// characters, none of them blank. An empty code is not a code.
bool sizcol_code_ok(const char* code, int length);

// The value of the digits that lead text (0 when it starts with none);
// at most 10 digits are read.
long long sizcol_leading_number(const char* text);

// The next free numeric code of the table on handle: one above the
// highest code that reads as a number of at least 1, or 1 on a table
// without one; written as length digits with leading zeros into code
// (size bytes). -1 with the code; 0 (code untouched) when the next number
// no longer fits in length digits. Every row is read through the handle,
// whose position is lost; errcode holds the status of the last read.
int sizcol_next_code(int handle, int length, char* code, size_t size);

// Checks the sequence text typed for the current row: a whole number above
// 0 ("invalid_sequence" otherwise), not held by another code of the table
// ("sequence_exists" with the sequence and that code). A valid text is
// written back as "%04d" (seq holds 5 bytes). -1 valid; 0 refused after
// the pop-up. Reads the table through the state's reader handle; errcode
// holds the status of its last read. The answer holds only while the
// saves are held (sizcol_save does both under them).
int sizcol_check_sequence(sizcol_state& s, char* seq);

// Saves the current row with the sequence typed: holds the table's saves,
// checks the sequence, and writes (a new code) or rewrites the row in one
// transaction. -1 saved; 0 refused or failed after a pop-up, nothing
// written ("sizcol_added_meanwhile" when another clerk saved the same new
// code first, and then s.new_row is cleared: the code exists now). errcode
// holds the status of the last table call.
int sizcol_save(sizcol_state& s, char* seq);

// Edits the current row (read with lock by the update handle, or a new
// code in memory): its sequence and descriptions are saved after F9, the
// row is erased after F5 and a confirmation; F1 leaves and a new code left
// so is never written. Every failed write is shown with its status. The
// lock is released and the detail fields emptied at the end; errcode
// holds the status of the last table call.
void sizcol_edit_code(sizcol_state& s);

// Prints every row of the table in code order to a new spool job (print
// form "print_form": header, one detail a row, the tail with the count),
// then tells the clerk the count and the job; a spool that cannot be
// opened is told instead and nothing is read. Reads through the reader
// handle (errcode: the status of the scan's last read).
void sizcol_print(sizcol_state& s);
