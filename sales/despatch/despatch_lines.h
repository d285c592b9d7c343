// The despatch of order lines: the line screen of despatch confirmation,
// the despatch of every allocated line of an order at once, the stock
// issue and costing of one despatched line, and the cost-of-sales and
// nominal settings that services added at despatch use.
//
// A despatched line is one short transaction: its stock issue (queue
// layers, memo and history rows, stock record), its cost and the rewrite
// of the line commit together or not at all, so that a process that dies
// inside a line leaves that line wholly despatched or untouched.
#pragma once
#include <cstdint>

struct ophead_row;
struct ophead_x;
struct opheadl_row;
struct stock_movement;
struct opdet_row;
struct opdet_x;
struct opdetl_row;
struct stock_row;

// How the run that despatches the lines talks to its user.
constexpr char OPDENT_MODE_INTERACTIVE = ' ';  // the empty mode and "I"
constexpr char OPDENT_MODE_UNATTENDED = 'N';   // "N" and "P"
constexpr char OPDENT_MODE_ASCII = 'A';
constexpr char OPDENT_MODE_BULK = 'B';

// Unit modes of the quantities entered (OPMULTUNIT).
constexpr int OPDENT_UNITS_NONE = 0;
constexpr int OPDENT_UNITS_SELL = 1;
constexpr int OPDENT_UNITS_MULTIPLE = 2;

// The settings and the order of a despatch of lines, filled by the
// program (opdent_line_settings_load for the system keys) before a line is
// despatched. The order rows are the caller's: the header stays locked by
// the caller from the choice of the order to its completion.
struct opdent_line_run {
    char mode = OPDENT_MODE_INTERACTIVE;
    bool whole_order = false;  // F6 on the header: every line at once
    bool one_order = false;    // mode "I": the one order given

    // The order.
    ophead_row* header = nullptr;
    ophead_x* header_x = nullptr;
    opheadl_row* legal_header = nullptr;  // null without legal papers
    int header_handle = -1;               // ophead.m
    int line_handle = -1;                 // opdet.m
    int stock_handle = -1;                // stock.m (-1 without stock)
    int service_handle = -1;              // opserv.m

    // Settings (opdent_line_settings_load).
    int qty_dp = 0;            // STQTYDEC
    int value_dp = 2;          // STVALDEC: unit costs
    int order_dp = 2;          // decimals of the order's values (currency or LOCALDEC)
    char value_format[12] = "%20.2f";
    bool stock_installed = false;  // ST_INSTAL
    bool lifo_fifo = false;        // STLIFOFIFO "LIFO" or "FIFO"
    int unit_mode = OPDENT_UNITS_NONE;
    bool weighted_cost = false;    // OPWTCOST
    bool back_order_limit = false; // OPBACKORD: cut to the stock on hand
    bool amend_cost = false;       // OPAMENDCST: the line keeps its cost
    bool over_confirm = false;     // OPALLCONF: more than ordered allowed
    bool despatch_add = false;     // OPDESPADD: F8 adds a service
    char cost_break[8] = {};       // OPCOSBRK

    // The order's currency, when it is not the local one.
    char currency[4] = {};
    char rate_operator = '*';
    double rate = 1;

    // The despatch.
    long memo_number = 0;       // of this despatch, as ten digits on the memo rows
    char move_time[11] = {};    // DA0526
    char narrative[61] = {};    // the movement narrative (mode "A": the file's comment)
    bool batch_asked = false;   // F6: the batch-choice question asked for this order
    bool batch_auto = true;     //     and its answer
    int batch_choice = -1;      // the line's, asked before its rows are taken: 1 automatic,
                                // 0 the clerk's batches, -1 not asked yet

    // What the despatch left for the completion and the screens.
    double net_value = 0;       // the order's net value, kept up to date
    double gross_value = 0;     // and its gross value
    int lines_despatched = 0;   // lines with a quantity above 0 despatched
    int lines_locked = 0;       // lines passed over because their stock stayed held
    double last_issued = 0;     // the last issue, and what it asked
    double last_asked = 0;
};

// Reads into run the system keys a despatch of lines works with:
// STQTYDEC, STVALDEC, ST_INSTAL, STLIFOFIFO, OPMULTUNIT (with ST_INSTAL),
// OPWTCOST, OPBACKORD, OPAMENDCST, OPALLCONF, OPDESPADD and OPCOSBRK.
// Loads the stock settings. errcode is kept.
void opdent_line_settings_load(opdent_line_run& run);

// Results of the despatch of one line.
constexpr int OPDENT_LINE_DESPATCHED = 1;  // rewritten with its quantity
constexpr int OPDENT_LINE_PASSED = 0;      // left as it was (nothing to do, or its stock stayed held)
constexpr int OPDENT_LINE_FAILED = -1;     // a write failed: nothing of the line kept, reported

// Despatches one line of the order: qty in stock units and line_qty in
// the line's unit, as confirmed. Within one transaction: the stock issue
// (opdent_issue_line) with its costing, the despatch indicator, the
// line's value and tax, the header's vehicle reference, the line read
// again by its key and rewritten, the customer's last prices. The order
// values in run are corrected by the line's change. No screen is needed
// outside the interactive mode; unattended modes never wait for ever on
// a held row (about a minute, then a run-log line and the line passed
// over). line comes back as rewritten. errcode: the status of the last
// table call.
int opdent_despatch_line(opdent_line_run& run, opdet_row& line, opdet_x& line_x, double qty, double line_qty);

// The batch choice of the issue of qty of line, asked at a terminal before
// the rows of the line's despatch are taken (a question waits for no one
// while writes are held): 1 the automatic issue, 0 the clerk's choice of
// batches, -1 when it is not asked (no stock queue, a run without a user,
// nothing to issue, no product line, no stock control). Set into
// run.batch_choice for opdent_issue_line to take.
int opdent_batch_choice(opdent_line_run& run, const opdet_row& line, double qty);

// The stock issue of one line (no transaction of its own: the caller's):
// reads the stock record with lock, issues qty through fifo_issue (movement
// 'S', module "op", the text of "sale", the memo number as ten digits),
// applies OPBACKORD, OPAMENDCST and the batch-choice question, and sets the
// line's unit cost (and rate at 296 for a foreign order). on_screen: asked
// from the line screen (one question per line, the over-allocation kept on
// the stock record). The quantity issued, -1 when the stock record stayed
// held (unattended) or the issue failed (the line is then not to be
// rewritten). move is the line's movement: its cost-of-sale block as the
// caller filled it (none for a plain line), its values those of the issue
// on return. errcode: the status of the last table call.
double opdent_issue_line(opdent_line_run& run, opdet_row& line, double qty, bool on_screen, stock_movement& move);

// Despatches every line of the order still to despatch, each in full of
// its allocation (F6 on the header; modes "N" and "P"): comment lines,
// lines already part or wholly despatched and lines with nothing
// allocated are passed over (these stay for the back order or a later
// despatch); bundles go through the bundle services. The number of lines
// despatched with a quantity, -1 when a line's writes failed (that line
// left as it was and reported, the others kept).
int opdent_despatch_all(opdent_line_run& run);

// The line screen (F7 on the header): the lines a page at a time on form
// "main" ("main_pr" under project reservations), each line still to
// despatch asked and, when accepted with F9, despatched at once. The key
// that ended the screen (1 for F1, or the last key at the end of the order).
int opdent_line_screen(opdent_line_run& run);

// Later work reached from the line screen. With nothing registered the
// key is not offered.
// F8 with OPDESPADD "YES": adds a service line to the order; true when one
// was added (the page is then shown again and the current line asked
// again).
using opdent_service_add_fn = bool (*)(opdent_line_run& run);
void opdent_set_service_add(opdent_service_add_fn fn);
// The addition of despatch confirmation itself, which the program
// registers at its start: the four steps of the form "add_service" (the
// service, its quantity and details, its price and discount, its nominal
// codes); passing the last writes the line (the order's next line number,
// a service line to despatch) and adds its value to the customer's order
// balance, together or not at all, and to the run's order values. Going
// back from the first step abandons it and writes nothing.
bool opdent_add_service(opdent_line_run& run);
// F13 with project DA0740: the lots of a product or bundle line for the
// quantity typed (maintenance), and the check before a line is accepted
// that its lots cover the quantity in stock units (true: they do; with no
// check registered every quantity passes).
using opdent_lot_maintenance_fn = void (*)(opdent_line_run& run, opdet_row& line, double qty);
using opdent_lot_check_fn = bool (*)(opdent_line_run& run, const opdet_row& line, double qty);
void opdent_set_lots(opdent_lot_maintenance_fn maintenance, opdent_lot_check_fn check);

// The bundle services: despatch a bundle line with its component lines
// (its components' stock checked against OPBACKORD, each component issued
// in full as a product line, the bundle's cost the sum of theirs). The
// number of lines despatched, 0 when the bundle is left as it was, -1 when
// a write failed. With none registered a bundle and its components are
// left for a later confirmation: passed over with "bundle_not_available"
// by the despatch of the whole order, shown but not asked on the line
// screen.
using opdent_bundle_fn = int (*)(opdent_line_run& run, opdet_row& bundle, opdet_x& bundle_x, bool on_screen);
void opdent_set_bundle_despatch(opdent_bundle_fn fn);
opdent_bundle_fn opdent_bundle_despatch();

// The prompts of a product line's label fields on the line form.
void opdent_label_prompts(const char* form, const opdet_row& line, bool lifo_fifo);
// Binds the input fields of row: the quantity (format qty_format), the
// package, and for a product line the number of labels and (with
// LIFO/FIFO stock) the label type; counter counts them, the field numbers
// come back in the outputs (0 for a field not bound).
void opdent_line_fields(int& counter, int row, bool lifo_fifo, const char* qty_format, opdet_row& line,
                        int* qty_field, int* label_type_field, int* labels_field, int* package_field,
                        char* qty_text, char* package);
// Shows the line in row of the line form (value_format for the values).
void opdent_show_line(const opdet_row& line, const char* value_format, int row, bool stock_installed,
                      const char* form, const opdet_x* line_x);
// Corrects the order's net and gross values by the change of the line's
// values from old_net and old_gross.
void opdent_line_value_change(const opdet_row& line, double old_net, double old_gross, double& order_net,
                              double& order_gross, double& legal_base_diff, const opdetl_row* legal_line,
                              const opdet_x* line_x);

// The settings of a service added at despatch that are read at the
// program's start.
struct service_add_context {
    int cos_handle = -1;          // opcos.m, opened when cost of sales is on
    bool cost_of_sales = false;   // OPSERVCOS and OPCOS "YES"
    bool nominal_access = false;  // OPNLACCESS "YES"
    bool codes_not_asked = false; // set by the price step of a service added
    bool job_costing = false;
    int jcmast_handle = -1;
    int jcexps_handle = -1;
    char goods_account[21] = {};  // OPNLGDS
    char sales_account[21] = {};  // OPNLSALES
    char stock_account[21] = {};  // OPNLSTOCK (cost of sales on)
    char cost_account[21] = {};   // OPNLCOST (cost of sales on)
    // The service line being added and its order (for the codes step).
    opdet_row* line = nullptr;
    opdet_x* line_x = nullptr;
    const ophead_row* header = nullptr;
};

// Loads the settings above ("opcos.m" in OPFILESDD made when missing)
// and, where the nominal ledger is installed, checks the default accounts
// in order: sales ("opnlsales_invalid"), goods ("opnlgds_invalid"), and
// with cost of sales the stock ("opnlstock_invalid") and cost
// ("opnlcost_invalid") accounts. 0 when loaded; -1 after the pop-up of the
// first invalid account (the caller ends the program).
int opdent_load_cos_settings(service_add_context& context);

// The codes step of adding a service: the line's nominal, project and job
// codes screen with the settings of context. True when it was accepted.
bool opdent_service_nominal_step(service_add_context& context);
