// Start-up of one bundle, compiled once per bundle with VESTRA_BUNDLE set
// to its code (vestrap, vestrad, vestras): its own version record and its
// data handed to the screen runtime.
#include "common/startup/startup.h"

#include "common/alt_currency/order_alt_currency.h"
#include "common/back_to_back/b2b_links.h"
#include "common/issue_reservations/issue_reservations.h"
#include "common/order_input/customer_balance.h"
#include "common/order_tax/tax_details.h"
#include "common/order_totals/order_figures.h"
#include "common/receipt_helpers/receipt_helpers.h"

#define VESTRA_JOIN2(a, b) a##b
#define VESTRA_JOIN(a, b) VESTRA_JOIN2(a, b)
#define BUNDLE_DATA(suffix) VESTRA_JOIN(VESTRA_BUNDLE, suffix)

const version_record* module_version_record() { return &BUNDLE_DATA(_version); }

namespace {
const runtime_callback callbacks[runtime_callback_slots] = {module_version_record, nullptr, nullptr, nullptr};
}  // namespace

int bundle_main(int argc, char** argv) {
    // The allocation takes project reservations through the routines.
    fifo_resv_services_register();
    // The line's tax-details screen hands its VAT texts to line entry's keeper,
    // which the F14 line display in the alternative currency reads.
    tax_set_saved_line_state(opdet_saved_line_state);
    // The F14 order display converts the order's totals and the balances
    // the credit check showed.
    oi_order_figures_register();
    oi_set_saved_balances(oi_credit_saved_balances);
    // A goods receipt marks the back-to-back link of the sales line received.
    b2b_set_link_writer(b2b_link_write);
    tmain(argc, argv, BUNDLE_DATA(_identity), callbacks, BUNDLE_DATA(_programs), BUNDLE_DATA(_unlisted));
    return 0;
}
