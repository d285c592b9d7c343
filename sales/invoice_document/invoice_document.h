// The document of the invoice run: the header of a numbered invoice or
// credit note (dates, VAT register, addresses, currency and rate), its
// lines valued and taxed into the document totals and the ten VAT slots,
// the order discount, the rounding and posting of the slots, and the
// document and run totals. Everything lives in the invoice_run_context;
// postings, prints and the grid of other folders are reached only through
// ctx.units, an empty entry being a step not in use.
#pragma once
#include <string>

struct invoice_run_context;
struct invoice_units;
struct slcust_x;

// The tax registrations (extension slctax.m) of a customer account into x,
// read through slot of the customer file; false, with x zeroed, when the
// account is blank or not on file. errcode untouched.
bool invp_customer_tax_registrations(const std::string& account, int slot, slcust_x& x);

// One entry of a document's VAT analysis handed to its bills of exchange:
// a used VAT slot's code and the taxable amount and VAT of the slots listed
// so far (each total held twice, as the letters keep them).
#pragma pack(push, 1)
struct invp_letter_vat {
    char code[4];
    double taxable, vat, taxable_again, vat_again;
};
#pragma pack(pop)
static_assert(sizeof(invp_letter_vat) == 36);

// Services of later work that the document asks for. An empty entry is a
// service not in use: the document goes on without its answer.
struct invp_document_services {
    // The due date (DD/MM/YY into due_date, 13 bytes) of an invoice of the
    // account by its credit category, from the document date; 0 when given.
    int (*credit_due_date)(invoice_run_context& ctx, const char* account, char* due_date) = nullptr;
    // Writes the Intrastat record of kind "OP" of ctx.order_line with the
    // statistical quantity and value.
    void (*intrastat_record)(invoice_run_context& ctx, double quantity, double value) = nullptr;
    // Creates the fixed assets of ctx.order_line from its templates.
    void (*assets_create)(invoice_run_context& ctx) = nullptr;
    // The payment terms of the document at the start of its body, with
    // bills of exchange: may set due_date, doc_terms_text and
    // letters_wanted.
    void (*payment_terms)(invoice_run_context& ctx) = nullptr;
    // The contract component (12 characters) of the system number read
    // with lock for a credit note's line; 0 when read, else the failure's
    // text in message.
    int (*component_read_locked)(invoice_run_context& ctx, const char* component, const char* system_number,
                                 std::string& message) = nullptr;
    // Whether the component is live; 0 when it is, else the failure's text
    // in message.
    int (*component_live)(invoice_run_context& ctx, const char* component, std::string& message) = nullptr;
    // Hands the VAT analysis of a document that draws bills of exchange to
    // the letters.
    void (*letters_vat)(invoice_run_context& ctx, const invp_letter_vat* entries, int count) = nullptr;
};
// The registered services (null when none are).
const invp_document_services* invp_document_get_services();
// The fixed assets of ctx.order_line from its asset templates: the
// service assets_create of this build.
void invp_assets_create(invoice_run_context& ctx);
// Registers the services (null: none in use).
void invp_document_set_services(const invp_document_services* services);

// The services built so far, for the bundle to register: the due date by
// the credit category, the payment terms with bills of exchange and the
// Intrastat record of an invoiced line; the other entries stay empty until
// their work is built.
const invp_document_services* invp_document_services_built();

// Opens the run's Intrastat table (isstatu.m with ISUK2001, else isstat.m)
// into ctx.intrastat_handle: 0 when open.
int invp_intrastat_open(invoice_run_context& ctx);
// Writes the Intrastat record of ctx.order_line, a despatch of the
// document; a record that could not be written counts as an error of the
// run.
void invp_intrastat_record(invoice_run_context& ctx, double quantity, double value);

// The due date (DD/MM/YY into due_date, 13 bytes) of an invoice of the
// account by its credit category (cust_credit_category with the
// customer's fixed payment days and the order's payment category, the
// company's SLCREDCAT as the default), from ctx.doc_date. Always 0.
int invp_credit_due_date(invoice_run_context& ctx, const char* account, char* due_date);
// The due date, payment terms text and letters flag of the document at
// the start of its body. An invoice, with bills of exchange installed
// (CM_INSTAL): letters_wanted when its payment category draws letters and
// the statement account does not refuse them; a category in instalments
// falls due by the order's first letter term, else the first payment term
// of the category (without the letters module, else the customer's credit
// days); a category without instalments by the credit category when the
// statement account has payment terms. A credit note falls due by the
// credit category, with the letters module by its terms when its category
// draws letters or has instalments. A statement account not on file
// changes nothing.
void invp_payment_terms(invoice_run_context& ctx);

// Sets document_header and document_body.
void invp_invoice_document_install(invoice_units& units);

// ------------------------------------------------------------------ header

// Prepares the numbered document of ctx.order_header: document and
// settlement dates, VAT register, cleared totals and slots, billed
// customer, invoice and statement addresses, document currency, decimals,
// rate and rate factor. 0, or INVP_NO_RATE when the document's currency
// has no rate for its rate date (after "rate_missing": a pop-up where a
// clerk is there, else the run log); doc_currency then still names it.
// Such a document is never invoiced at par: the caller leaves it.
constexpr int INVP_NO_RATE = 2;
int invp_doc_header(invoice_run_context& ctx);
// The due date of the document at the start of its body (the header's, the
// document date for a credit note, else by the credit category). Always 0.
int invp_doc_due_date(invoice_run_context& ctx);

// ------------------------------------------------------------------ body

// The body of one document: payment terms, count and header print, the line
// loop, the closing lines, the order discount, the VAT slots and the
// totals, the tail. 0, or -1 when a line could not be read (another
// process holds it, or the read failed) or a valued line could not be
// rewritten: the document's transaction is then to be aborted, errcode
// holding the status. A replaced line account sets ctx.account_error.
int invp_doc_body(invoice_run_context& ctx);
// Counts the document in its stream and kind, sets batch_print_mode and
// prints the document header.
void invp_doc_count(invoice_run_context& ctx);

// The project of the current line into ctx.line_project_ref: its own
// project row (opdetpr.m), else that of the same line of the order's source
// order, else blank.
void invp_line_project(invoice_run_context& ctx);

// ------------------------------------------------------------------ tax

// Values and taxes ctx.order_line into the line fields, the document
// totals and the VAT slots, and has its postings made. 0 for a comment
// line, 1 otherwise.
int invp_line_values(invoice_run_context& ctx);
// The order loop's line pass: the value and tax of order_line worked out
// again from its despatched quantity and price, so that a line changed
// since despatch is invoiced at what it holds now. 0.
int invp_line_tax(invoice_run_context& ctx);
// The discount text of a line (10 characters and NUL into out): see the
// unit. May store a derived discount percentage on the line.
void invp_line_discount_text(invoice_run_context& ctx, char* out);
// The statistical value of the current line: its value less its share of
// the order discount (0 where the order has no line value).
double invp_statistical_value(const invoice_run_context& ctx);
// -1 when the document's VAT is rounded by OPVATROUND (the key is set and
// the document is in the base currency), else 0.
int invp_vat_round_on(const invoice_run_context& ctx);
// The amount rounded to currency_decimals, then any fraction beyond
// decimals rounded away from zero. 0 stays 0.
double invp_vat_round_up(double amount, int decimals, int currency_decimals);
// Adds an amount into the document's VAT slots (the slot of the code, else
// the first free one, else the first).
void invp_slot_add(invoice_run_context& ctx, const char* code, double rate, double taxable, double vat,
                   double second_base);
// Rounds the slots' VAT (by the codes' rules under VAT registers, or by
// OPVATROUND), posts it and rebuilds the VAT and gross totals.
void invp_vat_slots_post(invoice_run_context& ctx);
// The document's gross rebuilt from its goods and VAT totals, with the
// lines' surcharges and, under Indian legal papers, the excise total.
double invp_gross_rebuilt(const invoice_run_context& ctx);

// ------------------------------------------------------------------ discount and totals

// The order discount's VAT code (4 bytes into code) and rate: the VAT
// matrix of the order's VAT class and the run's discount class, else the
// default code and rate.
double invp_discount_vat(invoice_run_context& ctx, char* code);
// The order discount as a document line: amounts, totals, slots, postings.
void invp_order_discount(invoice_run_context& ctx);
// The document totals after the discount and slots: converted into the
// base currency and added to the run totals of the kind and stream.
void invp_doc_totals(invoice_run_context& ctx);
