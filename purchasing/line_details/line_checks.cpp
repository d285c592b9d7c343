// The checks of the line fields of a purchase order line and the keys its
// details offer.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/stock/stock_record/stock_record.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "purchasing/line_costs/line_costs.h"
#include "purchasing/line_details/line_details.h"
#include "purchasing/order_entry/po_entry_internal.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"

namespace {

// The value of a number text with at most dp decimals; false for a blank
// text or one that is no such number.
bool parse_quantity(const char* text, int dp, double* out) {
    const std::string_view t = trim(text ? std::string_view(text) : std::string_view());
    return !t.empty() && numchk(t, dp, out) == 0;
}

// tran_qty in stock units by the line's factor and operator, not rounded.
double stock_units(const podet_row& line, double tran_qty) {
    const double factor = line.unit_factor == 0 ? 1 : line.unit_factor;
    return line.unit_operand[0] == '/' ? tran_qty / factor : tran_qty * factor;
}

}  // namespace

const char* poord_quantity_check(podet_row& line, const po_qty_check_in& in) {
    double qty = 0;
    if (!parse_quantity(in.quantity_text, in.tran_dp, &qty) || qty <= 0) return "qty_inval";
    qty = pellround(qty, in.tran_dp);
    if (in.multiple_form) {
        const double s = stock_units(line, qty);
        if (std::fabs(s - pellround(s, in.stock_dp)) > 0.00000001) return "invalid_qty_conv";
    }
    if (qty < line.tran_recd_qty && !amounts_equal(qty, line.tran_recd_qty)) return "qty_less_than_recd";
    if (in.serial) {
        // A serial-numbered product is ordered in whole stock units: the
        // unrounded stock quantity must be whole, whatever the stock decimals
        // (a fraction rounded away would order other units than the clerk's).
        const double s = stock_units(line, qty) + 0.00000000005;
        if (std::fabs(pellround(s, 0) - pellround(s, 9)) > 0.00000001) return "invalid_sn_quantity";
    }
    line.tran_order_qty = qty;
    if (in.new_line || !in.keep_first_qty) line.tran_orig_orderq = qty;
    poord_line_quantities(line);
    return nullptr;
}

const char* poord_line_flags_check(podet_row& line) {
    const char detail = static_cast<char>(std::toupper(static_cast<unsigned char>(line.level_of_detail[0])));
    if (detail != '\0' && detail != ' ' && detail != 'N' && detail != 'T' && detail != 'V') return "bad_showdet";
    line.level_of_detail[0] = detail == '\0' ? ' ' : detail;
    line.level_of_detail[1] = '\0';
    const char grn = line.grn_required[0];
    if (grn != 'Y' && grn != 'N') return "bad_grreq";
    if (line.line_type[0] == 'S' && line.log_inv_by_qty[0] != 'Y' && line.log_inv_by_qty[0] != 'N')
        return "bad_invqty";
    return nullptr;
}

po_detail_keys poord_set_fkeys(const poord_run& r, const podet_row& line, const stock_row* stock,
                               bool multiple_form) {
    po_detail_keys out;
    int n = 0;
    std::string prompt;
    auto add = [&](int key, const char* text) {
        out.keys[n++] = key;
        if (!prompt.empty()) prompt += "  ";
        prompt += fmsg(text);
    };
    add(1, "_f1");
    add(8, "_f8");
    add(9, "_f9");
    const bool product = line.line_type[0] == 'P' || line.line_type[0] == 'B';
    const bool browse = (r.s.multi_unit != 0 && r.s.stock_installed) ||
                        std::atoi(syskey_get("PODEPTCODE", "")) > 0 || syskey_yes("PLABCANAL", "") ||
                        r.s.legal_papers;
    if (browse) add(2, "_f2");
    if (r.s.mrp_notes && r.s.stock_installed) add(3, "_f3");
    if (product && r.s.stock_installed) add(4, "_f4");
    if (r.s.da0533) add(6, "_f6");
    bool f7 = false;
    if (r.s.multi_unit == -1 && stock && product && !rtrim(field_text(line.warehouse)).empty())
        f7 = !rtrim(field_text(stock->purchase_units)).empty() && stock->purchase_factor != 0;
    if (r.s.multi_unit == 1 && multiple_form) f7 = true;
    if (f7) add(7, "_f7");
    out.keys[n] = 0;
    std::snprintf(out.prompt, sizeof out.prompt, "%s", prompt.c_str());
    return out;
}
