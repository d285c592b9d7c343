#include "common/alt_currency/order_alt_currency.h"

#include "platform/base/globals.h"

// not built yet
void opdet_set_order_figures(opdet_order_figures_fn) {}
// not built yet
int opdet_alt_currency_rate(const order_entry_context*, char* currency) { if (currency) currency[0] = 0; errcode = -1; return -1; }
// not built yet
void opdet_alt_currency_totals(const order_entry_context*, int) { errcode = -1; }
// not built yet
void opdet_alt_currency_line(const order_entry_context*, const alt_line_texts&) { errcode = -1; }
// not built yet
void opdet_saved_line_state(int, const char*, const char*, const char*) {}
// not built yet
bool opdet_saved_line_fetch(char* a, char* b, char* c) { a[0] = b[0] = c[0] = 0; return false; }
// not built yet
double opdet_to_base_currency(double amount, const order_entry_context*) { errcode = -1; return amount; }
