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

int RBEraseExact(int file, const char* key, const char* table, int quiet) {
    char work[RECORD_KEY_MAX + 1];
    std::snprintf(work, sizeof work, "%s", key ? key : "");
    std::vector<char> row(kRowMax, '\0');
    if (!FileRead(file, kSlot, 'D', 1, work, 1, row.data(), 0)) {
        if (errcode == MISSING) {
            if (!quiet) fpopmsg("record_gone");
            return 0;
        }
        fpopmsg("rb_delete_failed", table, errcode);
        return -1;
    }
    if (!FileErase(file, kSlot)) {
        const int status = errcode;
        FileUnlock(file, kSlot);
        fpopmsg("rb_delete_failed", table, status);
        return -1;
    }
    return 1;
}
