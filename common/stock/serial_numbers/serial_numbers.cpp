// Serial numbers from the system-wide counter, singly or in blocks, and
// the serial-number lock.
#include "common/stock/serial_numbers/serial_numbers.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/pallets_lots/lots.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/holder_presence.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/sequence_keys.h"
#include "records/catalogue/system_keys.h"
#include "records/extensions/stock_services.h"
#include "records/lists/linked_list.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/record_services.h"

namespace {

constexpr int SYSDIR = 0;
constexpr int SYSDIR_SLOT = 2;

// ---------------------------------------------------------------- the list

// The one access routine of the serial list.
enum class list_op { create, add, first, next, destroy };

ll_list& the_list() {
    static ll_list list{};
    return list;
}

int serial_list_access(list_op op, char* entry) {
    ll_list& l = the_list();
    switch (op) {
    case list_op::create:
        ll_destroy(&l);
        std::memset(&l, 0, sizeof l);
        l.data_size = SERIAL_SIZE;
        l.dup_mode = 'U';
        l.key_count = 1;
        l.key_offset[0] = 0;
        l.key_length[0] = SERIAL_SIZE - 1;
        return ll_create(&l);
    case list_op::add: return l.state == LL_CREATED ? ll_write(&l, entry) : 0;
    case list_op::first: return l.state == LL_CREATED ? ll_read0(&l, 'F', entry) : 0;
    case list_op::next: return l.state == LL_CREATED ? ll_read0(&l, 'N', entry) : 0;
    case list_op::destroy: return ll_destroy(&l);
    }
    aborterr(fmsg("internal_list_error"));
}

// ---------------------------------------------------------------- the counter

std::string padded(const char* text) {
    char out[SERIAL_SIZE];
    std::snprintf(out, sizeof out, "%-20.20s", text ? text : "");
    return out;
}

// The mask characters as mask_increment takes them (letter, digit).
std::string markers(const char* chars) {
    std::string m = chars ? std::string(chars, strnlen(chars, 2)) : std::string();
    m.resize(2, '\0');
    return m;
}

// Advances the counter (20 characters) one step: by the mask, or without
// a mask from its last character (so that no number is given twice).
void advance(const std::string& mask, const std::string& letters, std::string& counter) {
    if (!rtrim(mask).empty()) {
        mask_increment(mask.c_str(), letters.c_str(), counter.data());
        return;
    }
    const int length = static_cast<int>(rtrim(counter).size());
    if (length > 0) seq_increment(counter.data(), 1, length);
}

// The STSNNEXT row read with lock into row; false (nothing locked) when it
// is missing or stayed locked.
bool counter_row(sysdir_rec& row) {
    int missing = 0;
    sysdir_read_locked("STSNNEXT", reinterpret_cast<char*>(&row), &missing);
    if (missing || errcode < 0) {
        FileUnlock(SYSDIR, SYSDIR_SLOT);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the lock

// A stamp cannot tell a live holder from one killed or cut off, so the
// holder also holds the lock's presence, which dies with its process: a
// stamp without it names a holder that is gone, and is taken over.
constexpr const char* PRESENCE = "stsnlock.t";

struct lock_state {
    bool held = false;
    bool registered = false;
    bool present = false;  // this process holds the presence
};
lock_state& lock() {
    static lock_state s;
    return s;
}

std::string holder_text() {
    char text[40];
    std::snprintf(text, sizeof text, "%05d %-8.8s%-12.12s", static_cast<int>(getpid()), ch_getuser().c_str(),
                  getdev().c_str());
    return text;
}

// Gives back this process's presence, once.
void presence_leave() {
    if (!lock().present) return;
    presence_give_back(PRESENCE, true);
    lock().present = false;
}

// Takes the presence before the stamp is written: false while another
// process holds it (it is making the row or holds the lock this moment);
// a presence that cannot be had for another reason lets the lock go
// without it.
bool presence_enter() {
    if (lock().present) return true;
    const int status = presence_take(PRESENCE, true);
    lock().present = status == 0;
    return status != FLOCKED;
}

// Reads the STSNLOCK row with lock into row: its status.
int read_lock_row(sysdir_rec& row) {
    char key[16] = "STSNLOCK";
    return ARead(FileOpen(SYSDIR, SYSDIR_SLOT), DBI_EQUAL, key, 1, 1, &row, sizeof row);
}

// Blanks the lock, keeping its row; while its row is held by another
// process tries for about a minute (a clerk as a run). 1 when released
// (or there is no row), else 0 (with a run-log line when the row stayed
// held or could not be written).
int release_lock() {
    int released = 0;
    row_lock_policy policy;
    policy.give_up = [] { runlog_write(fmsg("serial_lock_not_released", LOCKED)); };
    wait_for_row_lock(
        [&] {
            ABegin();
            sysdir_rec row{};
            const int status = read_lock_row(row);
            if (status >= 0) {
                std::memset(row.value, 0, sizeof row.value);
                std::snprintf(row.value, sizeof row.value, "%-30.30s", "");
                const int written = ARewrite(FileOpen(SYSDIR, SYSDIR_SLOT), &row, sizeof row, 0);
                FileUnlock(SYSDIR, SYSDIR_SLOT);
                ACommit();
                if (written < 0) {
                    runlog_write(fmsg("serial_lock_not_released", written));
                    return written == LOCKED ? DBI_ERROR : written;
                }
                lock().held = false;
                presence_leave();
                released = 1;
                return 0;
            }
            ACommit();
            if (status == LOCKED) return LOCKED;
            lock().held = false;
            presence_leave();
            released = status == MISSING ? 1 : 0;
            return status;
        },
        policy);
    return released;
}

// The release at the end of the program: whatever transaction the program
// left open is given up first, so that the release is kept.
void release_at_end() {
    if (!lock().held) return;
    while (dbi_intrans()) dbi_abortx();
    release_lock();
}

// Takes the lock: while another holder is named in it, or its row is held,
// the wait goes on; after each minute a clerk chooses (F9 waits on, F1
// gives up), a run gives up with a run-log line. 1 when taken, else 0.
int take_lock() {
    const std::string holder = holder_text();
    std::string other;
    row_lock_policy policy;
    policy.ask = [&] {
        return poplist_keys({fmsg("serial_lock_held", other), fmsg("serial_lock_keys")}, {1, 9}) == 9;
    };
    policy.give_up = [&] { runlog_write(fmsg("serial_lock_locked", other)); };
    // One try: 0 when this process holds the lock now; LOCKED while it is
    // another's; any other status when it cannot be had.
    const auto attempt = [&]() -> int {
        for (;;) {
            other.clear();
            ABegin();
            sysdir_rec row{};
            const int status = read_lock_row(row);
            if (status == MISSING) {
                if (!presence_enter()) {
                    ACommit();
                    return LOCKED;
                }
                std::memset(&row, 0, sizeof row);
                std::snprintf(row.key, sizeof row.key, "%s", "STSNLOCK");
                std::snprintf(row.value, sizeof row.value, "%-30.30s", holder.c_str());
                std::snprintf(row.descr, sizeof row.descr, "%-30.30s", fmsg("fifo_lock_key").c_str());
                const int written = AWrite(FileOpen(SYSDIR, SYSDIR_SLOT), &row, sizeof row, 0);
                ACommit();
                if (written >= 0) return 0;
                presence_leave();
                if (written != DUPLICATE) return written == LOCKED ? DBI_ERROR : written;
                // Another process made the row meanwhile: read it again.
                continue;
            }
            if (status >= 0) {
                const std::string stamp(rtrim(field_text(row.value)));
                const bool gone = !stamp.empty() && !lock().held && !presence_others_hold(PRESENCE);
                if (gone) runlog_write(fmsg("serial_lock_taken_over", stamp));
                if ((stamp.empty() || gone) && presence_enter()) {
                    std::snprintf(row.value, sizeof row.value, "%-30.30s", holder.c_str());
                    const int written = ARewrite(FileOpen(SYSDIR, SYSDIR_SLOT), &row, sizeof row, 0);
                    FileUnlock(SYSDIR, SYSDIR_SLOT);
                    ACommit();
                    if (written < 0) presence_leave();
                    return written >= 0 ? 0 : written == LOCKED ? DBI_ERROR : written;
                }
                other = stamp;
                FileUnlock(SYSDIR, SYSDIR_SLOT);
            } else if (status != LOCKED) {
                ACommit();
                return status;
            }
            ACommit();
            return LOCKED;
        }
    };
    if (wait_for_row_lock(attempt, policy) < 0) return 0;
    lock().held = true;
    if (!lock().registered) {
        onfinish(0, release_at_end);
        lock().registered = true;
    }
    return 1;
}

}  // namespace

int serial_next_number(char* mask, const char* chars, char* counter, char* serial) {
    char format[32] = {};
    if (!syskey_copy("STSNFORMAT", format)) return 1;
    const std::string m = padded(format);
    std::snprintf(mask, SERIAL_SIZE, "%s", m.c_str());
    sysdir_rec row{};
    if (!counter_row(row)) return 1;
    std::string c = padded(row.value);
    std::snprintf(counter, SERIAL_SIZE, "%s", c.c_str());
    const std::string letters = markers(chars);
    if (lot_number_check(m.c_str(), letters.c_str(), c.c_str()) != 0) {
        FileUnlock(SYSDIR, SYSDIR_SLOT);
        return 2;
    }
    if (rtrim(c).empty()) {
        FileUnlock(SYSDIR, SYSDIR_SLOT);
        return 1;
    }
    std::snprintf(serial, SERIAL_SIZE, "%s", c.c_str());
    advance(m, letters, c);
    std::memset(row.value, 0, sizeof row.value);
    std::snprintf(row.value, sizeof row.value, "%-30.30s", c.c_str());
    const int written = ARewrite(FileOpen(SYSDIR, SYSDIR_SLOT), &row, sizeof row, 0);
    FileUnlock(SYSDIR, SYSDIR_SLOT);
    if (written < 0) {
        // A number whose successor was not stored is not given out.
        serial[0] = '\0';
        return 1;
    }
    std::snprintf(counter, SERIAL_SIZE, "%s", c.c_str());
    return 0;
}

int serial_list_load(int count, const char* chars) {
    if (!serial_list_access(list_op::create, nullptr)) return 0;
    const std::string mask = padded(syskey_get("STSNFORMAT", "01"));
    const std::string letters = markers(chars);
    ABegin();
    sysdir_rec row{};
    int added = 0;
    if (counter_row(row)) {
        std::string c = padded(row.value);
        if (lot_number_check(mask.c_str(), letters.c_str(), c.c_str()) == 0) {
            std::string last;
            for (int i = 0; i < count; ++i) {
                advance(mask, letters, c);
                if (lot_number_check(mask.c_str(), letters.c_str(), c.c_str()) != 0) break;
                char entry[SERIAL_SIZE];
                std::snprintf(entry, sizeof entry, "%s", c.c_str());
                if (!serial_list_access(list_op::add, entry)) break;
                last = c;
                ++added;
            }
            if (added > 0) {
                std::memset(row.value, 0, sizeof row.value);
                std::snprintf(row.value, sizeof row.value, "%s", std::string(rtrim(last)).c_str());
                if (ARewrite(FileOpen(SYSDIR, SYSDIR_SLOT), &row, sizeof row, 0) < 0) {
                    // Numbers whose counter was not stored are not given out.
                    serial_list_access(list_op::create, nullptr);
                    added = 0;
                }
            }
        }
        FileUnlock(SYSDIR, SYSDIR_SLOT);
    }
    ACommit();
    return added == count ? 1 : 0;
}

int serial_list_next(int first, char* serial, int reload, const char* chars) {
    char entry[SERIAL_SIZE] = {};
    if (serial_list_access(first ? list_op::first : list_op::next, entry)) {
        std::snprintf(serial, SERIAL_SIZE, "%s", entry);
        return 0;
    }
    serial_list_free();
    if (!serial_list_load(reload, chars) || !serial_list_access(list_op::first, entry)) return 1;
    std::snprintf(serial, SERIAL_SIZE, "%s", entry);
    return 0;
}

void serial_list_free() { serial_list_access(list_op::destroy, nullptr); }

int serial_lock(int take) { return take == 1 ? take_lock() : release_lock(); }

