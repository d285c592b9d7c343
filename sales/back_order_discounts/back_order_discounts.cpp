// The discount moves of the back-order run.
#include "sales/back_order_discounts/back_order_discounts.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

int opback_line_discounts(opdet_row&, const char*, const slcust_row*, double, double, int, int, int, int, int, double,
                          bool, char* last_key) {
    if (last_key) *last_key = '\0';
    errcode = DBI_ERROR;  // not built yet
    return -1;
}

int opback_disc_amount_split(cgrepos_row&, const opdet_row&, double, double, int, double*, bool) {
    errcode = DBI_ERROR;  // not built yet
    return -1;
}

int opback_disc_percent_split(cgrepos_row&, const opdet_row&, double*, double, double, int, double*, bool) {
    errcode = DBI_ERROR;  // not built yet
    return -1;
}

int opback_foc_line_move(cgrepos_row&, int, int, int, int, int, const slcust_row*, const opdet_row&, const char*,
                         char*) {
    errcode = DBI_ERROR;  // not built yet
    return -1;
}

int opback_foc_order_move(cgrepos_row&, int, int, int, int, int, const slcust_row*, const char*, const char*, char*) {
    errcode = DBI_ERROR;  // not built yet
    return -1;
}

double opback_order_discounts(double, double, const char*, const char*, int, int, int, int, int, const slcust_row*) {
    errcode = DBI_ERROR;  // not built yet
    return 0;
}

double opback_move_discounts(const char*, cgrepos_row&, bool, const char*, const char*) {
    errcode = DBI_ERROR;  // not built yet
    return 0;
}

int opback_scheme_lines(const char*, const char*, double, bool, bool) {
    errcode = DBI_ERROR;  // not built yet
    return -1;
}

namespace {
cg_charge_calc_fn charge_calculation = nullptr;
}

void opback_set_charge_calculation(cg_charge_calc_fn fn) { charge_calculation = fn; }

double opback_recalc_discounts(const char*, const char*, const slcust_row*, int, const char*, int, bool* ok) {
    if (ok) *ok = false;
    errcode = DBI_ERROR;  // not built yet
    return 0;
}
