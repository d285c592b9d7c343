// Advance payment allocation of sales orders.
#include "sales/order_advances/order_advances.h"

#include "platform/base/globals.h"
#include "tables/sales_orders.h"

namespace {
double g_allocated = 0;  // the total of the last successful allocation
}  // namespace

int opord_advance_check(const char*, const ophead_row&, double) {
    // not built yet
    errcode = -1;
    return 0;
}

int opord_advance_alloc(const char*, const char*, double, double) {
    // not built yet
    errcode = -1;
    return 0;
}

int opord_advance_load(const char*, const char*, bool, double, opadv_set& set) {
    // not built yet
    set = {};
    errcode = -1;
    return 0;
}

double opord_advance_amount() { return g_allocated; }
