// The working state of one run of despatch confirmation, shared by its
// units: the settings read at start, the open tables, and the order being
// confirmed. Nothing but the settings (and the counters of an ASCII run)
// is kept between two orders.
#pragma once
#include <cstdint>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/orders/shipping/ship_details.h"
#include "common/stock/demand_log/demand_log.h"
#include "extensions/sales.h"
#include "sales/despatch/despatch_lines.h"
#include "tables/sales_ledger.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

struct ascii_despatch_state;
struct nl_valid_context;

// The mode of the run, from the first parameter.
enum class opdent_mode : char {
    choose = ' ',      // "": the clerk chooses order after order
    one = 'I',         // "I": the one given order, with screens
    unattended = 'N',  // "N" (and "P"): the given order without screens
    bulk = 'B',        // "B": bulk confirmation
    ascii = 'A',       // "A": over an ASCII despatch file
};

// The settings of the run, read once at start.
struct opdent_settings {
    opdent_mode mode = opdent_mode::choose;
    bool pick_list = false;     // "P": back orders as a picking-list despatch makes them
    int qty_dp = 0;             // STQTYDEC
    int value_dp = 0;           // STVALDEC
    int local_dp = 2;           // LOCALDEC
    char qty_picture[12] = "";  // "N20.%d" of STQTYDEC
    bool lifo_fifo = false;     // STLIFOFIFO "LIFO" or "FIFO": issues from the stock queue
    char cost_break[32] = "";   // OPCOSBRK
    bool stock_installed = false;  // ST_INSTAL "YES"
    bool currency_decimals = false;  // OPCURECDEC "YES"
    int unit_mode = OPDENT_UNITS_NONE;  // OPMULTUNIT (stock installed only)
    bool product_conversion = false;    // STPRODCONV "YES"
    bool weighted_cost = false;  // OPWTCOST "YES"
    bool back_order_limit = false;  // OPBACKORD "YES": despatch cut to the stock on hand
    char price_point = ' ';     // OPPLPOINT, first character
    char demand_update[9] = "ASK";  // OPINDEMAND: "UPDATE", "NOUPDATE" or "ASK"
    char period[4] = "";        // SLPERIOD
    char year[32] = "";         // SLYEAR
    char base_currency[32] = "";  // BASECURR
    char currency_type[32] = "";  // SLCURRTYPE
    long period_dates[DEMAND_DATES_SIZE] = {};  // the period table of the demand report
    bool nl_installed = false;  // NL_INSTAL "YES"
    bool legal_paper = false;   // the legal-paper documents are in use
    bool alloc_trace = false;   // allocation changes are traced
    bool back_on_despatch = false;  // OPBACKDESP "YES"
    bool no_more = false;       // OPNOMORE "YES"
    bool ship_totals = false;   // OPSHIPTOT "YES"
    bool po_back = false;       // OPPOBACK "YES": back-to-back purchase links
    bool alloc_confirm = false; // OPALLCONF "YES"
    bool tax_handles = false;   // DA0263: sales-tax handles connected
    bool project_0370 = false;  // DA0370, for the services added at despatch
    long today = 0;             // day number at start
    char today_text[9] = "";    // today as the order dates hold it
};

// The open tables of the run (-1 for one not opened).
struct opdent_tables {
    int32_t sysdir = -1;   // sysdir.m
    int32_t header = -1;   // ophead.m, slot 2
    int32_t line = -1;     // opdet.m, slot 2
    int32_t stock = -1;    // stock.m, slot 2 (stock installed only)
    int32_t service = -1;  // opserv.m
    int32_t price_list = -1;  // oplist.m
    int32_t customer = -1;    // slcust.m, slot 2
    slcust_master despatch_held{-1, 0, 0, 0};  // the customer master of op_despatch_held
};

// Results of an order's completion (worked out from the line count).
constexpr int OPDENT_FULLY = 1;     // every line that counts is despatched in full
constexpr int OPDENT_PART = 0;      // something despatched, something left
constexpr int OPDENT_NOTHING = -1;  // nothing despatched

// Decisions of the header screen.
enum class opdent_decision { whole_order, by_line, abandon };

// The order being confirmed.
struct opdent_order {
    char number[11] = "";
    ophead_row header{};
    ophead_x header_x{};
    opheadl_row legal{};
    slcust_row customer{};
    order_currency currency{};  // code empty for the local currency
    bool rate_found = false;
    int value_dp = 2;           // the order's value decimals
    char value_format[12] = "%20.2f";
    char error[64] = "";        // mode "A": the message that rejects the order
    // The line count (set before the header and again at the completion).
    int lines = 0;              // every line
    int counted = 0;            // lines that count for despatch
    int despatched = 0;         // of those, despatched or part despatched
    int part_despatched = 0;    // of those, part despatched
    double net_value = 0;
    double gross_value = 0;
    double value_before = 0;    // the total of its line values at the count (order_value_total)
    double value_added = 0;     // of lines added at despatch, already in the customer's order balance
    // The decision and what the despatch left.
    bool whole_order = false;   // F6 (and modes "N", "P", "B")
    bool by_line = false;       // F7: the line screen ran
    char vehicle[12] = "";      // the header's vehicle reference, kept at F6/F7
    long memo_number = 0;       // this despatch's memo number (stock queue only)
    int lines_despatched = 0;   // lines despatched in this pass
    int result = OPDENT_NOTHING;  // worked out by the completion
    bool back_order = false;    // the completion's back-order flag
    bool locked = false;        // this run holds the header's lock
    // What the completion made.
    bool back_order_made = false;  // a back order was created
    char back_order_number[11] = "";
    bool write_failed = false;     // a rewrite of the completion failed (reported)
    bool completion_failed = false;  // the completion stopped after a failed move (reported)
};

// The working state of a run.
struct opdent_state {
    opdent_settings s;
    opdent_tables t;
    opdent_order o;
    ship_details ship{};
    int line_rows = 8;          // rows of the line form in use (at most 8), for the page count
    char status_text[11][41] = {};  // texts of the eleven order statuses
    ascii_despatch_state* ascii = nullptr;  // mode "A": the reader state
    opdent_line_run lines;                  // the despatch of the order's lines
    service_add_context services;           // cost-of-sales settings of services added
    nl_valid_context* nominal = nullptr;    // the nominal files, when opened at start
    // What a clerk's session did, for its end: orders confirmed as
    // despatched and orders opened but left as they were.
    int orders_confirmed = 0;
    int orders_left = 0;
    // The bulk run is despatching its list: an order held by another
    // process is waited for without a pop-up, to the bound, and then
    // passed over with a run-log line.
    bool lock_waits_logged = false;
};

// ---------------------------------------------------------------- the program (despatch_program.cpp)

// The text of a fixed-width field without trailing blanks.
std::string opdent_text(const char* field, size_t width);
template <size_t N>
std::string opdent_text(const char (&field)[N]) {
    return opdent_text(field, N);
}

// True in the modes with a clerk at the screen (the empty mode, "I" and
// "B"): refusals and waits are pop-ups there, run-log lines otherwise.
bool opdent_clerk_present(const opdent_state& r);
// A refusal or notice of message key with its arguments: a pop-up for
// the clerk, a run-log line in a run without one.
void opdent_tell(const opdent_state& r, const char* key, const std::string& a = "", const std::string& b = "");
// The run of the process (one per process).
opdent_state& opdent_current();
// The fatal end: the pop-up of key with argument, the sales-tax handles
// disconnected where they were connected, the process ended with a
// non-zero status (the finish handlers abort an open transaction and
// release this process's locks).
[[noreturn]] void opdent_fatal(const char* key, const char* argument = "");
// The normal end of the program: the nominal files closed where open, the
// sales-tax handles disconnected, finish(0).
[[noreturn]] void opdent_finish();

// The bulk confirmation of mode "B", registered by the unit that builds
// it; it ends the process. With none registered mode "B" shows
// "bulk_not_built" and the program ends with status 1.
using opdent_bulk_fn = void (*)(opdent_state& r);
void opdent_set_bulk(opdent_bulk_fn fn);

// Mode "B" (despatch_bulk.cpp): the list of up to 50 orders or the load
// of a transport batch and route, each order despatched in full; ends the
// process. Registered through opdent_set_bulk.
void opdent_bulk(opdent_state& r);
// 0 after "desp_date_blank" for a blank date text, else -1.
int opdent_date_given(const char* date);

// The equipment systems of the order's despatched models, built after the
// completion where contract billing is installed (interactive: the clerk
// is there). Registered by the unit that builds them; with none
// registered and contract billing installed, the run log says that the
// equipment systems of the order were not built.
using opdent_equipment_fn = void (*)(opdent_state& r, bool interactive);
void opdent_set_equipment(opdent_equipment_fn fn);
// Builds the equipment systems of the order in r.o as above.
void opdent_build_equipment(opdent_state& r, bool interactive);

// Derived orders (project DA0282), registered by the unit that builds
// them: whether an order is derived, the move of each line's undespatched
// quantity into its back-order section (in place of a back order; false
// when it failed, told and undone, and the order's completion stops), and
// the status its lines give the order (in place of '7'). With none
// registered, or without DA0282, every order completes as an order of
// its own.
struct opdent_derived_services {
    bool (*is_derived)(const ophead_row& header);
    bool (*back_order_section)(opdent_state& r);
    char (*status_from_lines)(opdent_state& r);
};
void opdent_set_derived(const opdent_derived_services* services);
// The derived orders of the original-order records (despatch_derived.cpp):
// an order split off a base order with records is derived; every line
// that left part of its allocation behind sends the rest back to the base
// order (into its back-order section OPSECTBACK where the line keeps some,
// in no section where it keeps none), an order left without lines is
// closed, and the status comes from the lines.
const opdent_derived_services* opdent_derived_built();

// The rescaling of an order's discount entries (project DA0514) when its
// remainder is dropped, registered by the unit that keeps discount
// entries: new and old value of the order's goods and the order number;
// the order's new discount. With none registered the header's discount
// keeps its share of the despatched goods and the run log says that the
// entries were not rescaled.
using opdent_order_discounts_fn = double (*)(double new_value, double old_value, const char* order_number);
void opdent_set_order_discounts(opdent_order_discounts_fn fn);

// The fixed-asset templates of a line whose remainder is dropped (project
// DA0476), registered by the unit that keeps them: the templates of the
// first keep units stay (0 for a line that is erased), those beyond are
// deleted, and the line's asset count in line_x follows. 0, or the
// failing status of an erase: the line's changes are then given back.
// With none registered the run log says the templates were left as they
// were.
using opdent_asset_templates_fn = int (*)(opdent_state& r, opdet_row& line, opdet_x& line_x, double keep);
// The service registered by the asset templates of order lines.
int opdent_asset_templates_trim(opdent_state& r, opdet_row& line, opdet_x& line_x, double keep);
void opdent_set_asset_templates(opdent_asset_templates_fn fn);

// ---------------------------------------------------------------- order choice and header (despatch_order.cpp)

// Asks for an order on form "main1" until one is accepted (read with lock,
// status '6' and not held, despatch not held): true with the order in r.o;
// F1 ends the program. A read error other than locked or missing ends the
// program with "header_error".
bool opdent_choose_order(opdent_state& r);
// Reads the header of order_number with lock (waiting behind the pop-up
// "order_locked"), its legal-paper row and its before-image for the
// column audit, into r.o. -1 when read; 0 after "order_not_on_file" when
// missing. Another read error ends the program ("header_error").
int opdent_read_order(opdent_state& r, const char* order_number);
// -1 when a product line of the order has the purchase-serial indicator
// 'P', else 0. errcode is kept.
int opdent_has_purchase_serials(opdent_state& r, const char* order_number);
// The customer's currency and the order's value decimals and format.
// Mode "A" keeps "no_exchange_rate" as the order's error when the rate is
// missing; other modes show "rate_missing" and go on in local decimals.
void opdent_customer_setup(opdent_state& r);
// Counts the order's lines and values into r.o (show: put the pages and
// values on form "header").
void opdent_count_lines(opdent_state& r, bool show);
// Shows the status texts of the order on form "header".
void opdent_status_line(opdent_state& r);
// True when the order may be confirmed in the run's mode; false after the
// refusal's pop-up ("invalid_order_status", "despatch_not_sent",
// "order_suspended").
bool opdent_order_acceptable(opdent_state& r);
// The header form: delivery details, despatch date and the decision.
opdent_decision opdent_header_screen(opdent_state& r);
// Releases the header and legal-paper locks this run holds.
void opdent_release(opdent_state& r);
// Confirms the order in r.o after its choice: header, despatch, completion,
// customer balance, ship note. True when it was confirmed, false on F1.
bool opdent_confirm_order(opdent_state& r);

// ---------------------------------------------------------------- completion (despatch_complete.cpp)

// Completes the order after its lines were despatched: back order or
// dropped remainder or left open, status, header rewrite with its
// extensions, legal-paper row and audit, totals. Leaves the header
// rewritten (and, outside mode "A", still locked by this run).
void opdent_complete(opdent_state& r);
// Drops the remainder of the order: stock allocation given back, lines
// not despatched erased, part-despatched lines ending 'D', the header's
// discount kept in proportion. False when a write failed (reported).
bool opdent_drop_remainder(opdent_state& r);
// The shipping totals and legal-paper details of a despatch; true when
// anything was taken.
bool opdent_ship_totals_entry(opdent_state& r, bool bulk);
// Offers F10 to print the order's ship note (indicator 'Y' or 'P') and
// prints it through the despatch print engine until F1.
void opdent_ship_note(opdent_state& r);
// -1 when the line's first back-to-back purchase line is found and not
// yet marked (its field at offset 134 blank), else 0.
int opdent_b2b_line_unmarked(const opdet_row& line);

// ---------------------------------------------------------------- lines and stock

// Sets up r.lines for the despatch of the order in r.o: the mode, the
// order rows and tables, the settings, the currency, the memo number and
// the movement narrative.
void opdent_lines_prepare(opdent_state& r);

// ---------------------------------------------------------------- the ASCII run and its services (ascii_despatch_run.cpp)

// The start of mode "A", before the tables are opened: the checks of the
// mode, the run log started, the file at path (used as given) opened. 0
// to go on; else the run's result (-1, -3, -4, -5), the run then over.
int opdent_ascii_start(opdent_state& r, const char* path);
// Mode "A" over the file opened by opdent_ascii_start, after the tables
// and settings are loaded: every order of the file, the run log ended, the
// file closed. The run's result: 0, or -2 when anything was rejected or
// warned about.
int opdent_ascii_run(opdent_state& r);
// Reads the customer's row of slcust.m with lock through the update
// slot: a clerk paces the wait with "customer_locked", a run without one
// (and the file run) tries about a minute and logs it. True when held.
bool opdent_customer_lock(opdent_state& r, const char* customer);
// Gives the customer's row taken by opdent_customer_lock back.
void opdent_customer_unlock();
// Adds amount to the customer's order balance in slcust.m and rewrites
// the row (locked: the caller already holds it). 1 done; 0 when the row
// could not be read or rewritten (reported).
int opdent_customer_balance_add(opdent_state& r, const char* customer, double amount, bool locked);
// The order's next despatch memo number: the highest in its opmem.m rows
// plus 1; 1 when none.
long opdent_next_memo_number(const char* order_number);
// One entry of the ASCII run log: level 0 an outcome, 1 a rejected line
// or field, 2 a rejected order; line null for a header entry.
void opdent_log_message(ascii_despatch_state& state, int level, const opdet_row* line, const char* message,
                        const char* second);
