// The earlier order-input stock and customer services.
#include "common/order_input/order_input_plus.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

// not built yet
int opplus_stock_decimals(const stock_row*, const char*, char*, char*) { return 0; }
// not built yet
int opplus_product_browse(int, stock_row*, opdet_row*, int, char*) { return 1; }
// not built yet
int opplus_pick_lists_mark(const char*, const char*) { return errcode = DBI_ERROR; }
// not built yet
int opplus_pick_read_next(int, char*) { return errcode = DBI_ERROR; }
// not built yet
int opplus_customer_order_value(const char*, int*, slcust_row*, const ophead_row*, int*, double, double) {
    return errcode = DBI_ERROR;
}
// not built yet
int opplus_customer_order_value_signed(const ophead_row*, slcust_row*, const char*, int*, int, int*, double, double) {
    return errcode = DBI_ERROR;
}
// not built yet
int opplus_customer_entry(int* result, ophead_row*, int, int, slcust_row*, int, const char*, int* not_chosen) {
    *result = -1;
    *not_chosen = 1;
    return errcode = DBI_ERROR;
}
// not built yet
int opplus_credit_display(const char*, int*, const ophead_row*, slcust_row*, double, int* stop, double*, int, int*,
                          char*, long*, long, char*, char*, char*, const char*, int, double, slitem_row*,
                          const char*) {
    *stop = -1;
    return errcode = DBI_ERROR;
}
// not built yet
int opplus_allocate_line(char, stock_row*, opdet_row*, double) { return 1; }
// not built yet
int opplus_line_allocate(opdet_row*, stock_row*, char, char*, const char*, char*, const char*, int, int, int*, long,
                         long, int* back_order, double*) {
    *back_order = 1;
    return errcode = DBI_ERROR;
}
// not built yet
void opplus_stock_error(int) {}
// not built yet
void opplus_system_error(int) {}
// not built yet
void opplus_convert_to_forward(stock_row*, ophead_row*, opdet_row*, const char*, char*, const char*, char*, int, int,
                               int, int, int*) {}
// not built yet
void opplus_convert_from_forward(stock_row*, opdet_row*, const char*, char*, char*, const char*, char*, const char*,
                                 int, int, int* count, int*, int, int, double*) {
    *count = 0;
}
// not built yet
void opplus_alternatives(stock_row*, opdet_row*, char*, const char*, char*, char*, int, int*, int, int* result) {
    *result = -1;
}
// not built yet
void opplus_supersession(stock_row*, opdet_row*, char*, const char*, char*, char*, const char*, int, long*, long*,
                         int*, int) {}
// not built yet
void opplus_negative_alloc_fix(stock_row*) {}
