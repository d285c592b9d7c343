#include "common/order_records/order_records.h"
#include "common/order_stock/line_work.h"
#include "platform/base/globals.h"
#include "sales/line_details/line_details.h"
#include "sales/line_entry/line_step.h"

// not built yet
int opcomp_compare_line(order_entry_context&, line_entry_work&, product_work&) {
    errcode = -1;
    return 1;
}

// not built yet
void opcomp_negate_quantities(opdet_row&) {}

// not built yet
int opcomp_code_browse(order_entry_context&, line_entry_work&, int) { return 0; }

// not built yet
int opcomp_check_codes(order_entry_context&, line_entry_work&, int) { return 1; }

// not built yet
int opcomp_check_discount(order_entry_context&, line_entry_work&) { return 0; }

// not built yet
void opcomp_discount_text(order_entry_context&, line_entry_work&) {}
