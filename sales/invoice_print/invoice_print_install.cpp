// The print entries of the invoice run's unit table.
#include "sales/invoice_print/invoice_print.h"
#include "sales/invoice_print/invoice_print_state.h"
#include "sales/invoice_run/invoice_run_context.h"

namespace {

int choose_spool(invoice_run_context& ctx) { return invp_spool_route(ctx) ? 0 : 1; }

// The document's first page; an EDI document has its header row written.
int print_header(invoice_run_context& ctx) {
    invp_print_state& p = invp_print(ctx);
    p.edi_failed = 0;
    invp_doc_start(ctx);
    const int status = invp_edi_header_write(ctx);
    if (status < 0) p.edi_failed = status;
    return 0;
}

int print_line(invoice_run_context& ctx) {
    const int status = invp_line_print(ctx);
    if (status < 0 && !invp_print(ctx).edi_failed) invp_print(ctx).edi_failed = status;
    return 0;
}

// After the tail: the EDI totals. The failed status of any EDI row of the
// document, so that its transaction is aborted.
int edi_record(invoice_run_context& ctx) {
    invp_print_state& p = invp_print(ctx);
    if (p.edi_failed) return p.edi_failed;
    const int status = invp_edi_vat_totals(ctx);
    p.edi_written = 0;
    return status;
}

}  // namespace

void invp_invoice_print_install(invoice_units& units) {
    // The EDI tables are opened once by the start-up and closed at the end
    // of the call; the routing only reads the partner rows.
    units.edi_open = invp_edi_open;
    units.edi_close = invp_edi_close;
    units.choose_spool = choose_spool;
    units.bind_forms = invp_forms_bind;
    units.letter_total = invp_letter_total;
    units.edi_record = edi_record;
    units.close_forms = invp_forms_close;
    units.print_header = print_header;
    units.print_line = print_line;
    units.print_tail = invp_tail_print;
    units.close_spools = invp_spools_close;
    units.page_tail = invp_page_tail;
    units.charge_lines = invp_charge_lines;
}
