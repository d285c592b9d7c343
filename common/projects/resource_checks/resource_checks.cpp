/*
 * Searches the resource-ledger tables for a row that still holds a code, and reads weekday flags
 * and calendars for callers. The deletion checks share one shape: trim the code, scan a table
 * through tw_scan_prefix with a callback that returns false to stop, and let code_exists tell the
 * user and supply the answer 1. The timesheet check hands its lines to rltd_code_used, and the
 * integration check nests a detail scan inside its group scan. The two calendar functions read
 * through calendar_read and answer -1 for yes.
 */
#include "common/projects/resource_checks/resource_checks.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/ledgers/nominal_codes/code_structure.h"
#include "platform/base/dates.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/services/record_services.h"
#include "records/tables/table_wrappers.h"
#include "table_modules/resource.h"
#include "tables/resource.h"
#include "tables/resource_ledger.h"

namespace {

constexpr int kSlot = 1;
constexpr int kAnalysis = 3;
constexpr int kPeriodTable = 5;
constexpr int kGroup = 6;
constexpr int kUnit = 8;

std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

// Compares whole values without trailing blanks, so A3 does not match A30. The callers trim the
// code beforehand; only the column is trimmed here.
template <size_t N>
bool holds(const char (&field)[N], const std::string& code) {
    return trimmed(field_text(field)) == code;
}

// The width is both minimum and precision, so short text is filled with blanks and long text is
// cut: T1 at width 10 gains eight blanks. The buffer allows widths up to 63.
std::string padded(const std::string& text, int width) {
    char out[64];
    std::snprintf(out, sizeof out, "%-*.*s", width, width, text.c_str());
    return out;
}

// Tells that the code is used in the table (the text of table_message) at
// the row of key; answers 1.
int code_exists(const char* table_message, std::string_view key) {
    const std::string text = fmsg(table_message);
    if (user_present())
        fpopmsg("code_exists", text, trimmed(key));
    else
        runlog_write(fmsg("code_exists", text, trimmed(key)));
    return 1;
}

// The extension struct of a timesheet, read along while its extension
// table is in use.
char timesheet_extension[64];

int timesheet_read(void* record, int lock, int slot, char mode, int keyno, char* key) {
    return rlth_read(record, lock, slot, mode, keyno, key, timesheet_extension);
}

}  // namespace

int rlth_code_used(const char* code, int kind) {
    const app_context_scope app("rl", "check_deletion", 0);
    const std::string c = trimmed(code ? code : "");
    rlth_row row{};
    int used = 0;
    tw_scan_prefix(timesheet_read, &row, kSlot, 1, "", [&] {
        const char status = row.status[0];
        // Only timesheets still held or never given a status keep a code.
        if (status != 'H' && status != ' ' && status != '\0') return true;
        const bool own = (kind == kGroup && holds(row.group_code, c)) || (kind == kUnit && holds(row.unit, c)) ||
                         (kind == kAnalysis && holds(row.code_a, c)) ||
                         (kind == kPeriodTable && holds(row.period_table, c));
        if (own) {
            used = code_exists("rlth_filename", field_text(row.key1));
            return false;
        }
        // rltd_code_used tests no group column, so kind 6 skips the inner scan. On a hit it shows
        // its own message, which is why nothing more is reported here.
        if (kind != kGroup) {
            const std::string timesheet(field_text(row.key1));
            used = rltd_code_used(timesheet.c_str(), c.c_str(), kind);
        }
        return used == 0;
    });
    return used;
}

int rltd_code_used(const char* timesheet, const char* code, int kind) {
    const app_context_scope app("rl", "check_deletion", 0);
    const std::string c = trimmed(code ? code : "");
    rltd_row row{};
    int used = 0;
    // Padding to ten characters keeps the prefix from reaching longer keys: T1 followed by eight
    // blanks does not match the lines of T10.
    tw_scan_prefix(rltd_read, &row, kSlot, 1, padded(timesheet ? timesheet : "", 10).c_str(), [&] {
        if ((kind == kUnit && holds(row.unit, c)) || (kind == kAnalysis && holds(row.code_a, c)) ||
            (kind == kPeriodTable && holds(row.period_table, c))) {
            // The view runs on from timesheet into line, so the two members must stay adjacent and
            // in this order.
            used = code_exists("rltd_filename", std::string_view(row.timesheet, sizeof row.timesheet + sizeof row.line));
            return false;
        }
        return true;
    });
    return used;
}

int rlid_code_used(const char* code, int position) {
    const app_context_scope app("rl", "check_deletion", 0);
    const std::string c = trimmed(code ? code : "");
    rlig_row group{};
    int used = 0;
    tw_scan_prefix(rlig_read, &group, kSlot, 1, "", [&] {
        // Keeps the index within text; a position out of range passes over the groups and leaves
        // the answer 0.
        if (position < 0 || position > 8) return true;
        char text[10];
        // The selectors are laid out in the order nlmst_code_text gives them, so position is an
        // index into that text and not a selector number.
        nlmst_code_text(reinterpret_cast<const char*>(&group) + offsetof(rlig_row, selector1), text);
        const char digit = text[position];
        if (!std::isdigit(static_cast<unsigned char>(digit))) return true;
        const std::string prefix = padded(trimmed(field_text(group.code)), 4) + digit;
        // Details take the values of a digit in selector order: a digit
        // that stood before gave this detail its first value already.
        const bool second = std::memchr(text, digit, position) != nullptr;
        rlid_row detail{};
        bool found = false;
        if (second) {
            // The second value is not part of the prefix, so the details of this digit are read
            // one by one until one holds the code.
            tw_scan_prefix(rlid_read, &detail, kSlot, 1, prefix.c_str(), [&] {
                found = holds(detail.value2, c);
                return !found;
            });
        } else {
            // The first value follows the digit in the key, so the prefix can name it directly:
            // IG01, digit 1, then V3 padded to 20 characters. The callback stops at once; a count
            // above 0 means a row was there.
            found = tw_scan_prefix(rlid_read, &detail, kSlot, 1, (prefix + padded(c, 20)).c_str(),
                                   [] { return false; }) > 0;
        }
        if (found) used = code_exists("rlid_filename", field_text(group.code));
        return used == 0;
    });
    return used;
}

int rlrs_code_used(const char* code, int kind) {
    const app_context_scope app("rl", "check_deletion", 0);
    const std::string c = trimmed(code ? code : "");
    rlrs_row row{};
    int used = 0;
    tw_scan_prefix(rlrs_read, &row, kSlot, 1, "", [&] {
        if ((kind == kAnalysis && (holds(row.code_a, c) || holds(row.code_b, c))) ||
            (kind == kGroup && holds(row.code_c, c)) || (kind == kUnit && holds(row.unit, c)) ||
            (kind == kPeriodTable && holds(row.period_table, c))) {
            used = code_exists("rlrs_filename", field_text(row.code));
            return false;
        }
        return true;
    });
    return used;
}

int rlrt_code_used(const char* code, int kind) {
    const app_context_scope app("rl", "check_deletion", 0);
    const std::string c = trimmed(code ? code : "");
    rlrt_row row{};
    int used = 0;
    tw_scan_prefix(rlrt_read, &row, kSlot, 1, "", [&] {
        if ((kind == kAnalysis && (holds(row.code_a, c) || holds(row.code_b, c))) ||
            (kind == kGroup && holds(row.group_code, c)) || (kind == kUnit && holds(row.unit, c))) {
            used = code_exists("rlrt_filename", field_text(row.code));
            return false;
        }
        return true;
    });
    return used;
}

int rlrr_code_used(const char* code, int kind) {
    const app_context_scope app("rl", "check_deletion", 0);
    const std::string c = trimmed(code ? code : "");
    rlrr_row row{};
    int used = 0;
    tw_scan_prefix(rlrr_read, &row, kSlot, 1, "", [&] {
        const std::string group = trimmed(std::string_view(row.group_code, sizeof row.group_code));
        const std::string unit = trimmed(std::string_view(row.unit, sizeof row.unit));
        if ((kind == kGroup && group == c) || (kind == kUnit && unit == c)) {
            // The length is counted from the start of the row while the view starts at rate_table,
            // so the two agree only while rate_table is the first member.
            used = code_exists("rlrr_filename", std::string_view(row.rate_table, offsetof(rlrr_row, sequence) + sizeof row.sequence));
            return false;
        }
        return true;
    });
    return used;
}

void rl_weekday_flags(const char* row, int out[6]) {
    constexpr int kFirstFlag = 46;
    for (int day = 0; day < 7; ++day) {
        const char flag = row[kFirstFlag + 2 * day];
        if (flag < '1' || flag > '3') continue;
        const int slot = flag - '1';
        // A '2' on day 2 gives slot 1, so out[1] becomes 10 and out[4] becomes 2. Walking the days
        // upward is what lets the later day win.
        out[slot] = day == 4 || day == 6 ? 20 : 10;
        out[3 + slot] = day;
    }
}

namespace {

// Cuts or fills the calendar text to the 15 characters of the key. The row is emptied before the
// read, so nothing of an earlier calendar stays in it.
bool calendar_read(const char* calendar, rlcl_row& row) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-15.15s", calendar ? calendar : "");
    row = rlcl_row{};
    return rlcl_read(&row, 0, kSlot, 'D', 1, key) != 0;
}

bool blank(const char* s) { return !s || rtrim(s).empty(); }

}  // namespace

int rl_calendar_check(const char* calendar, int* state, int length, int minimum) {
    if (blank(calendar)) return -1;
    // Tested before the read, so a length below the minimum leaves state untouched and writes
    // nothing to the log.
    if (length < minimum) return 0;
    rlcl_row row{};
    if (!calendar_read(calendar, row)) {
        if (state) *state = 4;
        runlog_write(fmsg("no_calendar", rtrim(calendar)));
        return 0;
    }
    return row.days >= length ? -1 : 0;
}

int rl_date_in_ranges(const char* date, const char* const ranges[6]) {
    const long day = datchk(date ? date : "");
    if (day <= 0) return 0;
    for (int i = 0; i < 3; ++i) {
        const char* first = ranges[2 * i];
        const char* last = ranges[2 * i + 1];
        rlcl_row row{};
        if (blank(first) || !calendar_read(first, row)) continue;
        const long from = datchk(field_text(row.first_date));
        if (from <= 0 || day < from) continue;
        // Reached only when the date is not before the start, so a blank end leaves the range open
        // upward.
        if (blank(last)) return -1;
        // An end calendar that is named but not on file drops the range instead of leaving it
        // open.
        if (!calendar_read(last, row)) continue;
        const long to = datchk(field_text(row.last_date));
        // Both ends count as inside: for a range ending 29/02/24, that day answers -1 and 01/03/24
        // does not.
        if (to > 0 && day <= to) return -1;
    }
    return 0;
}
