#include "common/stock/allocation/allocation_locks.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/print/runlog.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"

namespace {

constexpr int LOCK_WAIT_TRIES = 60;  // about a minute at a try a second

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

int alloc_ask(std::initializer_list<int> keys, const std::string& text) {
    const int kept = errcode;
    std::vector<int> allowed(keys);
    allowed.push_back(0);
    allowkey(allowed.data());
    const int key = poplist({text});
    allowkey({0});
    errcode = kept;
    return key;
}

bool alloc_lock_wait(int& tries, const char* message, const std::string& key_text) {
    const int kept = errcode;
    if (!alloc_unattended()) {
        fpopmsg(message, key_text);
        errcode = kept;
        return true;
    }
    if (++tries >= LOCK_WAIT_TRIES) {
        printlog(fmsg(message, key_text));
        tries = 0;
        errcode = kept;
        return false;
    }
    lock_retry_pause();
    errcode = kept;
    return true;
}

int alloc_read_locked(int handle, int keyno, const char* key, void* row, int length, const char* message,
                      const std::string& key_text) {
    int tries = 0;
    for (;;) {
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", key);
        ARead(handle, 1, k, keyno, 1, row, length);
        if (errcode != LOCKED) return errcode;
        if (!alloc_lock_wait(tries, message, key_text)) return errcode = LOCKED;
    }
}

int alloc_reposition(int handle, int keyno, const char* key, void* row, int length) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key);
    ARead(handle, 1, k, keyno, 0, row, length);
    return errcode;
}
