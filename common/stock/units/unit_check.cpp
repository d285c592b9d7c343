// Settling a line's unit against the product, conversions between two
// units, and the despatch quantity check.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/units/unit_rows.h"
#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/catalogue/system_keys.h"
#include "tables/stock.h"

namespace {

constexpr size_t UNIT_BUFFER = 7;

stunitd_row& from_unit_row() {
    static stunitd_row row;
    return row;
}
stunitd_row& to_unit_row() {
    static stunitd_row row;
    return row;
}

void set_decimals_text(char* text, int decimals) {
    if (text) std::snprintf(text, 2, "%1d", decimals < 0 ? 0 : decimals > 9 ? 9 : decimals);
}

bool product_conversions_on() { return syskey_yes("STPRODCONV", "00") != 0; }

// The product's quantity decimals: its own digit, else STQTYDEC.
int stock_decimals(const stock_row* stock) {
    const char c = stock->number_of_dp[0];
    if (c >= '0' && c <= '9') return c - '0';
    return syskey_int("STQTYDEC", "01");
}

}  // namespace

int unit_check(const char* product_key, const stock_row* stock, char* line_unit, char* decimals_text, int use,
               char* operator_out, double* factor_out, int check, int default_decimals, int show_messages,
               double* from_to_break, double* to_from_break, int options, int convert_mode) {
    set_decimals_text(decimals_text, default_decimals);
    if (convert_mode != -2) {
        if (factor_out) *factor_out = 1;
        if (operator_out) std::strcpy(operator_out, "*");
    }
    if (from_to_break) *from_to_break = 0;
    if (to_from_break) *to_from_break = 0;

    if (!check) {
        if ((options & UNIT_OPT_PRODUCT) && product_key && stock && unit_same(line_unit, stock->unit_code) &&
            !unit_blank(stock->number_of_dp))
            set_decimals_text(decimals_text, stock->number_of_dp[0] - '0');
        return 1;
    }
    if (unit_blank(line_unit) && product_key) {
        if ((options & UNIT_OPT_PRODUCT) && stock) unit_code_of(line_unit, stock, use);
        else if (stock && !unit_blank(stock->unit_code)) field_set(line_unit, UNIT_BUFFER, field_text(stock->unit_code, 6));
        else unit_default_code(line_unit);
    }
    if (unit_blank(line_unit) || (product_key && stock && unit_blank(stock->unit_code))) return 1;

    int decimals = 0;
    if (!product_key || !stock) {
        const int found = unit_record_read(line_unit, from_unit_row(), nullptr, nullptr, nullptr, &decimals);
        if (found) set_decimals_text(decimals_text, decimals);
        else if (show_messages) fpopmsg("missing_unit", field_text(line_unit, 6));
        return found;
    }
    if (unit_same(line_unit, stock->unit_code)) {
        unit_decimals(check, line_unit, decimals_text, stock->number_of_dp, default_decimals);
        return 1;
    }
    if (!unit_record_read(line_unit, from_unit_row(), nullptr, nullptr, nullptr, &decimals)) {
        if (show_messages) fpopmsg("missing_unit", field_text(line_unit, 6));
        return 0;
    }
    set_decimals_text(decimals_text, decimals);

    int result = 0;
    if (unit_is_value(stock->unit_code) || unit_lookup_code(stock->unit_code) == unit_lookup_code(line_unit)) {
        unit_work_set(1, '*');
        result = 1;
    } else {
        const char* override_decimals = (options & UNIT_OPT_OWN_DECIMALS) ? nullptr : stock->number_of_dp;
        if (!unit_record_read(stock->unit_code, to_unit_row(), override_decimals, nullptr, nullptr, nullptr)) {
            if (show_messages) fpopmsg("missing_unit", field_text(stock->unit_code, 6));
            return 0;
        }
        if ((options & UNIT_OPT_PRODUCT) && product_conversions_on() && unit_product_factor(stock, use, line_unit))
            result = 1;
        else
            result = unit_conversion_find(from_unit_row(), to_unit_row()) ? 1 : 0;
    }
    if (result) {
        const unit_conversion& w = unit_work();
        if (factor_out) *factor_out = w.factor;
        if (operator_out) std::strcpy(operator_out, w.op);
        if (from_to_break) *from_to_break = w.from_to_break;
        if (to_from_break) *to_from_break = w.to_from_break;
    }
    return result;
}

int unit_conv_check(const char* product_key, char* from_unit, const char* default_from, const char* to_unit,
                    double* factor_out, char* operator_out, double given_factor, const char* given_operator,
                    const stock_row* stock, int use, int options) {
    (void)product_key;
    if (unit_blank(from_unit)) std::snprintf(from_unit, UNIT_BUFFER, "%-6.6s", default_from ? default_from : "");
    auto given = [&](int result) {
        if (factor_out) *factor_out = given_factor;
        if (operator_out) {
            std::snprintf(operator_out, 2, "%s", given_operator ? given_operator : "");
            unit_op_invert(operator_out);
        }
        return result;
    };
    auto settled = [&](double factor, const char* op) {
        if (factor_out) *factor_out = factor;
        if (operator_out) std::snprintf(operator_out, 2, "%s", op);
        return -1;
    };
    const std::string from(unit_lookup_code(from_unit));
    const std::string to(unit_lookup_code(to_unit));
    if (from == to || unit_is_value(to_unit)) return settled(1, "*");
    if (from.empty() || to.empty()) return given(-1);

    if ((options & UNIT_OPT_PRODUCT) && stock && product_conversions_on()) {
        if (unit_same(stock->unit_code, to_unit) && unit_product_factor(stock, use, from_unit))
            return settled(unit_work().factor, unit_work().op);
        if (unit_same(stock->unit_code, from_unit) && unit_product_factor(stock, use, to_unit)) {
            char op[2];
            std::snprintf(op, sizeof op, "%s", unit_work().op);
            unit_op_invert(op);
            return settled(unit_work().factor, op);
        }
    }
    if (!unit_record_read(from.c_str(), from_unit_row(), nullptr, nullptr, nullptr, nullptr)) {
        fpopmsg("from_unit_noexist", from);
        return given(0);
    }
    if (!unit_record_read(to.c_str(), to_unit_row(), nullptr, nullptr, nullptr, nullptr)) {
        fpopmsg("to_unit_noexist", to);
        return given(0);
    }
    if (unit_conversion_find(from_unit_row(), to_unit_row())) return settled(unit_work().factor, unit_work().op);
    return given(0);
}

int despatch_conv_check(double qty, double* qty_out, int* decimals_out, int quiet, const stock_row* stock) {
    const int stock_decs = stock_decimals(stock);
    *qty_out = qty;
    *decimals_out = stock_decs;

    char product_key[23];
    std::snprintf(product_key, sizeof product_key, "%-2.2s%-20.20s", stock->warehouse,
                  std::string(field_text(stock->product)).c_str());
    char unit[UNIT_BUFFER];
    field_set(unit, sizeof unit, field_text(stock->despatch_units, 6));
    char decimals_text[2] = {};
    char op[2] = "*";
    double factor = 1, from_to = 0, to_from = 0;
    const int ok = unit_check(product_key, stock, unit, decimals_text, UNIT_USE_STOCK, op, &factor, 1, stock_decs, 1,
                              &from_to, &to_from, UNIT_OPT_PRODUCT, 0);
    bool accepted = false;
    bool warned_off = false;
    if (ok && qty_is_multiple(qty, to_from)) {
        const int desp_decs = decimals_text[0] >= '0' && decimals_text[0] <= '9' ? decimals_text[0] - '0' : stock_decs;
        *decimals_out = desp_decs;
        *qty_out = unit_qty_unapply(qty, desp_decs, factor, op);
        const char mode = syskey_get("OPCHKDESP", "00")[0];
        const bool converts_back = amounts_equal(unit_qty_apply(*qty_out, stock_decs, factor, op), qty);
        if (mode == 'W' || mode == 'F') {
            if (converts_back) {
                accepted = true;
            } else if (mode == 'W') {
                if (quiet) {
                    accepted = true;
                } else {
                    allowkey({1, 9, 0});
                    const int key = poplist({fmsg("desp_conv_warning"), fmsg("desp_conv_19")});
                    allowkey({0});
                    accepted = key == 9;
                    warned_off = !accepted;
                }
            }
        } else {
            accepted = true;
        }
    }
    if (accepted) return 1;
    if (!quiet && !warned_off) fpopmsg("desp_conv_bad");
    *qty_out = qty;
    *decimals_out = stock_decs;
    return 0;
}
