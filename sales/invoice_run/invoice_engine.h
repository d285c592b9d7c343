// The print-and-post engine of invoicing: one call invoices the selected
// orders of an invoice run, or one order at once for direct invoice entry
// ("INSTANT"). Start-up (options, tables, work tables, the order list),
// the order loop (one transaction per order) and the end of the run (the
// sales-ledger posting, the lock, the totals, the print tails and the
// spools). The document steps are the units of ctx.units.
#pragma once
struct invoice_run_context;

// The engine's results.
constexpr int OPINV_DONE = 0;      // processed (also when nothing was found)
constexpr int OPINV_REFUSED = -1;  // the start-up refused
constexpr int OPINV_BATCH = 1;     // the batch table is locked or cannot be made

// The engine entry. In a run: batch "SI" + four digits, document_date the
// despatch cut-off, mode the invoice date, selection the path of the
// selection work file, credit_note_rate 0, ophead_handle -1. Instant:
// batch the OPIBATCH batch, document_date the invoice date, mode
// "INSTANT", selection the order number, the caller's rate and ophead.m
// handle. run_option beginning 'R' invoices only orders whose number
// begins "CR"; vat_protocol_option "NO_VPN" switches the VAT protocol
// numbers off. Ends the program itself on the fatal ends (non-zero status,
// after aborting the order's transaction, releasing the lock, closing the
// spools and disconnecting the sales-tax library).
int opinv_print_post(const char* batch, const char* document_date, const char* mode, const char* selection,
                     double credit_note_rate, int ophead_handle, const char* run_option,
                     const char* vat_protocol_option);

// ---------------------------------------------------------------- later work

// Services of the units above the engine (consolidation, schedules, letters,
// assets, Intrastat, automatic credit notes), which the invoice run program
// puts in place at its start (opinv_later_services_built). An entry left
// null is not in use: the engine passes its step by (consolidation and
// scheduled orders write a run-log line once that they are not available).
struct opinv_later_services {
    // Consolidates the selected orders before the order list is built
    // (inside the engine's transaction); 0 done.
    int (*consolidate)(invoice_run_context& ctx) = nullptr;
    // Updates the schedule of the invoiced order; -1 done, else an error.
    int (*schedule_update)(invoice_run_context& ctx) = nullptr;
    // Brings the originating order of the invoiced order up to date.
    int (*original_orders)(invoice_run_context& ctx) = nullptr;
    // Instant mode, fixed-asset integration: 0 when the order's asset
    // templates pass.
    int (*asset_templates)(invoice_run_context& ctx) = nullptr;
    // Letters of bills of exchange of the document.
    int (*letters)(invoice_run_context& ctx) = nullptr;
    // The bank charges its letters will bear, added to the order as lines
    // before the document is valued; -1 when a line could not be written.
    int (*letter_charges)(invoice_run_context& ctx) = nullptr;
    // Prints the letters of the run at its end.
    void (*letters_spool)(invoice_run_context& ctx) = nullptr;
    // Opens the Intrastat table (IS_INSTAL "YES"); 0 when open.
    int (*intrastat_open)(invoice_run_context& ctx) = nullptr;
    // A credit note of an order awaiting invoicing raises its automatic
    // credit note with the negated document value (DA0611).
    void (*auto_credit_note)(invoice_run_context& ctx, double value) = nullptr;
    // Prepares the automatic credit notes of a run (after the start-up),
    // and finishes them and drops their work table at the end.
    void (*auto_credit_begin)(invoice_run_context& ctx) = nullptr;
    void (*auto_credit_end)(invoice_run_context& ctx) = nullptr;
};
// Registers the services (null: none). Kept by address.
void opinv_set_later_services(const opinv_later_services* services);
// The services of this build's units, as the invoice run program puts
// them in place at its start.
const opinv_later_services* opinv_later_services_built();

// ---------------------------------------------------------------- engine services

// -1 when a reference range cannot supply a number for every document of
// the run (ctx.invoice_count, ctx.credit_count; one document of the
// order's kind in instant mode), else 0. Sets inv_range_code and
// crn_range_code from cestype.m.
int invp_refno_ranges_check(invoice_run_context& ctx);

// The per-document work records of the distribution.
void invp_ec_slots_reset(invoice_run_context& ctx);
void invp_project_row_reset(invoice_run_context& ctx);
void invp_asset_row_reset(invoice_run_context& ctx);

// The fatal end of a customer row that cannot be read for a reason other
// than missing or locked: "customer_error" with the order's customer and
// the status. Does not return.
[[noreturn]] void invp_customer_error();
// Shows and logs ctx.message, then ends the program as a fatal end: the
// order's transaction aborted, the tables' close hooks run, the sales-tax
// library disconnected, the spools closed, a non-zero exit status (the
// invoicing lock is released by its finish handler). Does not return.
[[noreturn]] void invp_fatal_error();
// Prints the order-discount line of the document (block "discount_details"
// on the current print form) when the order header carries a discount,
// after a page continuation when the page was full; then advances the
// line area "line_details".
void invp_discount_lines();
