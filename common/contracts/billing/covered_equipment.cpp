/*
 * Keeps the equipment a contract covers, a whole system or one of its components, for a user and a
 * coverage group. The attach screen checks the user, group, system and price category, has missing
 * systems and components entered, opens the cover screen for new cover and then the tree of the
 * system. These screens share one maintenance context, whose contract, user, group, system and
 * component form the key of the equipment row, so they must be set before the cover screen opens.
 * That screen gathers its fields into the row, has them validated, takes first readings and then
 * writes. The keys of saved rows are stored, and the tree uses them to find its place again.
 */
#include "common/contracts/billing/covered_equipment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/payment_terms/payterms.h"
#include "common/ledgers/period_units/period_units.h"
#include "common/contracts/billing/allowed_price_cats.h"
#include "common/contracts/billing/browses.h"
#include "common/contracts/billing/charge_enquiry.h"
#include "common/contracts/billing/contract_dates.h"
#include "common/contracts/billing/contract_users.h"
#include "common/contracts/billing/customer_details.h"
#include "common/contracts/billing/edit_texts.h"
#include "common/contracts/billing/form_helpers.h"
#include "common/contracts/billing/installed_components.h"
#include "common/contracts/billing/installed_systems.h"
#include "common/contracts/billing/maint_locks.h"
#include "common/contracts/billing/record_init.h"
#include "common/contracts/billing/records.h"
#include "common/contracts/billing/row_fields.h"
#include "common/contracts/billing/usage_checks.h"
#include "common/contracts/billing/validators.h"
#include "common/contracts/billing/explosion_tree.h"
#include "common/orders/order_payments/contract_payments.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/sequence_keys.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "records/tables/generic.h"

namespace {

constexpr const char* kForm = "enter_covered_equip";
constexpr const char* kAttachForm = "attach_system";
constexpr const char* kReadingForm = "first_reading";
constexpr const char* kNewSystemForm = "enter_system_number";
constexpr const char* kCoveredTreeForm = "explode_covd_system";
// Equipment rows are written, rewritten and erased through slot 2, while the walks and look-ups
// made in between run in slot 4, so they do not move the place the write slot stands on.
constexpr int kWriteSlot = 2, kReadSlot = 4;

// Offsets of rbcoveq.m.
constexpr int kStart = 54, kEnd = 58, kCategory = 62, kDiscount = 89, kDiscountBlank = 97, kBuyPeriod = 99,
              kBuyUnit = 107, kBuyUsage = 111, kBuyUsageType = 119, kAnalysis = 130, kTerritory = 163,
              kDistrict = 174, kPriceTerm = 185, kPriceUnit = 193, kPeriods = 197, kMinimum = 205, kMaximum = 213,
              kUsageType = 221, kBillTo = 232;
// Offsets of other rows: the live section's coverage, the contract's
// effective dates, the usage type's kind, the component's model and
// status, the system's status.
constexpr int kSectionStart = 43, kSectionEnd = 47, kContractFrom = 106, kContractTo = 110;
constexpr int kRecordAgainst = 61, kMetered = 75;
constexpr int kComponentModel = 62, kComponentSerial = 73, kComponentStatus = 133, kSystemStatus = 52;
constexpr int kLinkFrom = 42;
// Offsets of a charge (rbcharg.m) and a price category version (rbprcat.m).
constexpr int kChargePeriod = 111, kChargePeriodUnit = 119, kChargeMinimum = 139, kChargeMaximum = 147,
              kChargeUsageType = 155, kChargePoolUsage = 168, kChargePricePeriod = 172, kChargePricePeriodUnit = 180,
              kChargeDefCategory = 184;
constexpr int kAllowPeriod = 107, kAllowPeriodUnit = 115;
// The customer's payment category: the letters extension's column, else
// the payment method of the customer row.
constexpr int kCustomerFile = 18, kCustomerRow = 1302, kCustomerPayMethod = 1200, kCustomerExtFile = 265,
              kCustomerExtRow = 45, kExtPaymentCategory = 23;

// Indexes of the texts of the screen.
enum { T_DISCOUNT, T_BUY_PERIOD, T_BUY_UNIT, T_BUY_USAGE, T_PRICE_TERM, T_PRICE_UNIT, T_PERIODS, T_MINIMUM,
       T_MAXIMUM, T_COUNT };

// Field numbers of the screen, in entry order.
enum {
    // E_ANALYSIS1 is 9 and stands for three fields: the screen numbers them E_ANALYSIS1 + i, so 10
    // and 11 are taken without names and E_TERRITORY has to be 12. The validation returns these
    // numbers and the entry loop puts the cursor on them.
    E_START = 1, E_CATEGORY, E_END, E_DISCOUNT, E_BUY_PERIOD, E_BUY_UNIT, E_BUY_USAGE, E_BUY_USAGE_TYPE, E_ANALYSIS1,
    E_TERRITORY = E_ANALYSIS1 + 3, E_DISTRICT, E_PRICE_TERM, E_PRICE_UNIT, E_PERIODS, E_MINIMUM, E_MAXIMUM,
    E_USAGE_TYPE, E_BILL_TO
};

// Null counts as blank, as does text made of spaces alone.
bool blank(const char* text) { return trim(text ? text : "").empty(); }
std::string code_of(const char* text) { return std::string(rtrim(text ? text : "")); }

// Shows a limit without trailing zeros, 80 as "80" and 2.5 as "2.5", with at most six significant
// digits.
std::string number_text(double value) {
    char out[32];
    std::snprintf(out, sizeof out, "%g", value);
    return out;
}

// The customer code is padded to its 8 key characters. When the extension is in use its row alone
// decides: a customer without one has no category, and the customer row is not tried instead.
std::string payment_category(const std::string& customer) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-8.8s", customer.c_str());
    if (using_da0417()) {
        std::vector<char> ext(kCustomerExtRow + 1, '\0');
        if (!FileRead(kCustomerExtFile, kReadSlot, 'D', 1, key, 0, ext.data(), 0)) return "";
        return rb_text(ext.data(), kExtPaymentCategory, 5);
    }
    std::vector<char> row(kCustomerRow + 1, '\0');
    if (!FileRead(kCustomerFile, kReadSlot, 'D', 1, key, 0, row.data(), 0)) return "";
    return rb_text(row.data(), kCustomerPayMethod, 3);
}

bool payment_details_in_use() { return using_da0417_da0477() && syskey_yes("CM_INSTAL", "00") != 0; }

// The screen this one is opened over leaves the screen: its labels would
// stand between the fields of this one.
void hide_caller() {
    const std::string under(_useform);
    if (!under.empty()) hideform(under);
}

// The key is copied into a full-size buffer because the read takes a writable one. The caller's
// row buffer must hold a whole row of that table; a false answer means that no row was read.
bool read_row(int file, const std::string& key, int slot, char* row) {
    char k[RECORD_KEY_MAX + 1];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    return FileRead(file, slot, 'D', 1, k, 0, row, 0) != 0;
}

// The locks are given up before they are taken again, in that order, so that the new request
// starts from the context as it now stands.
void relock(rb_maint_context* c) {
    RBContractMaintLock('U', c, -1);
    RBContractMaintLock('L', c, -1);
}

// The widths 15 + 8 + 10 + 10 + 10 make 53 characters. Other code cuts this key by position: the
// first 33 name contract, user and group, the first 43 add the system, and a blank last part means
// cover of the whole system.
std::string equipment_key(const rb_maint_context* c) {
    char key[64];
    std::snprintf(key, sizeof key, "%-15.15s%-8.8s%-10.10s%-10.10s%-10.10s", c->contract, c->user, c->coverage_group,
                  c->system, c->component);
    return key;
}

// The coverage window of the user and group: the live section's dates
// where set, else the contract's.
void coverage_window(const rb_maint_context* c, long* from, long* to) {
    // Each end falls back by itself: a section with an end date but no start gives the contract's
    // start and its own end. An end set in neither row stays 0, which the validation treats as no
    // limit.
    char section[RB_SECTION_ROW + 1] = {};
    const bool live = read_row(RB_SECTION, RBKey15_8_10(c->contract, c->user, c->coverage_group), kReadSlot, section);
    const long section_from = live ? rb_day(section, kSectionStart) : 0, section_to = live ? rb_day(section, kSectionEnd) : 0;
    *from = section_from > 0 ? section_from : rb_day(c->contract_row, kContractFrom);
    *to = section_to > 0 ? section_to : rb_day(c->contract_row, kContractTo);
}

// Turns the yes or no of the number check into the answer used throughout the validation: -1 for
// accepted, else the number of the field to return to.
int take_number(const char* text, double* number, int decimals, unsigned flags, const char* label, int field) {
    return rb_valid_number(text, number, decimals, flags, label) ? -1 : field;
}

// A blank quantity clears both the number and the unit in the row, even when the unit text on the
// screen is filled in. Otherwise the unit's bytes are zeroed before the short code is copied, so
// no rest of an older code stays behind. Returns -1 or the given field.
int take_period(const char* qty_field, const char* unit_field, char* qty_text, char* unit_text, char* row,
                int qty_offset, int unit_offset, int field) {
    double qty = 0;
    char unit[4] = {};
    if (blank(qty_text)) {
        rb_put_number(row, qty_offset, 0);
        std::memset(row + unit_offset, 0, 4);
        return -1;
    }
    useform(kForm);
    if (period_unit_get(qty_field, unit_field, qty_text, &qty, unit_text, unit, PERIOD_BLANK_OK) != 0) return field;
    rb_put_number(row, qty_offset, qty);
    std::memset(row + unit_offset, 0, 4);
    std::memcpy(row + unit_offset, unit, std::strlen(unit));
    return -1;
}

// The usage types of a model that take a first reading: on file, metered,
// not recorded against the system.
std::vector<std::string> metered_types(const char* model, std::vector<std::string>* kinds) {
    // The letter at kRecordAgainst is added to kinds at the same index as its type here. The list
    // is appended to and not cleared, so the caller must pass an empty one or the two would no
    // longer match.
    std::vector<std::string> types;
    char allowed[RB_MODEL_USAGE_ROW + 1] = {};
    for (int first = 1; RBNextModelUsage(kReadSlot, model, allowed, &first);) {
        const std::string type = rb_text(allowed, 10, 10);
        char utype[RB_USAGE_TYPE_ROW + 1] = {};
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s", type.c_str());
        // A usage type the model names but that is not on file is passed over, not reported.
        if (!read_row(RB_USAGE_TYPE, key, 1, utype)) continue;
        if (rb_text(utype, kMetered, 1) != "Y") continue;
        const std::string against = rb_text(utype, kRecordAgainst, 1);
        if (against == "S") continue;
        types.push_back(type);
        kinds->push_back(against);
    }
    return types;
}

// One first reading asked on its form and written. false when no row
// could be written.
bool first_reading(const rb_maint_context* c, const char* component_row, const std::string& type,
                   const std::string& against, long effective) {
    // Kinds "O" and "B" are recorded for the contract, so their rows carry contract, user and
    // group. For other kinds these three stay blank and the reading belongs to the system and
    // component alone, whatever contract covers them.
    const bool keyed = against == "O" || against == "B";
    const std::string contract = keyed ? code_of(c->contract) : "", user = keyed ? code_of(c->user) : "",
                      group = keyed ? code_of(c->coverage_group) : "";
    const std::string system = rb_text(component_row, 0, 10), component = rb_text(component_row, 10, 10);
    // Usage already on file for this key means a first reading was not needed: nothing is asked,
    // and the answer is true.
    if (RBCountUsageRecords('N', contract.c_str(), user.c_str(), group.c_str(), system.c_str(), component.c_str(),
                            type.c_str()) > 0)
        return true;
    const app_context_scope app("rb", "system", 0);
    hideform(kForm);
    openform(kReadingForm);
    putfield(kReadingForm, "system_number", system, "component_number", component, "model_number",
             rb_text(component_row, kComponentModel, 10), "serial_number", rb_text(component_row, kComponentSerial, 20),
             "usage_type", type);
    char reading[21] = {};
    long date = 0;
    double value = 0;
    const int decimals = rb_utype_decimals(type.c_str());
    for (;;) {
        useform(kReadingForm);
        usefield(1, "reading", 0, reading, "S14");
        usefield(2, "reading_date", 0, &date, "D8");
        fkeys(fnkey_prompt({"f9_accept"}));
        allowkey({9, 0});
        const int key = newget(1, 0);
        // F9 is the one key allowed, so the form cannot be abandoned. The loop ends when a reading
        // is given and valid; 0 is accepted, but a blank is refused first because it would not
        // tell a zero meter from a forgotten one.
        allowkey({0});
        if (key != 9) continue;
        if (blank(reading)) {
            fpopmsg("reading_blank");
            continue;
        }
        if (!rb_valid_number(reading, &value, decimals, RB_ZERO_OK, "reading")) continue;
        break;
    }
    closform(kReadingForm);
    char row[RB_USAGE_ROW + 1] = {};
    // The key parts take 15 + 8 + 10 + 10 + 10 + 10 characters and the number 1 is padded to 6, 69
    // in all. With the closing zero byte that fills the 70 given, and the dates follow from byte
    // 70.
    std::snprintf(row, 70, "%-15.15s%-8.8s%-10.10s%-10.10s%-10.10s%-10.10s%6d", contract.c_str(), user.c_str(),
                  group.c_str(), system.c_str(), component.c_str(), type.c_str(), 1);
    rb_put_day(row, 70, effective);
    // A reading date left empty becomes today, while byte 70 keeps the day the cover takes effect.
    rb_put_day(row, 74, date > 0 ? date : today());
    rb_put_day(row, 78, today());
    rb_put_number(row, 82, value);
    // The "S" at byte 123 marks a first reading. real_usage reads the same byte, so a reading
    // taken here does not by itself keep the equipment from being deleted.
    rb_put_text(row, 123, 1, "S");
    rb_put_text(row, 217, 1, "S");
    rb_put_text(row, 219, 1, "Y");
    if (FileWrite(RB_USAGE, kWriteSlot, row, 0)) return true;
    fpopmsg("error_writing_rbuh");
    return false;
}

// Whether real usage is recorded against the component: a metered usage
// type of its model recorded against the contract whose latest row is
// not a first ("S") or estimated ("E") one.
bool real_usage(const rb_maint_context* c, const char* component_row) {
    std::vector<std::string> kinds;
    const std::vector<std::string> types = metered_types(rb_text(component_row, kComponentModel, 10).c_str(), &kinds);
    for (size_t i = 0; i < types.size(); ++i) {
        // Usage of the other kinds carries no contract, user or group and says nothing about use
        // under this cover, so it is left out.
        if (kinds[i] != "O" && kinds[i] != "B") continue;
        char latest[RB_USAGE_ROW + 1] = {};
        int first = 1;
        if (!RBLatestUsageRecord(c->contract, c->user, c->coverage_group, rb_text(component_row, 0, 10).c_str(),
                                 rb_text(component_row, 10, 10).c_str(), types[i].c_str(), latest, &first, 1))
            continue;
        // The latest row alone is looked at: after a first reading "S" the component still counts
        // as unused, and once a row with another status than "S" or "E" follows, the answer is
        // true.
        const std::string status = rb_text(latest, 123, 1);
        if (status != "S" && status != "E") return true;
    }
    return false;
}

// Limits of the equipment against the charges of its group with the same
// usage type, when only one of its minimum and maximum is set: -1 when
// they agree, else the field to read again after the pop-up.
int charge_limits_field(const rb_maint_context* c, const std::string& usage_type, double minimum, double maximum) {
    // Goes on when exactly one limit is set. With both set, or neither, the charges are not looked
    // at.
    if ((minimum > 0) == (maximum > 0)) return -1;
    char charge[RB_CHARGE_ROW + 1] = {};
    for (int first = 1; RBNextCharge(kReadSlot, c->coverage_contract, c->coverage_group, charge, &first);) {
        if (rb_text(charge, kChargeUsageType, 10) != usage_type) continue;
        const double charge_min = rb_number(charge, kChargeMinimum), charge_max = rb_number(charge, kChargeMaximum);
        const std::string code = rb_text(charge, 25, 10);
        // A minimum of 100 against a charge whose maximum is 80 is refused, since 80 < 100. A
        // charge maximum of 0 is no limit and is passed over. The first charge in conflict ends
        // the search.
        if (minimum > 0 && charge_max > 0 && charge_max < minimum) {
            fpopmsg("gt_charge_max", code, number_text(charge_max));
            return E_MINIMUM;
        }
        if (maximum > 0 && charge_min > 0 && charge_min > maximum) {
            fpopmsg("gt_charge_min", code, number_text(charge_min));
            return E_MAXIMUM;
        }
    }
    return -1;
}

// Compares the figures as entered and does not convert units: 12 months and 1 year count as
// different periods.
bool same_period(double a, const std::string& a_unit, double b, const std::string& b_unit) {
    return a_unit == b_unit && a == b;
}

// Whether a pooling charge prices or allows usage over another period
// than it charges: only then does the start of pooled equipment matter.
bool pools_over_other_period(const rb_maint_context* c, const char* charge, const std::string& category) {
    const double period = rb_number(charge, kChargePeriod);
    const std::string unit = rb_text(charge, kChargePeriodUnit, 3);
    const std::string price_unit = rb_text(charge, kChargePricePeriodUnit, 3);
    // The price period counts when it has a unit; without one the charge has no separate price
    // period and the allowances decide.
    if (!price_unit.empty() && !same_period(rb_number(charge, kChargePricePeriod), price_unit, period, unit)) return true;
    // Equipment without a category of its own is priced under the charge's default category. When
    // there is none either, there are no versions to search and the answer is false.
    const std::string wanted = category.empty() ? rb_text(charge, kChargeDefCategory, 10) : category;
    if (wanted.empty()) return false;
    const std::string code = rb_text(charge, 25, 10);
    char version[RB_PRICE_CAT_ROW + 1] = {};
    // Every version of the category is tried until one differs, whatever its dates, so one older
    // version with another allowance period is enough.
    for (int first = 1; RBNextPriceCat(kReadSlot, c->coverage_contract, c->coverage_group, code.c_str(),
                                       wanted.c_str(), version, &first);) {
        const std::string allow_unit = rb_text(version, kAllowPeriodUnit, 3);
        if (!allow_unit.empty() && !same_period(rb_number(version, kAllowPeriod), allow_unit, period, unit))
            return true;
    }
    return false;
}

// Equipment pooled with others of its price category may not start before
// the earliest of them while pooled usage has been charged: the allowance
// of a period would otherwise be counted for days it was not covered.
bool pooled_start_ok(const rb_maint_context* c, const char* row, const char* stored, long window_from) {
    const std::string category = rb_text(row, kCategory, 10);
    // An amendment that leaves both category and start as stored cannot break the rule anew, so it
    // passes without any search. New equipment has no stored row and goes through all the checks.
    if (stored && rb_text(stored, kCategory, 10) == category && rb_day(stored, kStart) == rb_day(row, kStart))
        return true;
    std::vector<std::string> pooling;
    char charge[RB_CHARGE_ROW + 1] = {};
    // The rows are copied out, because the walk reads each charge into the same buffer and they
    // are needed again below.
    for (int first = 1; RBNextCharge(kReadSlot, c->coverage_contract, c->coverage_group, charge, &first);)
        if (rb_text(charge, kChargePoolUsage, 1) == "Y") pooling.emplace_back(charge, RB_CHARGE_ROW);
    std::vector<std::string> charged;
    for (const std::string& p : pooling)
        if (RBHasActualCharges(c->contract, c->user, c->coverage_group, rb_text(p.data(), 25, 10).c_str(), "", "", "",
                               0, 0))
            charged.push_back(p);
    // Nothing has been charged yet under a pooling charge of this user and group, so a start of
    // any date is still free.
    if (charged.empty()) return true;
    const std::string own_key(row, 53);
    long earliest = 0;
    bool others = false;
    char other[RB_EQUIPMENT_ROW + 1] = {};
    for (int first = 1; RBNextCoveredEquipByGroup(kReadSlot, c->contract, c->user, c->coverage_group, other, &first);) {
        // The equipment itself is left out by its 53 character key; otherwise an amended row would
        // be compared with its own stored start.
        if (std::string(other, 53) == own_key || rb_text(other, kCategory, 10) != category) continue;
        // A blank start means cover from the beginning of the window, so the window's first day
        // stands in for it. Comparing the raw 0 would make such equipment the earliest of all.
        const long start = rb_day(other, kStart) ? rb_day(other, kStart) : window_from;
        // The first row found sets the earliest day whatever its value; later ones replace it when
        // they start before it.
        if (!others || start < earliest) earliest = start;
        others = true;
    }
    if (!others) return true;
    bool applies = false;
    for (const std::string& p : charged)
        if (pools_over_other_period(c, p.data(), category)) applies = true;
    if (!applies) return true;
    const long start = rb_day(row, kStart) ? rb_day(row, kStart) : window_from;
    // Starting on the earliest day itself is accepted. With others from 1 March and 1 April, 1
    // March passes and 28 February is refused.
    if (start >= earliest) return true;
    fpopmsg("pooled_date_early", datconv(start), datconv(earliest));
    return false;
}

// The payment details of the equipment, keyed by its key, for a bill-to
// with a payment category; the old bill-to's go when it changed.
void equipment_payment_details(const rb_maint_context* c, const std::string& key, const std::string& old_bill_to,
                               const std::string& bill_to) {
    // Runs before the test for a category, so that emptying the bill-to, or changing to one
    // without a payment category, still removes the details of the old one. An empty old bill-to
    // removes nothing.
    if (!old_bill_to.empty() && old_bill_to != bill_to) rbpay_delete(key.c_str());
    if (bill_to.empty() || payment_category(bill_to).empty()) return;
    payterms_header header{};
    rbpay_details(key.c_str(), &header, nullptr, c->enquiry ? 1 : 0);
}

void log_deleted(const rb_maint_context* c) {
    // Called after the erase has succeeded, so the log names real deletions alone. gettime comes
    // first because the entry prints sysdate and systime.
    const app_context_scope app("rb", "system", 0);
    gettime();
    sysopen();
    useprint("system_log");
    printfld("cov_equip_deleted", "contract_number", code_of(c->contract), "customer_number", code_of(c->user),
             "coverage_group", code_of(c->coverage_group), "system_number", code_of(c->system), "component_number",
             code_of(c->component), "date", std::string(sysdate), "time", std::string(systime), "who", ch_getuser());
    endprint("system_log");
    sysclose();
}

}  // namespace

// Checks the fields in an order where later checks rely on earlier ones, and stops at the first
// that fails with its field number; -1 means all are valid. The numbers and periods are read from
// texts and put into row on the way, so a refused row may already be partly updated. stored is
// null for new equipment, which skips the checks on changed dates.
int RBValidateCoveredEquip(rb_maint_context* c, char* row, const char* stored, char texts[][79]) {
    const app_context_scope app("rb", "system", 0);
    useform(kForm);
    // The category is checked through the context, so the one on the screen has to be copied there
    // first.
    std::snprintf(c->price_cat, sizeof c->price_cat, "%s", rb_text(row, kCategory, 10).c_str());
    if (!blank(c->price_cat) && RBCheckPriceCatAllowed(c, 0) != 1) return E_CATEGORY;
    long start = rb_day(row, kStart), end = rb_day(row, kEnd);
    int refocus = 0;
    if (!chk_date_range(start, end, "", "coverage_end", &refocus, 0)) return E_END;
    double number = 0;
    if (take_number(texts[T_DISCOUNT], &number, rb_perc_decimals(), RB_BLANK_OK | RB_ZERO_OK | RB_NEGATIVE_OK,
                    "discount_percent", E_DISCOUNT) != -1)
        return E_DISCOUNT;
    rb_put_number(row, kDiscount, number);
    // A blank discount and a discount of 0 are both stored as the number 0; the "Y" or "N" keeps
    // them apart.
    rb_put_text(row, kDiscountBlank, 1, blank(texts[T_DISCOUNT]) ? "Y" : "N");
    if (take_period("buy_period", "buy_period_mess", texts[T_BUY_PERIOD], texts[T_BUY_UNIT], row, kBuyPeriod, kBuyUnit,
                    E_BUY_PERIOD) != -1)
        return E_BUY_PERIOD;
    // The usage type is checked before the quantity although it comes after it on the screen,
    // because the type sets how many decimals the quantity may have.
    const std::string buy_type = rb_text(row, kBuyUsageType, 10);
    if (RBCheckUsageType(buy_type.c_str(), RB_BLANK_OK) != -1) return E_BUY_USAGE_TYPE;
    number = 0;
    if (take_number(texts[T_BUY_USAGE], &number, rb_utype_decimals(buy_type.c_str()), RB_BLANK_OK | RB_ZERO_OK,
                    "buy_usage", E_BUY_USAGE) != -1)
        return E_BUY_USAGE;
    rb_put_number(row, kBuyUsage, number);
    if (take_period("price_term", "price_unit_mess", texts[T_PRICE_TERM], texts[T_PRICE_UNIT], row, kPriceTerm,
                    kPriceUnit, E_PRICE_TERM) != -1)
        return E_PRICE_TERM;
    number = 0;
    if (take_number(texts[T_PERIODS], &number, 0, RB_BLANK_OK, "number_of_periods", E_PERIODS) != -1) return E_PERIODS;
    rb_put_number(row, kPeriods, number);
    // Looks at the unit in the row, which take_period cleared if the price term was blank. So 3
    // periods with a blank term are refused even when the unit text on the screen is filled.
    if (number > 0 && rb_text(row, kPriceUnit, 3).empty()) {
        fpopmsg("no_guarantee_period");
        return E_PERIODS;
    }
    const std::string usage_type = rb_text(row, kUsageType, 10);
    if (RBCheckUsageType(usage_type.c_str(), RB_BLANK_OK) != -1) return E_USAGE_TYPE;
    double minimum = 0, maximum = 0;
    const int decimals = rb_utype_decimals(usage_type.c_str());
    if (take_number(texts[T_MINIMUM], &minimum, decimals, RB_BLANK_OK | RB_ZERO_OK, "minimum_quantity", E_MINIMUM) != -1)
        return E_MINIMUM;
    if (take_number(texts[T_MAXIMUM], &maximum, decimals, RB_BLANK_OK | RB_ZERO_OK, "maximum_quantity", E_MAXIMUM) != -1)
        return E_MAXIMUM;
    rb_put_number(row, kMinimum, minimum);
    rb_put_number(row, kMaximum, maximum);
    // A maximum of 0 means none: minimum 10 with maximum 0 passes, minimum 10 with maximum 5 is
    // refused. Equal limits are accepted.
    if (maximum > 0 && maximum < minimum) {
        fpopmsg("min_greater_max");
        return E_MINIMUM;
    }
    // A limit without a usage type would have no unit to count in, and no charges to be compared
    // with below.
    if ((minimum > 0 || maximum > 0) && usage_type.empty()) {
        fpopmsg("ut_blank");
        return E_USAGE_TYPE;
    }
    if (narr_code_check("027", rb_text(row, kTerritory, 10).c_str(), 1, 1) != -1) return E_TERRITORY;
    if (narr_code_check("034", rb_text(row, kDistrict, 10).c_str(), 1, 1) != -1) return E_DISTRICT;
    const int limit_field = charge_limits_field(c, usage_type, minimum, maximum);
    if (limit_field != -1) return limit_field;
    // The coverage window of the user and group.
    long window_from = 0, window_to = 0;
    coverage_window(c, &window_from, &window_to);
    // Both the entered date and the window's must be set for the comparison. A blank date takes
    // the window's own and is inside it by definition.
    if (start > 0 && window_from > 0 && start < window_from) {
        fpopmsg("start_too_early", datconv(window_from));
        return E_START;
    }
    if (end > 0 && window_to > 0 && end > window_to) {
        fpopmsg("end_too_late", datconv(window_to));
        return E_END;
    }
    if (stored) {
        // Old and new dates are compared after filling blanks from the window. If the window
        // starts on 1 January, replacing a blank start by 1 January is no change and is accepted
        // even when charges have been raised.
        const long was_start = rb_day(stored, kStart) ? rb_day(stored, kStart) : window_from;
        const long was_end = rb_day(stored, kEnd) ? rb_day(stored, kEnd) : window_to;
        const long now_start = start ? start : window_from, now_end = end ? end : window_to;
        if (now_start != was_start && RBHasActualCharges(c->contract, c->user, c->coverage_group, "", "", c->system,
                                                         c->component, 0, 0)) {
            fpopmsg("charges_raised");
            return E_START;
        }
        // An end may be moved while charges exist, but not to a day before the latest charged one;
        // the latest day itself is allowed. An end that is cleared is not tested here.
        if (end > 0 && now_end != was_end) {
            const long latest = RBLatestChargedDate(c->contract, c->user, c->coverage_group, c->system, c->component);
            if (latest > 0 && end < latest) {
                fpopmsg("end_before_latest", datconv(latest));
                return E_END;
            }
        }
    }
    if (!pooled_start_ok(c, row, stored, window_from)) return E_START;
    const std::string bill_to = rb_text(row, kBillTo, 8);
    if (!bill_to.empty()) {
        // The currency the bill-to is checked against is that of the covered user, not one entered
        // on this screen.
        const std::string currency(rtrim(rb_cust_currency(c->user, 0)));
        if (!RBCheckBillTo(bill_to.c_str(), currency.c_str())) return E_BILL_TO;
    }
    return -1;
}

// Has to run before the new equipment row is written, because a stored row with its key makes it
// return without asking. The row given is the unsaved one, from which the start date is taken.
void RBFirstReadings(const rb_maint_context* c, const char* row) {
    // Cover that already exists for the system or this component had its
    // readings taken then.
    char other[RB_EQUIPMENT_ROW + 1] = {};
    // The first 43 characters of the key with ten blanks are the key of cover for the whole
    // system, so a component added beneath existing system cover is not asked for again.
    const std::string whole = std::string(equipment_key(c)).substr(0, 43) + std::string(10, ' ');
    if (read_row(RB_EQUIPMENT, whole, kReadSlot, other) || read_row(RB_EQUIPMENT, equipment_key(c), kReadSlot, other))
        return;
    // The day the readings take effect is the first one set of three: the start of the equipment,
    // the start of the group within the contract, and the start of the contract.
    long effective = rb_day(row, kStart);
    if (effective == 0) {
        char link[RB_CONTRACT_COVERAGE_ROW + 1] = {};
        if (read_row(RB_CONTRACT_COVERAGE, RBKey15_10(c->contract, c->coverage_group), kReadSlot, link))
            effective = rb_day(link, kLinkFrom);
    }
    if (effective == 0) effective = rb_day(c->contract_row, kContractFrom);
    std::vector<std::string> components;
    char component_row[RB_COMPONENT_ROW + 1] = {};
    // Cover of a whole system asks for the readings of each of its components. They are collected
    // first, so the walk is over before the first form opens.
    if (blank(c->component)) {
        for (int first = 1; RBNextComponent(kReadSlot, c->system, component_row, &first);)
            components.emplace_back(component_row, RB_COMPONENT_ROW);
    } else if (read_row(RB_COMPONENT, RBKey10_10(c->system, c->component), kReadSlot, component_row)) {
        components.emplace_back(component_row, RB_COMPONENT_ROW);
    }
    for (const std::string& comp : components) {
        // Usage types hang on the model, so a component without one has none to ask for.
        const std::string model = rb_text(comp.data(), kComponentModel, 10);
        if (model.empty()) continue;
        std::vector<std::string> kinds;
        const std::vector<std::string> types = metered_types(model.c_str(), &kinds);
        for (size_t i = 0; i < types.size(); ++i) first_reading(c, comp.data(), types[i], kinds[i], effective);
    }
}

// Asks for confirmation, then refuses while charges or real usage depend on the cover. 1 means the
// row is gone and logged; 0 means it was kept, and the caller stays on its screen.
int RBDeleteCoveredEquip(rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    if (!AConfirmErase(FileOpen(RB_EQUIPMENT, kWriteSlot), 0, 0)) return 0;
    if (RBHasActualCharges(c->contract, c->user, c->coverage_group, "", "", c->system, c->component, 1, 0)) {
        fpopmsg("nd_actual_charges");
        return 0;
    }
    char component_row[RB_COMPONENT_ROW + 1] = {};
    if (!blank(c->component)) {
        if (read_row(RB_COMPONENT, RBKey10_10(c->system, c->component), kReadSlot, component_row) &&
            real_usage(c, component_row)) {
            fpopmsg("nd_usage");
            return 0;
        }
    } else {
        // Cover of the whole system goes when at most one covered row is counted for the system.
        // At 2 or more there is still cover of components beside it, which has to be deleted
        // first.
        if (RBCountCoveredEquip('M', c->contract, c->user, c->coverage_group, c->system) >= 2) {
            fpopmsg("nd_covered_component");
            return 0;
        }
        // The cover takes in all components of the system, so real usage on a single one is enough
        // to refuse.
        for (int first = 1; RBNextComponent(kReadSlot, c->system, component_row, &first);)
            if (real_usage(c, component_row)) {
                fpopmsg("nd_usage");
                return 0;
            }
    }
    char row[RB_EQUIPMENT_ROW + 1] = {};
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", equipment_key(c).c_str());
    // The read and the erase use the same slot, and the erase names no key: it takes the row just
    // read. A failed read therefore has to prevent the erase.
    if (!FileRead(RB_EQUIPMENT, kWriteSlot, 'D', 1, key, 1, row, 0) || !FileErase(RB_EQUIPMENT, kWriteSlot)) {
        fpopmsg("rb_write_failed", "rbcoveq.m", errcode);
        return 0;
    }
    log_deleted(c);
    return 1;
}

// Enters, amends or shows the cover named by the context's keys. The loop runs until the clerk
// abandons, the context is stopped, the row is saved or it is deleted; a refused check or a failed
// write keeps the screen open with its entries.
void RBEnterCoveredEquip(rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    hide_caller();
    openform(kForm);
    RBShowKeyFields(kForm, c);
    char row[RB_EQUIPMENT_ROW + 1] = {}, stored[RB_EQUIPMENT_ROW + 1] = {};
    const std::string key = equipment_key(c);
    // stored keeps the row as it was on file. The validation needs it to see which dates changed,
    // while row takes the new entries.
    const bool exists = read_row(RB_EQUIPMENT, key, kWriteSlot, row);
    if (exists)
        std::memcpy(stored, row, RB_EQUIPMENT_ROW);
    else
        RBInitEquipment(c->contract, c->user, c->coverage_group, c->system, c->component, row, kForm);
    // The attach screen leaves its price category in the context, and new cover starts with it.
    // Existing cover keeps its own.
    if (!exists && !blank(c->price_cat)) rb_put_text(row, kCategory, 10, c->price_cat);
    rb_equipment_texts t{};
    RBCoveredEquipTexts(row, &t, 0);
    char texts[T_COUNT][79] = {};
    auto set = [&](int i, const char* text) { std::snprintf(texts[i], sizeof texts[i], "%s", std::string(trim(text)).c_str()); };
    set(T_DISCOUNT, t.discount_percent);
    set(T_BUY_PERIOD, t.buy_period);
    set(T_BUY_UNIT, t.buy_period_mess);
    set(T_BUY_USAGE, t.buy_usage);
    set(T_PRICE_TERM, t.price_term);
    set(T_PRICE_UNIT, t.price_unit_mess);
    set(T_PERIODS, exists && rb_number(row, kPeriods) != 0 ? t.number_of_periods : "");
    set(T_MINIMUM, t.minimum_quantity);
    set(T_MAXIMUM, t.maximum_quantity);
    // The count is written as a whole number, matching the validation, which accepts no decimals.
    // A count of 0 is shown as blank.
    if (exists && rb_number(row, kPeriods) != 0)
        std::snprintf(texts[T_PERIODS], sizeof texts[T_PERIODS], "%.0f", rb_number(row, kPeriods));
    if (!exists) {
        useform(kForm);
        getinitval("buy_period_mess", texts[T_BUY_UNIT], sizeof texts[T_BUY_UNIT]);
        getinitval("price_unit_mess", texts[T_PRICE_UNIT], sizeof texts[T_PRICE_UNIT]);
    }
    const bool enquiry = c->enquiry != 0;
    // Once charges exist for this equipment its start and price category may no longer change;
    // other fields stay open. Enquiry locks every field anyway, so the search is skipped there.
    const bool fixed = exists && !enquiry &&
                       RBHasActualCharges(c->contract, c->user, c->coverage_group, "", "", c->system, c->component, 0, 0);
    long start = rb_day(row, kStart), end = rb_day(row, kEnd);
    char category[11], buy_type[11], analysis[3][11], territory[11], district[11], usage_type[11], bill_to[9];
    auto text_of = [&](char* out, size_t size, int offset, int width) {
        std::snprintf(out, size, "%s", rb_text(row, offset, width).c_str());
    };
    text_of(category, sizeof category, kCategory, 10);
    text_of(buy_type, sizeof buy_type, kBuyUsageType, 10);
    // The three codes stand 11 bytes apart, at 130, 141 and 152, and the territory follows at 163.
    for (int i = 0; i < 3; ++i) text_of(analysis[i], sizeof analysis[i], kAnalysis + 11 * i, 10);
    text_of(territory, sizeof territory, kTerritory, 10);
    text_of(district, sizeof district, kDistrict, 10);
    text_of(usage_type, sizeof usage_type, kUsageType, 10);
    text_of(bill_to, sizeof bill_to, kBillTo, 8);
    // Copies the screen's variables back into the row. The fields held in texts are missing here
    // on purpose of the split: the validation converts those and stores their numbers.
    auto store = [&] {
        rb_put_day(row, kStart, start);
        rb_put_day(row, kEnd, end);
        rb_put_text(row, kCategory, 10, category);
        rb_put_text(row, kBuyUsageType, 10, buy_type);
        for (int i = 0; i < 3; ++i) rb_put_text(row, kAnalysis + 11 * i, 10, analysis[i]);
        rb_put_text(row, kTerritory, 10, territory);
        rb_put_text(row, kDistrict, 10, district);
        rb_put_text(row, kUsageType, 10, usage_type);
        rb_put_text(row, kBillTo, 8, bill_to);
    };
    RBShowNotesFlag('A', kForm, RB_EQUIPMENT, kWriteSlot, row);
    // Taken before the clerk can change it, so that saving can tell whether the payment details of
    // an earlier bill-to have to go.
    const std::string bill_to_at_entry = rb_text(row, kBillTo, 8);
    const bool payments = payment_details_in_use();
    // The cursor starts on the end date when the start and the price category are locked, as it
    // could not stand on them.
    int field = fixed ? E_END : E_START, pressed = 0;
    for (;;) {
        useform(kForm);
        // A leading "-" in a field's format keeps it from being entered. key_lock covers the start
        // and the category and is also set when charges exist; lock covers the rest and depends on
        // enquiry alone.
        const std::string lock = enquiry ? "-" : "", key_lock = (enquiry || fixed) ? "-" : "";
        usefield(E_START, "coverage_start", 0, &start, key_lock + "D8");
        usefield(E_CATEGORY, "price_category", 0, category, key_lock + "U10");
        usefield(E_END, "coverage_end", 0, &end, lock + "D8");
        usefield(E_DISCOUNT, "discount_percent", 0, texts[T_DISCOUNT], lock + "S14");
        usefield(E_BUY_PERIOD, "buy_period", 0, texts[T_BUY_PERIOD], lock + "S6");
        usefield(E_BUY_UNIT, "buy_period_mess", 0, texts[T_BUY_UNIT], lock + "S12");
        usefield(E_BUY_USAGE, "buy_usage", 0, texts[T_BUY_USAGE], lock + "S14");
        usefield(E_BUY_USAGE_TYPE, "buy_usage_type", 0, buy_type, lock + "U10");
        for (int i = 0; i < 3; ++i) {
            char name[20];
            std::snprintf(name, sizeof name, "analysis_code%d", i + 1);
            usefield(E_ANALYSIS1 + i, name, 0, analysis[i], lock + "U10");
        }
        usefield(E_TERRITORY, "territory", 0, territory, lock + "U10");
        usefield(E_DISTRICT, "district", 0, district, lock + "U10");
        usefield(E_PRICE_TERM, "price_term", 0, texts[T_PRICE_TERM], lock + "S6");
        usefield(E_PRICE_UNIT, "price_unit_mess", 0, texts[T_PRICE_UNIT], lock + "S12");
        usefield(E_PERIODS, "number_of_periods", 0, texts[T_PERIODS], lock + "S6");
        usefield(E_MINIMUM, "minimum_quantity", 0, texts[T_MINIMUM], lock + "S14");
        usefield(E_MAXIMUM, "maximum_quantity", 0, texts[T_MAXIMUM], lock + "S14");
        usefield(E_USAGE_TYPE, "usage_type", 0, usage_type, lock + "U10");
        usefield(E_BILL_TO, "bill_to", 0, bill_to, lock + "U8");
        fkeys(fnkey_prompt({"f_abandon", enquiry ? "" : "2", (enquiry || !exists) ? "" : "5", "f_cust_details",
                            enquiry ? "" : "f9_accept", c->show_actuals ? "f_show_actuals" : "",
                            (enquiry && payments) ? "f_show_paydets" : "", NotesInUse() ? "f14_notes" : ""}));
        if (enquiry) {
            // In enquiry the screen is shown and a key awaited without entering fields. F2, F5 and
            // F9 are not allowed, so nothing can be changed or saved from here.
            allowkey({1, 8, 11, 12, 14, 0});
            newput();
            pressed = getkey();
        } else {
            allowkey({1, 2, 5, 8, 9, 12, 14, 0});
            pressed = newget(field, 0);
            // Remembers where the cursor stood, both for F2, which chooses its browse by the
            // field, and to return there after a key that keeps the screen open.
            field = fieldnum > 0 ? fieldnum : E_START;
        }
        allowkey({0});
        if (pressed == 1 || c->stop) break;
        if (pressed == 14) {
            RBShowNotesFlag('A', kForm, RB_EQUIPMENT, kWriteSlot, row);
            continue;
        }
        if (pressed == 12) {
            if (c->show_actuals)
                RBChargeEnquiry(1, 0, nullptr, "", "S", "", c->contract, c->user, c->coverage_group, "", "", c->system,
                                c->component);
            continue;
        }
        if (pressed == 11) {
            // The old bill-to is passed as empty so that looking at the details cannot delete any.
            if (enquiry && payments) equipment_payment_details(c, key, "", bill_to_at_entry);
            continue;
        }
        if (pressed == 8) {
            char user[9];
            // A copy is handed over, so whatever the call does with its argument, the user in the
            // context's key stays the same.
            std::snprintf(user, sizeof user, "%s", c->user);
            RBCustomerDetails("customer_details", user, bill_to, c->contract, RB_EQUIPMENT);
            continue;
        }
        if (enquiry) continue;
        if (pressed == 2) {
            if (field == E_CATEGORY) {
                // The browse works on a copy, and the field changes when it answers -1. Leaving it
                // without a choice keeps the category entered before.
                char chosen[11];
                std::snprintf(chosen, sizeof chosen, "%s", category);
                if (RBPriceCatBrowse(c->coverage_contract, c->coverage_group, chosen) == -1)
                    std::snprintf(category, sizeof category, "%s", chosen);
            } else if (field == E_BUY_UNIT || field == E_PRICE_UNIT) {
                char code[4] = {};
                if (period_unit_choose(code, 0) == -1)
                    std::snprintf(texts[field == E_BUY_UNIT ? T_BUY_UNIT : T_PRICE_UNIT], 79, "%s", period_unit_text(code));
            } else if (field == E_BUY_USAGE_TYPE) {
                RBUsageTypeBrowse(buy_type);
            } else if (field == E_USAGE_TYPE) {
                RBUsageTypeBrowse(usage_type);
            } else {
                fpopmsg("no_browse");
            }
            continue;
        }
        if (pressed == 5 && exists) {
            if (RBDeleteCoveredEquip(c)) {
                char stored_key[RECORD_KEY_MAX + 1];
                std::snprintf(stored_key, sizeof stored_key, "%s", key.c_str());
                // The key is stored for a deletion too, so the tree can come back to the place
                // where the row was.
                RBCEKeyStore(stored_key, 'S', 0, nullptr);
                relock(c);
                break;
            }
            continue;
        }
        if (pressed != 9) continue;
        // The dates and codes must be in the row before it is validated, as the checks read them
        // from there and not from the screen's variables.
        store();
        const int failed = RBValidateCoveredEquip(c, row, exists ? stored : nullptr, texts);
        if (failed != -1) {
            field = failed;
            continue;
        }
        if (payments) equipment_payment_details(c, key, bill_to_at_entry, rb_text(row, kBillTo, 8));
        // Stands before the write of the equipment: afterwards the new row itself would be taken
        // for earlier cover and no readings would be asked.
        if (!exists) RBFirstReadings(c, row);
        // Covered equipment is charged under a live section of its user
        // and group: one is made when there is none.
        char section[RB_SECTION_ROW + 1] = {};
        if (!read_row(RB_SECTION, RBKey15_8_10(c->contract, c->user, c->coverage_group), kReadSlot, section)) {
            RBInitConSection(c->contract, c->user, c->coverage_group, section, "enter_live_section");
            if (FileWrite(RB_SECTION, kReadSlot, section, 0)) {
                char section_key[RECORD_KEY_MAX + 1];
                std::snprintf(section_key, sizeof section_key, "%s", RBKey15_8_10(c->contract, c->user, c->coverage_group));
                RBLSKeyStore(section_key, 'S', 1, nullptr);
            }
        }
        int ok;
        if (exists) {
            // The stored row is read again in the write slot before it is rewritten. It goes into
            // its own buffer, because reading into row would overwrite the clerk's changes.
            char current[RB_EQUIPMENT_ROW + 1] = {};
            read_row(RB_EQUIPMENT, key, kWriteSlot, current);
            ok = FileRewrite(RB_EQUIPMENT, kWriteSlot, row);
        } else {
            ok = FileWrite(RB_EQUIPMENT, kWriteSlot, row, 0);
        }
        if (!ok) {
            fpopmsg("rb_write_failed", "rbcoveq.m", errcode);
            continue;
        }
        char stored_key[RECORD_KEY_MAX + 1];
        std::snprintf(stored_key, sizeof stored_key, "%s", key.c_str());
        // The marker is 1 for a new row and 0 for an amended one.
        RBCEKeyStore(stored_key, 'S', exists ? 0 : 1, nullptr);
        relock(c);
        break;
    }
    closform(kForm);
}

namespace {

// The component of system with serial number serial; blank when none has
// it.
std::string component_of_serial(const char* system, const char* serial) {
    char row[RB_COMPONENT_ROW + 1] = {};
    // Compares without trailing blanks and takes the first match. The serial must not be blank, or
    // a component without a serial number would match; the caller tests this.
    const std::string wanted = code_of(serial);
    for (int first = 1; RBNextComponent(kReadSlot, system, row, &first);)
        if (rb_text(row, kComponentSerial, 20) == wanted) return rb_text(row, 10, 10);
    return "";
}

// Whether the system is covered under another contract, user or group
// and not under this one.
bool covered_elsewhere(const rb_maint_context* c) {
    const std::string own = std::string(equipment_key(c)).substr(0, 33);
    char row[RB_EQUIPMENT_ROW + 1] = {};
    bool elsewhere = false;
    for (int first = 1; RBNextSystemCoverage(kReadSlot, c->system, row, &first);) {
        // Cover under this contract, user and group settles the matter at once, even when rows of
        // other contracts were read before it. With K1 and K2 both covering the system, the answer
        // for K2 is false.
        if (std::string(row, 33) == own) return false;
        elsewhere = true;
    }
    return elsewhere;
}

bool system_on_file(const char* system, char* row) {
    return read_row(RB_SYSTEM, std::string(RBKey10_10(system, "")).substr(0, 10), kReadSlot, row);
}

}  // namespace

// Draws the next system number and opens the entry of that system. 1 means the system is on file
// afterwards and its number stands in system_out, which must hold 11 bytes; on 0 system_out is
// left as it was.
int RBEnterNewSystemNumber(char* system_out) {
    const app_context_scope app("rb", "system", 0);
    // A context of its own keeps this entry apart from any maintenance under way in the caller.
    rb_maint_context fresh;
    RBClearMaintContext(&fresh);
    hide_caller();
    openform(kNewSystemForm);
    int result = 0;
    for (;;) {
        useform(kNewSystemForm);
        fkeys(fnkey_prompt({"f_abandon", "f_next_system"}));
        allowkey({1, 6, 9, 0});
        newput();
        const int key = getkey();
        allowkey({0});
        if (key == 1) break;
        if (key != 6) continue;
        char next[11] = {};
        // When no number can be drawn the screen stays open, and the clerk can try again or
        // abandon.
        if (!seqkey_next_fmt("RBLASTSYS", "RBFORMSYS", next, 10)) continue;
        std::snprintf(fresh.system, sizeof fresh.system, "%s", code_of(next).c_str());
        putfield(kNewSystemForm, "system_number", std::string(fresh.system));
        {
            const app_context_scope entry("rb", "system_entry", 0);
            RBEnterSystem(&fresh, 0);
        }
        char row[RB_SYSTEM_ROW + 1] = {};
        // Entry may have been abandoned, so the file decides whether there is a new system, not
        // the fact that the entry returned.
        if (system_on_file(fresh.system, row)) {
            std::snprintf(system_out, 11, "%s", fresh.system);
            result = 1;
        }
        break;
    }
    closform(kNewSystemForm);
    return result;
}

// Shows the covered systems as a tree from which cover (F8) or the system or component itself (F9)
// is opened. The system lock is held while the tree is open and is given up on the single way out
// below the loop.
void RBCoveredSystemTree(rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    c->system_lock = {1, 1, -1};
    // Taken before any form is hidden or opened, so a refused lock leaves the caller's screen as
    // it was.
    if (!RBContractMaintLock('L', c, RB_SYSTEM)) {
        c->system_lock.wanted = 0;
        // Failure -3 ends this tree but not the maintenance around it, so the stop it left is
        // cleared. Other failures leave stop as it is for the caller.
        if (c->lock_failure == -3) c->stop = 0;
        return;
    }
    hide_caller();
    openform(kCoveredTreeForm);
    explosion_tree tree{};
    RBExplodeSystems(kCoveredTreeForm, c, &tree, 'I');
    for (;;) {
        useform(kCoveredTreeForm);
        fkeys(fnkey_prompt({"f1_abandon", "f_coverage", "f9_select"}));
        allowkey({1, 3, 6, 7, 8, 9, 0});
        RBExplodeMenu(&tree);
        allowkey({0});
        const int key = gotkey;
        if (key == 1 || c->stop) break;
        if (key == 3 || key == 6 || key == 7) {
            RBExplodeSystems(kCoveredTreeForm, c, &tree, 'P');
            continue;
        }
        if (key != 8 && key != 9) continue;
        // The line under the cursor gives the system and the component. A line without a component
        // means the system as a whole; one without a system has nothing to open and sounds the
        // bell.
        const int line = tree.cursor_line;
        std::snprintf(c->system, sizeof c->system, "%s", code_of(tree.codes[line][0]).c_str());
        std::snprintf(c->component, sizeof c->component, "%s", code_of(tree.codes[line][1]).c_str());
        if (blank(c->system)) {
            bell();
            continue;
        }
        if (key == 8) {
            RBEnterCoveredEquip(c);
        } else {
            const app_context_scope entry("rb", c->enquiry ? "system_enquiry" : "system_entry", 0);
            if (!blank(c->component))
                RBEnterComponent("", c);
            else
                RBEnterSystem(c);
        }
        if (c->stop) break;
        // The tree comes back at the row saved last, equipment or component.
        char equipment[RECORD_KEY_MAX + 1] = {}, component[RECORD_KEY_MAX + 1] = {};
        int equipment_stamp = 0, component_stamp = 0;
        const int equipment_marker = RBCEKeyStore(equipment, 'F', 0, &equipment_stamp);
        const int component_marker = RBICKeyStore(component, 'F', 0, &component_stamp);
        std::memset(tree.start_keys, 0, sizeof tree.start_keys);
        // A marker of -1 means no key was stored. With both present the later stamp wins, and
        // equal stamps go to the equipment: stamps 5 and 7 bring the tree back to the component, 7
        // and 7 to the equipment.
        if (equipment_marker != -1 && (component_marker == -1 || equipment_stamp >= component_stamp)) {
            // In an equipment key the system starts at character 33 and the component at 43; in
            // the component key used below they start at 0 and 10.
            std::snprintf(tree.start_keys[0], 21, "%s", std::string(rtrim(std::string(equipment + 33, 10))).c_str());
            std::snprintf(tree.start_keys[1], 21, "%s", std::string(rtrim(std::string(equipment + 43, 10))).c_str());
        } else if (component_marker != -1) {
            std::snprintf(tree.start_keys[0], 21, "%s", std::string(rtrim(std::string(component, 10))).c_str());
            std::snprintf(tree.start_keys[1], 21, "%s", std::string(rtrim(std::string(component + 10, 10))).c_str());
        }
        // With a start key the tree is built again from that row ("S"); when nothing was saved the
        // keys are empty and it is asked for with "R".
        RBExplodeSystems(kCoveredTreeForm, c, &tree, tree.start_keys[0][0] ? 'S' : 'R');
    }
    closform(kCoveredTreeForm);
    RBContractMaintLock('U', c, RB_SYSTEM);
    c->system_lock.wanted = 0;
    if (c->stop && c->lock_failure == -3) c->stop = 0;
}

// Attaches one system or component to the contract. users and groups of 1 lock the customer and
// group fields, so the context must then already hold those codes. The checks fill the context
// step by step, because each later one and the screens opened at the end read their keys from it.
// gotkey tells the caller how it ended.
void RBAttachSystem(rb_maint_context* c, int users, int groups) {
    const app_context_scope app("rb", "system", 0);
    // Codes left from an earlier attachment would otherwise name the wrong equipment or propose
    // its price category.
    c->system[0] = c->component[0] = c->price_cat[0] = '\0';
    hide_caller();
    openform(kAttachForm);
    RBShowKeyFields(kAttachForm, c);
    char user[9], group[11], system[11] = {}, serial[21] = {}, component[11] = {}, category[11] = {};
    std::snprintf(user, sizeof user, "%s", c->user);
    std::snprintf(group, sizeof group, "%s", c->coverage_group);
    enum { A_CUSTOMER = 1, A_GROUP, A_SYSTEM, A_SERIAL, A_COMPONENT, A_CATEGORY };
    int field = blank(user) ? A_CUSTOMER : blank(group) ? A_GROUP : A_SYSTEM, key = 0;
    for (;;) {
        useform(kAttachForm);
        usefield(A_CUSTOMER, "customer", 0, user, users == 1 ? "-U8" : "U8");
        usefield(A_GROUP, "coverage_group", 0, group, groups == 1 ? "-U10" : "U10");
        usefield(A_SYSTEM, "system_number", 0, system, "U10");
        usefield(A_SERIAL, "serial_number", 0, serial, "S20");
        usefield(A_COMPONENT, "component_number", 0, component, "U10");
        usefield(A_CATEGORY, "price_category", 0, category, "U10");
        fkeys(fnkey_prompt({"f_abandon", "2", "f_next_system", "f9_accept"}));
        allowkey({1, 2, 6, 9, 0});
        key = newget(field, 0);
        field = fieldnum > 0 ? fieldnum : A_SYSTEM;
        allowkey({0});
        if (key == 1) break;
        if (key == 2) {
            if (field == A_SYSTEM) {
                // A system chosen from the browse counts as accepted: the key becomes 9 and the
                // checks below run without a further key press.
                if (RBSystemBrowse(system, 0)) key = 9;
            } else if (field == A_SERIAL) {
                if (RBSystemSearchBrowse(system, serial, user, 1)) key = 9;
            } else if (field == A_CATEGORY) {
                char chosen[11];
                std::snprintf(chosen, sizeof chosen, "%s", category);
                if (RBPriceCatBrowse(c->coverage_contract, group, chosen) == -1)
                    std::snprintf(category, sizeof category, "%s", chosen);
            } else {
                fpopmsg("no_browse");
            }
            if (key != 9) continue;
        }
        // A newly drawn number is not on file, so it goes on through the same checks and reaches
        // the system entry further down.
        if (key == 6) {
            char next[11] = {};
            if (!seqkey_next_fmt("RBLASTSYS", "RBFORMSYS", next, 10)) continue;
            std::snprintf(system, sizeof system, "%s", std::string(rtrim(next)).c_str());
            relock(c);
        }
        // A serial number names its component of the system.
        if (!blank(serial) && !blank(system)) {
            // The component found replaces one typed by hand, so the serial number wins when both
            // are filled in.
            const std::string named = component_of_serial(system, serial);
            if (named.empty()) {
                fpopmsg("serial_not_found", code_of(system), code_of(serial));
                field = A_SERIAL;
                continue;
            }
            std::snprintf(component, sizeof component, "%s", named.c_str());
        }
        // The checks of the attach screen.
        std::snprintf(c->user, sizeof c->user, "%s", code_of(user).c_str());
        std::snprintf(c->coverage_group, sizeof c->coverage_group, "%s", code_of(group).c_str());
        char found[RB_COMPONENT_ROW + 1] = {};
        if ((!blank(component) && read_row(RB_COMPONENT, RBKey10_10(system, component), kReadSlot, found) &&
             rb_text(found, kComponentStatus, 1) == "T") ||
            (system_on_file(system, found) && rb_text(found, kSystemStatus, 1) == "T")) {
            fpopmsg("no_comp_usage");
            field = A_SERIAL;
            continue;
        }
        char auth[RB_AUTH_USER_ROW + 1] = {};
        // The customer must be an authorised user of this contract, and below, the group must be
        // linked to it, before anything is entered for them.
        if (!read_row(RB_AUTH_USER, RBKey15_8(c->contract, c->user), kReadSlot, auth)) {
            fpopmsg("user_not_authorised");
            field = A_CUSTOMER;
            continue;
        }
        char link[RB_CONTRACT_COVERAGE_ROW + 1] = {};
        if (!read_row(RB_CONTRACT_COVERAGE, RBKey15_10(c->contract, c->coverage_group), kReadSlot, link)) {
            fpopmsg("invalid_cov_group");
            field = A_GROUP;
            continue;
        }
        // The link names the coverage contract under which the group is kept, which need not be
        // this contract. It has to be known before the group row is read and the price category
        // checked, as both look the group up by it.
        std::snprintf(c->coverage_contract, sizeof c->coverage_contract, "%s", rb_text(link, 26, 15).c_str());
        char group_row[RB_COVERAGE_GROUP_ROW + 1] = {};
        read_row(RB_COVERAGE_GROUP, RBKey15_10(c->coverage_contract, c->coverage_group), kReadSlot, group_row);
        const std::string customer_currency(rtrim(rb_cust_currency(c->user, 0)));
        const std::string group_currency = rb_text(group_row, 83, 3);
        // The currencies are compared when both are known; a customer or group without one is let
        // through.
        if (customer_currency != group_currency && !(customer_currency.empty() || group_currency.empty())) {
            fpopmsg("currencies_mismatch", customer_currency, group_currency);
            field = A_CUSTOMER;
            continue;
        }
        if (blank(system)) {
            fpopmsg("sys_no_blank");
            field = A_SYSTEM;
            continue;
        }
        std::snprintf(c->system, sizeof c->system, "%s", code_of(system).c_str());
        std::snprintf(c->component, sizeof c->component, "%s", code_of(component).c_str());
        // Cover elsewhere is a warning, not a refusal: a nonzero answer to the prompt returns to
        // the system number, and 0 goes on.
        if (covered_elsewhere(c) && RBWarningPrompt("sys_already_attached")) {
            field = A_SYSTEM;
            continue;
        }
        std::snprintf(c->price_cat, sizeof c->price_cat, "%s", code_of(category).c_str());
        if (!blank(category) && RBCheckPriceCatAllowed(c, 0) != 1) {
            field = A_CATEGORY;
            continue;
        }
        // The system is entered first when it is not on file yet.
        char system_row[RB_SYSTEM_ROW + 1] = {};
        // Without a component the system itself is entered; with one, the entry starts from the
        // component's key.
        if (!system_on_file(c->system, system_row)) {
            {
                const app_context_scope entry("rb", "system_entry", 0);
                if (blank(c->component))
                    RBEnterSystem(c, 1);
                else
                    RBEnterComponentKey(c);
            }
            if (c->stop) break;
            // When the entry was left without saving, the clerk is put back on the system number,
            // since cover must not be made for a system that is not on file.
            if (!system_on_file(c->system, system_row)) {
                field = A_SYSTEM;
                continue;
            }
        }
        if (!blank(c->component) &&
            !read_row(RB_COMPONENT, RBKey10_10(c->system, c->component), kReadSlot, found)) {
            RBEnterComponent("", c);
            // Asked again after the entry, since it may have been abandoned; the cover needs a
            // component that is on file.
            if (!read_row(RB_COMPONENT, RBKey10_10(c->system, c->component), kReadSlot, found)) {
                field = A_COMPONENT;
                continue;
            }
        }
        // The chosen equipment is covered first when it is not yet: the
        // tree that follows shows only what is covered.
        char equipment[RB_EQUIPMENT_ROW + 1] = {};
        if (!read_row(RB_EQUIPMENT, equipment_key(c), kReadSlot, equipment)) RBEnterCoveredEquip(c);
        if (c->stop) break;
        // Counted anew because the cover screen may have been abandoned. With no covered row for
        // the system the tree would have nothing to show.
        if (RBCountCoveredEquip('N', c->contract, c->user, c->coverage_group, c->system) > 0)
            RBCoveredSystemTree(c);
        system[0] = serial[0] = component[0] = '\0';
        c->system[0] = '\0';
        // Tells the caller that the attachment ran to its end; an abandoned screen gives 1.
        key = 4;
        break;
    }
    closform(kAttachForm);
    // Set last, because the screens and the tree opened in between read keys of their own and
    // change gotkey.
    gotkey = key;
}
