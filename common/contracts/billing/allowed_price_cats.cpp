/*
 * Keeps the list of price categories that a coverage group allows, and answers whether a given one
 * is on it. RBAddAllowedPriceCat asks for a code, has RBCheckPriceCatAllowed test it, and passes
 * its form on to RBEnterAllowedPriceCat, which shows, creates or amends the row and can call
 * RBDeleteAllowedPriceCat. The context carries the key, and also the description that the check
 * leaves for a new row, so the check must run before a new row is entered. Deletion is refused
 * while a charge or covered equipment of the group still uses the category.
 */
#include "common/contracts/billing/allowed_price_cats.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/contracts/billing/browses.h"
#include "common/contracts/billing/charge_enquiry.h"
#include "common/contracts/billing/coverage_use.h"
#include "common/contracts/billing/form_helpers.h"
#include "common/contracts/billing/maint_locks.h"
#include "common/contracts/billing/record_init.h"
#include "common/contracts/billing/records.h"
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
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"

namespace {

constexpr const char* kForm = "enter_allowed_pc";
constexpr const char* kCategoryType = "032";
// The reads in read_allowed and the handles used to write and erase share this slot. AErase
// receives no key, so it relies on the row last read here.
constexpr int kWriteSlot = 2;

std::string text_at(const char* row, int offset, int width) { return std::string(rtrim(field_text(row + offset, width))); }

// The key is 15 + 10 + 10 = 35 characters, with the category at byte 25 of the row. The
// description follows at byte 36.
std::string allowed_key(const rb_maint_context* c) {
    return RBKey15_10_10(c->coverage_contract, c->coverage_group, c->price_cat);
}

bool read_allowed(const rb_maint_context* c, char* row) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", allowed_key(c).c_str());
    return FileRead(RB_ALLOWED_PRICE_CAT, kWriteSlot, 'D', 1, key, 0, row, 0) != 0;
}

// True for a read-only group or when the context is in enquiry mode. Adding is refused then, and
// the entry screen offers neither F9 nor F5.
bool show_only(const rb_maint_context* c) { return c->group_read_only != 0 || c->enquiry != 0; }

void relock(rb_maint_context* c) {
    RBContractMaintLock('U', c, -1);
    RBContractMaintLock('L', c, -1);
}

// Covered equipment of a contract on the group with the category.
bool equipment_uses(const std::string& contract, const char* group, const std::string& category) {
    char row[RB_EQUIPMENT_ROW + 1] = {};
    int first = 1;
    while (RBNextCoveredEquipByGroup(1, contract.c_str(), "", group, row, &first))
        if (text_at(row, 62, 10) == category) {
            first = 1;
            return true;
        }
    return false;
}

// The charge of the group that uses the category: as its own or through
// price categories of that code. "" when none does.
std::string charge_using(const rb_maint_context* c, const std::string& category) {
    char row[RB_CHARGE_ROW + 1] = {};
    int first = 1;
    while (RBNextCharge(1, c->coverage_contract, c->coverage_group, row, &first)) {
        const std::string charge = text_at(row, 25, 10);
        // The charge's own category at byte 184 is compared first, and the count of its price
        // categories is made when that differs.
        if (text_at(row, 184, 10) == category ||
            RBCountPriceCats('N', c->coverage_contract, c->coverage_group, charge.c_str(), category.c_str()) > 0) {
            first = 1;
            return charge;
        }
    }
    return "";
}

// Written once the row has been erased, from the key fields that are still in the context.
void log_deletion(const rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    gettime();
    sysopen();
    useprint("system_log_2");
    printfld("allowed_cat_deleted", "coverage_contract", std::string(rtrim(c->coverage_contract)), "coverage_group",
             std::string(rtrim(c->coverage_group)), "price_category", std::string(rtrim(c->price_cat)), "date",
             std::string(sysdate), "time", std::string(systime), "who", ch_getuser());
    endprint("system_log_2");
    sysclose();
}

}  // namespace

int RBCheckPriceCatAllowed(rb_maint_context* context, int adding) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", allowed_key(context).c_str());
    // A category already on the list is accepted without looking at the narrative codes, and
    // price_cat_description is left as it was.
    if (FileFindKey(RB_ALLOWED_PRICE_CAT, 1, 'D', 1, key)) return 1;
    const std::string category(rtrim(context->price_cat));
    // Zero has two meanings: a refusal when not adding, but a valid code that is not yet on the
    // list when adding. Callers must therefore compare with the exact value instead of testing for
    // true or false.
    if (!adding) {
        fpopmsg("category_not_allowed", category);
        return 0;
    }
    // Here -1 from narr_code_check means that the code exists, whereas -1 from this function means
    // that it does not.
    if (narr_code_check(kCategoryType, context->price_cat, 0, 0) != -1) {
        fpopmsg("category_not_defined", category);
        return -1;
    }
    // Padded to 40 characters and kept in the context, from where RBEnterAllowedPriceCat takes it
    // for a new row.
    std::snprintf(context->price_cat_description, sizeof context->price_cat_description, "%-*.*s", 40, 40,
                  narr_code_desc(kCategoryType, context->price_cat));
    return 0;
}

void RBAddAllowedPriceCat(rb_maint_context* context) {
    if (show_only(context)) {
        fpopmsg("cannot_add_allowedpc");
        gotkey = fnkey = 1;
        return;
    }
    const app_context_scope app("rb", "system", 0);
    openform(kForm);
    RBShowKeyFields(kForm, context);
    std::memset(context->price_cat, 0, sizeof context->price_cat);
    for (;;) {
        fkeys(fnkey_prompt({"f1_abandon", "2", "f9_accept"}));
        allowkey({1, 2, 9, 0});
        usefield(1, "price_category", 0, field_ref(context->price_cat, sizeof context->price_cat), "U10");
        int key = newget(1, 0);
        allowkey({0});
        if (key == 1) break;
        if (key == 2) {
            // RBNarrativeCode gives -1 when a code was taken. The choice is then treated as F9, so
            // the user need not confirm it a second time.
            if (RBNarrativeCode(context->price_cat, kCategoryType) != -1) continue;
            key = 9;
        }
        if (key != 9) continue;
        if (rtrim(context->price_cat).empty()) {
            fpopmsg("price_cat_blank");
            continue;
        }
        // Zero and 1 both go on. The entry screen finds out for itself whether the row is new, so
        // a category already listed is opened for amendment.
        if (RBCheckPriceCatAllowed(context, 1) == -1) continue;
        RBEnterAllowedPriceCat(kForm, context);
        std::memset(context->price_cat, 0, sizeof context->price_cat);
        // One category is handled per call; the loop repeats just for browsing, blank input and
        // codes that are not defined.
        break;
    }
    closform(kForm);
}

void RBEnterAllowedPriceCat(const char* form, rb_maint_context* context) {
    const bool own_form = !form || !*form;
    const app_context_scope app("rb", "system", 0);
    const char* shown = own_form ? kForm : form;
    if (own_form) openform(kForm);
    RBShowKeyFields(shown, context);
    char row[RB_ALLOWED_PRICE_CAT_ROW + 1] = {};
    const bool is_new = !read_allowed(context, row);
    if (is_new) {
        RBInitAllowedPriceCat(context->coverage_contract, context->coverage_group, context->price_cat, row);
        // Relies on RBCheckPriceCatAllowed having run with adding set for this same category.
        // Otherwise the context could still hold the description of another one.
        std::snprintf(row + 36, 41, "%s", context->price_cat_description);
    }
    RBShowNotesFlag('A', shown, RB_ALLOWED_PRICE_CAT, kWriteSlot, row);
    // Edited apart from the row, which takes the new text after F9.
    char description[41] = {};
    std::snprintf(description, sizeof description, "%s", text_at(row, 36, 40).c_str());
    const bool read_only = show_only(context);
    int key = 0;
    for (;;) {
        usefield(1, "description", 0, field_ref(description, sizeof description), "S40");
        // F12 is shown when the context allows actuals, and the test on key 12 below repeats that
        // condition.
        const char* actuals = context->show_actuals ? "f12_show_actuals" : "";
        const char* notes = NotesInUse() ? "f14_notes" : "";
        if (read_only) {
            fkeys(fnkey_prompt({"f1_abandon", actuals, notes}));
            newput();
            allowkey({1, 12, 14, 0});
            key = getkey();
        } else {
            fkeys(fnkey_prompt({"f1_abandon", "f9_accept", is_new ? "" : "5"}), fnkey_prompt({actuals, notes}));
            if (is_new)
                allowkey({1, 9, 12, 14, 0});
            else
                allowkey({1, 5, 9, 12, 14, 0});
            key = newget(1, 0);
        }
        allowkey({0});
        if (key == 12 && context->show_actuals) {
            // The enquiry is given the context's contract, not its coverage contract, together
            // with the group and the category.
            RBChargeEnquiry(1, 0, nullptr, "A", "C", "", context->contract, "", context->coverage_group, "",
                            context->price_cat, "", "");
            continue;
        }
        if (key == 14) continue;
        if (key == 5 && !read_only && !is_new) {
            // A deletion leaves the loop with key 5, so the write below is skipped. When the row
            // was kept, the lock is renewed and editing goes on.
            if (RBDeleteAllowedPriceCat("", context)) break;
            relock(context);
            continue;
        }
        if (key == 1 || key == 9 || context->stop) break;
        // A read-only screen closes on any key not handled above, while an editable one goes round
        // again.
        if (read_only) break;
    }
    if (key == 9 && !read_only && !context->stop) {
        std::snprintf(row + 36, 41, "%-40.40s", description);
        const int handle = FileOpen(RB_ALLOWED_PRICE_CAT, kWriteSlot);
        const int status =
            is_new ? AWrite(handle, row, RB_ALLOWED_PRICE_CAT_ROW, 0) : ARewrite(handle, row, RB_ALLOWED_PRICE_CAT_ROW, 0);
        if (status < 0) {
            fpopmsg("rb_write_failed", "rballpc.m", errcode);
        } else {
            char stored[RECORD_KEY_MAX + 1];
            std::snprintf(stored, sizeof stored, "%s", allowed_key(context).c_str());
            // The third argument is 1 for a new row and 0 for an amended one.
            // RBDeleteAllowedPriceCat passes 0 as well.
            RBAPKeyStore(stored, 'S', is_new ? 1 : 0, nullptr);
            relock(context);
        }
    }
    putfield(shown, "description", "");
    if (own_form) closform(kForm);
}

int RBDeleteAllowedPriceCat(const char* form, rb_maint_context* context) {
    const bool with_form = form && *form;
    char row[RB_ALLOWED_PRICE_CAT_ROW + 1] = {};
    if (with_form) {
        openform(form);
        RBShowKeyFields(form, context);
        if (read_allowed(context, row)) putfield(form, "description", text_at(row, 36, 40));
    }
    int deleted = 0;
    const int handle = FileOpen(RB_ALLOWED_PRICE_CAT, kWriteSlot);
    const std::string category(rtrim(context->price_cat));
    if (AConfirmErase(handle, 0, 0)) {
        std::string blocking_contract;
        std::string charge;
        // Starts as true, so the erase is reached just by the two branches that find no use of the
        // category.
        bool refused = true;
        if (!read_allowed(context, row)) {
            fpopmsg("record_gone");
        } else if (!(charge = charge_using(context, category)).empty()) {
            fpopmsg("charge_uses_pc", charge);
        } else if (!rtrim(context->coverage_contract).empty()) {
            // A group that belongs to one coverage contract needs a search of that contract's
            // equipment alone.
            if (equipment_uses(std::string(rtrim(context->coverage_contract)), context->coverage_group, category))
                fpopmsg("nd_price_cat_used");
            else
                refused = false;
        } else {
            char link[RB_CONTRACT_COVERAGE_ROW + 1] = {};
            int first = 1;
            // Without a coverage contract, the group may be used by several contracts. Their links
            // are followed one by one until equipment with the category turns up. A link with text
            // at byte 26 is passed over; the others give their contract from byte 0.
            while (blocking_contract.empty() && RBNextCoverageUse(1, context->coverage_group, link, &first)) {
                if (!text_at(link, 26, 15).empty()) continue;
                const std::string contract = text_at(link, 0, 15);
                if (equipment_uses(contract, context->coverage_group, category)) blocking_contract = contract;
            }
            if (!blocking_contract.empty())
                fpopmsg("nd_price_cat_used_2", blocking_contract);
            else
                refused = false;
        }
        // The row is read once more after the searches, so that it is known to exist still and is
        // the last one read through the slot when AErase runs.
        if (!refused && read_allowed(context, row)) {
            pop_a(fmsg("deleting_price_cat"));
            if (AErase(handle) < 0) {
                fpopmsg("rb_delete_failed", "rballpc.m", errcode);
            } else {
                char stored[RECORD_KEY_MAX + 1];
                std::snprintf(stored, sizeof stored, "%s", allowed_key(context).c_str());
                RBAPKeyStore(stored, 'S', 0, nullptr);
                relock(context);
                log_deletion(context);
                deleted = 1;
            }
        }
    }
    if (with_form) closform(form);
    return deleted;
}

int RBPriceCatBrowse(const char* coverage_contract, const char* group, char* category) {
    char row[RB_ALLOWED_PRICE_CAT_ROW + 1] = {};
    char key[RECORD_KEY_MAX + 1];
    // The browse opens at the given category, or at the start of the group's list when there is
    // none.
    std::snprintf(key, sizeof key, "%s", RBKey15_10_10(coverage_contract, group, category ? category : ""));
    const std::string from = RBKey15_10_10(coverage_contract, group, "");
    // The upper limit is the group's key followed by ten high characters, the width of a category,
    // so that it sorts after the group's codes and before the next group.
    const std::string to = std::string(RBKey15_10(coverage_contract, group)) + std::string(10, HighChar());
    brformat(1, fmsg("price_category"), BR_TEXT, 10, 25);
    brformat(2, fmsg("description"), BR_TEXT, 40, 36);
    brrange(from.c_str(), to.c_str());
    if (browse(2, FileOpen(RB_ALLOWED_PRICE_CAT, 3), key, 36, 1, row, RB_ALLOWED_PRICE_CAT_ROW) != 9) return 0;
    // With no buffer for the category the browse still runs and still reports -1 when a line is
    // taken.
    if (category) std::snprintf(category, 11, "%s", text_at(row, 25, 10).c_str());
    return -1;
}
