// The vote-ledger posting of a ledger batch: a posted batch of purchase
// invoices, of cash-book payments or receipts or of nominal journals is
// posted a second time, into the vote ledger. The batch becomes a vote posting work file ("vlp" and a unique
// number, in the format of the nominal posting work file) that the nominal
// posting engine posts under option "V"; invoices are shared over their
// analysis lines by the vote ledger's VAT method of each VAT code
// (vl_apportion_invoice), and where job-cost votes are on (JCVOTE "YES")
// their job costs go to a job-cost vote file posted by jc_post.
#pragma once

// Posts one batch. type "PI" purchase invoices of the batch, "PX" the
// invoices whose 24-character keys begin the 30-byte rows of the list
// table at batch (a path), "PP"/"PR" purchase payments or refunds
// received and "SR"/"SP" sales receipts or refunds paid (the cash items
// of the allocation file WORKDD + batch + "V", 26-byte rows beginning with
// a cash item's 24-character key, that the cash posting wrote),
// "CP"/"CR" cash-book payments or receipts,
// "N" nominal journals; period the posting period (2). The batch
// reference must be a plain name, else "file_not_found" and nothing is
// posted; a cash or cash-book batch whose bank has no vote-ledger account (VLBANK
// and the bank) shows "bank_not_found" and posts nothing. A type this system does not post
// shows "vote_type_not_posted" and posts nothing. The status of the
// posting engine (0 posted), or -1 when nothing was handed to it.
int vl_post_ledger(const char* type, const char* batch, const char* period);

// Posts one returned cash item into the vote ledger: amount to the control
// account of account (narrative "A/P Returned Cash", or "A/R Returned
// Cash" for a type beginning with 'S'; codes the document's contra code)
// and its negation to the bank's supplier-payment or receipt account. The
// vote-ledger bank account of bank (VLBANK and the two characters), or
// null when the vote ledger has none: nothing is posted then, nor for an
// amount of 0.
const char* vl_post_returned_cash(const char* bank, const char* date, char* reference, const char* type,
                                  double amount, const char* account, const char* codes, const char* period,
                                  const char* effective_date);

// Shares amount (and the discount taken) over the analysis lines of the
// invoice of account (8) and invoice number (10), writing its lines into
// the work file of the running vl_post_ledger. For purchase invoices the
// discount is 0 and the two batch figures zero; shared_left and
// vote_part_left are reduced by this invoice's part. Nothing happens
// outside a run or for an invoice not on file.
void vl_apportion_invoice(const char* invoice_no, double amount, double discount, const char* account,
                          const char* batch, const char* date, const char* type, int job_votes,
                          double* shared_left, double* vote_part_left, const char* effective_date);
