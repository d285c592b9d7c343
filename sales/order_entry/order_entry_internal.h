// The state of one run of sales order entry, shared by its screens: the
// settings read at start, the open tables, and the order being worked on.
#pragma once
#include <cstdint>
#include <string>

#include "common/ledgers/currencies/currency_records.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_totals/order_totals.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/shipping/ship_details.h"
#include "common/screens/context_stack/context_stack.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "extensions/sales.h"
#include "sales/order_entry/order_entry.h"
#include "tables/sales_ledger.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"

// The settings of the run, read once at start.
struct opord_settings {
    char parameter[2] = "";
    opord_mode kind;
    bool stock_installed = false;
    char free_qty_formula[2][32] = {};  // OPCALCFQTY parsed: letters, signs
    bool back_orders = false;     // OPBACKORD YES
    bool backorder_override = false;  // OPBCKOVRDE YES
    int backorder_limit = 9;      // OPBKORDLIM as taken
    int suffix_length = 2;
    bool use_next = false;        // OPUSENEXT YES
    int multi_unit = 0;           // OPMULTUNIT
    bool price_list_pricing = false;  // OPPLPRICE
    bool folio = false;           // OPFOLIO: a price list is mandatory
    bool consolidate = false;     // OPCONINV
    bool btb = false;             // OPPOBACK YES: back-to-back flags entered
    int same_warehouse = 0;       // OPSAMEWH: 0, 1 COPY, 2 SAME
    bool stat_order = false;      // OPSTATORD
    bool outstanding = false;     // OPOUTORD
    bool labels = false;          // OPLABELS, sales orders only
    bool order_discount = false;  // OPORDDISC
    bool product_discount = false;  // OPPRODDISC
    bool show_vat = false;        // OPSHOWVAT
    bool margins = false;         // OPORDMARG
    bool vat_amend = false;       // OPVATAMEND
    bool smt_disc = false;        // OPSMTDISC
    double smt_percent = 0;       // OPSMTPC default
    int smt_days = 0;
    bool intphase = false;        // the INTPHASE test
    bool tax_library = false;     // project DA0263: the sales-tax library
    int tran_code_check = 0;      // OPTRANCO1 not "NO": -1
    char decimal_point = ' ';     // OPPLPOINT
    char demand_update[9] = "ASK";  // OPINDEMAND
    char cost_break[32] = "";     // OPCOSBRK
    char std_alloc[32] = "";      // OPSTDALL ("E" without back orders)
    char slcrcheck[32] = "";      // SLCRCHECK
    int fwd_days = 0;             // OPFWDDAYS
    int quote_days = 0;           // OPQUOTDAYS
    int max_number = 10;          // OPMAXORDLN
    long today = 0;               // day number
    long credit_start = 0;        // today - SLCREDDAYS
    long forward_limit = 0;       // today + OPFWDDAYS
    int stock_period = 0;         // STPERIOD: the period of the lines' demand changes
    char order_dir[128] = "";     // OPFILESDD
};

// The order on the screens.
struct opord_order {
    char number[11] = "";          // the number field of "main_1"
    bool new_number = false;       // the number came from F6
    int read_status = 0;           // of the header read on the number screen
    int amend = 0;                 // 0 new order, -1 existing
    bool view = false;
    bool original_orders = false;  // original orders in use for this order
    bool back_order = false;       // the order's back-order switch
    bool forward = false;          // the forward-order switch of the header form
    int credit_stop = 0;           // -1 when the credit check stopped the order
    double value_before = 0;       // what the customer's balance holds of the order
    char customer_at_arrival[9] = "";
    char required_kept[9] = "";    // a required date in the past the clerk kept, or the one on file
    char statement_at_arrival[9] = "";
    char btb_at_arrival = ' ';
    char release_at_arrival = ' ';
    bool customer_changed = false;
    char type_at_arrival[12] = "";     // order type and channel kept for comparison
    char channel_at_arrival[12] = "";
    bool order_type_changed = false;   // changed and accepted in this pass
    char smt_category[4] = "";         // the settlement category (with INTPHASE)
    bool texts_copied = false;         // the customer's texts were copied to the order (DA0720)
    char level_at_arrival = ' ';       // the transport planning level kept for comparison
    bool header_seen = false;      // the header form was filled for this order
    bool details_seen = false;     // the first group of header_details shown this pass
    char ack[2] = "y";             // "print_ack"
    char smt_disc[21] = "";        // settlement discount texts
    char smt_days[11] = "";
    ophead_row header{};
    ophead_x x{};
    opheadl_row legal{};
    lp_change_memo legal_memo{};   // the legal-paper tax inputs the lines' taxes stand on
    bool legal_memo_taken = false;
    slcust_row customer{};
    slcust_x customer_x{};  // the customer's extension columns, read for line entry
    order_currency currency{};
    rate_record rate{};            // the order currency's conversion with project DA0659
    bool rate_found = false;       // the order currency has a rate today
    order_totals totals{};
    order_line_counts counts{};
    ship_details ship{};
    bool converted = false;        // the order was converted on the header form (F4)
};

// A run of the program.
struct opord_run {
    opord_settings s;
    order_handles h{};
    int32_t sysdir = -1;
    int32_t settlement = -1;  // cesett.m, open in the interface phase
    // ophead.m once more, for the run alone: the order the clerk is on is
    // held through it (opord_hold) until he leaves the order.
    int32_t hold = -1;
    // slcust.m once more, for the run alone: the account whose balance the
    // order moves is held through it from a transaction's first write to
    // its end (opord_balance_hold), whatever the balance's own reads and
    // unlocks on the shared customer handle do meanwhile.
    int32_t customer_hold = -1;
    int32_t stock_installed_flag = 0;
    decimals_block decimals{};
    order_decimal_formats formats{};
    order_entry_context context{};
    int32_t back_order_count = 0;
    int32_t line_count = 0;
    opord_order o;
    gosub_stack stack;
    bool main_open = false;
};

// Where the cycle goes after a screen.
enum class opord_next { number, header, details, save, lines, finish, quit };

// ---------------------------------------------------------------- start
// Reads the settings of the run; ends the program on the start-up
// failures ("illegal_parameter", "STPRODCONV_incomp").
void opord_settings_load(opord_run& r, const char* parameter);
// Opens the tables of the run; a table that cannot be opened ends the
// program after a pop-up naming it.
void opord_tables_open(opord_run& r);
// A fatal end of the program after the pop-up of key with one argument:
// the open transaction is aborted and the locks released by the finish
// handlers, the status is non-zero.
[[noreturn]] void opord_fatal(const char* key, const char* argument = "");
// A table error after a header write or read: "system_error" with the
// status, then a fatal end that logs the text.
[[noreturn]] void opord_system_error(int status);
// Holds the header of the order the clerk is on (r.o.number) through the
// run's own handle, so that it stays his from the number screen until he
// leaves it (opord_release): the services and line passes that read the
// header with lock, rewrite and unlock it on the shared header handle
// leave this hold as it is. The status of the locked read (LOCKED when
// another user has taken the header meanwhile).
int opord_hold(opord_run& r);
// Takes the row of the account whose balance the order moves (its
// customer, or its statement account with statement orders) through the
// run's own handle, the clerk pacing the tries behind "customer_locked"
// while another user holds it, and lets it go when the open transaction
// ends. The run calls it before each transaction's first write: the
// customer's row comes before anything the transaction writes, so that a
// wait for it holds no other clerk's writes back, and the balance changed
// later in the transaction finds the row its own. Standard orders and
// quotations move no balance, and an order without a customer or whose
// account is not on file holds nothing: 0. Otherwise the status of the
// locked read (LOCKED when given up, which fails the write).
int opord_balance_hold(opord_run& r);

// ---------------------------------------------------------------- screens
// The number screen: number, F2, F6, blank search, lock and refusals.
// header for a new or an existing order that passed its checks, quit for
// F1.
opord_next opord_number_screen(opord_run& r);
// Fills the run's order formats from the decimals keys and the order
// currency.
void opord_formats_load(opord_run& r);
// Takes currency (a customer's, 3 characters) as the order currency: its
// decimals and formats, and today's rate against the base currency. A
// currency without a rate is told with "rate_missing"; without project
// DA0659 the order currency then becomes blank (local). errcode untouched.
void opord_exchange_rate(opord_run& r, const char* currency);
// A statement account's credit limit in the order currency of order:
// unchanged when the currency is blank, has no rate, the limit is one of
// the markers -1 and -2, or the ledger credit check keeps limits in the
// customer's currency (SLCREDCCY "CUSTOMER"); otherwise converted with the
// order's rate and rounded to decimals. errcode untouched.
double opord_limit_in_order_currency(const opord_order& order, double limit, int decimals);
// The EC trade record of the order: mode 0 shows the details to the clerk
// (F14), mode 1 takes them from the customer and statement account.
// Nothing when EC trade is not in use; without registered calls mode 0
// shows "ec_trade_not_available". errcode untouched.
void opord_ec_head(const opord_run& r, int mode);
// Removes the order's EC trade record (when EC trade is in use and the
// calls are registered). errcode untouched.
void opord_ec_delete(const opord_run& r);
// Transport planning (projects DA0746 and DA0820) in use.
bool opord_tplan_used();
// The registered transport planning calls, or null.
const opord_tplan_services* opord_tplan();
// Releases the header held by this run (and its legal-paper row).
void opord_release(opord_run& r);
// The header form "main".
opord_next opord_header_form(opord_run& r);
// The header details form "header_details".
opord_next opord_details_form(opord_run& r);
// The header write, the line entry pass and the close of the pass.
opord_next opord_save_pass(opord_run& r);
// Sums the legal-paper taxes of the order's lines as they stand on file
// into the order's legal-paper header in memory. errcode: the last read's.
void opord_legal_totals(opord_run& r);
// With legal papers: the IPI and ICMS tax operations of the order's
// customer (its legal-paper row) into the order's legal-paper header; both
// must be on file, or the order could not be taxed. False after the
// pop-up "cant_get_tax_op".
bool opord_customer_tax_operations(opord_run& r);
// Keeps the tax inputs of an existing order's legal-paper header as its
// lines' taxes were worked out with them, once for the order: the header
// details compare them when they are left.
void opord_legal_memo(opord_run& r);
// Recomputes the order's totals from its lines as they stand on file,
// stores them on the header row (held by the caller) and puts them into
// the header in memory; the value the customer's balance holds is left.
void opord_totals_recalc(opord_run& r);

// ---------------------------------------------------------------- the end of an order
class dbi_transaction;
// Finishing an order inside txn, the order's transaction with the header
// read with lock: status, credit override, back orders, the finish menu,
// the rewrite and balances, advances and the picking list. An order left
// without lines is not kept: it is erased (opord_delete_empty) and the
// clerk told "order_no_lines". Commits txn; the cycle goes on at the
// number screen.
opord_next opord_finish(opord_run& r, dbi_transaction& txn);
// True when the order has a line of any kind on file. A read error other
// than the end of the lines ends the program.
bool opord_has_lines(const opord_run& r);
// F1 on a header form after a conversion: the customer is read, the
// order's transaction starts and the order is finished.
opord_next opord_finish_converted(opord_run& r);
// F5 on the header form of an existing order: the deletion. true when the
// order was deleted (the cycle restarts at the number screen), false when
// a check refused it or the clerk declined.
bool opord_delete(opord_run& r);
// F4 on the header form of a new sales order: the conversion of a standard
// order or quotation into this order. 0 converted (the order goes on as an
// existing order, o.converted set), -1 not converted.
int opord_convert(opord_run& r);

// Reads the order's header again with lock (with its legal-paper row, its
// before-image kept) inside the order's transaction; the clerk paces the
// tries while another user holds it. Any other failure ends the program.
void opord_reread_locked(opord_run& r);

// Locks the order's header and its legal-paper row again, as
// opord_reread_locked does, leaving the header in memory as it is.
void opord_relock_header(opord_run& r);

// Commits what the order's transaction wrote so far, with the order's
// value moved onto the customer's balance, and begins the next, the header
// locked again (the header in memory keeps what was not yet stored):
// called before the clerk is asked, so that no other clerk's writes wait
// for his answer. false (nothing committed) when the balance could not be
// moved; a failed commit ends the program.
bool opord_commit_point(opord_run& r);

// The text of a fixed-width field without trailing blanks, in a buffer that
// the next call overwrites: copy it before a second call in one expression.
const char* opord_text(const char* field, int width);

// ---------------------------------------------------------------- finishing an order
struct slcust_row;

// The credit check of the order shown on the header form: the ledger check
// (SLCREDGEN, or both projects DA0417 and DA0799) or the order-input check
// against the customer's limit, with the order value before the pass taken
// off as the old value (0 with old_value_zero). Shows the credit position
// on form "main". -1 when the check stops the order, else 0. errcode: the
// last table call's status.
int opord_credit_check(opord_run& r, bool old_value_zero);

// Shows the credit position on form "main": with a credit limit of -2 (no
// check) the credit fields are emptied; otherwise the limit, the balance
// counted and the customer's ledger balance, formatted with format (a
// plain "%W.Df"; anything else gives two decimals), beside their prompts.
// The three texts (at least 32 bytes each, may be null) receive the
// formatted limit, balance and ledger balance. errcode untouched.
void opord_credit_display(const ophead_row& header, const slcust_row& customer, double balance, char* limit_text,
                          char* order_text, char* balance_text, const char* format);

// The picking list as finishing calls it: oppickle_main unless a test
// registered another through opord_set_picking.
using opord_picking_fn = int (*)(const char* caller, const char* order, int header_handle, int line_handle,
                                 int stock_handle, int pick_handle, int service_handle);
// Registers the picking-list call of finishing; nullptr puts oppickle_main
// back.
void opord_set_picking(opord_picking_fn fn);

// The pick option state read by the picking list (pick_option.h): 0 none,
// 1 the finish menu offered the instant despatch-note keys, 2 the clerk
// chose the picking list from that menu.
void opord_pick_option_state(int state);
int opord_pick_option_state();

// Pick confirmation's ship-note key line and key for the order: the
// ship-note flag set by F9 ('Y') and F1 ('H', unless printed 'P'). 10 for
// F10, 9 for F9, F1 or when no key is allowed (none read), 2 after the
// back-to-back browse of F2 (call again). errcode untouched.
int opord_ship_note_choice(ophead_row& header, bool back_to_back_on, int line_handle);

// ---------------------------------------------------------------- convert: the conversion of orders
// The accounts of a header about to become a new order, from its customer
// row: the invoice, statement and group accounts are taken from customer;
// a blank invoice account becomes the customer account, a blank statement
// account the invoice account. The statement account's credit limit (read
// on customer_handle, no lock) becomes the header's, converted into the
// order currency of order (decimals its places) as
// opord_limit_in_order_currency says.
// -1 when both accounts exist; 0 when one is missing, with refusal and
// argument set to what the clerk is told ("stat_add_not_found" or
// "inv_add_not_found" and the account) once the caller has rolled back.
// errcode: the status of the last read.
int opord_convert_accounts(int customer_handle, int decimals, opord_order& order, const slcust_row& customer,
                           std::string& refusal, std::string& argument);

// ---------------------------------------------------------------- deletion of an order
// Fills the order context handed to the line services from the run and
// the order on the screens (the same set-up the save pass makes).
void opord_context_fill(opord_run& r);
// Erases the order being finished, which has no lines, inside the
// order's transaction that the caller holds (its header read with lock):
// the clerk's deletion without its checks and question, erasing the
// header and every row that hangs on it even where OPMARKDEL only marks
// deleted orders, the order's value taken off the customer's balance, and
// the log line of the deletion. A write that fails ends the program, the
// transaction given up.
void opord_delete_empty(opord_run& r);
// Erases the asset-template rows of the order line (line key, 14
// characters): each opdettp.m row of the line and the fatemp.m row it
// names, read with lock and erased with its extension. 0 done (also when
// the tables are not there); otherwise the status of the read or erase
// that failed (also in errcode).
int opord_line_asset_rows_delete(const char* line_key);
