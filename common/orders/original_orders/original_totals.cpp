/*
 * Works out the value and the totals of an original order from its original lines, so that goods
 * split over several orders are counted once. Both public functions take the same path: the order
 * number is reduced to its base, the original-order records of that base give the distinct line
 * keys, and each key is combined into one line. oo_order_totals resolves the number first and
 * calls oo_order_value before its own loop, because each line's settlement VAT needs the goods
 * total of the whole order. The lines are therefore combined twice in one call. Sums are built up
 * in the caller's totals and counts, which are cleared at the start.
 */
#include "common/orders/original_orders/original_totals.h"

#include <cstdio>
#include <string>
#include <vector>

#include "common/orders/line_values/line_values.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_tax/order_tax.h"
#include "common/orders/order_totals/order_totals.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/original_orders/original_lines.h"
#include "common/orders/original_orders/original_orders.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "records/services/using.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"

namespace {

bool comment_line(const opdet_row& line) { return line.line_type[0] == 'C'; }

// The distinct original line keys of the base order of number, in key
// order.
std::vector<std::string> original_lines(int oo_handle, const char* number) {
    std::vector<std::string> keys;
    char base[16];
    // Padded to the full ten characters because the key is matched by its beginning: an unpadded
    // ORD1 would also find the lines of ORD12.
    std::snprintf(base, sizeof base, "%-10.10s", oo_base_of(number).c_str());
    for (const oporigx_row& r : oo_rows_with_key(oo_handle, 2, base, true)) {
        std::string key(field_text(r.original_key, OO_LINE_KEY));
        if (keys.empty() || keys.back() != key) keys.push_back(key);
    }
    return keys;
}

// The combined line of each original line of number, comments included.
struct combined_line {
    opdet_row line{};
    opdet_x x{};
};
std::vector<combined_line> combined_lines(int oo_handle, int line_handle, const char* number) {
    std::vector<combined_line> out;
    for (const std::string& key : original_lines(oo_handle, number)) {
        // Declared inside the loop so that each key starts from an empty line and carries nothing
        // over from the one before.
        combined_line c;
        char first[OO_LINE_KEY + 1] = {}, next[OO_LINE_KEY + 1] = {}, back = ' ';
        // A key that cannot be combined is left out. The first and next keys and the back mark are
        // required by the call but not used here.
        if (oo_line_combine(key.c_str(), oo_handle, line_handle, c.line, first, next, &back, c.x)) out.push_back(c);
    }
    return out;
}

// The quantities a line counts with: ordered for a forward order, a
// back-order line, standard orders and quotations; despatched once the
// line has a state; else allocated.
void counted_quantities(const ophead_row& header, const opdet_row& line, int mode_flags, double& selling,
                        double& stock) {
    const char state = line.line_state[0];
    // This test must come before the one for a state: a B line has a state too and would otherwise
    // count with its despatched quantity.
    if (header.status[0] == '1' || state == 'B' || (mode_flags & (OPMODE_STANDARD | OPMODE_QUOTATION))) {
        selling = line.sell_ordered_qty;
        // State B with 5 ordered and 2 allocated counts 5; with a blank state under status 4 the
        // same line counts 2.
        stock = line.ordered_qty;
    } else if (state != ' ' && state != '\0') {
        selling = line.sell_despatched_qty;
        stock = line.despatched_qty;
    } else {
        selling = line.sell_allocated_qty;
        stock = line.allocated_qty;
    }
}

}  // namespace

double oo_order_value(const char* number, int line_handle, int oo_handle) {
    if (!using_da0282()) return 0;
    const errcode_kept kept;
    double value = 0;
    for (const combined_line& c : combined_lines(oo_handle, line_handle, number))
        if (!comment_line(c.line)) value += value_unless_b_line(&c.line, c.line.net_value);
    return value;
}

void oo_order_totals(int mode_flags, ophead_row& header, order_totals& totals, const order_decimal_formats& formats,
                     const char* number, int line_handle, int oo_handle, order_line_counts& counts, int margin_switch,
                     int discount_switch, double* value_out) {
    totals = order_totals{};
    counts = order_line_counts{};
    char order[11] = {};
    std::snprintf(order, sizeof order, "%-10.10s", number ? number : "");
    oo_resolve_order(oo_handle, order, 1);
    const int value_dp = oi_value_decimals(formats);
    // The goods total of the order goes into the settlement VAT of each line.
    const double goods_total = oo_order_value(order, line_handle, oo_handle);
    oi_vat_totals vat;
    for (combined_line& c : combined_lines(oo_handle, line_handle, order)) {
        opdet_row& line = c.line;
        // Counted before comment lines are skipped, because comments take up room on the pages
        // computed from this figure.
        ++counts.lines;
        if (comment_line(line)) continue;
        double selling = 0, stock = 0;
        counted_quantities(header, line, mode_flags, selling, stock);
        // Rounded line by line before adding, so the total equals the sum of the rounded line
        // costs.
        totals.cost += value_unless_b_line(&line, pellround(selling * line.sell_unit_cost, value_dp));
        oi_settlement_vat(header, line, goods_total, vat, value_dp, nullptr, nullptr, &c.x,
                          mode_flags & (TAX_DOC_INVOICE | TAX_DOC_CREDIT));
        totals.weight += value_unless_b_line(&line, stock * line.unit_weight);
        totals.allocated = pellround(totals.allocated + value_unless_b_line(&line, line.allocated_qty), formats.qty_dp);
        if (line.line_state[0] == 'B') ++counts.back_order;
        // A B line is counted here as well as under back_order, so the two counts overlap.
        if (line.line_state[0] != 'D' && line.line_state[0] != 'P') ++counts.open;
    }
    // vat.net and vat.gross are complete only after the loop. Gross has to be set before
    // oi_line_vat, which is given its address, and the margin follows once cost and value are in
    // place.
    totals.value = vat.net + header.order_discount;
    totals.gross = vat.gross + header.order_discount;
    totals.legal_tax = vat.legal;
    oi_line_vat(header, &totals.gross, &vat.vat, value_dp);
    totals.margin = oi_margin_pct(totals, using_legal_paper_doc());
    op_set_page_total("main", counts.lines, 1, &counts.page_total);
    if (value_out) *value_out = totals.value;
    oi_show_order_totals(totals, header, margin_switch, discount_switch, formats.currency_format, formats.currency_dp);
}
