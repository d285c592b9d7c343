// The legal-paper headers of purchase documents: the check of an invoice's
// tax header against its order's, the IPI exemption of a line, and the
// screens of a header's and an invoice line's tax fields.
#pragma once
#include "tables/brazil_taxes.h"
#include "tables/purchase_orders.h"

// When the order (order_key) has its legal-paper header and the invoice
// (invoice_key) has none yet, the invoice's is made from the order's tax
// operations, state, IPI-in-ICMS-base flag and transit code. When both
// exist, the first non-blank field of the invoice's that differs from the
// order's is shown ("diff_ipi_tax_op", "diff_icms_tax_op", "diff_state",
// "diff_ipi_on_icms", "diff_transit_code") and the result is 0; the
// invoice's blank fields take the order's and the row is rewritten. The
// invoice's row goes to invoice_header_lp. -1 when they agree (or the order
// has no legal-paper header).
int lp_inv_header_check(const char* order_key, const char* invoice_key, poinvhl_row* invoice_header_lp);

// -1 when the line's IPI tax type (from its tax rules; blank when they
// cannot be found) is not "1", that is, the line bears no IPI; else 0.
int lp_line_ipi_exempt(const poheadl_row* header_lp, const podet_row* line);

// Puts the order's tax operations, delivery state and IPI-in-ICMS-base flag
// with their labels on the open form "header_details".
void lp_po_header_tax_show(const poheadl_row* header_lp);

// Puts the taxes of an invoice line with their labels on the open form
// "extra_info"; the value is quantity x price rounded to the decimals.
void lp_inv_line_tax_show(const poinvdl_row* lp_line, int decimals, double quantity, double price);
