/*
 * Browses cost centres with a row callback that decides which ones are listed. nl_cost_browse
 * fills a file-level filter, registers cost_row_shown, runs the browse and then clears the filter.
 * The callback receives nothing but the row, so mode, prefix and segment lengths reach it through
 * that filter, which therefore serves one browse at a time. Apart from this, a single integer
 * keeps a form's exit state between calls.
 */
#include "common/ledgers/nominal_validation/cost_browses.h"

#include <cstring>
#include <string>

#include "common/ledgers/nominal_codes/code_structure.h"
#include "common/ledgers/nominal_validation/code_checks.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/browse.h"

namespace {

constexpr int COST_ROW = 244;
constexpr int CODE_WIDTH = 17;
constexpr int COST_DESCRIPTION = 90;
constexpr int COST_CURRENCY = 172;
constexpr int COST_CREATE = 224;
constexpr int KEY_LENGTH = 18;

int g_form_exit = 0;

// What the browse shows; the row filter reads it. The tests run on each
// row, so that both back ends list the same codes and no typed prefix
// becomes part of an SQL text.
struct cost_filter {
    char mode = ' ';
    bool create_only = false;
    std::string prefix;
    int segments[NL_SEGMENTS] = {};
};
cost_filter filter;

// The completeness of the row's code: 0 complete, n the first n segments,
// -1 not a code of the structure.
int completeness(const char* row) {
    // Checks a terminated copy, because code_check_struct works on a writable buffer and the
    // browse's row must stay as read.
    char code[CODE_WIDTH + 4] = {};
    std::memcpy(code, row, CODE_WIDTH);
    code[CODE_WIDTH] = '\0';
    return code_check_struct(code, sizeof code, filter.segments);
}

std::string first_segment(const char* row) {
    const std::string code(rtrim(field_text(row, CODE_WIDTH)));
    // With a first segment of 3, "100-10" gives "100". A shorter code is returned whole, and a
    // length of 0 or less gives an empty text.
    const size_t first = static_cast<size_t>(filter.segments[0] > 0 ? filter.segments[0] : 0);
    return code.substr(0, first < code.size() ? first : code.size());
}

int cost_row_shown(const char* row) {
    if (filter.mode == 'H') {
        // In a structure of one segment there is no lower level to leave out, so the completeness
        // test is skipped.
        const bool single_level = filter.segments[1] <= 0;
        // With the structure 3-2, "100" answers 1 and stays, while "100-10" answers 0 (complete)
        // and is left out.
        if (!single_level && completeness(row) != 1) return 0;
        if (!filter.prefix.empty() && first_segment(row) == filter.prefix) return 0;
        return 1;
    }
    if (!filter.prefix.empty() && first_segment(row) != filter.prefix) return 0;
    if (filter.mode == 'D' && completeness(row) != 0) return 0;
    if (filter.create_only && row[COST_CREATE] != 'Y' && row[COST_CREATE] != 'y') return 0;
    return 1;
}

}  // namespace

int nl_cost_browse(int handle, void* row_io, int select_length, int code_width, char mode, const char* create_filter,
                   const char* prefix) {
    char* row = static_cast<char*>(row_io);
    filter = cost_filter{};
    filter.create_only = create_filter && create_filter[0] == 'C';
    // The create filter overrides the caller's mode, even 'H'.
    filter.mode = filter.create_only ? 'D' : mode;
    const int* lengths = cc_browse_segments();
    // Without a structure the lengths become 0 instead of keeping values from an earlier browse.
    for (int i = 0; i < NL_SEGMENTS; ++i) filter.segments[i] = lengths ? lengths[i] : 0;
    const size_t first = static_cast<size_t>(filter.segments[0] > 0 ? filter.segments[0] : 0);
    // The prefix is cut to the first segment because it is compared with first_segment: with a
    // length of 3, "100-10" filters as "100".
    filter.prefix = std::string(rtrim(field_text(prefix ? prefix : "", CODE_WIDTH))).substr(0, first ? first : CODE_WIDTH);

    char key[64] = {};
    // The starting key gets its own buffer, so putting the typed code into the form of the
    // structure does not change the caller's row.
    field_set(key, CODE_WIDTH, field_text(row, CODE_WIDTH));
    code_check_struct(key, CODE_WIDTH, filter.segments);

    brformat(1, fmsg("cost_centre"), BR_TEXT, code_width > 0 ? code_width : CODE_WIDTH - 1, 0);
    brformat(2, fmsg("description"), BR_TEXT, 31, COST_DESCRIPTION);
    brformat(3, fmsg("currency"), BR_TEXT, 3, COST_CURRENCY);
    BrTitle(fmsg("cost_centres"));
    BrSelrec(cost_row_shown);
    if (select_length > 0) BrSelect(0, select_length);
    const int k = browse(3, handle, key, KEY_LENGTH, 1, row, COST_ROW);
    // Cleared so that no prefix or mode outlives the browse it was given for.
    filter = cost_filter{};
    return k;
}

void form_exit_set(int value) { g_form_exit = value; }

int form_exit_get() { return g_form_exit; }
