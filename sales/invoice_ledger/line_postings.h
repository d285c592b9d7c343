// The postings of one invoice line (goods, cost of sales, VAT), the checks
// of a line's nominal accounts before it is posted, the document's tax
// contra accounts, and the two small logs of the engine: the account error
// and the customer without bank details.
#pragma once

struct invoice_run_context;
struct invp_posting;
struct nl_valid_context;
struct opdet_row;

// Every posting of the context's order_line with its line values
// (line_net, line_vat, line_cost, line_excise): its discount and
// free-of-charge charges where charge schemes are installed, its sales-tax
// charges with the sales-tax library, its goods ('G', or 'Z' for a
// zero-value line with a cost under OPZEROGDS; with legal papers on
// documents with their taxes, none where the document is not posted in
// full) with its assessable value, its ICMS and ICMS discount against the
// document's contra accounts, its cost of sales to the stock and cost
// accounts (cos_posting "YES") with its customs duty, its Indian excise,
// its surcharge (added to doc_gross_total), and its VAT (against the IPI
// contra account with legal papers). show_missing is passed to the
// excise-code read. 0, or the first failure of the distribution (the
// document is refused).
int invp_line_postings(invoice_run_context& ctx, int show_missing);

// Posts asset_post_amount of the context's order_line through its asset
// templates (opdettp.m): each template gets its own posting, of the
// negative template cost (offset 555) or, where the line's template type is
// "D", of the unit price; what the templates leave of the amount is posted
// without template. posting gives the account and comes back with type
// 'G', the line's VAT code or the default, and the last amount posted; the
// other post_* fields are the context's. 0, or the first failure of the
// distribution.
int invp_asset_postings(invoice_run_context& ctx, invp_posting& posting);

// Checks the line's sales (or goods), stock and cost accounts against the
// nominal ledger through context, putting the defaults in place of blank
// ones and of invalid ones and logging each replacement ("acc_error" with
// "inval_sales_acc", "inval_goods_acc", "inval_stock_acc",
// "inval_cost_acc"). cos_posting and service_cost are "YES" or "NO";
// nl_installed is "Y" when the nominal ledger is installed. -1 when an
// account was replaced, 0 otherwise.
int invp_line_accounts_check(opdet_row* line, nl_valid_context* context, const char* cos_posting,
                             const char* default_sales, const char* default_goods, const char* default_stock,
                             const char* default_cost, int sysdir_handle, int opcos_handle,
                             const char* service_cost, const char* nl_installed, const char* project);

// Prints one account error of the line on the system log.
void invp_acc_error_log(const opdet_row* line, const char* message);

// Sets the document's ICMS, discount and IPI contra accounts: the run's
// defaults, replaced by the valid accounts of the tax operation's cetaxex.m
// row. An account there that is not valid is logged and not taken.
void invp_contra_accounts(invoice_run_context& ctx, const char* tax_operation, const char* order_no);

// Prints the log header of a customer (slcust.m row) without bank details.
void invp_bank_missing_log(const void* customer_row);
