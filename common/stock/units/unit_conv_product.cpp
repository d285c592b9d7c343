// Conversions of one product between its units: read from stunitp.m, or
// derived by chaining the product's conversions with general ones.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/stock/units/unit_convert.h"
#include "common/stock/units/unit_convert_internal.h"
#include "common/stock/units/unit_rows.h"
#include "common/stock/units/units.h"
#include "platform/db/company_forgets.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/catalogue/catalogue.h"
#include "tables/stock_unit_conversions.h"
#include "tables/units.h"

namespace {

constexpr int STOCK_KEY = 22;

// stunitp.m, opened by path on first use and kept for the run; that of a
// company opened anew is opened anew.
int kept_product_handle = -1;
[[maybe_unused]] const bool product_handle_forgotten_on_open =
    (db_on_company_open("unit product conversions", [] { kept_product_handle = -1; }), true);

int product_handle() {
    int& handle = kept_product_handle;
    if (handle < 0) {
        char path[512];
        buildpath(path, "STFILESDD", "stunitp.m");
        AOpen(path, nullptr, 0, &handle, 0, 1);
    }
    return handle;
}

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The decimals of a unit by its record (the default when it has none).
int decimals_of(const char* unit) {
    stunitd_row row{};
    unit_record_read(unit, row, nullptr, nullptr, nullptr, nullptr);
    return unit_conv_decimals_of(row);
}

// A break carried into a unit: rounded to its decimals, one step of them
// when it would round away.
double carried_break(double value, const char* unit) {
    const int decimals = decimals_of(unit);
    const double rounded = pellround(value, decimals);
    if (rounded == 0 && value != 0) return power_of_ten(10, -decimals);
    return rounded;
}

char inverted(char method) { return method == '*' ? '/' : method == '/' ? '*' : method; }

// Walks the product rows from key while their key starts with prefix
// (prefix_length characters); visit answers true to stop.
template <class Visit>
bool walk(int handle, const std::string& prefix, Visit visit) {
    char key[64];
    std::snprintf(key, sizeof key, "%s", prefix.c_str());
    stunitp_row row{};
    dbi_read(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(handle, DBI_NEXT, nullptr, 1, 0, &row, sizeof row) >= 0 &&
           std::memcmp(&row, prefix.data(), prefix.size()) == 0) {
        if (visit(row)) return true;
    }
    return false;
}

}  // namespace

void unit_conv_combine(stunitp_row& result, const char* stock_key, char first_method, char second_method,
                       double first_factor, double second_factor, double second_from_to_break,
                       double first_to_from_break, const char* from, const char* to, const char* step) {
    std::memset(&result, 0, sizeof result);
    char key[40];
    std::snprintf(key, sizeof key, "%-22.22s%-6.6s%-6.6s", stock_key, from, to);
    std::memcpy(&result, key, STOCK_KEY + 12);
    result.alt_group[0] = ' ';
    result.conv_operator[0] = first_method;
    const char working = first_method == '/' ? inverted(second_method) : second_method;
    if (working == '/') result.factor = second_factor != 0 ? first_factor / second_factor : 0;
    else result.factor = first_factor * second_factor;
    double from_break = 0;
    if (first_method == '*') from_break = first_factor != 0 ? second_from_to_break / first_factor : 0;
    else from_break = second_from_to_break * first_factor;
    result.from_to_to_break = carried_break(from_break, from);
    double to_break = 0;
    if (second_method == '*') to_break = first_to_from_break * second_factor;
    else to_break = second_factor != 0 ? first_to_from_break / second_factor : 0;
    result.to_to_from_break = carried_break(to_break, to);

    const char* debug = std::getenv("DEBUG");
    if (debug && std::strcmp(debug, "Y") == 0) {
        char line[160];
        std::snprintf(line, sizeof line, "%.34s %s %c %-15.9f %-15.9f %-15.9f", key, step, result.conv_operator[0],
                      result.factor, result.from_to_to_break, result.to_to_from_break);
        poplist({"key, debug code, operator, factor", "from_min_break, to_min_break", line});
    }
}

int unit_conv_lookup(const char* key, stunitp_row& row) {
    const int h = product_handle();
    if (h < 0) return 0;
    const std::string k(key);
    const std::string stock_key = k.substr(0, STOCK_KEY);
    const std::string from = std::string(rtrim(k.substr(STOCK_KEY, 6)));
    const std::string to = std::string(rtrim(k.substr(STOCK_KEY + 6, 6)));
    stunitc_row general{}, second{};

    // 1: product from -> X, general X -> to.
    if (walk(h, k.substr(0, STOCK_KEY + 6), [&](const stunitp_row& p) {
            if (!unit_conv_row_read(text(p.to_unit, 6), to, ' ', general)) return false;
            unit_conv_combine(row, stock_key.c_str(), p.conv_operator[0], general.conv_method[0], p.factor,
                              general.conv_factor, general.from_to_to_break, p.to_to_from_break, from.c_str(),
                              to.c_str(), "1");
            return true;
        }))
        return -1;
    // 2: general from -> Y, product Y -> to.
    if (walk(h, stock_key, [&](const stunitp_row& p) {
            if (text(p.to_unit, 6) != to) return false;
            if (!unit_conv_row_read(from, text(p.from_unit, 6), ' ', general)) return false;
            unit_conv_combine(row, stock_key.c_str(), general.conv_method[0], p.conv_operator[0], general.conv_factor,
                              p.factor, p.from_to_to_break, general.to_to_from_break, from.c_str(), to.c_str(),
                              "2");
            return true;
        }))
        return -1;
    // 3: general from -> Y, product Y -> X, general X -> to.
    return walk(h, stock_key, [&](const stunitp_row& p) {
               const std::string y = text(p.from_unit, 6), x = text(p.to_unit, 6);
               if (!unit_conv_row_read(from, y, ' ', general)) return false;
               if (!unit_conv_row_read(x, to, ' ', second)) return false;
               stunitp_row half{};
               unit_conv_combine(half, stock_key.c_str(), general.conv_method[0], p.conv_operator[0],
                                 general.conv_factor, p.factor, p.from_to_to_break, general.to_to_from_break,
                                 from.c_str(), x.c_str(), "3A");
               unit_conv_combine(row, stock_key.c_str(), half.conv_operator[0], second.conv_method[0], half.factor,
                                 second.conv_factor, second.from_to_to_break, half.to_to_from_break, from.c_str(),
                                 to.c_str(), "3B");
               return true;
           })
               ? -1
               : 0;
}

int unit_conv_product(const char* stock_key, const char* from, const char* to, const char* type, stunitc_row& conv) {
    const int h = product_handle();
    if (h < 0 || !stock_key) return 0;
    char key[48];
    std::snprintf(key, sizeof key, "%-22.22s%-6.6s%-6.6s%c", stock_key, from ? from : "", to ? to : "",
                  type && *type ? *type : ' ');
    stunitp_row row{};
    if (dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0 && !unit_conv_lookup(key, row)) return 0;
    std::memset(&conv, 0, sizeof conv);
    std::memcpy(conv.from_unit, row.from_unit, 6);
    std::memcpy(conv.to_unit, row.to_unit, 6);
    conv.method = row.alt_group[0] ? row.alt_group[0] : ' ';
    conv.conv_factor = row.factor;
    conv.conv_method[0] = row.conv_operator[0];
    conv.from_to_to_break = row.from_to_to_break;
    conv.to_to_from_break = row.to_to_from_break;
    return -1;
}
