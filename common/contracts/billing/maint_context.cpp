/*
 * Remembers, while the program runs, which record of each kind was saved last, and one customer
 * code. Each store function made by the macro owns one static key_store, but all of them draw
 * stamps from the single save_counter, so stamps of different kinds show which save came later. A
 * fetch empties the level it reads, so one save is not reported twice there.
 */
#include "common/contracts/billing/maint_context.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/screen/popups.h"

namespace {

int save_counter = 0;

// The levels of one store, each with its key, marker and stamp.
template <int Levels, int Width>
class key_store {
public:
    key_store() { clear(0); }

    int call(const char* name, char* key, char action, int n, int* stamp) {
        switch (action) {
        case 'S': {
            // One count serves the whole save, so its levels carry the same stamp.
            const int count = LastKeyCount('N');
            for (level& l : levels_) {
                std::snprintf(l.key, sizeof l.key, "%.*s", Width, key ? key : "");
                // A record created and then changed before the fetch still reports as new: 1 then
                // 0 leaves 1, while -1 then 0 gives 0.
                if (l.marker == -1 || n != 0) l.marker = n;
                l.stamp = count;
            }
            return 0;
        }
        case 'F': {
            if (n < 0 || n >= Levels) return -1;
            const level& l = levels_[n];
            // The whole array is copied, so the caller's buffer needs Width + 1 bytes, 26 for
            // RBCCKeyStore.
            if (key) std::memcpy(key, l.key, sizeof l.key);
            if (stamp) *stamp = l.stamp;
            const int marker = l.marker;
            // The marker is copied out first, since this resets it to -1. Fetching level 0 empties
            // the deeper levels too; fetching level 2 leaves 0 and 1 as they were.
            clear(n);
            return marker;
        }
        case 'I':
            clear(n);
            if (n == 0) LastKeyCount('I');
            return 0;
        default:
            poplist({std::string(name) + " - invalid parameter"});
            return 0;
        }
    }

private:
    struct level {
        char key[Width + 1];
        int marker;
        int stamp;
    };
    void clear(int from) {
        for (int i = from < 0 ? 0 : from; i < Levels; ++i) {
            levels_[i].key[0] = '\0';
            levels_[i].marker = -1;
            levels_[i].stamp = 0;
        }
    }
    level levels_[Levels];
};

char stored_customer[9];

}  // namespace

void RBClearMaintContext(rb_maint_context* context) { std::memset(context, 0, sizeof *context); }

int LastKeyCount(char action) {
    if (action == 'I')
        save_counter = 0;
    else if (action == 'N')
        ++save_counter;
    else
        poplist({"LastKeyCount - invalid parameter"});
    return save_counter;
}

#define RB_KEY_STORE(name, levels, width)                                \
    int name(char* key, char action, int n, int* stamp) {                \
        static key_store<levels, width> store;                           \
        return store.call(#name, key, action, n, stamp);                 \
    }

RB_KEY_STORE(RBCCKeyStore, 1, 25)
RB_KEY_STORE(RBCHKeyStore, 2, 35)
RB_KEY_STORE(RBPCKeyStore, 3, 51)
RB_KEY_STORE(RBPBKeyStore, 3, 54)
RB_KEY_STORE(RBACKeyStore, 1, 45)
RB_KEY_STORE(RBAPKeyStore, 1, 35)
RB_KEY_STORE(RBAUKeyStore, 1, 23)
RB_KEY_STORE(RBLSKeyStore, 1, 33)
RB_KEY_STORE(RBCEKeyStore, 2, 53)
RB_KEY_STORE(RBICKeyStore, 3, 20)

void RBSyncKeys(char letter) {
    if (letter == 'F' || letter == 'f')
        gotkey = fnkey;
    else
        fnkey = gotkey;
}

// Codes are cut to 8 characters; a fetch into null ends in the pop-up.
void CustomerStore(char* customer, char action) {
    if (action == 'S')
        std::snprintf(stored_customer, sizeof stored_customer, "%s", customer ? customer : "");
    else if (action == 'F' && customer)
        std::memcpy(customer, stored_customer, sizeof stored_customer);
    else
        poplist({"CustomerStore - invalid parameter"});
}
