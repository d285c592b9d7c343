/*
 * Looks up material categories and decides whether the expense codes that cost a product may be
 * used. Both four-code checks, of the system keys and of a product, build a list in a fixed order
 * and pass it to first_failing, which reads each code through st_expense_code_level_ok; the index
 * that comes back picks the pop-up. Success is -1 and failure 0 throughout, so the answers can be
 * tested as plain truth values.
 */
#include "stock/code_lookups/material_categories.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "common/projects/project_codes/project_code_levels.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/screen.h"
#include "records/catalogue/system_keys.h"
#include "table_modules/project.h"
#include "table_modules/stock_categories.h"
#include "tables/stock_code_lookups.h"

namespace {

constexpr int BROWSE_SLOT = 3;
constexpr int READ_SLOT = 1;
constexpr int KEY_BUFFER = 64;
constexpr int EXPENSE_CODE = 20;  // characters of a project expense code

// The expense codes of one check, in the order they are checked.
struct expense_code {
    // Borrowed text: whatever owns it must live until the pop-up has been shown.
    const char* code;
    const char* message;  // pop-up of a code that fails
    const char* field;    // its form field
};

// The value must be exactly "TOTAL" apart from trailing blanks; "TOTALS" leaves the four codes
// checked.
bool bm_total() { return std::string(rtrim(syskey_get("BMPRMATBRK", "00"))) == "TOTAL"; }

// Checks the codes in order, the first alone when BMPRMATBRK is "TOTAL".
// The index of the first that fails, or -1 when they pass.
int first_failing(const expense_code* codes, int count) {
    // Scratch space that each check needs for its record; the contents are not used here.
    char row[ST_EXPENSE_RECORD];
    // Checked before the setting is looked at, so a bad material code fails under "TOTAL" too. The
    // list must hold at least one code.
    if (!st_expense_code_level_ok(codes[0].code, row)) return 0;
    if (bm_total()) return -1;
    for (int i = 1; i < count; ++i)
        if (!st_expense_code_level_ok(codes[i].code, row)) return i;
    return -1;
}

}  // namespace

int st_mat_cat_browse(char* code) {
    const app_context_scope app("st", "st_mat_cat_browse", 10);
    const int handle = stprmc_handle(3, BROWSE_SLOT);
    if (handle < 0) return 0;
    stprmc_row row{};
    char key[KEY_BUFFER] = {};
    // The browse works on this copy, so code keeps its text when the clerk leaves without
    // choosing.
    field_set(key, sizeof key, field_text(code, sizeof row.material_category - 1));
    brformat(1, fmsg("material_category"), BR_TEXT, 11, offsetof(stprmc_row, material_category));
    brformat(2, fmsg("description"), BR_TEXT, 41, offsetof(stprmc_row, description));
    brmsg(1, fmsg("f1_f2") + "  " + fmsg("f3_f6_f7"));
    brmsg(2, fmsg("f9_f10"));
    BrTitle(fmsg("browse_title"));
    if (browse(2, handle, key, sizeof row.material_category - 1, 1, &row, sizeof row) != KEY_F9) return 0;
    const std::string_view chosen = field_text(row.material_category);
    std::memcpy(code, chosen.data(), chosen.size());
    code[chosen.size()] = '\0';
    return -1;
}

int st_mat_cat_read(const char* code, void* row) {
    char key[KEY_BUFFER] = {};
    field_set(key, sizeof key, field_text(code ? code : "", sizeof(stprmc_row::material_category) - 1));
    stprmc_read(row, 0, READ_SLOT, 'D', 1, key);
    // The status decides, not the read's own result: zero and above count as found.
    return errcode >= 0 ? -1 : 0;
}

int st_expense_code_level_ok(const char* code, void* row) {
    char key[KEY_BUFFER] = {};
    field_set(key, sizeof key, field_text(code ? code : "", EXPENSE_CODE));
    // The level is judged only on a record that was read. A code that is read but refused falls
    // through to the clearing as well, so the caller never keeps its record.
    if (prer_read(row, 0, READ_SLOT, 'D', 1, key) && project_code_level_ok(row)) return -1;
    std::memset(row, 0, ST_EXPENSE_RECORD);
    return 0;
}

int st_pr_mat_cat_defaults() {
    const app_context_scope app("st", "st_pr_mat_cat", 10);
    // The values live in the runtime's buffer: each is kept before the next read.
    const std::string material(rtrim(syskey_get("STPRMATEXP", "11")));
    const std::string overhead(rtrim(syskey_get("STPROVREXP", "11")));
    const std::string labour(rtrim(syskey_get("STPRLABEXP", "11")));
    const std::string outwork(rtrim(syskey_get("STPROUTEXP", "11")));
    // These pointers refer to the strings above, which last until the function returns. No form is
    // involved, so the field names stay null.
    const expense_code codes[] = {
        {material.c_str(), "inv_def_st_mat_exp", nullptr},
        {overhead.c_str(), "inv_def_st_ovr_exp", nullptr},
        {labour.c_str(), "inv_def_st_lab_exp", nullptr},
        {outwork.c_str(), "inv_def_st_out_exp", nullptr},
    };
    const int failing = first_failing(codes, 4);
    if (failing < 0) return -1;
    fpopmsg(codes[failing].message, codes[failing].code);
    return 0;
}

int st_pr_mat_cat_check(const char* material, const char* overhead, const char* labour, const char* outwork,
                        int* field) {
    const app_context_scope app("st", "st_pr_mat_cat", 10);
    const expense_code codes[] = {
        {material ? material : "", "inv_st_mat_exp", "mat_code"},
        {overhead ? overhead : "", "inv_st_ovr_exp", "over_code"},
        {labour ? labour : "", "inv_st_lab_exp", "lab_code"},
        {outwork ? outwork : "", "inv_st_out_exp", "out_code"},
    };
    const int failing = first_failing(codes, 4);
    if (failing < 0) return -1;
    fpopmsg(codes[failing].message, std::string(rtrim(codes[failing].code)));
    // Written only on failure; after a success the caller's variable is as it was.
    if (field) *field = getfieldno(codes[failing].field);
    return 0;
}
