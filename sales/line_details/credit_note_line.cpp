#include "common/order_records/order_records.h"
#include "common/order_stock/line_work.h"
#include "platform/base/globals.h"
#include "sales/line_details/line_details.h"
#include "sales/line_entry/line_step.h"

// not built yet
int opdet_credit_note_line(order_entry_context&, line_entry_work&, product_work&) {
    errcode = -1;
    return STEP_BACK_2;
}

// not built yet
int opdet_check_credited_order(order_entry_context&, line_entry_work&, product_work& product) {
    product.field = 2;
    errcode = -1;
    return 0;
}
