/*
 * Validates usage types, models, their pairing and a maximum usage entered on a form, and supplies
 * a model's description and the width of the period units. The code checks return -1 for a pass
 * and 0 for a refusal, while the maximum usage check returns the number of the field to go back
 * to. Lookups share one keyed read, and refusals of codes share one helper that honours RB_QUIET.
 */
#include "common/orders/contract_billing/usage_checks.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/orders/contract_billing/records.h"
#include "common/orders/contract_billing/validators.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"

namespace {

std::string code_of(const char* code) { return std::string(rtrim(code ? code : "")); }

// Returns 0 in both cases, so a check can refuse and leave in one statement.
int refuse(unsigned flags, const char* key) {
    if (!(flags & RB_QUIET)) fpopmsg(key);
    return 0;
}

bool read_row(int file, const std::string& key_text, char* buffer) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", key_text.c_str());
    return FileRead(file, 1, 'D', 1, key, 0, buffer, 0) != 0;
}

}  // namespace

// A blank code accepted through RB_BLANK_OK passes without a read, and row is then left untouched.
// It is also untouched after a refusal.
int RBCheckUsageType(const char* code, unsigned flags, char* row) {
    const std::string type = code_of(code);
    if (type.empty()) return (flags & RB_BLANK_OK) ? -1 : refuse(flags, "ut_blank");
    char buffer[RB_USAGE_TYPE_ROW + 1] = {};
    if (!read_row(RB_USAGE_TYPE, type, buffer)) return refuse(flags, "ut_not_on_file");
    // No terminator is copied, so a caller that wants text supplies a zeroed buffer one byte
    // longer.
    if (row) std::memcpy(row, buffer, RB_USAGE_TYPE_ROW);
    return -1;
}

int RBCheckMeteredUsageType(const char* code, unsigned flags) {
    char row[RB_USAGE_TYPE_ROW + 1] = {};
    if (!RBCheckUsageType(code, flags, row)) return 0;
    // An accepted blank has filled no row, so there is no flag to test.
    if (code_of(code).empty()) return -1;
    // The metered flag stands at byte 75.
    if (std::toupper(static_cast<unsigned char>(row[75])) == 'N') return refuse(flags, "ut_not_metered");
    return -1;
}

// Follows the same contract as RBCheckUsageType: row may be null and is filled only when the model
// was read.
int RBCheckModel(const char* model, unsigned flags, char* row) {
    const std::string code = code_of(model);
    if (code.empty()) return (flags & RB_BLANK_OK) ? -1 : refuse(flags, "md_blank");
    char buffer[RB_MODEL_ROW + 1] = {};
    if (!read_row(RB_MODEL, code, buffer)) return refuse(flags, "md_not_on_file");
    if (row) std::memcpy(row, buffer, RB_MODEL_ROW);
    return -1;
}

int RBCheckModelUsage(const char* model, const char* usage_type, unsigned flags) {
    // The pair is blank only when both codes are; with one of them given, the lookup decides.
    if (code_of(model).empty() && code_of(usage_type).empty())
        return (flags & RB_BLANK_OK) ? -1 : refuse(flags, "as_blank");
    char buffer[RB_MODEL_USAGE_ROW + 1] = {};
    if (!read_row(RB_MODEL_USAGE, RBKey10_10(model, usage_type), buffer)) return refuse(flags, "as_not_on_file");
    return -1;
}

// The result lives in a static buffer that the next call overwrites, so copy it before asking for
// another model. A blank or unknown model gives an empty text.
const char* RBModelDescription(const char* model) {
    static char description[41];
    char row[RB_MODEL_ROW + 1] = {};
    description[0] = '\0';
    if (!code_of(model).empty() && read_row(RB_MODEL, code_of(model), row))
        std::snprintf(description, sizeof description, "%.40s", row + 11);
    return description;
}

// The longest of the five unit texts is measured on the first call and kept for the life of the
// process.
int RBPeriodUnitWidth() {
    static int width = -1;
    if (width < 0) {
        width = 0;
        for (int unit = 0; unit <= 4; ++unit) {
            char key[20];
            std::snprintf(key, sizeof key, "period_unit_%03d", unit);
            width = std::max(width, static_cast<int>(fmsg(key).size()));
        }
    }
    return width;
}

int RBCheckMaxUsage(const char* maximum_text, double* maximum, const char* indicator, const char* usage_type,
                    const char* currency) {
    const std::string text = code_of(maximum_text), ind = code_of(indicator), type = code_of(usage_type);
    // Without a maximum, an indicator or usage type would qualify nothing, so both must be blank
    // too.
    if (text.empty()) {
        if (!ind.empty()) {
            fpopmsg("ind_must_be_blank");
            return getfieldno("maximum_usage_ind");
        }
        if (!type.empty()) {
            fpopmsg("ut_must_be_blank");
            return getfieldno("maximum_usage_type");
        }
        *maximum = 0;
        return -1;
    }
    const char c = ind.empty() ? ' ' : ind[0];
    if (ind.size() > 1 || !rb_valid_char("QV", c, "maximum_usage_ind", 0)) return getfieldno("maximum_usage_ind");
    // Refusing the other indicator when currency is null also keeps a null from reaching
    // curr_decimals below.
    if (!currency && c != 'Q') {
        fpopmsg("ind_must_be_Q");
        return getfieldno("maximum_usage_ind");
    }
    int decimals;
    // A quantity takes its decimals from the usage type, which is therefore required here.
    // Otherwise the currency gives them and the type is optional, but checked when entered.
    if (c == 'Q') {
        if (!RBCheckUsageType(usage_type, 0)) return getfieldno("maximum_usage_type");
        decimals = rb_utype_decimals(type.c_str());
    } else {
        if (!type.empty() && !RBCheckUsageType(usage_type, 0)) return getfieldno("maximum_usage_type");
        decimals = curr_decimals(currency);
    }
    if (!rb_valid_number(text.c_str(), maximum, decimals, 0, "maximum_usage")) return getfieldno("maximum_usage");
    return -1;
}
