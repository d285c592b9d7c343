// The conversion of a standard order or quotation into a new order.
#include "sales/order_entry/order_entry_internal.h"

int opord_convert(opord_run&) {
    // not built yet
    return -1;
}
