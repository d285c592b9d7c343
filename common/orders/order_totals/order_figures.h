// The figures of the order being entered that the alternative-currency
// display converts: the order totals of the order context, the switches of
// its number formats and the customer balances that the credit check
// saved.
#pragma once

struct order_entry_context;
struct alt_order_figures;

// The balances saved at the credit check of the order in context
// (outstanding balance and sales ledger balance); 0 when given, -1 when
// not. Registered by the credit check.
using oi_saved_balances_fn = int (*)(const order_entry_context* context, double* outstanding, double* sl_balance);
void oi_set_saved_balances(oi_saved_balances_fn fn);

// Fills figures from the totals of context (value, gross value, cost),
// whether the order discount is shown (the context's order-discount
// switch), whether amounts round to the currency decimals (OPCURECDEC YES)
// and the saved balances. 0 when filled; -1 without a context or totals,
// or when the header's balances are shown (credit limit other than -2)
// and no balance source is registered or it has none. errcode untouched.
int oi_order_figures(const order_entry_context* context, alt_order_figures* figures);

// Registers oi_order_figures as the figures of the alternative-currency
// display.
void oi_order_figures_register();
