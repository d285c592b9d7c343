// The state of one run of purchase order entry, shared by its screens and
// by the steps that other units run on the order held open (line entry,
// side records, browses): the settings read at start, the open tables and
// the order being worked on.
#pragma once
#include <cstdint>

#include "common/screens/context_stack/context_stack.h"
#include "extensions/purchasing_stock.h"
#include "purchasing/order_entry/po_entry.h"
#include "tables/brazil_taxes.h"
#include "tables/purchase_orders.h"

// The settings of the run, read once at start in the order of the start-up.
struct poord_settings {
    char po_type[11] = "";          // the order type parameter ("-" gives "")
    bool supervisor = false;        // mode "S"
    char work_dir[128] = "";        // WORKDD
    char po_dir[128] = "";          // POFILESDD
    char st_dir[128] = "";          // STFILESDD
    char mr_dir[128] = "";          // MRFILESDD
    char pl_dir[128] = "";          // PLFILESDD
    char st_cost_type[32] = "";     // STCOSTTYPE
    bool print_po_no = false;       // POPRINTPO "NO": finished orders become 'P'
    bool nl_category_second = false;  // PONLCAT "NO"
    int qty_dp = 0;                 // STQTYDEC
    char change_reqd[16] = "";      // POCHNGREQD: "GLOBAL", "MATCH" or other
    int value_dp = 0;               // STVALDEC
    char vat_code[32] = "";         // POVATCODE
    double max_value = 0;           // POMAXVAL (blank 0)
    bool stock_installed = false;   // ST_INSTAL YES
    bool inspect_free = false;      // STINSPECT beginning with 'F'
    bool mrp_installed = false;     // MR_INSTAL YES
    bool mrp_notes = false;         // MRVERSION "1"
    char pl_period[8] = "";         // PLPERIOD
    char pl_year[8] = "";           // PLYEAR
    char currency_type[8] = "";     // PLCURRTYPE
    char base_currency[8] = "";     // BASECURR
    bool nl_installed = false;      // NL_INSTAL YES
    char nl_code_struct[32] = "";   // NLCODESTR
    bool copy_si = false;           // POCOPYSI YES
    int local_dp = 2;               // LOCALDEC
    bool cost_currency_dp = false;  // POCURECDEC YES
    bool value_stvaldec = false;    // POSTVALDEC YES
    char po_cost_type[32] = "";     // POCOSTTYPE (blank when missing)
    bool mark_deleted = false;      // POMARKDEL YES
    bool vat_warn = false;          // POVATWARN YES
    char pending_vat_reg[16] = "";  // CEPENDVAT (DA0370)
    bool op_installed = false;      // OP_INSTAL YES
    char op_dir[128] = "";          // OPFILESDD
    bool back_to_back = false;      // OPPOBACK YES
    int multi_unit = 0;             // POMULTUNIT: 1 MULTIPLE, -1 BUY, 0 other
    bool price_lists = false;       // POPRICING beginning with 'P'
    bool pl_price = false;          // POPLPRICE YES
    bool jc_post = false;           // PLJCPOST YES
    char buyer_auth[8] = "";        // POBUYAUTH: "YES", "AUTO" or ""
    int commit_mode = 0;            // POCOMMST through the commitment mode (DA0269)
    bool no_req_allowed = true;     // PONOREQ "ALLOW" (DA0269)
    bool pr_installed = false;      // PR_INSTAL YES
    char pr_dir[128] = "";          // PRFILESDD
    char ser_val[32] = "";          // POSERERVAL (DA0588)
    // Feature switches asked at start.
    bool da0269 = false, da0361 = false, da0370 = false, da0383 = false, da0533 = false, da0534 = false,
         da0537 = false, da0555 = false, da0558 = false, da0569 = false, da0585 = false, da0596 = false,
         da0659 = false, da0744 = false, legal_papers = false;
    bool on_order_trace = false;    // ONO_DIAG: the on-order trace is on
    // The line forms and the print form chosen by DA0558 and PR_INSTAL.
    const char* lines_form = "order_lines";
    const char* details_form = "line_details";
    const char* print_form = "print_form";
    // Display formats built from the decimals.
    char cost_format[16] = "";      // "%20.<STVALDEC>f"
    char local_format[16] = "";     // "%20.<LOCALDEC>f"
    char qty_format[16] = "";       // "%20.<STQTYDEC>f"
    char qty_picture[16] = "";      // "N20.<STQTYDEC>"
    char cost_picture[16] = "";     // "N20.<STVALDEC>"
    long today = 0;                 // day number at start
};

// The open tables of the run (negative while closed).
struct poord_tables {
    int32_t head = -1;      // pohead.m
    int32_t line = -1;      // podet.m
    int32_t commit = -1;    // podetc.m (DA0269)
    int32_t stock = -1;     // stock.m (stock installed)
    int32_t sysdir = -1;    // sysdir.m
    int32_t currency = -1;  // cencur.m
};

// The order on the screens.
struct poord_order {
    char number[11] = "";           // the order number field ("S10")
    bool amend = false;             // the order existed when it was opened
    bool locked = false;            // this run holds the header's lock
    pohead_row header{};
    pohead_x x{};
    pohead_row before{};            // the header as read, for the changes of a pass
    poheadl_row legal{};            // the order's legal-paper row (legal papers in use)
    int value_dp = 2;               // decimals of the order's values
    char value_format[16] = "";     // "%20.<value_dp>f"
    bool currency_changed = false;  // an amended order changed its currency with its supplier
    bool contract_attached = false; // a contract was attached in this visit (DA0534)
    double order_total = 0;         // in the order currency
    double local_total = 0;         // in the base currency
    int lines = 0;                  // lines counted
    int pages = 1;
    char vat_reg_type = ' ';        // DA0370: type letter of the supplier's register
    char location[11] = "";         // DA0361: the order's delivery location
    double old_rate = 1;            // the rate before a currency change of its supplier
    bool sales_linked = false;      // a sales order points at the order (back to back)
    bool ec_row_made = false;       // this visit made the EC row of a new order
    bool legal_on_file = false;     // the order's legal-paper row is stored (else the header's write adds it)
    char lines_date = 0;            // the lines take the new required date at the header's save: 'G' all, 'M' matching
};

// A run of the program.
struct poord_run {
    poord_settings s;
    poord_tables t;
    poord_order o;
    gosub_stack stack;
    int line_rows = 0;              // rows of the line list form
    // True when the order's extension carries an order type.
    bool x_type_set() const;
};

// Where the cycle goes after a screen.
enum class poord_next { number, header, save, lines, finish, quit };

// ---------------------------------------------------------------- start-up
// The start-up of the run: switches, application context, security tables,
// settings (ends the program on "STPRODCONV_incomp" and "inv_sys_key",
// security tables removed), display formats, tables. Never returns on a
// failure.
void poord_start(poord_run& r, const char* po_type, const char* mode);
// Opens the run's tables (also after the instant print); a table that
// cannot be opened ends the program through the runtime's open failure.
void poord_tables_open(poord_run& r);
// Closes the run's tables.
void poord_tables_close(poord_run& r);
// The end of the run: security tables removed, tables closed, finish(0).
[[noreturn]] void poord_quit(poord_run& r);
// A fatal end: the pop-up key with "Error = <status>", the open transaction
// aborted, security tables removed, tables closed, a non-zero exit.
[[noreturn]] void poord_fatal(poord_run& r, const char* key, int status);

// ---------------------------------------------------------------- the order
// The order number screen: numbering, typed or blank walk, the read with
// lock inside a transaction and the refusals. header for an order to
// work on (its transaction open and the header held), quit for F1.
poord_next poord_number_screen(poord_run& r);
// Releases the header held by the run and commits the open transaction.
void poord_release(poord_run& r);
// The status texts of the order on the line list form.
void poord_status_show(poord_run& r);
// Counts the lines and the totals of the order and shows them.
void poord_count_lines(poord_run& r);
// The header screens; save when accepted, number when left.
poord_next poord_header_screens(poord_run& r);
// Writes or rewrites the header, commits, begins again and reads it again
// with lock. lines on success, number after "just_used" or a lost re-read.
poord_next poord_header_save(poord_run& r);
// Line entry (the registered one or the stand-in), then finish.
poord_next poord_lines(poord_run& r);
// The finish of an order with its keys and holds; number afterwards.
poord_next poord_finish(poord_run& r);
// Sets the decimals and format of the order's values from its currency.
void poord_value_formats(poord_run& r);
// Shows the currency, rate, contract and address of the order on the
// header form.
void poord_currency_show(poord_run& r);
// A header key (5, 8, 10) through the registered hook; 1 when the order
// was left.
int poord_header_key(poord_run& r, int key);
// The order's legal-paper row: read with lock (an existing order without
// one gets an empty row, committed by itself), written for a new header,
// rewritten, released. Nothing while legal papers are not in use.
void poord_legal_read(poord_run& r);
void poord_legal_write(poord_run& r, bool new_order);
// Rewrites the header held (extension columns marked) and its legal-paper
// row; a failure is a fatal order error.
void poord_header_rewrite(poord_run& r);
// Begins a transaction when none is open and reads the run's header again
// with lock (a held one: the pop-up "in_use", then again) with its
// legal-paper row. Another read failure is a fatal end ("syserr_op").
void poord_header_hold(poord_run& r);
// Commits what the order's open transaction wrote and holds the header
// again at once (poord_header_hold): called before the clerk is asked, so
// that no other clerk's writes wait for his answer. What it commits must
// leave the stored order whole. A failed commit is a fatal end.
void poord_commit_point(poord_run& r);
