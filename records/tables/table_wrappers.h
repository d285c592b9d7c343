// The shared bodies of the generated per-table access functions (the
// modules of data/table_modules): what a wrapper does beyond forwarding one
// call with its table's file number. Results are 1 when errcode is 0 or
// more, else 0, unless said otherwise; errcode holds the status of the last
// table call.
#pragma once

// Request 3: the handle of the file's slot (FileOpen, opening the table on
// first use; -1 or the negative status when it cannot be opened). Any other
// request: -1, nothing opened and errcode untouched.
int tw_handle(int file, int request, int slot);

// Releases the locks this process holds through the slot's handle, opening
// the table first when the slot is not open. errcode: the open's status
// when it failed, else the unlock's.
int tw_unlock(int file, int slot);

// A code-list reader: -1 when the code is acceptable for the narrative type
// (narr_code_check without pop-up, blank not allowed), with the code's
// description (NUL-terminated, at most 60 characters) written from
// record + 11, so the record holds at least 72 bytes; the code field itself
// is never written. Otherwise 0 with errcode MISSING and the record
// untouched. On success errcode is as the narrative-code lookup left it.
int tw_code_read(const char* type, void* record, const char* code);

// The operations of a table whose one extension table is used while a
// feature switch is on (on: the switch's answer). On: the extension table
// is marked and the extended call made on the slot's handle with the
// caller's extension struct; off: the plain call, the struct untouched.
//
// The erase takes the extension key from the slot's current row (the row
// last read on it), so that the extension row of the erased base row goes
// with it; with no current row the base row alone is tried.
int tw_switched_erase(int file, int ext_file, int on, int slot);
int tw_switched_read(int file, int ext_file, int on, void* record, int lock, int slot, char mode, int keyno,
                     char* key, void* x);
int tw_switched_rewrite(int file, int ext_file, int on, const void* record, int slot, const void* x);
int tw_switched_write(int file, int ext_file, int on, const void* record, int slot, int flag, const void* x);

// The generated readers' shape (PREFIX_read).
using tw_read_fn = int (*)(void* record, int lock, int slot, char mode, int keyno, char* key);
// Reads through read, without locks, the rows whose key keyno begins with
// prefix (every row for an empty prefix), in key order, and hands each to
// visit; a visit answering false ends the scan. The number of rows
// visited. errcode: the status of the last read (ENDFILE, MISSING, or the
// failing status of a read that went wrong).
template <class Visit>
int tw_scan_prefix(tw_read_fn read, void* record, int slot, int keyno, const char* prefix, Visit visit);

int tw_scan_first(tw_read_fn read, void* record, int slot, int keyno, const char* prefix, char* key);
int tw_scan_next(tw_read_fn read, void* record, int slot, int keyno, const char* prefix, char* key);

template <class Visit>
int tw_scan_prefix(tw_read_fn read, void* record, int slot, int keyno, const char* prefix, Visit visit) {
    char key[128] = {};
    int visited = 0;
    for (int found = tw_scan_first(read, record, slot, keyno, prefix, key); found;
         found = tw_scan_next(read, record, slot, keyno, prefix, key)) {
        ++visited;
        if (!visit()) break;
    }
    return visited;
}
