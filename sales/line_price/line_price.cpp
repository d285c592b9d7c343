#include "sales/line_price/line_price.h"

#include "common/order_records/order_records.h"
#include "common/order_stock/line_work.h"
#include "platform/base/globals.h"
#include "sales/line_entry/line_step.h"

// not built yet
int opdet_price_step(order_entry_context&, line_entry_work&, product_work&) { errcode = -1; return STEP_BACK; }
// not built yet
int opdet_accept_price(order_entry_context&, line_entry_work&, product_work&) { errcode = -1; return STEP_BACK; }
// not built yet
int opdet_price_save_step(order_entry_context&, line_entry_work&, product_work&) { errcode = -1; return STEP_BACK_2; }
// not built yet
int opdet_price_line(order_entry_context&, line_entry_work&, product_work&, int) { errcode = -1; return 0; }
// not built yet
int opdet_check_line_unit(order_entry_context&, line_entry_work&, product_work&, int) { errcode = -1; return 0; }
// not built yet
int opdet_price_entry(order_entry_context&, line_entry_work&, product_work&) { errcode = -1; return STEP_BACK_2; }
// not built yet
int opdet_details_page2(order_entry_context&, line_entry_work&, product_work&) { errcode = -1; return STEP_BACK_2; }
