// The conversion of a standard order or quotation into a new order.
#include "common/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "sales/order_entry/order_entry_internal.h"

int opord_convert(opord_run&) {
    // not built yet
    return -1;
}

int opord_convert_accounts(int, int, ophead_row&, const slcust_row&, const order_currency&) {
    // not built yet
    errcode = -1;
    return 0;
}

opord_next opord_finish_converted(opord_run& r) {
    // not built yet
    r.o.converted = false;
    opord_release(r);
    return opord_next::number;
}
