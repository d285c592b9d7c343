// The look-ups of the unit conversion maintenance and the browses behind
// them: the conversions held from the from-unit, those of the chosen
// product, the stock records and the units.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/browse.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "stock/product_search/product_search.h"
#include "stock/unit_conversions/uconv_session.h"
#include "tables/stock.h"

namespace {

// Lets the clerk pick a product or a to-unit from a list instead of typing it. Each of the two
// look-ups asks which browse to open, runs it and reports true only when key 9 ended it. The
// conversion browses first build a key range from the session's fields, padded with blanks to
// their key widths, then add their columns and start. The choice lands in the session, where the
// maintenance screens check it before they go on.
constexpr int KEY2_LEN = 35;  // from-unit, stock key, to-unit, group
constexpr int KEY1_LEN = 35;  // stock key, from-unit, to-unit, group
constexpr int STOCK_KEY_LEN = 24;

int bell_only() {
    bell();
    BrEnsue(0);
    return 0;
}

// The value columns of a conversion browse from column c on; the next
// column number.
int value_columns(int c) {
    brformat(c++, fmsg("unit_conv"), BR_TEXT, 6, offsetof(stunitp_row, to_unit));
    brformat(c++, fmsg("factor"), BR_NUMBER, 8, offsetof(stunitp_row, factor), 6);
    brformat(c++, fmsg("operator"), BR_TEXT, 1, offsetof(stunitp_row, conv_operator));
    brformat(c++, fmsg("from_to_to_brk"), BR_NUMBER, 8, offsetof(stunitp_row, from_to_to_break), 6);
    brformat(c++, fmsg("to_to_from_brk"), BR_NUMBER, 8, offsetof(stunitp_row, to_to_from_break), 6);
    return c;
}

// The upper end of a range. Behind the 28-character prefix of key 1 the seven high characters fill
// to-unit and group (6 + 1), giving the full 35. Behind the 6-character from-unit of key 2 they
// cover the start of the stock key.
std::string highest(const std::string& prefix) { return prefix + std::string(7, HighChar()); }

// Takes the product of a stock key (22 characters) into the session.
void take_stock_key(uconv_session& s, const char* stock_key) {
    field_set(s.warehouse, std::string_view(stock_key, 2));
    // The session holds the product trimmed while keys need fixed widths, so the key is built
    // again from the fields below.
    field_set(s.product, rtrim(field_text(stock_key + 2, 20)));
    char key[UCONV_STOCK_KEY + 1];
    uconv_stock_key(s, key);
    // Keeps work_key in step with the product, since the stock browse opens from its first 22
    // characters.
    std::snprintf(s.work_key, sizeof s.work_key, "%-22.22s%-6.6s", key, s.from_unit);
}

}  // namespace

int uconv_unit_conv_browse(uconv_session& s) {
    char from[UCONV_UNIT + 1];
    std::snprintf(from, sizeof from, "%-6.6s", s.from_unit);
    const std::string to = highest(from);
    brrange(from, to.c_str());
    BrTitle(fmsg("conv_browse"));
    brformat(1, fmsg("product"), BR_TEXT, 22, offsetof(stunitp_row, stock_key));
    // value_columns(2) fills columns 2 to 6 and returns 7, so the count handed to browse is 6.
    const int columns = value_columns(2) - 1;
    brfunc(2, bell_only);
    brmsg(1, fmsg("f1_f3_f6_f7_f9_f10"));
    stunitp_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, from, UCONV_UNIT);
    const int k = browse(columns, s.tables.conv, key, KEY2_LEN, 2, &row, UCONV_ROW);
    if (k == 9) take_stock_key(s, row.stock_key);
    return k;
}

int uconv_product_conv_browse(uconv_session& s, stunitp_row& chosen) {
    char stock_key[UCONV_STOCK_KEY + 1];
    uconv_stock_key(s, stock_key);
    char from[UCONV_STOCK_KEY + UCONV_UNIT + 1];
    std::snprintf(from, sizeof from, "%-22.22s%-6.6s", stock_key, s.from_unit);
    const std::string to = highest(from);
    brrange(from, to.c_str());
    BrTitle(fmsg("conv_browse"));
    const int columns = value_columns(1) - 1;
    stunitp_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, from, sizeof from - 1);
    const int k = browse(columns, s.tables.conv, key, KEY1_LEN, 1, &row, UCONV_ROW);
    // Any other key leaves chosen untouched, so the caller must test the result before using it.
    if (k == 9) chosen = row;
    return k;
}

int uconv_stock_browse(uconv_session& s) {
    stock_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    // select_product fills work_key from the typed fields before the look-up, so the browse starts
    // from what the clerk entered.
    std::snprintf(key, sizeof key, "%.22s", s.work_key);
    BrTitle(fmsg("stock_browse"));
    brformat(1, fmsg("product"), BR_TEXT, 23, offsetof(stock_row, warehouse));
    brformat(2, fmsg("description"), BR_TEXT, 21, offsetof(stock_row, description));
    const int k = browse(2, s.tables.stock, key, STOCK_KEY_LEN, 1, &row, sizeof row);
    // Relies on a stock row beginning with its stock key: 2 characters of warehouse, then 20 of
    // product.
    if (k == 9) take_stock_key(s, reinterpret_cast<const char*>(&row));
    return k;
}

int uconv_unit_browse(uconv_session& s) {
    char row[ST_UNIT_ROW] = {};
    return st_unit_browse_on(s.tables.units, row, s.to_unit, s.from_unit);
}

bool uconv_product_lookup(uconv_session& s) {
    // The answer is the entry's position plus one: 2 for the first, 3 for the second.
    const int choice = pcselbrw({"conv_browse", "stock_browse"});
    if (choice == 2) return uconv_unit_conv_browse(s) == 9;
    if (choice == 3) return uconv_stock_browse(s) == 9;
    return false;
}

bool uconv_to_unit_lookup(uconv_session& s) {
    const int choice = pcselbrw({"conv_browse", "to_unit_browse"});
    if (choice == 2) {
        stunitp_row chosen{};
        if (uconv_product_conv_browse(s, chosen) != 9) return false;
        field_set(s.to_unit, rtrim(field_text(chosen.to_unit, UCONV_UNIT)));
        return true;
    }
    if (choice == 3) return uconv_unit_browse(s) == 9;
    return false;
}
