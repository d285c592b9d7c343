/*
 * Both calls set errcode to -1 and return 0, leaving the queue row and its extension as passed, so
 * only errcode tells this 0 from a quantity.
 */
#include "common/stock_receipt/stock_receipt.h"

#include "platform/base/globals.h"

int fifo_queue_write(const char*, char, int, const stock_row&, stque_row&, stque_x&, const char*, const char*, int,
                     const char*) {
    // not built yet
    errcode = -1;
    return 0;
}

double fifo_pallet_layers(const char*, char, int, const stock_row&, stque_row&, stque_x&, const char*, const char*,
                          const char*, const char*, const char*, int, const char*) {
    // not built yet
    errcode = -1;
    return 0;
}
