#include "common/stock/unit_entry/unit_entry.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/stock_record/stock_record.h"
#include "common/stock/units/unit_convert.h"
#include "common/stock/units/unit_records.h"
#include "common/stock/units/unit_rows.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "tables/stock.h"
#include "tables/units.h"

namespace {

// Room left for the binary fraction of a quotient that should be whole
// (0.3 / 0.1 is 2.9999999999999996).
constexpr double WHOLE_SLACK = 5e-9;

}  // namespace

int unit_code_decimals(const char* unit, int* decimals) {
    if (unit_blank(unit) || unit_is_value(unit)) return 0;
    stunitd_row row{};
    int d = 0;
    if (!unit_record_read(unit, row, nullptr, nullptr, nullptr, &d)) return 0;
    *decimals = d;
    return -1;
}

int order_unit_conversion(const stock_row& stock, const char* sell_unit, const char* order_unit, double* factor,
                          char* op) {
    const std::string sell(unit_lookup_code(sell_unit ? sell_unit : ""));
    const std::string order(rtrim(order_unit ? order_unit : ""));
    if (unit_is_value(sell_unit) || _scomp(sell, order) == 0) {
        *factor = 1;
        std::snprintf(op, 2, "*");
        return -1;
    }
    stunitc_row conv{};
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, field_text(stock.warehouse), field_text(stock.product));
    if (unit_conv_product(key, order.c_str(), sell.c_str(), " ", conv) ||
        unit_conv_row_read(order, sell, ' ', conv)) {
        *factor = conv.conv_factor;
        op[0] = conv.conv_method[0] ? conv.conv_method[0] : '*';
        op[1] = '\0';
        return -1;
    }
    return 0;
}

void qty_bracket_multiples(double* lower, double* upper, double quantity, int decimals, double pack_size) {
    if (pack_size != 0) {
        *lower = pellround(pack_size * std::trunc(quantity / pack_size + std::copysign(WHOLE_SLACK, quantity)),
                           decimals);
        *upper = pellround(pack_size + *lower, decimals);
        return;
    }
    const int d = decimals < 1 ? 0 : decimals;
    const double scale = power_of(10, d);
    *lower = pellround(std::trunc(quantity * scale + std::copysign(WHOLE_SLACK, quantity)) / scale, d);
    *upper = pellround(*lower + power_of(10, -d), d);
}

double power_of(double base, int exponent) {
    double result = 1;
    if (exponent >= 0) {
        for (int i = 0; i < exponent; ++i) result *= base;
        return result;
    }
    if (base == 0) return 0;  // no division by zero
    for (int i = 0; i > exponent; --i) result /= base;
    return result;
}
