// Process entry of the vestrap bundle: the start-up hands everything to the
// screen runtime. The invoicing lock writes no run-log lines here, and the
// despatch and ship notes its programs print carry no size by colour grids
// and print serial numbers that follow one another under the serial mask
// as ranges. Purchase order entry prints an order at once through the print
// program, and takes its on-order changes from goods receipt, which hands
// a released back-to-back sales order to despatch confirmation.
#include "common/invoice_lock/invoice_lock.h"
#include "common/startup/startup.h"
#include "purchasing/goods_receipt/goods_receipt.h"
#include "purchasing/line_entry/line_entry.h"
#include "purchasing/order_entry/po_entry.h"
#include "purchasing/print_run/print_run.h"
#include "sales/despatch/despatch.h"
#include "sales/despatch_print/despatch_print.h"
#include "sales/document_print/serial_ranges.h"

int main(int argc, char** argv) {
    invlock_set_logging(false);
    opdprint_set_grids(false);
    opdprint_set_serial_follows([](const char* first, const char* next) {
        return op_serial_is_successor(first, next) != 0;
    });
    poord_set_instant_print(poprint_instant);
    poline_set_onorder_update(porecp_entry_onorder_update);
    porecp_set_despatch([](const char* mode, const char* order) { return opdent_run(mode, order); });
    return bundle_main(argc, argv);
}
