// Services around the sales invoice batch table slinv.m: reconciling an
// invoice's base amounts with its currency total, the credit category an
// invoice uses, the history row of slinvh.m and the next free batch
// reference of the invoice run.
#pragma once

struct rate_record;

// Makes the base amounts of the invoice's lines (batch, customer, invoice;
// every row of its 24-character key) add up to its currency total converted
// with rate: the difference goes to the goods line of the largest base
// amount (any line while no goods line carried an amount). handle is an
// open slinv.m or -1 for file 156 in slot 4. popup and log ask for the
// "reconcile_invoice" message per row on the screen and in the system log.
// 1 when the invoice was changed, 0 when it already agreed or has no rows,
// -1 when a row could not be rewritten (the caller's transaction should be
// aborted). errcode: the status of the last table call.
int sl_invoice_reconcile(int handle, rate_record* rate, const char* batch, const char* customer, const char* invoice,
                         int popup, int log);

// The credit category (three characters) the invoice of the customer row
// (slcust.m) uses: its own, or with SLCREDREF "INVOICE" that of its invoice
// account when that is on file. A static buffer, valid until the next call.
// sysdir_handle is accepted for the callers' sake; the keys are read
// through the shared system-key handle.
const char* cust_credit_ref(int sysdir_handle, const void* customer_row);

// Keeps the history row of the invoice whose first slinv.m row is given:
// mode 0 adds or rewrites it, mode 1 erases it. A locked or unreadable
// history row is left alone. 0 done or nothing to do, -1 a write failed.
// errcode: the status of the last table call.
int slinvh_write(const void* slinv_row, int mode);

// The next free batch reference number of the invoice run from the range
// "SLLASTINV" into out (at least 11 bytes; the caller puts "SI" in front):
// numbers whose batch "SI" + first four characters has rows are passed
// over. -1 with the number, 0 when no number could be allocated.
int sl_next_invoice_no(int slinv_handle, char* out);
