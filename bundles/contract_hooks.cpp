#include "bundles/contract_hooks.h"

#include "common/purchasing/contracts/contract_browses.h"
#include "common/purchasing/contracts/contract_entry.h"
#include "common/purchasing/contracts/contract_header_view.h"
#include "common/purchasing/contracts/contract_orders.h"
#include "purchasing/contracts/contract_line_browse.h"
#include "purchasing/contracts/contract_line_copy.h"
#include "purchasing/contracts/contract_line_entry.h"
#include "purchasing/contracts/contract_print.h"
#include "purchasing/goods_receipt/goods_receipt.h"
#include "purchasing/line_entry/line_entry.h"
#include "purchasing/order_browses/order_browses.h"
#include "purchasing/order_entry/po_entry.h"
#include "purchasing/order_locations/order_locations.h"
#include "purchasing/order_locations/side_records.h"
#include "purchasing/schedule_action/schedule_action.h"
#include "purchasing/schedule_action/schedule_dates.h"
#include "records/catalogue/catalogue.h"

namespace {

// The purchase orders a contract's cross reference may name.
int contract_cross_reference_orders(char* number) {
    const int handle = FileOpen(48, 3);
    if (handle < 0) return 1;
    return po_browse_orders(number, handle, "", "");
}

}  // namespace

void contract_hooks() {
    // The date lines of blanket schedules and the schedule action.
    posched_line_services schedules = posched_line_services_now();
    schedules.date_lines = posched_date_lines_service;
    schedules.schedule_action = posched_action_service;
    posched_set_line_services(schedules);
    poline_later_hooks lines = poline_later();
    lines.contract_actuals_update = contract_po_line_actuals;
    lines.contract_lists_item = contract_lists_item;
    poline_set_later_hooks(lines);
    poord_set_contract_product(contract_product_prefill);
    // A new order line on a contract order is ordered against the line
    // the clerk chooses; an existing one keeps its link.
    poord_set_contract_line(contract_po_line);
    porecp_set_contract_check(contract_receipt_allowed);
    porecp_set_contract_update(contract_receipt_actuals);
    // The lines of posched_entry: their list and detail, and a copied
    // contract takes its lines.
    posched_line_services contract_lines = posched_line_services_now();
    contract_lines.lines_entry = contract_lines_entry;
    contract_lines.print_offer = contract_print_offer;
    contract_lines.lines_copy = contract_lines_copy_hook;
    contract_lines.location_default = posched_location_default;
    posched_set_line_services(contract_lines);
    posched_set_date_lines_entry(contract_date_lines_entry);
    contract_set_order_browse(contract_cross_reference_orders);
    posched_header_browses header_browses;
    header_browses.location = po_browse_locations;
    header_browses.cross_reference = cross_reference_browse;
    posched_set_header_browses(header_browses);
}

void contract_po_switches(poord_switch_hooks& switches) { switches.contract_screen = contract_order_field; }
