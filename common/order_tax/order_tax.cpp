/*
 * Both routines set errcode to DBI_ERROR; the line version first resets its output to default
 * values, while the order version leaves its arguments untouched.
 */
#include "common/order_tax/order_tax.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

// not built yet
void order_tax_calc(double*, double, double, opdet_row*, int, opdetl_row*, const opheadl_row*, opdet_x*) {
    errcode = DBI_ERROR;
}

// not built yet
void line_tax_calc(line_tax_amounts& out, const ophead_row&, opdet_row&, double, int, const line_tax_flags&,
                   const opheadl_row*, opdetl_row*, const opdet_x*) {
    out = line_tax_amounts{};
    errcode = DBI_ERROR;
}
