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
// checked before the loop (1 passed, 0 the run ends with "fa_failure") and
// carried out per posted row (a negative answer abandons the run, nothing
// posted). With nothing registered the run ends with "fa_not_available"
// before anything is written.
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

// Tax document numbers of an invoice (project DA0460): 0 numbered, any
// other value abandons the posting. With nothing registered the invoice
// keeps none and the run logs "tax_numbers_not_available" once.
using sl_tax_numbers_fn = int (*)(const char* invoice_key);
void sl_set_tax_numbers(sl_tax_numbers_fn fn);

// The EC sales-list test of one invoice: 1 an EC sale. With nothing
// registered no invoice counts as an EC sale (SLESLPOST is left alone).
using sl_ec_sale_fn = int (*)(const char* invoice_key);
void sl_set_ec_sale_test(sl_ec_sale_fn fn);

// ---------------------------------------------------------------- installed projects

struct slinv_row;
struct prsi_row;

// Reads the slinv.m row of key (28 characters: invoice key and "/nnn")
// on handle, with lock when lock is set, and when with_project its project
// row of prsi.m (a missing project row reads as zeros). 1 when the row was
// read; 0 otherwise, errcode holding the status (LOCKED for a held row).
int slinv_read_with_project(int handle, slinv_row* row, prsi_row* project_row, int with_project, int lock,
                            const char* key);

// The project remapping of the run (PR_INSTAL and SLPRREMAP "YES"). mode 1
// starts: forgets the last invoice, empties the rejected list, result true.
// mode 2, for the invoice of row: in its own transaction reads each row of
// the invoice with lock and its project row, asks the project posting
// check for every line with a project or cost code, puts the nominal code
// it answers into the line and rewrites the row; an invoice whose check
// fails is put on the rejected list once. mode 3 ends: empties the list.
// Answers 1 while no check failed (mode 3: the run's result), 0 after one.
// handle is an open slinv.m handle.
int sl_project_remap(int mode, int handle, const slinv_row* row);
// 1 when the invoice (24-character key) is on the rejected list.
int sl_project_remap_rejected(const char* invoice_key);

// Applies the order advances of a just-written sales-ledger item (item:
// its slitem.m row) to the customer's advance receipts: every opadvd.m row
// of the item's customer and order reference puts the invoice and its
// amount into the first free allocation slot of the receipt of slcash.m
// whose reference is the advance invoice, adds the amount to the advance
// invoice's ledger item and is erased. A row without its receipt pops up
// "no_adv_xref" and stays. 0 done; -1 a write failed (the caller aborts).
// errcode: the status of the last table call.
int sl_advance_apply(const void* item, int handle);

// The cash journal line of an advance receipt whose allocation changed
// (the receipt's slcash.m row): 0 written, else the posting is abandoned.
// With nothing registered no journal line is written for it.
using sl_advance_journal_fn = int (*)(const void* cash_row);
void sl_set_advance_journal(sl_advance_journal_fn fn);

// What the posting knows of an invoice that it hands to its letters: the
// control account it posts the invoice to, the invoice's VAT register
// code and the decimals of its currency.
struct sl_letter_facts {
    const char* control = "";
    const char* vat_register = "";
    int decimals = 2;
};
// The letters of an invoice that the letter check sent to letters. kind 1
// (letter result 1, before anything of the invoice is written): turns its
// letters into ledger items; 0 done, 1 an item already in the ledger or 3
// no letter (the invoice is passed over), 2 a write failed (the run is
// abandoned: nothing of it stays). kind 2 (letter result 2, after its item
// was written): creates its letters; 0 done, any other value fails the
// run. With nothing registered a kind-1 invoice is not posted
// ("no_letter_error", it stays unposted) and a kind-2 invoice is posted as
// a plain item, the run logging "letters_not_available" once.
using sl_letter_post_fn = int (*)(int kind, const void* slinv_row, const char* customer,
                                  const sl_letter_facts* facts);
void sl_set_letter_post(sl_letter_post_fn fn);

// The letters generated while the run posted (letter result 1 of an
// invoice with a payment category of its own): printed at the end of the
// run once it is kept (posted 1), or dropped unprinted when it was undone
// (posted 0). With nothing registered no letter is generated at posting.
using sl_letter_spool_fn = void (*)(int posted);
void sl_set_letter_spool(sl_letter_spool_fn fn);
// The source of the posting run in progress: "sl" or "op" ("" before one).
const char* sl_posting_source();

// The advance paid on the sales order (order reference, up to ten
// characters) when order advances are in use: the advance amount of its
// ophadv.m columns when the order and its invoice customer exist, else 0.
double sl_order_advance(const char* order);
