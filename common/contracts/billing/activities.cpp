/*
 * Lets a user pick an activity number for a coverage group, then show, create, amend or erase the
 * row behind it. RBEnterActivityKey fills the activity field of the context and hands its open
 * form to RBEnterActivity, which calls RBDeleteActivity when F5 is pressed. Contract, group and
 * activity in the context form the key these last two read by, so they must be set before either
 * is called. Reads and writes go through one file slot. A successful write or erase is followed by
 * storing the key and renewing the maintenance lock.
 */
#include "common/contracts/billing/activities.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/contracts/billing/browses.h"
#include "common/contracts/billing/edit_texts.h"
#include "common/contracts/billing/form_helpers.h"
#include "common/contracts/billing/maint_locks.h"
#include "common/contracts/billing/record_init.h"
#include "common/contracts/billing/records.h"
#include "common/contracts/billing/usage_checks.h"
#include "common/contracts/billing/validators.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/narrative_codes.h"
#include "records/screen_helpers/screen_helpers.h"

namespace {

constexpr const char* kForm = "enter_activity";
constexpr const char* kActivityType = "040";
// Shared by read_activity and the FileOpen calls below. AErase is given a handle and no key, so
// the row it removes depends on the last read made through this same slot.
constexpr int kWriteSlot = 2;

std::string text_at(const char* row, int offset, int width) { return std::string(rtrim(field_text(row + offset, width))); }

std::string activity_key(const rb_maint_context* c) {
    return RBKey15_10_20(c->coverage_contract, c->coverage_group, c->activity);
}

// False means that no row was found for the context's key, which RBEnterActivity takes as the sign
// to create one.
bool read_activity(const rb_maint_context* c, char* row) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", activity_key(c).c_str());
    return FileRead(RB_ACTIVITY, kWriteSlot, 'D', 1, key, 0, row, 0) != 0;
}

// The description of the product in the first warehouse that stocks it;
// "" when the code is no product.
std::string product_description(const char* code) {
    constexpr int kStockFile = 8, kStockRow = 1734;
    const std::string product(rtrim(code ? code : ""));
    if (product.empty()) return "";
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-20.20s", product.c_str());
    std::string row(kStockRow + 1, '\0');
    // The exact key is tried first, then the next row in index order. That next row may belong to
    // another product, so the code at byte 2 is compared before the row is used.
    if (!FileRead(kStockFile, 1, 'D', 2, key, 0, row.data(), 0) &&
        !FileRead(kStockFile, 1, 'N', 2, key, 0, row.data(), 0))
        return "";
    if (text_at(row.data(), 2, 20) != product) return "";
    // The description is looked up by product and the first two characters of the row: product
    // "AB12" in a row starting "01" gives "AB12", sixteen blanks and "01".
    std::snprintf(key, sizeof key, "%-20.20s%.2s", product.c_str(), row.data());
    return std::string(rtrim(rb_stock_desc(key, 0)));
}

// The description a new activity is given: the product's, else the
// service's, else that of the activity code.
std::string proposed_description(const char* activity) {
    // Each source is trimmed before the test, so a description of blanks counts as none and the
    // next source is tried.
    std::string text = product_description(activity);
    if (text.empty()) text = rtrim(rb_service_text(activity, 0));
    if (text.empty()) text = rtrim(narr_code_desc(kActivityType, activity));
    char padded[41];
    // The result is exactly 40 characters, blank-padded. RBEnterActivity copies 41 bytes of it,
    // terminator included, so a shorter string here would make that copy run past its end.
    std::snprintf(padded, sizeof padded, "%-40.40s", text.c_str());
    return padded;
}

// Called after the erase has succeeded. The details come from the context, which still holds the
// key of the erased row.
void log_deletion(const rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    gettime();
    sysopen();
    useprint("system_log");
    printfld("activity_deleted", "coverage_contract", std::string(rtrim(c->coverage_contract)), "coverage_group",
             std::string(rtrim(c->coverage_group)), "activity_number", std::string(rtrim(c->activity)), "date",
             std::string(sysdate), "time", std::string(systime), "who", ch_getuser());
    endprint("system_log");
    sysclose();
}

// Releases the contract maintenance lock and takes it again. Called once a write or an erase has
// gone through, not after a failed one.
void relock(rb_maint_context* c) {
    RBContractMaintLock('U', c, -1);
    RBContractMaintLock('L', c, -1);
}

}  // namespace

bool RBActivityBrowse(char* code) {
    const app_context_scope app("rb", "system", 0);
    std::vector<std::string_view> choices = {"activity_browse"};
    const bool stock = syskey_yes("ST_INSTAL", "00") != 0;
    const bool orders = syskey_yes("OP_INSTAL", "00") != 0;
    if (stock) choices.insert(choices.end(), {"product_browse", "alpha_browse"});
    if (orders) choices.push_back("service_browse");
    std::string_view chosen = choices.front();
    // With neither stock nor orders installed the activity browse is the sole choice, and it runs
    // without a menu.
    if (choices.size() > 1) {
        const int choice = pcselbrw_list(choices);
        // The menu numbers its entries from 2. With all four on offer, 4 gives index 2,
        // "alpha_browse", and 5 gives "service_browse"; anything below 2 means nothing was chosen.
        if (choice < 2 || choice - 2 >= static_cast<int>(choices.size())) return false;
        chosen = choices[static_cast<size_t>(choice - 2)];
    }
    // The browses work on a copy, so the caller's code stays as it was when nothing is taken.
    char found[21] = {};
    std::snprintf(found, sizeof found, "%s", code ? code : "");
    bool taken = false;
    if (chosen == "activity_browse") {
        char narrative[21] = {};
        // Narrative codes are handled at 10 characters, so a longer activity number is cut before
        // it is used as the starting point.
        std::snprintf(narrative, 11, "%s", found);
        taken = RBNarrativeCode(narrative, kActivityType) != 0;
        if (taken) std::snprintf(found, sizeof found, "%s", std::string(rtrim(narrative)).c_str());
    } else if (chosen == "service_browse") {
        taken = RBServiceBrowse(found);
    } else {
        taken = RBStockBrowse(found, chosen == "alpha_browse" ? 3 : 2);
    }
    if (taken && code) std::snprintf(code, 21, "%s", found);
    return taken;
}

void RBEnterActivityKey(rb_maint_context* context) {
    if (context->group_read_only) {
        fpopmsg("cannot_add_activity");
        gotkey = fnkey = 1;
        return;
    }
    const app_context_scope app("rb", "system", 0);
    openform(kForm);
    RBShowKeyFields(kForm, context);
    // Entry starts from a blank number, whatever activity the context held before.
    std::memset(context->activity, 0, sizeof context->activity);
    for (;;) {
        fkeys(fnkey_prompt({"1", "2", "f9_accept"}));
        allowkey({1, 2, 9, 0});
        usefield(1, "activity_number", 0, field_ref(context->activity, sizeof context->activity), "S20");
        const int key = newget(1, 0);
        allowkey({0});
        if (key == 1) break;
        if (key == 2) {
            // The result can be ignored: the loop shows the field again, holding either the chosen
            // code or the text typed before.
            RBActivityBrowse(context->activity);
            continue;
        }
        if (rtrim(context->activity).empty()) {
            fpopmsg("activity_blank");
            continue;
        }
        // Because a form name is passed, RBEnterActivity leaves the form open and it is closed
        // here.
        RBEnterActivity(kForm, context);
        std::memset(context->activity, 0, sizeof context->activity);
        putfield(kForm, "activity_number", "");
        // Set after the activity screen returns, whether or not the user saved there, so the
        // caller asks for another number in both cases.
        gotkey = fnkey = 4;
        closform(kForm);
        return;
    }
    closform(kForm);
    gotkey = fnkey = 1;
}

void RBEnterActivity(const char* form, rb_maint_context* context) {
    const bool own_form = !form || !*form;
    const app_context_scope app("rb", "system", 0);
    const char* shown = own_form ? kForm : form;
    if (own_form) openform(kForm);
    RBShowKeyFields(shown, context);
    char row[RB_ACTIVITY_ROW + 1] = {};
    const bool is_new = !read_activity(context, row);
    if (is_new) {
        RBInitActivity(context->coverage_contract, context->coverage_group, context->activity, row, shown);
        const std::string description = proposed_description(context->activity);
        // Replaces the 40 characters at byte 46 and the terminator at byte 86.
        std::memcpy(row + 46, description.c_str(), 41);
    }
    rb_activity_texts texts{};
    RBActivityTexts(row, &texts);
    RBShowNotesFlag('A', shown, RB_ACTIVITY, kWriteSlot, row);
    const bool read_only = context->group_read_only != 0 || context->enquiry != 0;
    // Description and usage type are edited in local copies. The row itself changes after F9, so
    // abandoning the screen needs no undo.
    char description[41] = {}, usage_type[11] = {};
    std::snprintf(description, sizeof description, "%s", text_at(row, 46, 40).c_str());
    std::snprintf(usage_type, sizeof usage_type, "%s", text_at(row, 87, 10).c_str());
    int key = 0;
    double quantity = 0;
    for (;;) {
        usefield(1, "description", 0, field_ref(description, sizeof description), "S40");
        usefield(2, "usage_type", 0, field_ref(usage_type, sizeof usage_type), "S10");
        // The fields are set up again on each pass because the number format of the quantity
        // follows the usage type, which may just have been changed.
        usefield(3, "quantity", 0, field_ref(texts.quantity, sizeof texts.quantity), rb_utype_numfmt(usage_type));
        if (read_only) {
            fkeys(fnkey_prompt({"f1_abandon", NotesInUse() ? "f14_notes" : ""}));
            newput();
            allowkey({1, 14, 0});
            key = getkey();
            allowkey({0});
            if (key == 14) continue;
            break;
        }
        fkeys(fnkey_prompt({"f1_abandon", "2", "f9_accept", is_new ? "" : "5", NotesInUse() ? "f14_notes" : ""}));
        if (is_new)
            allowkey({1, 2, 9, 14, 0});
        else
            allowkey({1, 2, 5, 9, 14, 0});
        // Editing resumes in the current field. The checks below use this by setting fieldnum to
        // the field that failed.
        key = newget(fieldnum > 0 ? fieldnum : 1, 0);
        allowkey({0});
        if (key == 1 || context->stop) break;
        if (key == 2) {
            if (fieldnum == 2)
                RBUsageTypeBrowse(usage_type);
            else
                fpopmsg("no_browse");
            continue;
        }
        if (key == 5) {
            // The blank form name keeps the deletion from opening a form over this one. After a
            // deletion the loop ends with a key other than 9, so the erased row is not written
            // back.
            if (RBDeleteActivity("", context)) {
                key = 1;
                break;
            }
            continue;
        }
        if (key == 14) continue;
        // The usage type is checked before the quantity, since it decides how many decimals the
        // quantity may have. These checks run on every key that reaches them, and F9 leaves the
        // loop after both pass.
        if (!RBCheckUsageType(usage_type, RB_BLANK_OK)) {
            fieldnum = 2;
            continue;
        }
        if (!rb_valid_number(texts.quantity, &quantity, rb_utype_decimals(usage_type), RB_BLANK_OK | RB_ZERO_OK,
                             "quantity")) {
            fieldnum = 3;
            continue;
        }
        if (key == 9) break;
    }
    if (key == 9 && !read_only && !context->stop) {
        std::snprintf(row + 46, 41, "%-40.40s", description);
        std::snprintf(row + 87, 11, "%-10.10s", usage_type);
        // The quantity is stored as a binary double. Byte 98 is not a multiple of eight, so it is
        // copied bytewise rather than assigned through a pointer.
        std::memcpy(row + 98, &quantity, sizeof quantity);
        const int handle = FileOpen(RB_ACTIVITY, kWriteSlot);
        // The choice rests on the read made when the screen opened: no row then means a new
        // record, otherwise a rewrite.
        const int status = is_new ? AWrite(handle, row, RB_ACTIVITY_ROW, 0) : ARewrite(handle, row, RB_ACTIVITY_ROW, 0);
        if (status < 0) {
            fpopmsg("rb_write_failed", "rbact.m", errcode);
        } else {
            char stored[RECORD_KEY_MAX + 1];
            std::snprintf(stored, sizeof stored, "%s", activity_key(context).c_str());
            RBACKeyStore(stored, 'S', is_new ? 1 : 0, nullptr);
            relock(context);
        }
    }
    // Blanks the description on a form that the caller keeps open.
    putfield(shown, "description", "");
    if (own_form) closform(kForm);
}

int RBDeleteActivity(const char* form, rb_maint_context* context) {
    const bool with_form = form && *form;
    char row[RB_ACTIVITY_ROW + 1] = {};
    if (with_form) {
        openform(form);
        RBShowKeyFields(form, context);
        if (read_activity(context, row)) {
            putfield(form, "description", text_at(row, 46, 40));
            putfield(form, "usage_type", text_at(row, 87, 10));
        }
        putfield(form, "activity_number", std::string(rtrim(context->activity)));
    }
    int deleted = 0;
    const int handle = FileOpen(RB_ACTIVITY, kWriteSlot);
    if (AConfirmErase(handle, 0, 0)) {
        // The row is read again after the user confirms, both because it may have vanished while
        // the question was open and to place the slot on it for AErase.
        if (!read_activity(context, row)) {
            fpopmsg("record_gone");
        } else {
            pop_a(fmsg("deleting_activity"));
            if (AErase(handle) < 0) {
                fpopmsg("rb_delete_failed", "rbact.m", errcode);
            } else {
                relock(context);
                char stored[RECORD_KEY_MAX + 1];
                std::snprintf(stored, sizeof stored, "%s", activity_key(context).c_str());
                RBACKeyStore(stored, 'S', 0, nullptr);
                log_deletion(context);
                deleted = 1;
            }
        }
    }
    if (with_form) closform(form);
    return deleted;
}
