// The despatch and ship notes' services, filled part by part (see
// despatch_note_services.h).
#include "bundles/despatch_note_services.h"

#include <string>

#include "common/tax/ec_trade/ec_records.h"
#include "platform/base/strings.h"
#include "sales/despatch_layout/despatch_layout.h"
#include "sales/order_lots/lot_maintenance.h"
#include "tables/sales_orders.h"

namespace {

// One function-local static serves the whole run, created empty on first use. Each filler below
// sets only its own member before registering the block, so a second call adds to what the first
// one put there, in either order.
dl_services& shared() {
    static dl_services services{};
    return services;
}

bool order_ec_fields(const ophead_row* header, std::string* our_state, std::string* our_regno,
                     std::string* client_state, std::string* client_regno) {
    // Without a header there is no order to look up, and the four strings stay as the caller left
    // them.
    if (!header) return false;
    return ec_print_head_fields(std::string(rtrim(field_text(header->order_number))).c_str(), our_state, our_regno,
                                client_state, client_regno);
}

}  // namespace

void despatch_note_lots() {
    shared().lot_rows = lot_print_rows;
    dl_set_services(&shared());
}

void despatch_note_ec_fields() {
    shared().ec_fields = order_ec_fields;
    dl_set_services(&shared());
}
