#include "bundles/contract_hooks.h"

#include "common/purchasing/contracts/contract_entry.h"
#include "common/purchasing/contracts/contract_orders.h"
#include "purchasing/goods_receipt/goods_receipt.h"
#include "purchasing/line_entry/line_entry.h"
#include "purchasing/order_entry/po_entry.h"
#include "purchasing/order_locations/side_records.h"
#include "purchasing/schedule_action/schedule_action.h"

namespace {

// The schedule entry holds the schedule in slot 0 of posched.m.
int schedule_date_lines(const char* form, contract_header& header, bool enquiry, bool, bool amend, const char* user,
                        contract_header_terms& terms, const char* po_type) {
    return posched_date_lines(form, header, enquiry, amend, user, 0, terms, po_type);
}

int schedule_action(const char* user, contract_header& header, contract_header_terms& terms, const char* po_type) {
    posched_action(user, header, "", 0, terms, po_type);
    return 1;
}

}  // namespace

void contract_hooks() {
    posched_line_services schedule_services = posched_line_services_registered();
    schedule_services.date_lines = schedule_date_lines;
    schedule_services.schedule_action = schedule_action;
    posched_set_line_services(schedule_services);
    poline_later_hooks lines = poline_later();
    lines.contract_actuals_update = contract_po_line_actuals;
    lines.contract_lists_item = contract_lists_item;
    poline_set_later_hooks(lines);
    poord_set_contract_product(contract_product_prefill);
    porecp_set_contract_check(contract_receipt_allowed);
    porecp_set_contract_update(contract_receipt_actuals);
}

void contract_po_switches(poord_switch_hooks& switches) { switches.contract_screen = contract_order_field; }
