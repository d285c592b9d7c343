// The kind of a row, its product and service steps.
#include "sales/line_product/line_product.h"

#include "common/order_records/order_records.h"
#include "common/order_stock/line_work.h"
#include "platform/base/globals.h"
#include "sales/line_entry/line_step.h"

int opdet_check_line_type(order_entry_context&, line_entry_work&, product_work&, int) {
    errcode = -1;
    return LINE_KIND_REFUSED;  // not built yet
}
int opdet_check_project_code(line_entry_work&) {
    errcode = -1;
    return 0;  // not built yet
}
int opdet_validate_line(order_entry_context&, line_entry_work&, product_work&) {
    errcode = -1;
    return STEP_BACK_2;  // not built yet
}
int opdet_stock_product_step(order_entry_context&, line_entry_work&, product_work&) {
    errcode = -1;
    return 0;  // not built yet
}
int opdet_service_first_step(order_entry_context&, line_entry_work&, product_work&) {
    errcode = -1;
    return STEP_BACK_2;  // not built yet
}
int opdet_service_product_step(order_entry_context&, line_entry_work&, product_work&) {
    errcode = -1;
    return 0;  // not built yet
}
int opdet_product_defaults(order_entry_context&, line_entry_work&, product_work&) {
    errcode = -1;
    return 0;  // not built yet
}
int opdet_check_order_qty(order_entry_context&, line_entry_work&, product_work&) {
    errcode = -1;
    return 0;  // not built yet
}
int opdet_check_invoice_qty(order_entry_context&, line_entry_work&, product_work&) {
    errcode = -1;
    return 0;  // not built yet
}
void opdet_back_indicator(order_entry_context&, line_entry_work&, product_work&) {
    errcode = -1;  // not built yet
}
void opdet_qty_fields(int&, order_entry_context&, line_entry_work&, int, int, int) {
    errcode = -1;  // not built yet
}
void opdet_clear_line_values(opdet_row&) {
    errcode = -1;  // not built yet
}
int opdet_comment_first_step(order_entry_context&, line_entry_work&, product_work&) {
    errcode = -1;
    return STEP_BACK_2;  // not built yet
}
