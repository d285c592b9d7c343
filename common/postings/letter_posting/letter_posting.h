// Letters of bills of exchange in the sales ledger: a posted invoice split
// into its instalments (the invoice letters of cmilett.m), the letters of
// an invoice turned into ledger items of their own ("CP"), a receipt or
// payment allocated to an invoice's open letters in due order, the part of
// a letter item that the credit check counts as open risk, and the letter
// check of the invoice posting that decides whether an invoice becomes
// letters at all.
//
// Everything here writes inside the caller's transaction (its own when
// none is open): a failed write aborts that transaction, so that a
// posting is never left half written.
#pragma once

struct slcust_row;
struct slcust_x;
struct slinv_row;
struct slinv_x;
struct slitem_row;
struct cmletts_row;
struct cmletts_x;

// ---------------------------------------------------------------- terms class as flags

// Spreads up to eight characters of text into items (eight two-byte
// items: a character and a terminator each, 16 bytes), stopping at the
// text's end; the items after it are left as they are.
void cm_flags_split(char* items, const char* text);
// Collects the characters of the items up to the first empty one into text
// (at least 9 bytes).
void cm_flags_join(char* text, const char* items);

// ---------------------------------------------------------------- invoice letters

// What an invoice's letters are made from: the invoice's ledger item as
// the posting prepared it (customer, invoice, order, date, amounts) and
// the terms class of the invoice.
struct cm_letter_item {
    char account[9] = {};
    char invoice[11] = {};
    char order[11] = {};
    char date[9] = {};        // DD/MM/YY
    double amount = 0;        // in the invoice's currency
    double base_amount = 0;   // in base currency
    char terms_class[9] = {};
    char short_name[4] = {};
};

// Splits the invoice into its invoice letters (ledger code "R" for sales),
// one per instalment of the order's letter terms (source "o", or "r" with
// DA0477, or "b" with the alias of DA0554) or of the payment terms of the
// invoice's category, class and sales type: percentages rounded to
// decimals, fixed amounts while the rest allows them, the balance line
// "B", the last instalment taking what is left. Sequences run "01", "02"
// and on. 0 when done; -1 when an instalment's payment type is missing
// ("payment_type_missing" to the run log, nothing written); -2 when a
// write failed (errcode: its status; the caller's transaction is
// aborted).
int cm_invoice_letters_create(const char* ledger, int decimals, const slcust_row& customer,
                              const slcust_x& customer_ext, const cm_letter_item& item, const slinv_row& invoice,
                              const slinv_x& invoice_ext, const char* origin);

// -1 when cmilett.m holds a letter of the ledger code for the invoice
// (invoice_key: account in 8 characters, then the invoice number), else 0.
int cm_invoice_has_letters(const char* invoice_key, const char* ledger);

// Allocates amount to the open invoice letters of invoice_key in sequence
// order: -1 when it was used up, 0 when the letters ran out first. A
// letter held by another process is tried again a second later; at the
// lock-wait bound "letter_locked" goes to the run log, the caller's
// transaction is aborted and the answer is -2 (also for a failed
// rewrite). journal: "RJ" (ledger "R"), "PJ" (ledger "P"), else the
// ledger code itself; currency_amount and currency serve the currency
// projects.
int cm_letters_apply_payment(const char* invoice_key, double amount, int decimals, const char* journal,
                             double currency_amount, const char* currency);

// Closes the bill of exchange of a ledger item (its letter number: the
// eight characters after the account and the two-character code of the
// item key), once the item is settled: the letter's status 'C', its audit
// row from the control account to the customer's contra "CA" account,
// and CMLETTPOST "YES" for the letter posting. A letter held by another
// user is waited for as every letter rewrite is. 1 closed; 0 no such
// letter; -1 a write failed (errcode: its status).
int cm_letter_close(const char* item_key, const char* control_account, const char* ca_account);

// ---------------------------------------------------------------- letters as ledger items

// The arguments of the posting of an invoice's letters.
struct cm_letter_post_args {
    const char* customer = "";        // account
    const slinv_row* invoice = nullptr;
    const slinv_x* invoice_ext = nullptr;
    const char* invoice_number = "";  // the invoice number as the item keeps it (10)
    const char* currency = "";
    double amount = 0;                // the invoice's base amount
    int decimals = 2;
    const char* vat_register = "";
    const char* control = "";         // the default control account
    const char* company = "";         // for the contra accounts of the status matrix
    const char* account_1 = "";
    const char* account_2 = "";
};

// Turns the letters of the customer's invoice (cmletts.m, or sllett.m
// without the letters module) into ledger items of slitem.m, keyed by the
// account, "CP" and the letter number, with their audit rows and cross
// references; each letter's control account comes from the status matrix,
// else the default. 0 posted; 3 the invoice has no letters; 1 an item is
// already in the ledger (nothing written); 2 a write failed, or the rates
// of an invoice in another currency could not be set up (errcode: its
// status; the caller's transaction is aborted, nothing stays of it).
int cm_letters_post_invoice(const cm_letter_post_args& args);

// Writes ("1"), rewrites when changed ("2", the stored letter read with
// lock) or erases ("3") a letter with its extension columns. 1 when the
// status is 0 or more, else 0 (errcode: the status).
int cm_letter_update(cmletts_row* letter, cmletts_x* letter_ext, char operation);

// ---------------------------------------------------------------- credit check

// The part of a letter item that counts as open risk today under mode
// ('n' none, 'd' debit items only, 'c' credit items only, else all): a
// letter not yet past its due date and the risk days of its payment type
// counts what is open of a positive item (for a negative one what was
// paid of it); past them, only a negative item's open amount counts.
double cm_letter_due_amount(const slitem_row* letter_item, char mode);

// ---------------------------------------------------------------- credit notes

// For a document with payment terms (method, terms class or sales type not
// all blank) that is a credit note (type "CN", any document with OPCRNCOP
// "YES"): its payment method must exist ("method_not_on_file") and, unless
// the method takes no terms, its terms too ("terms_not_on_file") and suit
// the sales ledger. -1 when all hold, 0 after the pop-up.
int cm_credit_note_terms_check(const char* document_type, const char* method, const char* terms_class,
                               const char* sales_type);

// ---------------------------------------------------------------- invoice posting

// The letter check of the invoice posting: for an invoice (its first row)
// whose document total exceeds the customer's letter threshold, where its
// payment terms come from (the order's payment category, else the
// invoice's own) and what the customer's letter flag says: 0 no letters, 1
// the invoice becomes letters at posting, 2 letters are made after its
// item. flags (at least 9 bytes, may be null) receives the terms class.
int sl_invoice_letter_check(const slinv_row& row, const char* customer, char* flags);

// Registers the letter check, the letter posting of the invoice posting
// and the letter rule of the credit check.
void letter_posting_register();
