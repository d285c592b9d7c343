#include "sales/line_screen/line_steps.h"

#include "platform/base/globals.h"
#include "sales/line_entry/line_step.h"

int opdet_service_details(order_entry_context&, line_entry_work&, product_work&) {
    errcode = -1;
    return STEP_BACK_2;  // not built yet
}
int opdet_step_end(order_entry_context&, line_entry_work&, product_work&) { return STEP_FINISHED; }
int opdet_step_next(order_entry_context&, line_entry_work&, product_work&) { return STEP_NEXT; }
int opdet_comment_entry(order_entry_context&, line_entry_work&, product_work&) {
    errcode = -1;
    return STEP_BACK_2;  // not built yet
}
