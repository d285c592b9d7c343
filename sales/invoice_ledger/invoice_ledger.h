// The ledger side of the invoice engine: the units this folder lends the
// order loop and the document units through the context's unit table.
#pragma once

struct invoice_units;

// Sets the entries cost_analysis (the document's last distribution row),
// charge_lines (the order's discount charges), ledger_write (slinv.m rows,
// customers, order values), post_amount (one posting into the
// distribution), line_postings, line_accounts_check, vat_split and
// acc_error_log (a line error of the document units on the run log).
void invp_invoice_ledger_install(invoice_units& u);
