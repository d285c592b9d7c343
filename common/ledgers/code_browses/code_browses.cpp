/*
 * Sets up the columns, messages and title of a pick list, runs it over a table and copies the
 * chosen code out when it ends with F9. The job, expense and address lists call browse themselves,
 * inside an app_context_scope that lasts for the call; the posting codes go through
 * nl_code_browse. Two file-level variables carry state: the job order, kept from one call to the
 * next, and the type filter, set for the length of one browse.
 */
#include "common/ledgers/code_browses/code_browses.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/nominal_validation/nominal_browses.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/screen.h"
#include "records/catalogue/catalogue.h"

namespace {

constexpr int FILE_CEADDR = 59;
// Row sizes and byte offsets into the raw rows; the code itself stands at offset 0 in each. They
// must agree with the table layouts, since the columns are read straight from these positions.
constexpr int ADDR_ROW = 429;
constexpr int ADDR_DESCRIPTION = 11;
constexpr int ADDR_NAME = 72;
constexpr int MAST_ROW = 1192;
constexpr int POST_CODE = 16;
constexpr int JOB_ROW = 358;
constexpr int JOB_ALPHA = 12;
constexpr int JOB_DESCRIPTION = 76;
constexpr int EXP_ROW = 56;
constexpr int EXP_DESCRIPTION = 12;
constexpr int EXP_TYPE = 46;
constexpr int KEY_BUFFER = 64;

// The job browse's order for the run: 1 by code, 2 by alpha.
int job_order = 1;

// The type the expense/revenue browse shows; blank for every type.
char code_type = ' ';

// Row filter for BrSelrec: 1 shows the row, 0 hides it. It receives nothing but the row, so the
// wanted type reaches it through code_type.
int code_type_shown(const char* row) {
    if (code_type == ' ' || code_type == '\0') return 1;
    return row[EXP_TYPE] == code_type ? 1 : 0;
}

}  // namespace

int nl_code_browse_struct(int handle, void* row, const int* segments, int select_length, const char* type_filter,
                          const char* direct_filter, const char* status_filter, const char* prefix) {
    // nl_code_browse has no parameter for the segments, so they must be set before it is called.
    nl_browse_segments_set(segments);
    return nl_code_browse(handle, row, select_length, type_filter, direct_filter, status_filter, prefix);
}

bool nl_post_code_browse(char* code, int nlmast_handle, const int* segments) {
    char row[MAST_ROW] = {};
    // Blank-pads the starting code to 16 characters at the front of the row: "ABCD" is followed by
    // 12 blanks.
    std::snprintf(row, POST_CODE + 1, "%-*.*s", POST_CODE, POST_CODE, code);
    if (nl_code_browse_struct(nlmast_handle, row, segments, 0, "D", "", "S", "") != KEY_F9) return false;
    // The chosen code is padded to 16 as well, so code needs room for 17 bytes.
    std::snprintf(code, POST_CODE + 1, "%-*.*s", POST_CODE, POST_CODE, std::string(field_text(row, POST_CODE)).c_str());
    return true;
}

int jc_job_browse_order() { return job_order; }

bool jc_job_browse(int handle, char* code) {
    const app_context_scope app("sy", "code_browses", 0);
    char row[JOB_ROW] = {};
    char key[KEY_BUFFER] = {};
    const std::string typed(code ? field_text(code, 11) : std::string_view());
    // "A/MIKE" switches to alpha order and starts at "MIKE"; the small letter works too.
    if (typed.size() >= 2 && typed[1] == '/' && (typed[0] == 'a' || typed[0] == 'A')) {
        job_order = 2;
        std::snprintf(key, sizeof key, "%.8s", typed.c_str() + 2);
    } else {
        // When an earlier call left the order at alpha, a typed code is no alpha to start from, so
        // the key stays empty.
        std::snprintf(key, sizeof key, "%.10s", job_order == 2 ? "" : typed.c_str());
    }
    for (;;) {
        const bool by_alpha = job_order == 2;
        // Counts the columns as they are added. Alpha goes before or after code depending on the
        // order, and c - 1 comes to 3 either way.
        int c = 1;
        if (by_alpha) brformat(c++, fmsg("alpha"), BR_TEXT, 9, JOB_ALPHA);
        brformat(c++, fmsg("code"), BR_TEXT, 11, 0);
        if (!by_alpha) brformat(c++, fmsg("alpha"), BR_TEXT, 9, JOB_ALPHA);
        brformat(c++, fmsg("description"), BR_TEXT, 31, JOB_DESCRIPTION);
        brmsg(1, fmsg("jcbrowse_1_2_4") + "  " + fmsg("f3_f6_f7"));
        brmsg(2, fmsg("f9_f10"));
        // F4 ends the browse with 4, which the loop below turns into a change of order.
        brfunc(4, brhold);
        BrTitle(fmsg("jobs"));
        // Key length and key number must change together: 9 bytes on key 2 for alpha, 11 bytes on
        // key 1 for code.
        const int k = browse(c - 1, handle, key, by_alpha ? 9 : 11, by_alpha ? 2 : 1, row, JOB_ROW);
        if (k == KEY_F9) {
            if (code) std::snprintf(code, 11, "%.10s", std::string(field_text(row, 11)).c_str());
            return true;
        }
        if (k != 4) return false;
        // F4: the other order, from the row under the cursor.
        job_order = by_alpha ? 1 : 2;
        std::memset(key, 0, sizeof key);
        if (job_order == 2)
            std::snprintf(key, sizeof key, "%.8s", std::string(field_text(row + JOB_ALPHA, 9)).c_str());
        else
            std::snprintf(key, sizeof key, "%.10s", std::string(field_text(row, 11)).c_str());
    }
}

bool jc_code_browse(int handle, char* code, char type) {
    const app_context_scope app("sy", "code_browses", 0);
    char row[EXP_ROW] = {};
    char key[KEY_BUFFER] = {};
    code_type = type;
    brformat(1, fmsg("code"), BR_TEXT, 11, 0);
    brformat(2, fmsg("description"), BR_TEXT, 21, EXP_DESCRIPTION);
    brmsg(1, fmsg("f1_f2") + "  " + fmsg("f3_f6_f7"));
    brmsg(2, fmsg("f9_f10"));
    BrTitle(fmsg(type == 'E' ? "expenses" : type == 'R' ? "revenues" : "expenses_revenues"));
    BrSelrec(code_type_shown);
    const int k = browse(2, handle, key, 11, 1, row, EXP_ROW);
    // Back to blank on each way out, so that the filter holds no type between browses.
    code_type = ' ';
    if (k != KEY_F9) return false;
    if (code) std::snprintf(code, 11, "%.10s", std::string(field_text(row, 11)).c_str());
    return true;
}

bool code_name_browse(char* code, void* row_io, const char* title_key) {
    const app_context_scope app("sy", "code_browses", 0);
    char own[ADDR_ROW] = {};
    // Without a row from the caller a zeroed local one is used, which gives an empty starting key.
    char* row = row_io ? static_cast<char*>(row_io) : own;
    char key[KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%.10s", std::string(field_text(row, 11)).c_str());
    brformat(1, fmsg("code"), BR_TEXT, 10, 0);
    brformat(2, fmsg("name"), BR_TEXT, 32, ADDR_NAME);
    brformat(3, fmsg("description"), BR_TEXT, 60, ADDR_DESCRIPTION);
    if (title_key && *title_key) BrTitle(fmsg(title_key));
    if (browse(3, FileOpen(FILE_CEADDR, 1), key, 11, 1, row, ADDR_ROW) != KEY_F9) return false;
    if (code) std::snprintf(code, 11, "%.10s", std::string(field_text(row, 11)).c_str());
    return true;
}
