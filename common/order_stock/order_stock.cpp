#include "common/order_stock/order_stock.h"

#include "common/order_records/order_records.h"
#include "common/order_stock/line_work.h"
#include "platform/base/globals.h"
#include "platform/db/dbi.h"

// not built yet
void oi_line_stock_allocate(opdet_row&, stock_row&, const char*, const char*, int, int, int, int*, int, int, int*,
                            double*, int) {
    errcode = DBI_ERROR;
}

// not built yet
int oi_allocation_rule(const char*, stock_row&, opdet_row&, double, int) {
    errcode = DBI_ERROR;
    return 1;
}

// not built yet
void oi_line_queue_allocate(opdet_row&, const stock_row&, const char*, int, int, int, double, double, const char*,
                            const char*, const char*) {
    errcode = DBI_ERROR;
}

// not built yet
int oi_reverse_line(order_entry_context&, line_entry_work&, product_work&, int) {
    errcode = DBI_ERROR;
    return OI_REVERSE_REFUSED;
}

// not built yet
int oi_line_stock_quantities(order_entry_context&, line_entry_work&, product_work&) {
    errcode = DBI_ERROR;
    return 0;
}

// not built yet
void oi_correct_neg_alloc(stock_row&) {}

// not built yet
int oi_stock_return_choice(double, int, char, int, int, const stock_row&) { return 0; }

// not built yet
int oi_relock_order_line(order_entry_context&, line_entry_work&) {
    errcode = DBI_ERROR;
    return 0;
}
