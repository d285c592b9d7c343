#include "common/contracts/billing/usage_checks.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/contracts/billing/records.h"
#include "common/contracts/billing/validators.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "common/ledgers/period_units/period_units.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"

namespace {

std::string code_of(const char* code) { return std::string(rtrim(code ? code : "")); }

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

int RBCheckUsageType(const char* code, unsigned flags, char* row) {
    const std::string type = code_of(code);
    if (type.empty()) return (flags & RB_BLANK_OK) ? -1 : refuse(flags, "ut_blank");
    char buffer[RB_USAGE_TYPE_ROW + 1] = {};
    if (!read_row(RB_USAGE_TYPE, type, buffer)) return refuse(flags, "ut_not_on_file");
    if (row) std::memcpy(row, buffer, RB_USAGE_TYPE_ROW);
    return -1;
}

int RBCheckMeteredUsageType(const char* code, unsigned flags) {
    char row[RB_USAGE_TYPE_ROW + 1] = {};
    if (!RBCheckUsageType(code, flags, row)) return 0;
    if (code_of(code).empty()) return -1;
    // The metered flag stands at byte 75.
    if (std::toupper(static_cast<unsigned char>(row[75])) == 'N') return refuse(flags, "ut_not_metered");
    return -1;
}

int RBCheckModel(const char* model, unsigned flags, char* row) {
    const std::string code = code_of(model);
    if (code.empty()) return (flags & RB_BLANK_OK) ? -1 : refuse(flags, "md_blank");
    char buffer[RB_MODEL_ROW + 1] = {};
    if (!read_row(RB_MODEL, code, buffer)) return refuse(flags, "md_not_on_file");
    if (row) std::memcpy(row, buffer, RB_MODEL_ROW);
    return -1;
}

int RBCheckModelUsage(const char* model, const char* usage_type, unsigned flags) {
    if (code_of(model).empty() && code_of(usage_type).empty())
        return (flags & RB_BLANK_OK) ? -1 : refuse(flags, "as_blank");
    char buffer[RB_MODEL_USAGE_ROW + 1] = {};
    if (!read_row(RB_MODEL_USAGE, RBKey10_10(model, usage_type), buffer)) return refuse(flags, "as_not_on_file");
    return -1;
}

const char* RBModelDescription(const char* model) {
    static char description[41];
    char row[RB_MODEL_ROW + 1] = {};
    description[0] = '\0';
    if (!code_of(model).empty() && read_row(RB_MODEL, code_of(model), row))
        std::snprintf(description, sizeof description, "%.40s", row + 11);
    return description;
}

namespace {

// The period-unit text of the row's unit code at offset.
template <int Offset>
int unit_column(char* out, size_t size, const char* row) {
    char code[4] = {};
    std::memcpy(code, row + Offset, 3);
    std::snprintf(out, size, "%s", period_unit_text(code));
    return 0;
}

// A value at the print format of the row's usage type.
template <int Offset>
int usage_value_column(char* out, size_t size, const char* row) {
    double value = 0;
    std::memcpy(&value, row + Offset, sizeof value);
    const std::string type(rtrim(field_text(row + 10, 10)));
    std::snprintf(out, size, "%.*f", rb_utype_decimals(type.c_str()), value);
    return 0;
}

}  // namespace

int RBUsageTypeBrowse(char* code) {
    char row[RB_USAGE_TYPE_ROW + 1] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", code_of(code).c_str());
    brformat(1, fmsg("usage_type"), BR_TEXT, 10, 0);
    brformat(2, fmsg("description"), BR_TEXT, 40, 11);
    brformat(3, fmsg("unit_code"), BR_TEXT, 6, 52);
    brformat(4, fmsg("decimal_places"), BR_TEXT, 1, 59);
    brformat(5, fmsg("record_against"), BR_TEXT, 1, 61);
    brformat(6, fmsg("tolerance"), BR_NUMBER, 8, 63, rb_multunit_decimals(), 8);
    brformat(7, fmsg("unit_type"), BR_TEXT, RBPeriodUnitWidth(), 71);
    brfmtfld(7, unit_column<71>);
    brformat(8, fmsg("metered"), BR_TEXT, 1, 75);
    if (browse(8, FileOpen(RB_USAGE_TYPE, 1), key, 10, 1, row, RB_USAGE_TYPE_ROW) != 9) return 0;
    if (code) std::snprintf(code, 11, "%.10s", row);
    return -1;
}

int RBModelUsageBrowse(char* model, char* usage_type) {
    char row[RB_MODEL_USAGE_ROW + 1] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", RBKey10_10(model, usage_type));
    brformat(1, fmsg("model_number"), BR_TEXT, 10, 0);
    brformat(2, fmsg("usage_type"), BR_TEXT, 10, 10);
    brformat(3, fmsg("part_type"), BR_TEXT, 10, 21);
    brformat(4, fmsg("average_usage"), BR_TEXT, 20, 32);
    brfmtfld(4, usage_value_column<32>);
    brformat(5, fmsg("average_period"), BR_NUMBER, 8, 40, rb_multunit_decimals(), 8);
    brformat(6, fmsg("average_unit"), BR_TEXT, RBPeriodUnitWidth(), 48);
    brfmtfld(6, unit_column<48>);
    brformat(7, fmsg("maximum_reading"), BR_TEXT, 20, 52);
    brfmtfld(7, usage_value_column<52>);
    if (browse(7, FileOpen(RB_MODEL_USAGE, 1), key, 20, 1, row, RB_MODEL_USAGE_ROW) != 9) return 0;
    if (model) std::snprintf(model, 11, "%s", std::string(rtrim(field_text(row, 10))).c_str());
    if (usage_type) std::snprintf(usage_type, 11, "%s", std::string(rtrim(field_text(row + 10, 10))).c_str());
    return -1;
}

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
    if (!currency && c != 'Q') {
        fpopmsg("ind_must_be_Q");
        return getfieldno("maximum_usage_ind");
    }
    int decimals;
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
