// The acknowledgement run vstr_opack: every order within the ranges of a
// selection screen that is not yet acknowledged, below status '7' and not
// held, printed as an acknowledgement and marked 'A' with its column
// audit, in one transaction over the whole run. The run side
// (acknowledgement_run.cpp) chooses and locks the orders (every one before
// the first is written, so that no write waits on the clerk's answer to a
// held order), writes them back
// and keeps the run tail and log; the layout side
// (acknowledgement_layout.cpp) prints one acknowledgement from the run
// state below. Orders of accounts set up for the static export print on a
// spool of their own and go into the day's export tables.
#pragma once
#include <string>

#include "common/stock/units/unit_convert.h"
#include "extensions/sales.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

struct ll_list;

// ---------------------------------------------------------------- original orders

// The reads of orders made from an original order (project DA0282),
// registered by the unit that keeps the original-order records. Each may
// be null: an order then counts as neither derived nor original, and its
// own lines print.
struct opack_origin_services {
    // True when the order was derived from an original order (the run
    // passes it over: its original prints instead).
    bool (*is_derived_order)(const ophead_row* header);
    // True when the order is an original order whose lines are held in
    // original-order records.
    bool (*resolve_order)(const ophead_row* header);
    // The next line of an original order: *position is 0 before the
    // first; the order lines recorded under the original line are combined
    // into line. False at the end of the lines or when a read fails.
    bool (*line_combine)(const ophead_row* header, int* position, opdet_row* line, opdet_x* line_x);
};
// Registers the services (null for none). Kept by address.
void opack_set_origin_services(const opack_origin_services* services);
// The reads through the original-order records (acknowledgement_origins.cpp):
// an order split off a base order with records is derived; an order whose
// number is the base of records is original, and its lines come one
// original line at a time, the order lines of each combined.
const opack_origin_services* opack_origin_services_built();
// The services registered, or null.
const opack_origin_services* opack_origin();

// ---------------------------------------------------------------- the run state

// The statement block of an acknowledgement (DA0743).
struct opack_statement {
    char reference[11] = {};
    char name[35] = {};
    char address[4][35] = {};
    char postcode[35] = {};
};

// The totals of one acknowledgement.
struct opack_totals {
    double value = 0;
    double quantity = 0;
    double weight = 0;
    double units[5] = {};  // the five distribution-unit quantities (DA0743)
};

// What the run hands the layout of one acknowledgement, and what the
// layout changes (page counter, run total).
struct opack_run {
    // settings
    int qty_dp = 0;                  // STQTYDEC
    int value_dp = 2;                // STVALDEC
    int local_dp = 2;                // LOCALDEC
    char qty_format[16] = "%20.0f";
    char price_format[16] = "%20.2f";
    char local_format[16] = "%20.2f";
    bool run_tail = true;            // OPACKTOTAL not "NO"
    bool print_company = false;      // OPPRINT
    char company[6][32] = {};        // COMPADDR1 to 6
    bool multi_company = false;      // SLMULTCOMP
    bool stock_installed = false;    // ST_INSTAL 'Y'
    int multi_unit = 0;              // OPMULTUNIT: -1 selling units, 1 multiple, 0 none
    bool pricing_unit = false;       // OPPLPRICE "YES" in the multiple-unit mode
    char page_list[32] = {};         // OPTECHPAGE, then the pages chosen
    bool currency_decimals = false;  // OPCURECDEC
    bool customer_language = false;  // OPCUSTLANG
    char company_language[5] = {};   // COMPLANG
    bool no_conversion = false;      // OPNOUNCONV
    bool export_on = false;          // EO_INSTAL with its tables open
    std::string export_directory;    // EOFILESDD as configured
    char export_account[16] = {};    // EOOPINVREF
    bool distribution = false;       // DA0743
    unit_block units{};              // OPCOMUNIT1 to 5 with their decimals
    char rate_year[32] = {};         // sl_currency_setup
    char rate_type[32] = {};
    char base_currency[32] = {};
    ll_list* charge_classes = nullptr;  // DA0514 / DA0263

    // tables
    int head = -1;         // ophead.m
    int held = -1;         // ophead.m: the orders taken, locked until the run ends
    int lines = -1;        // opdet.m
    int customers = -1;    // slcust.m
    int currencies = -1;   // the currency table
    int services = -1;     // opserv.m
    int stock = -1;        // stock.m, per order
    int export_header = -1;  // "ah" + date
    int export_detail = -1;  // "ad" + date

    // the order being printed
    ophead_row header{};
    ophead_x header_x{};
    char value_format[16] = "%20.2f";
    char order_price_format[16] = "%20.2f";
    slcust_row customer{};
    bool customer_found = false;
    std::string invoice_reference;   // the invoice customer, or by the invoice-address type (DA0282)
    opack_statement statement{};
    bool exported = false;           // the order goes to the static export
    char export_row[2000] = {};      // its account's eostatic.m row
    bool original_order = false;     // DA0282
    bool first_page = true;
    bool page_break_pending = false;
    char charge_state[97] = {};
    opack_totals totals{};
    std::string currency_code;       // the customer's currency, else blank

    // the run
    int page = 0;
    int read = 0;
    int spooled = 0;
    double run_total = 0;
};

// Whether the order goes to the static export: the account EOOPINVREF
// names ("INVOICE" the invoice customer, "GROUP" the group account, else
// the statement account) has a row in eostatic.m of the export directory
// whose export address type is not blank. The row is kept in
// run.export_row for the export header. errcode untouched.
bool opack_static_export_wanted(opack_run& run, const ophead_row& header);

// The alternative currency of the order: the invoice customer's, else
// SLALTCURR. None: true, nothing stored. Otherwise the rate from the
// customer's currency (else the base currency) of the rate type for the
// date is looked up; false when it cannot be had, else the currency, the
// two rates and their operators are stored in x. errcode untouched.
bool order_alt_currency(const ophead_row& header, ophead_x& x, const char* base_currency, const char* rate_type,
                        const char* date);

// Prints the acknowledgement of run.header (its forms attached to the
// spool, its value and price formats and language set): page headers,
// summary rows with their size grids, lines with their texts and
// technical pages, the order value discount and the total line; writes
// the export rows of an exported order. Moves the page counter on and
// adds to the run total.
void opack_print_order(opack_run& run);

// The discount text of a line (at most 80 characters): a negative
// discount as its positive amount, "free_of_charge" for no discount and a
// price of 0, the percentage off list for no discount and a price below
// list, else blank.
std::string opack_discount_text(const opdet_row& line, int decimals);

// The quantities of a line in the selling-unit mode: quantity / factor
// rounded up at the decimals.
double opack_selling_quantity(double quantity, double factor, int decimals);

// Export row widths.
constexpr int OPACK_EXPORT_HEADER = 459;
constexpr int OPACK_EXPORT_DETAIL = 144;
