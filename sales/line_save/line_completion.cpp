// Completion of an order line: values, totals, header status and the stock
// side of an amended product line.
#include "sales/line_save/line_save.h"

#include "common/order_records/order_records.h"
#include "common/order_stock/line_work.h"
#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "sales/line_entry/line_step.h"

int opdet_finish_line(order_entry_context&, line_entry_work&, product_work&) {
    // not built yet
    errcode = DBI_ERROR;
    return STEP_BACK_TO_DETAILS;
}

int opdet_complete_order_line(order_entry_context&, line_entry_work&, product_work&) {
    // not built yet
    errcode = DBI_ERROR;
    return STEP_BACK_TO_DETAILS;
}

void opdet_line_values(order_entry_context&, line_entry_work&, product_work&) {
    // not built yet
}

void opdet_line_totals(order_entry_context&, line_entry_work&, int) {
    // not built yet
}

int opdet_price_changed(order_entry_context&, line_entry_work&, product_work&) {
    // not built yet
    return 0;
}

bool opdet_is_minus_zero(const char*) {
    // not built yet
    return false;
}

bool opdet_service_cost(opdet_row&, const char*, int) {
    // not built yet
    return false;
}
