/*
 * Attaches coverage groups to a contract, edits the terms of each link, turns a shared group into
 * the contract's own copy and detaches groups. The link row's owner field steers the flow: blank
 * means a shared group whose terms are edited here, filled means a private group that is handed to
 * RBEnterCoverageGroup. The rb_maint_context carries the contract, group code, row buffers and
 * stop flag between the functions, so contract and coverage_group must be set before a link is
 * read. Conversion to private and removal each make their writes in one transaction.
 */
#include "common/contracts/billing/contract_coverage.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/contracts/billing/charge_enquiry.h"
#include "common/contracts/billing/coverage_group_browse.h"
#include "common/contracts/billing/coverage_group_entry.h"
#include "common/contracts/billing/edit_texts.h"
#include "common/contracts/billing/form_helpers.h"
#include "common/contracts/billing/maint_locks.h"
#include "common/contracts/billing/record_init.h"
#include "common/contracts/billing/records.h"
#include "common/contracts/billing/row_erase.h"
#include "common/contracts/billing/row_fields.h"
#include "common/contracts/billing/usage_checks.h"
#include "common/contracts/billing/validators.h"
#include "common/orders/order_payments/contract_payments.h"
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
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "records/tables/generic.h"

namespace {

constexpr const char* kForm = "enter_contract_cg";
// FileRewrite is given a slot and no key, so a link that will be rewritten must first be read
// through this same slot. Plain lookups use slot 1 and leave it alone.
constexpr int kWriteSlot = 2;
constexpr int kReturnKey = 128;

// Offsets of rbcovgp.m, rbcontc.m and rbconth.m.
constexpr int kGroupDescription = 26, kGroupFrom = 67, kGroupTo = 71, kGroupCurrency = 83;
// Each text field is followed by one spare byte: the owner starts at 26 and is 15 wide, so it ends
// before 41, and the from date starts at 42. The dates are 4 bytes apart and the maximum takes the
// 8 bytes from 50 to 58.
constexpr int kLinkOwner = 26, kLinkFrom = 42, kLinkTo = 46, kLinkMaximum = 50, kLinkType = 58, kLinkInd = 69;
constexpr int kContractCurrency = 404;

bool blank(const char* text) { return trim(text ? text : "").empty(); }

// Callers test c->stop straight after this and open no further screen once it is set.
void relock(rb_maint_context* c) {
    RBContractMaintLock('U', c, -1);
    RBContractMaintLock('L', c, -1);
}

bool read_row(int file, const std::string& key, int slot, char* row) {
    char k[RECORD_KEY_MAX + 1];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    return FileRead(file, slot, 'D', 1, k, 0, row, 0) != 0;
}

std::string contract_currency(const rb_maint_context* c) { return rb_text(c->contract_row, kContractCurrency, 3); }

// The key always uses the contract being maintained, even for a private group; who owns the group
// is held inside the row.
std::string link_key(const rb_maint_context* c) { return RBKey15_10(c->contract, c->coverage_group); }

// is_new is 1 after a link was first written, and 0 after a rewrite or a removal. Inside a
// transaction's flow it is called only once the commit has succeeded.
void store_link_key(const rb_maint_context* c, int is_new) {
    char stored[RECORD_KEY_MAX + 1];
    std::snprintf(stored, sizeof stored, "%s", link_key(c).c_str());
    RBCCKeyStore(stored, 'S', is_new, nullptr);
}

// Picks the charges form that goes with the calling form; any name not listed, including this
// screen's own form, gets explode_charges2.
const char* charges_form_for(const std::string& form) {
    if (form == "enter_coverage_group") return "explode_charges3";
    if (form == "enter_cg_mix") return "explode_charges";
    return "explode_charges2";
}

// Called only after the removal has been committed, so a refused or aborted removal leaves no
// entry in the log.
void log_removal(const rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    gettime();
    sysopen();
    useprint("system_log");
    printfld("contract_cg_removed", "contract_number", std::string(rtrim(c->contract)), "coverage_group",
             std::string(rtrim(c->coverage_group)), "date", std::string(sysdate), "time", std::string(systime), "who",
             ch_getuser());
    endprint("system_log");
    sysclose();
}

// Sets whose copy of the group is meant before control passes to RBEnterCoverageGroup: a contract
// number for a private group, blank for a shared one.
void set_coverage_contract(rb_maint_context* c, const char* owner) {
    std::snprintf(c->coverage_contract, sizeof c->coverage_contract, "%s", std::string(rtrim(owner)).c_str());
}

}  // namespace

// Returns 1 when entry may go on. An existing link passes at once, without the availability or
// currency tests, so it can still be opened for editing.
int RBCheckContractCoverageKey(rb_maint_context* c) {
    char row[RB_CONTRACT_COVERAGE_ROW + 1] = {};
    if (!blank(c->coverage_group) && read_row(RB_CONTRACT_COVERAGE, link_key(c), 1, row)) return 1;
    if (blank(c->coverage_group)) {
        fpopmsg("cov_grp_not_entered");
        return 0;
    }
    char group[RB_COVERAGE_GROUP_ROW + 1] = {};
    // A code with no shared group also passes, because RBEnterContractCoverage then leads to
    // entering a new group.
    if (!read_row(RB_COVERAGE_GROUP, RBKey15_10("", c->coverage_group), 1, group)) return 1;
    if (!rb_covgp_available("", c->coverage_group, -1)) return 0;
    const std::string own = contract_currency(c), theirs = rb_text(group, kGroupCurrency, 3);
    // A contract without a currency accepts any group. With own "GBP" and theirs "USD" the link is
    // refused; with own empty the same group passes.
    if (!own.empty() && own != theirs) {
        fpopmsg("covgp_diff_currency", theirs, own);
        return 0;
    }
    return 1;
}

int RBConfirmPrivateGroup() {
    // getkey replaces the current key, so the key that led here is kept first. It selects the
    // prompt and is put back on confirmation, leaving the globals as if the confirmation had not
    // been asked.
    const int led_here = fnkey;
    fkeys(fnkey_prompt({led_here == 8 ? "f9_conf_make_private" : "f9_conf_own_group", "f1_abandon"}));
    allowkey({1, 9, 0});
    const int key = getkey();
    allowkey({0});
    if (key != 9) return 0;
    gotkey = fnkey = led_here;
    return 1;
}

// Offered when a typed code was refused. The user must press 9 here and again in
// RBConfirmPrivateGroup; any other key returns 0 and nothing is changed.
int RBCreateOwnCoverageGroup(const char* form, rb_maint_context* c) {
    useform(form ? form : kForm);
    fkeys(fnkey_prompt({"f_abandon", "f_create_own_group"}));
    allowkey({1, 9, 0});
    const int key = getkey();
    allowkey({0});
    if (key != 9) return 0;
    if (!RBConfirmPrivateGroup()) return 0;
    set_coverage_contract(c, c->contract);
    RBEnterCoverageGroup("", c);
    return 1;
}

// Loops until the user abandons, c->stop is set, a private group is created, or the contract has
// at least one link after an entry.
void RBEnterContractCoverageKey(rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    openform(kForm);
    std::memset(c->coverage_group, 0, sizeof c->coverage_group);
    putfield(kForm, "coverage_group", "");
    while (!c->stop) {
        useform(kForm);
        RBShowKeyFields(kForm, c);
        fkeys(fnkey_prompt({"f1_abandon", "f_public_cov_groups", "f9_accept"}));
        allowkey({1, 2, 9, 0});
        usefield(1, "coverage_group", 0, field_ref(c->coverage_group, sizeof c->coverage_group), "U10");
        int key = newget(1, 0);
        allowkey({0});
        if (key == 1) break;
        if (key == 2) {
            char chosen[11] = {};
            std::snprintf(chosen, sizeof chosen, "%s", c->coverage_group);
            const std::string currency = contract_currency(c);
            // Null, not an empty string, is passed as the currency when the contract has none.
            if (!RBCoverageGroupBrowse(chosen, "", nullptr, currency.empty() ? nullptr : currency.c_str(), 1, 0, 0))
                continue;
            std::snprintf(c->coverage_group, sizeof c->coverage_group, "%s", chosen);
            // A group picked from the browse is treated as if it had been typed and accepted, so
            // it goes through the same checks.
            key = 9;
        }
        if (key != 9) continue;
        // An owner left over from an earlier group would otherwise be carried into the next one.
        std::memset(c->coverage_contract, 0, sizeof c->coverage_contract);
        if (RBCheckContractCoverageKey(c)) {
            RBEnterContractCoverage(kForm, c);
            if (c->stop) break;
            std::memset(c->coverage_group, 0, sizeof c->coverage_group);
            putfield(kForm, "coverage_group", "");
            // The user is asked for another group only while the contract still has none; once one
            // is attached the screen closes.
            if (RBCountContractCoverage('N', c->contract) > 0) break;
            continue;
        }
        if (!blank(c->coverage_group) && RBCreateOwnCoverageGroup(kForm, c)) break;
    }
    closform(kForm);
}

// Returns -1 when the link is valid, otherwise the number of the field to put the cursor on. The
// caller must already have copied the dates, type and indicator into link and loaded
// c->coverage_group_row, whose currency is used. The maximum is stored in link only when
// everything passes.
int RBValidateContractCoverage(char* link, const char* usage_text, rb_maint_context* c) {
    if (!chk_date_range(rb_day(link, kLinkFrom), rb_day(link, kLinkTo), "", "", nullptr, 0)) return RB_CC_EFFECTIVE_TO;
    double maximum = 0;
    const std::string currency = rb_text(c->coverage_group_row, kGroupCurrency, 3);
    const int field = RBCheckMaxUsage(usage_text, &maximum, rb_text(link, kLinkInd, 1).c_str(),
                                      rb_text(link, kLinkType, 10).c_str(), currency.c_str());
    // RBCheckMaxUsage may fail without naming a field: a result of 0 becomes RB_CC_MAXIMUM_USAGE,
    // while a positive result is returned as it is.
    if (field != -1) return field > 0 ? field : RB_CC_MAXIMUM_USAGE;
    rb_put_number(link, kLinkMaximum, maximum);
    return -1;
}

// First decides which screen applies. With neither a link nor a shared group, or with a link that
// has an owner, control goes to RBEnterCoverageGroup and returns. Otherwise the terms of a shared
// link, new or existing, are edited here. A blank form means this function opens and closes its
// own; a named form is left for the caller to close.
void RBEnterContractCoverage(const char* form, rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    const bool own_form = !form || rtrim(form).empty();
    const std::string shown = own_form ? kForm : form;
    char* link = c->contract_coverage_row;
    char* group = c->coverage_group_row;
    bool is_new = false;
    if (!read_row(RB_CONTRACT_COVERAGE, link_key(c), kWriteSlot, link)) {
        if (!read_row(RB_COVERAGE_GROUP, RBKey15_10("", c->coverage_group), 1, group)) {
            std::memset(c->coverage_contract, 0, sizeof c->coverage_contract);
            RBEnterCoverageGroup("", c);
            return;
        }
        RBInitConCoverage(c->contract, c->coverage_group, link, shown.c_str(), group);
        is_new = true;
    } else if (!rb_text(link, kLinkOwner, 15).empty()) {
        set_coverage_contract(c, rb_text(link, kLinkOwner, 15).c_str());
        RBEnterCoverageGroup("", c);
        return;
    }
    std::memset(c->coverage_contract, 0, sizeof c->coverage_contract);
    // For a new link the group row was loaded above. An existing link needs it now, for the
    // display and for the currency used in validation.
    if (!is_new) read_row(RB_COVERAGE_GROUP, RBKey15_10("", c->coverage_group), 1, group);
    if (own_form) openform(kForm);
    useform(shown);
    putfield(shown, "coverage_group", std::string(rtrim(c->coverage_group)));
    putfield(shown, "description", rb_text(group, kGroupDescription, 40));
    putfield(shown, "currency", rb_text(group, kGroupCurrency, 3));
    putfield(shown, "cg_effective_from", rb_day(group, kGroupFrom) > 0 ? datconv(rb_day(group, kGroupFrom)) : "");
    putfield(shown, "cg_effective_to", rb_day(group, kGroupTo) > 0 ? datconv(rb_day(group, kGroupTo)) : "");
    RBShowKeyFields(shown.c_str(), c);
    RBShowNotesFlag('A', shown.c_str(), RB_CONTRACT_COVERAGE, kWriteSlot, link);
    char usage_text[RB_NUMBER_TEXT] = {};
    RBFormatUsageQty(link, usage_text);
    {
        // The trimmed text is copied out first, since snprintf must not read from the buffer it is
        // writing to.
        const std::string trimmed(trim(usage_text));
        std::snprintf(usage_text, sizeof usage_text, "%s", trimmed.c_str());
    }
    const bool enquiry = c->enquiry != 0;
    // Once actual charges exist the start date is locked, while the end date and usage limits stay
    // open to change.
    const bool charges_raised =
        !is_new && !enquiry && RBHasActualCharges(c->contract, "", c->coverage_group, "", "", "", "", 0, 0);
    // Input goes to these local copies and reaches the link row only just before validation.
    long from = rb_day(link, kLinkFrom), to = rb_day(link, kLinkTo);
    char usage_type[11], usage_ind[2];
    std::snprintf(usage_type, sizeof usage_type, "%s", rb_text(link, kLinkType, 10).c_str());
    std::snprintf(usage_ind, sizeof usage_ind, "%s", rb_text(link, kLinkInd, 1).c_str());
    int key = 0, field = RB_CC_EFFECTIVE_FROM;
    // Only key 9 with valid fields leaves the loop to file the link. Return runs the same
    // validation but stays on the screen, and a failure moves the cursor to the field at fault.
    for (;;) {
        useform(shown);
        const std::string lock = enquiry ? "-" : "";
        usefield(RB_CC_EFFECTIVE_FROM, "effective_from", 0, &from, (enquiry || charges_raised) ? "-D8" : "D8");
        usefield(RB_CC_EFFECTIVE_TO, "effective_to", 0, &to, lock + "D8");
        usefield(RB_CC_MAXIMUM_USAGE, "maximum_usage", 0, usage_text, lock + "S14");
        usefield(RB_CC_MAXIMUM_USAGE_TYPE, "maximum_usage_type", 0, usage_type, lock + "U10");
        usefield(RB_CC_MAXIMUM_USAGE_IND, "maximum_usage_ind", 0, usage_ind, lock + "U1");
        fkeys(fnkey_prompt({"f1_abandon", "f9_accept", enquiry || !is_new ? "" : "f_make_private_cg",
                            enquiry || is_new ? "" : "5", enquiry ? "" : "f_make_cov_grp_priv",
                            c->show_actuals ? "f_show_actuals" : ""}));
        if (enquiry) {
            allowkey({1, 9, 12, kReturnKey, 0});
            newput();
            key = getkey();
        } else {
            allowkey({1, 2, 3, 4, 5, 6, 7, 8, 9, 12, kReturnKey, 0});
            key = newget(field, 0);
            field = fieldnum > 0 ? fieldnum : RB_CC_EFFECTIVE_FROM;
        }
        allowkey({0});
        if (key == 1 || c->stop) break;
        if (key == 12) {
            RBChargeEnquiry(1, 0, nullptr, "", "C", "", c->contract, "", c->coverage_group, "", "", "", "");
            continue;
        }
        if (enquiry) {
            if (key == 9) break;
            continue;
        }
        if (key == 2) {
            if (field == RB_CC_MAXIMUM_USAGE_TYPE)
                RBUsageTypeBrowse(usage_type);
            else
                fpopmsg("no_browse");
            continue;
        }
        if (key == 3 || key == 6 || key == 7) continue;
        if ((key == 4 && is_new) || key == 8) {
            // Leaves before the typed values are copied to the row. Key 4 and key 8 therefore file
            // nothing in this function; the work is done after the form is closed.
            if (RBConfirmPrivateGroup()) break;
            continue;
        }
        if (key == 4) continue;
        if (key == 5 && !is_new) {
            if (RBDeleteContractCoverage("", c)) {
                // The link is gone, so the key is turned into an abandon and none of the filing or
                // private group steps below run.
                key = 1;
                break;
            }
            continue;
        }
        rb_put_day(link, kLinkFrom, from);
        rb_put_day(link, kLinkTo, to);
        rb_put_text(link, kLinkType, 10, usage_type);
        rb_put_text(link, kLinkInd, 1, usage_ind);
        const int failed = RBValidateContractCoverage(link, usage_text, c);
        if (failed != -1) {
            field = failed;
            continue;
        }
        if (key == 9) break;
    }
    // The flag is forced to 1 only while the charges are shown and is restored afterwards, so a
    // private group opened below gets the caller's own setting.
    const int kept_read_only = c->group_read_only;
    if (key == 9 && !c->stop && !enquiry) {
        // A blank owner is what marks the link as pointing at the shared group.
        if (is_new) rb_put_text(link, kLinkOwner, 15, "");
        const int ok =
            is_new ? FileWrite(RB_CONTRACT_COVERAGE, kWriteSlot, link, 0) : FileRewrite(RB_CONTRACT_COVERAGE, kWriteSlot, link);
        if (!ok) {
            fpopmsg("rb_write_failed", "rbcontc.m", errcode);
        } else {
            relock(c);
            if (!c->stop) {
                store_link_key(c, is_new ? 1 : 0);
                // A shared group's charges are only shown from a contract.
                c->group_read_only = 1;
                if (RBCountCharges('N', "", c->coverage_group) > 0) RBCoverageGroupActions(c, charges_form_for(shown));
            }
        }
    } else if (key == 9 && enquiry) {
        c->group_read_only = 1;
        // An enquiry says when there are no charges; after an edit the charges screen is just
        // skipped.
        if (RBCountCharges('N', "", c->coverage_group) == 0)
            fpopmsg("no_charges");
        else
            RBCoverageGroupActions(c, charges_form_for(shown));
    }
    c->group_read_only = kept_read_only;
    putfield(shown, "description", "");
    if (own_form) closform(kForm);
    // Key 8 copies the shared group, with its code, to the contract. Key 4, for a new link only,
    // goes to group entry with the contract as owner and copies nothing here.
    if (key == 8 && !c->stop) {
        RBMakeCoverageGroupPrivate(shown.c_str(), c, is_new ? 1 : 0);
    } else if (key == 4 && is_new && !c->stop) {
        set_coverage_contract(c, c->contract);
        RBEnterCoverageGroup("", c);
    }
}

// Copies the shared group under the contract's number and marks the link with that owner. For
// contract C1 and group G1, the copy goes from ("", G1) to (C1, G1), and the shared group is not
// changed here. Returns true once the commit has succeeded, even if c->stop then prevents the
// group from being opened.
bool RBMakeCoverageGroupPrivate(const char* form, rb_maint_context* c, int new_link) {
    // The link is written new or rewritten as it stands on file; the
    // caller's view of it does not change that.
    (void)form;
    (void)new_link;
    const std::string group(rtrim(c->coverage_group));
    {
        // The copy and the link's owner must change together: an owner without its copy would
        // point at a group that does not exist.
        dbi_transaction transaction;
        if (!RBCopyCoverageGroup("", group.c_str(), c->contract, group.c_str())) {
            // errcode is saved before the abort, which may itself set it, so that the message
            // reports the failed write.
            const int status = errcode;
            transaction.abort();
            fpopmsg("rb_write_failed", "rbcovgp.m", status);
            return false;
        }
        char* link = c->contract_coverage_row;
        // Read through the write slot so that the rewrite below acts on this row. If nothing is
        // found, a link is built from the shared group and written as new.
        const bool exists = read_row(RB_CONTRACT_COVERAGE, link_key(c), kWriteSlot, link);
        if (!exists) {
            char shared[RB_COVERAGE_GROUP_ROW + 1] = {};
            read_row(RB_COVERAGE_GROUP, RBKey15_10("", group.c_str()), 1, shared);
            RBInitConCoverage(c->contract, group.c_str(), link, kForm, shared);
        }
        rb_put_text(link, kLinkOwner, 15, c->contract);
        const int ok = exists ? FileRewrite(RB_CONTRACT_COVERAGE, kWriteSlot, link)
                              : FileWrite(RB_CONTRACT_COVERAGE, kWriteSlot, link, 0);
        if (!ok) {
            const int status = errcode;
            transaction.abort();
            fpopmsg("rb_write_failed", "rbcontc.m", status);
            return false;
        }
        if (transaction.commit() < 0) {
            fpopmsg("rb_write_failed", "rbcontc.m", errcode);
            return false;
        }
        store_link_key(c, exists ? 0 : 1);
    }
    relock(c);
    if (c->stop) return true;
    set_coverage_contract(c, c->contract);
    RBEnterCoverageGroup("", c);
    return true;
}

// The form is optional: RBEnterContractCoverage passes a blank one because its own screen already
// shows the link. Returns 1 only if the link was removed, and 0 if the user declined or the
// removal was refused.
int RBDeleteContractCoverage(const char* form, rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    const bool with_form = form && !rtrim(form).empty();
    if (with_form) {
        openform(form);
        char link[RB_CONTRACT_COVERAGE_ROW + 1] = {};
        char group[RB_COVERAGE_GROUP_ROW + 1] = {};
        if (read_row(RB_CONTRACT_COVERAGE, link_key(c), 1, link)) {
            putfield(form, "effective_from", rb_day(link, kLinkFrom) > 0 ? datconv(rb_day(link, kLinkFrom)) : "");
            putfield(form, "effective_to", rb_day(link, kLinkTo) > 0 ? datconv(rb_day(link, kLinkTo)) : "");
            char usage_text[RB_NUMBER_TEXT] = {};
            RBFormatUsageQty(link, usage_text);
            putfield(form, "maximum_usage", usage_text);
            putfield(form, "maximum_usage_type", rb_text(link, kLinkType, 10));
            putfield(form, "maximum_usage_ind", rb_text(link, kLinkInd, 1));
            // The owner doubles as the contract part of the group key, so one read finds either
            // the shared group (blank) or the private copy.
            if (read_row(RB_COVERAGE_GROUP, RBKey15_10(rb_text(link, kLinkOwner, 15).c_str(), c->coverage_group), 1,
                         group)) {
                putfield(form, "description", rb_text(group, kGroupDescription, 40));
                putfield(form, "currency", rb_text(group, kGroupCurrency, 3));
            }
        }
        putfield(form, "coverage_group", std::string(rtrim(c->coverage_group)));
    }
    int detached = 0;
    if (AConfirmErase(FileOpen(RB_CONTRACT_COVERAGE, kWriteSlot), 0, 0)) detached = RBEraseContractCoverage(c);
    if (with_form) closform(form);
    return detached;
}

// All refusals come before the transaction starts. Then each user's section goes first, the link
// next and a private group last, so that either all of them are removed or none.
int RBEraseContractCoverage(rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    char link[RB_CONTRACT_COVERAGE_ROW + 1] = {};
    if (!read_row(RB_CONTRACT_COVERAGE, link_key(c), kWriteSlot, link)) {
        fpopmsg("record_gone");
        return 0;
    }
    std::vector<std::string> users;
    char user_row[RB_AUTH_USER_ROW + 1] = {};
    // The users are collected into a list because it is walked twice, once to check for covered
    // equipment and once to erase the sections.
    for (int first = 1; RBNextUser(1, c->contract, user_row, &first);) users.push_back(rb_text(user_row, 15, 8));
    for (const auto& user : users) {
        if (RBCountCoveredEquip('N', c->contract, user.c_str(), c->coverage_group, "") > 0) {
            fpopmsg("nd_covered_equipment");
            return 0;
        }
    }
    if (RBHasActualCharges(c->contract, "", c->coverage_group, "", "", "", "", 1, 0)) {
        fpopmsg("nd_actual_charges");
        return 0;
    }
    pop_a(fmsg("deleting_cont_cg"));
    const std::string owner = rb_text(link, kLinkOwner, 15);
    const bool payments = using_da0417_da0477() != 0;
    dbi_transaction transaction;
    bool ok = true;
    for (const auto& user : users) {
        const std::string key = RBKey15_8_10(c->contract, user.c_str(), c->coverage_group);
        char section[RB_SECTION_ROW + 1] = {};
        // Not every user has a section for this group; those without one are skipped and do not
        // count as a failure.
        if (!read_row(RB_SECTION, key, 1, section)) continue;
        if (payments) rbpay_delete(key.c_str());
        // Only a negative result fails here, whereas the link below must give exactly 1.
        if (RBEraseExact(RB_SECTION, key.c_str(), "rbconts.m", 1) < 0) {
            ok = false;
            break;
        }
        char stored[RECORD_KEY_MAX + 1];
        std::snprintf(stored, sizeof stored, "%s", key.c_str());
        RBLSKeyStore(stored, 'S', 0, nullptr);
    }
    if (ok) ok = RBEraseExact(RB_CONTRACT_COVERAGE, link_key(c).c_str(), "rbcontc.m", 0) == 1;
    // Only a private group is deleted with its link. A shared group has a blank owner and stays,
    // as other contracts can be linked to it.
    if (ok && !owner.empty()) ok = RBDeleteCoverageGroup(RB_CONTRACT_COVERAGE, owner.c_str(), c->coverage_group);
    // The commit is tried only if every erase succeeded; on either kind of failure the changes are
    // rolled back and 0 is returned.
    if (!ok || transaction.commit() < 0) {
        transaction.abort();
        return 0;
    }
    store_link_key(c, 0);
    log_removal(c);
    return 1;
}
