// The side records that purchase order entry keeps in step with an order's
// lines, and its small helpers: the location row of each line (polocros.m,
// kind 'P'), the commitment link of a line (podetc.m), the project row of a
// line, the VAT extension of a line, the tolerance texts of a line, the
// order's delivery location, its type, the base currency of its company
// and its fixed rate record. (The buyer taken from the lines and the
// instant print belong to the entry program's finish.)
#pragma once

struct podet_row;
struct podet_x;
struct pohead_row;
struct pohead_x;
struct podetc_row;
struct stock_row;
struct rate_record;
struct po_contract_terms;

// ---------------------------------------------------------------- location rows

// Writes the 'P' location row of line for location: read with lock (while
// another user holds it the pop-up "file_row_locked" with the key and the
// table, then again; in a run without a clerk a try a second, given up
// after about a minute with a run-log line); ordered quantity the line's quantity in its own unit,
// ordered value that times its order-currency cost per unit, key 2 the line
// key and location. A row on file keeps its received and invoiced amounts.
// 1 when written, 0 when the write failed (errcode its status).
int poord_location_xref_write(const podet_row& line, const char* location);

// Writes the 'P' row of every line of the order for location, in one
// transaction. The number of lines, or -1 when a write failed (nothing
// changed; errcode).
int poord_location_xref_rebuild(const char* order_no, const char* location);

// Erases the 'P' row of the line (line key, 14 characters) when there is
// one (a held row is waited for as in poord_location_xref_write). 1 when
// erased, 0 when there was none, -1 when the erase failed (errcode).
int poord_location_xref_delete(const char* line_key);

// ---------------------------------------------------------------- commitment link

// Keeps the commitment link of line through the open podetc.m handle, link
// being the caller's row buffer. Mode 1 (add) or 2 (change): the link is
// read with lock (a held one is read again a second at a time, within the
// bound of the waiting read); a missing one is written with the line key,
// the line's cost per unit in the order's currency and the mark "A" when
// committed, else blanks; one on file gets the cost, and the mark again
// when old_line (may be null) differs in line type, warehouse or product.
// Mode 3: the link is read with lock and erased. Modes 0 or below: nothing.
// 1 when done (mode 3 also when there was no link), 0 on a failed read,
// write or erase (errcode the status).
int poord_commit_link_update(int mode, bool committed, const podet_row* old_line, const podet_row& line,
                             podetc_row& link, int handle);

// ---------------------------------------------------------------- tolerances

// The six tolerance defaults of a line, in this order: receipt quantity,
// invoice price, invoice quantity, invoice line value and two not used
// (empty). Filled only for product and service lines.
struct po_tolerance_defaults {
    char text[6][31];
};

// Fills out for line: the receipt text of the product (its own, else its
// product group's, else PORECTOLQ; a service line its group's or
// PORECTOLQ), the invoice price and quantity texts POINVTOLP and POINVTOLQ
// when the line is invoiced by quantity, and the line value text POINVTOLL
// converted into the order's currency (not "-1"). stock may be null (read
// for the line when needed). 1 when filled, 0 for a line of another type
// (out empty).
int poord_tolerance_defaults(const podet_row& line, const stock_row* stock, const pohead_row& head,
                             po_tolerance_defaults& out);

// The tolerance screen of a line (form "tolerances"): the defaults shown
// beside the line's own texts, which are entered: the receipt quantity's
// unless the line is a service without a goods received note, the invoice
// quantity's and price's only when the line is invoiced by quantity, the
// line value's always. F9 checks each text (a text that does not parse:
// "tolerance_syntax" and back to it) and stores them in ext (price and
// quantity only when invoiced by quantity): 1. F1: ext unchanged, 0.
int poord_tolerance_screen(const podet_row& line, podet_x& ext, const po_tolerance_defaults& defaults);

// Converts the absolute terms of the tolerance text (at most 30
// characters, at least 31 bytes) into the order's currency: each term
// without '%' is multiplied by rate (0 counts as 1) and rounded to
// decimals; when both converted terms are 0 the text stays as it was; a
// result longer than 30 characters becomes "0 -0". "-1" stays "-1".
// Returns text.
char* poord_tolerance_to_currency(char* text, double rate, int decimals);

// ---------------------------------------------------------------- order helpers

// The delivery location of the order into out ("%-10.10s", 11 bytes): a new
// order the user's default location, an existing one the location of its
// first location row; blanks when there is none.
void poord_location_default(char* out, const pohead_row& head, bool new_order);

// The user's location mode letter (purchase user extension) into out (2
// bytes); blank when the user has none.
void poord_user_location_mode(char* out);

// 1 with the description (41 bytes) when type is an order type (narrative
// type "061"), else 0 with description empty.
int poord_po_type_check(const char* type, char* description);

// The base currency ("%-3.3s", 4 bytes) of the order's company into
// currency. 1 when read; 0 after the pop-up "invalid_po_company" (company
// and order) when that company's sysdir.m cannot be opened.
int poord_company_currency(const pohead_row& head, char* currency);

// True when flag is set, the order has a requisition number and POREQAMEND
// is not "YES".
bool poord_req_order(const pohead_row& head, bool flag);

// When the line has a required date, the stock record's next due date
// becomes it if the stock's date lies before compare_date or after the
// line's date. True when the stock record was changed (the caller writes
// it).
bool poord_stock_due_date(const podet_row& line, stock_row& stock, const char* compare_date);

// Checks the line's VAT code with a warning only (a pop-up when it is not
// valid): code, or when blank the first three characters of default_code
// (POVATCODE when null). 1 when valid.
int poord_vat_code_warn(const char* code, const char* default_code);

// The field numbers of the three transaction codes on the line form with
// ABC analysis (PLABCANAL "YES"): 8, 9, 10 (9, 10, 11 on a service line),
// leaving out the department's (dept_mode 0 to 2; -1 none). The count
// written into fields (at least 3 ints); 0 without ABC analysis.
int poord_analysis_fields(int* fields, int dept_mode, char line_type);

// The line's VAT extension from the VAT code: the code's VAT and
// non-recoverable percentages, the VAT value (percent of value) and the
// non-recoverable value rounded to decimals, its VAT, debit and credit
// accounts. 1 when the code was found, 0 otherwise (ext unchanged).
int poord_vat_extension(podet_x& ext, const char* vat_code, double value, double non_recoverable, int decimals);

// ---------------------------------------------------------------- project rows

// The project and expense codes of a line and its nominal account (17).
struct po_line_project {
    char account[17] = {};
    char project[21] = {};
    char expense[21] = {};
};

// Checks the line's project posting for the order dated order_date: with
// neither project nor expense code, 1. Otherwise in the later of the
// purchase period (POYEAR, POPERIOD) and PRPERIOD; a refusal (below 1)
// gives 0 with field_out the field to go back to (2 account, 3 project, 4
// expense code; 0 for others). Accepted with an account that differs from
// the line's: the line takes it, with the warning "warn_diff_code" when
// the line had one of its own (not "many"). The check's result otherwise.
int poord_project_check(po_line_project& work, const char* order_date, int* field_out);

// Erases the project row of the line (line key, 14 characters) when there
// is one. 1 when erased, 0 when none, -1 when the erase failed (errcode).
int poord_project_row_delete(const char* line_key);

// Prints the block "pr_details" of the current print form for each nominal
// coding row of the line (line key, 14 characters): its account
// (nl_code), the project and expense code of its project row
// (pa_proj_code, pa_exprev_code) and its values (pa_value, pa_base_value)
// rounded to decimals. The number of blocks printed; -1 when a block found
// no room on the page (the caller starts a new page and prints again).
int poord_print_project_rows(const char* line_key, int decimals);

// ---------------------------------------------------------------- bundles

// The ship date of the bundle line b_line passes to the lines that follow
// it (read through the open podet.m handle line_handle) while they carry a
// bundle reference: each is rewritten with the date, and a line linked to
// a sales order passes the date on to it. The first line without a bundle
// reference ends the run. All in one transaction, with "update_bundle"
// shown meanwhile; b_line is read again afterwards. The number of lines
// changed, or -1 when a rewrite failed (nothing changed; errcode).
int poord_bundle_update(int line_handle, podet_row& b_line);

// ---------------------------------------------------------------- fixed rate record

// With currency rate records: the order's rate record (rate, cross rate and
// their operators) kept in the header extension.
void poord_rate_set(pohead_x& ext, const rate_record& rate);
// Sets up the conversion of the order's rate record from the base currency
// into the order's currency (into rate). 1 when set up, else 0.
int poord_rate_lookup(const pohead_x& ext, const pohead_row& head, rate_record& rate);
// The single rate of the order's rate record.
double poord_rate_value(const pohead_x& ext, const pohead_row& head);
// The order's rate record (into rate) that the costs of its lines convert
// through: with DA0659, for an order in a currency that keeps its rates;
// null otherwise (the costs then follow the order's exchange rate).
const rate_record* poord_order_rate(const pohead_x& ext, const pohead_row& head, rate_record& rate);
// Fills the order's rate record from the rate tables (DA0659): the rate of
// its currency against the base currency of its company for the company's
// purchase-ledger currency type and period, today, stored in the header
// extension. 1, or 0 when there is none ("rate_missing" shown).
int poord_rate_from_tables(pohead_x& ext, const pohead_row& head);
// The rate entry screen on the order's rate record: accepted, the rates are
// stored in the extension and marked fixed ('1') and 1 is returned; left
// with F1, the extension as before and 0.
int poord_rate_entry(pohead_x& ext, const pohead_row& head);

// ---------------------------------------------------------------- contract lines

// The contract line of a line, which the contracts provide when they are
// in use. existing: the line is on file (its contract link is read); else
// the clerk chooses one of the contract's lines valid at a required date.
// 1 with terms filled (and the line's required date for a new line); 0
// when the line has no contract line.
using poord_contract_line_fn = int (*)(bool existing, const pohead_row& head, podet_row& line,
                                       po_contract_terms& terms);
void poord_set_contract_line(poord_contract_line_fn fn);
// Without contracts registered: 0 (no contract line is offered).
int poord_contract_line(bool existing, const pohead_row& head, podet_row& line, po_contract_terms& terms);

// The product of a line on a contract: with exactly one delivery line of
// the contract for the line's product, that line's warehouse and product
// fill the line and 1 is answered; the contracts provide it when they are
// in use.
using poord_contract_product_fn = int (*)(const char* contract, podet_row& line);
void poord_set_contract_product(poord_contract_product_fn fn);
// Without contracts registered: 0 (the line is left as it is).
int poord_contract_product(const char* contract, podet_row& line);
