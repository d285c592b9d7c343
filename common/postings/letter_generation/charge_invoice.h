// Letter charges billed on sales invoices: a charge invoice of their own
// (raised in slinv.m, listed on a proof list and posted at once through
// the sales invoice posting) or further lines of the sales invoice that
// the letters came from. Both read the charge work table of a letter run
// (charge_work_row) line by line.
#pragma once

struct slinv_row;

// Raises, lists and posts one charge invoice to customer for the charges
// (VAT included) of every row of the work table at *work_handle, or, with
// a charge code, of its single row keyed by those two characters. The
// invoice number is the next of OPLASTINV (OPLASTORD when OPLASTINV is
// empty or missing), "OP/I" and six digits, a number already in the
// ledger passed over; with DA0687 it comes from the reference range of the
// document type that OPLASTINV names. Pages of ten lines. After the
// posting the ledger item of the invoice loses the charges that letters
// of a type with charges included already bear, takes reference_invoice
// as its reference and the payment category. number (11 bytes, may be
// null) receives the invoice number. 1 raised; 0 not ("couldnt_open_slinv",
// "no_invoice_created", a failed write: the charges stay in the table).
// The caller's handle stays open.
int cm_charge_invoice_create(const int* work_handle, const char* customer, const char* invoice_date,
                             const char* payment_category, double charges, const char* reference_invoice,
                             const char* charge_code, const char* due_date, char* number = nullptr);

// The proof list of one page of a charge invoice on a spool of its own.
void cm_charge_invoice_list(const slinv_row& page);

// Adds the lines of the work table at work_handle to the unposted sales
// invoice whose key begins invoice_key (batch, account and number, 24
// characters) and the charges to the amounts of each of its pages: the
// lines go after the last line of its last page, onto new pages when it
// is full. 1 done; 0 with nothing changed when the invoice is missing,
// "couldnt_open_slinv" or a failed write (errcode holds the status).
int cm_charges_to_invoice(int work_handle, double charges, const char* invoice_key);
