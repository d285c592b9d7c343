// The rows of stlock.m: one routine each for take, test and release, and
// the erase of this process's rows at any end of the program.
#include "stock/document_locks/document_locks.h"

#include <cstdio>
#include <set>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/goods_in.h"

namespace {

// The keys of the rows this process took and has not released.
std::set<std::string>& held() {
    static std::set<std::string> keys;
    return keys;
}

void key_of(char (&out)[RECORD_KEY_MAX + 1], const char* key) { std::snprintf(out, sizeof out, "%-10.10s", key); }

// At any end: the open transaction is aborted first, so that the erase is
// not lost with it, then every row still held is erased.
void erase_held_rows() {
    if (held().empty()) return;
    const errcode_kept kept;
    while (dbi_intrans()) dbi_abortx();
    const dbi_handle handle(st_doc_lock_open());
    if (!handle.ok()) return;
    for (const std::string& k : std::set<std::string>(held())) st_doc_lock_release(handle.get(), k.c_str());
}

void note_held(const char* key) {
    static bool registered = false;
    if (!registered) {
        registered = true;
        onfinish(0, erase_held_rows);
    }
    held().insert(key);
}

}  // namespace

int st_doc_lock_open() {
    char path[256] = {};
    buildpath(path, "STFILESDD", "stlock.m");
    int handle = -1;
    AOpen(path, nullptr, 0, &handle, 1, 0);
    return handle;
}

int st_doc_lock_take(int handle, const char* key) {
    char k[RECORD_KEY_MAX + 1];
    key_of(k, key);
    const int found = ARead(handle, DBI_EQUAL, k, 1, 0, nullptr, 0);
    if (found >= 0) return 1;
    if (found != MISSING) return found;
    stlock_row row{};
    field_set(row.lock_key, k);
    const int status = AWrite(handle, &row, sizeof row, 0);
    if (status == DUPLICATE) return 1;  // another process was quicker
    if (status < 0) return status;
    note_held(k);
    return 0;
}

int st_doc_lock_test(int handle, const char* key) {
    char k[RECORD_KEY_MAX + 1];
    key_of(k, key);
    const int found = ARead(handle, DBI_EQUAL, k, 1, 0, nullptr, 0);
    if (found >= 0) return 1;
    return found == MISSING ? 0 : found;
}

int st_doc_lock_release(int handle, const char* key) {
    char k[RECORD_KEY_MAX + 1];
    key_of(k, key);
    held().erase(k);
    if (ARead(handle, DBI_EQUAL, k, 1, 1, nullptr, 0) < 0) return 0;
    const int status = AErase(handle);
    return status < 0 ? status : 0;
}
