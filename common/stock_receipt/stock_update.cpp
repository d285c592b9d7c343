/*
 * The stock update reports failure in three ways at once: errcode, the return value and, when the
 * caller passes one, error_flag. The cost calls keep no state, and fifo_cost_update_wanted answers
 * 1 for any input.
 */
#include "common/stock_receipt/stock_receipt.h"

#include "platform/base/globals.h"

int fifo_stock_update(char, int, stock_row&, double, int, const char*, int, const stque_row&, const char*,
                      int* error_flag, stock_x*, const char*) {
    // not built yet
    if (error_flag) *error_flag = 1;
    errcode = -1;
    return -1;
}

void fifo_stock_cost_update(stock_row&, double, char, const char*) {
    // not built yet
}

int fifo_cost_update_wanted(char, const char*) {
    // not built yet
    return 1;
}

void fifo_cost_update_reset() {}
