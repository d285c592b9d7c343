// Look-ups on a stock record: description, unit decimals and validity, and
// the print template browse.
#include "stock/warehouse_links/stock_lookups.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/stock_record/stock_record.h"
#include "common/stock/units/units.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"

namespace {

constexpr int TEMPLATE_ROW = 110;
// Both the length of the key and the offset of the description, which follows it. The code shown
// is the first 20 of these 22 bytes.
constexpr int TEMPLATE_KEY = 22;

// The stock record of the key into row; false when it is missing.
bool stock_read(const char* stock_key, stock_row& row, char* key) {
    // The key is padded to its full 22 characters, two of warehouse and twenty of product, so part
    // of a product code does not match a longer one.
    std::snprintf(key, RECORD_KEY_MAX + 1, "%-22.22s", stock_key ? stock_key : "");
    char read_key[RECORD_KEY_MAX + 1];
    // The read gets a copy, so key comes back to the caller as built here and can go on to the
    // unit rules.
    std::snprintf(read_key, sizeof read_key, "%s", key);
    return FileRead(STOCK_FILE, 1, 'D', 1, read_key, 0, &row, 0) != 0;
}

// A blank or any other character that is no digit gives the fallback: with STQTYDEC 4, a product
// with blank decimals counts as 4.
int decimal_digit(char c, int fallback) { return c >= '0' && c <= '9' ? c - '0' : fallback; }

// The unit rules for unit (cut to 6) with or without the product.
bool unit_fits(const char* key, const stock_row* stock, const char* unit, int decimals, char* decimals_text) {
    char code[7];
    field_set(code, rtrim(field_text(unit ? unit : "", 6)));
    char op[2] = "*";
    double factor = 1;
    const int options = syskey_yes("STMULTUNIT", "00") ? UNIT_OPT_PRODUCT : 0;
    // Key and record go in together or not at all: without a product the unit is judged without
    // regard to a conversion. op and factor are filled for the call's sake and dropped.
    return unit_check(stock ? key : nullptr, stock, code, decimals_text, UNIT_USE_STOCK, op, &factor, 1, decimals, 0,
                      nullptr, nullptr, options, 0) != 0;
}

}  // namespace

int st_template_browse(int handle, char* code) {
    app_context_scope app("st", "st_prtemplate_browse", 10);
    char row[TEMPLATE_ROW] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s", code ? code : "");
    BrTitle(fmsg("st_pr_template_title"));
    BrFormat(1, fmsg("template"), BR_TEXT, 21, 0, row);
    BrFormat(2, fmsg("description"), BR_TEXT, 41, 0, row + TEMPLATE_KEY);
    if (browse(2, handle, key, TEMPLATE_KEY, 1, row, sizeof row) != KEY_F9) return 0;
    std::snprintf(code, 21, "%-20.20s", std::string(field_text(row, 20)).c_str());
    return 1;
}

const char* st_description(const char* stock_key) {
    static char description[23];
    stock_row row;
    char key[RECORD_KEY_MAX + 1];
    // Cleared first, so a missing record gives "" and not the description of the call before.
    description[0] = '\0';
    if (stock_read(stock_key, row, key)) field_set(description, field_text(row.description));
    return description;
}

int st_unit_decimals(const char* stock_key, const char* unit) {
    const int standard = syskey_int("STQTYDEC", "00");
    stock_row row;
    char key[RECORD_KEY_MAX + 1];
    if (!stock_read(stock_key, row, key)) return standard;
    const int decimals = decimal_digit(row.number_of_dp[0], standard);
    char decimals_text[2] = {};
    // The decimals the rules settle win over the product's: a product with 2 decimals asked in a
    // unit with 1 gives 1. The product's stay when the rules leave no digit.
    if (unit_fits(key, &row, unit, decimals, decimals_text)) return decimal_digit(decimals_text[0], decimals);
    fpopmsg("bad_units", std::string(rtrim(field_text(unit ? unit : "", 6))));
    return standard;
}

int st_unit_valid(const char* stock_key, const char* unit) {
    stock_row row;
    char key[RECORD_KEY_MAX + 1];
    if (!stock_read(stock_key, row, key)) return 0;
    const std::string wanted(rtrim(field_text(unit ? unit : "", 6)));
    // Decides whether unit_fits sees the product. Another unit is checked without it, so KG can be
    // valid here for a product in EA although st_unit_decimals refuses it for want of a
    // conversion.
    const bool own = wanted.empty() || wanted == rtrim(field_text(row.unit_code, 6));
    const int decimals = decimal_digit(row.number_of_dp[0], syskey_int("STQTYDEC", "00"));
    char decimals_text[2] = {};
    return unit_fits(key, own ? &row : nullptr, unit, decimals, decimals_text) ? -1 : 0;
}
