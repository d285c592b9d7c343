/*
 * Builds the fixed-width key of a vote batch row and opens the batch table for update, waiting
 * while another process holds it.
 */
#include "common/ledgers/vote_ledger/vote_batch.h"

#include <cstdio>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"

// Both parts are padded and cut, so a key has 42 characters: SR and D1 give SRD1 and 38 blanks. A
// null part counts as empty.
std::string vb_key(const char* ledger_type, const char* document_key) {
    char key[VL_KEY_LENGTH + 8];
    std::snprintf(key, sizeof key, "%-2.2s%-40.40s", ledger_type ? ledger_type : "", document_key ? document_key : "");
    return key;
}

int vb_open() {
    const std::string path = buildpath("NLFILESDD", "vlbatch.m");
    if (path.empty()) return MISSING;
    int handle = -1;
    row_lock_policy policy;
    policy.popup = "vote_filelocked";
    policy.give_up = [] { printlog(fmsg("vote_filelocked")); };
    const int status = wait_for_row_lock(
        [&] {
            handle = -1;
            const int s = AOpen(path.c_str(), nullptr, 2, &handle, 1, 0);
            // A table held as a whole is waited for as a locked row is.
            return s == FLOCKED ? LOCKED : s;
        },
        policy);
    // The wait knows a held table as LOCKED, so that status is turned back into FLOCKED for the
    // caller.
    if (status < 0) return status == LOCKED ? FLOCKED : status;
    return handle;
}
