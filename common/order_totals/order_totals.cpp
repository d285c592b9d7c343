#include "common/order_totals/order_totals.h"

#include "platform/base/globals.h"

// not built yet
double oi_break_value(const opdscnt_row&, double) { return 0; }
// not built yet
double oi_margin_pct(const order_totals&, int) { return 0; }
// not built yet
int oi_quantity_break_reprice(order_totals&, const ophead_row&, int, int, int, int) { errcode = -1; return -1; }
// not built yet
double oi_order_discount_proposal(const ophead_row&, int, double, int, int* found) { if (found) *found = 0; errcode = -1; return 0; }
// not built yet
int oi_order_discount(order_totals&, ophead_row&, int, int, int, const char*, const char*) { errcode = -1; return 0; }
// not built yet
int oi_calc_order_totals(order_entry_context&, order_totals&, const char*, int, int*, int*, int*, double*) { errcode = -1; return 0; }
// not built yet
int oi_line_price_lookup(order_entry_context&, opdet_row&, int) { errcode = -1; return 0; }
