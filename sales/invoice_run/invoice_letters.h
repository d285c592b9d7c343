// The letters of an invoiced order that draws bills of exchange: the
// document's amount split into letters by the order's letter terms.
#pragma once

struct invoice_run_context;

// Makes the letters of the document in hand (the invoice run's letters
// service): the letter total of the document, the order's letter terms,
// the statement account's bank details. The number of letters written; 0
// when none could be made (the run then has said why).
int invp_letters_generate(invoice_run_context& ctx);
