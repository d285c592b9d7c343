// The document written to the sales ledger: the slinv.m rows made from the
// distribution's work rows, their project (prsi.m) and analysis (slanal.m)
// rows, the customer accounts' cost of sales, last date and outstanding
// order value. Everything runs inside the document's transaction, which
// the order loop owns: a result below 0 asks it to abort the transaction
// (the run-log line is written and the error counted here).
#pragma once

struct invoice_run_context;

// Writes the document's slinv.m rows, runs its sales analysis
// (units.sales_analysis), updates the customers and the outstanding order
// values. 0 done; -1 refused (the distribution was refused, a write or a
// customer update failed).
int invp_slinv_write(invoice_run_context& ctx);

// Updates one customer account (blank: nothing): with cost the cost of
// sales (offset 407) gets doc_cost_total in base currency, without cost
// the last date (offset 292) takes the order's despatch date. A missing
// account is logged ("not_found_error") and counted, answering 0; a
// locked one is waited for ("customer_locked"); any other read error is a
// fatal end ("customer_error"). -1 when the rewrite failed or the wait gave
// up.
int invp_customer_update(invoice_run_context& ctx, const char* account, bool with_cost);

// Reads with lock, through a handle of their own kept in the context, the
// customer rows the document's ledger write rewrites (its statement,
// invoice and customer accounts and the accounts of its outstanding order
// values), before the order writes anything: a row another user holds is
// waited for as invp_customer_update waits. 0 held (accounts not on file
// are passed by); -1 when the wait gave up ("customer_update_failed"
// logged and counted).
int invp_customers_hold(invoice_run_context& ctx);
// Lets go of the rows invp_customers_hold took. 0.
int invp_customers_let_go(invoice_run_context& ctx);

// Completes and writes the prsi.m row of the slinv.m row (its 28-character
// key) from the project work row of the same key: slots of amount 0 (but
// 'Z' slots with OPZEROGDS YES) carry blank codes. 0 written or no project
// work row; -1 the write failed.
int invp_project_rows_write(invoice_run_context& ctx, int prsi_handle, const void* slinv_row, const void* work_row);

// Writes the slanal.m row of slot (0-9) of the analysis work row, numbered
// slot_number, unless the slot's three codes are empty. 0 written or
// nothing to write; -1 the write failed.
int invp_analysis_row_write(int slanal_handle, const void* analysis_work_row, int slot, int slot_number);
