/*
 * Enters, checks and deletes the users of a contract and their live sections, with the payment
 * terms filed under the same keys. The entry routines read the row through the write slot, edit
 * copies bound to the form, check them and write the row back through that slot. A stored or
 * erased row leaves its key in a key store, from which the sections tree finds its position, and
 * the contract's locks are taken again. Contract, user and group come from the rb_maint_context,
 * which must be filled before a call. The delete routines refuse while covered equipment or actual
 * charges exist.
 */
#include "common/contracts/billing/contract_users.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/payment_terms/payterms.h"
#include "common/contracts/billing/allowed_price_cats.h"
#include "common/contracts/billing/browses.h"
#include "common/contracts/billing/charge_enquiry.h"
#include "common/contracts/billing/contract_dates.h"
#include "common/contracts/billing/customer_details.h"
#include "common/contracts/billing/edit_texts.h"
#include "common/contracts/billing/form_helpers.h"
#include "common/contracts/billing/maint_locks.h"
#include "common/contracts/billing/record_init.h"
#include "common/contracts/billing/records.h"
#include "common/contracts/billing/row_erase.h"
#include "common/contracts/billing/row_fields.h"
#include "common/contracts/billing/validators.h"
#include "common/orders/order_payments/contract_payments.h"
#include "common/projects/project_authority/project_authority.h"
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
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "records/tables/generic.h"

namespace {

constexpr const char* kUserForm = "enter_user";
constexpr const char* kSectionForm = "enter_live_section";
// A row being edited is read and rewritten through this slot, while lookups use slot 1.
// RBCheckLiveSectionDates can therefore read the stored section again without disturbing the one
// that is being edited.
constexpr int kWriteSlot = 2;
constexpr int kCustomerFile = 18;
constexpr int kCustomerRow = 1302;
constexpr int kGlRuleFile = 139;

// Offsets of rbconth.m, rbcontu.m and rbconts.m.
constexpr int kContractFrom = 106, kContractTo = 110, kContractCurrency = 404;
// The user key takes 23 bytes, contract 15 and user 8; the bill-to follows at 24, after one more
// byte.
constexpr int kUserBillTo = 24;
// A text takes its width plus one byte, a day number four and the discount eight. The bill-to at
// 34 with 8 characters thus ends before the start at 43, and the end follows at 47. These offsets
// must agree with the file's row layout, as the fields are copied by position.
constexpr int kSecBillTo = 34, kSecStart = 43, kSecEnd = 47, kSecDiscount = 51, kSecDiscountBlank = 59,
              kSecAnalysis1 = 61, kSecAnalysis2 = 72, kSecAnalysis3 = 83, kSecEstimates = 94, kSecGlRule = 96,
              kSecPriceCategory = 107;

// A null pointer counts as blank, as does a text of blanks only.
bool blank(const char* text) { return trim(text ? text : "").empty(); }

// Called after a user or a section has been stored or erased, so that the locks are taken afresh
// with the changed rows on file. The -1 stands where other calls name a single file.
void relock(rb_maint_context* c) {
    RBContractMaintLock('U', c, -1);
    RBContractMaintLock('L', c, -1);
}

// Day 0 means that no date is set, so it gives an empty text instead of being converted.
std::string date_text(long day) { return day > 0 ? datconv(day) : std::string(); }

std::string contract_currency(const rb_maint_context* c) { return rb_text(c->contract_row, kContractCurrency, 3); }

// A customer's currency; a blank one is the base currency.
std::string currency_of(const char* customer) {
    // The blank is replaced so that currencies can be compared as plain texts: with base currency
    // GBP, a customer without a currency matches one marked GBP.
    std::string currency(rtrim(rb_cust_currency(customer, 0)));
    if (currency.empty()) currency = rtrim(syskey_value("BASECURR"));
    return currency;
}

// Decides whether terms are shown and entered. Deleting goes by the first option alone, so terms
// on file are removed with their user or section even when CM_INSTAL is not set.
bool payment_details_in_use() {
    return using_da0417_da0477() && syskey_yes("CM_INSTAL", "00") != 0;
}

// These keys serve both the row and its payment terms. They are also the first 23 and 33 bytes of
// the rows, which is why the payment routines can cut them straight from a row.
std::string user_key(const char* contract, const char* user) { return RBKey15_8(contract, user); }
std::string section_key(const char* contract, const char* user, const char* group) {
    return RBKey15_8_10(contract, user, group);
}

bool read_row(int file, const std::string& key, int slot, char* row) {
    char k[RECORD_KEY_MAX + 1];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    return FileRead(file, slot, 'D', 1, k, 0, row, 0) != 0;
}

// The customer on file (a missing one is reported by the keyed read).
bool customer_on_file(const char* customer) {
    char key[RECORD_KEY_MAX + 1];
    // The key is padded with blanks to eight characters. The row is read only to learn that the
    // customer exists and is then dropped.
    std::snprintf(key, sizeof key, "%-8.8s", customer);
    std::vector<char> row(kCustomerRow + 1, '\0');
    return FileReadKey(kCustomerFile, 1, key, row.data(), nullptr, -1, 0) != 0;
}

void log_line(const char* form, const char* line, const rb_maint_context* c, bool with_group) {
    const app_context_scope app("rb", "system", 0);
    // The clock is read first, because sysdate and systime are printed on the line. Contract, user
    // and group are taken from the context, so they must still be those of the deleted row.
    gettime();
    sysopen();
    useprint(form);
    if (with_group)
        printfld(line, "contract_number", std::string(rtrim(c->contract)), "customer_number",
                 std::string(rtrim(c->user)), "coverage_group", std::string(rtrim(c->coverage_group)), "date",
                 std::string(sysdate), "time", std::string(systime), "who", ch_getuser());
    else
        printfld(line, "contract_number", std::string(rtrim(c->contract)), "customer_number",
                 std::string(rtrim(c->user)), "date", std::string(sysdate), "time", std::string(systime), "who",
                 ch_getuser());
    endprint(form);
    sysclose();
}

// The terms entry of a key when the bill-to is set: display only in
// enquiry.
void payment_terms(const rb_maint_context* c, const std::string& key, const std::string& bill_to, int delete_old) {
    // The old terms go before the blank test. When a bill-to is changed from B1 to blank, its
    // terms are thus deleted and no new ones are asked for.
    if (delete_old) rbpay_delete(key.c_str());
    if (bill_to.empty()) return;
    payterms_header header{};
    rbpay_details(key.c_str(), &header, nullptr, c->enquiry ? 1 : 0);
}

// The browse of customers for a bill-to or a user in currency (all
// currencies for a blank one): true when one was taken into code (9 bytes).
bool customer_browse(char* code, int order, const std::string& currency) {
    // A blank currency sets the flag for all currencies instead of being searched for as a
    // currency.
    return RBCustomerBrowse(code, order, 0, currency.empty() ? 1 : 0, currency.c_str());
}

}  // namespace

// Returns 1 when the customer may be billed: the user is authorised for it, it is on file and its
// currency matches. The first test that fails shows its message and ends the check. A blank
// currency argument skips the comparison, and a null customer is treated as blank.
int RBCheckBillTo(const char* customer, const char* currency) {
    const std::string code(rtrim(customer ? customer : ""));
    if (using_da0555() && !cust_user_authorised(code.c_str())) {
        fpopmsg("not_auth_cust", code);
        return 0;
    }
    if (!customer_on_file(code.c_str())) return 0;
    const std::string wanted(rtrim(currency ? currency : ""));
    const std::string own = currency_of(code.c_str());
    if (!wanted.empty() && own != wanted) {
        fpopmsg("bill_to_diff_curr", wanted, own);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------- users

void RBEnterUserKey(rb_maint_context* context) {
    // Asks for a customer code, checks it and hands over to RBEnterUser. The outcome is in gotkey:
    // 4 after RBEnterUser has run, even if the user was abandoned there, and 1 when the code
    // itself was abandoned. RBSectionTreeAction repeats the call as long as it sees 4.
    const app_context_scope app("rb", "system", 0);
    openform(kUserForm);
    RBShowKeyFields(kUserForm, context);
    std::memset(context->user, 0, sizeof context->user);
    const std::string currency = contract_currency(context);
    for (;;) {
        fkeys(fnkey_prompt({"f1_abandon", "f2_customer_alpha", "f3_customer_num", "f9_accept"}));
        allowkey({1, 2, 3, 9, 0});
        usefield(1, "customer", 0, field_ref(context->user, sizeof context->user), "U8");
        int key = newget(1, 0);
        allowkey({0});
        if (key == 1 || context->stop) break;
        if (key == 2 || key == 3) {
            // A customer taken from the browse goes on as if F9 had been pressed, so it passes the
            // same checks as a typed code. Leaving the browse without a choice asks again.
            if (!customer_browse(context->user, key == 2 ? 2 : 1, currency)) continue;
            key = 9;
        }
        if (key != 9) continue;
        const std::string user(rtrim(context->user));
        if (using_da0555() && !cust_user_authorised(user.c_str())) {
            fpopmsg("not_auth_cust", user);
            continue;
        }
        if (!customer_on_file(user.c_str())) continue;
        const std::string own(rtrim(rb_cust_currency(user.c_str(), 0)));
        const std::string base(rtrim(syskey_value("BASECURR")));
        // A customer without a currency is accepted when the contract is in the base currency.
        // With base GBP, a blank customer fits a GBP contract but is refused on a EUR one.
        if (own != currency && !(own.empty() && currency == base)) {
            fpopmsg("customer_diff_curr", own, currency);
            continue;
        }
        RBEnterUser("", context);
        // The code is cleared in the context and on the form, so that the next user starts from a
        // blank field.
        std::memset(context->user, 0, sizeof context->user);
        putfield(kUserForm, "customer", "");
        closform(kUserForm);
        gotkey = fnkey = 4;
        return;
    }
    closform(kUserForm);
    gotkey = fnkey = 1;
}

// Edits the bill-to of one user, adding the row when it is not on file. With a blank or null form
// the routine opens and closes its own; a form given by the caller is left open. The row is not
// written before the user has confirmed, so F1 leaves it as it was, though payment terms may
// already have been entered.
void RBEnterUser(const char* form, rb_maint_context* context) {
    const app_context_scope app("rb", "system", 0);
    const bool own_form = !form || rtrim(form).empty();
    const std::string shown = own_form ? kUserForm : form;
    if (own_form) openform(kUserForm);
    char row[RB_AUTH_USER_ROW + 1] = {};
    const std::string key = user_key(context->contract, context->user);
    const bool exists = read_row(RB_AUTH_USER, key, kWriteSlot, row);
    // The new row is set up from contract and user before the bill-to is read out of it, so a
    // preset bill-to would appear on the form.
    if (!exists) RBInitAuthUser(context->contract, context->user, row, shown.c_str());
    char bill_to[9] = {};
    std::snprintf(bill_to, sizeof bill_to, "%s", rb_text(row, kUserBillTo, 8).c_str());
    // Kept to tell whether the bill-to was changed, in which case the terms agreed for the old one
    // are deleted.
    const std::string bill_to_at_start = bill_to;
    // The bill-to has to match the currency of the user, not the one stored on the contract.
    const std::string user_currency = currency_of(context->user);
    auto show_name = [&] {
        putfield(shown, "bill_to_name", blank(bill_to) ? std::string() : std::string(rb_cust_name(bill_to, 0)));
    };
    RBShowKeyFields(shown.c_str(), context);
    show_name();
    RBShowNotesFlag('A', shown.c_str(), RB_AUTH_USER, kWriteSlot, row);
    int key_pressed = 0;
    for (;;) {
        // The inner loop edits until the entries pass on F9, or until F1 or stop. The outer one
        // then asks for confirmation: a second F9 accepts, another key goes back to the fields.
        for (;;) {
            useform(shown);
            const bool enquiry = context->enquiry != 0;
            // The leading minus makes the field display only.
            usefield(1, "bill_to", 0, field_ref(bill_to, sizeof bill_to), enquiry ? "-U8" : "U8");
            const bool show_terms = enquiry && payment_details_in_use();
            fkeys(fnkey_prompt({"f1_abandon", "f8_cust_details", enquiry ? "" : "f2_customer_alpha",
                                enquiry ? "" : "f3_customer_num", enquiry || !exists ? "" : "5",
                                enquiry ? "" : "f9_accept", context->show_actuals ? "f12_show_actuals" : "",
                                show_terms ? "f11_show_paydets" : ""}));
            if (enquiry) {
                allowkey({1, 8, 11, 12, 0});
                newput();
                key_pressed = getkey();
            } else {
                allowkey({1, 2, 3, 5, 8, 9, 12, 0});
                key_pressed = newget(1, 0);
            }
            allowkey({0});
            if (key_pressed == 1 || context->stop) break;
            if (key_pressed == 2 || key_pressed == 3) {
                if (customer_browse(bill_to, key_pressed == 2 ? 2 : 1, user_currency)) {
                    // A chosen bill-to is checked at once so that its terms can be entered. One
                    // that fails stays in the field, but the check further down stops it from
                    // being accepted.
                    if (RBCheckBillTo(bill_to, user_currency.c_str()) && payment_details_in_use())
                        payment_terms(context, key, rb_text(bill_to, 0, 8), bill_to_at_start != rtrim(bill_to));
                }
                show_name();
                continue;
            }
            if (key_pressed == 5 && exists) {
                if (RBDeleteUser("", context)) {
                    // Treated like F1, so that both loops end and the write below is skipped.
                    // Otherwise the user just deleted could be written again.
                    key_pressed = 1;
                    break;
                }
                show_name();
                continue;
            }
            if (key_pressed == 8) {
                RBCustomerDetails("confirm_auth_user", context->user, bill_to, context->contract, RB_AUTH_USER);
                // The details screen has its own form, so this one is made current again before
                // the name is shown.
                useform(shown);
                show_name();
                continue;
            }
            if (key_pressed == 12) {
                if (context->show_actuals)
                    RBChargeEnquiry(1, 0, nullptr, "", "C", "", context->contract, context->user, "", "", "", "", "");
                continue;
            }
            if (key_pressed == 11) {
                if (show_terms) payment_terms(context, key, std::string(rtrim(bill_to)), 0);
                continue;
            }
            if (enquiry) continue;
            // A blank bill-to is allowed. One that fails the check keeps the user in the loop,
            // since the F9 test below is not reached.
            if (!blank(bill_to) && !RBCheckBillTo(bill_to, user_currency.c_str())) continue;
            if (payment_details_in_use())
                payment_terms(context, key, std::string(rtrim(bill_to)), bill_to_at_start != rtrim(bill_to));
            show_name();
            if (key_pressed == 9) break;
        }
        if (key_pressed == 1 || context->stop) break;
        RBReEnterPrompt();
        if (gotkey == 9) break;
    }
    if (key_pressed == 9 && !context->stop && !context->enquiry) {
        rb_put_text(row, kUserBillTo, 8, bill_to);
        // Whether the row was on file was settled when the routine started. A failed write shows
        // the message and leaves the key store alone, so the tree does not move to a row that was
        // not stored.
        const int ok = exists ? FileRewrite(RB_AUTH_USER, kWriteSlot, row) : FileWrite(RB_AUTH_USER, kWriteSlot, row, 0);
        if (!ok) {
            fpopmsg("rb_write_failed", "rbcontu.m", errcode);
        } else {
            char stored[RECORD_KEY_MAX + 1];
            std::snprintf(stored, sizeof stored, "%s", key.c_str());
            // The sections tree reads this key on its next refresh and positions on the user. The
            // third argument is 1 for a new row and 0 for a changed one.
            RBAUKeyStore(stored, 'S', exists ? 0 : 1, nullptr);
            relock(context);
        }
    }
    putfield(shown, "bill_to", "");
    if (own_form) closform(kUserForm);
}

// Returns 1 only when the user, the live sections and their terms are gone and the transaction is
// committed. A refusal, a missing row or a failed erase gives 0. With a form the row is shown
// first, so that the user sees what is to be deleted.
int RBDeleteUser(const char* form, rb_maint_context* context) {
    const app_context_scope app("rb", "system", 0);
    const bool with_form = form && !rtrim(form).empty();
    char row[RB_AUTH_USER_ROW + 1] = {};
    const std::string key = user_key(context->contract, context->user);
    if (with_form) {
        openform(form);
        RBShowKeyFields(form, context);
        if (read_row(RB_AUTH_USER, key, 1, row)) {
            const std::string bill_to = rb_text(row, kUserBillTo, 8);
            putfield(form, "bill_to", bill_to);
            putfield(form, "bill_to_name", bill_to.empty() ? std::string() : std::string(rb_cust_name(bill_to.c_str(), 0)));
        }
    }
    int deleted = 0;
    if (AConfirmErase(FileOpen(RB_AUTH_USER, kWriteSlot), 0, 0)) {
        // The row is read again after the question, because it may have gone from the file while
        // the answer was awaited.
        if (!read_row(RB_AUTH_USER, key, kWriteSlot, row)) {
            fpopmsg("record_gone");
        } else if (RBCountCoveredEquip('N', context->contract, context->user, "", "") > 0) {
            fpopmsg("nd_covered_equipment");
        } else if (RBHasActualCharges(context->contract, context->user, "", "", "", "", "", 1, 0)) {
            fpopmsg("nd_actual_charges");
        } else {
            pop_a(fmsg("deleting_user"));
            dbi_transaction transaction;
            // User and sections are erased as one unit. The commit is tried only when all the
            // erases went through, and a failure of either one ends in abort. Locks and log line
            // follow the commit, so a user who was kept is not logged as deleted.
            if (RBEraseUser(context->contract, context->user) && transaction.commit() >= 0) {
                relock(context);
                log_line("system_log", "user_deleted", context, false);
                deleted = 1;
            } else {
                transaction.abort();
            }
        }
    }
    if (with_form) closform(form);
    return deleted;
}

// Does not open a transaction itself; a false return can come after some sections are already
// erased, so the caller has to hold one and abort it.
bool RBEraseUser(const char* contract, const char* user) {
    const bool payments = using_da0417_da0477() != 0;
    std::vector<std::string> sections;
    char row[RB_SECTION_ROW + 1] = {};
    // The keys are collected before the first erase, so that the scan does not run over rows that
    // are being removed. The first 33 bytes of a row are its key.
    for (int first = 1; RBNextLiveSection(1, contract, user, row, &first);) sections.emplace_back(row, 33);
    for (const auto& key : sections) {
        if (payments) rbpay_delete(key.c_str());
        // Only a negative answer counts as a failure, so a section that is no longer there does
        // not hold up the rest.
        if (RBEraseExact(RB_SECTION, key.c_str(), "rbconts.m", 1) < 0) return false;
        char stored[RECORD_KEY_MAX + 1];
        std::snprintf(stored, sizeof stored, "%s", key.c_str());
        RBLSKeyStore(stored, 'S', 0, nullptr);
    }
    const std::string key = user_key(contract, user);
    if (RBEraseExact(RB_AUTH_USER, key.c_str(), "rbcontu.m", 0) < 0) return false;
    char stored[RECORD_KEY_MAX + 1];
    std::snprintf(stored, sizeof stored, "%s", key.c_str());
    // Stored after the keys of the sections, as the refresh looks for the highest stamp and should
    // return to the place of the user.
    RBAUKeyStore(stored, 'S', 0, nullptr);
    if (payments) rbpay_delete(key.c_str());
    return true;
}

void RBUserPaymentDetails(rb_maint_context* context, const char* user_row, int delete_old) {
    // The first 23 bytes are contract and user, the key under which RBEnterUser files the terms
    // too.
    payment_terms(context, std::string(user_row, 23), rb_text(user_row, kUserBillTo, 8), delete_old);
}

// ---------------------------------------------------------------- live sections

int RBCheckLiveSectionDates(int is_new, rb_maint_context* c, const char* row) {
    // Returns -1 when the dates are acceptable, or else the number of the field to correct. A
    // section date of 0 is blank and means the contract's own date, so it passes the limits here
    // and is replaced by that date further down.
    const long contract_from = rb_day(c->contract_row, kContractFrom), contract_to = rb_day(c->contract_row, kContractTo);
    const long start = rb_day(row, kSecStart), end = rb_day(row, kSecEnd);
    if (start > 0 && start < contract_from) {
        fpopmsg("start_too_early", date_text(contract_from));
        return RB_LS_COVERAGE_START;
    }
    // A contract without an end sets no upper limit.
    if (end > 0 && contract_to > 0 && end > contract_to) {
        fpopmsg("end_too_late", date_text(contract_to));
        return RB_LS_COVERAGE_END;
    }
    // What follows compares with the stored row, and a new section has none, nor any earlier
    // charges to protect.
    if (is_new) return -1;
    char stored[RB_SECTION_ROW + 1] = {};
    if (!read_row(RB_SECTION, std::string(row, 33), 1, stored)) return -1;
    // Blank dates are filled from the contract on both sides. If the contract starts on day 9000,
    // a stored blank start and a new start of 9000 are then the same date and not a change.
    const long old_start = rb_day(stored, kSecStart) ? rb_day(stored, kSecStart) : contract_from;
    const long new_start = start ? start : contract_from;
    const long old_end = rb_day(stored, kSecEnd) ? rb_day(stored, kSecEnd) : contract_to;
    const long new_end = end ? end : contract_to;
    const std::string user = rb_text(row, 15, 8), group = rb_text(row, 23, 10);
    if (new_end != old_end && new_end != 0) {
        const long latest = RBLatestChargedDate(c->contract, user.c_str(), group.c_str(), "", "");
        // An end on the latest charged day itself is accepted; only an earlier one would cut off
        // days already charged.
        if (latest > 0 && new_end < latest) {
            fpopmsg("end_before_latest", date_text(latest));
            return RB_LS_COVERAGE_END;
        }
    }
    // Covered equipment is checked when the period loses days. A start moved from 9000 to 9100
    // does so, and so does an end of 9400 where there was none, while an end moved from 9300 to
    // 9400 does not.
    const bool shrunk = new_start > old_start || (old_end == 0 ? new_end != 0 : new_end < old_end);
    if (shrunk) {
        int field = 0;
        // The range check names its field in its own numbering, which is turned into the field
        // numbers of the section form.
        if (!RBCheckEquipInRange(RB_SECTION, c->contract, user.c_str(), group.c_str(), new_start, new_end, &field))
            return field == RB_FIELD_COVERAGE_START ? RB_LS_COVERAGE_START : RB_LS_COVERAGE_END;
    }
    return -1;
}

int RBValidateLiveSection(int is_new, rb_maint_context* c, char* row, const char* discount_text,
                          const char* user_currency, int start_fixed) {
    // The range check names the end either way; a fixed start is not to
    // be entered again.
    (void)start_fixed;
    // The checks run one after another, and the first to fail returns the number of its field; -1
    // means that all passed. They read the row, so the caller has to copy the edited values into
    // it beforehand. Only the discount arrives as text.
    if (!chk_date_range(rb_day(row, kSecStart), rb_day(row, kSecEnd), "", "", nullptr, 0)) return RB_LS_COVERAGE_END;
    if (!rb_valid_yesno(row + kSecEstimates, "estimates_allowed", RB_BLANK_OK)) return RB_LS_ESTIMATES;
    const std::string gl_rule = rb_text(row, kSecGlRule, 10);
    if (!gl_rule.empty()) {
        char key[RECORD_KEY_MAX + 1], rule[64] = {};
        std::snprintf(key, sizeof key, "%-10.10s", gl_rule.c_str());
        if (!FileReadKey(kGlRuleFile, 1, key, rule, nullptr, -1, 0)) return RB_LS_GL_RULE;
    }
    const std::string bill_to = rb_text(row, kSecBillTo, 8);
    if (!bill_to.empty() && !RBCheckBillTo(bill_to.c_str(), user_currency)) return RB_LS_BILL_TO;
    double discount = 0;
    if (!rb_valid_number(discount_text, &discount, rb_perc_decimals(), RB_BLANK_OK | RB_ZERO_OK | RB_NEGATIVE_OK,
                         "discount_percent"))
        return RB_LS_DISCOUNT;
    // This is where the discount gets into the row, since the caller's copying leaves it out. It
    // may be blank, zero or negative.
    rb_put_number(row, kSecDiscount, discount);
    const std::string category = rb_text(row, kSecPriceCategory, 10);
    if (!category.empty()) {
        // RBCheckPriceCatAllowed takes the category from the context, so the context keeps the
        // entered code afterwards, even when it is refused.
        std::snprintf(c->price_cat, sizeof c->price_cat, "%s", category.c_str());
        if (RBCheckPriceCatAllowed(c, 0) != 1) return RB_LS_PRICE_CATEGORY;
    }
    return RBCheckLiveSectionDates(is_new, c, row);
}

// Edits the section of one user and group, with the same two loops and the same rule for the form
// as RBEnterUser. The fields are bound to local copies, which go into the row before each check
// and once more before the write. After a failed check the cursor returns to the field at fault.
void RBEnterLiveSection(const char* form, rb_maint_context* context) {
    const app_context_scope app("rb", "system", 0);
    const bool own_form = !form || rtrim(form).empty();
    const std::string shown = own_form ? kSectionForm : form;
    if (own_form) openform(kSectionForm);
    // Relies on coverage_contract being set: the contract for a private group and blank for a
    // shared one. RBSectionTreeAction sets it before coming here.
    read_row(RB_COVERAGE_GROUP, RBKey15_10(context->coverage_contract, context->coverage_group), 1,
             context->coverage_group_row);
    RBShowKeyFields(shown.c_str(), context);
    char row[RB_SECTION_ROW + 1] = {};
    const std::string key = section_key(context->contract, context->user, context->coverage_group);
    const bool exists = read_row(RB_SECTION, key, kWriteSlot, row);
    if (!exists) RBInitConSection(context->contract, context->user, context->coverage_group, row, kSectionForm);
    rb_section_texts texts{};
    RBLiveSectionTexts(row, &texts);
    {
        // The text is copied to a string first, because snprintf must not read from the buffer it
        // is writing to.
        const std::string trimmed(trim(texts.discount_percent));
        std::snprintf(texts.discount_percent, sizeof texts.discount_percent, "%s", trimmed.c_str());
    }
    long start = rb_day(row, kSecStart), end = rb_day(row, kSecEnd);
    char category[11], bill_to[9], analysis[3][11], estimates[2], gl_rule[11];
    std::snprintf(category, sizeof category, "%s", rb_text(row, kSecPriceCategory, 10).c_str());
    std::snprintf(bill_to, sizeof bill_to, "%s", rb_text(row, kSecBillTo, 8).c_str());
    std::snprintf(analysis[0], sizeof analysis[0], "%s", rb_text(row, kSecAnalysis1, 10).c_str());
    std::snprintf(analysis[1], sizeof analysis[1], "%s", rb_text(row, kSecAnalysis2, 10).c_str());
    std::snprintf(analysis[2], sizeof analysis[2], "%s", rb_text(row, kSecAnalysis3, 10).c_str());
    std::snprintf(estimates, sizeof estimates, "%s", rb_text(row, kSecEstimates, 1).c_str());
    std::snprintf(gl_rule, sizeof gl_rule, "%s", rb_text(row, kSecGlRule, 10).c_str());
    const std::string bill_to_at_start = bill_to;
    if (exists) putfield(shown, "bill_to_name", blank(bill_to) ? std::string() : std::string(rb_cust_name(bill_to, 0)));
    RBShowNotesFlag('A', shown.c_str(), RB_SECTION, kWriteSlot, row);
    // Once an existing section has actual charges, its start and price category are only shown.
    // The question is skipped in enquiry, where the fields are display only in any case.
    const bool start_fixed = exists && !context->enquiry &&
                             RBHasActualCharges(context->contract, context->user, context->coverage_group, "", "", "",
                                                "", 0, 1);
    const std::string user_currency = currency_of(context->user);
    const bool enquiry = context->enquiry != 0;
    int key_pressed = 0, field = RB_LS_COVERAGE_START;
    // The discount is missing on purpose: RBValidateLiveSection converts the text and puts the
    // number into the row.
    auto store = [&] {
        rb_put_day(row, kSecStart, start);
        rb_put_day(row, kSecEnd, end);
        rb_put_text(row, kSecPriceCategory, 10, category);
        rb_put_text(row, kSecBillTo, 8, bill_to);
        rb_put_text(row, kSecAnalysis1, 10, analysis[0]);
        rb_put_text(row, kSecAnalysis2, 10, analysis[1]);
        rb_put_text(row, kSecAnalysis3, 10, analysis[2]);
        rb_put_text(row, kSecEstimates, 1, estimates);
        rb_put_text(row, kSecGlRule, 10, gl_rule);
    };
    for (;;) {
        for (;;) {
            useform(shown);
            const std::string lock = enquiry ? "-" : "";
            const std::string fixed = (enquiry || start_fixed) ? "-" : "";
            char discount_format[16];
            // With two decimals this gives N14.2, or -N14.2 in enquiry, where the field is only
            // shown.
            std::snprintf(discount_format, sizeof discount_format, "%sN14.%d", lock.c_str(), rb_perc_decimals());
            usefield(RB_LS_COVERAGE_START, "coverage_start", 0, &start, fixed + "D8");
            usefield(RB_LS_PRICE_CATEGORY, "price_category", 0, category, fixed + "U10");
            usefield(RB_LS_BILL_TO, "bill_to", 0, bill_to, lock + "U8");
            usefield(RB_LS_COVERAGE_END, "coverage_end", 0, &end, lock + "D8");
            usefield(RB_LS_DISCOUNT, "discount_percent", 0, texts.discount_percent, discount_format);
            usefield(RB_LS_ANALYSIS1, "analysis_code1", 0, analysis[0], lock + "U10");
            usefield(RB_LS_ANALYSIS2, "analysis_code2", 0, analysis[1], lock + "U10");
            usefield(RB_LS_ANALYSIS3, "analysis_code3", 0, analysis[2], lock + "U10");
            usefield(RB_LS_ESTIMATES, "estimates_allowed", 0, estimates, lock + "U1");
            usefield(RB_LS_GL_RULE, "gl_rule_code", 0, gl_rule, lock + "U10");
            const bool show_terms = enquiry && payment_details_in_use();
            fkeys(fnkey_prompt({"f1_abandon", "f8_cust_details", enquiry ? "" : "2", enquiry || !exists ? "" : "5",
                                enquiry ? "" : "f9_accept", show_terms ? "f7_show_paydets" : "",
                                context->show_actuals ? "f11_section_actuals" : "",
                                context->show_actuals ? "f12_show_actuals" : ""}));
            if (enquiry) {
                allowkey({1, 7, 8, 11, 12, 0});
                newput();
                key_pressed = getkey();
            } else {
                allowkey({1, 2, 5, 8, 9, 11, 12, 0});
                key_pressed = newget(field, 0);
                // Remembers the field the cursor was on, both for choosing the browse on F2 and
                // for starting there on the next pass. Without a field number it falls back to the
                // start date.
                field = fieldnum > 0 ? fieldnum : RB_LS_COVERAGE_START;
            }
            allowkey({0});
            if (key_pressed == 1 || context->stop) break;
            if (key_pressed == 2) {
                if (field == RB_LS_PRICE_CATEGORY) {
                    // The browse works on a copy, which is taken over only when it answers -1;
                    // with another answer the category stays as it was.
                    char chosen[11] = {};
                    std::snprintf(chosen, sizeof chosen, "%s", category);
                    if (RBPriceCatBrowse(context->coverage_contract, context->coverage_group, chosen) == -1)
                        std::snprintf(category, sizeof category, "%s", chosen);
                } else if (field == RB_LS_GL_RULE) {
                    RBGLRuleBrowse(gl_rule, nullptr);
                } else if (field == RB_LS_BILL_TO) {
                    // The result is not checked here; the validation does that when the entries
                    // are next accepted.
                    customer_browse(bill_to, 2, user_currency);
                } else {
                    fpopmsg("no_browse");
                }
                continue;
            }
            if (key_pressed == 5 && exists) {
                // Leaves the inner loop with the key still at F5. The outer loop ends on a key
                // other than F9 and the write needs F9, so the erased section is not written
                // again.
                if (RBDeleteLiveSection(context)) break;
                continue;
            }
            if (key_pressed == 7) {
                if (show_terms) payment_terms(context, key, std::string(rtrim(bill_to)), 0);
                continue;
            }
            if (key_pressed == 8) {
                RBCustomerDetails("confirm_live_section", context->user, bill_to, context->contract, RB_SECTION);
                continue;
            }
            if (key_pressed == 11 || key_pressed == 12) {
                if (context->show_actuals)
                    RBChargeEnquiry(1, key_pressed == 11 ? 1 : 0, nullptr, "", "C", "", context->contract,
                                    context->user, context->coverage_group, "", "", "", "");
                continue;
            }
            if (enquiry) continue;
            // The validation looks at the row and not at the form's copies, so these have to be
            // copied first.
            store();
            const int failed = RBValidateLiveSection(exists ? 0 : 1, context, row, texts.discount_percent,
                                                     user_currency.c_str(), start_fixed ? 1 : 0);
            if (failed != -1) {
                field = failed;
                continue;
            }
            // Only reached once the validation has passed, so that no terms are entered for a
            // bill-to that was refused.
            if (payment_details_in_use())
                payment_terms(context, key, std::string(rtrim(bill_to)), bill_to_at_start != rtrim(bill_to));
            if (key_pressed == 9) break;
        }
        if (key_pressed != 9 || context->stop) break;
        RBReEnterPrompt();
        if (gotkey == 9) break;
    }
    if (key_pressed == 9 && !context->stop && !enquiry) {
        store();
        // The stored number cannot tell a blank discount from one of 0, so a flag taken from the
        // typed text is kept beside it.
        rb_put_text(row, kSecDiscountBlank, 1, rb_yes_no(texts.discount_percent));
        const int ok = exists ? FileRewrite(RB_SECTION, kWriteSlot, row) : FileWrite(RB_SECTION, kWriteSlot, row, 0);
        if (!ok) {
            fpopmsg("rb_write_failed", "rbconts.m", errcode);
        } else {
            char stored[RECORD_KEY_MAX + 1];
            std::snprintf(stored, sizeof stored, "%s", key.c_str());
            // Lets the sections tree return to this section, again with 1 for a new row.
            RBLSKeyStore(stored, 'S', exists ? 0 : 1, nullptr);
            relock(context);
        }
    }
    putfield(shown, "coverage_start", "");
    if (own_form) closform(kSectionForm);
}

// Returns 1 when the section was erased. The user is asked first; covered equipment, actual
// charges and usage records each refuse the deletion with their own message.
int RBDeleteLiveSection(rb_maint_context* context) {
    const app_context_scope app("rb", "system", 0);
    if (!AConfirmErase(FileOpen(RB_SECTION, kWriteSlot), 0, 0)) return 0;
    const char* contract = context->contract;
    if (RBCountCoveredEquip('N', contract, context->user, context->coverage_group, "") > 0) {
        fpopmsg("nd_covered_equipment");
        return 0;
    }
    if (RBHasActualCharges(contract, context->user, context->coverage_group, "", "", "", "", 1, 1)) {
        fpopmsg("nd_actual_charges");
        return 0;
    }
    if (RBCountUsageRecords('N', contract, context->user, context->coverage_group, "", "", "") > 0) {
        fpopmsg("nd_usage");
        return 0;
    }
    const std::string key = section_key(contract, context->user, context->coverage_group);
    // An answer other than 1 ends here, so a section that was already gone leaves terms, key
    // store, locks and log untouched. One row is erased, so unlike RBDeleteUser no transaction is
    // opened.
    if (RBEraseExact(RB_SECTION, key.c_str(), "rbconts.m", 0) != 1) return 0;
    if (using_da0417_da0477()) rbpay_delete(key.c_str());
    char stored[RECORD_KEY_MAX + 1];
    std::snprintf(stored, sizeof stored, "%s", key.c_str());
    RBLSKeyStore(stored, 'S', 0, nullptr);
    relock(context);
    log_line("system_log", "live_section_deleted", context, true);
    return 1;
}

void RBSectionPaymentDetails(rb_maint_context* context, const char* section_row, int delete_old) {
    // The 33 bytes are contract, user and group, the key that RBEnterLiveSection uses for the
    // terms.
    payment_terms(context, std::string(section_row, 33), rb_text(section_row, kSecBillTo, 8), delete_old);
}
