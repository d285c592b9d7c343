#include "common/contracts/billing/row_erase.h"

#include <cstdio>
#include <vector>

#include "platform/base/globals.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"

namespace {
constexpr int kSlot = 2;
constexpr int kRowMax = 2048;
}  // namespace

// A failed erase is told once the transaction it runs in (the caller's,
// which the failure takes back) has ended: a clerk reading it then holds no
// write, so on SQLite no other clerk of the company waits on him.
int RBEraseExact(int file, const char* key, const char* table, int quiet) {
    char work[RECORD_KEY_MAX + 1];
    std::snprintf(work, sizeof work, "%s", key ? key : "");
    std::vector<char> row(kRowMax, '\0');
    if (!FileRead(file, kSlot, 'D', 1, work, 1, row.data(), 0)) {
        if (errcode == MISSING) {
            if (!quiet) fpopmsg("record_gone");
            return 0;
        }
        fpopmsg_after_end("rb_delete_failed", {table, msg_arg(errcode)});
        return -1;
    }
    if (!FileErase(file, kSlot)) {
        const int status = errcode;
        FileUnlock(file, kSlot);
        fpopmsg_after_end("rb_delete_failed", {table, msg_arg(status)});
        return -1;
    }
    return 1;
}
