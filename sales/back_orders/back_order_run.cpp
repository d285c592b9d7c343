// The back-order run: the unfulfilled part of a sales order moved onto a
// back order numbered from the original, or cancelled.
#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "sales/back_orders/back_orders.h"

// not built yet
int opback_create(ophead_row*, int, int, int, int, double* back_value, int, opheadl_row*, int, int, char* new_number,
                  int, const char**, const ophead_x*, int, int, int, char*) {
    if (back_value) *back_value = 0;
    if (new_number) new_number[0] = 0;
    errcode = DBI_ERROR;
    return 0;
}
