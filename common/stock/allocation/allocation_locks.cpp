/*
 * Waits for locked rows and tells or asks the clerk, for a screen run and for a run without
 * pop-ups alike. The run mode decides at each call whether a message becomes a pop-up or a run-log
 * line. Reads go through wait_for_row_lock with one shared policy; callers that loop themselves
 * use alloc_lock_wait and keep their own count of tries. The telling and asking functions put
 * errcode back, so a caller can still test the status of its last read or write.
 */
#include "common/stock/allocation/allocation_locks.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/db/ways_given.h"
#include "platform/print/runlog.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"

namespace {

constexpr int LOCK_WAIT_TRIES = 60;  // about a minute at a try a second

// A count and not a flag, so that an inner alloc_give_way_to_caller ending does not end the outer
// one.
int reruns_standing = 0;

}  // namespace

bool alloc_unattended() { return st_settings().run_mode >= 2; }

void alloc_tell(const char* message, const std::string& text) {
    const int kept = errcode;
    if (alloc_unattended())
        printlog(fmsg(message, text));
    else
        fpopmsg(message, text);
    errcode = kept;
}

void alloc_tell_after_end(const char* message, const std::string& text) {
    const int kept = errcode;
    if (alloc_unattended())
        printlog(fmsg(message, text));
    else
        fpopmsg_after_end(message, {text});
    errcode = kept;
}

alloc_give_way_to_caller::alloc_give_way_to_caller() { ++reruns_standing; }

alloc_give_way_to_caller::~alloc_give_way_to_caller() { --reruns_standing; }

void alloc_tell_write_failed(const std::string& text, unsigned long ways) {
    // A count of ways given that differs from the one taken before the writes shows that the store
    // gave way meanwhile. With no object standing, or an unchanged count, the failure is told.
    if (reruns_standing > 0 && dbi_ways_given() != ways) return;
    alloc_tell("alloc_write_failed", text);
}

int alloc_ask(std::initializer_list<int> keys, const std::string& text) {
    const int kept = errcode;
    std::vector<int> allowed(keys);
    // The list for allowkey ends with 0, which the callers' key lists do not carry.
    allowed.push_back(0);
    allowkey(allowed.data());
    const int key = poplist({text});
    allowkey({0});
    errcode = kept;
    return key;
}

row_lock_policy alloc_lock_policy(const char* message, const std::string& key_text) {
    row_lock_policy policy = row_lock_told(message, key_text);
    // The run mode is looked up when the policy asks, not when it is built.
    policy.clerk = [] { return !alloc_unattended(); };
    return policy;
}

bool alloc_lock_wait(int& tries, const char* message, const std::string& key_text) {
    const int kept = errcode;
    // One try of the one wait: this read answers LOCKED, and the policy
    // says whether to read again. A screen run's pop-up counts no try.
    row_lock_policy policy = alloc_lock_policy(message, key_text);
    // Tries already used come off the bound: after 58 tries 2 are left, and from 59 on it stays at
    // 1.
    policy.bound = std::max(1, LOCK_WAIT_TRIES - tries);
    bool asked = false;
    const bool again = wait_for_row_lock(
                           [&] {
                               if (asked) return 0;
                               asked = true;
                               return static_cast<int>(LOCKED);
                           },
                           policy) != LOCKED;
    if (!again)
        tries = 0;
    else if (alloc_unattended())
        ++tries;
    errcode = kept;
    return again;
}

int alloc_read_locked(int handle, int keyno, const char* key, void* row, int length, const char* message,
                      const std::string& key_text) {
    char k[RECORD_KEY_MAX + 1] = {};
    return wait_for_row_lock(
        [&] {
            // The key is copied anew for each try, so a retry does not depend on what the last
            // read left in the buffer.
            std::snprintf(k, sizeof k, "%s", key);
            return ARead(handle, 1, k, keyno, 1, row, length);
        },
        alloc_lock_policy(message, key_text));
}

int alloc_reposition(int handle, int keyno, const char* key, void* row, int length) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key);
    ARead(handle, 1, k, keyno, 0, row, length);
    return errcode;
}
