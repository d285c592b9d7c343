// The sales-tax and withholding-tax documents: a document of its own, with
// a number from a company-wide series, for each tax of kind 'T' of a posted
// sales invoice (CELASTSTAX, rows of cestaxa.m) and for each withholding
// tax taken from a payment (CELASTWTAX, rows of cewtaxa.m). The series key
// is the lock of its series: it is held from the first number taken until
// the last document is written, and both run inside the caller's posting
// transaction. Ledger "AR" is the sales side; any other code the purchase
// side, which nothing posts yet and which writes nothing.
#pragma once

// The ten tax slots of an invoice row as this system keeps them: the kind
// letter of its analysis slot ('G' goods, 'T' a sales tax), the tax code
// (the slot's code of the withholding extension, else its VAT code), the
// slot's currency amount as the taxable amount and its base amount as the
// tax amount.

// Numbers every 'T' slot of the invoice (invoice_key: its first 24
// characters, batch, account and invoice number) in slot order and writes
// its sales-tax document. An invoice without a 'T' slot leaves the series
// alone. A number already on file is passed over for the next. 0 done
// (also for a ledger other than "AR"); -1 a document could not be written,
// the series was exhausted ("numbers_exhausted") or the series key could
// not be read or rewritten: the caller abandons its posting. A missing
// series key ends the program ("no_system_key").
int tax_doc_number_assign(const char* invoice_key, const char* ledger);

// tax_doc_number_assign for the sales ledger, as the sales invoice posting
// asks it for each posted invoice.
int tax_doc_numbers_sales(const char* invoice_key);

// The withholding taxes of a payment: three slots of code, amount and
// taxable base.
struct wht_block {
    char code[3][4];
    double amount[3];
    double base[3];
};

// Numbers every slot of block whose amount is above zero and writes its
// withholding-tax document from the payment (payment_row: the sales cash
// record of 1952 bytes). purchase_row and purchase_block serve the
// purchase side, which is not kept. 0 done; -1 as tax_doc_number_assign.
int wht_doc_number_assign(const void* payment_row, const wht_block* block, const void* purchase_row,
                          const wht_block* purchase_block, const char* ledger);

// The number after n in a ten-digit series: 9999999999 is followed by 1.
long tax_doc_next(long n);
