/*
 * Lets a clerk enter, change, view or delete a contract, switching between a tree of its coverage
 * and a detail form of its header. RBEnterContract locks the contract or starts a new one, then
 * runs edit_header on a copy of the header row; once RBValidateContractHeader accepts the copy and
 * the clerk confirms, it is written and put back in c->contract_row. The context c carries the
 * contract number, header row, lock state and stop flag between the steps. Results also travel in
 * globals such as gotkey, fieldnum and errcode, so read them before another screen or file call
 * can change them.
 */
#include "common/contracts/billing/contract_entry.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/orders/payment_terms/payterms.h"
#include "common/ledgers/period_units/period_units.h"
#include "common/contracts/billing/browses.h"
#include "common/contracts/billing/charge_enquiry.h"
#include "common/contracts/billing/contract_dates.h"
#include "common/contracts/billing/contract_header_fields.h"
#include "common/contracts/billing/contract_trees.h"
#include "common/contracts/billing/contract_users.h"
#include "common/contracts/billing/coverage_group_entry.h"
#include "common/contracts/billing/customer_details.h"
#include "common/contracts/billing/form_helpers.h"
#include "common/contracts/billing/maint_locks.h"
#include "common/contracts/billing/record_init.h"
#include "common/contracts/billing/records.h"
#include "common/contracts/billing/row_erase.h"
#include "common/contracts/billing/row_fields.h"
#include "common/contracts/billing/usage_checks.h"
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
#include "records/catalogue/sequence_keys.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "records/tables/generic.h"

namespace {

constexpr const char* kMainForm = "enter_contract_head";
constexpr const char* kDetailForm = "enter_contract_head2";
constexpr const char* kTreeForm = "explode_contract_cgs";
constexpr int kWriteSlot = 2;
constexpr int kCustomerFile = 18;
constexpr int kCustomerRow = 1302;
constexpr int kInvoiceAccount = 1285;  // the customer's invoice account
constexpr int kGlRuleFile = 139;
constexpr int kLetterFile = 163;

// Offsets of rbconth.m.
constexpr int kCustomer = 88, kBillTo = 97, kFrom = 106, kTo = 110, kMaxUsage = 114, kMaxUsageType = 122,
              kMaxUsageInd = 133, kRenewalMethod = 259, kRenewalTerm = 261, kRenewalTermUnit = 269,
              kRenewalNotice = 273, kRenewalNoticeUnit = 281, kStatus = 285, kReason = 287, kEstimates = 302,
              kDepartment = 304, kDiscount = 348, kDiscountBlank = 356, kTerritory = 358, kDistrict = 369,
              kAdministrator = 380, kPriceUp = 391, kGlRule = 393, kCurrency = 404, kTerm = 408, kTermUnit = 416,
              kLetter = 420;

bool blank(const char* text) { return trim(text ? text : "").empty(); }
std::string text_of(const char* row, int offset, int width) { return rb_text(row, offset, width); }

bool read_row(int file, const std::string& key, int slot, char* row, int lock = 0) {
    char k[RECORD_KEY_MAX + 1];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    return FileRead(file, slot, 'D', 1, k, lock, row, 0) != 0;
}

// Pads the number with blanks to the 15 characters of the key, or cuts it there: "AB12" gets
// eleven blanks.
std::string contract_key(const char* contract) {
    char key[16];
    std::snprintf(key, sizeof key, "%-15.15s", contract);
    return key;
}

// A customer row read by key; a missing one is reported by the read.
bool customer_row(const std::string& code, std::vector<char>& row) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-8.8s", code.c_str());
    row.assign(kCustomerRow + 1, '\0');
    return FileReadKey(kCustomerFile, 1, key, row.data(), nullptr, -1, 0) != 0;
}

bool payment_details_in_use() { return using_da0417_da0477() && syskey_yes("CM_INSTAL", "00") != 0; }

// The field to go back to; a field only shown takes the cursor to the
// first one.
int field_no(const char* name) {
    // Field numbers belong to the form in use, so the detail form is selected before the lookup,
    // and it stays selected afterwards.
    useform(kDetailForm);
    const int n = getfieldno(name);
    return n > 0 ? n : 1;
}

void relock(rb_maint_context* c) {
    RBContractMaintLock('U', c, -1);
    RBContractMaintLock('L', c, -1);
}

// The effective bill-to of the header: the default bill-to, else the
// customer.
std::string effective_bill_to(const char* row) {
    const std::string bill_to = text_of(row, kBillTo, 8);
    return bill_to.empty() ? text_of(row, kCustomer, 8) : bill_to;
}

void put_whole(char* text, double value) {
    // A zero quantity shows as a blank field. Other values keep the decimals of
    // rb_multunit_decimals(), in spite of the function's name, and lose the padding of
    // real_format.
    if (value == 0) {
        text[0] = '\0';
        return;
    }
    std::snprintf(text, RB_NUMBER_TEXT, "%s", std::string(trim(real_format(value, 20, rb_multunit_decimals()))).c_str());
}

void put_unit_text(char* text, const char* code) {
    const char* shown = period_unit_text(code);
    // A code without a text leaves the field as it was. A caller that wants it emptied must clear
    // it first, as RBValidateContractHeader does for the unit of the term.
    if (*shown) std::snprintf(text, RB_UNIT_TEXT, "%s", shown);
}

// A period of the header typed as quantity and unit text, stored at its
// offsets: -1 when valid, else the field to read again.
int take_period(const char* qty_field, const char* unit_field, char* qty_text, char* unit_text, char* row,
                int qty_offset, int unit_offset, int flags) {
    double qty = 0;
    char code[4] = {};
    // A period left blank where blank is allowed is no period, whatever
    // unit text the form proposes.
    if ((flags & PERIOD_BLANK_OK) && blank(qty_text)) {
        rb_put_number(row, qty_offset, 0);
        std::memset(row + unit_offset, 0, 4);
        return -1;
    }
    useform(kDetailForm);
    const int back = period_unit_get(qty_field, unit_field, qty_text, &qty, unit_text, code, flags);
    // Whatever nonzero answer period_unit_get gives, the cursor goes to the quantity field, and
    // the row has not been touched yet.
    if (back != 0) return field_no(qty_field);
    rb_put_number(row, qty_offset, qty);
    // The unit takes four bytes, a code of up to three characters and its end: the term unit fills
    // 416 to 419 and the letter code starts at 420. Clearing all four first keeps a shorter code
    // from leaving the tail of a longer one behind.
    std::memset(row + unit_offset, 0, 4);
    std::memcpy(row + unit_offset, code, std::strlen(code));
    put_whole(qty_text, qty);
    put_unit_text(unit_text, code);
    return -1;
}

// The payment details of the contract, keyed by its number: the bill-to
// is the default bill-to, else the customer's invoice account, else the
// customer.
void contract_payment_details(rb_maint_context* c, int delete_old) {
    const std::string key = text_of(c->contract_row, 0, 15);
    std::string bill_to = text_of(c->contract_row, kBillTo, 8);
    const std::string customer = text_of(c->contract_row, kCustomer, 8);
    if (bill_to.empty()) {
        std::vector<char> row;
        if (!customer.empty() && customer_row(customer, row))
            bill_to = std::string(rtrim(field_text(row.data() + kInvoiceAccount, 8)));
        if (bill_to.empty()) bill_to = customer;
    }
    if (delete_old) rbpay_delete(key.c_str());
    if (bill_to.empty()) return;
    payterms_header header{};
    rbpay_details(key.c_str(), &header, nullptr, c->enquiry ? 1 : 0);
}

// RBDeleteContract calls this after its commit, so an entry in the log stands for a deletion that
// went through.
void log_deleted(const rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    gettime();
    sysopen();
    useprint("system_log");
    printfld("contract_deleted", "contract_number", std::string(rtrim(c->contract)), "date", std::string(sysdate),
             "time", std::string(systime), "who", ch_getuser());
    endprint("system_log");
    sysclose();
}

// The header fields in entry order, for the name of a field number.
constexpr const char* kHeaderFields[] = {
    "effective_from", "customer", "description", "customer_ref", "default_bill_to", "effective_to",
    "maximum_usage", "maximum_usage_type", "maximum_usage_ind", "contract_type", "contact_name", "contact_tel",
    "contact_fax", "cancellation_date", "last_renewal_date", "renewal_method", "renewal_term", "renewal_term_mess",
    "renewal_notice", "renewal_notice_mess", "contract_status", "status_reason", "signature_date",
    "estimates_allowed", "department", "analysis_code1", "analysis_code2", "analysis_code3", "discount_percent",
    "territory", "district", "administrator", "price_up_allowed", "gl_rule_code", "currency", "purchase_order",
    "po_date", "effective_term", "effective_unit_mess", "letter_code"};

// The form knows its fields by number, so the name is found by asking for the number of each
// listed field in turn. A field absent from kHeaderFields gives an empty name, which header_browse
// answers with "no_browse"; a new field with a browse must therefore be added to the list as well.
std::string field_name_at(int number) {
    useform(kDetailForm);
    for (const char* name : kHeaderFields)
        if (getfieldno(name) == number) return name;
    return "";
}

// The F2 browse of the header field under the cursor.
void header_browse(char* row, rb_contract_texts* texts, int* field) {
    useform(kDetailForm);
    const std::string name = field_name_at(*field);
    const std::string currency = text_of(row, kCurrency, 3);
    auto code_into = [&](int offset, int width, const char* code) { rb_put_text(row, offset, width, code); };
    if (name == "customer" || name == "default_bill_to") {
        // The customer list is narrowed to one currency where that is known: for the customer it
        // is the contract's currency, if it loads, and for the bill-to it is the currency of the
        // customer already entered.
        std::string wanted;
        if (name == "customer") {
            if (!currency.empty() && currency_load(currency.c_str())) wanted = currency;
        } else {
            const std::string customer = text_of(row, kCustomer, 8);
            if (!customer.empty()) wanted = std::string(rtrim(rb_cust_currency(customer.c_str(), 0)));
        }
        char chosen[9] = {};
        if (RBCustomerBrowse(chosen, 1, 0, wanted.empty() ? 1 : 0, wanted.c_str()))
            code_into(name == "customer" ? kCustomer : kBillTo, 8, chosen);
        RBContractHeaderKeyFields(kDetailForm, row);
    } else if (name == "effective_unit_mess" || name == "renewal_term_mess" || name == "renewal_notice_mess") {
        char code[4] = {};
        // The answer -1 means that a unit was chosen. Only the text on the form changes here; the
        // code in the row follows when take_period reads that text during validation.
        if (period_unit_choose(code, name != "renewal_notice_mess") == -1) {
            char* target = name == "effective_unit_mess" ? texts->effective_unit_mess
                           : name == "renewal_term_mess" ? texts->renewal_term_mess
                                                         : texts->renewal_notice_mess;
            put_unit_text(target, code);
        }
    } else if (name == "status_reason") {
        const char status = row[kStatus];
        // The list of reasons depends on the status: A uses type 046, S uses 029 and T uses 035.
        // Without a valid status there is no list to offer, so the cursor goes to the status
        // instead.
        if (!rb_valid_char("AST", status, "contract_status", 0)) {
            *field = field_no("contract_status");
            return;
        }
        char code[11] = {};
        std::snprintf(code, sizeof code, "%s", text_of(row, kReason, 10).c_str());
        if (RBNarrativeCode(code, status == 'A' ? "046" : status == 'S' ? "029" : "035")) code_into(kReason, 10, code);
    } else if (name == "gl_rule_code") {
        char code[11] = {};
        if (RBGLRuleBrowse(code, nullptr)) code_into(kGlRule, 10, code);
    } else if (name == "department" || name == "territory" || name == "district" || name == "administrator") {
        const int offset = name == "department" ? kDepartment : name == "territory" ? kTerritory
                           : name == "district"                ? kDistrict
                                                               : kAdministrator;
        // These types must agree with the narratives table in RBValidateContractHeader, or a code
        // picked here could be turned down there.
        const char* type = name == "department" ? "025" : name == "territory" ? "027" : name == "district" ? "034" : "026";
        char code[11] = {};
        std::snprintf(code, sizeof code, "%s", text_of(row, offset, 10).c_str());
        if (RBNarrativeCode(code, type)) code_into(offset, 10, code);
    } else if (name == "maximum_usage_type") {
        char code[11] = {};
        if (RBUsageTypeBrowse(code)) code_into(kMaxUsageType, 10, code);
    } else if (name == "currency") {
        char code[4] = {};
        if (RBCurrencyBrowse(code)) code_into(kCurrency, 3, code);
    } else if (name == "letter_code") {
        char code[11] = {};
        if (RBRenewalLetterBrowse(code, nullptr)) code_into(kLetter, 10, code);
    } else {
        fpopmsg("no_browse");
    }
}

// The first write of a new contract found its number taken, or the prompt
// was given up (0).
int write_new(rb_maint_context* c, char* row) {
    for (;;) {
        if (FileWrite(RB_CONTRACT, kWriteSlot, row, 0)) break;
        if (!RBEnterAnotherContractNumber(c)) return 0;
        // The write takes its key from the row, so the new number must be put there too; with
        // c->contract alone changed, the next try would fail on the old number again.
        rb_put_text(row, 0, 15, c->contract);
    }
    char user[RB_AUTH_USER_ROW + 1] = {};
    const std::string customer = text_of(row, kCustomer, 8);
    RBInitAuthUser(c->contract, customer.c_str(), user, nullptr);
    std::memset(user + 24, ' ', 8);
    user[32] = '\0';
    // The header is already written by now, so a failure here is reported but the answer stays 1.
    if (!FileWrite(RB_AUTH_USER, kWriteSlot, user, 0)) fpopmsg("rb_write_failed", "rbcontu.m", errcode);
    return 1;
}

// How the detail form was left, which decides the next step of RBEnterContract: saved goes on to
// the confirmation and the write, abandoned reloads the stored header or ends the entry, paged
// returns to the tree without a write, and deleted ends the entry.
enum class detail_end { saved, abandoned, paged, deleted };

// The field loop of the header detail screen.
detail_end edit_header(rb_maint_context* c, int* is_new, char* row, rb_contract_texts* texts,
                       const std::string& stored_status, int charges_raised) {
    const bool enquiry = c->enquiry != 0;
    const std::string bill_to_at_start = effective_bill_to(row);
    int field = 1;
    for (;;) {
        RBContractHeaderFields(kDetailForm, *is_new, row, texts, stored_status.c_str(), charges_raised, 0);
        fkeys(fnkey_prompt({"f1_abandon", enquiry ? "" : "f2_browse", enquiry ? "" : "f9_accept",
                            enquiry || *is_new ? "" : "5", "f_cust_details",
                            c->show_actuals && !*is_new ? "f_show_actuals" : "",
                            enquiry && payment_details_in_use() ? "f_show_paydets" : ""}));
        int key = 0;
        if (enquiry) {
            allowkey({1, 3, 6, 7, 8, 11, 12, 0});
            newput();
            key = getkey();
        } else {
            allowkey({1, 2, 3, 5, 6, 7, 8, 9, 12, 0});
            key = newget(field, *is_new);
            field = fieldnum > 0 ? fieldnum : field;
        }
        allowkey({0});
        if (key == 1) return detail_end::abandoned;
        if (key == 3 || key == 6 || key == 7) return detail_end::paged;
        if (key == 2 && !enquiry) {
            header_browse(row, texts, &field);
            continue;
        }
        if (key == 5 && !enquiry && !*is_new) {
            if (RBDeleteContract(c)) return detail_end::deleted;
            continue;
        }
        if (key == 8) {
            RBCustomerDetails("confirm_contract", text_of(row, kCustomer, 8).c_str(), text_of(row, kBillTo, 8).c_str(),
                              c->contract, RB_CONTRACT);
            continue;
        }
        if (key == 11) {
            if (enquiry && payment_details_in_use()) contract_payment_details(c, 0);
            continue;
        }
        if (key == 12) {
            if (c->show_actuals && !*is_new)
                RBChargeEnquiry(1, 0, nullptr, "", "C", "", c->contract, "", "", "", "", "", "");
            continue;
        }
        // An enquiry gets no further than this, so validation, changes to payment details and
        // saving are reached in entry only.
        if (enquiry) continue;
        // Both F9 and an entry ended without a function key come here. Only F9 leaves the loop;
        // otherwise the checked values are drawn again with the cursor on the first field.
        const int back = RBValidateContractHeader(*is_new, c, row, texts, stored_status.c_str());
        if (back != -1) {
            field = back;
            continue;
        }
        if (payment_details_in_use()) {
            // contract_payment_details works from c->contract_row, so the edits are copied there
            // before they are saved. If the clerk then abandons and stays in the contract,
            // RBEnterContract reads the stored row back.
            std::memcpy(c->contract_row, row, RB_CONTRACT_ROW);
            // Old details are removed only when the effective bill-to has changed. Customer C1
            // without a bill-to gives C1; entering bill-to B2 then gives B2, so they go. If
            // customer and bill-to were both blank at the start, nothing is deleted.
            contract_payment_details(c, !bill_to_at_start.empty() && bill_to_at_start != effective_bill_to(row));
        }
        if (key == 9) return detail_end::saved;
        if (fnkey == 0) field = 1;
    }
}

}  // namespace

// Answers -1 when the header can stand, else the number of the field to go back to; the first
// failure ends the checks. It also stores as it goes: the end date, periods, discount and maximum
// usage are put into the row, so after a failure the row may hold some new values and some old
// ones. The customer comes first because the bill-to and currency checks need its currency.
int RBValidateContractHeader(int new_contract, rb_maint_context*, char* row, rb_contract_texts* texts,
                             const char* stored_status) {
    const std::string customer = text_of(row, kCustomer, 8);
    if (using_da0555() && !cust_user_authorised(customer.c_str())) {
        fpopmsg("not_auth_cust", customer);
        return field_no("customer");
    }
    std::vector<char> cust;
    if (!customer_row(customer, cust)) return field_no("customer");
    const std::string customer_currency(rtrim(rb_cust_currency(customer.c_str(), 0)));
    const std::string base(rtrim(syskey_value("BASECURR")));
    const std::string bill_to = text_of(row, kBillTo, 8);
    if (!bill_to.empty() &&
        !RBCheckBillTo(bill_to.c_str(), customer_currency.empty() ? base.c_str() : customer_currency.c_str()))
        return field_no("default_bill_to");
    const long from = rb_day(row, kFrom);
    long to = rb_day(row, kTo);
    if (from <= 0) {
        fpopmsg("not_entered", fmsg("effective_from"));
        return field_no("effective_from");
    }
    int refocus = 0;
    if (!chk_date_range(from, to, "", "effective_to", &refocus, 0)) return field_no("effective_to");
    {
        const int back = take_period("effective_term", "effective_unit_mess", texts->effective_term,
                                     texts->effective_unit_mess, row, kTerm, kTermUnit,
                                     PERIOD_BLANK_OK | PERIOD_UNLIMITED_OK | PERIOD_ZERO_OK);
        if (back != -1) return back;
        double qty = rb_number(row, kTerm);
        char code[4] = {};
        std::memcpy(code, row + kTermUnit, 3);
        useform(kDetailForm);
        // The term and the end date are settled against each other here, and the end, quantity and
        // unit may come back changed. They are stored and their texts renewed before the result is
        // tested, so a refused term is shown as it was worked out.
        const int again = period_end_check("effective_term", "effective_to", from, &to, &qty, code);
        rb_put_day(row, kTo, to);
        rb_put_number(row, kTerm, qty);
        std::memset(row + kTermUnit, 0, 4);
        std::memcpy(row + kTermUnit, code, std::strlen(code));
        put_whole(texts->effective_term, qty);
        texts->effective_unit_mess[0] = '\0';
        put_unit_text(texts->effective_unit_mess, code);
        if (again != 0) return field_no("effective_term");
    }
    const char status = row[kStatus];
    // The warning is meant for a change to T only: going from a stored A to T asks, while a
    // contract already stored as T does not ask again. A new contract has an empty stored status,
    // so entering T there asks too.
    const bool status_entered = std::string(rtrim(stored_status ? stored_status : "")) != "T";
    if (!rb_valid_char("AST", status, "contract_status", 0)) return field_no("contract_status");
    if (status == 'T' && status_entered && RBWarningPrompt("status_set_to_T")) return field_no("contract_status");
    const char* reason_type = status == 'A' ? "046" : status == 'S' ? "029" : "035";
    if (!narr_code_check(reason_type, text_of(row, kReason, 10).c_str(), 1, 1)) return field_no("status_reason");
    const std::string gl_rule = text_of(row, kGlRule, 10);
    if (!gl_rule.empty()) {
        char key[RECORD_KEY_MAX + 1], rule[128] = {};
        std::snprintf(key, sizeof key, "%-10.10s", gl_rule.c_str());
        if (!FileReadKey(kGlRuleFile, 1, key, rule, nullptr, -1, 0)) return field_no("gl_rule_code");
    }
    const struct {
        const char* field;
        const char* type;
        int offset;
    } narratives[] = {{"department", "025", kDepartment},
                      {"territory", "027", kTerritory},
                      {"district", "034", kDistrict},
                      {"administrator", "026", kAdministrator}};
    for (const auto& n : narratives)
        if (!narr_code_check(n.type, text_of(row, n.offset, 10).c_str(), 1, 1)) return field_no(n.field);
    if (!rb_valid_yesno(row + kEstimates, "estimates_allowed", 0)) return field_no("estimates_allowed");
    if (!rb_valid_yesno(row + kPriceUp, "price_up_allowed", 0)) return field_no("price_up_allowed");
    double discount = 0;
    if (!rb_valid_number(texts->discount_percent, &discount, rb_perc_decimals(),
                         RB_BLANK_OK | RB_ZERO_OK | RB_NEGATIVE_OK, "discount_percent"))
        return field_no("discount_percent");
    rb_put_number(row, kDiscount, discount);
    if (!rb_valid_char("AM", row[kRenewalMethod], "renewal_method", RB_BLANK_OK)) return field_no("renewal_method");
    {
        // Method A needs a renewal term: a blank one is refused here, and the flags leave out
        // blank and zero. Other methods accept both. An unlimited term is allowed in either case.
        const bool automatic = row[kRenewalMethod] == 'A';
        const int flags = PERIOD_UNLIMITED_OK | (automatic ? 0 : PERIOD_BLANK_OK | PERIOD_ZERO_OK);
        if (automatic && blank(texts->renewal_term)) {
            fpopmsg("not_entered", fmsg("renewal_term"));
            return field_no("renewal_term");
        }
        const int back = take_period("renewal_term", "renewal_term_mess", texts->renewal_term, texts->renewal_term_mess,
                                     row, kRenewalTerm, kRenewalTermUnit, flags);
        if (back != -1) return back;
    }
    {
        const int back = take_period("renewal_notice", "renewal_notice_mess", texts->renewal_notice,
                                     texts->renewal_notice_mess, row, kRenewalNotice, kRenewalNoticeUnit,
                                     PERIOD_BLANK_OK | PERIOD_ZERO_OK);
        if (back != -1) return back;
    }
    const std::string currency = text_of(row, kCurrency, 3);
    if (!currency.empty()) {
        if (!currency_load(currency.c_str())) {
            fpopmsg("currency_invalid", currency);
            return field_no("currency");
        }
        // A customer without a currency is held to the base currency: with base GBP, a contract in
        // GBP passes and one in USD is refused. A customer currency of USD turns that round,
        // whatever the base is.
        const bool same = customer_currency.empty() ? currency == base : currency == customer_currency;
        if (!same) {
            fpopmsg("customer_diff_curr", customer_currency, currency);
            return field_no("currency");
        }
    }
    {
        double maximum = 0;
        char indicator[2] = {row[kMaxUsageInd], '\0'};
        const std::string usage_type = text_of(row, kMaxUsageType, 10);
        const int back = RBCheckMaxUsage(texts->maximum_usage, &maximum, indicator, usage_type.c_str(),
                                         currency.empty() ? nullptr : currency.c_str());
        if (back != -1) return field_no(back == getfieldno("maximum_usage_ind") ? "maximum_usage_ind" : "maximum_usage");
        rb_put_number(row, kMaxUsage, maximum);
    }
    const std::string letter = text_of(row, kLetter, 10);
    const std::string no_letter(rtrim(std::string(syskey_value("RBNOLETTER")).substr(0, 10)));
    // The code held in RBNOLETTER need not exist in the letter file, so it passes without a read.
    // Only its first ten characters count, which is the width of the field in the row.
    if (!letter.empty() && letter != no_letter) {
        char key[RECORD_KEY_MAX + 1], found[256] = {};
        std::snprintf(key, sizeof key, "%-10.10s", letter.c_str());
        if (!FileReadKey(kLetterFile, 1, key, found, nullptr, -1, 0)) return field_no("letter_code");
    }
    // A new contract has no stored dates to compare with. For an existing one the date check comes
    // last, because it needs the end date that the term may have changed above.
    if (new_contract) return -1;
    int field = 0;
    if (!RBCheckContractDateChange(row, &field))
        return field_no(field == RB_FIELD_EFFECTIVE_FROM ? "effective_from" : "effective_to");
    return -1;
}

// Asks for an unused number and answers 1 with it in c->contract. When the clerk gives up,
// c->contract keeps its old value and the answer is 0.
int RBEnterAnotherContractNumber(rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    openform("another_contract");
    char number[16] = {};
    int result = 0;
    for (;;) {
        useform("another_contract");
        usefield(1, "contract_number", 0, field_ref(number, sizeof number), "S15");
        fkeys(fnkey_prompt({"f1_abandon", "f_next_contract", "f9_accept"}));
        allowkey({1, 6, 9, 0});
        const int key = newget(1, 1);
        allowkey({0});
        if (key == 1) break;
        // Fetches the next number from the sequence and shows it, then goes straight on to the
        // checks below, so a free number is taken without a further F9. If the sequence gives
        // none, the prompt comes again.
        if (key == 6) {
            char next[16] = {};
            if (!seqkey_next_fmt("RBLASTCONT", "RBFORMCONT", next, 15)) continue;
            std::snprintf(number, sizeof number, "%s", std::string(rtrim(next)).c_str());
            putfield("another_contract", "contract_number", number);
        } else if (key != 9) {
            continue;
        }
        if (blank(number)) continue;
        char row[RB_CONTRACT_ROW + 1] = {};
        // This read is only an early check. Another user can still take the number before it is
        // written; the write then fails and write_new asks here again.
        if (read_row(RB_CONTRACT, contract_key(number), 1, row)) {
            fpopmsg("contract_used", std::string(rtrim(number)));
            continue;
        }
        std::snprintf(c->contract, sizeof c->contract, "%s", std::string(rtrim(number)).c_str());
        result = 1;
        break;
    }
    closform("another_contract");
    return result;
}

int RBWriteNewContract(rb_maint_context* c, char* row) { return write_new(c, row); }

// Removes the contract with its coverage links, private groups, users and payment details, or
// leaves them all. The refusals come before the transaction starts; after that, ok carries the
// first failure past the remaining steps to the abort. The answer is 1 only after a commit.
int RBDeleteContract(rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    if (!AConfirmErase(FileOpen(RB_CONTRACT, kWriteSlot), 0, 0)) return 0;
    if (RBCountCoveredEquip('N', c->contract, "", "", "") > 0) {
        fpopmsg("nd_covered_equipment");
        return 0;
    }
    if (RBHasActualCharges(c->contract, "", "", "", "", "", "", 1, 0)) {
        fpopmsg("nd_actual_charges");
        return 0;
    }
    pop_a(fmsg("deleting_contract"));
    // The rows are collected before anything is erased, so the two browses do not run over records
    // that are being removed.
    std::vector<std::string> links, users;
    {
        char link[RB_CONTRACT_COVERAGE_ROW + 1] = {};
        for (int first = 1; RBNextContractCoverage(1, c->contract, link, &first);)
            links.emplace_back(link, RB_CONTRACT_COVERAGE_ROW);
        char user[RB_AUTH_USER_ROW + 1] = {};
        for (int first = 1; RBNextUser(1, c->contract, user, &first);) users.emplace_back(user, RB_AUTH_USER_ROW);
    }
    dbi_transaction transaction;
    bool ok = true;
    for (const std::string& link : links) {
        if (!ok) break;
        // A link naming a coverage contract is the contract's private group.
        const std::string owner = text_of(link.data(), 15 + 10 + 1, 15);
        const std::string group = text_of(link.data(), 15, 10);
        if (!owner.empty()) ok = RBDeleteCoverageGroup(RB_CONTRACT_COVERAGE, owner.c_str(), group.c_str());
        // An answer of 0 is accepted here, so a link that is already gone does not stop the
        // deletion. The header erased further down must exist and needs more than 0.
        if (ok) ok = RBEraseExact(RB_CONTRACT_COVERAGE, RBKey15_10(c->contract, group.c_str()), "rbcontc.m", 1) >= 0;
    }
    for (const std::string& user : users) {
        if (!ok) break;
        ok = RBEraseUser(c->contract, text_of(user.data(), 15, 8).c_str());
    }
    if (ok) ok = RBEraseExact(RB_CONTRACT, contract_key(c->contract).c_str(), "rbconth.m", 0) > 0;
    if (ok && using_da0417_da0477()) rbpay_delete(contract_key(c->contract).c_str());
    // A failed commit is treated like a failed step. The contract lock is kept in both cases,
    // since edit_header carries on with the same contract.
    if (!ok || transaction.commit() < 0) {
        transaction.abort();
        return 0;
    }
    RBContractMaintLock('U', c, 105);
    log_deleted(c);
    return 1;
}

void RBEnterContract(rb_maint_context* c, const char* customer) {
    const app_context_scope app("rb", "system", 0);
    static bool letter_key_seen = false;
    if (!c->enquiry && !letter_key_seen) {
        const std::string value(syskey_value("RBNOLETTER"));
        // The warning comes back at each entry until a value that is not blank has been found;
        // from then on the flag saves the lookup for as long as the process runs.
        if (trim(value.substr(0, std::min<size_t>(10, value.size()))).empty())
            fpopmsg("warn_blank_no_letter");
        else
            letter_key_seen = true;
    }
    c->contract_lock = {1, 1, 0};
    int is_new = 0;
    if (!RBContractMaintLock('L', c, 105)) {
        // Two failures are told apart here. A record held by another user ends the entry before
        // any form is opened; any other failure is taken to mean that the number is not stored
        // yet, and starts a new contract.
        if (c->lock_failure == -1 && errcode == LOCKED) return;
        is_new = 1;
        // A stop flag left set would end the loop below at its first test.
        c->stop = 0;
        RBInitContract(c, c->contract_row, kDetailForm);
    }
    c->contract_lock = {1, 3, -1};
    rb_contract_texts texts{};
    RBContractHeaderTexts(c->contract_row, &texts, is_new, kDetailForm);
    openform(kMainForm);
    header(fmsg("contract_entry_title"), "");
    openform(kTreeForm);
    explosion_tree tree{};
    RBExplodeContractCoverage(kTreeForm, c, &tree, 'I');
    RBCCKeyStore(nullptr, 'I', 0, nullptr);
    RBCHKeyStore(nullptr, 'I', 0, nullptr);
    RBPCKeyStore(nullptr, 'I', 0, nullptr);
    RBPBKeyStore(nullptr, 'I', 0, nullptr);
    const bool coverage_at_start = !is_new && RBCountContractCoverage('N', c->contract) > 0;
    const int charges_raised =
        (!is_new && !c->enquiry && RBHasActualCharges(c->contract, "", "", "", "", "", "", 0, 0)) ? 1 : 0;
    std::string stored_status = is_new ? "" : text_of(c->contract_row, kStatus, 1);
    bool first = true;
    bool had_coverage = coverage_at_start;
    for (;;) {
        if (c->stop) break;
        RBShowNotesFlag('A', kMainForm, RB_CONTRACT, kWriteSlot, c->contract_row);
        // 8 is the key that opens the detail form. On the first pass of a contract without
        // coverage the tree is skipped and this value stands, so a new contract starts in the
        // detail form, while one with coverage starts in the tree. On later passes the tree runs
        // even when it is empty, so a first group can still appear there.
        int tree_key = 8;
        if (had_coverage || !first) {
            RBContractHeaderKeyFields(kMainForm, c->contract_row);
            RBContractTreeLoop(kMainForm, c, &tree);
            tree_key = gotkey;
            if (c->stop) break;
            const bool has_coverage = RBCountContractCoverage('N', c->contract) > 0;
            if (!had_coverage && has_coverage) RBExplodeContractCoverage(kTreeForm, c, &tree, 'R');
            had_coverage = has_coverage;
            if (tree_key == 1) break;
        }
        first = false;
        if (tree_key == 8) {
            openform(kDetailForm);
            if (is_new && !blank(customer)) {
                std::vector<char> row;
                if (!customer_row(std::string(rtrim(customer)), row)) {
                    closform(kDetailForm);
                    break;
                }
                rb_put_text(c->contract_row, kCustomer, 8, customer);
            }
            RBContractHeaderKeyFields(kDetailForm, c->contract_row);
            RBShowNotesFlag('A', kDetailForm, RB_CONTRACT, kWriteSlot, c->contract_row);
            char row[RB_CONTRACT_ROW + 1] = {};
            // Editing works on this copy. c->contract_row takes it over after a successful write,
            // apart from the earlier copy that edit_header makes for the payment details.
            std::memcpy(row, c->contract_row, RB_CONTRACT_ROW);
            detail_end end = detail_end::abandoned;
            for (;;) {
                // Each turn is an edit followed by a confirmation. At the prompt, 9 accepts, 8
                // shows the customer details and asks again, and any other key goes back to
                // editing with everything as typed.
                end = edit_header(c, &is_new, row, &texts, stored_status, charges_raised);
                if (end != detail_end::saved) break;
                RBContractHeaderFields(kDetailForm, is_new, row, &texts, stored_status.c_str(), charges_raised, 1);
                for (;;) {
                    RBConfirmPrompt();
                    if (gotkey != 8) break;
                    RBCustomerDetails("confirm_contract", text_of(row, kCustomer, 8).c_str(),
                                      text_of(row, kBillTo, 8).c_str(), c->contract, RB_CONTRACT);
                }
                if (gotkey == 9) break;
            }
            if (end == detail_end::saved) {
                // The row holds the discount as a number, where a blank would look the same as a
                // typed zero. This mark keeps them apart: a blank text gives 'Y' and "0" gives
                // 'N'.
                row[kDiscountBlank] = blank(texts.discount_percent) ? 'Y' : 'N';
                row[kDiscountBlank + 1] = '\0';
                int written = 0;
                if (!is_new) {
                    written = FileRewrite(RB_CONTRACT, kWriteSlot, row) != 0;
                    if (!written) fpopmsg("rb_write_failed", "rbconth.m", errcode);
                } else {
                    written = write_new(c, row);
                    // From here on the contract is a stored one, so a later save rewrites it
                    // instead of writing it a second time.
                    if (written) is_new = 0;
                }
                if (written) {
                    std::memcpy(c->contract_row, row, RB_CONTRACT_ROW);
                    // Later edits are judged against what is now stored: once T has been saved,
                    // saving again does not bring the status warning back.
                    stored_status = text_of(row, kStatus, 1);
                    relock(c);
                } else {
                    // A header that could not be written, or whose new number was given up,
                    // follows the path of an abandoned edit below.
                    end = detail_end::abandoned;
                }
            }
            closform(kDetailForm);
            if (end == detail_end::deleted) break;
            if (end == detail_end::paged) {
                useform(kTreeForm);
                RBExplodeContractCoverage(kTreeForm, c, &tree, 'P');
            }
            const bool has_coverage = !is_new && RBCountContractCoverage('N', c->contract) > 0;
            if (end == detail_end::abandoned) {
                // Without coverage, abandoning the detail form ends the whole entry; this includes
                // a new contract that was never written.
                if (!has_coverage) break;
                // The edits went into texts directly and may have reached c->contract_row through
                // the payment details, so both are built again from the stored record.
                read_row(RB_CONTRACT, contract_key(c->contract), 1, c->contract_row);
                RBContractHeaderTexts(c->contract_row, &texts, 0, kDetailForm);
            }
            if (c->stop) break;
        } else if (tree_key == 2) {
            RBContractSections(kMainForm, c);
            if (gotkey == 1 || c->stop) break;
        }
    }
    closform(kTreeForm);
    closform(kMainForm);
}
