// The deletion of an order from its header form.
#include "sales/order_entry/order_entry_internal.h"

bool opord_delete(opord_run&) {
    // not built yet
    return false;
}
