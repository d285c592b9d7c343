/*
 * Hands out the next number of a series whose last number is the value of a sysdir.m row. A taker
 * checks the width, reads the row under lock, counts a copy up with seq_increment, rewrites the
 * row and only then unlocks. seqkey_next and the two forms over next_fmt_common work on the shared
 * handle in file 0, slot 2, while seqkey_next_fmt_tx and seqkey_next_value open a handle of their
 * own. errcode is part of the result, so it is set last, after the unlock or commit. The pop-up
 * switch and the text of nl_group_next are static and shared by all callers in the process.
 */
#include "records/catalogue/sequence_keys.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "records/services/using.h"

namespace {

// The sysdir.m row as the runtime lays it out; the value field holds its NUL.
constexpr int kRow = sizeof(sysdir_rec);
constexpr int kValueOffset = offsetof(sysdir_rec, value);
constexpr int kValueWidth = sizeof(sysdir_rec::value);
constexpr int kWidthMax = kValueWidth - 1;

int message_switch = 1;

// Any non-zero value set through seqkey_msgs counts as on, so 2 or -1 keeps the pop-ups too.
bool messages_on() { return message_switch != 0; }

// Checked before anything is read or written, because pad_to writes width + 1 bytes and the work
// arrays here hold kValueWidth. The upper limit leaves room for the NUL.
bool width_ok(int width) { return width >= 1 && width <= kWidthMax; }

// The value left-aligned and blank-padded to exactly width, terminated.
void pad_to(char* buffer, std::string_view value, int width) {
    std::memset(buffer, ' ', static_cast<size_t>(width));
    std::memcpy(buffer, value.data(), value.size() < static_cast<size_t>(width) ? value.size() : width);
    buffer[width] = '\0';
}

// Nothing was taken: the caller's buffer holds no number.
int refused(char* buffer) {
    if (buffer) buffer[0] = '\0';
    return 0;
}

char* row_value(char* row) { return row + kValueOffset; }

// Clearing the whole field first keeps the tail of a longer old value out of the row. value must
// not point into the row, since the field is wiped before value is read.
void set_row_value(char* row, const char* value) {
    std::memset(row_value(row), 0, kValueWidth);
    std::snprintf(row_value(row), kValueWidth, "%s", value);
}

// The value of a row without trailing blanks.
std::string_view stored_value(const char* row) {
    // Dropping the blanks lets a number stored padded, such as "13    ", still pass the length
    // check of seqkey_next at width 2.
    return rtrim(field_text(row + kValueOffset, kValueWidth));
}

// Counts buffer (already padded to width) in the format's '#' positions.
int count_in_format(char* buffer, const char* format) {
    // For "AB####" the position is 3 and the length 4, so "AB0009" becomes "AB0010". Without '#'
    // the length is 0 and seq_increment answers 0. Callers first make sure that the format is no
    // longer than the width, or the counting would run past the padded text.
    int position = 0;
    int length = 0;
    seqfmt_digits(format, &position, &length);
    return seq_increment(buffer, position, length);
}

// Reads the key's row with lock on a handle of sysdir.m of the caller.
int read_locked_on(int handle, const char* name, char* row, bool popup) {
    // Twelve characters and the NUL; a longer name is cut here, while the full name is passed on
    // beside it. The initializer matters because snprintf leaves the bytes after a short name
    // alone.
    char key[13] = {};
    std::snprintf(key, sizeof key, "%s", name);
    return read_locked_waiting(handle, key, row, kRow, name, popup);
}

// Rewrites the row with the new value; true when it was stored.
bool store(int handle, char* row, const char* value) {
    set_row_value(row, value);
    return ARewrite(handle, row, kRow, 1) >= 0;
}

// Unlocks the handle and leaves status in errcode.
void unlock_keeping(int handle, int status) {
    // The unlock comes first so that whatever it leaves in errcode is overwritten by the status
    // the caller should see.
    dbi_unlock(handle, 0);
    errcode = status;
}

// Common body of the three sysdir_read_locked forms: counts the row's value
// (n times in all) in the format's positions, or over the whole width
// without a format. The row lies locked in file 0, slot 2.
int take_from_row(char* row, const char* format, char* buffer, int width, int n) {
    const auto count = [format, width](char* text) {
        return format ? count_in_format(text, format) : seq_increment(text, 1, width);
    };
    // Padding comes before counting so that all width positions exist. Blanks are passed over:
    // "12" at width 6 becomes "12    " and then "13    ".
    pad_to(buffer, stored_value(row), width);
    int answer = count(buffer);
    if (answer == 0) return 0;
    // The buffer keeps the first number; the key takes the last.
    char last[kValueWidth];
    std::snprintf(last, sizeof last, "%s", buffer);
    // The first count is already done, so n - 1 remain. With n = 3 and "000010" stored, buffer
    // holds "000011" and last goes on to "000013".
    for (int i = 1; i < n && answer != 0; ++i) answer = count(last);
    if (answer == 0) return 0;
    // When the rewrite fails, buffer still holds the unstored number; both callers then empty it
    // through refused().
    return store(FileOpen(0, 2), row, last) ? answer : 0;
}

// The format is copied before the row is locked, so a missing format is known by the time the lock
// is held and has to be given back.
int next_fmt_common(const char* name, const char* format_name, char* buffer, int width, int n) {
    if (!width_ok(width)) return refused(buffer);
    char format[kValueWidth] = "";
    const bool have_format = syskey_copy(format_name, format) != 0;
    char row[kRow];
    int missing = 0;
    sysdir_read_locked(name, row, &missing);
    const int read_status = errcode;
    if (missing || !have_format) {
        if (messages_on()) fpopmsg("seq_key_not_found", name, format_name);
        // There is a lock to release only when the row was found and read; a missing row or a
        // failed read has none.
        if (!missing && read_status >= 0) unlock_keeping(FileOpen(0, 2), read_status);
        errcode = missing ? MISSING : read_status;
        return refused(buffer);
    }
    if (read_status < 0) return refused(buffer);  // stayed locked
    int answer = 0;
    if (static_cast<int>(std::strlen(format)) > width) {
        if (messages_on()) fpopmsg("format_too_long", format_name);
    } else {
        answer = take_from_row(row, format, buffer, width, n < 1 ? 1 : n);
    }
    // The status argument is evaluated before the unlock runs, so after a failed take it is the
    // errcode left by the last step, such as the rewrite.
    unlock_keeping(FileOpen(0, 2), answer != 0 ? 0 : errcode);
    return answer != 0 ? answer : refused(buffer);
}

}  // namespace

int seqkey_msgs(int operation, int value) {
    if (operation == 1) message_switch = value;
    if (operation == 2) message_switch = 1;
    return message_switch;
}

int seq_increment(char* text, int position, int count) {
    int answer = 0;
    // Runs from the last position to the first and ends early without a carry. "A9" turns '9' into
    // '0', carries, and 'A' becomes 'B'. answer is overwritten at each change, so the leftmost
    // changed character decides it. A count of 0 never enters the loop.
    for (int i = position + count - 2; i >= position - 1 && i >= 0; --i) {
        char& c = text[i];
        bool carry = false;
        if (c >= 'a' && c <= 'z') {
            carry = c == 'z';
            c = carry ? 'a' : static_cast<char>(c + 1);
            answer = 1;
        } else if (c >= 'A' && c <= 'Z') {
            carry = c == 'Z';
            c = carry ? 'A' : static_cast<char>(c + 1);
            answer = -1;
        } else if (c >= '0' && c <= '9') {
            carry = c == '9';
            c = carry ? '0' : static_cast<char>(c + 1);
            answer = -1;
        } else {
            continue;  // passed over with the carry
        }
        if (!carry) break;
    }
    return answer;
}

void seqfmt_digits(const char* format, int* position, int* length) {
    const size_t size = std::strlen(format);
    const char* hash = std::strchr(format, '#');
    if (!hash) {
        *position = static_cast<int>(size) + 1;
        *length = 0;
        return;
    }
    *position = static_cast<int>(hash - format) + 1;
    *length = static_cast<int>(std::strspn(hash, "#"));
}

int seqkey_next(const char* name, char* buffer, int width) {
    if (!width_ok(width)) return refused(buffer);
    char row[kRow];
    int missing = 0;
    sysdir_read_locked(name, row, &missing);
    if (missing) {
        if (messages_on()) fpopmsg("key_not_found", name);
        // Set after the pop-up, so that the caller finds MISSING whatever the pop-up did to
        // errcode.
        errcode = MISSING;
        return refused(buffer);
    }
    if (errcode < 0) return refused(buffer);  // stayed locked
    int answer = 0;
    // A longer value is refused rather than cut, because pad_to would drop its last characters and
    // the rewrite would then store the shortened number.
    if (static_cast<int>(stored_value(row).size()) > width) {
        if (messages_on()) fpopmsg("key_too_long", name);
    } else {
        answer = take_from_row(row, nullptr, buffer, width, 1);
    }
    unlock_keeping(FileOpen(0, 2), answer != 0 ? 0 : errcode);
    return answer != 0 ? answer : refused(buffer);
}

int seqkey_next_fmt(const char* name, const char* format_name, char* buffer, int width) {
    return next_fmt_common(name, format_name, buffer, width, 1);
}

int seqkey_next_fmt_n(const char* name, const char* format_name, char* buffer, int width, int n) {
    return next_fmt_common(name, format_name, buffer, width, n);
}

int seqkey_next_fmt_tx(const char* name, const char* format_name, char* buffer, int width) {
    if (!width_ok(width)) return refused(buffer);
    const bool discrete = using_da0651() != 0;
    // using_da0651() is asked once and kept, so that the begin here and the commit below always
    // pair up.
    if (discrete) ABegin();
    char format[kValueWidth] = "";
    const bool have_format = syskey_copy(format_name, format) != 0;
    dbi_handle sysdir;
    AOpen("sysdir.m", nullptr, 1, sysdir.out(), 1, 0);
    const int handle = sysdir.get();
    int answer = 0;
    int status = errcode;
    if (handle >= 0) {
        char row[kRow];
        status = read_locked_on(handle, name, row, true);
        if (status >= 0 && have_format) {
            if (static_cast<int>(std::strlen(format)) > width) {
                if (messages_on()) fpopmsg("format_too_long", format_name);
            } else {
                pad_to(buffer, stored_value(row), width);
                answer = count_in_format(buffer, format);
                if (answer != 0 && !store(handle, row, buffer)) answer = 0;
                // Taken right after the rewrite, before the unlock and the commit can change
                // errcode.
                status = errcode;
            }
        } else if (status != LOCKED && messages_on()) {
            // A row that stayed locked gets no message here, since read_locked_on was called with
            // its own pop-up on.
            fpopmsg("seq_key_not_found", name, format_name);
        }
        dbi_unlock(handle, 0);
        sysdir.reset();
    }
    if (discrete) ACommit();
    errcode = status;
    return answer != 0 ? answer : refused(buffer);
}

int seqkey_incr_fmt(const char* value, const char* format_name, char* out, int width) {
    if (!width_ok(width)) return 0;
    char format[kValueWidth] = "";
    if (!syskey_copy(format_name, format)) {
        if (messages_on()) fpopmsg("system_key_missing", format_name);
        return 0;
    }
    if (static_cast<int>(std::strlen(format)) > width) {
        if (messages_on()) fpopmsg("format_too_long", format_name);
        return 0;
    }
    // Counting in a copy leaves out untouched on any refusal, unlike the takers, which empty their
    // buffer.
    char work[kValueWidth];
    pad_to(work, field_text(value, kWidthMax), width);
    const int answer = count_in_format(work, format);
    if (answer != 0) std::memcpy(out, work, static_cast<size_t>(width) + 1);
    return answer;
}

const char* nl_group_next(const char* ledger) {
    static char text[11];
    const std::string_view code = trim(ledger ? ledger : "");
    bool posts = true;
    // A blank or null ledger skips every key and always posts. Otherwise NL_INSTAL must say yes
    // first, and "sl", "pl" and "cb" also need their own key.
    if (!code.empty()) {
        posts = syskey_yes("NL_INSTAL", "00") != 0;
        if (posts && code == "sl") posts = syskey_yes("SLNLPOST", "00") != 0;
        if (posts && code == "pl") posts = syskey_yes("PLNLPOST", "00") != 0;
        if (posts && code == "cb") posts = syskey_yes("CBNLPOST", "00") != 0;
    }
    if (!posts) {
        std::snprintf(text, sizeof text, "UNDEFGROUP");
        return text;
    }
    if (using_da0651()) {
        // seqkey_next_value writes exactly 10 bytes and no terminator, so the eleventh must
        // already be NUL.
        std::memset(text, 0, sizeof text);
        seqkey_next_value("NLGROUPNO", text, 10);
    } else {
        seqkey_next("NLGROUPNO", text, 10);
    }
    return text;
}

int seqkey_next_value(const char* name, char* out, int width) {
    if (!width_ok(width)) return 0;
    ABegin();
    dbi_handle sysdir;
    AOpen("sysdir.m", nullptr, 1, sysdir.out(), 1, 0);
    const int handle = sysdir.get();
    int status = errcode;
    char value[kValueWidth] = "";
    if (handle >= 0) {
        char row[kRow];
        status = read_locked_on(handle, name, row, false);
        if (status >= 0) {
            char counted[kValueWidth] = {};
            // The value is copied beyond width too, so characters after the counted part are
            // stored back unchanged. At width 4, "00995" is stored as "01005" and out gets "0100".
            std::memcpy(counted, row_value(row), kWidthMax);
            seq_increment(counted, 1, width);
            status = store(handle, row, counted) ? 0 : errcode;
            if (status >= 0) std::snprintf(value, sizeof value, "%s", counted);
        }
        dbi_unlock(handle, 0);
        sysdir.reset();
    }
    // The first width characters, NUL-filled after a shorter value.
    const size_t used = std::strlen(value) < static_cast<size_t>(width) ? std::strlen(value) : width;
    std::memcpy(out, value, used);
    std::memset(out + used, 0, static_cast<size_t>(width) - used);
    ACommit();
    errcode = status;
    return status >= 0 ? 1 : 0;
}
