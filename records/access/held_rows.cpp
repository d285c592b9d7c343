#include "records/access/held_rows.h"

#include <map>
#include <string>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"

namespace {

// The rows held, each with the handle that keeps its record lock (-1 once
// the runtime closed that handle, which let go of the lock).
std::map<std::string, int>& held() {
    static std::map<std::string, int> rows;
    return rows;
}

}  // namespace

int held_row_take(const char* name, const char* path, const char* key) {
    const auto found = held().find(name);
    if (found != held().end() && found->second >= 0) return 0;
    // The runtime's own handle: the record layer's read of a table with
    // extension columns is not the plain locked read of one row.
    const int handle = dbi_open(path, 0, 0, 1);
    if (handle < 0) return handle;
    char k[RECORD_KEY_MAX + 1] = {};
    for (int i = 0; i < RECORD_KEY_MAX && key[i]; ++i) k[i] = key[i];
    const int status = dbi_read(handle, DBI_EQUAL, k, 1, 1, nullptr, 0);
    if (status < 0) {
        const errcode_kept kept;
        dbi_close(handle, 0);
        return status;
    }
    int& kept_handle = held()[name];
    kept_handle = handle;
    HandleResetOnClose(&kept_handle, nullptr);
    return 0;
}

void held_row_let_go(const char* name) {
    const auto it = held().find(name);
    if (it == held().end()) return;
    const errcode_kept kept;
    // Closing runs the reset of it->second, so the entry goes after.
    if (it->second >= 0) dbi_close(it->second, 0);
    held().erase(it);
}

bool held_row_is_held(const char* name) {
    const auto it = held().find(name);
    return it != held().end() && it->second >= 0;
}
