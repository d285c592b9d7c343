#include "common/forward_orders/forward_orders.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

int oi_convert_to_forward(stock_row&, ophead_row&, opdet_row&, const char*, int, int, int, int, int, int, opdetl_row*,
                          opheadl_row*) {
    return -1;  // not built yet
}
int oi_update_order_stock(stock_row&, opdet_row&, const char*, char*, const char*, order_handles&, int*,
                          order_decimal_formats*, int, int, double*, int, opdetl_row*) {
    return -1;  // not built yet
}
int oi_pick_records_cancel(const char*, const char*) {
    errcode = DBI_ERROR;  // not built yet
    return DBI_ERROR;
}
void oi_pick_record_next_locked(int, void*) { errcode = DBI_ERROR; }  // not built yet
void oi_set_bundle_release(oi_bundle_release_fn) {}  // not built yet
