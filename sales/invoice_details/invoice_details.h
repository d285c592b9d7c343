// The details of an invoice or credit note beyond its priced lines: the
// batches and serial numbers under a product line, the size and colour
// grid that merges a family's lines, the tax-report rows of documents with
// legal papers, and the sales analysis of what was sold.
//
// Every unit works on the run context: the order header, the current
// order line and its stock record, the document's number and totals. The
// document's print forms are bound to the current spool by the print side
// before the document starts; the units print their blocks on it ("batch_
// line", "batch_tail", "serial_range", "sizes" of the line form
// "print_form3") and continue a full page through ctx.units.page_tail.
// A failed write of an analysis or tax-report row writes a run-log line,
// counts an error and answers the status (below 0): the order loop then
// aborts the order's transaction.
#pragma once

struct invoice_run_context;
struct invoice_units;
struct ll_list;
struct stque_row;
struct opdet_row;

// Sets print_line_details, print_grid, tax_report_rows, sales_analysis,
// grid_build, grid_next_line, grid_member, grid_release and
// tax_report_header.
void invp_invoice_details_install(invoice_units& u);

// ---------------------------------------------------------------- batch and serial details

// Prints the batches or serial numbers of the current order line under
// it: invoice from its issue memos (opmem.m; the run's memo work table
// for a consolidated order), credit note from the stock queue rows that
// came back under the credit note's order number. Column layout when the
// line form has "batch_serial_c" and the stock record is serial numbered;
// with serial ranges (DA0431 and OPSERANGEI/OPSERANGEC) the serials print
// as ranges; otherwise one "batch_line" block a row and "batch_tail".
// 0 always.
int invp_batch_details(invoice_run_context& ctx);

// The next stock queue row of the line's warehouse and product whose
// document reference is the line's order number, after the one the list
// remembers for that stock key: -1 with it in queue_row, else 0. The list
// (keys of 22 characters) then remembers the row read last. queue_handle
// is an open stque.m.
int invp_crn_queue_next(int queue_handle, stque_row* queue_row, const opdet_row& line, ll_list* stock_list);

// ---------------------------------------------------------------- size and colour grid

// Merges the product-family lines of the order into grid lines (one per
// warehouse, family, colour, net price and VAT rate), records their
// member lines and each size's quantity; ctx.lines_to_print counts the
// order's lines outside the grid and the grid lines. -1 when there is a grid line
// (invp_line_source becomes 1 and the grid lines stand at their start),
// else 0.
int invp_grid_build(invoice_run_context& ctx);
// The next grid line into ctx.order_line: -1, or 0 when none is left
// (invp_line_source becomes 2).
int invp_grid_next_line(invoice_run_context& ctx);
// -1 when ctx.order_line went into a grid line.
int invp_grid_member(invoice_run_context& ctx);
// Prints the "sizes" blocks of the current grid line (nothing for a line
// that is not one). 0.
int invp_grid_print_sizes(invoice_run_context& ctx);
// -1 when the memo row (warehouse and product at its start) belongs to
// the current line: with a grid line its family and colour equal the
// line's; otherwise its order line key (from offset 48) equals the line's.
int invp_grid_batch_match(const invoice_run_context& ctx, const char* memo_row);
// Frees the grid of the document. 0.
int invp_grid_release(invoice_run_context& ctx);

// ---------------------------------------------------------------- tax report rows

// Writes the cerepdl.m row of the current line (legal papers on, not an
// instant reprint of a consolidated order) and adds its report value to
// ctx.tax_report_total. 0, or the failed write's status. With the Indian
// legal papers instead the "SINV" reporting line (cetaxrpd.m) of a valued
// line (not a comment, a 'b' bundle header or a component) on a document
// that is not an invoiced or consolidated order printed again, its value
// and VAT added to the total.
int invp_tax_report_detail(invoice_run_context& ctx);
// Writes the cerephl.m row of the document with ctx.tax_report_total
// (legal papers on, not an instant reprint of an invoiced or consolidated
// order) and sets the total back to 0. 0, or the failed write's status.
// With the Indian legal papers the "SINV" reporting header (cetaxrph.m,
// keyed by the order number, with the customer and the invoice account)
// takes the total.
int invp_tax_report_header(invoice_run_context& ctx);

// ---------------------------------------------------------------- sales analysis

// Records the document's priced lines in opsahist.m (or, with contract
// billing or DA0512, DA0514 or DA0690, in the sales-analysis detail
// table), one "DISCOUNT" record for an order discount not spread over the
// lines, and adds every record that is not a bundle component to its
// opsasumm.m row. 0, or the status of the first failed write.
int invp_sales_analysis(invoice_run_context& ctx);
