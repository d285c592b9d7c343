// The process's invoice run context, its clearing, and the table of the
// units that the order loop calls across folders.
#include "sales/invoice_run/invoice_run_context.h"

invoice_run_context& invp_context() {
    static invoice_run_context ctx;
    return ctx;
}

void invp_context_clear(invoice_run_context& ctx) {
    const invoice_units units = ctx.units;
    ctx = invoice_run_context{};
    ctx.units = units;
}

void invoice_units_install(invoice_units& units) {
    // The units of the document, ledger, details and print folders are
    // added here as they are built; an entry left empty is passed by.
    (void)units;
}
