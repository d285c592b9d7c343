// The sales invoice posting run: posts the unposted invoices of a batch of
// slinv.m (or one invoice of it) to the sales ledger in one transaction: a
// ledger item per invoice in slitem.m, the invoice rows marked "Y", the
// nominal lines in posting work files handed to the nominal posting engine,
// the VAT register entries, the customers' turnover and the credit check,
// with a run log on "sys_form1" and its totals on "sys_form2".
#pragma once

// Posts the batch (its first six characters) or, with single -1, only the
// invoice named by invoice (first ten characters). source "op" runs without
// a screen or confirmation; "sl" is the sales ledger's own batch posting.
// no_prompt skips the confirmation where project DA0167 is installed. The
// same as sl_invoice_post(..., -1). Callers ignore the result.
int sl_invoice_post_entry(const char* batch, const char* invoice, int single, const char* source, int no_prompt);

// The run itself. handle other than -1 is an open slinv.m handle to read
// the batch from (no filter, no confirmation). Answers the number of
// invoices posted, or -1 when the run ended before its transaction
// (batch_file_error, an abandoned lock, a refused posting: nothing changed).
// A set-up failure (JCR code, nlmast.m, control account) is a fatal end of
// the program. errcode: the status of the last table call.
int sl_invoice_post(const char* batch, const char* invoice, int single, const char* source, int no_prompt,
                    int handle);

// The counts and totals of the last run of this process (for its caller's
// messages and for tests).
struct sl_post_totals {
    int records = 0;          // invoices posted
    int errors = 0;           // invoices rejected, locked or refused
    int accounts_missing = 0; // customers not found for the turnover
    int nl_lines = 0;         // nominal distribution lines written
    double invoice_total = 0; // base amounts of the invoices posted
    double vat_total = 0;
    double tax_total = 0;
};
const sl_post_totals& sl_post_last_totals();

// ---------------------------------------------------------------- later work

// Fixed assets of the run's invoices (project DA0476 with FA_INSTAL "YES"):
// checked before the loop (1 passed, 0 the run ends) and carried out per
// posted row. With nothing registered an invoice naming an asset template
// cannot be posted: the check answers 0 with "fa_not_available".
using sl_fa_check_fn = int (*)(const char* batch, const char* invoice, int single);
using sl_fa_row_fn = int (*)(const void* slinv_row);
void sl_set_fixed_assets(sl_fa_check_fn check, sl_fa_row_fn row);

// Letters of bills of exchange (CM_INSTAL "YES"): for one invoice's first
// row, 0 no letters, 1 turned into letters at posting, 2 letters after the
// item. With nothing registered every invoice is posted as a plain item.
using sl_letter_check_fn = int (*)(const void* slinv_row, const char* customer);
void sl_set_letter_check(sl_letter_check_fn fn);

// Job-costing posting of the run's job-cost work file (SLJCPOST "YES"): the
// file "slj<n>.t" of the run's job-cost lines, handed over after the
// nominal posting; 0 posted, -1 not (the run is then abandoned). With
// nothing registered job costing is not offered: the run writes no
// job-cost lines and logs "jc_not_available".
using sl_jc_post_fn = int (*)(const char* path);
void sl_set_jc_post(sl_jc_post_fn fn);

// Project postings (PR_INSTAL "YES"): the project file of the run is posted
// through this; 0 posted, -1 not. With nothing registered the project lines
// are not written and the run logs "pr_not_available" once.
using sl_project_post_fn = int (*)(const char* path);
void sl_set_project_post(sl_project_post_fn fn);

// Withholding-tax document numbers of an invoice (project DA0460): with
// nothing registered the invoice keeps none and the run logs
// "tax_numbers_not_available" once.
using sl_tax_numbers_fn = int (*)(const char* invoice_key);
void sl_set_tax_numbers(sl_tax_numbers_fn fn);

// The EC sales-list test of one invoice: 1 an EC sale. With nothing
// registered no invoice counts as an EC sale (SLESLPOST is left alone).
using sl_ec_sale_fn = int (*)(const char* invoice_key);
void sl_set_ec_sale_test(sl_ec_sale_fn fn);
