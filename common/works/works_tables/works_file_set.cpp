/*
 * Keeps the paths, handle variables and open count of the works scheduling tables in one
 * process-wide set. ws_file_set fills the set and tries each table once; after that callers take a
 * path and a handle variable from it and pass both to ws_filchk, which alone changes the count.
 * The count is therefore right only while opens and closes both go through ws_filchk. The system
 * key calls at the end do not use the set.
 */
#include "common/works/works_tables/works_file_set.h"

#include <string>

#include "common/works/works_tables/works_lines.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"

namespace {

// Indexed by ws_set_table, so the order must be that of the enum: WS_SET_PATT is 8 and finds
// wspatt.m.
constexpr const char* kNames[WS_SET_COUNT] = {"wsmc.m",    "wswc.m",    "wsem.m",   "wssk.m",
                                              "wsxref.m",  "wsrouth.m", "wsroutd.m", "wsroutx.m",
                                              "wspatt.m",  "wswox.m",   "wswop.m"};

struct table_set {
    std::string paths[WS_SET_COUNT];
    // One -1 for each table. An element left out would be 0, which ws_filchk takes for an open
    // handle.
    int handles[WS_SET_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int open_count = 0;
};

table_set& set() {
    static table_set s;
    return s;
}

bool combined_table(int t) { return t == WS_SET_ROUTX || t == WS_SET_PATT || t == WS_SET_WOX; }

// Trailing blanks of the directory are cut and one slash is put in: "ws  " and wsmc.m give
// ws/wsmc.m. A null or blank directory gives the bare name.
std::string join(const char* directory, const char* name) {
    std::string path = directory ? directory : "";
    while (!path.empty() && path.back() == ' ') path.pop_back();
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

}  // namespace

void ws_file_set(const char* directory) {
    table_set& s = set();
    const bool combined = ws_combined_tables() != 0;
    for (int t = 0; t < WS_SET_COUNT; ++t) {
        if (combined_table(t) && !combined) continue;
        s.paths[t] = join(directory, kNames[t]);
        s.handles[t] = -1;
    }
    s.open_count = 0;
    const ws_set_table order[] = {WS_SET_MC,    WS_SET_WC,    WS_SET_EM,   WS_SET_SK,  WS_SET_XREF, WS_SET_ROUTH,
                                  WS_SET_ROUTD, WS_SET_ROUTX, WS_SET_PATT, WS_SET_WOX, WS_SET_WOP};
    for (const ws_set_table t : order) {
        if (combined_table(t) && !combined) continue;
        // Closing each table before the next keeps the count at 1 or less, as eleven would pass
        // the limit. After a failed open the handle is -1 and the close does nothing.
        ws_filchk("+", "C", s.paths[t].c_str(), 0, &s.handles[t]);
        ws_filchk("-", "A", s.paths[t].c_str(), 0, &s.handles[t]);
    }
}

const char* ws_set_path(ws_set_table table) {
    return table >= 0 && table < WS_SET_COUNT ? set().paths[table].c_str() : "";
}

int* ws_set_handle(ws_set_table table) {
    static int none = -1;
    if (table < 0 || table >= WS_SET_COUNT) {
        // Set again at each call, since an earlier caller may have written through the pointer.
        none = -1;
        return &none;
    }
    return &set().handles[table];
}

int ws_open_count() { return set().open_count; }

int ws_filchk(const char* operation, const char* context, const char* path, int mode, int* handle) {
    table_set& s = set();
    const char op = operation ? operation[0] : '\0';
    const char* label = context ? context : "";
    if (op == '+') {
        // Tested before the limit, so repeating an open on an open handle is harmless even with
        // seven counted.
        if (*handle >= 0) return *handle;
        if (s.open_count >= WS_OPEN_TABLES_MAX) aborterr(fmsg("files_exceeded", label));
        *handle = -1;
        if (AOpen(path, nullptr, mode, handle, mode != 0 ? 1 : 0, 0) < 0) {
            const int status = errcode;
            *handle = -1;
            errcode = status;
            return -1;
        }
        ++s.open_count;
        return *handle;
    }
    if (op == '-') {
        if (*handle < 0) return *handle;
        if (s.open_count <= 0) aborterr(fmsg("too_many_closes", label));
        // Counted off before the close, whose status goes only to errcode; a failing close still
        // frees its place.
        --s.open_count;
        // The caller's handle stays open between its '+' and this '-'.
        errcode = dbi_close(*handle, 0);
        *handle = -1;
        return -1;
    }
    aborterr(fmsg("unknown_filchk", std::string(operation ? operation : ""), label));
}

const char* ws_files_dir() { return syskey_get("WSFILESDD", "00"); }

char* ws_syskey_once(const char* name, char* value, int* done) {
    if (*done != 0) return value;
    if (dbi_handle sysdir; AOpen("sysdir.m", nullptr, 0, sysdir.out(), 0, 0) >= 0) {
        t_rdsys(sysdir.get(), name, value, 0, 1);
    } else {
        // A failed open gives an empty value and still counts as done, so later calls do not try
        // again.
        value[0] = '\0';
    }
    *done = -1;
    return value;
}
