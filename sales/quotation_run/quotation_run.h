// The quotation run vstr_opquote: the quotations (order headers at status
// 'Q') of one kind, "Q" or "P", within the ranges of a selection screen,
// printed in order-number order into one spool, in one transaction over
// the whole run. The run side (quotation_run.cpp) chooses the quotations,
// writes back each header with its legal-paper quotation mark and column
// audit, and keeps the run totals and log; the layout side
// (quotation_layout.cpp) prints one quotation from the run state below.
//
// The page-definition prompt opquote_page_def is also the prompt of the
// acknowledgement run and of the invoice print.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "common/screens/edition/edition_config.h"
#include "common/stock/units/unit_convert.h"
#include "extensions/sales.h"
#include "sales/size_grids/size_grids.h"
#include "tables/sales_ledger.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"

struct ll_list;

// ---------------------------------------------------------------- page definition

// Asks for the list of technical pages on form "pagedef" of the current
// application (field "pagedef", 30 characters shown) and edits page_list
// (a buffer of at least 32 bytes) in place. F1 leaves at once; any other
// ending key is taken only with a valid list (tech_pages_valid, which also
// trims it): otherwise the pop-up "page_def_invalid" and the list is read
// again. Returns the key that ended the prompt: callers go on only on 9.
int opquote_page_def(char* page_list);

// ---------------------------------------------------------------- later work

// Services of the projects that add to quotations and acknowledgements
// (charge schemes, order sections, EC trade), registered by the bundle's
// start. Each may be null: what it would print then prints blank, and
// sections are printed without charge lines.
struct opquote_services {
    // Prints block of form with count fields bound, followed by the charge
    // lines of the classes in the list for the document "OPORD" (projects
    // DA0514 and DA0263). mode "" prints a line block (key: the line key),
    // "D" only the charges that follow the last line, "S" the order
    // discount (key: the order). state is the 97-character charge state
    // kept between calls. Results as printout (-1 when the page is full).
    int (*charge_lines)(const char* form, const char* block, ll_list* classes, const char* key, char* state,
                        int count, const char* mode);
    // The order-section fields of a line (project DA0277): "section",
    // "sect_desc1" to "sect_desc4", "sect_status", "sect_prom",
    // "sect_due", "sect_ship", appended to fields.
    void (*section_fields)(const ophead_row* header, const opdet_row* line,
                           std::vector<std::pair<std::string, std::string>>* fields);
    // The EC fields of a line: the member state (3) and commodity code
    // (20) into the buffers (4 and 21 bytes).
    void (*line_ec)(const opdet_row* line, char* state, char* commodity);
    // The EC fields of the order: our member state and VAT number, the
    // client's state and VAT number.
    void (*head_ec)(const ophead_row* header, std::string* our_state, std::string* our_regno,
                    std::string* client_state, std::string* client_regno);
};
// Registers the services (null for none). Kept by address.
void opquote_set_services(const opquote_services* services);
// The services registered (null for none): the acknowledgement run prints
// through the same set.
const opquote_services* opquote_services_registered();

// ---------------------------------------------------------------- the run state

// The quotation totals of one document.
struct opquote_totals {
    double nett = 0;
    double gross = 0;
    double vat = 0;
    double supvat = 0;
    double excise = 0;
    double legal = 0;   // kept for the legal-paper VAT analysis, not printed
    double weight = 0;
    double units[5] = {};  // the five distribution-unit quantities (DA0743)
};

// The statement block of a quotation (DA0743).
struct opquote_statement {
    char reference[11] = {};
    char name[35] = {};
    char address[4][35] = {};
    char postcode[35] = {};
};

// What the run hands the layout of one quotation, and what the layout
// changes (page counter, run totals, the legal-paper header's mark).
struct opquote_run {
    // settings
    char kind = 'Q';                 // the quotation kind of the run
    const char* head_form = "print_form";
    const char* lines_form = "print_form_2";
    const char* totals_form = "print_form_3";
    bool stock_installed = false;    // ST_INSTAL begins with 'Y'
    int multi_unit = 0;              // OPMULTUNIT: -1 selling units, 1 multiple, 0 none
    bool pricing_unit = false;       // OPPLPRICE "YES" with multi_unit not 0
    int qty_dp = 0;                  // STQTYDEC
    int value_dp = 2;                // STVALDEC
    int local_dp = 2;                // LOCALDEC
    char value_price_format[16] = "%20.2f";  // the STVALDEC format
    char local_format[16] = "%20.2f";        // the LOCALDEC format
    bool print_company = false;      // OPPRINT
    char company[6][32] = {};        // COMPADDR1 to 6
    bool multi_company = false;      // SLMULTCOMP
    bool customer_language = false;  // OPCUSTLANG
    char company_language[5] = {};   // COMPLANG
    bool no_conversion = false;      // OPNOUNCONV
    char vat_round[32] = {};         // OPVATROUND
    char base_currency[4] = {};      // BASECURR
    char page_list[32] = {};         // the technical pages of every line
    bool legal_paper = false;        // legal papers for documents
    bool india = false;              // Indian legal papers
    ll_list* charge_classes = nullptr;  // DA0514 / DA0263
    bool distribution = false;       // DA0743: statement block, distribution units, weight
    unit_block units{};              // OPCOMUNIT1 to 5 with their decimals (DA0743)

    // tables
    int head = -1;       // ophead.m
    int held = -1;       // ophead.m: the quotations taken, locked until the run ends
    int lines = -1;      // opdet.m
    int customers = -1;  // slcust.m
    int currencies = -1; // the currency table
    int stock = -1;      // stock.m

    // the size by colour grid
    vestra_code_config config{};
    sizecol_grid grid{};

    // the quotation being printed
    ophead_row header{};
    ophead_x header_x{};
    opheadl_row legal{};
    char currency[4] = {};
    char value_format[16] = "%20.2f";
    int round_dp = 2;
    slcust_row customer{};
    bool customer_found = false;
    char vat_registration[17] = {};
    char vat_exemption[17] = {};
    bool first_page = true;
    bool page_break_pending = false;
    char charge_state[97] = {};
    opquote_totals totals{};
    opquote_statement statement{};

    // the run
    int page = 0;
    int spooled = 0;
    double run_nett = 0;
    double run_gross = 0;
};

// Prints the quotation in run.header (its forms attached to the spool,
// its currency, value format and rounding decimals set): page headers,
// summary rows with their size grids, lines, texts, technical pages, the
// order value discount and the totals. Sets the quotation mark in
// run.legal, moves the page counter on and adds to the run totals.
// errcode: the status of the last table call.
void opquote_print(opquote_run& run);

// -1 when the line's key (its first 14 characters) is in the member table
// of the quotation's size grid, else 0.
int opquote_is_grid_line(const opquote_run& run, const opdet_row& line);

// The EC member state and commodity code of a line for kind "P" (blank
// with no EC services registered): state 4 bytes, commodity 21 bytes.
void opquote_line_ec_fields(const opdet_row& line, char* state, char* commodity);

// The number of size columns of a grid: the elements of the array field
// "size" of the lines form (attached to the current spool, or looked up
// without one), 10 when above 10 or below 1.
int opquote_grid_columns(const char* lines_form);

// The discount text of a line (81 bytes): minus its discount percentage,
// "free_of_charge" for a price of 0, blank when list price and price are
// equal, else the percentage of list price less price.
void opquote_discount_text(const opdet_row& line, int local_dp, char* out);
