// The print side of the invoice run: the spool of each document and its
// print forms, the day's EDI header and detail tables, the document's
// header, lines, page continuation, tail and VAT table, the totals of a
// bundle header from its components, and the letter total of a document.
// Everything works on the invoice_run_context; the state that lives for
// the run (spools' forms, page counters, EDI tables, shipping details)
// hangs on ctx.print and goes with the context.
#pragma once
#include <string>
#include <vector>

struct invoice_run_context;
struct invoice_units;
struct line_tax_flags;
struct ophead_row;
struct opdet_row;

// Sets the print entries of the unit table.
void invp_invoice_print_install(invoice_units& units);

// ---------------------------------------------------------------- spools

// Sets the document flags (credit note, EDI, direct debit, no print),
// opens the spool the document needs and sets ctx.stream. 1 routed; 0 when
// no spool may be opened any more (12 are open): the order is left for a
// later run.
int invp_spool_route(invoice_run_context& ctx);
// Binds print_form1 to print_form4 (print_form4b with OPSUPPVAT) to the
// document's spool and starts its page count. 0.
int invp_forms_bind(invoice_run_context& ctx);
// Ends the document's forms. 0.
int invp_forms_close(invoice_run_context& ctx);
// Closes every spool that holds a document (the no-print ones as
// background jobs) and the EDI tables. 0.
int invp_spools_close(invoice_run_context& ctx);

// ---------------------------------------------------------------- EDI

// Opens (creating when missing) the day's tables "eoH" and "eoD" + DDMMYY
// and eostatic.m in the EDI directory. 0 when the tables are in use, else
// -1 (EDI documents are then printed as any other).
int invp_edi_open(invoice_run_context& ctx);
// Closes the EDI tables that invp_edi_open opened; documents routed
// afterwards go out as any other. 0.
int invp_edi_close(invoice_run_context& ctx);
// Writes the document's header row, or rewrites it with the overwrite
// warning and erases its earlier detail rows. 0, or the failed status
// (errcode holds it).
int invp_edi_header_write(invoice_run_context& ctx);
// Writes the detail row of ctx.order_line and counts its VAT code. 0 (also
// for a line that has no detail row), or the failed status.
int invp_edi_detail_write(invoice_run_context& ctx);
// Completes the header row with the totals per VAT code and the spread of
// the settlement discount. 0, or the failed status.
int invp_edi_vat_totals(invoice_run_context& ctx);
// The EDI tables' names of a day: prefix ("eoH", "eoD") + DDMMYY of the
// date DD/MM/YY.
std::string invp_edi_table_name(const char* prefix, const char* date);

// ---------------------------------------------------------------- document

// The texts of the current document (copy type, settlement and credit-note
// messages, page numbers, continuation text).
void invp_doc_texts(invoice_run_context& ctx);
// Starts a document: page counters and its first page (both headers).
void invp_doc_start(invoice_run_context& ctx);
// Prints "header1_details" and "header2_details" (and the batch heading).
int invp_header_print(invoice_run_context& ctx);
// The continuation tail of a full page and the next page with both headers.
int invp_page_tail(invoice_run_context& ctx);
// Prints the current line (ctx.order_line with the line values) with its
// shipping details and, for an EDI document, writes its detail row. 0, or
// the failed status of the EDI row.
int invp_line_print(invoice_run_context& ctx);
// Prints the VAT table (with OPSUPPVAT), the tail and the payment-type
// block. 0.
int invp_tail_print(invoice_run_context& ctx);
// The description of a VAT code in cevat.m; blank for a blank or missing
// code.
std::string invp_vat_code_desc(const char* code);

// ---------------------------------------------------------------- bundles

// The print values of a bundle header from its component lines.
struct invp_bundle_block {
    double unit_weight = 0;
    double weight = 0;
    double vat = 0;
    double net = 0;
    double gross = 0;
    double discount = 0;
    // list net, list gross, discounted net, discounted gross
    double price_st[4] = {};
    double price_tr[4] = {};
    char vat_percent[10] = {};  // the first nine characters of "multiple_vat"
};
// Reads the component lines after the bundle header ctx.order_line on the
// order-line handle (flag 4 despatched, 0x10 ordered quantities) into
// block, and puts the handle back on the header line. A component group
// ends at another order, the end, or a line without the component marker;
// comment lines are skipped. A kit whose quantity of the basis is zero
// gets no discount and zero prices.
void invp_bundle_totals(invoice_run_context& ctx, int flags, int handle, invp_bundle_block& block);
// The same for any document: kit is the bundle header line (its VAT code
// is blanked), header its order; the components' taxes as tax_flags ask,
// the order discount spread over goods_total (none when 0), amounts at
// decimals.
void order_bundle_values(const ophead_row& header, opdet_row& kit, int flags, int handle, int decimals,
                         const line_tax_flags& tax_flags, double goods_total, invp_bundle_block& block);

// ---------------------------------------------------------------- letters

// A letter-terms row of an order as the letters unit gives it: the
// payment type (four characters) and the days text of its terms (blank
// when the term has no days; with fixed payment days, the days from the
// invoice date to the due date).
struct invp_letter_term {
    char pay_type[5] = {};
    char days[4] = {};
};
// The bank details of a customer as the letters unit gives them.
struct invp_bank_details {
    char bank_name[21] = {};
    char branch_number[10] = {};
    char branch_address[31] = {};
    char account_number[22] = {};
    char sort_code[12] = {};
};
// The services of the letters unit (bills of exchange) that the print
// uses. A missing entry answers "none": no letter-terms rows, no bank
// details.
struct invp_letter_ops {
    // The letter-terms rows of the order.
    std::vector<invp_letter_term> (*terms)(const char* order) = nullptr;
    // The bank details of the customer account into details; 1 when found.
    int (*bank_details)(const char* account, invp_bank_details* details) = nullptr;
};
// Registers the letters unit's services (null: none).
void invp_set_letter_ops(const invp_letter_ops* ops);
// The letters unit's services over its tables: the order's letter terms
// (oplttrm.m) and the customer's bank details (slcust.m).
const invp_letter_ops* invp_letter_ops_built();

// The gross total of the document into ctx.letter_total, by a pass over
// the order's lines without print or posting; the VAT slots are left
// empty and doc_goods_total as it was. Always 0.
int invp_letter_total(invoice_run_context& ctx);

// The order's charge lines (DA0514, and the sales taxes under DA0263) on
// print_form3 in place of the discount line. 0.
int invp_charge_lines(invoice_run_context& ctx);
