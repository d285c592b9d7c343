// The listing of an order on a spool file of the program.
#include "purchasing/line_entry/line_entry.h"
#include "purchasing/order_entry/po_entry_internal.h"

int poord_order_print(poord_run&) {
    return 0;  // not built yet
}
