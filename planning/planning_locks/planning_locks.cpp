// The planning locks as rows of sysdir.m: read with lock, decided and
// written back before the table is closed, so that two programs never
// both take a free lock.
//
// A row names its holders but cannot tell whether they still live: a run
// killed or cut off leaves its stamp. So each holder also holds the
// presence of its lock (exclusively or shared, as it holds the lock),
// which dies with its process; a stamp without presence behind it, and no
// hold of this process's own, is taken over by the next taker.
#include "planning/planning_locks/planning_locks.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/holder_presence.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"

namespace {

constexpr int VALUE = 30;

struct lock_kind {
    const char* name;
    const char* mode;
};

lock_kind last_lock{"MRLOCK", "MRP"};  // the lock the finish handler releases
bool handler_set = false;
bool holding = false;  // a take not released by "UNLOCK" yet: the finish handler releases it

long holder_process = 0;
std::string holder_user, holder_device;

long process_number() { return (holder_process > 0 ? holder_process : static_cast<long>(getpid())) % 100000; }
std::string user_name() { return holder_user.empty() ? ch_getuser() : holder_user; }
std::string device_name() { return holder_device.empty() ? getdev(0) : holder_device; }

struct lock_row {
    char key[12];
    char value[32];
    char description[52];
};
static_assert(sizeof(lock_row) == 96);

std::string value_of(const lock_row& r) {
    char v[VALUE + 1];
    std::snprintf(v, sizeof v, "%-30.30s", r.value);
    for (char& c : v)
        if (c == '\0') c = ' ';
    v[VALUE] = '\0';
    return v;
}

bool blank(const std::string& s) { return rtrim(s).empty(); }
std::string part(const std::string& value, size_t from, size_t count) {
    return std::string(trim(value.substr(from, count)));
}
bool exclusive(const std::string& value, const char* mode) { return value.compare(6, 3, mode) == 0; }
int sharers(const std::string& value) {
    const std::string n = value.substr(6, 3);
    for (char c : n)
        if (c < '0' || c > '9') return 0;
    return std::atoi(n.c_str());
}

// The presence table of a lock: its name in small letters, "mrlock.t".
std::string presence_of(const lock_kind& kind) {
    std::string name;
    for (const char* c = kind.name; *c; ++c) name += static_cast<char>(*c - 'A' + 'a');
    return name + ".t";
}

// The holds of presence this process took and has not given back, by
// lock and kind ("MRLOCKE" exclusive, "MRLOCKS" shared).
std::map<std::string, int>& own_holds() {
    static std::map<std::string, int> holds;
    return holds;
}
std::string hold_key(const lock_kind& kind, bool exclusive_hold) {
    return std::string(kind.name) + (exclusive_hold ? "E" : "S");
}
int own_count(const lock_kind& kind) { return own_holds()[hold_key(kind, true)] + own_holds()[hold_key(kind, false)]; }

// Whether every holder the row of kind names is gone: neither this
// process nor any other holds its presence.
bool holders_gone(const lock_kind& kind) {
    return own_count(kind) == 0 && !presence_others_hold(presence_of(kind).c_str());
}

// Takes this process's presence in kind: 0, FLOCKED while another
// process holds it in a way that conflicts, else the lock goes without
// its presence (the status).
int presence_in(const lock_kind& kind, bool exclusive_hold) {
    const int status = presence_take(presence_of(kind).c_str(), exclusive_hold);
    if (status == 0) ++own_holds()[hold_key(kind, exclusive_hold)];
    return status;
}

// Gives back one hold of this process's presence in kind, the exclusive
// one first when asked.
void presence_out(const lock_kind& kind, bool exclusive_hold) {
    for (const bool kind_of_hold : {exclusive_hold, !exclusive_hold}) {
        int& count = own_holds()[hold_key(kind, kind_of_hold)];
        if (count <= 0) continue;
        presence_give_back(presence_of(kind).c_str(), kind_of_hold);
        --count;
        return;
    }
}

std::string key_of(const char* name) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", name);
    return key;
}

// Reads the lock row (with lock when asked); a row held by another
// process's read is read again a second later, for as long as it is held
// where a clerk waits, for about a minute in a run without one (then
// "record_locked" goes to the run log). true when the row exists.
bool read_row(int handle, const char* name, bool lock, lock_row& row) {
    const std::string k = key_of(name);
    row_lock_policy policy;
    policy.clerk_waits = true;
    policy.give_up = [&] { runlog_write(fmsg("record_locked", k)); };
    return wait_for_row_lock(
               [&] {
                   char key[RECORD_KEY_MAX + 1] = {};
                   std::snprintf(key, sizeof key, "%s", k.c_str());
                   std::memset(&row, 0, sizeof row);
                   return ARead(handle, DBI_EQUAL, key, 1, lock ? 1 : 0, &row, sizeof row);
               },
               policy) >= 0;
}

int open_sysdir(bool update) {
    int handle = -1;
    AOpen("sysdir.m", nullptr, update ? 1 : 0, &handle, update ? 1 : 0, 0);
    return handle;
}

// The in-use pop-up of a conflict: the holder named as far as the row
// knows it. The key the user answered.
int in_use(const lock_row& row, const char* legend, std::initializer_list<int> keys) {
    const std::string value = value_of(row);
    const std::string user = part(value, 10, 8);
    const std::string device = part(value, 18, 12);
    char d[52];
    std::snprintf(d, sizeof d, "%-50.50s", row.description);
    const std::string program(trim(d));
    fkeys(fmsg(legend));
    allowkey(keys);
    if (!user.empty()) return poplist({fmsg("warning_in_use", program), fmsg("in_use_by", user, device)});
    if (!program.empty()) return poplist({fmsg("warning_in_use", program)});
    return poplist({fmsg("something_in_use")});
}

bool write_failed(const char* name) {
    fpopmsg("lock_write_failed", name, errcode);
    return true;
}

int take(const lock_kind& kind, bool shared) {
    const int handle = open_sysdir(true);
    if (handle < 0) {
        fpopmsg("lock_open_failed", errcode);
        return -1;
    }
    const dbi_handle held(handle);
    lock_row row{};
    for (int tries = 0;; ++tries) {
        const bool found = read_row(handle, kind.name, true, row);
        std::string value = found ? value_of(row) : std::string(VALUE, ' ');
        if (found && !blank(value) && holders_gone(kind)) {
            runlog_write(fmsg("mrlock_taken_over", kind.name, rtrim(value)));
            value = std::string(VALUE, ' ');
        }
        const bool free = !found || blank(value);
        if (free || (shared && !exclusive(value, kind.mode))) {
            // The presence is there before the stamp is seen. Refused, a
            // program is making the missing row this moment (it is read
            // again), or holds the lock without the row naming it.
            const int presence = presence_in(kind, !shared);
            if (presence == FLOCKED) {
                dbi_unlock(handle, 0);
                if (!found && tries < 3) continue;
                if (in_use(row, "list_17", {1, 7, 0}) == 1) return -1;
                continue;
            }
            char v[64];
            if (!shared)
                std::snprintf(v, sizeof v, "%05ld %-3.3s %-8.8s%-12.12s", process_number(), kind.mode,
                              user_name().c_str(), device_name().c_str());
            else if (free)
                std::snprintf(v, sizeof v, "%05ld %03d %-8.8s%-12.12s", process_number(), 1, user_name().c_str(),
                              device_name().c_str());
            else
                std::snprintf(v, sizeof v, "%05ld %03d %-20.20s", process_number(), sharers(value) + 1, "");
            lock_row out{};
            field_set(out.key, key_of(kind.name).c_str());
            field_set(out.value, std::string(v, VALUE));
            char d[52];
            std::snprintf(d, sizeof d, "%-50.50s", getprog().c_str());
            field_set(out.description, d);
            const int status =
                found ? ARewrite(handle, &out, sizeof out, 0) : AWrite(handle, &out, sizeof out, 0);
            if (status < 0 && presence == 0) presence_out(kind, !shared);
            if (status == DUPLICATE && tries < 3) continue;  // another program made the row first
            if (status < 0) {
                write_failed(kind.name);
                dbi_unlock(handle, 0);
                return -1;
            }
            last_lock = kind;
            holding = true;
            if (!handler_set) {
                onfinish(1, [] {
                    if (holding) mr_lock_release();
                });
                handler_set = true;
            }
            return 0;
        }
        // Held by another program: the user waits on the pop-up or gives up.
        dbi_unlock(handle, 0);
        for (;;) {
            if (in_use(row, "list_17", {1, 7, 0}) == 1) return -1;
            if (!read_row(handle, kind.name, false, row) || !exclusive(value_of(row), kind.mode) ||
                holders_gone(kind))
                break;
        }
    }
}

int test(const lock_kind& kind) {
    const int handle = open_sysdir(false);
    if (handle < 0) return 0;
    const dbi_handle held(handle);
    lock_row row{};
    while (read_row(handle, kind.name, false, row) && !blank(value_of(row)) && exclusive(value_of(row), kind.mode) &&
           !holders_gone(kind)) {
        const int key = in_use(row, "list_179", {1, 7, 9, 0});
        if (key == 1) return -1;
        if (key == 9) return 0;
    }
    return 0;
}

}  // namespace

void mr_lock_set_holder(long process, const char* user, const char* device) {
    holder_process = process;
    holder_user = user ? user : "";
    holder_device = device ? device : "";
}

int mr_lock_release() {
    const int handle = open_sysdir(true);
    if (handle < 0) return 0;
    const dbi_handle held(handle);
    lock_row row{};
    if (!read_row(handle, last_lock.name, true, row)) return 0;
    const std::string value = value_of(row);
    char own[8];
    std::snprintf(own, sizeof own, "%05ld", process_number());
    const bool held_exclusively = exclusive(value, last_lock.mode);
    if (held_exclusively && value.compare(0, 5, own) != 0) {
        dbi_unlock(handle, 0);
        return -1;
    }
    if (blank(value)) {
        dbi_unlock(handle, 0);
        presence_out(last_lock, held_exclusively);
        return 0;
    }
    // The count of sharers killed meanwhile is in it too: the last one
    // still there blanks it.
    int count = held_exclusively ? 0 : sharers(value);
    if (count >= 2 && own_count(last_lock) <= 1 && !presence_others_hold(presence_of(last_lock).c_str())) count = 0;
    char v[64];
    if (count < 2)
        std::snprintf(v, sizeof v, "%30s", "");
    else
        std::snprintf(v, sizeof v, "%-5.5s %03d %-20.20s", value.substr(0, 5).c_str(), count - 1,
                      value.substr(10, 20).c_str());
    field_set(row.value, std::string(v, VALUE));
    char d[52];
    std::snprintf(d, sizeof d, "%50s", "");
    field_set(row.description, d);
    if (ARewrite(handle, &row, sizeof row, 0) < 0) {
        runlog_write(fmsg("lock_write_failed", last_lock.name, errcode));
        dbi_unlock(handle, 0);
        return 0;
    }
    presence_out(last_lock, held_exclusively);
    return 0;
}

int mr_lock(const char* request, const char* module, const char*) {
    const std::string r = request ? request : "";
    lock_kind kind{"MRLOCK", "MRP"};
    char action = r.empty() ? ' ' : r[0];
    if (!r.empty() && (r[0] == 'M' || r[0] == 'R' || r[0] == 'C')) {
        if (r[0] == 'R') kind = {"RCLOCK", "RCP"};
        if (r[0] == 'C') kind = {"WSLOCK", "CRP"};
        action = r.size() > 1 ? r[1] : ' ';
    }
    const app_context_scope kept(module ? module : "mr", "mr_locker", 10);
    switch (action) {
        case 'E': return take(kind, false);
        case 'L': return take(kind, true);
        case 'T': return test(kind);
        case 'U': {
            last_lock = kind;
            holding = false;
            if (mr_lock_release() == -1) {
                dbi_handle handle(open_sysdir(false));
                lock_row row{};
                const bool found = handle.ok() && read_row(handle.get(), kind.name, false, row);
                handle.reset();
                const std::string value = found ? value_of(row) : std::string(VALUE, ' ');
                if (!part(value, 10, 8).empty())
                    fpopmsg("locked_by", kind.name, part(value, 10, 8), part(value, 18, 12));
                else
                    fpopmsg("not_our_lock", kind.name);
            }
            return 0;
        }
        default: aborterr(fmsg("bad_mrlock", kind.name));
    }
}
