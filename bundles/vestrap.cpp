// Process entry of the vestrap bundle: the start-up hands everything to the
// screen runtime. The invoicing lock writes no run-log lines here.
#include "common/invoice_lock/invoice_lock.h"
#include "common/startup/startup.h"

int main(int argc, char** argv) {
    invlock_set_logging(false);
    return bundle_main(argc, argv);
}
