/*
 * Reads unit and conversion rows for the rest of the unit library and keeps the state they share
 * for a run: two table handles, the default decimals digit and one working conversion. The
 * settings load themselves on the first read of a unit, and opening another company drops them
 * together with the handles. A conversion lookup leaves its factor, operator and breaks in the
 * working conversion, where callers fetch them after an answer of -1, before the next lookup
 * overwrites them.
 */
#include "common/stock/units/unit_rows.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/db/company_forgets.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"

namespace {

constexpr int UNIT_FILE = 20;
constexpr int CONVERSION_FILE = 21;
constexpr int UNIT_SLOT = 1;

// What the unit keeps for the run: the table handles as last opened, the
// directory key and the default decimals digit (NUL until loaded).
struct unit_settings {
    bool loaded = false;
    char files_dir[64] = {};
    char default_digit = 0;
};
unit_settings& settings() {
    static unit_settings kept;
    return kept;
}
int desc_handle = -1;
int conv_handle = -1;

// The handles and settings of the company before are not those of one
// opened anew.
void forget_unit_rows() {
    settings() = unit_settings{};
    desc_handle = conv_handle = -1;
}
[[maybe_unused]] const bool unit_rows_forgotten_on_open = (db_on_company_open("unit rows", forget_unit_rows), true);

// Looks at a single character, so a pointer to one char without a NUL will do; null, blank and NUL
// give the fallback.
int digit_of(const char* text, int fallback) {
    return (text && *text >= '0' && *text <= '9') ? *text - '0' : fallback;
}

}  // namespace

void unit_settings_load() {
    unit_settings& s = settings();
    // The two key reads may change errcode, which callers still want from their own last read.
    const int saved = errcode;
    const char* dir = syskey_get("STFILESDD", "00");
    std::snprintf(s.files_dir, sizeof s.files_dir, "%s", dir ? dir : "");
    const char* decimals = syskey_get("STQTYDEC", "00");
    s.default_digit = decimals ? decimals[0] : 0;
    s.loaded = true;
    errcode = saved;
}

int unit_default_decimals() {
    if (!settings().loaded) unit_settings_load();
    return digit_of(&settings().default_digit, 0);
}

int unit_desc_open() {
    desc_handle = FileOpen(UNIT_FILE, UNIT_SLOT);
    return desc_handle;
}

int unit_conv_open() {
    conv_handle = FileOpen(CONVERSION_FILE, UNIT_SLOT);
    return conv_handle;
}

int unit_desc_handle() { return desc_handle; }
int unit_conv_handle() { return conv_handle; }

void unit_desc_close() {}
void unit_conv_close() {}

// At most 6 characters of the field are read in either case: "*BOX" gives BOX, and a lone '*'
// gives an empty code, which unit_record_read takes as blank.
std::string_view unit_lookup_code(const char* code) {
    if (!code) return {};
    std::string_view s = field_text(code, 6);
    if (!s.empty() && s[0] == '*') s = field_text(code + 1, 5);
    return rtrim(s);
}

bool unit_blank(const char* code) { return !code || _scomp(field_text(code, 6), "") == 0; }

bool unit_is_value(const char* code) { return code && _scomp(field_text(code, 6), "*value") == 0; }

bool unit_same(const char* a, const char* b) {
    return _scomp(field_text(a ? a : "", 6), field_text(b ? b : "", 6)) == 0;
}

int unit_record_read(const char* code, stunitd_row& row, const char* override_decimals, char* edit_format,
                     char* picture, int* decimals_out) {
    if (!settings().loaded) unit_settings_load();
    const char default_digit = settings().default_digit;
    const bool has_override = override_decimals && *override_decimals >= '0' && *override_decimals <= '9';
    // Clears the row before code is read, so code must not point into row.
    std::memset(&row, 0, sizeof row);
    const std::string_view look = unit_lookup_code(code);
    int found = 1;
    if (look.empty()) {
        row.no_of_decs[0] = default_digit;
    } else {
        char key[8];
        std::snprintf(key, sizeof key, "%-6.*s", static_cast<int>(look.size()), look.data());
        unit_desc_open();
        if (!HandleFileRead(UNIT_FILE, desc_handle, 'D', 1, key, 0, &row, 0)) {
            found = 0;
            // A failed read may have left something in the row, so it is cleared again before the
            // not-found text goes in.
            std::memset(&row, 0, sizeof row);
            field_set(row.unit_code, field_text(code, 6));
            const std::string text = fmsg("unit_not_found");
            field_set(row.long_description, std::string_view(text).substr(0, 30));
            field_set(row.description, std::string_view(text).substr(0, 10));
            row.no_of_decs[0] = has_override ? override_decimals[0] : default_digit;
        }
    }
    // A unit whose own digit is blank takes the company's default.
    const int decimals =
        has_override ? override_decimals[0] - '0' : digit_of(row.no_of_decs, digit_of(&default_digit, 0));
    // With no override, a blank digit in the row and a default of 2, decimals is 2 here and the
    // texts are "%-20.2f" and "N20.2f". A single digit keeps both within UNIT_FORMAT_SIZE.
    if (edit_format) std::snprintf(edit_format, UNIT_FORMAT_SIZE, "%%-20.%df", decimals);
    if (picture) std::snprintf(picture, UNIT_FORMAT_SIZE, "N20.%df", decimals);
    if (decimals_out) *decimals_out = decimals;
    return found;
}

unit_conversion& unit_work() {
    static unit_conversion work;
    return work;
}

// Zeroes the breaks too, so those of an earlier lookup do not stay with the new factor.
void unit_work_set(double factor, char op) {
    unit_conversion& w = unit_work();
    w.factor = factor;
    w.op[0] = op;
    w.op[1] = 0;
    w.from_to_break = 0;
    w.to_from_break = 0;
}

bool unit_conv_row_read(std::string_view from, std::string_view to, char type, stunitc_row& row) {
    char key[16];
    // BOX and UNIT give "BOX   UNIT   ", the last blank being the ordinary type. The views are
    // copied because %s needs a terminating NUL.
    std::snprintf(key, sizeof key, "%-6.6s%-6.6s%c", std::string(from).c_str(), std::string(to).c_str(),
                  type ? type : ' ');
    return HandleFileRead(CONVERSION_FILE, unit_conv_open(), 'D', 1, key, 0, &row, 0) != 0;
}

int unit_conversion_find(const stunitd_row& from, const stunitd_row& to) {
    const std::string_view f = rtrim(field_text(from.unit_code));
    const std::string_view t = rtrim(field_text(to.unit_code));
    if (f == t) {
        unit_work_set(1, '*');
        return -1;
    }
    stunitc_row row{};
    // Both refusals return before the working conversion is touched, so it still holds the
    // previous lookup; callers must test the answer first.
    if (!unit_conv_row_read(f, t, ' ', row)) {
        fpopmsg("unit_conv_missing", f, t);
        return 0;
    }
    const char method = row.conv_method[0];
    if (method != '*' && method != '/' && method != 'R') {
        fpopmsg("invalid_method", f, t);
        return 0;
    }
    unit_conversion& w = unit_work();
    w.factor = row.conv_factor;
    w.op[0] = method;
    w.op[1] = 0;
    w.from_to_break = row.from_to_to_break;
    w.to_from_break = row.to_to_from_break;
    return -1;
}
