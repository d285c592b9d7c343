/*
 * Turns a lock's name into the path of a work table and holds that table through the database
 * runtime. Whether others hold it is found by trying: an exclusive hold is taken and given
 * straight back.
 */
#include "records/access/holder_presence.h"

#include <string>

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/holds.h"

namespace {

std::string presence_path(const char* name) {
    // Zeroed, so that a path left unwritten comes back empty, which the callers test.
    char path[512] = {};
    buildpath(path, "WORKDD", name);
    return path;
}

}  // namespace

int presence_take(const char* name, bool exclusive) {
    const std::string path = presence_path(name);
    if (path.empty()) return DBI_ERROR;
    const errcode_kept kept;
    int status = dbi_hold(path.c_str(), exclusive ? 1 : 0);
    if (status == MISSING) {
        dbi_create(path.c_str(), 0, 16, 0, 0, {{0, 16}});
        // This second try decides the answer, whichever process made the table.
        status = dbi_hold(path.c_str(), exclusive ? 1 : 0);
    }
    return status;
}

void presence_give_back(const char* name, bool exclusive) {
    const std::string path = presence_path(name);
    if (path.empty()) return;
    const errcode_kept kept;
    dbi_unhold(path.c_str(), exclusive ? 1 : 0);
}

bool presence_others_hold(const char* name) {
    if (presence_take(name, true) != 0) return true;
    presence_give_back(name, true);
    return false;
}
