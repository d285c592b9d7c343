/*
 * Creates and opens the tables a run works with: one function builds a path from the work
 * directory and a counter, the other opens such a path. Neither reports failure through its
 * result, so callers check errcode or the handle.
 */
#include "stock/nonstock_archive/work_tables.h"

#include <cstdio>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"

int st_next_temp_file(char* path, size_t size, int record_length, int key_length, int second_offset,
                      int second_length) {
    if (!path || size == 0) {
        errcode = DBI_ERROR;
        return -1;
    }
    std::string dir(rtrim(syskey_get("WORKDD", "00") ? syskey_get("WORKDD", "00") : ""));
    if (!dir.empty() && dir.back() != '/') dir += '/';
    const int written = std::snprintf(path, size, "%sst%05ld.t", dir.c_str(), uniqueno());
    // snprintf returns the length the whole path needs, so a result of size or more means it was
    // cut: "work/st00042.t" has 14 characters and needs 15 bytes.
    if (written < 0 || static_cast<size_t>(written) >= size) {
        path[0] = '\0';
        errcode = DBI_ERROR;
        return -1;
    }
    // A table of the name can only be one an earlier run left behind: the
    // counter has come round to it again.
    if (dbi_exists(path) == 1) dbi_drop(path, 0, 1);
    if (second_length > 0)
        dbi_create(path, 0, record_length, -1, 0, {{0, key_length}, {second_offset, second_length}});
    else
        dbi_create(path, 0, record_length, -1, 0, {{0, key_length}});
    return -1;
}

int st_open_table(int* handle, const char* path) {
    int h = -1;
    AOpen(path, nullptr, 1, &h, 1, 0);
    const int status = errcode;
    if (handle) *handle = h >= 0 ? h : status;
    // Set again last, so the caller sees the status of the open itself.
    errcode = status;
    return -1;
}
