/*
 * Reads and locks rows for callers that must settle what happens when a row is locked, missing or
 * has a blank key. Both forms of wait_for_row_lock share the loop in lock_wait, where the caller's
 * policy decides between asking, showing a message and giving up. The giving-way functions take
 * the other course: they unlock, report ROW_GIVEN_WAY and let an outer function repeat the work
 * after a pause. FileReadRetry and FileReadKey sit on the record reads and turn bad results into
 * pop-ups through FileRowError and FileRowMissing. Status travels in errcode, which the message
 * helpers put back after use.
 */
#include "records/access/waiting_read.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/db/dbi.h"
#include "platform/db/ways_given.h"
#include "platform/base/strings.h"
#include "platform/print/runlog.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/contract_keys.h"
#include "records/access/extension_engine.h"
#include "records/access/giving_way.h"
#include "records/access/record_access.h"
#include "records/access/record_hooks.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/record_services.h"
#include "records/tables/dbfuncs.h"

namespace {

constexpr int kCoverageGroups = 108;  // rbcovgp.m
constexpr int kContracts = 105;       // rbconth.m

}  // namespace

const char* FileMsgKey(int file, const char* word) {
    // Five buffers are used in turn, so a returned key stays valid through the next four calls and
    // is overwritten by the fifth. That lets one expression use several keys.
    static char keys[5][40];
    static int at = 0;
    const int saved = errcode;
    at = (at + 1) % 5;
    const char* table = FileName(file);
    if (word && *word) {
        // Word and table name share 15 characters: "key" leaves 12 for the table name. A word of
        // 15 or more leaves none, and the name is dropped.
        const int room = 15 - static_cast<int>(std::strlen(word));
        std::snprintf(keys[at], sizeof keys[at], "file_%s_%-.*s", word, room > 0 ? room : 0, table);
    } else {
        std::snprintf(keys[at], sizeof keys[at], "file_%-.*s", 15, table);
    }
    errcode = saved;
    return keys[at];
}

void FileRowKeyText(int file, const char* key, const void* record, char* out) {
    int length = 0;
    PrimaryKeyProperties(FileDbt(file), nullptr, &length, nullptr);
    // Caps the text at RECORD_KEY_MAX characters, so an out buffer of RECORD_KEY_MAX + 1 is enough
    // for every file. A longer key is cut.
    length = std::min(length, RECORD_KEY_MAX);
    if ((!key || !*key) && record && FileRowKeyMode(file)) {
        // A memory record names its row by the key its fields make.
        fx_definition* c = Fxi(file);
        if (c->row_key) key = c->row_key(c->items.front().row.data(), static_cast<char*>(const_cast<void*>(record)), 'O', 1);
    }
    std::snprintf(out, static_cast<size_t>(length) + 1, "%s", key ? key : "");
}

bool FileRowError(int file, const char* key_text, const char* message, int type) {
    // Both globals are put back at the end, so the key pressed in this pop-up is not taken for the
    // caller's own input and the failure being reported survives.
    const int saved_errcode = errcode;
    const int saved_gotkey = gotkey;
    std::string main, second;
    // The key of this file also holds a contract, so the two parts are shown on separate lines,
    // each with its own caption.
    if (file == kCoverageGroups) {
        main = fmsg(message, fmsg(FileMsgKey(kCoverageGroups, "key")),
                    std::string(ExtractCoverageGroup(key_text, kCoverageGroups)));
        second = fmsg("file_row_extra", fmsg(FileMsgKey(kContracts, "key")),
                      std::string(ExtractContract(key_text, kCoverageGroups)));
    } else {
        std::string caption;
        if (FileNumberValid(file)) {
            // A table without a caption of its own is named, not shown by
            // its message key.
            const char* key = FileMsgKey(file, "key");
            caption = msg_exists(key) ? fmsg(key) : fmsg("file_key_unnamed", FileName(file));
        }
        // A key is shown without the blanks that pad it to its width.
        const std::string key(rtrim(key_text ? key_text : ""));
        // The message is first built without the key to measure it. With 70 characters of message,
        // a key of 8 still fits on the line (78), while one of 9 moves to a second line.
        const std::string alone = std::string(rtrim(fmsg(message, caption, "")));
        if (alone.size() + key.size() > 78) {
            main = alone;
            second = key;
        } else {
            main = fmsg(message, caption, key);
        }
    }
    std::string prompt;
    if (type == 1) {
        prompt = fnkey_prompt({"f1_abandon", "f9_retry"});
        allowkey({1, 9});
    } else {
        prompt = fmsg("press_label", getlabel(31));
    }
    std::vector<std::string> lines{main};
    if (!second.empty()) lines.push_back(second);
    lines.push_back(prompt);
    const int key = poplist(lines);
    // Type 1 repeats only on F9, type 2 after whatever key closes the pop-up, and other types do
    // not repeat.
    bool again = type == 2 || (type == 1 && key == 9);
    errcode = saved_errcode;
    gotkey = saved_gotkey;
    return again;
}

void FileRowMissing(int file, const char* key_text, int reaction) {
    // Reaction 1 shows the message and then ends the program, -1 shows it and returns, and other
    // values stay silent.
    if (reaction == 1) {
        FileRowError(file, key_text, "file_row_missing_die", 3);
        aborterr(fmsg("aborting"));
    }
    if (reaction == -1) FileRowError(file, key_text, "file_row_missing", 3);
}

void FileLockLog(int file, const char* key_text, bool on) {
    printlog(fmsg(on ? "log_lock" : "log_lock_released", std::to_string(uniqueno())));
    printlog(fmsg("log_lock_record", FileName(file), key_text));
}

void FileNotDefined(const char* caption, int number, char* field) {
    poplist({std::string(caption), "File not defined", std::to_string(number)});
    if (field) field[0] = '\0';
}

namespace {

// The one wait: read(wait_ms) tries once, waiting in line up to wait_ms
// for the row where it can (queued); a read that cannot is paused between
// tries instead. The first try waits only the policy's first wait (queued
// alone); a try after a pop-up never waits.
int lock_wait(const std::function<int(int)>& read, const row_lock_policy& policy, bool queued) {
    // A bound of zero or less falls back to ROW_LOCK_TRIES, which also keeps the remainder below
    // from dividing by zero.
    const int bound = policy.bound > 0 ? policy.bound : ROW_LOCK_TRIES;
    int wait_ms = queued ? policy.first_wait_ms : 0;
    for (int tries = 1;; ++tries) {
        const int status = read(wait_ms);
        wait_ms = 0;
        // Whatever is not LOCKED ends the wait, including other failures, so the caller must still
        // check the status.
        if (status != LOCKED) return errcode = status;
        if (policy.waiting) policy.waiting();
        // Asked anew on each try. Without a clerk, pace, pop-up and question are all passed over
        // and only the bound counts.
        const bool clerk = policy.clerk ? policy.clerk() : user_present();
        // Pace is looked at before the pop-up. Both go straight to the next try, so the bound does
        // not limit them; pace can end the wait by returning false, the pop-up cannot.
        if (policy.pace && clerk) {
            if (!policy.pace()) return errcode = LOCKED;
            continue;
        }
        if (policy.popup && clerk) {
            fpopmsg(policy.popup, policy.popup_text);
            continue;
        }
        // With a bound of 3, the third, sixth and ninth tries come here. A clerk who agrees to go
        // on gets another full round; with no question to ask, the wait goes on only for a clerk
        // when clerk_waits is set.
        if (tries % bound == 0) {
            if (clerk && policy.ask) {
                if (!policy.ask()) return errcode = LOCKED;
            } else if (!(clerk && policy.clerk_waits)) {
                if (policy.give_up) policy.give_up();
                return errcode = LOCKED;
            }
        }
        // A queued read does its waiting inside the next call, so pausing here as well would wait
        // twice.
        if (queued)
            wait_ms = lock_retry_ms();
        else
            lock_retry_pause();
    }
}

}  // namespace

row_lock_policy row_lock_told(const char* message, const std::string& text) {
    row_lock_policy policy;
    policy.popup = message;
    policy.popup_text = text.c_str();
    // The lambda has its own copy of text but holds message only as a pointer, so those characters
    // must last as long as the policy.
    policy.give_up = [message, text] { runlog_write(fmsg(message, text)); };
    return policy;
}

int wait_for_row_lock(const std::function<int()>& read, const row_lock_policy& policy) {
    // This read has no way to wait in line, so the offered time is ignored and the loop pauses
    // between tries.
    return lock_wait([&](int) { return read(); }, policy, false);
}

// Returns 0 once a single round has taken every row, which for a count of 0 is at once. Any status
// from take other than LOCKED counts as taken. held receives the index of the latest locked row
// and is not written if none was met.
int rows_take_in_order(size_t count, const std::function<int(size_t)>& take, const std::function<void()>& give_back,
                       const std::function<int(size_t)>& wait, size_t* held) {
    for (int round = 0;; ++round) {
        size_t at = 0;
        while (at < count && take(at) != LOCKED) ++at;
        if (at == count) return 0;
        *held = at;
        // Nothing is kept while waiting: two processes that each held rows the other wanted would
        // otherwise block each other.
        give_back();
        // The last round does not wait. If ROW_LOCK_TRIES were 3, rounds 0 and 1 would wait and
        // round 2 would return ROWS_TAKEN_AGAIN.
        if (round + 1 >= ROW_LOCK_TRIES) return ROWS_TAKEN_AGAIN;
        const int status = wait(at);
        // The row waited for goes back as well, to be taken in its place in
        // the order.
        give_back();
        if (status == LOCKED) return LOCKED;
    }
}

int wait_for_row_lock(int handle, int mode, char* key, int keyno, void* buffer, int length,
                      const row_lock_policy& policy) {
    return lock_wait([&](int wait_ms) { return dbi_read_wait(handle, mode, key, keyno, buffer, length, wait_ms); },
                     policy, true);
}

// Turns a locked write into ROW_GIVEN_WAY after unlocking the handle; other statuses pass through
// unchanged. The caller has lost its locks then and must start again from its reads.
int give_way_when_locked(int handle, int written) {
    if (written != LOCKED) return written;
    dbi_unlock(handle, 0);
    errcode = LOCKED;
    return ROW_GIVEN_WAY;
}

// Calls take at most ROW_LOCK_TRIES times, the first call included. If the last one still gave
// way, ROW_GIVEN_WAY is returned with LOCKED in errcode. take must be fit to run again from its
// start.
int take_giving_way(const std::function<int()>& take) {
    int status = take();
    // The pause lets the writer that was given way take the row before
    // this process asks for it again.
    for (int ways = 1; status == ROW_GIVEN_WAY && ways < ROW_LOCK_TRIES; ++ways) {
        lock_retry_pause();
        status = take();
    }
    if (status == ROW_GIVEN_WAY) errcode = LOCKED;
    return status;
}

// The same count of tries for a single write that reports LOCKED itself; here the final LOCKED
// goes back as it is.
int write_giving_way(const std::function<int()>& write) {
    int status = write();
    for (int ways = 1; status == LOCKED && ways < ROW_LOCK_TRIES; ++ways) {
        lock_retry_pause();
        status = write();
    }
    return status;
}

int work_giving_way(const std::function<int()>& work) {
    const auto once = [&] {
        // The count is compared before and after, so a way given deep inside the work is noticed
        // even when the work returns only a general failure. Work that succeeds keeps its status
        // although the count moved.
        const unsigned long ways = dbi_ways_given();
        const int status = work();
        if (status == ROW_GIVEN_WAY || (status < 0 && dbi_ways_given() != ways)) return ROW_GIVEN_WAY;
        return status;
    };
    // Inside an open transaction the work runs once and is not repeated here; the caller learns
    // from ROW_GIVEN_WAY that it must deal with the transaction as a whole.
    if (dbi_intrans()) {
        const int status = once();
        if (status == ROW_GIVEN_WAY) errcode = LOCKED;
        return status;
    }
    return take_giving_way(once);
}

int FileReadRetry(int file, int slot, char* key, void* record, void* x, int lock_reaction, int missing_reaction) {
    char work[RECORD_KEY_MAX + 1] = {};
    // The reads use a copy, so the caller's key is left as it was.
    std::snprintf(work, sizeof work, "%s", key ? key : "");
    char key_text[RECORD_KEY_MAX + 1] = {};
    FileRowKeyText(file, work, record, key_text);
    bool logged = false;
    // Every try reads the extension tables that were selected for it.
    const std::vector<int32_t> marks = SaveSelected(file);
    const auto read = [&] {
        RestoreSelected(file, marks);
        if (x)
            FileReadx(file, slot, -1, 'D', 1, work, 1, record, x, 0, 0, 0);
        else
            FileRead(file, slot, 'D', 1, work, 1, record, 0);
        return errcode;
    };
    read();
    if (errcode == LOCKED && lock_reaction == 4) {
        // Logged once, tried again at once, then waited for: never for
        // ever in a run without a user.
        FileLockLog(file, key_text, true);
        logged = true;
        row_lock_policy policy;
        // The first try in the wait follows at once, without a pause. One more in the bound
        // therefore leaves ROW_LOCK_TRIES tries that come after a pause.
        policy.bound = ROW_LOCK_TRIES + 1;
        policy.give_up = [&] { printlog(fmsg("file_row_locked", FileName(file), key_text)); };
        wait_for_row_lock(read, policy);
    } else {
        // Reaction 0 returns the lock without a word, 1 lets the user choose, 2 repeats after each
        // pop-up, and others show it once and stop.
        while (errcode == LOCKED && lock_reaction != 0 && FileRowError(file, key_text, "file_row_in_use", lock_reaction))
            read();
    }
    const int status = errcode;
    // A row still locked exists, so it is not reported as missing.
    if (status != LOCKED && status < 0) FileRowMissing(file, key_text, missing_reaction);
    // The release is logged only if the lock was, and also when the later read failed for another
    // reason.
    if (logged && status != LOCKED) FileLockLog(file, key_text, false);
    errcode = status;
    return status >= 0 ? 1 : 0;
}

int FileReadKey(int file, int keyno, char* key, void* record, void* x, int missing_reaction, int blank_reaction) {
    char work[RECORD_KEY_MAX + 1] = {};
    std::snprintf(work, sizeof work, "%s", key ? key : "");
    char key_text[RECORD_KEY_MAX + 1] = {};
    FileRowKeyText(file, work, record, key_text);
    if (trim(key_text).empty()) {
        // The caller accepts a blank key: success is returned without a read, and record is left
        // untouched.
        if (blank_reaction == -1) {
            errcode = 0;
            return 1;
        }
        if (missing_reaction == -1) FileRowError(file, key_text, "file_row_key_blank", 3);
        errcode = -1;
        return 0;
    }
    if (x)
        FileReadx(file, 1, -1, 'D', keyno, work, 0, record, x, 0, 0, 0);
    else
        FileRead(file, 1, 'D', keyno, work, 0, record, 0);
    // Saved because the missing-row message comes before the return.
    const int status = errcode;
    if (status < 0) FileRowMissing(file, key_text, missing_reaction);
    errcode = status;
    return status >= 0 ? 1 : 0;
}
