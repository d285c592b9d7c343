// Process entry of the vestrap bundle: the start-up hands everything to the
// screen runtime. The invoicing lock writes no run-log lines here, and the
// despatch and ship notes its programs print carry no size by colour grids.
#include "common/invoice_lock/invoice_lock.h"
#include "common/startup/startup.h"
#include "sales/despatch_print/despatch_print.h"

int main(int argc, char** argv) {
    invlock_set_logging(false);
    opdprint_set_grids(false);
    return bundle_main(argc, argv);
}
