// The works scheduling table set: the tables that works order creation
// and the route load open and close one at a time by path, in the works
// scheduling directory (system key WSFILESDD), through one counter that
// allows at most seven of them open at a time (ws_filchk). One set per
// process.
#pragma once

enum ws_set_table {
    WS_SET_MC,     // wsmc.m
    WS_SET_WC,     // wswc.m
    WS_SET_EM,     // wsem.m
    WS_SET_SK,     // wssk.m
    WS_SET_XREF,   // wsxref.m
    WS_SET_ROUTH,  // wsrouth.m
    WS_SET_ROUTD,  // wsroutd.m
    WS_SET_ROUTX,  // wsroutx.m, only with combined tables
    WS_SET_PATT,   // wspatt.m, only with combined tables
    WS_SET_WOX,    // wswox.m, only with combined tables
    WS_SET_WOP,    // wswop.m
    WS_SET_COUNT
};

constexpr int WS_OPEN_TABLES_MAX = 7;

// Prepares the set for a run, while none of its tables is open: builds the
// path of every table in directory (the value of WSFILESDD; the three
// combined tables only with ws_combined_tables, else they keep their
// earlier paths), sets the handles to -1 and the counter to 0, then opens
// and at once closes each table through ws_filchk (labels "C" and "A").
// A table that cannot be opened is passed by. Reports nothing.
void ws_file_set(const char* directory);
// The path of a table of the set ("" before ws_file_set).
const char* ws_set_path(ws_set_table table);
// The handle variable of a table of the set, for ws_filchk.
int* ws_set_handle(ws_set_table table);
// The number of tables open through ws_filchk.
int ws_open_count();

// Opens or closes one table of the set by the operation's first character:
//   '+' when *handle is closed (negative): opens path by AOpen in mode (0
//       read, 1 update) and counts it; an open that fails leaves *handle -1
//       and the count as it was, the status in errcode. An eighth open
//       ends the program with "files_exceeded" (context as its argument).
//       When *handle is open nothing happens.
//   '-' when *handle is open: closes it (status in errcode), sets it to -1
//       and counts it off; with nothing counted the program ends with
//       "too_many_closes". When *handle is closed nothing happens.
// Any other operation ends the program with "unknown_filchk". The ends go
// through the fatal end of the runtime (status 1). The handle after the
// call.
int ws_filchk(const char* operation, const char* context, const char* path, int mode, int* handle);

// The value of the system key WSFILESDD.
const char* ws_files_dir();
// Reads system key name into value (32 bytes) from sysdir.m opened for the
// purpose, once: when *done is 0 it reads and sets *done to -1, later
// calls leave value as it is. value.
char* ws_syskey_once(const char* name, char* value, int* done);
