// Automatic credit notes: a credit note that credits one invoiced order in
// full. The clerk names the invoiced order and the credit note becomes a
// copy of it (lines too), both headers pointing at each other through the
// links of the header extension (opheadn.m); a re-invoice can be made from
// the credit note, linked both ways as well. When the invoice run invoices
// a credit note whose match flag is 'y', it collects the pair in a work
// table and at its end posts sales journals (batches "SJ" + four digits of
// sljrn.m) that set the credit note against the invoice it credits.
//
// The whole facility is on with project DA0611. The direct invoice and
// credit-note entry program calls the choice, the copy, the re-invoice and
// the unlinks; the invoice run reaches the collection and the journal
// through its later services (sales/invoice_run/invoice_engine.h).
#pragma once
#include <string>

#include "extensions/sales.h"
#include "tables/sales_orders.h"

struct invoice_run_context;

// ---------------------------------------------------------------- choice, copy and links

// Form "acn_from_invoice": reads the invoiced order's number (F2 browses
// invoiced orders) until F9 accepts one or F1 leaves. An order that is
// missing, is a credit note ("CN..."), is not invoiced ('8'), already has
// an automatic credit note or is a consolidated invoice ('O') is refused
// with "invalid_orig_inv" and the number asked again. Accepted, credit
// (keeping its own order number) becomes the copy of the invoiced order
// (acn_copy_header) and the invoiced order, read with lock, is rewritten
// pointing at the credit note (the caller writes the credit note). -1
// then; 0 when the clerk left or the invoiced order could not be rewritten
// ("acn_link_failed"; nothing changed). handle: the caller's ophead.m (-1:
// one of this unit's own). The form is of application
// "op"/"auto_credit_notes", selected for the choice and given back after.
int acn_from_invoice(int handle, ophead_row& credit, ophead_x& credit_x);

// -1 when the order's invoice has a sales-ledger item that is not cleared
// (its status other than 'C'), the invoice number then in invoice_number
// (11 bytes); else 0 with invoice_number blank.
int acn_invoice_open_item(const char* order_number, char* invoice_number);

// The credit note's header as the copy of the invoiced order: the
// invoiced header and extension with the credit note's own number, held
// 'H', pointing at the invoiced order, match flag 'n', no invoice date,
// entered today and no payment category (the extension's with bills of
// exchange, else the header's payment method).
void acn_copy_header(ophead_row& credit, ophead_x& credit_x, const ophead_row& invoiced, const ophead_x& invoiced_x);
// The re-invoice header made from the credit note under number: despatched
// ('7'), held 'H', pointing back at the credit note and at nothing else, no
// invoice date, entered today.
void acn_reinvoice_header(const ophead_row& credit, const ophead_x& credit_x, const char* number,
                          ophead_row& reinvoice, ophead_x& reinvoice_x);

// Creates the re-invoice of the credit note: the next order number, its
// header (the customer's payment category, its payment details where it
// has one), the credit note's lines (mode "AINV") and the credit note's
// link to it. Everything in one transaction: -1 when all was written, the
// new order number in number (11 bytes, may be null); 0 when the number
// could not be had or a write failed, nothing then written.
int acn_create(const ophead_row& credit, const ophead_x& credit_x, char* number = nullptr);

// Copies the lines of source to target under the same line numbers, with
// their extension columns: the automatic-copy marker "n"; in mode "AINV"
// no line code, in mode "ACN" the target's line code where it has one.
// With DA0514 the line's history row and its charge-repository entries go
// with it (a line without a history row gets none), and the order's own
// entries at the end. Inside the caller's transaction (its own when none
// is open). The number of lines copied, or -1 after a failed write
// (errcode its status; the caller's transaction aborted).
int acn_copy_lines(const char* source, const char* target, const char* mode, const ophead_row& target_header,
                   const ophead_x& target_x);

// A credit note going away: the order it credits points at no credit note
// any more, and its re-invoice at no source credit note. Each header read
// with lock (the read repeated while another user holds it) before its
// rewrite. 0; -1 when a rewrite failed.
int acn_unlink_orders(const ophead_x& credit_x);
// A re-invoice going away: its credit note points at no re-invoice.
int acn_clear_link(const ophead_x& reinvoice_x);

// ---------------------------------------------------------------- the invoice run

// Rows of the run's work table.
constexpr int ACN_WORK_ROW_BYTES = 42;
// Journal lines of one batch at most.
constexpr int ACN_BATCH_LINES = 999;

// Creates the run's work table ("jr" and a unique number in WORKDD);
// its path in path. 0, or the create's status.
int acn_work_table_create(std::string& path);

// For a credit note the run has just numbered: when it credits an order
// and is to be matched, and the run posts to the sales ledger and the
// credited invoice is open, writes the work row (ledger account, the
// credit note's and the credited invoice's numbers, value) and answers -1.
// Otherwise 0, with "no_acn_post_1" (no sales-ledger posting) or
// "no_acn_post_2" (the credited invoice has no open item) in the run log
// for a credit note to be matched.
int acn_collect(const ophead_row& credit, const ophead_x& credit_x, const char* credit_invoice, int sl_post,
                double value, const std::string& work_path);

// Journals the work rows: batches of at most 999 lines, each written and
// posted as one transaction. A batch number that cannot be had ends the
// journal with "no_acn_jrn_batch" in the run log. The batches posted.
int acn_journal(const std::string& work_path);
// Posts batch ("SJ" + four digits) through the sales journal posting under
// application "sl"/"journal_entry". 0 when posted.
int acn_journal_post(const char* batch);
// The next batch number after SLLASTJRN (read with lock; 9999 is followed
// by 0001) that has no rows in sljrn.m (handle), stored back as the key's
// value: "%04d" into batch (5 bytes) and -1; 0 after "system_key_locked",
// "system_key_invalid" or "numbers_exhausted" (every number has rows).
int acn_next_journal_batch(char* batch, int sljrn_handle);
// Posts the batches of automatic credit notes that a run killed while
// posting left with unposted lines. The batches posted.
int acn_post_left_batches();

// The invoice run's later services: prepare the run's work table, collect
// a credit note with its value, journal and drop the work table at the end.
void acn_run_begin(invoice_run_context& ctx);
void acn_run_credit_note(invoice_run_context& ctx, double value);
void acn_run_end(invoice_run_context& ctx);
