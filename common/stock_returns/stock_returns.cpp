/*
 * Each call reports DBI_ERROR through errcode and leaves the rows and output pointers it is given
 * untouched. The calls that return a quantity give 0 beside it, so a caller must look at errcode
 * to tell failure from nothing returned; the int calls return the status itself.
 */
#include "common/stock_returns/stock_returns.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

// not built yet
double fifo_return_to_layers(char, const char*, const char*, const char*, const char*, const char*, stque_row&,
                             stock_row&, int, const char*, const char*, double, int, int*, stock_x*) {
    errcode = DBI_ERROR;
    return 0;
}

// not built yet
double fifo_return_apply(int, int, char, const char*, stock_row&, int, const char*, const char*, const char*,
                         const char*, const char*, int, int, double, int*, stock_x*, stque_row*) {
    errcode = DBI_ERROR;
    return 0;
}

// not built yet
int fifo_return_memo_update(int, char, const char*, const char*, double, int) { return errcode = DBI_ERROR; }

// not built yet
int fifo_return_collect_order(int, const char*, const stock_row&, int, double*, int*, int) {
    return errcode = DBI_ERROR;
}

// not built yet
int fifo_return_collect_line(int, int, const char*, double*, int*, int) { return errcode = DBI_ERROR; }
