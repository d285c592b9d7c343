// Credit-note lines against invoices: the goods of a product line of a
// credit note come back to stock at the cost they were sold at, so the
// line names the invoiced order it credits and the unit cost.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "sales/line_details/line_details.h"
#include "sales/line_entry/line_step.h"
#include "tables/sales_orders.h"

namespace {

// The handle slot of opdet.m through which the credited order's lines are
// walked, apart from the line handle of the pass.
constexpr int CREDITED_LINES_SLOT = 4;

bool differs(double a, double b) { return (a + 5e-11) - b > 1e-8 || (b + 5e-11) - a > 1e-8; }

bool stock_queue_in_use(const order_entry_context& context) {
    const char method = context.settings ? context.settings->lifo_fifo : 0;
    return method == 'L' || method == 'F';
}

std::string value_text(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%20.*f", decimals, value);
    return text;
}

// The pop-up list of key with the keys F1 and F9; true for F9.
bool go_on_anyway(const char* key) {
    allowkey({1, 9, 0});
    const int answer = poplist({fmsg(key), fmsg("f1_f9")});
    allowkey({});
    return answer == 9;
}

int refuse(product_work& product) {
    product.field = 2;
    return 0;
}

}  // namespace

int opdet_check_credited_order(order_entry_context& context, line_entry_work& work, product_work& product) {
    opdet_row& line = work.line;
    double to_credit = line.despatched_qty;
    const std::string credited(rtrim(field_text(line.credited_order)));
    if (credited.compare(0, 2, "CN") == 0) {
        fpopmsg("cn_not_allowed", credited);
        return refuse(product);
    }
    ophead_row invoiced{};
    ophead_x invoiced_x{};
    if (!ophead_read(context.handles ? context.handles->header : -1, credited.c_str(), 0, invoiced, invoiced_x)) {
        fpopmsg("order_not_on_file", credited);
        return refuse(product);
    }
    if (invoiced.status[0] != '8') {
        fpopmsg("order_not_invoiced", credited);
        return refuse(product);
    }
    // An amended line that credits the same order as before only needs to
    // cover what it adds.
    if (work.read_row != 0 && rtrim(field_text(work.image.credited_order)) == credited)
        to_credit = line.despatched_qty - work.image.second_qty;

    const int lines = FileOpen(OPDET_FILE, CREDITED_LINES_SLOT);
    double invoiced_total = 0, cost_total = 0;
    int matched = 0;
    opdet_row other{};
    opdet_x other_x{};
    int after = 0;
    while (lines >= 0 && opdet_next(lines, credited.c_str(), after, other, other_x)) {
        after = opdet_line_number(other);
        // The invoiced line was written blank-padded, the line entered here
        // is NUL-padded: codes compare as their keys do.
        if (!field_same(other.warehouse, line.warehouse) || !field_same(other.product, line.product)) continue;
        invoiced_total += other.despatched_qty;
        cost_total += other.despatched_qty * other.unit_cost;
        ++matched;
    }
    if (matched == 0) {
        if (!go_on_anyway("no_detail_line")) return refuse(product);
        invoiced_total = to_credit;
    }
    if (to_credit > invoiced_total && differs(to_credit, invoiced_total) && !go_on_anyway("credit_too_much"))
        return refuse(product);
    // An invoiced total of nothing gives no average.
    if (line.unit_cost == 0 && matched > 0 && invoiced_total != 0) line.unit_cost = cost_total / invoiced_total;
    return 1;
}

int opdet_credit_note_line(order_entry_context& context, line_entry_work& work, product_work& product) {
    fkeys(fmsg("f1_f9"));
    int answer = fnkey == 1 ? STEP_BACK_2 : STEP_NEXT;
    if (!(context.mode & OPMODE_CREDIT) || !stock_queue_in_use(context) || !(product.kind & LINE_KIND_PRODUCT))
        return answer;

    opdet_row& line = work.line;
    const decimals_block& decimals = *context.decimals;
    const int value_dp = decimals.value_dp;
    openform("credit_notes");
    // Only with OPCNSTOCK do the lines of a credit note move stock.
    putfield("credit_notes", "stock_text", fmsg(syskey_yes("OPCNSTOCK", "00") ? "cn_stock_back" : "cn_stock_kept"));
    char cost[24];
    field_set(cost, trim(value_text(line.unit_cost, value_dp)));
    char order_no[11];
    field_set(order_no, rtrim(field_text(line.credited_order)));
    product.field = 1;
    allowkey({1, 9, 0});
    for (;;) {
        usefield(1, "cost", 0, cost, decimals.value_picture);
        usefield(2, "order_no", 0, order_no, "S10");
        get(product.field);
        product.field = fieldnum > 0 ? fieldnum : 1;
        if (fnkey == 1) {
            answer = STEP_BACK_2;
            break;
        }
        if (fnkey != 9) continue;
        double typed = 0;
        if (numchk(cost, value_dp, &typed) != 0) {
            fpopmsg("invalid_cost", cost);
            product.field = 1;
            continue;
        }
        const bool has_order = !trim(order_no).empty();
        if (!has_order && typed == 0) {
            fpopmsg("cost_or_order_required");
            product.field = 1;
            continue;
        }
        line.unit_cost = typed;
        field_set(line.credited_order, trim(order_no));
        if (has_order && !opdet_check_credited_order(context, work, product)) continue;
        const double per_unit = unit_qty_apply(line.unit_cost, 15, line.unit_factor, line.unit_operator);
        line.sell_unit_cost = pellround(per_unit, value_dp);
        answer = STEP_NEXT;
        break;
    }
    allowkey({});
    closform("credit_notes");
    // The header handle stands on the order being entered again.
    if (context.handles && context.header) {
        ophead_row again{};
        ophead_x again_x{};
        const std::string order(rtrim(field_text(context.header->order_number)));
        ophead_read(context.handles->header, order.c_str(), 0, again, again_x);
    }
    return answer;
}
