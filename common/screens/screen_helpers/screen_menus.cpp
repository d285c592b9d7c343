#include "common/screens/screen_helpers/screen_menus.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/record_services.h"
#include "tables/purchase_users.h"

namespace {

constexpr int FILE_POUSER = 26;

}  // namespace

int batch_type_menu(char* out) {
    static const char* const entries[] = {"invoices", "cash", "journals", "refunds", "reg_invoices"};
    static char texts[5][31];
    setapp("sy", "batch_type", 10);
    openform("main");
    for (int i = 0; i < 5; ++i) {
        field_set(texts[i], std::string_view(fmsg(entries[i])).substr(0, 30));
        usefield(i + 1, "type", i + 1, texts[i], "S23");
    }
    newput();
    if (intphase_check()) {
        keys_allow_only({1, 9, 10});
        fkeys(fmsg("bat_enq_plus_print"));
    } else {
        keys_allow_only({1, 9});
        fkeys(fnkey_prompt({"1", "9"}));
    }
    keys_apply();
    const int key = menu(5, 1, 0);
    std::snprintf(out, 2, "%d", fieldnum >= 1 && fieldnum <= 5 ? fieldnum : 1);
    return key;
}

int interest_list_code_format(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%-3.3s", row ? row : "");
    return 0;
}

bool interest_list_browse(char* code, int handle) {
    char row[256] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.3s", code ? code : "");
    BrTitle(fmsg("interest_lists"));
    BrFormat(1, fmsg("interest_list"), BR_TEXT, 11, 0, nullptr);
    brfmtfld(1, interest_list_code_format);
    BrNodupl(3);
    if (browse(1, handle, key, 3, 1, row, sizeof row) != 9) return false;
    std::snprintf(code, 4, "%.3s", row);
    return true;
}

int pop_users_browse(char* user) {
    saveapp();
    setapp("sy", "browse_pop_users", 0);
    pouser_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.8s", user ? user : "");
    BrTitle(fmsg("pop_users"));
    BrFormat(1, fmsg("user_id"), BR_TEXT, 8, 0, row.user_id);
    BrFormat(2, fmsg("users_name"), BR_TEXT, 20, 0, row.users_name);
    BrFormat(3, fmsg("manager"), BR_TEXT, 8, 0, row.manager);
    BrFormat(4, fmsg("budget_manager"), BR_TEXT, 8, 0, row.budget_manager);
    BrFormat(5, fmsg("final_authoriser"), BR_TEXT, 8, 0, row.final_authoriser);
    BrFormat(6, fmsg("department"), BR_TEXT, 10, 0, row.department);
    BrFormat(7, fmsg("phone_number"), BR_TEXT, 20, 0, row.phone_number);
    const bool chosen = browse(7, FileOpen(FILE_POUSER, 3), key, 8, 1, &row, sizeof row) == 9;
    if (chosen) field_set(user, 9, field_text(row.user_id, sizeof row.user_id));
    restapp();
    return chosen ? -1 : 0;
}
