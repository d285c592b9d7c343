// Fixed assets in sales and purchase invoice posting: the check that every
// asset template named by the invoices being posted can be carried out
// (the whole posting is refused otherwise), carrying out each invoice's
// templates, and with FAIGLENT "YES" the transfer of each slot's value from
// the slot's own nominal code to its category's account through a posting
// work file ("slfn<n>.t" / "plfn<n>.t" in WORKDD) posted by the nominal
// posting engine, inside the posting's transaction.
#pragma once
#include <cstdio>

struct fa_context;
struct fatemp_row;
struct slinv_row;
struct slinv_x;
struct plinv_row;
struct plinv_x;

// 1 when the asset postings may run for the ledger ("sl" or "pl"): with
// project DA0476 sales postings need FAISLINV "YES", purchase postings
// FAIPLINV "YES"; FASTATUS "NOMA" gives 0 after the pop-up "noma_run".
int fa_posting_enabled(const fa_context& ctx, const char* module);
// The pop-up "fa_failure", the posting form closed and every table closed;
// the caller then ends the program.
void fa_posting_abort(const char* form);

// The nominal code of a category for a template type ('n' additions, 'a'
// adjustments, 'd' disposals) into account (17 bytes); 1 when found and
// not blank, else 0.
int fa_category_account(const char* directory, const char* category, char* account, char type);

// ---------------------------------------------------------------- sales

// 1 when every template named by an unposted invoice of the batch (or,
// with single set, of the one invoice numbered invoice) passes the checks
// ("no_template", "temp_not_approved", "asset_nonexists", "asset_disp",
// "asset_exists" with the invoice and template); 0 when one fails or a
// table cannot be opened.
int fa_sl_batch_templates_check(const char* batch, const char* invoice, int single, const fa_context& ctx);
// The checks of one template of an invoice row; true when it passes.
bool fa_sl_template_check(int templates, int assets, const slinv_row& invoice, const char* code);
// 1 when an unposted invoice of the batch (or the one invoice) names a
// template, else 0.
int fa_sl_batch_has_templates(const char* batch, const char* invoice, int single);
// Carries out the templates of one invoice row; the number carried out,
// or -1 when the posting must fail (the transfer work file could not be
// made or the nominal ledger refused it: "cannot_open" with its path, or
// the engine's own messages).
int fa_sl_invoice_post(int log_print, int templates, int report_print, const slinv_row& invoice, const fa_context& ctx,
                       fatemp_row* record, char header_flag, const char* line_field1, const char* line_field2,
                       slinv_x* x);

// The posting run's two steps as the sales invoice posting calls them
// (registered by the bundles): the check before the invoice loop (1 go
// on, 0 the run is refused) and the templates of each posted row (the
// count, or -1 when the posting must fail).
int fa_sl_posting_check(const char* batch, const char* invoice, int single);
int fa_sl_posting_row(const void* slinv_row);

// ---------------------------------------------------------------- purchase

// The twins of the sales side over plinv.m: key is the 24-character
// invoice key; only slots flagged 'c' are carried out, as additions.
int fa_pl_batch_templates_check(const char* key, const fa_context& ctx);
int fa_pl_templates_check(int by_flag, const char* key1, const char* key2, int by_key1, const fa_context& ctx);
bool fa_pl_template_check(int templates, int assets, const plinv_row& invoice, const char* code);
int fa_pl_has_templates(int by_flag, const char* key1, const char* key2, int by_key1);
int fa_pl_invoice_post(int log_print, int templates, int report_print, const plinv_row& invoice, const fa_context& ctx,
                       fatemp_row* record, char header_flag, const char* line_field1, const char* line_field2,
                       plinv_x* x);

// ---------------------------------------------------------------- the work file

// The HEADER line (batch "%-6.6s", the caller's year flag, the ledger's
// next posting group) and the lines of one slot's transfer: sign +1 on the
// category's account, sign -1 on the slot's own nominal code. 0 or -1.
struct nl_posting_writer;
int fa_post_header_line(nl_posting_writer* file, const char* batch, char flag, const char* ledger);
int fa_post_detail_lines(nl_posting_writer* file, int slot, const char* account, const char* invoice_no,
                         const char* invoice_row, const char* line_field1, const char* line_field2, int sign);
