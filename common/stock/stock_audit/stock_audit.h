// The stock audit trail of goods in and transfers: pages of 2459 bytes
// (key "%-6.6s%4.4d" in the first 10 characters, NUL-terminated) with an
// extension struct of 401 bytes. A company keeps the pages either whole in
// stkaud.m or, once STAUDITNT is "CONVERTED" (st_audit_converted), split
// into a header (stkaudh.m: the first 1902 bytes) and a detail (stkauds.m:
// the key, zero-filled to 12 bytes, then the last 557 bytes). The access
// here always hands the programs the whole page.
#pragma once

constexpr int ST_AUDIT_ROW = 2459;
constexpr int ST_AUDIT_X = 401;
constexpr int ST_AUDIT_KEY = 10;

// Access types of st_audit_write.
enum st_audit_access {
    ST_AUDIT_WRITE_X = 1,       // write with the extension struct
    ST_AUDIT_WRITE = 2,         // write
    ST_AUDIT_READ_X = 3,        // read by key with the extension struct
    ST_AUDIT_READ = 4,          // read by key, with the lock flag
    ST_AUDIT_NEXT = 5,          // read next, with the lock flag
    ST_AUDIT_NEXT_X = 6,        // read next with the extension struct
    ST_AUDIT_REWRITE = 7,       // rewrite
    ST_AUDIT_REWRITE_X = 8,     // rewrite with the extension struct
    ST_AUDIT_PREVIOUS_X = 9,    // read previous with the extension struct
    ST_AUDIT_ERASE_X = 10,      // erase with the extension rows
};

// Opens the audit table in directory (a path such as "st/", its trailing
// "/" optional) by path and registers it with the catalogue: stkaudh.m in
// the split form, stkaud.m otherwise; read-write unless mode is 2. The
// handle, or a negative status (also in errcode).
int st_audit_open(const char* directory, int mode);

// One access of a page through the handle of st_audit_open (types above).
// row is the caller's 2459-byte page, x its extension struct (for the
// types with extensions; all extension tables of the audit table are
// marked, for an erase the time table). A read by key takes key; a read of
// the next or previous page leaves the key found in key (11 bytes). In
// the split form a read joins header and detail: when either read fails
// the page is left as it was and the failed status stands; a write,
// rewrite or erase of the header is followed by that of the detail
// (catalogue file 649, slot 2), and the detail's status stands when it
// fails. Returns the status, also in errcode. Any other type ends the
// program through the fatal end with "invalid_audit_type".
int st_audit_write(int type, int handle, char* key, int lock, char* row, void* x);

// Sets up the split form in directory: creates stkaudh.m and stkauds.m
// there (tables already there are left as they are; no page is moved) and
// writes the system key STAUDITNT "CONVERTED" with the text of
// "audit_key_desc" as its description. 0, or the failing status (errcode).
// The running process keeps the form it has already asked for.
int st_audit_convert(const char* directory);
