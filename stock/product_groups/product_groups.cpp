// Product group rules: control options, restrictions, the hierarchy test
// and the validation of a group field.
#include "stock/product_groups/product_groups.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/code_hierarchy.h"
#include "stock/product_groups/product_groups_internal.h"
#include "tables/stock_groups.h"

std::string pg_code_text(const char* code) {
    return std::string(rtrim(field_text(code ? code : "", PG_CODE_WIDTH)));
}

void pg_code_key(char* key, const char* code) {
    std::snprintf(key, RECORD_KEY_MAX + 1, "%-10.10s", pg_code_text(code).c_str());
}

int pg_letter_index(char letter) {
    if (letter < 'A' || letter > 'F') aborterr(fmsg("invalid_group", std::string(1, letter)));
    return letter - 'A';
}

namespace {

// The letter's control row into row; false when it has none.
bool control_row(char letter, stpgcon_row& row) {
    char key[RECORD_KEY_MAX + 1] = {letter, '\0'};
    std::memset(&row, 0, sizeof row);
    return FileRead(PG_CONTROL_FILE, 2, 'D', 1, key, 0, &row, 0) != 0;
}

// The option text and a word to compare it with, each as eight blank-padded
// characters.
bool same_option(std::string_view stored, std::string_view word) {
    char a[16], b[16];
    std::snprintf(a, sizeof a, "%-8.8s", std::string(stored).c_str());
    std::snprintf(b, sizeof b, "%-8.8s", std::string(word).c_str());
    return std::strcmp(a, b) == 0;
}

}  // namespace

char pg_group_option(char letter) {
    stpgcon_row row;
    if (!control_row(letter, row)) return 'W';
    const std::string_view option = field_text(row.option_text);
    if (same_option(option, "F") || same_option(option, fmsg("full"))) return 'F';
    if (same_option(option, "N") || same_option(option, fmsg("none"))) return 'N';
    return 'W';
}

int pg_uses_hierarchy(char letter) {
    stpgcon_row row;
    return control_row(letter, row) && row.hierarchy == 'Y' ? 1 : 0;
}

const char* pg_hierarchy_label(char letter) {
    static char label[PG_CODE_WIDTH + 1];
    label[0] = '\0';
    if (pg_uses_hierarchy(letter)) field_set(label, fmsg("hierarchy"));
    return label;
}

int pg_group_allowed(const char* code, char letter) {
    const int index = pg_letter_index(letter);
    char key[RECORD_KEY_MAX + 1];
    pg_code_key(key, code);
    stpgres_row row;
    std::memset(&row, 0, sizeof row);
    if (!FileRead(PG_RESTRICT_FILE, 2, 'D', 1, key, 0, &row, 0)) return syskey_yes("STPGRSTRCT", "00") ? 0 : 1;
    const char* flags = &row.group_a;
    return row.all_groups == 'Y' || flags[index] == 'Y' ? 1 : 0;
}

int pg_code_exists(const char* code) {
    char key[RECORD_KEY_MAX + 1];
    pg_code_key(key, code);
    stkpg_row row;
    return FileRead(PG_GROUP_FILE, 2, 'D', 1, key, 0, &row, 0) ? 1 : 0;
}

int pg_hier_leaf(const char* code) {
    const std::string wanted = pg_code_text(code);
    char key[RECORD_KEY_MAX + 1];
    pg_code_key(key, code);
    // Key 2 is the code and its parent: the code's first link row is the
    // first row at or after the code alone.
    sthier_row row;
    if (!FileRead(PG_HIER_FILE, 2, 'D', 2, key, 0, &row, 0) && !FileRead(PG_HIER_FILE, 2, 'N', 2, key, 0, &row, 0))
        return 0;
    if (rtrim(field_text(row.code, PG_CODE_WIDTH)) != wanted) return 0;
    return hier_is_leaf(wanted.c_str(), FileOpen(PG_HIER_FILE, 2)) ? 1 : 0;
}

int pg_group_check(const char* code, char letter) {
    const std::string text = pg_code_text(code);
    if (text.empty()) return 1;
    if (pg_uses_hierarchy(letter) && !pg_hier_leaf(text.c_str())) {
        fpopmsg("hier_error", text);
        return 0;
    }
    const std::string letter_text(1, letter);
    switch (pg_group_option(letter)) {
        case 'N': return 1;
        case 'F':
            if (!pg_code_exists(text.c_str())) {
                fpopmsg("group_code_missing", text);
                return 0;
            }
            if (!pg_group_allowed(text.c_str(), letter)) {
                fpopmsg("not_in_this_group", text, letter_text);
                return 0;
            }
            return 1;
        default: break;
    }
    std::string fault;
    if (!pg_code_exists(text.c_str())) fault = fmsg("group_code_missing", text);
    else if (!pg_group_allowed(text.c_str(), letter)) fault = fmsg("not_in_this_group", text, letter_text);
    if (fault.empty()) return 1;
    allowkey({KEY_F1, KEY_F9, 0});
    poplist({fault, fmsg("group_bad_option")});
    allowkey({0});
    return gotkey == KEY_F9 ? 1 : 0;
}
