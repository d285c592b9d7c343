// Invoice consolidation: the despatched orders of a customer that carry
// the consolidate flag 'O' are gathered into one new invoice (or credit
// note) header with status 'C' before the invoice run builds its order
// list. The lines of every order merged are copied to the invoice under
// new line numbers; each merged order goes to '8' and points to its
// invoice (consolidated_invoice). The invoices go onto the run's print
// list. Runs inside the invoice run's transaction; the run commits.
#pragma once
#include "extensions/sales.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"

struct invoice_selection;
struct invoice_run_context;

// The seven answers of the form "consolidate", 'Y' or 'N' each: 'Y' keeps
// orders that differ in that header field on separate invoices, 'N' lets
// them join and blanks the field on the invoice.
struct invcons_options {
    char indclass = 'N';
    char territory = 'N';
    char region = 'N';
    char pricelist = 'N';
    char tranref[3] = {'N', 'N', 'N'};
};

// One consolidated invoice made in this call: what an order must agree in
// to join it, and its line counter.
struct consolidation_group {
    char invoice[11] = {};
    char invoice_ref[10] = {}, system_ref[10] = {};
    char tran_codes[3][11] = {};
    char territory[7] = {}, industry_class[7] = {}, region[7] = {};
    char due_date[9] = {}, price_list[4] = {};
    char comment_only = ' ', direct_debit = ' ', produce_invs = ' ';
    char ec_states[3][16] = {};  // our VAT state, client VAT state, client registration
    char ec_ssd_state[4] = {};
    int settlement_days = 0;
    double settlement_percent = 0;
    char settle_category[3] = {};
    int settle_days[3] = {};
    double settle_percents[3] = {};
    char transaction_type[4] = {};
    char pay_codes[3][11] = {};  // payment method and the two codes after it
    char pay_category[5] = {};   // the letters' payment category, in place of the method
    char vat_register[4] = {};   // where the VAT registers are kept per order
    char store_codes[3][12] = {};  // ship-to, order acceptance and store codes of the store chains
    char customer[9] = {};       // with legal papers: the order's own customer,
    char lp_state[3] = {};       // the legal papers' delivery state
    char lp_icms_on_ipi[2] = {}; // and whether ICMS is charged on IPI
    int lines = 0;               // line numbers given on the invoice so far
    int credit = 0;              // -1 credit note, 0 invoice
    consolidation_group* next = nullptr;
};

// What a call did: the invoices and credit notes it made.
struct invcons_result {
    int invoices = 0;
    int credits = 0;
};

// Consolidates the orders of the run's selection (customer range, the
// run's selection test, the despatch date and company letter) through the
// run's open tables: ophead.m, opdet.m, sysdir.m, slcust.m handles and the
// opmem.m handle (-1 when the run keeps no batch information on invoices:
// no memos are copied; otherwise each line's issue memos are copied to its
// new line). The options are asked on the
// form "consolidate"; without a clerk they are not asked and every one is
// N. invoice_date is stamped on the merged orders. A locked order is
// waited for: a clerk is shown "con_msg_locked" before each new try; a run
// without one gives up after about a minute with the order in the run log,
// and that order joins no group. A fatal end (no memory
// for a group, a header that cannot be written) aborts the open
// transaction and ends the program. 0.
int invcons_run(int ophead_handle, int opdet_handle, int sysdir_handle, int slcust_handle, const char* despatch_date,
                const invoice_selection& selection, char company_letter, const char* invoice_date, int memo_handle,
                invcons_result* result = nullptr);

// The options form: seven fields entered until F9 (no abandon); a blank
// answer becomes 'N', any other than 'Y' or 'N' shows "Y_or_N" and entry
// starts again at that field.
void invcons_options_get(invcons_options& options);

// The first group of the list (from the first created) that the order may
// join, or null. ec is the order's opheade.m row (zeros when it has none),
// x its header extension, legal its legal-paper header (zeros without).
consolidation_group* invcons_group_find(const ophead_row& order, const ophead_x& x, const opheade_row& ec,
                                        const opheadl_row& legal, consolidation_group* list,
                                        const invcons_options& options, int credit);

// The tables one call works through.
struct invcons_tables {
    int run_header = -1;    // the run's ophead.m handle (reads by key 3)
    int write_header = -1;  // ophead.m: the new invoice headers
    int lock_header = -1;   // ophead.m: the locked reads of the orders
    int run_lines = -1;     // the run's opdet.m handle (reads of the orders' lines)
    int write_lines = -1;   // opdet.m: the new lines
    int slcust = -1;
    int memo = -1;          // the run's opmem.m (reads by key 2), -1 when not kept
    int write_memo = -1;    // opmem.m: the copied memos
    bool ec_told = false;   // the run log has said the EC trade statistics are not available
};

// Merges the locked order into its group, making a new invoice and group
// when none fits (the list head and tail are updated), copies its lines and
// writes its "consolidate" log line. The group; null when no number was
// left for a new invoice ("numbers_exhausted", nothing written: the order
// is then invoiced on its own). A failed write is a fatal end.
consolidation_group* invcons_order_merge(invcons_tables& t, const ophead_row& order, const ophead_x& order_x,
                                         const opheade_row& ec, const opheadl_row& legal, consolidation_group*& head,
                                         consolidation_group*& tail, const invcons_options& options);

// True when the customer of the order is marked (byte 646 of its slcust.m
// row 'Y') as never consolidated; a customer not on file is not.
bool invcons_customer_excluded(int slcust_handle, const char* customer);

// The invoice run's service: invcons_run over the run context's tables,
// counting the documents it made into the run's counts.
int invcons_consolidate(invoice_run_context& ctx);
