/*
 * Collects the figures in a local struct and copies them out only once they are complete, so a
 * call that returns -1 leaves the caller's struct as it was. The balance source is one pointer for
 * the whole process and has to be set before an order that shows balances can be filled.
 */
#include "common/orders/order_totals/order_figures.h"

#include "common/orders/alt_currency/order_alt_currency.h"
#include "common/orders/order_records/order_records.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "records/catalogue/system_keys.h"
#include "tables/sales_orders.h"

namespace {

oi_saved_balances_fn balances_fn = nullptr;

constexpr int TOTAL_COST = 0;
constexpr int TOTAL_VALUE = 3;
constexpr int TOTAL_GROSS = 4;
constexpr double NO_CREDIT_CHECK = -2.0;

}  // namespace

void oi_set_saved_balances(oi_saved_balances_fn fn) {
    hook_note("oi_set_saved_balances", fn != nullptr);
    balances_fn = fn;
}

int oi_order_figures(const order_entry_context* context, alt_order_figures* figures) {
    if (!context || !context->totals || !figures) return -1;
    const errcode_kept keep;
    alt_order_figures f;
    f.value_total = context->totals[TOTAL_VALUE];
    f.gross_total = context->totals[TOTAL_GROSS];
    f.cost_total = context->totals[TOTAL_COST];
    f.show_discount = context->order_discount != 0 ? 1 : 0;
    f.value_decimals_switch = syskey_yes("OPCURECDEC", "00") ? 1 : 0;
    // Without a header the balances count as not shown, and the call succeeds without a balance
    // source.
    const bool balances_shown = context->header && context->header->credit_limit != NO_CREDIT_CHECK;
    if (balances_shown) {
        // Balances that were never saved cannot be shown as if they were 0.
        if (!balances_fn || balances_fn(context, &f.outstanding_balance, &f.sl_balance) != 0) return -1;
    }
    *figures = f;
    return 0;
}

void oi_order_figures_register() { opdet_set_order_figures(oi_order_figures); }
