// The rows of stlock.m: one routine each for take, test and release, and
// the erase of this process's rows at any end of the program.
//
// A row's presence alone cannot tell a live holder from a killed one, so
// the holder keeps its row read with a record lock, through a handle of
// its own, for as long as it holds it: the lock dies with its process
// however it ends. Another process that finds the row tries that lock
// without waiting: refused, the holder lives; granted, the holder is gone
// and the row is as good as free.
#include "stock/document_locks/document_locks.h"

#include <cstdio>
#include <map>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "tables/goods_in.h"

namespace {

// The rows this process took and has not released, each with the handle
// that holds its record lock (-1 once the runtime closed that handle).
std::map<std::string, int>& held() {
    static std::map<std::string, int> rows;
    return rows;
}

void key_of(char (&out)[RECORD_KEY_MAX + 1], const char* key) { std::snprintf(out, sizeof out, "%-10.10s", key); }

// Lets go of the record lock of a row this process held; the row itself
// is the caller's.
void forget_held(const std::string& k) {
    const auto it = held().find(k);
    if (it == held().end()) return;
    // Closing runs the reset of it->second, so the entry goes after.
    if (it->second >= 0) dbi_close(it->second, 0);
    held().erase(it);
}

// At any end: the open transaction is aborted first, so that the erase is
// not lost with it, then every row still held is erased.
void erase_held_rows() {
    if (held().empty()) return;
    const errcode_kept kept;
    while (dbi_intrans()) dbi_abortx();
    const dbi_handle handle(st_doc_lock_open());
    if (!handle.ok()) {
        while (!held().empty()) forget_held(held().begin()->first);
        return;
    }
    while (!held().empty()) st_doc_lock_release(handle.get(), held().begin()->first.c_str());
}

// Reads the row of k with its record lock, without waiting, through a new
// handle that keeps the lock: 0 when the row is now held by this process;
// LOCKED when another live process holds it; MISSING when there is no such
// row; another negative status when it cannot be read (nothing held).
int hold_row(const char* k) {
    dbi_handle handle(st_doc_lock_open());
    if (!handle.ok()) return handle.get();
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", k);
    const int status = ARead(handle.get(), DBI_EQUAL, key, 1, 1, nullptr, 0);
    if (status < 0) {
        const errcode_kept kept;
        handle.reset();
        return status;
    }
    static bool registered = false;
    if (!registered) {
        registered = true;
        onfinish(0, erase_held_rows);
    }
    // The handle holds the row's lock until the row is let go: it passes to
    // the rows held.
    int& kept_handle = held()[k];
    kept_handle = handle.release();
    HandleResetOnClose(&kept_handle, nullptr);
    return 0;
}

// Writes the row of k and takes its record lock in one transaction, so
// that no other process ever sees the row before its lock is held: 0 when
// held; DUPLICATE when another process wrote it first; another negative
// status when it could not be written or locked (nothing written).
int write_held(int handle, const char* k) {
    dbi_transaction transaction;
    if (transaction.status() < 0) return transaction.status();
    stlock_row row{};
    field_set(row.lock_key, k);
    int status = AWrite(handle, &row, sizeof row, 0);
    if (status < 0) return status;
    status = hold_row(k);
    if (status < 0) return status == MISSING ? DBI_ERROR : status;
    status = transaction.commit();
    if (status < 0) {
        const errcode_kept kept;
        forget_held(k);
    }
    return status < 0 ? status : 0;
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
    if (held().count(k)) return 1;
    // A row that goes or comes while it is looked at is looked at again;
    // each turn ends unless another process changed the row meanwhile.
    for (int turn = 0; turn < 3; ++turn) {
        const int found = ARead(handle, DBI_EQUAL, k, 1, 0, nullptr, 0);
        if (found >= 0) {
            const int status = hold_row(k);
            if (status == LOCKED) return 1;
            if (status == MISSING) continue;  // its holder let go meanwhile
            if (status < 0) return status;
            runlog_write(fmsg("doc_lock_taken_over", rtrim(k)));
            return 0;
        }
        if (found != MISSING) return found;
        const int status = write_giving_way([&] { return write_held(handle, k); });
        if (status == DUPLICATE) continue;  // another process was quicker
        return status;
    }
    return 1;
}

int st_doc_lock_test(int handle, const char* key) {
    char k[RECORD_KEY_MAX + 1];
    key_of(k, key);
    if (held().count(k)) return 1;
    const int found = ARead(handle, DBI_EQUAL, k, 1, 0, nullptr, 0);
    if (found < 0) return found == MISSING ? 0 : found;
    const dbi_handle probe(st_doc_lock_open());
    if (!probe.ok()) return probe.get();
    const int status = ARead(probe.get(), DBI_EQUAL, k, 1, 1, nullptr, 0);
    if (status == LOCKED) return 1;
    return status >= 0 || status == MISSING ? 0 : status;
}

int st_doc_lock_release(int handle, const char* key) {
    char k[RECORD_KEY_MAX + 1];
    key_of(k, key);
    // The row is erased while its lock is still held, so that no other
    // process can take it over in between; a row another process holds is
    // refused its locked read and left alone.
    const int read = ARead(handle, DBI_EQUAL, k, 1, 1, nullptr, 0);
    const int status = read < 0 ? 0 : AErase(handle);
    {
        const errcode_kept kept;
        forget_held(k);
    }
    return status < 0 ? status : 0;
}
