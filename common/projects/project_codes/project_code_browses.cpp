/*
 * Lets the user pick expense and revenue codes or projects from a browse and copies the choice
 * into the caller's buffer. Columns, title and row filter are set up before each call of browse,
 * and a choice is copied only when F9 ended it. The filters receive nothing but a row, so the
 * wanted level and the wanted type letters reach them through two variables shared at namespace
 * level. These are set before a browse and put back after it, so that the next caller starts
 * without a leftover.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "common/projects/project_codes/project_code_levels.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/screen.h"
#include "records/catalogue/catalogue.h"

namespace {

constexpr int PRER_FILE = 335;
constexpr int PRPJ_FILE = 339;
constexpr int PRPJ_GLOBAL_FILE = 596;
constexpr int PROJECT_SLOT = 3;
constexpr int PRER_ROW = 111;
// Twenty characters and the end mark. The group field begins right behind the code, which is why
// its offset is the same number.
constexpr int PRER_CODE = 21;
constexpr int PRER_GROUP = 21;
constexpr int PRER_DESCRIPTION = 34;
constexpr int PRPJ_ROW = 798;
constexpr int PRPJ_CODE = 21;
constexpr int PRPJ_PARENT = 21;
constexpr int PRPJ_ALPHA = 62;
constexpr int PRPJ_TYPE = 83;
constexpr int PRPJ_DESCRIPTION = 94;
constexpr int PRPJ_TYPE_LETTERS = 185;
constexpr int PRPJ_LEVEL = 741;
constexpr int CODE_TEXT = 20;
// The filter is two fields of this width, one after the other; the type letters are in the second.
constexpr int FILTER_TEXT = 21;

// Which codes the expense/revenue browse offers.
enum class offer { by_setting, first_level, second_level };
// Rests at by_setting between browses; another value left here would narrow the next one.
offer offered = offer::by_setting;

// A hyphen makes a code second level: MAT-01 is one, MAT is not. A forced level looks at the
// hyphen alone, while by_setting leaves the whole decision to the kept settings.
int exprev_shown(const char* row) {
    const bool second = field_text(row, PRER_CODE).find('-') != std::string_view::npos;
    switch (offered) {
        case offer::first_level: return second ? 0 : 1;
        case offer::second_level: return second ? 1 : 0;
        default: return project_code_level_ok(row);
    }
}

const char* type_description_key() {
    const char letter = project_type_letter(0, ' ');
    return letter == 'E' ? "exp_desc" : letter == 'R' ? "rev_desc" : "exp_rev_desc";
}

// Runs the expense/revenue browse from code; the key that ended it and the
// row under it in row.
int run_exprev_browse(const char* code, char* row, int marks) {
    char key[64] = {};
    // The temporary string lives until the end of this statement, long enough for the copy. A null
    // code starts the browse with an empty key.
    std::snprintf(key, sizeof key, "%s", code ? std::string(field_text(code, PRER_CODE)).c_str() : "");
    brformat(1, fmsg("code"), BR_TEXT, CODE_TEXT, 0);
    brformat(2, fmsg("desc"), BR_TEXT, 40, PRER_DESCRIPTION);
    brformat(3, fmsg("group"), BR_TEXT, 10, PRER_GROUP);
    brmsg(1, fmsg("f1_f2") + "  " + fmsg("f3_f6_f7"));
    brmsg(2, fmsg("f9_f10"));
    BrTitle(fmsg("browse_title", fmsg(type_description_key())));
    BrSelrec(exprev_shown);
    if (marks > 0) BrSelect(1, marks);
    return browse(3, FileOpen(PRER_FILE, PROJECT_SLOT), key, PRER_CODE, 1, row, PRER_ROW);
}

// The buffer behind code needs 21 bytes; it is both the starting point and the result, and stays
// untouched on any key but F9.
int exprev_browse_offering(char* code, offer which) {
    const app_context_scope app("pr", "pa_exprev_maint", 10);
    offered = which;
    char row[PRER_ROW] = {};
    const int k = run_exprev_browse(code, row, 0);
    // Restored before the key is looked at, so that both ways out leave the default behind.
    offered = offer::by_setting;
    if (k != KEY_F9) return 0;
    std::snprintf(code, PRER_CODE, "%s", std::string(field_text(row, PRER_CODE)).c_str());
    return -1;
}

// The type letters the project browse wants; empty for every project.
std::string wanted_types;

// One letter in common is enough: a project with AB is shown when AC is wanted, and one without
// letters only when nothing is wanted.
int project_shown(const char* row) {
    if (wanted_types.empty()) return 1;
    const std::string_view letters = field_text(row + PRPJ_TYPE_LETTERS, PRPJ_ROW - PRPJ_TYPE_LETTERS);
    for (char c : wanted_types)
        if (c != ' ' && letters.find(c) != std::string_view::npos) return 1;
    return 0;
}

bool project_browse_in(int file, char* code, const char* filter) {
    const app_context_scope app("pr", "pa_proj_maint", 0);
    wanted_types.clear();
    if (filter) {
        const std::string_view types = field_text(filter + FILTER_TEXT, FILTER_TEXT);
        for (char c : types)
            if (c != ' ') wanted_types += c;
    }
    const int handle = FileOpen(file, PROJECT_SLOT);
    bool by_alpha = false;
    char row[PRPJ_ROW] = {};
    for (;;) {
        char key[64] = {};
        // In alpha order the key is another field, so the given code cannot serve as a start and
        // the key stays empty.
        if (!by_alpha && code) std::snprintf(key, sizeof key, "%s", std::string(field_text(code, PRPJ_CODE)).c_str());
        const int code_column = by_alpha ? 2 : 1;
        brformat(code_column, fmsg("project_code"), BR_TEXT, CODE_TEXT, 0);
        // The two columns trade places with the order: 3 - 1 = 2 and 3 - 2 = 1, so the sorted
        // field stands first.
        brformat(3 - code_column, fmsg("alpha"), BR_TEXT, CODE_TEXT, PRPJ_ALPHA);
        brformat(3, fmsg("parent"), BR_TEXT, 20, PRPJ_PARENT);
        brformat(4, fmsg("type"), BR_TEXT, 10, PRPJ_TYPE);
        brformat(5, fmsg("description"), BR_TEXT, 40, PRPJ_DESCRIPTION);
        brformat(6, fmsg("level"), BR_NUMBER, 3, PRPJ_LEVEL, 0, 4);
        brmsg(1, fmsg("BrF1F2F4"));
        brmsg(2, fmsg("f3_f6_f7_f9_f10"));
        BrTitle(fmsg("browse_pj_title"));
        BrSelrec(project_shown);
        brfunc(4, brhold);
        const int k = browse(6, handle, key, by_alpha ? 21 : PRPJ_CODE, by_alpha ? 3 : 1, row, PRPJ_ROW);
        // F4 turns the order over and runs the browse again with a full set-up. The wanted letters
        // are cleared only below this point, so the filter survives the switch.
        if (k == 4) {
            by_alpha = !by_alpha;
            continue;
        }
        wanted_types.clear();
        if (k != KEY_F9) return false;
        // A caller may pass no buffer and learn only whether a project was chosen.
        if (code) std::snprintf(code, PRPJ_CODE, "%s", std::string(field_text(row, PRPJ_CODE)).c_str());
        return true;
    }
}

}  // namespace

int project_exprev_browse(char* code) { return exprev_browse_offering(code, offer::by_setting); }

int project_group_browse(char* code) { return exprev_browse_offering(code, offer::first_level); }

int project_subcode_browse(char* code) { return exprev_browse_offering(code, offer::second_level); }

bool project_exprev_browse_multi(char* codes, int count) {
    const app_context_scope app("pr", "pa_exprev_maint", 10);
    offered = offer::by_setting;
    char row[PRER_ROW] = {};
    // At least one mark is allowed even for a count of 0 or less, though nothing is copied then.
    if (run_exprev_browse(nullptr, row, count > 0 ? count : 1) != KEY_F9) return false;
    // Codes go into slots of 21 bytes, padded to 20. The first missing mark ends the copying, and
    // the slots after it keep what they held.
    for (int n = 0; n < count; ++n) {
        const char* chosen = brselkey(n);
        if (!chosen || !*chosen) break;
        std::snprintf(codes + n * PRER_CODE, PRER_CODE, "%-20.20s", chosen);
    }
    return true;
}

bool project_code_browse(char* code, const char* filter) { return project_browse_in(PRPJ_FILE, code, filter); }

bool project_code_browse_global(char* code, const char* filter) {
    return project_browse_in(PRPJ_GLOBAL_FILE, code, filter);
}
