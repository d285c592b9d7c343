// The planning services the bundles register (see planning_hooks.h).
#include "bundles/planning_hooks.h"

#include "planning/stock_roll/roll_select.h"
#include "purchasing/goods_receipt/goods_receipt.h"
#include "sales/line_details/line_details.h"
#include "stock/goods_in/goods_in.h"

// Goods in (F7), goods receipt (F8 on a receipt line) and the sales line
// details (F8) open the stock roll of the installed planning version.
// The line details have no trial kit enquiry yet.
void planning_hooks() {
    grn_set_future_stock(mr_stock_roll_select);
    porecp_set_stock_roll([](const char* stock_key) { mr_stock_roll_select("po", "purchase_receipts", stock_key); });
    opdet_set_stock_enquiries(nullptr, mr_stock_roll_select);
}
