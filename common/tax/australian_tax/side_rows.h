// The one read of the Australian tax side rows (stockaus.m, ophdaus.m,
// opdtaus.m): a row held by another process is waited for, a second a
// try and bounded, never taken for missing.
#pragma once
#include <cstdio>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"

namespace aus_side {

// Reads the key's row of the table (file number, slot) into found, with
// lock when lock is set. The status, also in errcode: 0 or more found,
// MISSING, LOCKED when the wait gave up (a run-log line "aus_tax_locked"
// names the key), or another failure.
template <class Row>
int read_row(int file, int slot, const char* key, int lock, Row* found) {
    const int h = FileOpen(file, slot);
    if (h < 0) return errcode = h;
    row_lock_policy policy;
    policy.give_up = [&] { runlog_write(fmsg("aus_tax_locked", std::string(rtrim(key)))); };
    return wait_for_row_lock(
        [&] {
            char k[32];
            std::snprintf(k, sizeof k, "%s", key);
            return ARead(h, DBI_EQUAL, k, 1, lock, found, static_cast<int>(sizeof(Row)));
        },
        policy);
}

}  // namespace aus_side
