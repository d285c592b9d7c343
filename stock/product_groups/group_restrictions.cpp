// The restrictions form of a product group code.
#include "stock/product_groups/group_restrictions.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "stock/product_groups/product_groups.h"
#include "stock/product_groups/product_groups_internal.h"
#include "tables/stock_groups.h"

namespace {

constexpr const char* FORM = "group_restrictions";
constexpr int FLAGS = 7;  // all groups, then A to F
constexpr const char* FLAG_FIELDS[FLAGS] = {"all_groups", "group_a", "group_b", "group_c",
                                            "group_d",    "group_e", "group_f"};
constexpr const char* LABEL_FIELDS[6] = {"hierarchy_a", "hierarchy_b", "hierarchy_c",
                                         "hierarchy_d", "hierarchy_e", "hierarchy_f"};

// The flag bytes of a row in form order.
char* flag_byte(stpgres_row& row, int i) { return i == 0 ? &row.all_groups : &row.group_a + (i - 1); }

// The flags as the clerk left them: each 'Y', 'N' or ' '.
struct flags {
    char text[FLAGS][2] = {};
    char at(int i) const { return text[i][0] ? text[i][0] : ' '; }
    bool any_yes() const {
        for (int i = 0; i < FLAGS; ++i)
            if (at(i) == 'Y') return true;
        return false;
    }
    // The first flag that is not Y, N or blank (its index), or -1.
    int bad() const {
        for (int i = 0; i < FLAGS; ++i)
            if (at(i) != 'Y' && at(i) != 'N' && at(i) != ' ') return i;
        return -1;
    }
    // All groups "Y" with a group "N", or "N" with every group "Y".
    bool contradicts() const {
        bool any_no = false, all_yes = true;
        for (int i = 1; i < FLAGS; ++i) {
            any_no = any_no || at(i) == 'N';
            all_yes = all_yes && at(i) == 'Y';
        }
        return (at(0) == 'Y' && any_no) || (at(0) == 'N' && all_yes);
    }
};

// Stores the flags for the code: the row is read again with lock and
// rewritten, written when it is gone, or erased when no flag is "Y". True
// when done; false after a pop-up.
bool store(const char* key_text, const flags& f) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", key_text);
    stpgres_row row;
    std::memset(&row, 0, sizeof row);
    const bool found = FileRead(PG_RESTRICT_FILE, 2, 'D', 1, key, 1, &row, 0) != 0;
    if (!found && errcode != MISSING) {
        fpopmsg(errcode == LOCKED ? "restriction_locked" : "restriction_failed", key_text, errcode);
        return false;
    }
    if (!f.any_yes()) {
        if (found && !FileErase(PG_RESTRICT_FILE, 2)) {
            fpopmsg("restriction_failed", key_text, errcode);
            FileUnlock(PG_RESTRICT_FILE, 2);
            return false;
        }
        return true;
    }
    if (!found) {
        std::memset(&row, 0, sizeof row);
        field_set(row.code, key_text);
    }
    for (int i = 0; i < FLAGS; ++i) *flag_byte(row, i) = f.at(i);
    const int ok = found ? FileRewrite(PG_RESTRICT_FILE, 2, &row) : FileWrite(PG_RESTRICT_FILE, 2, &row, 0);
    if (!ok) {
        fpopmsg("restriction_failed", key_text, errcode);
        FileUnlock(PG_RESTRICT_FILE, 2);
        return false;
    }
    return true;
}

}  // namespace

int pg_restrict_maint(const char* code) {
    const std::string text = pg_code_text(code);
    app_context_scope app("st", "st_pg_restrict", 10);
    if (openform(FORM) != 0) return 0;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", text.c_str());
    stpgres_row row;
    std::memset(&row, 0, sizeof row);
    const bool existed = FileRead(PG_RESTRICT_FILE, 2, 'D', 1, key, 0, &row, 0) != 0;
    flags f;
    for (int i = 0; i < FLAGS; ++i) {
        const char c = existed ? *flag_byte(row, i) : ' ';
        f.text[i][0] = c == ' ' ? '\0' : c;
        AccessScreen(0, i + 1, FLAG_FIELDS[i], 0, field_ref(f.text[i], sizeof f.text[i]), "U1");
    }
    putfield(FORM, "group_code", text);
    for (int i = 0; i < 6; ++i) putfield(FORM, LABEL_FIELDS[i], pg_hierarchy_label(static_cast<char>('A' + i)));
    int stored = 0;
    int start = 1;
    bool first = true;
    for (;;) {
        allowkey({KEY_F1, KEY_F9, 0});
        fkeys(fmsg("list_19a"));
        newget(start, first && !existed ? 1 : 0);
        first = false;
        fkeys("");
        start = 1;
        if (fnkey == KEY_F1) break;
        if (fnkey != KEY_F9) continue;
        if (const int bad = f.bad(); bad >= 0) {
            fpopmsg("yes_or_no");
            start = bad + 1;
            continue;
        }
        if (f.any_yes() && f.contradicts()) {
            fpopmsg("invalid_combination");
            continue;
        }
        if (!store(text.c_str(), f)) continue;
        stored = 1;
        break;
    }
    allowkey({0});
    FileClosex(PG_RESTRICT_FILE, 2);
    closform(FORM);
    return stored;
}
