/*
 * Steps a counter kept in a system key to its next free value under a mask. Mask and letters are
 * looked up first; then the counter row is read with lock, and the lock stays through every table
 * lookup until the new value is stored, so two processes cannot take the same number. The caller's
 * buffer is filled only after the store succeeds.
 */
#include "common/screens/maintenance/mask_numbers.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/extensions/stock_services.h"
#include "records/services/using.h"

namespace {

// The key's value without trailing blanks, "" when missing or blank.
std::string key_value(const char* name) {
    if (!name || !name[0]) return "";
    char value[33] = {};
    if (!syskey_copy(name, value)) return "";
    return std::string(rtrim(field_text(value, sizeof value - 1)));
}

bool on_file(int handle, const std::string& number) {
    // A negative handle, as with MASK_NO_TABLE, finds nothing, so the first step of the mask is
    // taken.
    if (handle < 0) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", number.c_str());
    return ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0;
}

int open_in(const char* dirkey, const char* name) {
    char path[512];
    buildpath(path, dirkey, name);
    return dbi_open(path, 0, 0, 0);
}

}  // namespace

int mask_next_number(const char* counter, const char* mask_key, const char* letters_key, char* number, int table) {
    const bool shared = ismasterdb() || using_da0651();
    int handle = table >= 0 ? table : -1;
    dbi_handle own;
    if (shared) ABegin();
    // The schedules table is opened whether or not the shared switch is on; own closes only what
    // was opened here, never the caller's handle.
    if (table == MASK_SCHEDULES) handle = *own.out() = open_in("POFILESDD", "posched.m");
    else if (shared && table != MASK_NO_TABLE) handle = *own.out() = open_in("POFILESDD", "poreq.m");

    std::string mask = key_value(mask_key);
    std::string letters = mask.empty() ? "" : key_value(letters_key);
    if (mask.empty()) mask = "######";
    if (letters.size() < 2) letters = "@#";

    sysdir_rec row{};
    int missing = 0;
    // A counter held by another process too long (a run without a user
    // gives up after about a minute) takes no number.
    const char* last = sysdir_read_locked(counter, reinterpret_cast<char*>(&row), &missing);
    const bool held = errcode < 0 && !missing;
    int taken = 0;
    bool exhausted = false;
    if (!missing && !held && last) {
        const std::string start(last);
        std::string next = start;
        // The mask lies over the number from the right (mask_increment).
        do {
            // Counts in place, so the number keeps its length. With mask "#" and start 8 the loop
            // tries 9, 0, 1 up to 7 and ends on reaching 8 again.
            mask_increment(mask.c_str(), letters.c_str(), next.data());
        } while (next != start && on_file(handle, next));
        if (next != start) {
            std::snprintf(row.value, sizeof row.value, "%-30.30s", next.c_str());
            if (FileRewrite(0, 2, &row)) {
                std::snprintf(number, 31, "%s", next.c_str());
                taken = 1;
            }
        }
        FileUnlock(0, 2);
        exhausted = next == start;
    }
    own.reset();
    if (shared) ACommit();
    // The popup can wait for a key, so it comes after the unlock and the commit.
    if (exhausted) fpopmsg("no_more_numbers", counter);
    return taken;
}
