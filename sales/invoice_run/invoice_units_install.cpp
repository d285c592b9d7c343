// The process's invoice run context, its clearing, and the table of the
// units that the order loop calls across folders.
#include "sales/invoice_run/invoice_run_context.h"
#include "sales/invoice_run/invoice_engine.h"

#include "sales/invoice_details/invoice_details.h"
#include "sales/invoice_document/invoice_document.h"
#include "sales/invoice_ledger/invoice_ledger.h"
#include "sales/invoice_print/invoice_print.h"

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
    // An entry no folder fills is a step not in use: the loop passes it by.
    invp_invoice_document_install(units);
    invp_invoice_ledger_install(units);
    invp_invoice_details_install(units);
    invp_invoice_print_install(units);
    units.discount_lines = [](invoice_run_context&) {
        invp_discount_lines();
        return 0;
    };
}
