/*
 * Looks up units and the conversion between two of them. unit_row_read fills a row even for a code
 * that is not on file, and settles the decimals to use. unit_conversion_find takes two such rows
 * and leaves factor and method in the one work area behind unit_work. The next successful find or
 * unit_work_set overwrites that area, so its values must be used before then.
 */
#include "common/units/unit_rows.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"

namespace {

constexpr int UNIT_FILE = 20;
constexpr int CONVERSION_FILE = 21;
constexpr int UNIT_SLOT = 1;

// The decimals of units without their own: the first character of
// STQTYDEC, read once.
int default_unit_decimals() {
    static int kept = -1;
    if (kept < 0) {
        // Reading the key must not disturb the errcode a caller is about to look at.
        const int saved = errcode;
        const char* v = syskey_get("STQTYDEC", "10");
        kept = (v && *v >= '0' && *v <= '9') ? *v - '0' : 0;
        errcode = saved;
    }
    return kept;
}

int digit_of(const char* text, int fallback) {
    return (text && *text >= '0' && *text <= '9') ? *text - '0' : fallback;
}

}  // namespace

std::string_view unit_lookup_code(const char* code) {
    if (!code) return {};
    std::string_view s = field_text(code, 6);
    // One leading '*' is dropped, so "*BOX" is looked up as "BOX".
    if (!s.empty() && s[0] == '*') s = field_text(code + 1, 5);
    return rtrim(s);
}

bool unit_blank(const char* code) { return !code || _scomp(field_text(code, 6), "") == 0; }

bool unit_is_value(const char* code) { return code && _scomp(field_text(code, 6), "*value") == 0; }

bool unit_same(const char* a, const char* b) {
    return _scomp(field_text(a ? a : "", 6), field_text(b ? b : "", 6)) == 0;
}

int unit_row_read(const char* code, stunitd_row& row, const char* override_decimals, int* decimals_out) {
    std::memset(&row, 0, sizeof row);
    const std::string_view look = unit_lookup_code(code);
    // A blank code counts as found, with a cleared row and the default decimals.
    int found = 1;
    int decimals = default_unit_decimals();
    if (!look.empty()) {
        char key[8];
        std::snprintf(key, sizeof key, "%-6.*s", static_cast<int>(look.size()), look.data());
        if (FileRead(UNIT_FILE, UNIT_SLOT, 'D', 1, key, 0, &row, 0)) {
            decimals = digit_of(row.no_of_decs, decimals);
        } else {
            found = 0;
            std::memset(&row, 0, sizeof row);
            // The row carries the code and the message as its descriptions, so it can still be
            // shown.
            field_set(row.unit_code, look);
            const std::string text = fmsg("unit_not_found");
            field_set(row.long_description, text);
            field_set(row.description, std::string_view(text).substr(0, 10));
        }
    }
    // The override wins over the unit's own decimals and the default, but only if it starts with a
    // digit.
    if (override_decimals && *override_decimals >= '0' && *override_decimals <= '9')
        decimals = *override_decimals - '0';
    if (decimals_out) *decimals_out = decimals;
    return found;
}

unit_conversion& unit_work() {
    static unit_conversion work;
    return work;
}

void unit_work_set(double factor, char op) {
    unit_conversion& w = unit_work();
    w.factor = factor;
    w.op[0] = op;
    w.op[1] = 0;
    w.from_to_break = 0;
    w.to_from_break = 0;
}

int unit_conversion_find(const stunitd_row& from, const stunitd_row& to) {
    const std::string_view f = rtrim(field_text(from.unit_code));
    const std::string_view t = rtrim(field_text(to.unit_code));
    // A unit converts to itself by factor 1 without a row on file.
    if (f == t) {
        unit_work_set(1, '*');
        return -1;
    }
    char key[16];
    // The key is two codes of six characters and a blank.
    std::snprintf(key, sizeof key, "%-6.6s%-6.6s%-1.1s", std::string(f).c_str(), std::string(t).c_str(), " ");
    stunitc_row row{};
    if (!FileRead(CONVERSION_FILE, UNIT_SLOT, 'D', 1, key, 0, &row, 0)) {
        fpopmsg("unit_conv_missing", f, t);
        return 0;
    }
    const char method = row.conv_method[0];
    // Checked before the work area is touched, so a failed find leaves the previous conversion
    // there; callers must test the result.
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
