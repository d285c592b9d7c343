// The despatch-note and ship-note layout: which forms and sections a note
// prints, the fields bound before each section, how a page is made up and
// continued, and the quantities, values and totals each kind of order line
// prints. The note engine calls these per order (head, tail) and per line.
//
// Every section goes out through dl_print_section: when the runtime says
// the section did not fit (printerr -1) the continuation tail and a new
// head are printed and the section again, so no line is ever lost at a
// page break.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "tables/sales_orders.h"

struct order_print_context;
struct order_print_line;
struct opdet_x;
struct ophead_x;

// Document types of the note engine.
constexpr int DL_SHIP_NOTE = 3;
constexpr int DL_DESPATCH_NOTE = 4;

// The four forms of one document type.
struct dl_forms {
    std::string head_1;
    std::string head_2;
    std::string detail;
    std::string tail;
};

// Per-order totals, cleared at each order.
struct dl_totals {
    double actual_value = 0;  // order currency
    double list_value = 0;
    double weight = 0;
    double recalc_weight = 0;
    int recalc_packages = 0;
    double volume = 0;
    double quantity = 0;  // stock lines only
    double discount = 0;  // the lines' shares of the order's discount charges
    int quantity_decimals = 0;
    double distribution[5] = {};  // DA0743: this despatch in each distribution unit
};

// Prints a section of a note through the charge lines of the order, so
// that its charges appear in it: form and section, the document code
// ("OPORD"), the order number and the number of fields bound. Results as
// printout.
using dl_charge_print_fn = int (*)(const char* form, const char* section, const char* document, const char* order,
                                   int count);
// Registers the charge printer (null for none). With none, notes that ask
// for charges print their sections without charge lines.
void dl_set_charge_print(dl_charge_print_fn fn);

// One lot of a line: number, quantity, date.
struct dl_lot_row {
    std::string lot;
    double quantity = 0;
    std::string date;
};
// Services of other areas the notes print from, registered by them:
// each may be null (nothing of that kind prints).
struct dl_services {
    // The EC VAT fields of the order: our state and VAT number, the
    // client's state and VAT number; false when the order has none.
    bool (*ec_fields)(const ophead_row* header, std::string* our_state, std::string* our_regno,
                      std::string* client_state, std::string* client_regno);
    // The lots of a line, in order.
    void (*lot_rows)(const opdet_row* line, std::vector<dl_lot_row>* rows);
    // The texts of the order head (line null) or of a line, in order.
    void (*texts)(const ophead_row* header, const opdet_row* line, std::vector<std::string>* texts);
};
// Registers the services (null for none).
void dl_set_services(const dl_services* services);
// The services registered (null for none): other prints of an order take
// the same lots and texts.
const dl_services* dl_services_registered();

// Which of the consumer and distribution unit fields a detail form has
// (opdprint_unit_fields).
struct dl_unit_fields {
    bool distribution = false;        // "distribtn_unit_qty_1" to 5
    bool order_distribution = false;  // "distrbtn_unit_oqty_1" to 5
    bool consumer = false;            // the consumer-unit quantities, prices and factors
    bool stock = false;               // "stock_unit_quantity", "stock_unit_per_du_1" to 5
};

// The print state of one engine call and its current order. The engine
// fills the settings part once per call and the order part per order; the
// page counters and totals are kept here.
struct dl_note {
    // per call
    int doc_type = DL_DESPATCH_NOTE;
    int run_mode = 1;
    bool reprint = false;  // notes printed again, marked as such (run mode 5 is)
    int run_page = 0;  // all pages of the call
    int qty_decimals = 2;
    int weight_decimals = 5;   // STWEIGHTDP (five where the company gives none)
    int value_decimals = 2;
    int multi_unit = 0;        // OPMULTUNIT: -1 selling, 1 order units, 0 none
    bool queue_issue = false;  // STLIFOFIFO "LIFO"/"FIFO"
    bool ship_date = false;    // OPSHIPDATE "YES"
    bool pricing_prices = false;  // OPPLPRICE "YES" with OPMULTUNIT: transaction prices print
    bool charges = false;      // ship notes with charge lines in their sections
    bool forms_attached = false;  // the caller attaches and ends the forms
    int spool = 0;             // the spool the forms go on (0: the current one)
    std::string company[6];    // company lines, empty without OPPRINT
    // per order
    const ophead_row* header = nullptr;
    std::string ship_number;
    double rate = 1;          // order currency to base currency
    char rate_operator = '*';  // '*' multiplies, '/' divides
    int ord_page = 0;          // pages of the current order
    bool page_wanted = false;  // a new page was asked for (technical pages)
    dl_forms forms;
    dl_totals totals;
    bool form_has_bolla_qty = false;
    bool form_has_unit_short_desc = false;
    // DA0743: the five distribution units (OPCOMUNIT1 to 5; blank: none)
    // with their decimals, totalled on the tail, and which groups of the
    // unit fields the ship-note detail form has.
    bool distribution = false;
    std::string distribution_units[5];
    int distribution_decimals[5] = {};
    dl_unit_fields unit_fields;
    std::string inv_address[6];   // invoice customer: address 1-5, postcode
    std::string stat_address[6];  // statement customer: address 1-5, postcode
    std::string stat_reference;
    std::string inv_reference;    // the invoice customer's account
    // the engine's print block of the order (shipping fields), and the
    // print line and extension of the current line (analysis, package,
    // excise fields); null when the engine has none
    const order_print_context* print_block = nullptr;
    const order_print_line* print_line = nullptr;
    const opdet_x* line_extension = nullptr;
    const opdet_row* line = nullptr;  // the line being printed
    // the extension columns of the order header (null: none read)
    const ophead_x* header_x = nullptr;
    // fields the engine binds with the head and tail sections only (the
    // legal-paper fields of a ship note)
    std::vector<std::pair<std::string, std::string>> head_fields;
    // the line fields last made (bound with every detail section)
    std::vector<std::pair<std::string, std::string>> line_fields;
    int field = 0;  // fields bound so far
};

// The form names of the document type (3 ship note, anything else
// despatch note).
dl_forms dl_form_names(int doc_type);

// Starts an order: clears its totals and page counter, chooses its forms,
// attaches them to the note's spool (useprint; the current one when the
// note names none), which becomes the current spool, and looks up the optional
// fields of the detail form; reads the invoice and statement customers'
// addresses. 0, or -1 when a form cannot be attached (the runtime's log
// names it). errcode is left as the customer reads leave it.
int dl_order_start(dl_note* note, const ophead_row* header, const std::string& ship_number);

// Prints a section of another form of the order (a consignment label) on
// the current spool, once, with the header fields and the given fields:
// no page of the note is turned for it. Results as printout.
int dl_print_plain(dl_note* note, const std::string& section,
                   const std::vector<std::pair<std::string, std::string>>& fields);

// Ends the order's forms (endprint).
void dl_order_end(dl_note* note);

// Prints the page head of the order: "header_1", "header_2", "header_3"
// on the order's first page or "header_4" on later pages, "header_5";
// advances both page counters. 0, or -3 without a spool.
int dl_print_head(dl_note* note);

// Prints the tail: "tail_end" when end is set (the detail area filled
// first), else "tail_continue", with the header fields, the totals and
// "continued". 0, or -3 without a spool.
int dl_print_tail(dl_note* note, bool end);

// Prints a section of the current order with the header fields and the
// given fields (the line's fields for detail sections); a section that did
// not fit is printed again after "tail_continue" and a new head. A pending
// page request (page_wanted) is honoured first. 0, -2 no such section
// (its fields printed plain), -3 no spool.
int dl_print_section(dl_note* note, const std::string& section,
                     const std::vector<std::pair<std::string, std::string>>& fields);

// Quantities of a line as printed (the line's unit conversion decided by
// the caller).
struct dl_quantity_in {
    char line_type = 'P';
    std::string unit;           // line unit
    double ordered = 0;         // line ordered quantity
    double despatched = 0;      // despatched so far
    double this_despatch = 0;   // this pick or memo row
    double first_ordered = 0;   // first-ordered quantity
    double bundle_despatched = 0;  // bundle line: its despatched quantity
    // conversion: kind 'D' despatch unit, 'S' selling factor (OPMULTUNIT
    // -1), 'O' order unit (OPMULTUNIT 1), ' ' none
    char conversion = ' ';
    double factor = 1;           // stock units per converted unit
};
struct dl_quantity_out {
    bool empty = false;  // unit begins '*': all four printed empty
    double ordered = 0;
    double back_order = 0;  // never below 0
    double quantity = 0;
    double orig_quantity = 0;
    double price_factor = 1;  // prices print per selling unit (times the factor)
};
// The four printed quantities of the line in the note's run mode.
dl_quantity_out dl_convert_quantity(const dl_note* note, const dl_quantity_in& in);

// Whether a comment line prints: never for warehouse "dx" or "dd"; for
// "ds" on despatch notes only when ds_is_warehouse is set.
bool dl_comment_prints(const dl_note* note, const opdet_row* line, bool ds_is_warehouse);

// The "comment" field of a comment line: a "Back order" short description
// gives "back_order_to_follow", a "Fully back" comment text gives
// "prod_full_backord", else the line's description.
std::string dl_comment_text(const opdet_row* line, const std::string& comment_text);

// Makes the line fields of a stock, bundle or service line (quantities,
// values, batch fields given) into note->line_fields and adds the line to
// the order totals ('b' lines and bundle mark 'B' add no value). batch
// holds "bin", "batch", ... pairs (empty for a consolidated line).
void dl_line_fields(dl_note* note, const opdet_row* line, const dl_quantity_out& q, int quantity_decimals,
                    const std::vector<std::pair<std::string, std::string>>& batch);

// Prints the line made by dl_line_fields (or a comment line) in its
// detail section: "detail_line_bh" for line types 'B' and 'b',
// "detail_line_bd" with a bundle mark, else "detail_line". As
// dl_print_section.
int dl_print_line(dl_note* note, const opdet_row* line);

// Ends the page at once: the continuation tail and a new head (a full page
// reported by the technical pages). 0, or -3 without a spool.
int dl_new_page(dl_note* note);

// Prints one row of a size by colour grid in section "sizes": the colour
// code and description and, per column, the size and its quantity. As
// dl_print_section.
int dl_print_sizes(dl_note* note, const std::string& colour_code, const std::string& colour_desc,
                   const std::vector<std::string>& sizes, const std::vector<std::string>& quantities);

// After a line: its lots (fields "lot_num", "lot_unit", "calc_date" of
// "detail_line") and its texts ("extra_text" of the line's section), each
// continued over a page break. 0, or -3 without a spool.
int dl_print_line_extras(dl_note* note, const opdet_row* line);
