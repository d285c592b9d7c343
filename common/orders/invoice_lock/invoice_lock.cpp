#include "common/orders/invoice_lock/invoice_lock.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/screens/edition/edition_config.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/holder_presence.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"

namespace {

constexpr int ROW = static_cast<int>(sizeof(sysdir_rec));
// A write of a new row that another process made first reads it again;
// that happens once at most, the bound is for safety.
constexpr int CREATE_TRIES = 3;

bool logging = true;
char held = 0;           // the mode this program holds: 'E', 'L' or 0
bool registered = false;  // the release is a finish handler of this process

char mode_of(const char* mode) { return mode ? static_cast<char>(std::toupper(static_cast<unsigned char>(mode[0]))) : 0; }

std::string value_of(const sysdir_rec* row) { return std::string(row->value, strnlen(row->value, sizeof row->value)); }

bool begins(const sysdir_rec* row, const char* text) { return std::strncmp(row->value, text, std::strlen(text)) == 0; }

bool blank_value(const sysdir_rec* row) { return rtrim(std::string_view(value_of(row))).empty(); }

void log_line(const std::string& text) {
    if (logging) edition_log(text.c_str(), "");
}

void log_row(const char* what, const sysdir_rec* row) {
    char key[13] = {};
    std::memcpy(key, row->key, sizeof row->key);
    key[12] = '\0';
    char line[96];
    std::snprintf(line, sizeof line, "%s %-s  %-s", what, key, value_of(row).c_str());
    log_line(line);
}

// The count of a share's value (positions 11-18).
int share_count(const sysdir_rec* row) {
    char digits[9] = {};
    std::memcpy(digits, row->value + 10, 8);
    return std::atoi(digits);
}

void set_value(sysdir_rec* row, const std::string& value) {
    std::memset(row->value, 0, sizeof row->value);
    std::snprintf(row->value, sizeof row->value, "%s", value.c_str());
}

std::string share_value(int count) {
    char v[32];
    std::snprintf(v, sizeof v, "%-10.10s%8d", INVLOCK_SHARE, count);
    return v;
}

// Reads the lock row with lock through handle into row, the tries paced
// by the pop-up "record_locked" for a clerk, else a second apart up to
// the usual bound. Each try that finds the row held writes locked_line.
// The status of the last try.
int read_locked(int handle, sysdir_rec* row, const char* locked_line) {
    const auto read = [&] {
        char key[16] = {};
        std::snprintf(key, sizeof key, "%s", INVLOCK_KEY);
        const int status = ARead(handle, DBI_EQUAL, key, 1, 1, row, ROW);
        if (status == LOCKED) log_line(locked_line);
        return status;
    };
    row_lock_policy policy;
    policy.popup = "record_locked";
    policy.popup_text = INVLOCK_KEY;
    policy.give_up = [] { runlog_write(fmsg("record_locked", INVLOCK_KEY)); };
    return wait_for_row_lock(read, policy);
}

void new_row(sysdir_rec* row, char mode) {
    std::memset(row, 0, sizeof *row);
    std::snprintf(row->key, sizeof row->key, "%s", INVLOCK_KEY);
    invlock_stamp(row, mode == 'E' ? INVLOCK_EXCLUSIVE : INVLOCK_SHARE);
    std::snprintf(row->descr, sizeof row->descr, "%-50.50s", fmsg("oplock_msg").c_str());
}

// The holders' presence: every program that holds the lock also holds the
// work table "opinvlock.t", exclusively for a run and shared for an entry;
// it dies with its process however it ends. So a stamp whose holders are
// all gone is known at once: when the table can be had exclusively, nobody
// holds the lock whatever its row says, be it the stamp of a killed run,
// the count of killed entries or a count an older version left.
constexpr const char* PRESENCE = "opinvlock.t";

int presence_take(char mode) { return ::presence_take(PRESENCE, mode == 'E'); }
void presence_give_back(char mode) { ::presence_give_back(PRESENCE, mode == 'E'); }
bool others_hold() { return presence_others_hold(PRESENCE); }

// The release at the program's end. A transaction still open then keeps
// nothing of its writes whatever happens, so it is aborted first: the
// release must not join it and be lost with it.
void release_at_end() {
    while (dbi_intrans()) dbi_abortx();
    invlock_release();
}

}  // namespace

void invlock_set_logging(bool on) { logging = on; }

void invlock_stamp(sysdir_rec* row, const char* mode) {
    if (mode_of(mode) == 'E') {
        char v[32];
        std::snprintf(v, sizeof v, "%-10.10s%-8.8s%-12.12s", INVLOCK_EXCLUSIVE, ch_getuser().c_str(), getdev().c_str());
        set_value(row, v);
        return;
    }
    set_value(row, share_value(blank_value(row) ? 1 : share_count(row) + 1));
}

int invlock_check(const sysdir_rec* row, const char* mode, int handle) {
    const char m = mode_of(mode);
    int state = INVLOCK_FREE;
    if (m == 'L') {
        if (std::strncmp(row->value, INVLOCK_EXCLUSIVE, 9) == 0) state = INVLOCK_REFUSED;
        else if (begins(row, INVLOCK_SHARE)) state = INVLOCK_SHARED;
    } else if (!blank_value(row)) {
        state = INVLOCK_REFUSED;
    }
    if (state != INVLOCK_REFUSED) return state;
    {
        const errcode_kept kept;
        dbi_unlock(handle, 0);
    }
    char label[64];
    if (begins(row, INVLOCK_SHARE)) {
        std::snprintf(label, sizeof label, "%-15s", fmsg("invoice_entry").c_str());
        fpopmsg("inv_key_locked", label);
        return state;
    }
    std::snprintf(label, sizeof label, "%-15s", fmsg("invoicing").c_str());
    const std::string value = value_of(row);
    const std::string user = value.size() > 10 ? value.substr(10, 8) : "";
    const std::string device = value.size() > 18 ? value.substr(18, 12) : "";
    fpopmsg(m == 'E' ? "inv_key_locked1" : "inv_key_locked", label, user, device);
    return state;
}

int invlock_set(int handle, sysdir_rec* row, const char* mode) {
    const char m = mode_of(mode);
    if (m != 'E' && m != 'L') return -1;
    int state = INVLOCK_REFUSED;
    bool written = false;
    bool present = false;
    for (int tries = 0; tries < CREATE_TRIES && !written; ++tries) {
        const int status = read_locked(handle, row, "OPINVLOCK LOCKED01");
        if (status == LOCKED) return -1;
        if (status >= 0 && !blank_value(row) && !others_hold()) {
            // Whoever stamped it is gone.
            log_row("Taken over", row);
            set_value(row, "");
        }
        if (status >= 0) {
            state = invlock_check(row, mode, handle);
            if (state == INVLOCK_REFUSED) break;
        }
        // The presence is there before the stamp is seen.
        const int presence = presence_take(m);
        if (presence == FLOCKED) {
            // Another program is making the row this moment: it is read
            // again. Else a program holds the lock that the row does not
            // name (the row was changed by hand): nobody may join it.
            if (status < 0 && tries + 1 < CREATE_TRIES) continue;
            state = INVLOCK_REFUSED;
            dbi_unlock(handle, 0);
            char label[64];
            std::snprintf(label, sizeof label, "%-15s", fmsg("invoicing").c_str());
            fpopmsg(m == 'E' ? "inv_key_locked1" : "inv_key_locked", label, "", "");
            break;
        }
        present = presence == 0;
        if (status < 0) {
            // No row yet: made with the caller's stamp. Another program
            // making it at the same moment wins; its row is read again.
            new_row(row, m);
            state = INVLOCK_FREE;
            const int w = AWrite(handle, row, ROW, 0);
            if (w == DUPLICATE) {
                presence_give_back(m);
                present = false;
                continue;
            }
            written = w >= 0;
            break;
        }
        invlock_stamp(row, mode);
        written = ARewrite(handle, row, ROW, 0) >= 0;
        break;
    }
    if (present && !written) presence_give_back(m);
    const int status = errcode;
    dbi_unlock(handle, 0);
    if (state == INVLOCK_REFUSED || !written) {
        errcode = status;
        return -1;
    }
    held = m;
    if (!registered) {
        onfinish(0, release_at_end);
        registered = true;
    }
    log_row("Setting", row);
    errcode = status;
    return 0;
}

void invlock_release() {
    if (!held) return;
    const errcode_kept kept;
    sysdir_rec row{};
    dbi_handle sysdir(dbi_open("sysdir.m", 1, 0, 1));
    const int handle = sysdir.get();
    if (handle < 0) {
        std::memcpy(&row, &syrec, sizeof row);
        log_row("Release FAILED", &row);
        return;
    }
    const int status = read_locked(handle, &row, "OPINVLOCK LOCKED02");
    if (status < 0) {
        // Held by another program past the bound, or gone: left as it is.
        log_row("Release FAILED", &row);
        return;
    }
    if (!begins(&row, INVLOCK_SHARE)) {
        set_value(&row, "");
    } else {
        // The count of entries killed meanwhile is in it too: the last
        // entry still there blanks it.
        const int count = share_count(&row) - 1;
        set_value(&row, count > 0 && (held != 'L' || others_hold()) ? share_value(count) : "");
    }
    const bool written = ARewrite(handle, &row, ROW, 0) >= 0;
    if (written) presence_give_back(held);
    dbi_unlock(handle, 0);
    sysdir.reset();
    if (!written) {
        log_row("Release FAILED", &row);
        return;
    }
    held = 0;
    log_row("Release", &row);
}
