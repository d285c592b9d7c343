/*
 * Gives out document reference numbers from the rows of a range, and counts how many a date still
 * has. Both jobs clear one shared state, load the range row into it and walk the detail rows,
 * passing over those not valid on the day. The small helpers read fields straight from these
 * loaded buffers, so they have a meaning only once the rows are in. Allocation hands out the row's
 * stored next reference, but first works out its successor and rewrites the row under lock.
 * Counting steps through the same successors in memory and leaves the tables alone.
 */
#include "records/services/refno_ranges.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/extensions/stock_services.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/dir_table.h"
#include "records/services/using.h"

namespace {

// ceirang.m: the range.
constexpr int RANG_ROW = 153;
// Byte offsets into the raw row image, so a change of the table layout must be followed here. The
// mask runs from its offset to the end of the row, 153 - 96 = 57 bytes.
constexpr int RANG_DESC = 22;
constexpr int RANG_DATE_ORDER = 64;
constexpr int RANG_START = 66;
constexpr int RANG_LENGTH = 70;
constexpr int RANG_MASK = 96;
// ceirand.m: a row of the range.
constexpr int RAND_ROW = 219;
constexpr int RAND_FROM = 20;
constexpr int RAND_ACTION = 34;
constexpr int RAND_CHECK = 38;
constexpr int RAND_TO = 60;
constexpr int RAND_PREFIX = 70;
// The end holds the bare number part, while last and next hold whole references with the prefix:
// 0009 here goes with A0009 there. Each of the three is 22 bytes wide.
constexpr int RAND_END = 114;
constexpr int RAND_LAST = 136;
constexpr int RAND_NEXT = 158;
constexpr int RAND_LAST_DATE = 180;
constexpr int RAND_MODULE = 192;
constexpr int RAND_USER = 195;
constexpr int RAND_TIME = 207;
// cerefa.m: one reference given.
constexpr int REFA_ROW = 194;

// What happens once the row's last number equals its end number: 3 goes on to the next row, 4
// refuses in both allocation and count check, 5 refuses in allocation alone. With another value
// allocation keeps numbering past the end.
constexpr int ACTION_SKIP = 3;
constexpr int ACTION_STOP = 4;
constexpr int ACTION_STOP_ALLOC = 5;

// What the last call loaded: the range, the row in use, the working
// reference (refno_next_alnum works on these).
struct loaded_state {
    std::array<char, RANG_ROW> rang{};
    std::array<char, RAND_ROW> rand{};
    std::array<char, REFA_ROW> refa{};
    // Eight bytes longer than a reference, so that an overlong successor still shows as overlong
    // here and next_alnum can refuse it by its size instead of taking a cut one.
    char working[REFNO_TEXT + 8] = {};
};
// One copy for the whole process: each allocation or count check resets it, which also ends the
// use of what an earlier call left for refno_next_alnum.
loaded_state state;

// Copies the bytes because offsets such as 34 and 66 are not multiples of four, so reading through
// an int pointer could be misaligned.
int32_t int_at(const char* row, int off) {
    int32_t v = 0;
    std::memcpy(&v, row + off, sizeof v);
    return v;
}

std::string text_at(const char* row, int off, int width) { return std::string(rtrim(field_text(row + off, width))); }

void set_text(char* row, int off, int width, std::string_view text) { field_set(row + off, width, text); }

// The start is the count of characters before the number: 3 passes over INV in INV000099. A
// negative value counts as 0.
int start_of() { return std::max(0, int_at(state.rang.data(), RANG_START)); }
// Held to 0 to 21, which keeps the zero-filled number within the digits buffer of next_numeric.
int length_of() { return std::clamp(int_at(state.rang.data(), RANG_LENGTH), 0, REFNO_TEXT - 1); }

// The number part of a reference (characters start + 1 to start + length,
// trailing blanks removed).
std::string number_part(const std::string& reference) {
    const size_t start = static_cast<size_t>(start_of());
    // substr throws when the start lies beyond the text, so a reference too short to have a number
    // part gives an empty one. With start 3 and length 6, INV000099 gives 000099.
    if (start >= reference.size()) return "";
    return std::string(rtrim(std::string_view(reference).substr(start, static_cast<size_t>(length_of()))));
}

// One @ among the first length + 1 characters of the mask makes the whole range alphanumeric; an @
// further on does not count.
bool alphanumeric() {
    const std::string mask(field_text(state.rang.data() + RANG_MASK, RANG_ROW - RANG_MASK));
    const size_t n = std::min(mask.size(), static_cast<size_t>(length_of()) + 1);
    return mask.substr(0, n).find('@') != std::string::npos;
}

// From and to dates are stored as day numbers in text. A blank field becomes 0, which row_valid
// takes as no to date.
long date_number(const char* row, int off) { return std::atol(text_at(row, off, 10).c_str()); }

// The shared failure log: one line of the form "sys_form".
void print_warning(const std::string& warning, const char* date, const char* date_field) {
    gettime();
    sysopen();
    useprint("sys_form");
    printfld("header", "date_s", sysdate, "time_s", systime, "last_date_s",
             text_at(state.rand.data(), RAND_LAST_DATE, 12), date_field, date ? date : "", "username", ch_getuser(),
             "warning_msg", warning.substr(0, 68));
    endprint("sys_form");
    sysclose();
}

// The next numeric reference after the working one: prefix and the number
// part plus one, zero-filled to the length. False when it would outgrow
// the length.
bool next_numeric(std::string& out) {
    // The number part is read as a decimal value, so leading zeros drop out and are put back by
    // the width: 000099 becomes 100 and then 000100.
    const long n = std::atol(number_part(state.working).c_str()) + 1;
    char digits[32] = {};
    std::snprintf(digits, sizeof digits, "%0*ld", length_of(), n);
    // The width only pads and does not cut, so 99 in a length of 2 becomes the three digits of 100
    // and is refused here.
    if (static_cast<int>(std::strlen(digits)) > length_of()) return false;
    // The prefix comes from the row, not from the working reference, so a changed prefix shows
    // from the next successor on.
    out = text_at(state.rand.data(), RAND_PREFIX, 44) + digits;
    return out.size() < REFNO_TEXT;
}

// The next alphanumeric reference; false when the number part wrapped
// round to its start (every number of the mask given) or the reference
// does not fit.
bool next_alnum(std::string& out) {
    // Must be taken before refno_next_alnum, which overwrites the working reference. The two parts
    // are compared as text: AZ99 to BA00 rises and is accepted, Z9 to A0 falls and is refused.
    const std::string before = number_part(state.working);
    refno_next_alnum();
    out = state.working;
    const std::string after = number_part(out);
    return after > before && out.size() < REFNO_TEXT;
}

bool next_reference(std::string& out) { return alphanumeric() ? next_alnum(out) : next_numeric(out); }

// The row's number part of its last reference equals its end number.
bool row_exhausted() {
    // Compares the last reference given, not the next one, and compares it as text, so an end of 9
    // does not match a number part of 0009. A row without an end number is never exhausted.
    const std::string end = text_at(state.rand.data(), RAND_END, 22);
    return !end.empty() && number_part(text_at(state.rand.data(), RAND_LAST, 22)) == end;
}

// A reference formed beyond the row's end number.
bool beyond_end(const std::string& reference) {
    const std::string end = text_at(state.rand.data(), RAND_END, 22);
    if (end.empty()) return false;
    // Alphanumeric references are compared whole as text, with the prefix put before the end
    // number; numeric ones by value, so A0006 lies beyond an end of 0005.
    if (alphanumeric()) return reference > text_at(state.rand.data(), RAND_PREFIX, 44) + end;
    return std::atol(number_part(reference).c_str()) > std::atol(end.c_str());
}

// The row is valid at the day: not before its from date, not after a set
// to date (a negative to date never).
bool row_valid(long day) {
    // Both the from and the to date belong to the row.
    if (day < date_number(state.rand.data(), RAND_FROM)) return false;
    const long to = date_number(state.rand.data(), RAND_TO);
    if (to < 0) return false;
    return !(to > 0 && day > to);
}

// Asks whether to number a date before the row's last one: true for F9.
bool date_question(const char* date) {
    keys_allow_only({1, 9});
    keys_apply();
    poplist({fmsg("date_out_sequence"), fmsg("end_date", text_at(state.rand.data(), RAND_LAST_DATE, 12)),
             fmsg("date", date ? date : ""), std::string(fnkey_prompt({"1", "9"}))});
    // Lifts the limit to F1 and F9 again, so that it does not carry over to later input.
    keys_allow_only({});
    keys_apply();
    return gotkey == 9;
}

// The last date is stored as date text, unlike from and to, and so goes through datchk. A blank or
// unreadable one sets no limit, and the same day again is in order.
bool out_of_order(long day) {
    const std::string last = text_at(state.rand.data(), RAND_LAST_DATE, 12);
    return !last.empty() && datchk(last) > 0 && day < datchk(last);
}

// The cast keeps a negative char out of toupper, whose behaviour would then be undefined. A
// lower-case y counts as well.
bool asks_date_order() { return std::toupper(static_cast<unsigned char>(state.rang[RANG_DATE_ORDER])) == 'Y'; }

// Reads the range row, waiting with a pop-up while another user holds it.
int read_range(int handle, const char* type, const char* range) {
    char key[RECORD_KEY_MAX + 1] = {};
    // Type and range are each padded or cut to ten characters, so INV and R1 fill exactly 20 key
    // bytes.
    std::snprintf(key, sizeof key, "%-10.10s%-10.10s", type ? type : "", range ? range : "");
    row_lock_policy policy;
    policy.popup = "file_locked_err";
    policy.popup_text = "ceirang.m";
    policy.give_up = [] { runlog_write(fmsg("file_locked_err", "ceirang.m")); };
    return wait_for_row_lock([&] { return ARead(handle, DBI_EQUAL, key, 1, 0, state.rang.data(), RANG_ROW); }, policy);
}

// Walks the rows of the range: positions before them and reads on. The
// last row key read is kept so that a wait for a locked row can go back.
struct row_walk {
    int handle;
    int lock;
    char key[RECORD_KEY_MAX + 1] = {};
    char range_key[21] = {};
    row_walk(int h, int l, const char* type, const char* range) : handle(h), lock(l) {
        std::snprintf(range_key, sizeof range_key, "%-10.10s%-10.10s", type ? type : "", range ? range : "");
        std::memcpy(key, range_key, 20);
        // The key lacks the from date that follows it in a row's key, so this read serves to set
        // the position and its status is not used.
        ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    }
    // 1 a row of the range, 0 no further row of it, -1 a read failure.
    int next() {
        for (;;) {
            char probe[RECORD_KEY_MAX + 1] = {};
            // A try after a held row goes back to the last row read first.
            bool again = false;
            row_lock_policy policy;
            policy.popup = "file_locked_err";
            policy.popup_text = "ceirand.m";
            policy.give_up = [] { runlog_write(fmsg("file_locked_err", "ceirand.m")); };
            const int status = wait_for_row_lock(
                [&] {
                    if (again) ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
                    again = true;
                    // The read works on a copy, so key still names the last row got while a held
                    // row is being retried.
                    std::memcpy(probe, key, sizeof probe);
                    return ARead(handle, DBI_NEXT, probe, 1, lock, state.rand.data(), RAND_ROW);
                },
                policy);
            // Tested before the general failure, so that the end of the table is reported as no
            // further row.
            if (status == ENDFILE) return 0;
            if (status < 0) return -1;
            std::memcpy(key, probe, sizeof key);
            // The walk may run into the rows of the next range; the first 20 bytes of the row tell
            // them apart.
            return std::memcmp(state.rand.data(), range_key, 20) == 0 ? 1 : 0;
        }
    }
};

// Called after the detail row has been rewritten. A failure shows a pop-up but does not take the
// number back, and the allocation still answers 1.
void write_audit(const char* date, long day, const char* module, const char* text1, const char* text2,
                 const std::string& reference) {
    dir_table refa("CEFILESDD", "cerefa.m", 1, 1);
    char* row = state.refa.data();
    std::memset(row, 0, REFA_ROW);
    // The first 30 bytes of the detail row are its type, range code and from date.
    std::memcpy(row, state.rand.data(), 30);
    std::memcpy(row + 30, reference.data(), std::min<size_t>(reference.size(), 24));
    std::snprintf(row + 55, 9, "%08ld", day);
    set_text(row, 65, 42, text_at(state.rang.data(), RANG_DESC, 42));
    std::memcpy(row + 107, state.rand.data() + RAND_ACTION, 4);
    row[111] = state.rang[RANG_DATE_ORDER];
    set_text(row, 113, 10, text_at(state.rand.data(), RAND_TO, 10));
    set_text(row, 123, 10, date ? date : "");
    set_text(row, 133, 3, module ? module : "");
    // The second text lies before the first in this row: text2 at 136, text1 at 148.
    set_text(row, 136, 12, text2 ? text2 : "");
    set_text(row, 148, 10, text1 ? text1 : "");
    set_text(row, 158, 12, ch_getuser());
    gettime();
    set_text(row, 170, 12, sysdate);
    set_text(row, 182, 12, systime);
    // When the table did not open, its handle carries the status to be shown.
    const int status = refa.ok() ? AWrite(refa.handle, row, REFA_ROW, 0) : refa.handle;
    if (status < 0) fpopmsg("refno_audit_failed", status);
    if (refa.ok()) dbi_unlock(refa.handle, 0);
}

}  // namespace

const char* refno_working() { return state.working; }

// Needs the range and detail rows loaded and a working reference set. With start 2, mask @@99 and
// prefix XY, the working XYAZ99 gives AZ99, which advances to BA00 and is stored as XYBA00.
void refno_next_alnum() {
    std::string number = number_part(state.working);
    const std::string mask(rtrim(field_text(state.rang.data() + RANG_MASK, RANG_ROW - RANG_MASK)));
    char markers[8] = {};
    std::snprintf(markers, sizeof markers, "%.2s", syskey_get("STSNCHAR", "00"));
    std::string code = number;
    // mask_increment changes the text in place, so it gets a buffer at least as long as the mask,
    // blank-filled and with its own terminator. The resize afterwards cuts the string back to that
    // terminator.
    if (code.size() < mask.size()) code.resize(mask.size(), ' ');
    code.push_back('\0');
    mask_increment(mask.c_str(), markers, code.data());
    code.resize(std::strlen(code.c_str()));
    std::snprintf(state.working, sizeof state.working, "%s%s", text_at(state.rand.data(), RAND_PREFIX, 44).c_str(),
                  code.c_str());
}

// Walks the rows until one gives a number or the range must refuse. Breaking out of the loop leads
// to the shared warning and unlock at the end; reference and check stay untouched unless the
// answer is 1.
int refno_allocate(const char* type, const char* range, char* check, const char* module, char* reference,
                   const char* date, const char* text1, const char* text2) {
    const app_context_scope app("sy", "system", 3);
    state = loaded_state{};
    const long day = datchk(date ? date : "");
    dir_table rang("CEFILESDD", "ceirang.m", 0, 0);
    dir_table rand("CEFILESDD", "ceirand.m", 1, 1);
    if (!rang.ok() || read_range(rang.handle, type, range) < 0) return 0;  // "error reading ceirang.m", no log

    std::string warning;
    int result = 0;
    row_walk walk(rand.handle, 1, type, range);
    for (;;) {
        const int got = rand.ok() ? walk.next() : -1;
        if (got < 0) {
            warning = fmsg("refno_ceirand_error");
            break;
        }
        if (got == 0) {
            warning = fmsg("end_of_range_reached");
            break;
        }
        if (!row_valid(day)) {
            // Passed rows are released before the walk reads on, so other users are not kept from
            // them.
            dbi_unlock(rand.handle, 0);
            continue;
        }
        const int action = int_at(state.rand.data(), RAND_ACTION);
        if (row_exhausted()) {
            if (action == ACTION_SKIP) {
                dbi_unlock(rand.handle, 0);
                continue;
            }
            if (action == ACTION_STOP || action == ACTION_STOP_ALLOC) {
                fpopmsg("end_of_range_reached");
                warning = fmsg("end_of_range_reached");
                break;
            }
        }
        if (out_of_order(day)) {
            // Under these projects the refusal comes without a question. It returns past the
            // common ending, hence its own unlock and no warning line.
            if (using_any_da0789_da0838()) {
                fpopmsg("eff_out_of_order");
                dbi_unlock(rand.handle, 0);
                return -1;
            }
            // Without the range's date order flag an earlier date is numbered with no question.
            if (asks_date_order() && !date_question(date)) {
                warning = fmsg("date_warning");
                break;
            }
        }
        const std::string given = text_at(state.rand.data(), RAND_NEXT, 22);
        // next_reference works from this buffer, so it must hold the reference being given before
        // the successor is asked for.
        std::snprintf(state.working, sizeof state.working, "%s", given.c_str());
        std::string following;
        // The successor is worked out before the row is touched: if there is none, the stored last
        // and next stay as they were.
        if (!next_reference(following)) {
            fpopmsg("numbers_exhausted", std::string(walk.range_key, 20));
            warning = fmsg("numbers_exhausted", std::string(walk.range_key, 20));
            break;
        }
        char* row = state.rand.data();
        set_text(row, RAND_LAST, 22, given);
        set_text(row, RAND_NEXT, 22, following);
        set_text(row, RAND_LAST_DATE, 12, date ? date : "");
        set_text(row, RAND_MODULE, 3, module ? module : "");
        set_text(row, RAND_USER, 12, ch_getuser());
        gettime();
        set_text(row, RAND_TIME, 12, systime);
        const int status = ARewrite(rand.handle, row, RAND_ROW, 0);
        if (status < 0) {
            fpopmsg("refno_write_failed", status);
            warning = fmsg("refno_write_failed", status);
            break;
        }
        // The caller's buffers are filled only after the rewrite succeeded, so no number goes out
        // that the table does not record as used. Both need room for REFNO_TEXT bytes.
        std::snprintf(reference, REFNO_TEXT, "%s", given.c_str());
        std::snprintf(check, REFNO_TEXT, "%s", text_at(row, RAND_CHECK, 22).c_str());
        if (!using_any_da0789_da0838()) write_audit(date, day, module, text1, text2, given);
        result = 1;
        break;
    }
    if (result == 0) print_warning(warning, date, "new_date_s");
    if (rand.ok()) dbi_unlock(rand.handle, 0);
    return result;
}

// Follows allocation's order of checks but reads without locks, so passed rows need no unlock.
int refno_check_count(const char* type, const char* range, const char* date, int count) {
    const app_context_scope app("sy", "system", 3);
    state = loaded_state{};
    const long day = datchk(date ? date : "");
    dir_table rang("CEFILESDD", "ceirang.m", 0, 0);
    dir_table rand("CEFILESDD", "ceirand.m", 0, 0);
    if (!rang.ok() || read_range(rang.handle, type, range) < 0) return 0;

    int found = 0;
    std::string warning;
    bool stop = false;
    row_walk walk(rand.handle, 0, type, range);
    while (!stop && found < count) {
        const int got = rand.ok() ? walk.next() : -1;
        if (got <= 0) {
            warning = fmsg("end_of_range_reached");
            break;
        }
        if (!row_valid(day)) continue;
        const int action = int_at(state.rand.data(), RAND_ACTION);
        if (row_exhausted()) {
            if (action == ACTION_SKIP) continue;
            // Action 5 does not end the check here; the walk may go on to later rows.
            if (action == ACTION_STOP) {
                warning = fmsg("end_of_range_reached");
                break;
            }
        }
        // Asked for each row whose last date lies after the day. F1 ends the whole check with 0
        // and without the pop-up on missing numbers.
        if (out_of_order(day) && asks_date_order() && !date_question(date)) {
            warning = fmsg("date_warning");
            print_warning(warning, date, "new_date");
            return 0;
        }
        // Count what allocation would give from this row: its next
        // reference on, up to the end number.
        std::string candidate = text_at(state.rand.data(), RAND_NEXT, 22);
        // From A0003 with end 0005 this counts 3, 4 and 5 and stops at A0006; a following row from
        // B0001 to 0002 adds two, five in all.
        while (found < count) {
            if (beyond_end(candidate)) {
                if (action == ACTION_STOP) {
                    warning = fmsg("end_of_range_reached");
                    // Leaves the outer loop too, so rows after a stopping row add nothing.
                    stop = true;
                }
                break;
            }
            ++found;
            std::snprintf(state.working, sizeof state.working, "%s", candidate.c_str());
            if (!next_reference(candidate)) break;
        }
    }
    if (found >= count) return 1;
    fpopmsg("not_enough_refnos", found, count);
    // Replaces the earlier warning by the count when at least one number was found.
    if (found > 0) warning = fmsg("numbers_available", found, count);
    print_warning(warning, date, "new_date");
    return 0;
}
