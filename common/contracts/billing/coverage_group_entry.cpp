/*
 * Takes one coverage group through its entry form, from lock to save, then through the lists of
 * its charges, activities and allowed price categories, and also copies and deletes groups.
 * RBEnterCoverageGroup passes a single group_entry through begin, read, a loop of bind and key,
 * save and end. The form is bound to fields of that struct, so they have to be stored back into
 * the rows before a check or a write. Keys, rows, locks and the stop flag live in the
 * rb_maint_context that these steps share. Within a contract a second row, the link, ties the
 * contract to the group and is saved after it.
 */
#include "common/contracts/billing/coverage_group_entry.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/contracts/billing/activities.h"
#include "common/contracts/billing/allowed_price_cats.h"
#include "common/contracts/billing/browses.h"
#include "common/contracts/billing/charge_enquiry.h"
#include "common/contracts/billing/charges.h"
#include "common/contracts/billing/contract_coverage.h"
#include "common/contracts/billing/coverage_group_browse.h"
#include "common/contracts/billing/coverage_use.h"
#include "common/contracts/billing/edit_texts.h"
#include "common/contracts/billing/explosion_tree.h"
#include "common/contracts/billing/form_helpers.h"
#include "common/contracts/billing/maint_locks.h"
#include "common/contracts/billing/price_categories.h"
#include "common/contracts/billing/record_init.h"
#include "common/contracts/billing/records.h"
#include "common/contracts/billing/row_erase.h"
#include "common/contracts/billing/row_fields.h"
#include "common/contracts/billing/usage_checks.h"
#include "common/contracts/billing/validators.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/tables/generic.h"

namespace {

constexpr const char* kGroupForm = "enter_coverage_group";
constexpr const char* kMixForm = "enter_cg_mix";
constexpr const char* kActivitiesForm = "explode_activities";
constexpr const char* kAllowedForm = "explode_allowed_pcs";
// The rows under edit are read, written and rewritten through this slot, while the lookups of the
// copy form use slot 1.
constexpr int kWriteSlot = 2;

// Offsets of rbcovgp.m and rbcontc.m.
constexpr int kDescription = 26, kEffectiveFrom = 67, kEffectiveTo = 71, kAvailableFrom = 75, kAvailableTo = 79,
              kCurrency = 83, kShortDescription = 87;
// kLinkFrom and kLinkTo are neighbouring four-byte days, just like kEffectiveFrom and kEffectiveTo
// in the group row; group_save copies both pairs in one go and depends on that.
constexpr int kLinkOwner = 26, kLinkFrom = 42, kLinkTo = 46, kLinkMaximum = 50, kLinkType = 58, kLinkInd = 69;
constexpr int kContractCurrency = 404;

// A null pointer counts as blank, as does text of spaces.
bool blank(const char* text) { return trim(text ? text : "").empty(); }

// Called once a save or a copy has written the group. Both can change coverage_contract in the
// context, and a save can change coverage_group as well, so the locks are let go and taken again
// under the current keys.
void relock(rb_maint_context* c) {
    RBContractMaintLock('U', c, -1);
    RBContractMaintLock('L', c, -1);
}

std::string contract_currency(const rb_maint_context* c) { return rb_text(c->contract_row, kContractCurrency, 3); }

bool read_row(int file, const std::string& key, int slot, char* row) {
    // The key goes into a buffer of the maximum key size because FileRead is handed a writable
    // one. row has to hold the whole record and one byte more.
    char k[RECORD_KEY_MAX + 1];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    return FileRead(file, slot, 'D', 1, k, 0, row, 0) != 0;
}

// The contract whose link takes the group (coverage contract and code)
// on; "" when none does.
std::string contract_taking(const char* coverage_contract, const char* group) {
    char link[RB_CONTRACT_COVERAGE_ROW + 1] = {};
    for (int first = 1; RBNextCoverageUse(1, group, link, &first);) {
        if (!rb_same_code(rb_text(link, 15, 10).c_str(), group)) continue;
        // A code alone does not name a group: G5 can exist under K1 and again under K2. A link
        // counts only if its owner matches too; a blank owner stands for the shared group.
        if (rb_same_code(rb_text(link, kLinkOwner, 15).c_str(), coverage_contract)) {
            first = 1;
            return rb_text(link, 0, 15);
        }
    }
    return "";
}

// The charges form that goes with an entry form.
const char* charges_form_for(const std::string& form) {
    // With a std::string on the left these compare the text of the names, not pointers. A form
    // that is neither of the two gets the last charges form.
    if (form == kGroupForm) return "explode_charges3";
    if (form == kMixForm) return "explode_charges";
    return "explode_charges2";
}

// The code is taken from the context, so this has to run while coverage_group still names the
// deleted group.
void log_deletion(const rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    gettime();
    sysopen();
    useprint("system_log");
    printfld("cg_deleted", "coverage_group", std::string(rtrim(c->coverage_group)), "date", std::string(sysdate),
             "time", std::string(systime), "who", ch_getuser());
    endprint("system_log");
    sysclose();
}

// A new group's code is taken: another code is asked on form
// "another_cov_group". false when the clerk gave up.
bool another_group_code(rb_maint_context* c) {
    openform("another_cov_group");
    char code[11] = {};
    bool taken = false;
    for (;;) {
        fkeys(fnkey_prompt({"f1_abandon", "f9_accept"}));
        allowkey({1, 9, 0});
        usefield(1, "coverage_group", 0, field_ref(code, sizeof code), "U10");
        const int key = newget(1, 0);
        allowkey({0});
        if (key == 1) break;
        // A blank code is asked for again whatever key was pressed; F1, tested before, is the way
        // out without a code.
        if (blank(code)) continue;
        char key_text[RECORD_KEY_MAX + 1];
        std::snprintf(key_text, sizeof key_text, "%s", RBKey15_10(c->coverage_contract, code));
        // The code has to be free under the same coverage contract, not everywhere. This is an
        // early check: if the write still meets a duplicate, group_write calls this form again.
        if (FileFindKey(RB_COVERAGE_GROUP, 1, 'D', 1, key_text)) {
            fpopmsg("coverage_group_used", std::string(rtrim(code)));
            continue;
        }
        std::snprintf(c->coverage_group, sizeof c->coverage_group, "%s", std::string(rtrim(code)).c_str());
        taken = true;
        break;
    }
    closform("another_cov_group");
    return taken;
}

// A group made by this entry and left without a charge: nothing of it is
// kept, neither the group nor the contract's link to it. True when it is
// gone.
bool drop_new_group(rb_maint_context* c, bool in_contract) {
    // The link is keyed by the contract that uses the group, the group by the contract that owns
    // it. For a shared group made in K1 these are K1 and blank.
    const std::string link = RBKey15_10(c->contract, c->coverage_group);
    dbi_transaction transaction;
    // A negative answer is the failure, so zero or more lets the deletion go on. The link goes
    // first, then the group; the transaction makes both disappear or neither.
    bool ok = !in_contract || RBEraseExact(RB_CONTRACT_COVERAGE, link.c_str(), "rbcontc.m", 1) >= 0;
    // Passing a file other than RB_COVERAGE_GROUP makes the routine look for the group first and
    // count a missing one as done.
    if (ok) ok = RBDeleteCoverageGroup(RB_CONTRACT_COVERAGE, c->coverage_contract, c->coverage_group);
    if (!ok || transaction.commit() < 0) {
        transaction.abort();
        return false;
    }
    // The key store is told after the commit, so an erase that was rolled back leaves it
    // unchanged.
    if (in_contract) {
        char stored[RECORD_KEY_MAX + 1];
        std::snprintf(stored, sizeof stored, "%s", link.c_str());
        RBCCKeyStore(stored, 'S', 0, nullptr);
    }
    fpopmsg("group_not_kept", std::string(rtrim(c->coverage_group)));
    return true;
}

}  // namespace

// Answers -1 when the checks pass, otherwise the number of the field at fault, which group_key
// uses to place the cursor. The first failure ends the checks, so the clerk sees one message at a
// time.
int RBValidateCoverageGroup(int is_new, rb_maint_context* c, const char* row, const char* indicator,
                            const char* link_row, const char* usage_text) {
    const bool in_contract = !blank(c->contract);
    // The P or S is asked for only while the owner is undecided: a new group, entered in a
    // contract, with no coverage contract yet. A missing indicator is then checked as a space.
    const bool asks_indicator = is_new && in_contract && blank(c->coverage_contract);
    if (asks_indicator && !rb_valid_char("PS", indicator && *indicator ? *indicator : ' ', "private_shared_label", 0))
        return RB_CG_PRIVATE_SHARED;
    if (!chk_date_range(rb_day(row, kEffectiveFrom), rb_day(row, kEffectiveTo), "", "", nullptr, 0))
        return RB_CG_EFFECTIVE_TO;
    if (!chk_date_range(rb_day(row, kAvailableFrom), rb_day(row, kAvailableTo), "", "", nullptr, 0))
        return RB_CG_AVAILABLE_TO;
    const std::string currency = rb_text(row, kCurrency, 3);
    // Here -1 is the good answer, as it is from RBCheckMaxUsage below. A blank currency is not
    // looked up.
    if (!currency.empty() && currency_load(currency.c_str()) != -1) {
        fpopmsg("currency_invalid", currency);
        return RB_CG_CURRENCY;
    }
    if (!in_contract) return -1;
    const std::string own_currency = contract_currency(c);
    // A contract without a currency accepts any group. One in EUR refuses a USD group and also a
    // group whose currency is blank.
    if (!own_currency.empty() && own_currency != currency) {
        fpopmsg("diff_contract_curr", own_currency);
        return RB_CG_CURRENCY;
    }
    if (link_row) {
        double maximum = 0;
        // The number is discarded here; group_save converts the text again. A result above 0
        // already names a field, while other failures are put on the maximum usage field.
        const int field = RBCheckMaxUsage(usage_text, &maximum, rb_text(link_row, kLinkInd, 1).c_str(),
                                          rb_text(link_row, kLinkType, 10).c_str(), currency.c_str());
        if (field != -1) return field > 0 ? field : RB_CG_MAXIMUM_USAGE;
    }
    // The indicator has to be looked at too, because a new group marked P does not get its
    // coverage contract until group_save.
    const bool private_group = !blank(c->coverage_contract) || (indicator && *indicator == 'P');
    if (is_new && private_group) {
        // The comma shows the message and then returns the field number. Private groups carry no
        // availability dates, since these apply to shared groups alone.
        if (rb_day(row, kAvailableFrom) != 0) return fpopmsg("available_redundant"), RB_CG_AVAILABLE_FROM;
        if (rb_day(row, kAvailableTo) != 0) return fpopmsg("available_redundant"), RB_CG_AVAILABLE_TO;
    }
    return -1;
}

namespace {

// One entry of a coverage group: the group's row and, in a contract, its
// link row; the fields the form is bound to; how the entry was left.
struct group_entry {
    rb_maint_context* c = nullptr;
    bool in_contract = false;
    // Points at the row in the context, as link does below, so what is stored through it is seen
    // by the other routines that are given the context.
    char* row = nullptr;
    bool is_new = false;
    bool show_only = false;
    std::string shown{};
    // True when no form was passed in: the form is then opened by group_begin and closed by
    // group_end. A caller's form is left open.
    bool own_form = false;
    char indicator[2] = {};
    char* link = nullptr;
    bool new_link = false;
    // Maximum usage stays text during the entry and becomes a number in group_save, when the
    // decimals of its usage type are known.
    char usage_text[RB_NUMBER_TEXT] = {};
    const char* charges_form = nullptr;
    // Set when the start date may no longer change because the group is in use; the other fields
    // stay open.
    bool from_protected = false;
    // Copies for the form to bind to, as the rows hold days and texts at packed offsets;
    // group_values_store takes them back.
    long effective_from = 0, effective_to = 0, available_from = 0, available_to = 0;
    char short_description[21] = {}, description[41] = {}, currency[4] = {}, usage_type[11] = {}, usage_ind[2] = {};
    bool may_delete = false;
    int key = 0;
    int field = RB_CG_EFFECTIVE_FROM;
    // abandoned bars both the save and the lists after it, copied_private marks a private group
    // that the copy form has already written, and given_up tells group_end to stop the screens
    // above.
    bool abandoned = false, copied_private = false, given_up = false;
};

// The group locked (or only shown), its form and, in a contract, its link
// row read or made; the key stores emptied. False when another user holds
// the group or a new private group is asked for outside its contract.
bool group_begin(group_entry& g, const char* form) {
    g.c->group_lock = {1, 1, 0};
    const bool exists = RBContractMaintLock('L', g.c, RB_COVERAGE_GROUP) != 0;
    // A zero answer has two meanings, and errcode tells them apart: LOCKED ends the entry,
    // anything else is taken as a group that does not exist yet.
    if (!exists && errcode == LOCKED) {
        g.c->group_lock.wanted = 0;
        return false;
    }
    g.c->group_lock.locked_mode = 3;
    g.c->group_lock.missing_mode = -1;
    g.in_contract = !blank(g.c->contract);
    g.row = g.c->coverage_group_row;
    g.is_new = !exists;
    g.show_only = g.c->enquiry != 0;
    if (g.is_new) {
        // A private group belongs to a contract, so a new one can be started only from within a
        // contract. The wanted flag is cleared because group_end does not run after a false
        // return.
        if (!g.in_contract && !blank(g.c->coverage_contract)) {
            fpopmsg("new_private_group_na");
            g.c->group_lock.wanted = 0;
            g.c->stop = 0;
            return false;
        }
        g.c->stop = 0;
    } else if (!g.in_contract && !blank(g.c->coverage_contract)) {
        // A contract's own group looked at from outside it is only shown.
        RBContractMaintLock('U', g.c, RB_COVERAGE_GROUP);
        g.show_only = true;
    }
    // A form passed in wins; otherwise the form depends on whether the group is entered within a
    // contract. This name also decides the charges form.
    g.shown = form && !rtrim(form).empty() ? std::string(form) : g.in_contract ? kMixForm : kGroupForm;
    g.own_form = !form || rtrim(form).empty();
    if (g.is_new) {
        RBInitCoverage(g.c->coverage_contract, g.c->coverage_group, g.row, g.shown.c_str());
        // A new group starts in the contract's currency, which RBValidateCoverageGroup insists on
        // when the contract has one.
        if (g.in_contract) rb_put_text(g.row, kCurrency, 3, contract_currency(g.c).c_str());
    }
    if (!blank(g.c->coverage_contract)) g.indicator[0] = 'P';
    g.link = g.c->contract_coverage_row;
    if (g.in_contract) {
        // A group can be on file without a link from this contract, when the contract takes it on
        // for the first time. The link is then prepared in memory and new_link makes group_save
        // write it rather than rewrite it.
        if (!read_row(RB_CONTRACT_COVERAGE, RBKey15_10(g.c->contract, g.c->coverage_group), kWriteSlot, g.link)) {
            RBInitConCoverage(g.c->contract, g.c->coverage_group, g.link, g.shown.c_str(), g.row);
            g.new_link = true;
        }
        RBFormatUsageQty(g.link, g.usage_text);
        // The trimmed text is copied out first because snprintf must not read from the buffer it
        // is writing to.
        const std::string trimmed(trim(g.usage_text));
        std::snprintf(g.usage_text, sizeof g.usage_text, "%s", trimmed.c_str());
    }
    if (g.own_form) openform(g.shown);
    g.charges_form = charges_form_for(g.shown);
    for (int level = 0; level < 1; ++level) {
        char none[RECORD_KEY_MAX + 1] = {};
        RBCCKeyStore(none, 'I', 0, nullptr);
        RBCHKeyStore(none, 'I', 0, nullptr);
        RBPCKeyStore(none, 'I', 0, nullptr);
        RBPBKeyStore(none, 'I', 0, nullptr);
        RBACKeyStore(none, 'I', 0, nullptr);
        RBAPKeyStore(none, 'I', 0, nullptr);
    }
    return true;
}

// The fields' values from the rows.
void group_values_read(group_entry& g) {
    // An existing private group is protected by actual charges, a shared one by any contract that
    // takes it on. A new or merely shown group needs no such test.
    g.from_protected = !g.is_new && !g.show_only &&
                       (!blank(g.c->coverage_contract)
                            ? RBHasActualCharges(g.c->coverage_contract, "", g.c->coverage_group, "", "", "", "", 0, 0)
                            : !contract_taking("", g.c->coverage_group).empty());
    g.effective_from = rb_day(g.row, kEffectiveFrom);
    g.effective_to = rb_day(g.row, kEffectiveTo);
    g.available_from = rb_day(g.row, kAvailableFrom);
    g.available_to = rb_day(g.row, kAvailableTo);
    std::snprintf(g.short_description, sizeof g.short_description, "%s", rb_text(g.row, kShortDescription, 20).c_str());
    std::snprintf(g.description, sizeof g.description, "%s", rb_text(g.row, kDescription, 40).c_str());
    std::snprintf(g.currency, sizeof g.currency, "%s", rb_text(g.row, kCurrency, 3).c_str());
    // Outside a contract no link row is read, so its two fields are left empty instead of being
    // taken from an old buffer.
    std::snprintf(g.usage_type, sizeof g.usage_type, "%s", g.in_contract ? rb_text(g.link, kLinkType, 10).c_str() : "");
    std::snprintf(g.usage_ind, sizeof g.usage_ind, "%s", g.in_contract ? rb_text(g.link, kLinkInd, 1).c_str() : "");
}

// The fields' values back into the rows.
void group_values_store(group_entry& g) {
    rb_put_day(g.row, kEffectiveFrom, g.effective_from);
    rb_put_day(g.row, kEffectiveTo, g.effective_to);
    rb_put_day(g.row, kAvailableFrom, g.available_from);
    rb_put_day(g.row, kAvailableTo, g.available_to);
    rb_put_text(g.row, kShortDescription, 20, g.short_description);
    rb_put_text(g.row, kDescription, 40, g.description);
    rb_put_text(g.row, kCurrency, 3, g.currency);
    // usage_text is left out on purpose of this step: it is still unconverted text, and group_save
    // puts the number into the link.
    if (g.in_contract) {
        rb_put_text(g.link, kLinkType, 10, g.usage_type);
        rb_put_text(g.link, kLinkInd, 1, g.usage_ind);
    }
}

// The form shown and its fields bound, with the keys the entry offers.
void group_bind(group_entry& g) {
    // Currency can be typed for a new group unless it is private and already has one. In a EUR
    // contract a new private group just shows EUR; if the contract has no currency, the field is
    // open.
    const bool currency_input = g.is_new && !(!blank(g.c->coverage_contract) && !blank(g.currency));
    const bool asks_indicator = g.is_new && g.in_contract && blank(g.c->coverage_contract);
    useform(g.shown);
    RBShowKeyFields(g.shown.c_str(), g.c);
    putfield(g.shown, "coverage_group", std::string(rtrim(g.c->coverage_group)));
    if (!blank(g.c->coverage_contract)) {
        putfield(g.shown, "prompt_1", fmsg("prompt_contract"));
        putfield(g.shown, "coverage_contract", std::string(rtrim(g.c->coverage_contract)));
    } else if (!g.in_contract) {
        putfield(g.shown, "prompt_1", fmsg("prompt_ps"));
        putfield(g.shown, "private_shared", "S");
    } else if (asks_indicator) {
        putfield(g.shown, "prompt_1", fmsg("prompt_ps"));
    }
    // A field that is not bound would stay empty on the form, so the currency is put there as
    // plain text.
    if (!currency_input) putfield(g.shown, "currency", std::string(rtrim(g.currency)));
    RBShowNotesFlag('A', g.shown.c_str(), RB_COVERAGE_GROUP, kWriteSlot, g.row);
    // The minus in front of a field type makes it display only; effective_from has its own test
    // because it can be protected while the rest is open.
    const std::string lock = g.show_only ? "-" : "";
    // Worked out on each pass, so typing P in a new group takes the availability fields away at
    // the next bind, and S brings them back.
    const bool shared = blank(g.c->coverage_contract) && g.indicator[0] != 'P';
    usefield(RB_CG_EFFECTIVE_FROM, "effective_from", 0, &g.effective_from,
             (g.show_only || g.from_protected) ? "-D8" : "D8");
    // The field numbers are fixed constants, not a running count, so a number from
    // RBValidateCoverageGroup names the same field whether or not the optional ones are bound.
    if (asks_indicator) usefield(RB_CG_PRIVATE_SHARED, "private_shared", 0, g.indicator, lock + "U1");
    usefield(RB_CG_SHORT_DESCRIPTION, "short_description", 0, g.short_description, lock + "S20");
    usefield(RB_CG_DESCRIPTION, "description", 0, g.description, lock + "S40");
    usefield(RB_CG_EFFECTIVE_TO, "effective_to", 0, &g.effective_to, lock + "D8");
    if (shared) {
        usefield(RB_CG_AVAILABLE_FROM, "available_from", 0, &g.available_from, lock + "D8");
        usefield(RB_CG_AVAILABLE_TO, "available_to", 0, &g.available_to, lock + "D8");
    }
    if (currency_input) usefield(RB_CG_CURRENCY, "currency", 0, g.currency, lock + "U3");
    if (g.in_contract) {
        usefield(RB_CG_MAXIMUM_USAGE, "maximum_usage", 0, g.usage_text, lock + "S14");
        usefield(RB_CG_MAXIMUM_USAGE_TYPE, "maximum_usage_type", 0, g.usage_type, lock + "U10");
        usefield(RB_CG_MAXIMUM_USAGE_IND, "maximum_usage_ind", 0, g.usage_ind, lock + "U1");
    }
    // In a contract whose link has not been written yet there is nothing to delete, even if the
    // group itself is on file.
    g.may_delete = !g.is_new && !g.show_only && !(g.in_contract && g.new_link);
    fkeys(fnkey_prompt({"f1_abandon", g.show_only ? "" : "2", g.may_delete ? "5" : "", g.is_new ? "f_copy" : "",
                        "f9_accept", g.c->show_actuals ? "f_show_actuals" : ""}));
}

// The clerk's key: true when the entry is left (the key says how).
bool group_key(group_entry& g) {
    if (g.show_only) {
        allowkey({1, 9, 12, 0});
        newput();
        g.key = getkey();
    } else {
        allowkey({1, 2, 3, 5, 6, 7, 8, 9, 12, 0});
        g.key = newget(g.field, 0);
        // The cursor comes back to the field it was left on; zero or less falls back to the first
        // field.
        g.field = fieldnum > 0 ? fieldnum : RB_CG_EFFECTIVE_FROM;
    }
    allowkey({0});
    // A stop raised elsewhere ends the entry whatever the key; RBEnterCoverageGroup looks at stop
    // again before it saves.
    if (g.c->stop) return true;
    if (g.key == 1) return true;
    if (g.key == 8 && g.is_new) {
        group_values_store(g);
        if (RBCopyCoverageGroupAsk(g.c)) {
            // The copy form has written the group and may have set its coverage contract, so the
            // key is built afresh and the row read back; what was typed before is replaced by the
            // copied values.
            read_row(RB_COVERAGE_GROUP, RBKey15_10(g.c->coverage_contract, g.c->coverage_group), kWriteSlot, g.row);
            g.effective_from = rb_day(g.row, kEffectiveFrom);
            g.effective_to = rb_day(g.row, kEffectiveTo);
            g.available_from = rb_day(g.row, kAvailableFrom);
            g.available_to = rb_day(g.row, kAvailableTo);
            std::snprintf(g.short_description, sizeof g.short_description, "%s",
                          rb_text(g.row, kShortDescription, 20).c_str());
            std::snprintf(g.description, sizeof g.description, "%s", rb_text(g.row, kDescription, 40).c_str());
            std::snprintf(g.currency, sizeof g.currency, "%s", rb_text(g.row, kCurrency, 3).c_str());
            // The group is on file from here on. Left as new, it would be written a second time
            // and meet its own key as a duplicate.
            g.is_new = false;
            g.copied_private = !blank(g.c->coverage_contract);
        }
        return false;
    }
    if (g.key == 8) return false;
    if (g.key == 2) {
        if (g.field == RB_CG_MAXIMUM_USAGE_TYPE && !blank(g.c->coverage_contract)) RBUsageTypeBrowse(g.usage_type);
        else if (g.field == RB_CG_CURRENCY) RBCurrencyBrowse(g.currency);
        else fpopmsg("no_browse");
        // Returning false leads to another bind, which shows the value the browse has put into the
        // field.
        return false;
    }
    if (g.key == 3 || g.key == 6 || g.key == 7) return false;
    if (g.key == 5 && g.may_delete) {
        // Within a contract the deletion goes through the contract's link; outside it the group
        // itself is deleted.
        const int done = g.in_contract ? RBDeleteContractCoverage("", g.c) : RBDeleteCoverageGroupAsk(g.c);
        if (done) {
            // The entry ends as if by F1, and abandoned keeps group_save and the charge lists away
            // from a group that is gone.
            g.key = 1;
            g.abandoned = true;
            return true;
        }
        return false;
    }
    if (g.key == 12) {
        RBChargeEnquiry(1, 0, nullptr, "", "C", "", g.c->contract, "", g.c->coverage_group, "", "", "", "");
        return false;
    }
    if (g.show_only) {
        if (g.key == 9) return true;
        return false;
    }
    // Not just F9 gets here: any key not dealt with above stores and checks the fields as well,
    // but F9 alone then leaves the entry.
    group_values_store(g);
    const int failed = RBValidateCoverageGroup(g.is_new ? 1 : 0, g.c, g.row, g.indicator,
                                               g.in_contract ? g.link : nullptr, g.usage_text);
    if (failed != -1) {
        g.field = failed;
        return false;
    }
    if (g.key == 9) return true;
    return false;
}

// A new group written, taking another code while its code is taken (given
// up when the clerk gives none), or the group rewritten. True when written.
bool group_write(group_entry& g) {
    if (g.is_new) {
        if (!blank(g.c->coverage_contract)) {
            rb_put_day(g.row, kAvailableFrom, 0);
            rb_put_day(g.row, kAvailableTo, 0);
        }
        for (;;) {
            // The key is put into the row on each pass because another_group_code may have changed
            // the code. It is 15 + 10 = 25 bytes; byte 25 is set to zero and the description at 26
            // is untouched.
            const std::string group_key = RBKey15_10(g.c->coverage_contract, g.c->coverage_group);
            std::memcpy(g.row, group_key.data(), group_key.size());
            g.row[group_key.size()] = '\0';
            if (FileWrite(RB_COVERAGE_GROUP, kWriteSlot, g.row, 0)) break;
            // A taken code is the one failure the clerk can mend, by giving another code. Other
            // errors are reported and end the save.
            if (errcode != DUPLICATE) {
                fpopmsg("rb_write_failed", "rbcovgp.m", errcode);
                return false;
            }
            if (!another_group_code(g.c)) {
                g.given_up = true;
                g.abandoned = true;
                return false;
            }
            if (g.in_contract) {
                // The link has to follow the new code. If G5 was taken and G6 given instead, a
                // link still keyed G5 would tie the contract to the wrong group.
                const std::string link_key = RBKey15_10(g.c->contract, g.c->coverage_group);
                std::memcpy(g.link, link_key.data(), link_key.size());
                g.link[link_key.size()] = '\0';
            }
        }
    } else if (!FileRewrite(RB_COVERAGE_GROUP, kWriteSlot, g.row)) {
        fpopmsg("rb_write_failed", "rbcovgp.m", errcode);
        return false;
    }
    return true;
}

// The group saved with its link row, and locked again.
void group_save(group_entry& g) {
    group_values_store(g);
    if (g.in_contract) {
        // Eight bytes are both effective days at once: 67 to 74 of the group row go to 42 to 49 of
        // the link row, so the link runs for the same period as the group.
        std::memcpy(g.link + kLinkFrom, g.row + kEffectiveFrom, 8);
        // P makes the contract the owner, and this has to happen before group_write builds the
        // key: in K1, group G5 is stored under K1 and G5 with P, but under a blank contract and G5
        // with S.
        if (g.is_new && blank(g.c->coverage_contract) && g.indicator[0] == 'P')
            std::snprintf(g.c->coverage_contract, sizeof g.c->coverage_contract, "%s",
                          std::string(rtrim(g.c->contract)).c_str());
        double maximum = 0;
        // RB_QUIET holds messages back here, as the text was checked on the form; a blank is
        // allowed and leaves the maximum at 0.
        rb_valid_number(g.usage_text, &maximum, rb_utype_decimals(g.usage_type), RB_QUIET | RB_BLANK_OK | RB_ZERO_OK,
                        "");
        rb_put_number(g.link, kLinkMaximum, maximum);
    }
    // The group goes first because its code may still change while it is written; the link then
    // records the final code and owner.
    bool written = group_write(g);
    if (written && g.in_contract) {
        rb_put_text(g.link, kLinkOwner, 15, g.c->coverage_contract);
        const int ok = g.new_link ? FileWrite(RB_CONTRACT_COVERAGE, kWriteSlot, g.link, 0)
                                  : FileRewrite(RB_CONTRACT_COVERAGE, kWriteSlot, g.link);
        if (!ok) {
            fpopmsg("rb_write_failed", "rbcontc.m", errcode);
            written = false;
        } else {
            char stored[RECORD_KEY_MAX + 1];
            std::snprintf(stored, sizeof stored, "%s", RBKey15_10(g.c->contract, g.c->coverage_group));
            // The flag 1 marks a link written for the first time, 0 one that was rewritten.
            RBCCKeyStore(stored, 'S', g.new_link ? 1 : 0, nullptr);
        }
    }
    if (written) relock(g.c);
    // Turning the key into F1 stops group_end from opening the charge lists for a group that was
    // not saved.
    if (!written) g.key = 1;
}
// After the entry: the group's charges entered (a new group left without
// any is dropped), the form closed and the group let go.
void group_end(group_entry& g) {
    if (g.show_only && g.c->enquiry && RBCountCharges('N', g.c->coverage_contract, g.c->coverage_group) == 0) {
        fpopmsg("no_charges");
    } else if (g.key == 9 && !g.abandoned && !g.c->stop) {
        // is_new is still set after the save, so the test below catches a group first written by
        // this entry. A copied group had the flag cleared and stays even if it has no charge.
        RBCoverageGroupActions(g.c, g.charges_form);
        // A group needs a charge: one made here and left without any (F1 on
        // its first charge, as when no price category is on file to price
        // one) is abandoned whole.
        if (g.is_new && !g.c->stop && RBCountCharges('N', g.c->coverage_contract, g.c->coverage_group) == 0)
            drop_new_group(g.c, g.in_contract);
    }
    // The form may belong to the caller and stay on the screen, so the description is blanked
    // rather than left behind.
    putfield(g.shown, "description", "");
    if (g.own_form) closform(g.shown);
    if (!g.show_only || g.in_contract) RBContractMaintLock('U', g.c, RB_COVERAGE_GROUP);
    // Withdraws the wish for a group lock, so that a later call locking the whole context does not
    // take this group again.
    g.c->group_lock.wanted = 0;
    // A save given up for want of a free code abandons the screens above.
    if (g.given_up) {
        // stop is what the loops here test, so raising it ends them without another key from the
        // clerk.
        g.c->stop = 1;
        g.c->lock_failure = -2;
    }
}

}  // namespace

void RBEnterCoverageGroup(const char* form, rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    group_entry g{.c = c};
    // group_begin has already withdrawn the lock request when it fails, so there is nothing left
    // for group_end to do.
    if (!group_begin(g, form)) return;
    group_values_read(g);
    for (;;) {
        // The fields are bound again after each key that does not end the entry, because what is
        // offered depends on values just typed and on is_new, which a copy clears.
        group_bind(g);
        if (group_key(g)) break;
    }
    // A copied private group is kept whichever way its entry is left.
    if (g.copied_private && g.key != 9 && !g.abandoned && !c->stop) g.key = 9;
    if (g.key == 9 && !g.show_only && !c->stop && !g.abandoned) group_save(g);
    group_end(g);
}

// Switches between three lists until F1, a stop or a group with nothing to show. list holds the
// key number that leads to a list: 8 for charges, 2 for activities, 11 for allowed price
// categories. The answer is 1 in any case.
int RBCoverageGroupActions(rb_maint_context* c, const char* charges_form) {
    const app_context_scope app("rb", "system", 0);
    const bool in_contract = !blank(c->contract), shared = blank(c->coverage_contract);
    const bool show_only = c->group_read_only || c->enquiry;
    if (c->enquiry && RBCountCharges('N', c->coverage_contract, c->coverage_group) == 0) return 1;
    // Charges can be added unless a private group is looked at from outside its contract.
    const bool add_charges = !c->enquiry && (in_contract || shared);
    // Stricter than for charges: within a contract the group must be private, outside it shared. A
    // contract that takes on a shared group may add charges but no activities or allowed price
    // categories.
    const bool add_others = !c->enquiry && (in_contract != shared);
    // Adding allowed price categories needs the system key RBADDALLPC not to be yes.
    const bool add_allowed = add_others && syskey_yes("RBADDALLPC", "00") == 0;
    int list = 8;
    while (!c->stop && list != 1) {
        // The tree is built anew on each pass, since the last key may have added or deleted lines.
        explosion_tree tree{};
        if (list == 8) {
            // Without a charge there is no list to show, so charge entry opens at once and repeats
            // while the clerk ends it with key 4. If there is still no charge afterwards, the loop
            // ends.
            if (RBCountCharges('N', c->coverage_contract, c->coverage_group) == 0) {
                if (!add_charges || show_only) break;
                do RBEnterChargeKey(c);
                while (gotkey == 4 && !c->stop);
                if (RBCountCharges('N', c->coverage_contract, c->coverage_group) == 0) break;
                continue;
            }
            openform(charges_form);
            RBExplodeCharges(charges_form, c, &tree, 'I');
            // While the group can be changed the other lists are always offered; when it is only
            // shown, an empty one is not.
            const bool activities = !show_only || RBCountActivities('N', c->coverage_contract, c->coverage_group);
            const bool allowed = !show_only || RBCountAllowedPriceCats('N', c->coverage_contract, c->coverage_group);
            fkeys(fnkey_prompt({"f1_abandon", "9", activities ? "f_activities" : "", allowed ? "f_allowed_pcs" : "",
                                show_only ? "" : "5", add_charges && !show_only ? "f_add" : ""}));
            allowkey({1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 0});
            RBExplodeMenu(&tree);
            // Kept in a local because the entry routines called below set gotkey anew.
            const int key = gotkey;
            allowkey({0});
            const int line = tree.cursor_line, level = tree.cursor_level;
            const bool on_line = tree.shown[line][level] != 0;
            closform(charges_form);
            if (key == 1) break;
            if ((key == 2 && activities) || (key == 11 && allowed)) {
                list = key;
                continue;
            }
            if (key == 3 || key == 6 || key == 7) continue;
            // Opening and deleting need a line under the cursor; adding does not, so key 4 is not
            // held up here.
            if ((key == 9 || key == 5) && !on_line) {
                bell();
                continue;
            }
            std::snprintf(c->charge, sizeof c->charge, "%s", std::string(rtrim(tree.codes[line][0])).c_str());
            // Level 0 is a charge; deeper lines are price categories of the charge whose code
            // stands in column 0 of the same line.
            if (level == 0) {
                if (key == 4 && add_charges && !show_only) {
                    do RBEnterChargeKey(c);
                    while (gotkey == 4 && !c->stop);
                } else if (key == 5 && !show_only) {
                    RBDeleteCharge("delete_charge", c);
                } else if (key == 9) {
                    RBEnterCharge("", c);
                }
            } else {
                std::snprintf(c->price_cat, sizeof c->price_cat, "%s", std::string(rtrim(tree.codes[line][1])).c_str());
                // A price category is picked out by its code and its date together, so both go
                // into the context.
                c->price_cat_date = tree.line_dates[line];
                if (key == 4 && !show_only) {
                    // Cleared so that the key entry does not start from the price category under
                    // the cursor.
                    std::memset(c->price_cat, 0, sizeof c->price_cat);
                    c->price_cat_date = 0;
                    RBEnterPriceCategoryKey(c);
                } else if (key == 5 && !show_only) {
                    RBDeletePriceCat("delete_price_cat", c);
                    // When the last price category of a charge has been deleted, another one is
                    // asked for straight away.
                    if (RBCountPriceCats('N', c->coverage_contract, c->coverage_group, c->charge, "") == 0) {
                        std::memset(c->price_cat, 0, sizeof c->price_cat);
                        RBEnterPriceCategoryKey(c);
                    }
                } else if (key == 9) {
                    RBEnterPriceCategory("", c);
                }
            }
            continue;
        }
        const bool activities_list = list == 2;
        const char* form = activities_list ? kActivitiesForm : kAllowedForm;
        const bool adding = activities_list ? add_others : add_allowed;
        const int count = activities_list ? RBCountActivities('N', c->coverage_contract, c->coverage_group)
                                          : RBCountAllowedPriceCats('N', c->coverage_contract, c->coverage_group);
        // An empty list is opened only when something can be added to it; otherwise control goes
        // back to the charges. This catches the lists that the charges screen offered without
        // counting.
        if (count == 0 && (!adding || show_only)) {
            list = 8;
            continue;
        }
        openform(form);
        if (activities_list)
            RBExplodeActivities(form, c, &tree, 'I');
        else
            RBExplodePriceCats(form, c, &tree, 'I');
        fkeys(fnkey_prompt({"f1_abandon", "9", "f_charges", activities_list ? "f_allowed_pcs" : "f_activities",
                            show_only ? "" : "5", adding && !show_only ? "f_add" : ""}));
        allowkey({1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 0});
        RBExplodeMenu(&tree);
        const int key = gotkey;
        allowkey({0});
        const int line = tree.cursor_line;
        const bool on_line = tree.shown[line][0] != 0;
        closform(form);
        if (key == 1) break;
        // The three keys are list numbers as well, so the key pressed is simply the next list.
        if (key == 8 || key == 2 || key == 11) {
            list = key;
            continue;
        }
        if (key == 3 || key == 6 || key == 7) continue;
        if ((key == 9 || key == 5) && !on_line) {
            bell();
            continue;
        }
        if (activities_list) {
            std::snprintf(c->activity, sizeof c->activity, "%s", std::string(rtrim(tree.codes[line][0])).c_str());
            if (key == 4 && adding && !show_only) {
                do RBEnterActivityKey(c);
                while (gotkey == 4 && !c->stop);
            } else if (key == 5 && !show_only) {
                RBDeleteActivity("", c);
            } else if (key == 9) {
                RBEnterActivity("", c);
            }
            // With nothing left to show, or nothing added to an empty list, the charges come up
            // again.
            if (RBCountActivities('N', c->coverage_contract, c->coverage_group) == 0) list = 8;
        } else {
            std::snprintf(c->price_cat, sizeof c->price_cat, "%s", std::string(rtrim(tree.codes[line][0])).c_str());
            if (key == 4 && adding && !show_only) {
                RBAddAllowedPriceCat(c);
            } else if (key == 5 && !show_only) {
                RBDeleteAllowedPriceCat("", c);
            } else if (key == 9) {
                RBEnterAllowedPriceCat("", c);
            }
            if (RBCountAllowedPriceCats('N', c->coverage_contract, c->coverage_group) == 0) list = 8;
        }
    }
    return 1;
}

// Fills the group named in the context from another one and answers 1 once the copy is made, 0
// when it was given up or failed. In a contract it also settles coverage_contract, which callers
// must use afterwards.
int RBCopyCoverageGroupAsk(rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    constexpr const char* kForm = "copy_coverage_group";
    openform(kForm);
    const bool in_contract = !blank(c->contract);
    char indicator[2] = {}, from_group[11] = {}, from_contract[16] = {};
    if (!blank(c->coverage_contract)) indicator[0] = 'P';
    int copied = 0, field = 1;
    for (;;) {
        useform(kForm);
        // The fields are numbered as they are bound: within a contract the group is field 2 and
        // the contract 3, outside it 1 and 2. The tests below use the saved numbers for that
        // reason.
        int n = 0;
        if (in_contract) usefield(++n, "private_shared", 0, indicator, "U1");
        const int group_field = ++n;
        usefield(group_field, "from_coverage_group", 0, from_group, "U10");
        const int contract_field = ++n;
        usefield(contract_field, "from_contract", 0, from_contract, "U15");
        fkeys(fnkey_prompt({"f1_abandon", "2", "f9_accept"}));
        allowkey({1, 2, 9, 0});
        int key = newget(field, 0);
        field = fieldnum > 0 ? fieldnum : 1;
        allowkey({0});
        if (key == 1) break;
        if (key == 2) {
            if (field == group_field) {
                char owner[16] = {};
                if (!RBCoverageGroupBrowse(from_group, "", owner, "", 0, 0, 0)) continue;
                // The owner comes with the group picked; it is blank for a shared one, which is
                // how a shared source is named below.
                std::snprintf(from_contract, sizeof from_contract, "%s", std::string(rtrim(owner)).c_str());
            } else if (field == contract_field) {
                char chosen[16] = {};
                // The browse works on a copy, so a contract that turns out unsuitable does not
                // replace what was typed.
                std::snprintf(chosen, sizeof chosen, "%s", from_contract);
                if (!RBContractBrowse(chosen, "", 0)) continue;
                char link[RB_CONTRACT_COVERAGE_ROW + 1] = {};
                // The contract must have a link to from_group that names an owner. A link to a
                // shared group has a blank owner and is turned down.
                if (!read_row(RB_CONTRACT_COVERAGE, RBKey15_10(chosen, from_group), 1, link) ||
                    rb_text(link, kLinkOwner, 15).empty())
                    continue;
                std::snprintf(from_contract, sizeof from_contract, "%s", std::string(rtrim(chosen)).c_str());
            } else {
                fpopmsg("no_browse");
                continue;
            }
            // A successful pick counts as F9 and goes straight on to the checks.
            key = 9;
        }
        if (key != 9) continue;
        if (in_contract) {
            if (indicator[0] != 'S' && indicator[0] != 'P') {
                fpopmsg("must_enter_ps");
                field = 1;
                continue;
            }
            // This decides the key the copy is written under: the contract's own for P, a blank
            // contract for S.
            std::snprintf(c->coverage_contract, sizeof c->coverage_contract, "%s",
                          indicator[0] == 'P' ? std::string(rtrim(c->contract)).c_str() : "");
        }
        if (!blank(from_contract)) {
            char header[RB_CONTRACT_ROW + 1] = {};
            // The contract file is keyed by the first 15 bytes of the combined key alone, so the
            // group part is cut off.
            if (!read_row(RB_CONTRACT, std::string(RBKey15_10(from_contract, "")).substr(0, 15), 1, header)) {
                fpopmsg("record_gone");
                field = contract_field;
                continue;
            }
            putfield(kForm, "contract_description", rb_text(header, 47, 40));
            putfield(kForm, "user_name", std::string(rb_cust_name(rb_text(header, 88, 8).c_str(), 0)));
        }
        char source[RB_COVERAGE_GROUP_ROW + 1] = {};
        if (!read_row(RB_COVERAGE_GROUP, RBKey15_10(from_contract, from_group), 1, source)) {
            fpopmsg("record_gone");
            field = group_field;
            continue;
        }
        const std::string own_currency = contract_currency(c);
        // The copy brings the source's currency along, so a contract in EUR refuses a USD source
        // here, before anything is written. A contract without a currency takes any.
        if (in_contract && !own_currency.empty() && own_currency != rb_text(source, kCurrency, 3)) {
            fpopmsg("diff_covgp_currency", rb_text(source, kCurrency, 3), own_currency);
            continue;
        }
        putfield(kForm, "covgp_description", rb_text(source, kDescription, 40));
        RBReEnterPrompt();
        // Anything but F9 at the prompt goes back to the form with the values still in place.
        if (gotkey != 9) continue;
        if (RBCopyCoverageGroup(from_contract, from_group, c->coverage_contract, c->coverage_group)) {
            relock(c);
            copied = 1;
        } else {
            fpopmsg("rb_write_failed", "rbcovgp.m", errcode);
        }
        break;
    }
    closform(kForm);
    return copied;
}

// Runs without a transaction of its own. A failure can come after some rows have been erased, so
// the caller has to wrap it in one and abort on false, as both callers here do.
bool RBDeleteCoverageGroup(int file, const char* coverage_contract, const char* group) {
    if (file != RB_COVERAGE_GROUP) {
        char row[RB_COVERAGE_GROUP_ROW + 1] = {};
        if (!read_row(RB_COVERAGE_GROUP, RBKey15_10(coverage_contract, group), kWriteSlot, row)) return true;
    }
    // Keys are collected before anything is erased, so the walks do not step through rows that are
    // disappearing under them.
    std::vector<std::string> charges, activities, allowed;
    char row[RB_ACTIVITY_ROW + RB_CHARGE_ROW + 1] = {};
    for (int first = 1; RBNextCharge(1, coverage_contract, group, row, &first);) charges.push_back(rb_text(row, 25, 10));
    // The length is given so that the key is taken as exactly 45 bytes, blanks included; for
    // allowed price categories it is 35.
    for (int first = 1; RBNextActivity(1, coverage_contract, group, row, &first);) activities.emplace_back(row, 45);
    for (int first = 1; RBNextAllowedPriceCat(1, coverage_contract, group, row, &first);) allowed.emplace_back(row, 35);
    for (const auto& charge : charges)
        if (!RBEraseCharge(coverage_contract, group, charge.c_str())) return false;
    for (const auto& key : activities)
        if (RBEraseExact(RB_ACTIVITY, key.c_str(), "rbact.m", 1) < 0) return false;
    for (const auto& key : allowed)
        if (RBEraseExact(RB_ALLOWED_PRICE_CAT, key.c_str(), "rballpc.m", 1) < 0) return false;
    // The group row goes last, after the rows that hang on it.
    const std::string key = RBKey15_10(coverage_contract, group);
    return RBEraseExact(RB_COVERAGE_GROUP, key.c_str(), "rbcovgp.m", 1) >= 0;
}

int RBDeleteCoverageGroupAsk(rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    if (!AConfirmErase(FileOpen(RB_COVERAGE_GROUP, kWriteSlot), 0, 0)) return 0;
    // Asked after the clerk has confirmed: a group that some contract still takes on is refused,
    // and the message names that contract.
    const std::string user = contract_taking(c->coverage_contract, c->coverage_group);
    if (!user.empty()) {
        fpopmsg("nd_attached", user);
        return 0;
    }
    pop_a(fmsg("deleting_cg"));
    {
        dbi_transaction transaction;
        // The commit is tried only if the erases worked; either failure leads to the abort and an
        // answer of 0.
        if (!RBDeleteCoverageGroup(RB_COVERAGE_GROUP, c->coverage_contract, c->coverage_group) ||
            transaction.commit() < 0) {
            transaction.abort();
            return 0;
        }
    }
    RBContractMaintLock('U', c, -1);
    // Cleared between unlocking and locking, so the locks taken again leave out the group that has
    // just been erased.
    c->group_lock.wanted = 0;
    RBContractMaintLock('L', c, -1);
    // Logged after the commit, so a deletion that failed leaves no entry.
    log_deletion(c);
    return 1;
}
