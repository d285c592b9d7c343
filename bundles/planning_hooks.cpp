// The planning services the bundles register (see planning_hooks.h).
#include "bundles/planning_hooks.h"

#include "planning/mrp_texts/mrp_texts.h"
#include "planning/orders_run/orders_run.h"
#include "planning/stock_roll/roll_enquiry.h"
#include "planning/stock_roll/roll_forecasts.h"
#include "planning/stock_roll/roll_select.h"
#include "planning/stock_roll/simple_roll.h"
#include "planning/trial_kit/trial_kit_enquiry.h"
#include "platform/base/messages.h"
#include "platform/db/company.h"
#include "purchasing/goods_receipt/goods_receipt.h"
#include "purchasing/line_details/line_details.h"
#include "purchasing/line_entry/line_entry.h"
#include "sales/line_details/line_details.h"
#include "stock/goods_in/goods_in.h"

namespace {

// The planning notes of a purchase order line: kept from order entry's
// line details, only shown from the enquiries that open an order.
void po_line_notes(const char* line_key) {
    const bool entry = msg_application() == "po/po_entry";
    mr_text_entry(entry ? 0 : MR_TEXT_VIEW, MR_TEXT_PO_LINE, line_key);
}

// The note goes with its purchase order line; a note that cannot be
// erased fails the line's deletion.
int po_line_notes_delete(const char* line_key) {
    char directory[512] = {};
    buildpath(directory, "MRFILESDD", "");
    return mr_text_delete(directory, line_key, "P") == 0 ? 1 : 0;
}

}  // namespace

// Goods in (F7), goods receipt (F8 on a receipt line) and the sales line
// details (F8) open the stock roll of the installed planning version; the
// line details' F4 the trial kit of the line's product.
void planning_hooks() {
    // The roll-on enquiry of planning version "1" (with the loaders of
    // forecasts and recommendations it calls last) and the simple roll of
    // the others.
    mr_stock_roll_set_rolls({mr_stock_roll, mr_stock_roll_simple});
    mr_roll_set_later_loaders({mr_roll_load_forecast, mr_roll_load_mrp});
    // Key 11 of the roll raises the chosen recommendation in direct mode.
    mr_roll_set_orders_run({mr_orders_run, mr_order_message});
    grn_set_future_stock(mr_stock_roll_select);
    porecp_set_stock_roll([](const char* stock_key) { mr_stock_roll_select("po", "purchase_receipts", stock_key); });
    opdet_set_stock_enquiries(trial_kit_enquiry, mr_stock_roll_select);
    // The planning notes of purchase order lines (F3 of the line details,
    // F5 of the enquiry), erased with the line.
    poord_set_mrp_text_entry(po_line_notes);
    poline_later_hooks later = poline_later();
    later.mr_texts_delete = po_line_notes_delete;
    poline_set_later_hooks(later);
}
