/*
 * Runs the upkeep of a charge in a coverage group, from its key to its price categories.
 * RBEnterChargeKey takes the number and hands over to RBEnterCharge, which reads the row into
 * context->charge_row, splits it into charge_fields and rb_charge_texts for the form and loops on
 * the keys until F1 or F9. F9 sends the values back through store_fields and RBValidateCharge,
 * writes the row and goes on to RBMaintainChargePriceCats. The screens share their state through
 * rb_maint_context, whose stop flag ends their loops. RBDeleteCharge refuses a charge that is
 * still depended on and wraps RBEraseCharge in a transaction, since that removes the price
 * categories before the charge itself.
 */
#include "common/contracts/billing/charges.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/ledgers/period_units/period_units.h"
#include "common/contracts/billing/allowed_price_cats.h"
#include "common/contracts/billing/browses.h"
#include "common/contracts/billing/charge_enquiry.h"
#include "common/contracts/billing/contract_dates.h"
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
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/access/waiting_read.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "records/tables/generic.h"

namespace {

constexpr const char* kKeyForm = "enter_charge_key";
constexpr const char* kShortForm = "enter_charge";
constexpr const char* kFullForm = "enter_charge_full";
constexpr const char* kTreeForm = "explode_price_cats";
constexpr const char* kTreeForm2 = "explode_price_cats2";
// Narrative code types. The category and charge types go both to the F2 browse and to the check on
// F9, so the clerk picks from the same set the check accepts.
constexpr const char* kCategoryType = "032";
constexpr const char* kChargeType = "028";
constexpr const char* kVatType = "005";
// RBEnterCharge reads the charge through this slot and later rewrites it through the same one. The
// reads made during the checks go through RB_COUNT_SLOT instead, and the display read in
// RBDeleteCharge through slot 1.
constexpr int kWriteSlot = 2;
constexpr int kGlRuleFile = 139;

// Offsets of rbcharg.m.
constexpr int kDescription = 36, kEffectiveFrom = 77, kEffectiveTo = 81, kDebitOrCredit = 85, kChargeLag = 87,
              kChargeLagUnit = 95, kChargeTerm = 99, kChargeTermUnit = 107, kChargePeriod = 111,
              kChargePeriodUnit = 119, kCycleDateType = 123, kCycleDate = 125, kChargeQuantity = 129,
              kQuantityBlank = 137, kMinimum = 139, kMaximum = 147, kUsageType = 155, kEquipRelated = 166,
              kPoolUsage = 168, kAverageUsage = 170, kPricePeriod = 172, kPricePeriodUnit = 180,
              kDefPriceCategory = 184, kDiscount = 195, kDiscountBlank = 203, kPriceFormula = 205, kChargeTypeAt = 209,
              kInvoiceLag = 220, kInvoiceLagUnit = 228, kInvoiceRelTo = 232, kDeferGlPost = 234, kAnalysis1 = 236,
              kAnalysis2 = 247, kAnalysis3 = 258, kCreditChargeNo = 269, kItemVatType = 280, kProRata = 291,
              kPoolMinMax = 293, kPoolMinMaxAct = 295, kPoolAllowance = 297, kGlRule = 299;

// The key is contract 15, group 10 and charge 10 wide, 35 in all. That is why the charge number is
// found at offset 25 of a row and the browse works with a key length of 35. The contract part is
// blank for a shared group.
std::string charge_key(const char* coverage_contract, const char* group, const char* charge) {
    return RBKey15_10_10(coverage_contract, group, charge);
}

// Copies the key into a full-size buffer because the record layer takes a writable key. True when
// the charge was found, with the record in row, which must hold RB_CHARGE_ROW + 1 bytes.
bool read_charge(const char* coverage_contract, const char* group, const char* charge, int slot, char* row) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", charge_key(coverage_contract, group, charge).c_str());
    return FileRead(RB_CHARGE, slot, 'D', 1, key, 0, row, 0) != 0;
}

// Null, empty and all-spaces text count as blank; a "0" does not, which is what lets is_variable
// tell a quantity of zero from none.
bool blank(const char* text) { return rtrim(trim(text ? text : "")).empty(); }

// A byte never filled in reads as a space, so the checks have one blank value to compare with
// instead of two.
char flag(const char* row, int offset) { return row[offset] ? row[offset] : ' '; }

// The test for '\0' is needed because strchr also finds the terminator of the allowed string and
// would accept an empty flag.
bool one_of(const char* allowed, char c) { return c != '\0' && c != ' ' && std::strchr(allowed, c) != nullptr; }

// A charge is variable when it has a usage type but no fixed quantity. Usage type set and quantity
// "" is variable; the same type with "0" or "5" is fixed, and so is a charge without a usage type.
// The text is asked, not the number in the row, because a blank and a zero look alike there.
bool is_variable(const char* row, const char* quantity_text) {
    return !rb_text(row, kUsageType, 10).empty() && blank(quantity_text);
}

// Gives the maintenance lock up and takes it again. It is called once a charge has been written or
// its deletion committed, not after a failed attempt.
void relock(rb_maint_context* c) {
    RBContractMaintLock('U', c, -1);
    RBContractMaintLock('L', c, -1);
}

// The charge's own pool, unit and charge fields the clerk edits, as texts
// beside the row: one buffer per field, bound in screen order.
struct charge_fields {
    // Made up for display by RBEnterCharge and not part of the row, so store_fields leaves it out.
    // The other arrays are one byte longer than the width of their row field, for the terminator.
    char credited_by[61];
    long effective_from, effective_to, cycle_date;
    char def_price_category[11], cycle_date_type[2], equip_related[2], debit_or_credit[2];
    char description[41];
    char usage_type[11], pool_usage[2], average_usage[2], price_formula[4], charge_type[11];
    char invoice_rel_to[2], defer_gl_post[2], analysis[3][11], credit_charge_no[11], item_vat_type[11];
    char pro_rata[2], pool_min_max[2], pool_min_max_act[2], pool_allowance[2], gl_rule[11];
};

// Cuts one text field out of the row. The size is that of the target buffer, so a text too long
// for it is truncated rather than written past its end.
void copy_text(char* out, size_t size, const char* row, int offset, int width) {
    std::snprintf(out, size, "%s", rb_text(row, offset, width).c_str());
}

// Clears the whole struct first, credited_by included, so that text has to be set after this call.
// The memset also means the struct must stay plain data, without std::string members. Quantities,
// periods and the discount are not loaded here: they are edited as rb_charge_texts.
void load_fields(const char* row, charge_fields* f) {
    std::memset(f, 0, sizeof *f);
    f->effective_from = rb_day(row, kEffectiveFrom);
    f->effective_to = rb_day(row, kEffectiveTo);
    f->cycle_date = rb_day(row, kCycleDate);
    copy_text(f->def_price_category, sizeof f->def_price_category, row, kDefPriceCategory, 10);
    copy_text(f->cycle_date_type, sizeof f->cycle_date_type, row, kCycleDateType, 1);
    copy_text(f->equip_related, sizeof f->equip_related, row, kEquipRelated, 1);
    copy_text(f->debit_or_credit, sizeof f->debit_or_credit, row, kDebitOrCredit, 1);
    copy_text(f->description, sizeof f->description, row, kDescription, 40);
    copy_text(f->usage_type, sizeof f->usage_type, row, kUsageType, 10);
    copy_text(f->pool_usage, sizeof f->pool_usage, row, kPoolUsage, 1);
    copy_text(f->average_usage, sizeof f->average_usage, row, kAverageUsage, 1);
    copy_text(f->price_formula, sizeof f->price_formula, row, kPriceFormula, 3);
    copy_text(f->charge_type, sizeof f->charge_type, row, kChargeTypeAt, 10);
    copy_text(f->invoice_rel_to, sizeof f->invoice_rel_to, row, kInvoiceRelTo, 1);
    copy_text(f->defer_gl_post, sizeof f->defer_gl_post, row, kDeferGlPost, 1);
    copy_text(f->analysis[0], sizeof f->analysis[0], row, kAnalysis1, 10);
    copy_text(f->analysis[1], sizeof f->analysis[1], row, kAnalysis2, 10);
    copy_text(f->analysis[2], sizeof f->analysis[2], row, kAnalysis3, 10);
    copy_text(f->credit_charge_no, sizeof f->credit_charge_no, row, kCreditChargeNo, 10);
    copy_text(f->item_vat_type, sizeof f->item_vat_type, row, kItemVatType, 10);
    copy_text(f->pro_rata, sizeof f->pro_rata, row, kProRata, 1);
    copy_text(f->pool_min_max, sizeof f->pool_min_max, row, kPoolMinMax, 1);
    copy_text(f->pool_min_max_act, sizeof f->pool_min_max_act, row, kPoolMinMaxAct, 1);
    copy_text(f->pool_allowance, sizeof f->pool_allowance, row, kPoolAllowance, 1);
    copy_text(f->gl_rule, sizeof f->gl_rule, row, kGlRule, 10);
}

// The mirror of load_fields: a field added to one needs the other, or its edits are lost on F9.
// Numbers and period units are missing on purpose, since RBValidateCharge puts those into the row
// once their texts have been checked. It has to run before that check, which reads the codes and
// dates from the row.
void store_fields(const charge_fields* f, char* row) {
    rb_put_day(row, kEffectiveFrom, f->effective_from);
    rb_put_day(row, kEffectiveTo, f->effective_to);
    rb_put_day(row, kCycleDate, f->cycle_date);
    rb_put_text(row, kDefPriceCategory, 10, f->def_price_category);
    rb_put_text(row, kCycleDateType, 1, f->cycle_date_type);
    rb_put_text(row, kEquipRelated, 1, f->equip_related);
    rb_put_text(row, kDebitOrCredit, 1, f->debit_or_credit);
    rb_put_text(row, kDescription, 40, f->description);
    rb_put_text(row, kUsageType, 10, f->usage_type);
    rb_put_text(row, kPoolUsage, 1, f->pool_usage);
    rb_put_text(row, kAverageUsage, 1, f->average_usage);
    rb_put_text(row, kPriceFormula, 3, f->price_formula);
    rb_put_text(row, kChargeTypeAt, 10, f->charge_type);
    rb_put_text(row, kInvoiceRelTo, 1, f->invoice_rel_to);
    rb_put_text(row, kDeferGlPost, 1, f->defer_gl_post);
    rb_put_text(row, kAnalysis1, 10, f->analysis[0]);
    rb_put_text(row, kAnalysis2, 10, f->analysis[1]);
    rb_put_text(row, kAnalysis3, 10, f->analysis[2]);
    rb_put_text(row, kCreditChargeNo, 10, f->credit_charge_no);
    rb_put_text(row, kItemVatType, 10, f->item_vat_type);
    rb_put_text(row, kProRata, 1, f->pro_rata);
    rb_put_text(row, kPoolMinMax, 1, f->pool_min_max);
    rb_put_text(row, kPoolMinMaxAct, 1, f->pool_min_max_act);
    rb_put_text(row, kPoolAllowance, 1, f->pool_allowance);
    rb_put_text(row, kGlRule, 10, f->gl_rule);
}

// The form names of the fields, by field number.
constexpr const char* kFieldNames[] = {
    "",                 "credited_by_charge", "effectivefrom",    "charge_period",      "charge_period_mess",
    "price_period",     "price_period_mess",  "def_price_category", "charge_lag",       "charge_lag_mess",
    "cycle_date_type",  "charge_cycle_date",  "equip_related",    "debit_or_credit",    "description",
    "effective_to",     "charge_term",        "charge_term_mess", "charge_quantity",    "minimum_quantity",
    "maximum_quantity", "usage_type",         "pool_usage",       "average_usage",      "discount_percent",
    "price_formula_code", "charge_type",      "invoice_lag",      "invoice_lag_mess",   "invoice_rel_to",
    "defer_gl_post",    "analysis_code1",     "analysis_code2",   "analysis_code3",     "credit_charge_no",
    "item_vat_type",    "pro_rata",           "pool_min_max",     "pool_min_max_act",   "pool_allowance",
    "gl_rule_code",
};
// The names are found by their RB_CH_ number, with an empty entry for 0. The assert catches a name
// too many or too few but not two names in the wrong order, so a new field goes in at the same
// place in both lists.
static_assert(sizeof kFieldNames / sizeof kFieldNames[0] == RB_CH_GL_RULE + 1);

// The number texts as the fields take them: without the padding of the
// print formats.
void trim_texts(rb_charge_texts* t) {
    // The unit texts are left alone; these are the number texts alone, each at least
    // RB_NUMBER_TEXT bytes.
    for (char* text : {t->charge_lag, t->charge_term, t->charge_period, t->price_period, t->invoice_lag,
                       t->charge_quantity, t->minimum_quantity, t->maximum_quantity, t->discount_percent}) {
        // The trimmed text is copied out first because snprintf must not read from the buffer it
        // is writing to.
        const std::string trimmed(trim(text));
        std::snprintf(text, RB_NUMBER_TEXT, "%s", trimmed.c_str());
    }
}

// Binds the fields in screen order; the lockable block is shown only when
// locked.
void bind_fields(charge_fields* f, rb_charge_texts* t, bool locked) {
    const char* whole = "N6.0";
    char quantities[16], percent[16];
    // The decimals follow the usage type now in the field: a type with 3 decimals gives "N14.3".
    // As RBEnterCharge binds again on each pass of its loop, a changed type alters the quantity
    // formats on the next pass.
    std::snprintf(quantities, sizeof quantities, "N14.%d", rb_utype_decimals(f->usage_type));
    std::snprintf(percent, sizeof percent, "N14.%d", rb_perc_decimals());
    // A leading "-" in the format makes a field display only. The fields bound with a plain format
    // further down stay open on a locked charge; for a read-only group it is the caller that keeps
    // them closed, by waiting for a key instead of taking input.
    auto lockable = [&](const char* format) { return std::string(locked ? "-" : "") + format; };
    usefield(RB_CH_CREDITED_BY, kFieldNames[RB_CH_CREDITED_BY], 0, field_ref(static_cast<const char*>(f->credited_by)),
             "-S40");
    usefield(RB_CH_EFFECTIVE_FROM, "effectivefrom", 0, &f->effective_from, lockable("D8"));
    usefield(RB_CH_CHARGE_PERIOD, "charge_period", 0, t->charge_period, lockable(whole));
    usefield(RB_CH_CHARGE_PERIOD_MESS, "charge_period_mess", 0, t->charge_period_mess, lockable("S12"));
    usefield(RB_CH_PRICE_PERIOD, "price_period", 0, t->price_period, lockable(whole));
    usefield(RB_CH_PRICE_PERIOD_MESS, "price_period_mess", 0, t->price_period_mess, lockable("S12"));
    usefield(RB_CH_DEF_PRICE_CATEGORY, "def_price_category", 0, f->def_price_category, lockable("U10"));
    usefield(RB_CH_CHARGE_LAG, "charge_lag", 0, t->charge_lag, lockable(whole));
    usefield(RB_CH_CHARGE_LAG_MESS, "charge_lag_mess", 0, t->charge_lag_mess, lockable("S12"));
    usefield(RB_CH_CYCLE_DATE_TYPE, "cycle_date_type", 0, f->cycle_date_type, lockable("U1"));
    usefield(RB_CH_CYCLE_DATE, "charge_cycle_date", 0, &f->cycle_date, lockable("D8"));
    usefield(RB_CH_EQUIP_RELATED, "equip_related", 0, f->equip_related, lockable("U1"));
    usefield(RB_CH_DEBIT_OR_CREDIT, "debit_or_credit", 0, f->debit_or_credit, lockable("U1"));
    // From here on the fields can still be changed when charges have been raised, for example the
    // description, the end date and the quantities.
    usefield(RB_CH_DESCRIPTION, "description", 0, f->description, "S40");
    usefield(RB_CH_EFFECTIVE_TO, "effective_to", 0, &f->effective_to, "D8");
    usefield(RB_CH_CHARGE_TERM, "charge_term", 0, t->charge_term, whole);
    usefield(RB_CH_CHARGE_TERM_MESS, "charge_term_mess", 0, t->charge_term_mess, "S12");
    usefield(RB_CH_CHARGE_QUANTITY, "charge_quantity", 0, t->charge_quantity, quantities);
    usefield(RB_CH_MINIMUM_QUANTITY, "minimum_quantity", 0, t->minimum_quantity, quantities);
    usefield(RB_CH_MAXIMUM_QUANTITY, "maximum_quantity", 0, t->maximum_quantity, quantities);
    usefield(RB_CH_USAGE_TYPE, "usage_type", 0, f->usage_type, "U10");
    usefield(RB_CH_POOL_USAGE, "pool_usage", 0, f->pool_usage, "U1");
    usefield(RB_CH_AVERAGE_USAGE, "average_usage", 0, f->average_usage, "U1");
    usefield(RB_CH_DISCOUNT, "discount_percent", 0, t->discount_percent, percent);
    usefield(RB_CH_PRICE_FORMULA, "price_formula_code", 0, f->price_formula, "U3");
    usefield(RB_CH_CHARGE_TYPE, "charge_type", 0, f->charge_type, "U10");
    usefield(RB_CH_INVOICE_LAG, "invoice_lag", 0, t->invoice_lag, whole);
    usefield(RB_CH_INVOICE_LAG_MESS, "invoice_lag_mess", 0, t->invoice_lag_mess, "S12");
    usefield(RB_CH_INVOICE_REL_TO, "invoice_rel_to", 0, f->invoice_rel_to, "U1");
    usefield(RB_CH_DEFER_GL_POST, "defer_gl_post", 0, f->defer_gl_post, "U1");
    usefield(RB_CH_ANALYSIS1, "analysis_code1", 0, f->analysis[0], "U10");
    usefield(RB_CH_ANALYSIS2, "analysis_code2", 0, f->analysis[1], "U10");
    usefield(RB_CH_ANALYSIS3, "analysis_code3", 0, f->analysis[2], "U10");
    usefield(RB_CH_CREDIT_CHARGE_NO, "credit_charge_no", 0, f->credit_charge_no, "U10");
    usefield(RB_CH_ITEM_VAT_TYPE, "item_vat_type", 0, f->item_vat_type, "U10");
    usefield(RB_CH_PRO_RATA, "pro_rata", 0, f->pro_rata, "U1");
    usefield(RB_CH_POOL_MIN_MAX, "pool_min_max", 0, f->pool_min_max, "U1");
    usefield(RB_CH_POOL_MIN_MAX_ACT, "pool_min_max_act", 0, f->pool_min_max_act, "U1");
    usefield(RB_CH_POOL_ALLOWANCE, "pool_allowance", 0, f->pool_allowance, "U1");
    usefield(RB_CH_GL_RULE, "gl_rule_code", 0, f->gl_rule, "U10");
}

// One period of the charge: its quantity and unit checked together and
// put into the row. 0 when valid, else the field to go back to.
int check_period(const char* qty_field, const char* unit_field, const char* qty_text, const char* unit_text,
                 int flags, char* row, int qty_offset, int unit_offset, int qty_no) {
    double qty = 0;
    char code[4] = {};
    // The result is 0 when both parts are valid. A value above 1 is passed on as the field to
    // return to, and any other failure is turned into the caller's quantity field. The row is
    // written only on success, so a refused period leaves its old quantity and unit in place.
    const int field = period_unit_get(qty_field, unit_field, qty_text, &qty, unit_text, code, flags);
    if (field) return field > 1 ? field : qty_no;
    rb_put_number(row, qty_offset, qty);
    rb_put_text(row, unit_offset, 3, code);
    return 0;
}

// Compares quantity and unit as they are stored, without converting them, so the same span written
// in another unit counts as a change and brings on the allowance check.
bool changed_charge_period(const char* stored, const char* row) {
    return rb_number(stored, kChargePeriod) != rb_number(row, kChargePeriod) ||
           rb_text(stored, kChargePeriodUnit, 3) != rb_text(row, kChargePeriodUnit, 3);
}

// The contract that takes the shared group on ("" none).
std::string contract_using(const char* group) {
    // The trailing spaces are cut so that callers can test the result with empty() and put it into
    // a message as it is.
    char contract[16] = {};
    return rb_contract_of_covgp(group, contract) ? std::string(rtrim(contract)) : std::string();
}

// Charges depend on the charge: actual charges of the contract's own
// group (reversed ones counted as include_reversed says), or a contract
// that takes the shared group on.
bool charge_in_use(const rb_maint_context* c, int include_reversed) {
    // A filled coverage contract means the group belongs to that contract, and actual charges
    // decide. A blank one means a shared group, where being taken on by a contract is enough,
    // whether or not anything has been charged.
    if (!blank(c->coverage_contract))
        return RBHasActualCharges(c->coverage_contract, "", c->coverage_group, c->charge, "", "", "",
                                  include_reversed, 0);
    return !contract_using(c->coverage_group).empty();
}

// The number of the charge that credits this one, or "" when there is none. RBEnterCharge shows it
// and passes it to the checks, and RBDeleteCharge refuses the deletion because of it.
std::string crediting_charge_of(const rb_maint_context* c) {
    char found[11] = {};
    if (!RBFindCreditingCharge(c->coverage_contract, c->coverage_group, c->charge, c->charge, found)) return "";
    return std::string(rtrim(found));
}

// Writes one line to the system log. The time is fetched first because the line prints sysdate and
// systime. RBDeleteCharge calls this after the commit, so a deletion that was rolled back leaves
// no entry.
void log_deletion(const rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    gettime();
    sysopen();
    useprint("system_log");
    printfld("charge_deleted", "coverage_contract", std::string(rtrim(c->coverage_contract)), "coverage_group",
             std::string(rtrim(c->coverage_group)), "charge_number", std::string(rtrim(c->charge)), "date",
             std::string(sysdate), "time", std::string(systime), "who", ch_getuser());
    endprint("system_log");
    sysclose();
}

// The credit charge browse: charges of the group that are not the current
// one, are debits, are fixed and are not credited yet.
const rb_maint_context* credit_browse_context = nullptr;

// Decides for the browse whether a row is offered, 1 for yes. The browse passes nothing but the
// row, so the charge in hand comes from credit_browse_context, and without it no row qualifies.
// The conditions repeat those RBValidateCharge puts on a credited charge; change them together, or
// the browse offers what the check then refuses.
int credit_candidate(const char* row) {
    const rb_maint_context* c = credit_browse_context;
    const std::string number = rb_text(row, 25, 10);
    if (!c || rb_same_code(number.c_str(), c->charge) || flag(row, kDebitOrCredit) != 'D') return 0;
    // A charge with a usage type is fixed only if its stored flag is 'N', meaning a quantity was
    // entered. The flag is needed because the stored quantity alone does not show whether a zero
    // was typed or the field left blank.
    if (!rb_text(row, kUsageType, 10).empty() && row[kQuantityBlank] != 'N') return 0;
    char other[11] = {};
    return RBFindCreditingCharge(c->coverage_contract, c->coverage_group, number.c_str(), number.c_str(), other) ? 0
                                                                                                              : 1;
}

bool credit_charge_browse(const rb_maint_context* c, char* code) {
    char row[RB_CHARGE_ROW + 1] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    const std::string group = RBKey15_10(c->coverage_contract, c->coverage_group);
    std::snprintf(key, sizeof key, "%s", group.c_str());
    // Must be set before browse() runs the filter and is cleared straight after it, so that no
    // pointer to the caller's context is left behind.
    credit_browse_context = c;
    brformat(1, fmsg("charge_number"), BR_TEXT, 10, 25);
    brformat(2, fmsg("description"), BR_TEXT, 40, kDescription);
    // The same contract and group as both start and end keep the browse within the one group.
    brrange(group.c_str(), group.c_str());
    BrSelrec(credit_candidate);
    const int key_used = browse(2, FileOpen(RB_CHARGE, 4), key, 35, 1, row, RB_CHARGE_ROW);
    credit_browse_context = nullptr;
    // Only F9 counts as a choice. With any other key the caller's code, a buffer of at least 11
    // bytes, stays as it was.
    if (key_used != 9) return false;
    std::snprintf(code, 11, "%s", rb_text(row, 25, 10).c_str());
    return true;
}

// F2 on the field the cursor is on.
void browse_field(int field, rb_maint_context* c, charge_fields* f, rb_charge_texts* t) {
    char code[4] = {};
    // Offers the units starting from the one now in the field. The parse is quiet, so an
    // unreadable text gives no message and the list simply starts without a current unit. The
    // field is changed only when a unit was chosen.
    auto unit_choice = [&](char* text, int include_unlimited) {
        char parsed[4] = {};
        if (period_unit_parse("", text, parsed, PERIOD_QUIET | PERIOD_BLANK_OK | PERIOD_UNLIMITED_OK))
            std::snprintf(code, sizeof code, "%s", parsed);
        if (period_unit_choose(code, include_unlimited)) std::snprintf(text, RB_UNIT_TEXT, "%s", period_unit_text(code));
    };
    switch (field) {
        case RB_CH_DEF_PRICE_CATEGORY: {
            // The two lists come back as choice 2 for the narrative codes and 3 for the categories
            // allowed in the group. Both browse into a copy, and the field is overwritten only on
            // -1, a code chosen, so a browse that is left keeps what the clerk had typed.
            const int choice = pcselbrw_list({"br_narr_codes_file", "br_alld_pr_cats_file"});
            char category[11] = {};
            std::snprintf(category, sizeof category, "%s", f->def_price_category);
            if (choice == 2 && RBNarrativeCode(category, kCategoryType) == -1)
                std::snprintf(f->def_price_category, sizeof f->def_price_category, "%s", category);
            if (choice == 3 && RBPriceCatBrowse(c->coverage_contract, c->coverage_group, category) == -1)
                std::snprintf(f->def_price_category, sizeof f->def_price_category, "%s", category);
            break;
        }
        case RB_CH_CHARGE_LAG_MESS: unit_choice(t->charge_lag_mess, 0); break;
        // The last argument offers "unlimited" as a unit. It is 1 for the term and the price
        // period, the two periods for which RBValidateCharge passes PERIOD_UNLIMITED_OK; keep the
        // two places in step.
        case RB_CH_CHARGE_TERM_MESS: unit_choice(t->charge_term_mess, 1); break;
        case RB_CH_CHARGE_PERIOD_MESS: unit_choice(t->charge_period_mess, 0); break;
        case RB_CH_PRICE_PERIOD_MESS: unit_choice(t->price_period_mess, 1); break;
        case RB_CH_INVOICE_LAG_MESS: unit_choice(t->invoice_lag_mess, 0); break;
        case RB_CH_USAGE_TYPE: RBUsageTypeBrowse(f->usage_type); break;
        case RB_CH_CHARGE_TYPE: RBNarrativeCode(f->charge_type, kChargeType); break;
        case RB_CH_ITEM_VAT_TYPE: RBNarrativeCode(f->item_vat_type, kVatType); break;
        case RB_CH_CREDIT_CHARGE_NO: credit_charge_browse(c, f->credit_charge_no); break;
        case RB_CH_GL_RULE: RBGLRuleBrowse(f->gl_rule, nullptr); break;
        default: fpopmsg("no_browse"); break;
    }
}

}  // namespace

// ---------------------------------------------------------------- the checks

int RBValidateCharge(int is_new, rb_maint_context* c, const char* stored_usage_type, char* row,
                     rb_charge_texts* t, const char* crediting_charge) {
    // 1, 2: the one-letter codes.
    if (!rb_valid_char("DC", flag(row, kDebitOrCredit), "debit_or_credit", 0)) return RB_CH_DEBIT_OR_CREDIT;
    // As in the checks that follow, a failure returns the RB_CH_ number of the field the cursor
    // should go back to, after a message. The order matters in places: later checks rely on codes,
    // numbers and units that earlier ones have already accepted and put into the row.
    if (!rb_valid_char("CSE", flag(row, kCycleDateType), "cycle_date_type", 0)) return RB_CH_CYCLE_DATE_TYPE;
    if (!rb_valid_char("SE", flag(row, kInvoiceRelTo), "invoice_rel_to", RB_BLANK_OK)) return RB_CH_INVOICE_REL_TO;
    if (!rb_valid_yesno(row + kEquipRelated, "equip_related", 0)) return RB_CH_EQUIP_RELATED;
    if (!rb_valid_yesno(row + kPoolUsage, "pool_usage", 0)) return RB_CH_POOL_USAGE;
    if (!rb_valid_yesno(row + kAverageUsage, "average_usage", RB_BLANK_OK)) return RB_CH_AVERAGE_USAGE;
    const bool pooled = flag(row, kPoolUsage) == 'Y';
    const char average = flag(row, kAverageUsage), min_max = flag(row, kPoolMinMax),
               action = flag(row, kPoolMinMaxAct), allowance = flag(row, kPoolAllowance);
    // 3: the pooling fields belong to a pooled charge only.
    if (pooled) {
        // The comma expression shows the message and then yields the field number, which keeps a
        // refusal on one line.
        if (!one_of("YNS", min_max)) return fpopmsg("pool_min_max"), RB_CH_POOL_MIN_MAX;
        if (action < '1' || action > '4') return fpopmsg("pool_min_max_act"), RB_CH_POOL_MIN_MAX_ACT;
        if (!one_of("YNS", allowance)) return fpopmsg("pool_allowance"), RB_CH_POOL_ALLOWANCE;
    } else {
        // Without pooling the average may be blank or 'N', but the other three must be blank: an
        // 'N' left in them after pooling was switched off is refused as well.
        if (average != ' ' && average != 'N') return fpopmsg("average_not_reqd"), RB_CH_AVERAGE_USAGE;
        if (min_max != ' ') return fpopmsg("min_max_not_reqd"), RB_CH_POOL_MIN_MAX;
        if (action != ' ') return fpopmsg("min_max_act_not_reqd"), RB_CH_POOL_MIN_MAX_ACT;
        if (allowance != ' ') return fpopmsg("pool_allow_not_reqd"), RB_CH_POOL_ALLOWANCE;
    }
    // 4, 5.
    if (!rb_valid_yesno(row + kDeferGlPost, "defer_gl_post", 0)) return RB_CH_DEFER_GL_POST;
    // narr_code_check answers -1 for a valid code, so anything else is a failure.
    if (narr_code_check(kChargeType, rb_text(row, kChargeTypeAt, 10).c_str(), 1, 1) != -1) return RB_CH_CHARGE_TYPE;
    // 6: the charge's dates.
    if (!chk_date_range(rb_day(row, kEffectiveFrom), rb_day(row, kEffectiveTo), "", "", nullptr, 0))
        return RB_CH_EFFECTIVE_TO;
    // 7: the default price category.
    const std::string category = rb_text(row, kDefPriceCategory, 10);
    if (category.empty()) return fpopmsg("price_category_reqd"), RB_CH_DEF_PRICE_CATEGORY;
    if (narr_code_check(kCategoryType, category.c_str(), 0, 0) != -1)
        return fpopmsg("category_not_defined", category), RB_CH_DEF_PRICE_CATEGORY;
    // 8: the discount.
    double number = 0;
    // Blank, zero and negative discounts all pass. The number goes into the row here because
    // store_fields does not handle it.
    if (!rb_valid_number(t->discount_percent, &number, rb_perc_decimals(), RB_BLANK_OK | RB_ZERO_OK | RB_NEGATIVE_OK,
                         "discount_percent"))
        return RB_CH_DISCOUNT;
    rb_put_number(row, kDiscount, number);
    // 9, 10: the usage type.
    const std::string usage_type = rb_text(row, kUsageType, 10);
    char usage_row[RB_USAGE_TYPE_ROW + 1] = {};
    if (!RBCheckUsageType(usage_type.c_str(), RB_BLANK_OK, usage_row)) return RB_CH_USAGE_TYPE;
    // The usage type record has been read just above, except for a blank type, where a space
    // stands in so that the comparison in check 24 finds no match.
    const char record_against = usage_type.empty() ? ' ' : flag(usage_row, 61);
    const std::string stored_type(rtrim(stored_usage_type ? stored_usage_type : ""));
    // An existing charge may not move to a usage type with fewer decimals than the old one: from 2
    // decimals to 0 is refused, from 2 to 3 passes. The old type is the one read when the screen
    // was opened, not the one last typed.
    if (!is_new && stored_type != usage_type) {
        const int old_decimals = rb_utype_decimals(stored_type.c_str());
        const int new_decimals = rb_utype_decimals(usage_type.c_str());
        if (new_decimals < old_decimals)
            return fpopmsg("prev_usage_dps_more", new_decimals, stored_type, old_decimals), RB_CH_USAGE_TYPE;
    }
    // 11, 12, 13: the quantities.
    if (usage_type.empty() && !blank(t->charge_quantity))
        return fpopmsg("invalid_usage_comb"), RB_CH_CHARGE_QUANTITY;
    // The quantities are checked with the decimals of the type accepted above, so this cannot move
    // ahead of checks 9 and 10.
    const int decimals = rb_utype_decimals(usage_type.c_str());
    double quantity = 0, minimum = 0, maximum = 0;
    if (!rb_valid_number(t->charge_quantity, &quantity, decimals, RB_BLANK_OK | RB_ZERO_OK, "charge_quantity"))
        return RB_CH_CHARGE_QUANTITY;
    if (!rb_valid_number(t->minimum_quantity, &minimum, decimals, RB_BLANK_OK | RB_ZERO_OK, "minimum_quantity"))
        return RB_CH_MINIMUM_QUANTITY;
    if (!rb_valid_number(t->maximum_quantity, &maximum, decimals, RB_BLANK_OK | RB_ZERO_OK, "maximum_quantity"))
        return RB_CH_MAXIMUM_QUANTITY;
    // A maximum of 0 means no maximum. Minimum 5 with maximum 0 passes, 5 with 5 passes, and 5
    // with 3 is refused.
    if (maximum > 0 && maximum < minimum) return fpopmsg("min_greater_max"), RB_CH_MINIMUM_QUANTITY;
    rb_put_number(row, kChargeQuantity, quantity);
    rb_put_number(row, kMinimum, minimum);
    rb_put_number(row, kMaximum, maximum);
    // 14: the periods.
    if (int f = check_period("charge_lag", "charge_lag_mess", t->charge_lag, t->charge_lag_mess, PERIOD_BLANK_OK, row,
                             kChargeLag, kChargeLagUnit, RB_CH_CHARGE_LAG))
        return f;
    if (int f = check_period("charge_term", "charge_term_mess", t->charge_term, t->charge_term_mess,
                             PERIOD_BLANK_OK | PERIOD_UNLIMITED_OK, row, kChargeTerm, kChargeTermUnit,
                             RB_CH_CHARGE_TERM))
        return f;
    // The one period with no flags at all: it cannot be blank or unlimited, because the price
    // period and the allowances are measured against it.
    if (int f = check_period("charge_period", "charge_period_mess", t->charge_period, t->charge_period_mess, 0, row,
                             kChargePeriod, kChargePeriodUnit, RB_CH_CHARGE_PERIOD))
        return f;
    if (int f = check_period("price_period", "price_period_mess", t->price_period, t->price_period_mess,
                             PERIOD_BLANK_OK | PERIOD_UNLIMITED_OK, row, kPricePeriod, kPricePeriodUnit,
                             RB_CH_PRICE_PERIOD))
        return f;
    // 15: prices refer to whole charge periods.
    const double charge_period = rb_number(row, kChargePeriod), price_period = rb_number(row, kPricePeriod);
    const std::string charge_unit = rb_text(row, kChargePeriodUnit, 3);
    // A price period of zero skips both tests. Otherwise the units must be the same code, with no
    // conversion, and the price period must cover whole charge periods: prices for 12 units go
    // with a charge period of 3, which makes four charges, but not with one of 5.
    if (price_period > 0) {
        if (rb_text(row, kPricePeriodUnit, 3) != charge_unit) return fpopmsg("price_charge_per_err"), RB_CH_PRICE_PERIOD;
        if (!RBPeriodFits(price_period, charge_unit.c_str(), charge_period, charge_unit.c_str()))
            return fpopmsg("pr_per_chg_per_err"), RB_CH_PRICE_PERIOD;
    }
    // 16: the invoice lag.
    if (int f = check_period("invoice_lag", "invoice_lag_mess", t->invoice_lag, t->invoice_lag_mess,
                             PERIOD_BLANK_OK | PERIOD_NEGATIVE_OK, row, kInvoiceLag, kInvoiceLagUnit,
                             RB_CH_INVOICE_LAG))
        return f;
    // 17: the GL rule.
    const std::string gl_rule = rb_text(row, kGlRule, 10);
    // The rule is optional. When given, its code is padded to the 10 characters of the key and
    // must be found in the file.
    if (!gl_rule.empty()) {
        char key[RECORD_KEY_MAX + 1], rule[64] = {};
        std::snprintf(key, sizeof key, "%-10.10s", gl_rule.c_str());
        if (!FileReadKey(kGlRuleFile, 1, key, rule, nullptr, -1, 0)) return RB_CH_GL_RULE;
    }
    // 18, 19.
    if (!rb_valid_yesno(row + kProRata, "pro_rata", 0)) return RB_CH_PRO_RATA;
    // Type 'C' is the one that works from the entered cycle date, so it needs one. With 'S' or 'E'
    // the date is not checked.
    if (flag(row, kCycleDateType) == 'C' && rb_day(row, kCycleDate) <= 0)
        return fpopmsg("invalid_cycle_comb"), RB_CH_CYCLE_DATE;
    // 20, 21, 22: a variable charge bills usage after it happened.
    const bool variable = is_variable(row, t->charge_quantity);
    // A fixed charge may have a negative lag, say -1, and so be invoiced ahead. A variable one has
    // no usage to bill at that point.
    if (variable && rb_number(row, kInvoiceLag) < 0) return fpopmsg("invoice_lag_negative"), RB_CH_INVOICE_LAG;
    // A lag needs to know which end of the period it counts from. The unit decides whether there
    // is a lag, so a blank unit lets the field stay blank.
    if (!rb_text(row, kInvoiceLagUnit, 3).empty() && flag(row, kInvoiceRelTo) == ' ')
        return fpopmsg("invoice_rel_to_blank"), RB_CH_INVOICE_REL_TO;
    // The cursor goes to the quantity rather than to the pro rata flag: entering a quantity makes
    // the charge fixed, and then 'Y' is allowed.
    if (variable && flag(row, kProRata) == 'Y') return fpopmsg("charge_qty_pro_rata"), RB_CH_CHARGE_QUANTITY;
    // 23: pooling.
    if (pooled) {
        if (flag(row, kEquipRelated) != 'Y') return fpopmsg("pool_equip_related"), RB_CH_EQUIP_RELATED;
        if (flag(row, kCycleDateType) != 'C' && flag(row, kCycleDateType) != 'S')
            return fpopmsg("pool_cycle_date_type"), RB_CH_CYCLE_DATE_TYPE;
        // This and the next four lines settle the allowed combinations. Minimum/maximum 'Y' takes
        // actions 2 to 4, 'N' takes only 1, and 'S' takes any. The average must be an explicit
        // 'N', not blank, for 'Y' and for actions 2 and 3. So 'S' with action 4 and average 'Y'
        // passes, while 'Y' with action 2 and a blank average does not.
        if (min_max == 'Y' && average != 'N') return fpopmsg("average_must_be_N"), RB_CH_AVERAGE_USAGE;
        if (min_max == 'N' && action != '1') return fpopmsg("pool_act_must_be_1"), RB_CH_POOL_MIN_MAX_ACT;
        if (min_max == 'Y' && action == '1') return fpopmsg("pool_act_must_be_234"), RB_CH_POOL_MIN_MAX_ACT;
        if ((action == '2' || action == '3') && average != 'N')
            return fpopmsg("average_must_be_N"), RB_CH_POOL_MIN_MAX_ACT;
        // A pooled charge with a fixed quantity has no measured usage, so it is left with 'S' as
        // its only setting.
        if (!variable && min_max != 'S') return fpopmsg("pool_min_max_S"), RB_CH_POOL_MIN_MAX;
    }
    // 24: what the usage is recorded against.
    if (variable) {
        // Only a variable charge is tested, as a fixed one bills no recorded usage. An
        // equipment-related charge cannot use a type recorded against 'S', and one that is not
        // cannot use 'B' or 'C'.
        if (flag(row, kEquipRelated) == 'Y' && record_against == 'S')
            return fpopmsg("equip_Y_record_S"), RB_CH_USAGE_TYPE;
        if (flag(row, kEquipRelated) == 'N' && (record_against == 'B' || record_against == 'C'))
            return fpopmsg("equip_N_record_BC", char_text(record_against)), RB_CH_USAGE_TYPE;
    }
    // 25: credit charges.
    const std::string credited = rb_text(row, kCreditChargeNo, 10);
    if (!credited.empty()) {
        // A charge that credits another must be variable and a debit. The charge it names must
        // exist in the same group, be fixed and a debit, and not be credited yet. This is tested
        // here too because the number can be typed without going through the browse.
        if (!variable) return fpopmsg("credit_must_be_var"), RB_CH_USAGE_TYPE;
        if (flag(row, kDebitOrCredit) != 'D') return fpopmsg("dc_must_be_D"), RB_CH_DEBIT_OR_CREDIT;
        if (rb_same_code(credited.c_str(), c->charge)) return fpopmsg("cannot_credit_self"), RB_CH_CREDIT_CHARGE_NO;
        char other[RB_CHARGE_ROW + 1] = {};
        if (!read_charge(c->coverage_contract, c->coverage_group, credited.c_str(), RB_COUNT_SLOT, other))
            return fpopmsg("actual_missing", credited), RB_CH_CREDIT_CHARGE_NO;
        if (!rb_text(other, kUsageType, 10).empty() && other[kQuantityBlank] != 'N')
            return fpopmsg("actual_variable", credited), RB_CH_CREDIT_CHARGE_NO;
        if (flag(other, kDebitOrCredit) != 'D') return fpopmsg("actual_dc_not_D", credited), RB_CH_CREDIT_CHARGE_NO;
        char first_credit[11] = {};
        // Passes the current charge along with the credited one, so that the search is about other
        // charges that already credit it.
        if (RBFindCreditingCharge(c->coverage_contract, c->coverage_group, c->charge, credited.c_str(), first_credit))
            return fpopmsg("already_credited", credited, std::string(rtrim(first_credit))), RB_CH_CREDIT_CHARGE_NO;
    } else if (!blank(crediting_charge)) {
        // The other side of the link: while another charge credits this one, it has to remain a
        // fixed debit, as it was when the link was accepted.
        if (flag(row, kDebitOrCredit) != 'D') return fpopmsg("rev_charge_debit", crediting_charge), RB_CH_DEBIT_OR_CREDIT;
        if (variable) return fpopmsg("rev_charge_fixed", crediting_charge), RB_CH_USAGE_TYPE;
    }
    // 26: the allowances of the price categories against a changed period.
    if (is_new) return -1;
    char stored[RB_CHARGE_ROW + 1] = {};
    // Compares with the charge as stored, because row already holds the new values. With nothing
    // stored, or with the same charge period, the allowances need no second look.
    if (!read_charge(c->coverage_contract, c->coverage_group, c->charge, RB_COUNT_SLOT, stored)) return -1;
    if (!changed_charge_period(stored, row)) return -1;
    char cat[RB_PRICE_CAT_ROW + 1] = {};
    // Walks through the price categories of the charge and stops at the first whose allowance no
    // longer fits the new charge period. The message names that category, but the cursor goes to
    // the charge period, the value that was changed.
    for (int first = 1; RBNextPriceCat(1, c->coverage_contract, c->coverage_group, c->charge, "", cat, &first);) {
        const double allowance_period = rb_number(cat, 107);
        // No allowance period, so this category sets no condition.
        if (allowance_period <= 0) continue;
        if (!RBPeriodFits(allowance_period, rb_text(cat, 115, 3).c_str(), charge_period, charge_unit.c_str())) {
            first = 1;
            return fpopmsg("all_not_mult_charge", rb_text(cat, 35, 10)), RB_CH_CHARGE_PERIOD;
        }
    }
    return -1;
}

// ---------------------------------------------------------------- the screens

void RBEnterChargeKey(rb_maint_context* context) {
    // Sets the keys to 1 as if the clerk had pressed F1, so the caller sees an abandoned entry.
    if (context->group_read_only) {
        fpopmsg("cannot_add_charge");
        gotkey = fnkey = 1;
        return;
    }
    const app_context_scope app("rb", "system", 0);
    // The form the key screen is asked over (a new group's form, a tree)
    // leaves the screen: its labels would stand beside the key fields.
    const std::string under(_useform);
    if (!under.empty() && under != kKeyForm) hideform(under);
    openform(kKeyForm);
    RBShowKeyFields(kKeyForm, context);
    std::memset(context->charge, 0, sizeof context->charge);
    for (;;) {
        fkeys(fnkey_prompt({"f_abandon", "f9_accept"}));
        allowkey({1, 9, 0});
        usefield(1, "charge_number", 0, field_ref(context->charge, sizeof context->charge), "U10");
        const int key = newget(1, 0);
        allowkey({0});
        // F1 abandons: a group still without a charge is not kept by its
        // entry, which is told so.
        if (key == 1) break;
        if (blank(context->charge)) {
            fpopmsg("charge_no_blank");
            continue;
        }
        // The charge screen decides for itself whether the number is new or already exists, so an
        // existing number typed here opens that charge for change.
        RBEnterCharge("", context);
        std::memset(context->charge, 0, sizeof context->charge);
        putfield(kKeyForm, "charge_number", "");
        closform(kKeyForm);
        // Key 4 tells the caller that a number was entered and the charge screen has been shown,
        // whether or not the charge was accepted there. The number itself has been cleared from
        // the context by then.
        gotkey = fnkey = 4;
        return;
    }
    closform(kKeyForm);
    gotkey = fnkey = 1;
}

// Shows one charge for entry, change or viewing, and on F9 writes it and goes on to its price
// categories. The charge is the one whose keys are in the context, and the row stays in
// context->charge_row afterwards. A null or blank form name means the screen opens and closes its
// own form.
void RBEnterCharge(const char* form, rb_maint_context* context) {
    const app_context_scope app("rb", "system", 0);
    char* row = context->charge_row;
    const bool exists = read_charge(context->coverage_contract, context->coverage_group, context->charge, kWriteSlot, row);
    const bool own_form = !form || rtrim(form).empty();
    // A new charge gets the full form even if the caller named another one. An existing charge is
    // shown on the caller's form, or on the short form when none was named.
    std::string shown = exists ? (own_form ? kShortForm : form) : kFullForm;
    // Keeps track of who owns the form on show: a caller's form is neither opened nor closed here.
    bool opened_here = own_form || !exists;
    rb_charge_texts texts{};
    char stored_usage_type[11] = {};
    explosion_tree tree{};
    if (exists) {
        std::snprintf(context->usage_type, sizeof context->usage_type, "%s", rb_text(row, kUsageType, 10).c_str());
        // Kept apart from the context and the fields, which change, as the old type for the
        // decimals check in RBValidateCharge.
        std::snprintf(stored_usage_type, sizeof stored_usage_type, "%s", context->usage_type);
        RBChargeTexts(row, &texts, 0);
        trim_texts(&texts);
    } else {
        // Sets the row up with its starting values. The form is opened before getinitval because
        // the unit texts take their initial values from it.
        RBInitCharge(context->coverage_contract, context->coverage_group, context->charge, row, kFullForm);
        RBChargeTexts(row, &texts, 1);
        trim_texts(&texts);
        openform(kFullForm);
        getinitval("charge_period_mess", texts.charge_period_mess);
        getinitval("charge_lag_mess", texts.charge_lag_mess);
        getinitval("charge_term_mess", texts.charge_term_mess);
        getinitval("price_period_mess", texts.price_period_mess);
        getinitval("invoice_lag_mess", texts.invoice_lag_mess);
    }
    if (opened_here) openform(shown);
    // The short form shows the price categories in a tree beside it. Drawing the tree leaves its
    // own form current, so the charge form is made current again; the same is done after paging.
    if (exists && shown != kFullForm) {
        openform(kTreeForm);
        RBExplodeChargePriceCats(kTreeForm, context, &tree, 'I');
        useform(shown);
    }
    const bool read_only = context->group_read_only != 0;
    // Reversed charges do not count here, so a charge whose actual charges were all reversed can
    // be changed in full. Deleting is stricter and counts them.
    const bool locked = exists && !read_only && charge_in_use(context, 0);
    charge_fields f{};
    // Comes before the credited_by text is set, because loading clears the struct.
    load_fields(row, &f);
    const std::string crediting = exists ? crediting_charge_of(context) : std::string();
    if (!crediting.empty())
        std::snprintf(f.credited_by, sizeof f.credited_by, "%s", fmsg("credited_by_charge", crediting).c_str());
    int key = 0, start = RB_CH_EFFECTIVE_FROM;
    for (;;) {
        RBShowKeyFields(shown.c_str(), context);
        RBShowNotesFlag('A', shown.c_str(), RB_CHARGE, kWriteSlot, row);
        bind_fields(&f, &texts, locked || read_only);
        // With a read-only group the values are put on the form and a key is awaited without any
        // input, so nothing can be edited. F2, F5 and F8 are not accepted.
        if (read_only) {
            fkeys(fnkey_prompt({"f_abandon", "9", "f3_f6_f7", context->show_actuals ? "f_show_actuals" : ""}));
            newput();
            allowkey({1, 3, 6, 7, 9, 12, 14, 0});
            key = getkey();
            allowkey({0});
        } else {
            fkeys(fnkey_prompt({"f_abandon", "2", "f9_accept", exists ? "5" : "", shown != kFullForm ? "f_detail" : "",
                                context->show_actuals ? "f_show_actuals" : ""}));
            allowkey({1, 2, 3, 5, 6, 7, 8, 9, 12, 14, 0});
            key = newget(start, 0);
            allowkey({0});
            // Remembers the field the cursor was on, so that F2 browses for that field and the
            // next pass returns to it.
            start = fieldnum > 0 ? fieldnum : RB_CH_EFFECTIVE_FROM;
        }
        if (key == 1 || context->stop) break;
        if (key == 3 || key == 6 || key == 7) {
            if (shown != kFullForm) {
                RBExplodeChargePriceCats(kTreeForm, context, &tree, 'P');
                useform(shown);
            }
            continue;
        }
        if (key == 12 && context->show_actuals) {
            RBChargeEnquiry(1, 0, nullptr, "", "C", "", context->contract, "", context->coverage_group, context->charge,
                            "", "", "");
            continue;
        }
        if (key == 14) continue;
        if (read_only) {
            if (key == 9) break;
            continue;
        }
        if (key == 2) {
            browse_field(start, context, &f, &texts);
            continue;
        }
        // After a deletion the key is turned into F1. Otherwise the code after the loop could take
        // the charge as accepted and write it back.
        if (key == 5 && exists) {
            if (RBDeleteCharge("", context)) {
                key = 1;
                break;
            }
            continue;
        }
        // Moving to the full form loses no input, since the edited values live in f and texts and
        // are bound again on the next pass. From now on the form is this function's own to close,
        // even if the caller supplied the first one.
        if (key == 8 && shown != kFullForm) {
            closform(kTreeForm);
            if (opened_here) closform(shown);
            shown = kFullForm;
            opened_here = true;
            openform(shown);
            continue;
        }
        if (key != 9) continue;
        // The row must receive the fields before the check, which reads codes and dates from it.
        // If the check fails, the row keeps these values and is filled again at the next F9.
        store_fields(&f, row);
        const int field = RBValidateCharge(exists ? 0 : 1, context, stored_usage_type, row, &texts, crediting.c_str());
        if (field != -1) {
            start = field;
            // A field the short form lacks is put right on the full one.
            if (shown != kFullForm && getfieldno(kFieldNames[field]) <= 0) {
                closform(kTreeForm);
                if (opened_here) closform(shown);
                shown = kFullForm;
                opened_here = true;
                openform(shown);
            }
            continue;
        }
        std::snprintf(context->price_cat, sizeof context->price_cat, "%s", rb_text(row, kDefPriceCategory, 10).c_str());
        break;
    }
    // F9 alone accepts, and not when a stop was asked for. For a read-only group it writes nothing
    // but still leads on to the price categories.
    bool accepted = key == 9 && !context->stop;
    if (accepted && !read_only) {
        // These two flags record whether the discount and the quantity were left blank, which the
        // stored numbers do not show. credit_candidate and the credit check read the quantity flag
        // to tell a fixed charge from a variable one.
        rb_put_text(row, kDiscountBlank, 1, rb_yes_no(texts.discount_percent));
        rb_put_text(row, kQuantityBlank, 1, rb_yes_no(texts.charge_quantity));
        const int status = exists ? FileRewrite(RB_CHARGE, kWriteSlot, row) : FileWrite(RB_CHARGE, kWriteSlot, row, 0);
        // A zero status is a failure. The entry then counts as not accepted, so neither the key
        // store nor the price category screen follows.
        if (!status) {
            fpopmsg("rb_write_failed", "rbcharg.m", errcode);
            accepted = false;
        } else {
            // RBCHKeyStore is given a writable copy of the key. Its third argument is 1 for a new
            // charge and 0 for a changed one.
            char stored[RECORD_KEY_MAX + 1];
            std::snprintf(stored, sizeof stored, "%s",
                          charge_key(context->coverage_contract, context->coverage_group, context->charge).c_str());
            RBCHKeyStore(stored, 'S', exists ? 0 : 1, nullptr);
            relock(context);
        }
    }
    std::snprintf(context->usage_type, sizeof context->usage_type, "%s", rb_text(row, kUsageType, 10).c_str());
    if (accepted && !context->stop) {
        const char* tree_form = shown == kFullForm ? kTreeForm2 : kTreeForm;
        if (shown == kFullForm) openform(kTreeForm2);
        RBMaintainChargePriceCats(tree_form, context);
    }
    closform(kTreeForm);
    closform(kTreeForm2);
    putfield(shown, "description", "");
    if (opened_here) closform(shown);
}

// Lists the price categories of the charge as a tree and lets the clerk add, change or delete them
// until F1. The tree is drawn with 'I' at the start, 'P' for the paging keys and 'R' after a
// change. The count is taken afresh on each pass, because the screens called from here alter it.
void RBMaintainChargePriceCats(const char* form, rb_maint_context* context) {
    const app_context_scope app("rb", "system", 0);
    explosion_tree tree{};
    openform(form);
    auto count = [&] {
        return RBCountPriceCats('N', context->coverage_contract, context->coverage_group, context->charge, "");
    };
    // A charge without price categories has nothing to list, so the key of a first one is asked
    // for at once, with the old code and date cleared from the context.
    if (count() == 0 && !context->enquiry) {
        std::memset(context->price_cat, 0, sizeof context->price_cat);
        context->price_cat_date = 0;
        RBEnterPriceCategoryKey(context);
        if (context->stop) return;
        openform(form);
    }
    // Adding is possible with a contract in hand or in a shared group, but not in a contract's own
    // group reached without that contract, and not in an enquiry.
    const bool may_add =
        !context->enquiry && (!blank(context->contract) || blank(context->coverage_contract));
    RBExplodeChargePriceCats(form, context, &tree, 'I');
    while (!context->stop) {
        // Reached when the last category has been deleted or the first was not entered. The key is
        // asked for once more, and if there is still none the screen ends instead of showing an
        // empty tree.
        if (count() == 0) {
            if (context->group_read_only) break;
            RBEnterPriceCategoryKey(context);
            openform(form);
            RBExplodeChargePriceCats(form, context, &tree, 'R');
            if (count() == 0) break;
            continue;
        }
        fkeys(fnkey_prompt({"f_abandon", "9", context->group_read_only ? "" : "5", may_add ? "f_add" : "",
                            "f3_f6_f7"}));
        // The allowed keys match the prompts above: F5 is closed to a read-only group and F4 needs
        // may_add. Change one together with the other.
        if (context->group_read_only)
            allowkey({1, 3, 6, 7, 9, 12, 0});
        else if (may_add)
            allowkey({1, 3, 4, 5, 6, 7, 9, 12, 0});
        else
            allowkey({1, 3, 5, 6, 7, 9, 12, 0});
        RBExplodeMenu(&tree);
        const int key = gotkey;
        allowkey({0});
        if (key == 1) break;
        if (key == 3 || key == 6 || key == 7) {
            RBExplodeChargePriceCats(form, context, &tree, 'P');
            continue;
        }
        const int line = tree.cursor_line;
        // The code and the date together pick out the version on the cursor line, as a category
        // can be there more than once with different dates. Both must be set before a delete or
        // change screen is called, which takes them from the context.
        std::snprintf(context->price_cat, sizeof context->price_cat, "%s",
                      std::string(rtrim(tree.codes[line][0])).c_str());
        context->price_cat_date = tree.line_dates[line];
        if (key == 4) {
            // A new category starts from a blank key, not from the one on the cursor line.
            std::memset(context->price_cat, 0, sizeof context->price_cat);
            context->price_cat_date = 0;
            RBEnterPriceCategoryKey(context);
        } else if (key == 5) {
            RBDeletePriceCat("delete_price_cat", context);
        } else if (key == 9) {
            RBEnterPriceCategory("", context);
        }
        // The screens just called may have put other forms up, so the tree's form is opened again
        // and drawn from the changed records.
        openform(form);
        RBExplodeChargePriceCats(form, context, &tree, 'R');
    }
    closform(form);
}

// Asks for confirmation and then deletes the charge with its price categories. Returns 1 only when
// the deletion was committed, and 0 when it was declined, refused or failed. The form is optional:
// RBEnterCharge passes "" because its own form is already on show.
int RBDeleteCharge(const char* form, rb_maint_context* context) {
    const app_context_scope app("rb", "system", 0);
    const bool with_form = form && !rtrim(form).empty();
    char row[RB_CHARGE_ROW + 1] = {};
    if (with_form) {
        openform(form);
        RBShowKeyFields(form, context);
        if (read_charge(context->coverage_contract, context->coverage_group, context->charge, 1, row)) {
            putfield(form, "description", rb_text(row, kDescription, 40));
            const std::string crediting = crediting_charge_of(context);
            if (!crediting.empty()) putfield(form, "credited_by_charge", fmsg("credited_by_charge", crediting));
        }
        putfield(form, "charge_number", std::string(rtrim(context->charge)));
    }
    int deleted = 0;
    const int handle = FileOpen(RB_CHARGE, kWriteSlot);
    if (AConfirmErase(handle, 0, 0)) {
        // Read again after the confirmation, since the charge may have been deleted elsewhere
        // while the question was on the screen.
        if (!read_charge(context->coverage_contract, context->coverage_group, context->charge, kWriteSlot, row)) {
            fpopmsg("record_gone");
        } else if (!blank(context->coverage_contract) &&
                   RBHasActualCharges(context->coverage_contract, "", context->coverage_group, context->charge, "", "",
                                      "", 1, 0)) {
            // Reversed charges count here, unlike in the lock of RBEnterCharge: a charge that was
            // billed and reversed can be changed but not deleted.
            fpopmsg("nd_charges_raised");
        } else if (blank(context->coverage_contract) && !contract_using(context->coverage_group).empty()) {
            fpopmsg("nd_attached", contract_using(context->coverage_group));
        } else if (const std::string crediting = crediting_charge_of(context); !crediting.empty()) {
            // Deleting would leave the crediting charge pointing at a charge that no longer
            // exists.
            fpopmsg("nd_credited", crediting);
        } else {
            pop_a(fmsg("deleting_charge"));
            // The erase takes several records, so a failure halfway or a failed commit undoes the
            // whole of it. The lock and the log line wait until the commit has succeeded.
            dbi_transaction transaction;
            if (RBEraseCharge(context->coverage_contract, context->coverage_group, context->charge) &&
                transaction.commit() >= 0) {
                relock(context);
                log_deletion(context);
                deleted = 1;
            } else {
                transaction.abort();
            }
        }
    }
    if (with_form) closform(form);
    return deleted;
}

// Erases the charge and its price categories without asking or checking for use. On false some of
// the records may already be gone, so the caller has to run it inside a transaction, as
// RBDeleteCharge does.
bool RBEraseCharge(const char* coverage_contract, const char* group, const char* charge) {
    char cat[RB_PRICE_CAT_ROW + 1] = {};
    std::vector<std::pair<std::string, long>> versions;
    // The versions are collected before the first one is erased, so that the walk does not go on
    // through records that are being removed. Category and date are kept together, because one
    // category can have several dated versions.
    for (int first = 1; RBNextPriceCat(1, coverage_contract, group, charge, "", cat, &first);)
        versions.emplace_back(rb_text(cat, 35, 10), ExtractPriceCatDate(cat, RB_PRICE_CAT));
    for (const auto& [category, date] : versions)
        if (!RBErasePriceCat(coverage_contract, group, charge, category.c_str(), date)) return false;
    const std::string key = charge_key(coverage_contract, group, charge);
    // The charge goes last, after the records that belong to it. Only a negative result counts as
    // a failure.
    if (RBEraseExact(RB_CHARGE, key.c_str(), "rbcharg.m", 0) < 0) return false;
    char stored[RECORD_KEY_MAX + 1];
    std::snprintf(stored, sizeof stored, "%s", key.c_str());
    RBCHKeyStore(stored, 'S', 0, nullptr);
    return true;
}
