/*
 * Steps through the contract coverage rows of one group, keeping its place in the caller's file
 * slot between calls, so that slot must not be moved during the walk.
 */
#include "common/contracts/billing/coverage_use.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/strings.h"
#include "records/access/record_access.h"

int RBNextCoverageUse(int slot, const char* group, char* row, int* first) {
    char key[RECORD_KEY_MAX + 1] = {};
    const std::string wanted(rtrim(group ? group : ""));
    char buffer[RBCONTC_ROW] = {};
    bool read;
    if (*first) {
        std::snprintf(key, sizeof key, "%s", wanted.c_str());
        FileFindKey(FILE_RBCONTC, slot, 'D', 2, key);
        read = FileRead(FILE_RBCONTC, slot, 'N', 2, key, 0, buffer, 0) != 0;
    } else {
        read = FileRead(FILE_RBCONTC, slot, 'N', 2, key, 0, buffer, 0) != 0;
    }
    // The group stands at characters 16 to 25 of the row.
    if (read && (wanted.empty() || rtrim(field_text(buffer + 15, 10)) == wanted)) {
        // The caller's row is filled on a match alone; when the walk ends it still holds the
        // previous one.
        std::memcpy(row, buffer, RBCONTC_ROW);
        *first = 0;
        return 1;
    }
    *first = 1;
    return 0;
}
