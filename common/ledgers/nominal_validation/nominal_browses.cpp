/*
 * Lets the user pick a posting code or a short code from a browse. For posting codes,
 * nl_code_browse turns its filter arguments into a file-level filter, and code_row_shown tests
 * each row against it, against the segment lengths and against the access of the user group. The
 * segment lengths must be set before nl_code_browse runs, directly or through nl_code_browse_std;
 * they stay until set again, whereas the filter is reset after each browse. Short codes need no
 * row test, only the dropping of repeated codes.
 */
#include "common/ledgers/nominal_validation/nominal_browses.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/nominal_codes/nl_shared_context.h"
#include "common/ledgers/nominal_validation/code_checks.h"
#include "common/ledgers/nominal_validation/nl_context.h"
#include "common/ledgers/nominal_validation/nominal_validation.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/screen.h"
#include "records/services/record_services.h"

namespace {

constexpr int MAST_ROW = 1192;
constexpr int CODE_WIDTH = 17;
constexpr int MAST_DESCRIPTION = 88;
constexpr int MAST_TYPE = 120;
constexpr int MAST_DIRECT = 122;
constexpr int MAST_SUSPENDED = 184;
constexpr int MAST_SECURITY = 226;
constexpr int SHORT_ROW = 340;
constexpr int SHORT_DESCRIPTION = 16;
constexpr int KEY_BUFFER = 64;

// Kept outside the filter because a separate call sets them, and resetting the filter must not
// lose them.
int segments[NL_SEGMENTS] = {};

// What the posting-code browse shows; the row filter reads it.
struct code_filter {
    bool complete_only = false;
    bool direct_only = false;
    bool suspended_too = false;
    std::string prefix;
};
code_filter filter;

bool complete(const char* row) {
    // The check gets a terminated copy, since it takes a writable buffer and the row belongs to
    // the browse.
    char code[CODE_WIDTH + 4] = {};
    std::memcpy(code, row, CODE_WIDTH);
    code[CODE_WIDTH] = '\0';
    return code_check_struct(code, sizeof code, segments) == 0;
}

int code_row_shown(const char* row) {
    if (row[MAST_SUSPENDED] == 'Y' && !filter.suspended_too) return 0;
    if (!filter.prefix.empty()) {
        const size_t first = static_cast<size_t>(segments[0] > 0 ? segments[0] : 0);
        const std::string_view code = field_text(row, CODE_WIDTH);
        // Both sides are cut to the first segment: with a length of 3, the prefix "100-20" still
        // lists "100-10".
        if (_scomp(code.substr(0, std::min(first, code.size())), filter.prefix.substr(0, first)) != 0) return 0;
    }
    // Five characters of access code and a terminator, which the row's field need not supply.
    char access[6] = {};
    std::memcpy(access, row + MAST_SECURITY, 5);
    // Only a code without any access is hidden. A view-only code (2) is listed here, although
    // nl_validate_code refuses it for posting.
    if (nl_code_security(access) == 0) return 0;
    if (filter.complete_only && !complete(row)) return 0;
    // strchr also finds the terminator of its list, so a zero byte in the row would count as a
    // match; it is replaced by a blank, which does not match.
    if (filter.direct_only && std::strchr("YyGg", row[MAST_DIRECT] ? row[MAST_DIRECT] : ' ') == nullptr) return 0;
    return 1;
}

// A short code shown without the row number that follows it in the key.
int short_code_column(char* out, size_t size, const char* row) {
    // The precision of 10 is what cuts off the row number, and the width of 10 keeps the column
    // aligned.
    std::snprintf(out, size, "%10.10s", std::string(field_text(row, 10)).c_str());
    return 0;
}

char first_of(const char* text) { return text ? text[0] : '\0'; }

}  // namespace

void nl_browse_segments_set(const int* lengths) {
    // A null pointer sets all lengths to 0.
    for (int i = 0; i < NL_SEGMENTS; ++i) segments[i] = lengths ? lengths[i] : 0;
}

const int* nl_browse_segments() { return segments; }

int nl_code_browse(int handle, void* row_io, int select_length, const char* type_filter, const char* direct_filter,
                   const char* status_filter, const char* prefix) {
    char* row = static_cast<char*>(row_io);
    filter = code_filter{};
    filter.direct_only = first_of(direct_filter) == 'D';
    filter.complete_only = filter.direct_only || first_of(type_filter) == 'D';
    filter.suspended_too = first_of(status_filter) == 'S';
    filter.prefix = std::string(rtrim(field_text(prefix ? prefix : "", CODE_WIDTH)));

    // The browse starts at the typed code, written with its hyphens when it
    // fits the structure.
    char key[KEY_BUFFER] = {};
    field_set(key, CODE_WIDTH, field_text(row, CODE_WIDTH));
    // Uses the segment lengths in force at this moment, so they have to be set before the call.
    code_check_struct(key, CODE_WIDTH, segments);

    brformat(1, fmsg("code"), BR_TEXT, CODE_WIDTH, 0);
    brformat(2, fmsg("description"), BR_TEXT, 31, MAST_DESCRIPTION);
    brformat(3, fmsg("type"), BR_TEXT, 2, MAST_TYPE);
    brformat(4, fmsg("direct_post"), BR_TEXT, 1, MAST_DIRECT);
    BrTitle(fmsg("posting_codes"));
    BrSelrec(code_row_shown);
    if (select_length > 0) BrSelect(0, select_length);
    const int k = browse(4, handle, key, CODE_WIDTH - 1, 1, row, MAST_ROW);
    // Back to the defaults, so that the prefix and flags of this browse do not linger in the
    // shared filter.
    filter = code_filter{};
    return k;
}

bool nl_code_browse_std(int handle, void* row, int select_length, const char* type_filter, const char* direct_filter,
                        const char* status_filter, const char* prefix) {
    int lengths[NL_SEGMENTS];
    for (int i = 0; i < NL_SEGMENTS; ++i) lengths[i] = nl_codestr_part(i);
    // Replaces any lengths set earlier by hand, and they remain in force after this browse.
    nl_browse_segments_set(lengths);
    return nl_code_browse(handle, row, select_length, type_filter, direct_filter, status_filter, prefix) == KEY_F9;
}

int short_code_browse(int handle, void* row_io) {
    char* row = static_cast<char*>(row_io);
    char key[KEY_BUFFER] = {};
    // Only the ten-character code goes into the starting key; the row number after it is left out.
    field_set(key, 11, field_text(row, 10));
    brformat(1, fmsg("code"), BR_TEXT, 15, 0);
    // The field at offset 0 runs straight on into the row number, hence the column function
    // registered next.
    brfmtfld(1, short_code_column);
    brformat(2, fmsg("description"), BR_TEXT, 21, SHORT_DESCRIPTION);
    BrTitle(fmsg("short_codes"));
    // The rows of one short code agree in their first 10 characters and differ in the number
    // behind them, so comparing 10 characters leaves one line per code.
    BrNodupl(10);
    return browse(2, handle, key, 14, 1, row, SHORT_ROW);
}
