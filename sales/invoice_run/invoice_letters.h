// The letters of an invoiced order that draws bills of exchange: the
// document's amount split into letters by the order's letter terms.
#pragma once

struct invoice_run_context;
struct invp_letter_vat;

// Makes the letters of the document in hand (the invoice run's letters
// service): the letter total of the document, the order's letter terms,
// the statement account's bank details. The number of letters written; 0
// when none could be made (the run then has said why).
int invp_letters_generate(invoice_run_context& ctx);

// The charges the document's letters will bear, worked out before the
// document is valued (bills of exchange with the letters module, a letter
// total reaching the customer's letter threshold): added to the order as
// its service lines, their sum kept as the document's letter charges and
// added to the run's. 0, or -1 when a line could not be written (errcode
// holds the status: the order's transaction is to be aborted).
int invp_letter_charges(invoice_run_context& ctx);

// The document's VAT analysis for its letters (the document's letters_vat
// service): kept for the letters of the document, each code with its own
// amounts.
void invp_letters_vat(invoice_run_context& ctx, const invp_letter_vat* entries, int count);

// Prints the letters of the run (bills of exchange installed), from the
// print work table the run's letters were sorted into, and forgets it.
void invp_letters_spool(invoice_run_context& ctx);
