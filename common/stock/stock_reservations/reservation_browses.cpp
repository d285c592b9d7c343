// The browses of the reservation screens, the project authority and the
// project prompt of a receipt.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_reservations/reservation_screen_support.h"
#include "common/stock/stock_reservations/reservation_screens.h"
#include "common/stock/stock_reservations/reservation_tables.h"
#include "common/stock/stock_reservations/reservations.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/services/dir_table.h"
#include "records/services/using.h"
#include "tables/projects.h"
#include "tables/stock_queue.h"

namespace {

constexpr long PROJECT_STOCK_AUTHORITY = 131072;  // bit 17 of the project authority flags

// Holds the one check that the functions here share; it is null until
// st_resv_set_project_authority sets it.
pr_auth_check_fn& authority_check() {
    static pr_auth_check_fn fn = nullptr;
    return fn;
}

// An item that the check answers with anything but ST_RESV_OK gives 0 and is left out of the stock
// browse.
int queue_item_filter(const char* row) {
    return st_resv_item_check(*reinterpret_cast<const stock_row*>(row)) == ST_RESV_OK ? 1 : 0;
}

}  // namespace

// Setting a null check makes st_resv_project_authorised answer 0 for every project while DA0555 is
// in use.
void st_resv_set_project_authority(pr_auth_check_fn fn) { hook_note("st_resv_set_project_authority", static_cast<bool>(fn)); authority_check() = fn; }

// Answers -1 for yes and 0 for no. Without DA0555 the answer is yes whatever the project, and the
// check is not asked.
int st_resv_project_authorised(const char* project) {
    if (!using_da0555()) return -1;
    // Without the projects module's check no project can be shown to be
    // open to this user.
    const pr_auth_check_fn check = authority_check();
    if (!check) return 0;
    // Flags of 131072 + 1 contain the bit and give -1; flags of 65536 lack it and give 0.
    return (check(project ? project : "") & PROJECT_STOCK_AUTHORITY) ? -1 : 0;
}

int st_resv_stock_browse(char* stock_key) {
    app_context_scope app("st", "st_reserve_stock", 6);
    dir_table stock("STFILESDD", "stock.m", 0, 0);
    if (!stock.ok()) return 1;
    static stock_row row;
    // The row is static and still holds the record of the last call, so it is zeroed before use.
    std::memset(&row, 0, sizeof row);
    char key[RESV_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%s", stock_key ? stock_key : "");
    BrTitle(fmsg("br_stock_title"));
    // Offset 0 with width 23 shows warehouse and product as one column: the 22-character key and
    // its terminator.
    brformat(1, fmsg("br_stock_code"), BR_TEXT, 23, 0);
    brformat(2, fmsg("br_stock_desc"), BR_TEXT, 21, offsetof(stock_row, description));
    brformat(3, fmsg("br_stock_alpha"), BR_TEXT, 11, offsetof(stock_row, alpha_code));
    brformat(4, fmsg("br_stock_unit"), BR_TEXT, 11, offsetof(stock_row, unit_code));
    BrSelrec(queue_item_filter);
    const int key_pressed = browse(4, stock.handle, key, RESV_STOCK_KEY, 1, &row, sizeof row);
    // The caller's key changes on key 9 alone, and its buffer must hold RESV_STOCK_KEY + 1 bytes.
    if (key_pressed == 9 && stock_key) std::snprintf(stock_key, RESV_STOCK_KEY + 1, "%s", std::string(stock_row_key(row)).c_str());
    return key_pressed;
}

// The first argument comes in as a stock key and on key 9 goes out as a layer key, so its buffer
// must have room for RESV_LAYER_KEY + 1 bytes; batch needs 12.
int st_resv_batch_browse(char* layer_key, char* batch, int decimals) {
    app_context_scope app("st", "st_reserve_stock", 6);
    dir_table queue("STFILESDD", "stque.m", 0, 0);
    if (!queue.ok()) return 1;
    static stque_row row;
    std::memset(&row, 0, sizeof row);
    const std::string item = resv_pad(layer_key, RESV_STOCK_KEY);
    char key[RESV_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%s", item.c_str());
    // A tilde sorts after letters and digits in ASCII, so the range runs from the bare item key to
    // the end of that item's layers.
    const std::string to = item + "~~~~~~";
    BrTitle(fmsg("br_stock_title"));
    brformat(1, fmsg("br_batch_key"), BR_TEXT, 29, 0);
    brformat(2, fmsg("br_batch"), BR_TEXT, 11, offsetof(stque_row, batch_number));
    brformat(3, fmsg("br_free"), BR_NUMBER, 8, offsetof(stque_row, free_quantity), decimals, 8);
    brrange(item.c_str(), to.c_str());
    const int key_pressed = browse(3, queue.handle, key, RESV_LAYER_KEY, 1, &row, sizeof row);
    if (key_pressed == 9) {
        if (layer_key) std::snprintf(layer_key, RESV_LAYER_KEY + 1, "%.28s", row.stock_key);
        if (batch) std::snprintf(batch, 12, "%s", std::string(field_text(row.batch_number)).c_str());
    }
    return key_pressed;
}

int st_resv_project_browse(char* project) {
    app_context_scope app("st", "st_reserve_stock", 6);
    dir_table projects("PRFILESDD", "prpj.m", 0, 0);
    if (!projects.ok()) return 1;
    static prpj_row row;
    std::memset(&row, 0, sizeof row);
    char key[RESV_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%s", project ? project : "");
    BrTitle(fmsg("br_proj_title"));
    brformat(1, fmsg("br_proj_code"), BR_TEXT, 20, 0);
    brformat(2, fmsg("br_proj_desc"), BR_TEXT, 40, offsetof(prpj_row, description));
    const int key_pressed = browse(2, projects.handle, key, RESV_PROJECT, 1, &row, sizeof row);
    if (key_pressed == 9 && project)
        std::snprintf(project, RESV_PROJECT + 1, "%s", std::string(rtrim(field_text(row.prpjkey_string))).c_str());
    return key_pressed;
}

void st_resv_project_prompt(char* project, const char* form) {
    // Under DA0555 a project that is filled in and open to the user passes without a question; in
    // other cases the form comes up.
    if (using_da0555() && !rtrim(field_text(project, RESV_PROJECT)).empty() && st_resv_project_authorised(project))
        return;
    if (openform(form ? form : "") != 0) return;
    // The field edits this copy. If the form does not open, the return above leaves the caller's
    // project as it was.
    char code[RESV_PROJECT + 1] = {};
    std::snprintf(code, sizeof code, "%s", project);
    for (;;) {
        allowkey({1, 2, 9, 0});
        {
            // The inner braces end this context before the field is read.
            app_context_scope app("st", "st_reserve_stock", 6);
            resv_keys({"f1_exit", "f2_browse", "f9_accept"});
        }
        usefield(1, "project_code", 0, code);
        newget(1);
        if (fnkey == 1) break;
        if (fnkey == 2) {
            // The browse writes the chosen code into the field's buffer, and the loop goes round,
            // so the choice still needs F9 and its checks.
            st_resv_project_browse(code);
            continue;
        }
        if (fnkey != 9) continue;
        // A blank code is accepted as no project, before the lookup could report it as unknown.
        if (rtrim(code).empty()) break;
        app_context_scope app("st", "st_reserve_stock", 6);
        bool found = false;
        // Existence is checked before authority, so an unknown code gets its own message. After
        // either failure the loop returns to the field with the code still in it.
        resv_project_description(code, &found);
        if (!found) fpopmsg("bad_projcode", rtrim(code));
        else if (!st_resv_project_authorised(code)) fpopmsg("proj_not_auth", rtrim(code));
        else break;
    }
    std::snprintf(project, RESV_PROJECT + 1, "%s", code);
    allowkey({0});
    closform(form ? form : "");
}
