/*
 * Builds new rows in the caller's buffer; nothing is stored here. The initialisers that set a key
 * go through init_row, which clears the row, lets the form fill it and writes the key last. Flags,
 * dates and copied fields are then laid over that result, so they win over the form's values and
 * have to stay after the init_row call. RBInitPriceCat also reads two tables, and RBInitComponent
 * copies from a system row the caller has already read.
 */
#include "common/contracts/billing/record_init.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/screens/record_defaults/record_defaults.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/forms.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"

namespace {

bool has_form(const char* form) { return form && !rtrim(form).empty(); }

// Clears the row, fills it from the form after the key columns (and the
// key's terminator, where the table keeps one) and writes the key.
void init_row(char* row, int length, const char* table, int first_column, const char* form, const std::string& key) {
    std::memset(row, 0, static_cast<size_t>(length));
    // first_column is the first column after the key parts: 3 for a contract and user key, 6 for
    // one of five parts.
    if (has_form(form)) dd_init_record(table, form, row, first_column, 1);
    // The key goes in after the form's values, so nothing the form supplies can replace it.
    std::memcpy(row, key.data(), key.size());
    // A key of 25 characters puts the zero at offset 25, so the row must be longer than its key.
    row[key.size()] = '\0';
}

// The size of 2 leaves room for one character and its terminator: "Y" fills offset and offset + 1,
// and a longer value is cut to its first character.
void put_flag(char* row, int offset, const char* value) { std::snprintf(row + offset, 2, "%s", value); }

}  // namespace

const char* RBFormInitYesNo(const char* form, const char* field) {
    // Zeroed first, so a field for which nothing is filled in counts as blank and gives "Y".
    char value[61] = {};
    openform(form ? form : "");
    // The status of openform is held over the next two calls, so whatever they leave in errcode
    // does not hide it.
    const int kept = errcode;
    useform(form ? form : "");
    getinitval(field ? field : "", value);
    errcode = kept;
    return rtrim(value).empty() ? "Y" : "N";
}

void RBInitContract(const rb_maint_context* context, char* row, const char* form) {
    char key[16];
    // Pads with blanks or cuts to exactly 15 characters: "AB" becomes "AB" and 13 blanks.
    std::snprintf(key, sizeof key, "%-15.15s", context->contract);
    init_row(row, RB_CONTRACT_ROW, "rb_contract", 1, form, key);
    if (has_form(form)) put_flag(row, 356, RBFormInitYesNo(form, "discount_percent"));
    put_flag(row, 150, "S");
    put_flag(row, 431, "N");
}
void RBInitAuthUser(const char* contract, const char* user, char* row, const char* form) {
    init_row(row, RB_AUTH_USER_ROW, "rb_auth_user", 3, form, RBKey15_8(contract, user));
}
void RBInitConCoverage(const char* contract, const char* group, char* row, const char* form,
                       const char* coverage_group_row) {
    init_row(row, RB_CONTRACT_COVERAGE_ROW, "rb_contract_coverage", 3, form, RBKey15_10(contract, group));
    // Eight bytes, offsets 42 to 49, replace what the form gave; without a group row the form's
    // values stay.
    if (coverage_group_row) std::memcpy(row + 42, coverage_group_row + 67, 8);  // the group's effective from and to
}
void RBInitCoverage(const char* contract, const char* group, char* row, const char* form) {
    init_row(row, RB_COVERAGE_GROUP_ROW, "rb_coverage_group", 3, form, RBKey15_10(contract, group));
}
void RBInitActivity(const char* contract, const char* group, const char* activity, char* row, const char* form) {
    init_row(row, RB_ACTIVITY_ROW, "rb_activity", 4, form, RBKey15_10_20(contract, group, activity));
}
void RBInitCharge(const char* contract, const char* group, const char* charge, char* row, const char* form) {
    init_row(row, RB_CHARGE_ROW, "rb_charge", 4, form, RBKey15_10_10(contract, group, charge));
    // Without a form both flags keep the zero bytes of the cleared row.
    if (has_form(form)) {
        put_flag(row, 203, RBFormInitYesNo(form, "discount_percent"));
        put_flag(row, 137, RBFormInitYesNo(form, "charge_quantity"));
    }
}

void RBInitPriceCat(const char* contract, const char* group, const char* charge, const char* category, long date,
                    char* row, const char* form) {
    init_row(row, RB_PRICE_CAT_ROW, "rb_price_category", 6, form,
             RBKey15_10x3Seq(contract, group, charge, category, date));
    char key[RECORD_KEY_MAX + 1];
    char allowed[RB_ALLOWED_PRICE_CAT_ROW + 1] = {};
    std::snprintf(key, sizeof key, "%s", RBKey15_10_10(contract, group, category));
    // Exact look-up of the group's entry for this category; if there is none, the form's text
    // stays.
    if (FileRead(RB_ALLOWED_PRICE_CAT, 1, 'D', 1, key, 0, allowed, 0)) std::memcpy(row + 56, allowed + 36, 41);
    char earliest[RB_PRICE_CAT_ROW + 1] = {};
    int first = 1;
    // The walk starts at date 0, so its first row is the earliest version. It repositions slot 1
    // of the price category table, where a caller's own walk would lose its place.
    if (RBNextPriceCat(1, contract, group, charge, category, earliest, &first)) {
        std::memcpy(row + 107, earliest + 107, 12);  // allowance period and its unit
        std::memcpy(row + 119, earliest + 119, 2);   // band type
        std::memcpy(row + 121, earliest + 121, 4);   // price basis
    }
}
void RBInitAllowedPriceCat(const char* contract, const char* group, const char* category, char* row) {
    // With a null form init_row never uses the table name or the column, hence the empty name and
    // 0.
    init_row(row, RB_ALLOWED_PRICE_CAT_ROW, "", 0, nullptr, RBKey15_10_10(contract, group, category));
}
void RBInitUsageTypeRow(const char* code, char* row) {
    char key[11];
    // Cut at 10 but not padded, unlike the system key: a two-character code fills two bytes and
    // the rest of the field stays zero.
    std::snprintf(key, sizeof key, "%.10s", code ? code : "");
    init_row(row, RB_USAGE_TYPE_ROW, "", 0, nullptr, key);
}
void RBInitModelRow(const char* model, char* row) {
    char key[11];
    std::snprintf(key, sizeof key, "%.10s", model ? model : "");
    init_row(row, RB_MODEL_ROW, "", 0, nullptr, key);
}
void RBInitModelUsage(const char* model, const char* usage_type, char* row, const char* form) {
    init_row(row, RB_MODEL_USAGE_ROW, "rb_allowed_usage", 3, form, RBKey10_10(model, usage_type));
}
void RBInitModelItem(const char* model, const char* usage_type, const char* item, char* row, const char* form) {
    char number[6];
    // "12" becomes three blanks and "12"; a longer text keeps its first five characters.
    std::snprintf(number, sizeof number, "%5.5s", item ? item : "");
    init_row(row, RB_MODEL_ITEM_ROW, "rb_allowed_item", 4, form, std::string(RBKey10_10(model, usage_type)) + number);
}
void RBInitConSection(const char* contract, const char* user, const char* group, char* row, const char* form) {
    init_row(row, RB_SECTION_ROW, "rb_con_section", 4, form, RBKey15_8_10(contract, user, group));
    if (has_form(form)) put_flag(row, 59, RBFormInitYesNo(form, "discount_percent"));
}
void RBInitEquipment(const char* contract, const char* user, const char* group, const char* system,
                     const char* component, char* row, const char* form) {
    init_row(row, RB_EQUIPMENT_ROW, "rb_equipment", 6, form, RBKey15_8_10x3(contract, user, group, system, component));
    if (has_form(form)) put_flag(row, 97, RBFormInitYesNo(form, "discount_percent"));
}
void RBInitUsage(char* row, const char* form) {
    // init_row would write a key, so the row is cleared here; the seven key columns before column
    // 8 stay zero.
    std::memset(row, 0, RB_USAGE_ROW);
    if (has_form(form)) dd_init_record("rb_usage", form, row, 8, 1);
}

void RBInitSystem(const char* system, const char* customer, char* row, const char* form) {
    char key[11];
    std::snprintf(key, sizeof key, "%-10.10s", system ? system : "");
    init_row(row, RB_SYSTEM_ROW, "rb_system", 2, form, key);
    // At most 8 characters and the terminator are written in each of the two fields.
    std::snprintf(row + 65, 9, "%s", customer ? customer : "");
    std::snprintf(row + 338, 9, "%s", customer ? customer : "");
}

void RBInitComponent(const char* system, const char* component, char* row, const char* system_row, const char* form) {
    init_row(row, RB_COMPONENT_ROW, "rb_component", 3, form, RBKey10_10(system, component));
    if (!system_row) return;
    // (from, to, length) of the fields a component takes from its system.
    static const int copies[][3] = {
        {221, 278, 4},   // birth date
        {233, 282, 4},   // date installed
        {237, 286, 4},   // warranty start
        {241, 290, 4},   // warranty end
        {245, 294, 12},  // warranty term and its unit
        {257, 310, 4},   // disposal date
        {52, 133, 2},    // status
        {54, 135, 11},   // status description
        {74, 146, 132},  // the four location lines
    };
    // The copies run after the form's values and replace them. The targets adjoin without
    // overlapping: the location lines fill 146 to 277 and the birth date starts at 278.
    for (const auto& c : copies) std::memcpy(row + c[1], system_row + c[0], static_cast<size_t>(c[2]));
}
