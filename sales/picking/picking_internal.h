// The state of one run of the picking-list program (or of one library call
// from order entry), shared by its screens, order selection, list
// creation, printing and upkeep: the settings read at start, the open
// tables, the options the clerk chose and the counters of the list being
// built.
#pragma once
#include <cstdint>

#include "common/screens/context_stack/context_stack.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "extensions/sales.h"
#include "sales/picking/order_ranges.h"
#include "tables/order_picking.h"
#include "tables/sales_orders.h"

// The highest row count of one list: the sequence encoding has room for
// 62000 rows.
constexpr int OPPICK_SEQ_LIMIT = 62000;
// Orders of one batch at most.
constexpr int OPPICK_BATCH_MAX = 19;

// The selection ranges of the create screens (texts, blank: no bound).
struct oppick_ranges {
    char start_order[11] = "", end_order[11] = "";
    long start_date = 0, end_date = 999999;  // day numbers of date required
    char start_warehouse[3] = "", end_warehouse[3] = "";
    char start_assembly[21] = "", end_assembly[21] = "";
    char start_analysis[3][11] = {}, end_analysis[3][11] = {};
    char start_customer_order[21] = "", end_customer_order[21] = "";
    char start_order_alpha[9] = "", end_order_alpha[9] = "";
    char start_customer[9] = "", end_customer[9] = "";
    char start_territory[7] = "", end_territory[7] = "";
    char start_indclass[7] = "", end_indclass[7] = "";
    char start_region[7] = "", end_region[7] = "";
    char delivery_method_st[11] = "", delivery_method_end[11] = "";
    char start_prod_group[11] = "", end_prod_group[11] = "";
    char start_location[11] = "", end_location[11] = "";
    char carrier_from[4] = "", carrier_to[4] = "";
    char del_from[4] = "", del_to[4] = "";
    tplan_ranges tplan;
};

// The feature switches and system keys read at start.
struct oppick_settings {
    bool da0349 = false;        // sequence 'c'
    bool da0450 = false;        // weights and volumes, separate by order
    bool da0772 = false;        // zone picking (with STPICKZONE)
    bool da0771 = false;        // bin stock
    bool da0282 = false;        // original orders
    bool da0277 = false;        // sections, delivery method range, despatch groups
    bool tplan = false;         // DA0746 with DA0820: transport planning ranges
    bool da0820 = false;        // header postcode
    bool da0432 = false;        // requirement type
    bool da0609 = false;        // back-order picking
    bool da0744 = false;        // warehouse rights per user
    bool da0764 = false;        // the option screen of the library call
    bool da0651 = false;        // bundle components in warehouse order
    bool legal_paper = false;
    bool stock_installed = false;  // ST_INSTAL begins with Y
    int multi_unit = 0;            // OPMULTUNIT MULTIPLE or YES (with stock installed): 1
    int weight_dp = 5;             // STWEIGHTDP
    int volume_dp = 2;             // STVOLUMEDP
    char batch_info = 'A';         // OPPLBATINF: 'A', 'N', 'S' or 'T'
    bool pick_zone = false;        // STPICKZONE (with DA0772)
    char back_pick[16] = "";       // OPBACKPICK
    bool unplanned_refused = false;  // OPTPLHUNP (with transport planning)
    bool bin_issue = false;        // STBINISS (with DA0771)
    bool summary_bundles = false;  // OPPICSUMBH (with DA0282)
    char last_list[8] = "";        // OPLASTPNO as read at start
    char qty_format[16] = "";      // "%-20.<STQTYDEC>f"
    char mode_batch = 'b', mode_range = 'r', mode_individual = 'i';  // the mode letters
    stock_settings stock{};
};

// The open tables of the run (-1: not open). The library call takes the
// first five from its caller; owned says which the run opened itself.
struct oppick_handles {
    int32_t header = -1;   // ophead.m
    int32_t line = -1;     // opdet.m
    int32_t stock = -1;    // stock.m
    int32_t pick = -1;     // oppick.m
    int32_t service = -1;  // opserv.m
    int32_t queue = -1;    // stque.m, while batches are shown
    int32_t alloc = -1;    // stalloc.m, while batches are shown
    int32_t customer = -1;  // slcust.m
    int32_t section = -1;  // opsect.m (DA0277)
    int32_t origin = -1;   // oporigx.m (DA0282)
    bool owned = false;    // the program opened header to service and closes them
};

// One run of the program or of the library call.
struct oppick_run {
    oppick_settings s;
    oppick_handles h;
    oppick_ranges ranges;
    gosub_stack stack;

    bool library = false;        // the library call of order entry
    char caller[32] = "";        // the calling application of the library call
    bool group_variant = false;  // despatch-group variant of the library call
    char group[11] = "";         // its despatch group

    char action = 'c';           // 'c' create, 'd' delete, 'r' reprint
    char mode = 'i';             // 'b', 'r' or 'i'
    char list_no[7] = "";        // six digits
    char separate_wh = 'n';
    char include_services = 'n';
    char show_batches = 'x';     // 'y', 'n' or 'x' not yet known
    char include_backs = 'n';
    char req_type = 'E';         // 'E', 'I' or 'B'
    char print_list = 'n';       // 'n', 'd' detail, 's' summary
    char sep_by_order = 'n';
    char print_despatch = 'n';
    char sequence = 'o';         // 'a', 'o', 'c' or 'l'
    char services = 'n';         // service rows printed
    char zone = ' ';             // ' ', 'z', 'c' or 'o'
    int analysis[3] = {-1, -1, -1};
    char unallocate = 'n';

    int seq = 0;                 // next row sequence number of the list
    int pktest = 0;              // the first sequence number PKTEST asks for
    bool pktest_set = false;
    long row_count = 0;          // rows written (or deleted) in this run
    long order_count = 0;        // orders that received rows
    double run_number = 0;       // uniqueno at start
    bool list_in_use = false;    // the chosen order stands on a list whose rows exist
    int result = 0;              // the library call's result

    // The order being worked on (read by selection, creation and update).
    char order[11] = "";
    ophead_row header{};
    ophead_x header_x{};

    // The orders of a batch, packed to the front.
    char batch[OPPICK_BATCH_MAX][11] = {};
    int batch_count = 0;
    int batch_next = 0;

    bool options_seen = false;   // the option screen was accepted once this run
    bool notes_printed = false;  // despatch or ship notes went to a spool
    bool tickover_open = false;
    bool log_open = false;
};

// ================================================================ the program shell

// Reads the switches and start-up keys, the stock settings, the run number
// and PKTEST into r; opens the customer master. 0; -1 when the customer
// master cannot be opened (the program then ends with "cant_open_custfile").
// errcode: the last table call's status.
int oppick_init(oppick_run& r);

// Closes what oppick_init opened (the customer master). errcode kept.
void oppick_end(oppick_run& r);

// Shows the pop-up "pk_test_mode" with the first sequence number while
// PKTEST is set; nothing otherwise.
void oppick_pktest_show(const oppick_run& r);

// The status of a failed write or commit (errcode) in a pop-up naming
// what; errcode keeps it.
void oppick_write_failed(const std::string& what);

// The number PKTEST asks for as the first row sequence of a new list: a
// leading digit takes the value as a number, a leading letter L gives
// (L - 'A') * 1000 + 10000 plus the number of the next four characters.
// 0 for an empty or null text. errcode untouched.
int oppick_pktest_value(const char* text);

// Sets the sequence counter of a new list from PKTEST (or 0).
void oppick_seq_reset(oppick_run& r);

// Takes the next free list number under the lock of OPLASTPNO: 999999
// wraps to 1, numbers still in oppick.m are skipped, the key is stored.
// 0 with r.list_no set; -1 after "sys_key_missing" (nothing written) or
// after "numbers_exhausted" when every number is in use (nothing written);
// -2 when the key row could not be rewritten. errcode: the status of the
// failing call.
int oppick_gen_list_key(oppick_run& r);

// Makes the search for a free list number give up after numbers
// candidates instead of a full cycle of 999999 (0 or less: the full cycle).
void oppick_set_list_cycle(int numbers);

// True when oppick.m holds at least one row of list (six digits).
// errcode: the status of the read.
bool oppick_list_exists(const oppick_run& r, const char* list);

// The highest row sequence of list, read as a number (the letter
// encoding decoded); -1 when the list has no row. errcode untouched.
int oppick_list_max_seq(const oppick_run& r, const char* list);

// The list-number screen ("list_key"): F6 on create numbers, F2 browses,
// F9 checks the number for the action. 9 accepted (r.list_no set), 1 left
// with F1.
int oppick_get_list(oppick_run& r);

// The create screen ("create") with its checks in the order mode,
// separate warehouses, show batches, include services, requirement type.
// 9 accepted (r.mode one of 'b', 'r', 'i'), 1 left with F1.
int oppick_create_screen(oppick_run& r);

// The option screen ("print_options") with its checks. 9 accepted, 1 F1.
int oppick_get_opts(oppick_run& r);

// The pop-up "analysis_sequence": true with F9 and r.analysis set (each
// digit 0 to 3, less one), false with F1.
bool oppick_analysis_sequence(oppick_run& r);

// Reads the order r.order with lock into r.header (and its extension),
// keeps its before-image for the column audit and tests it can be picked.
// 0; -1 still locked after ten tries a second apart ("record_locked"), -2
// "no_sales_order", -3 "not_awaiting_des" or "not_transport_planned". The
// header stays locked on 0 (and is unlocked on -3). errcode: the read's
// status.
int oppick_read_header(oppick_run& r);

// Releases the header row this run holds, if any. errcode kept.
void oppick_unlock_header(oppick_run& r);

// The run log: kind 'i' individual, 'r' range, 'b' batch create, 'p'
// reprint, 'd' delete. The start section opens the "tickover" form of a
// create; the end section closes nothing else. errcode kept.
void oppick_log_start(oppick_run& r, char kind);
void oppick_log_end(oppick_run& r, char kind);
// One line of text in the run log ("op_pick_list:" and the text).
void oppick_log_line(oppick_run& r, const char* text);

// The "tickover" form of a create: the order and product worked on. The
// calls do nothing while it is not open. errcode kept.
void oppick_tickover_open(oppick_run& r, const char* action_text);
void oppick_tickover_show(oppick_run& r, const char* order, const char* product);
void oppick_tickover_close(oppick_run& r);

// The orders of the despatch group r.group for the despatch-group variant
// of the library call, put into r.batch: the count, 0 or less for none.
// With nothing registered the variant says it is not available.
using oppick_group_orders_fn = int (*)(oppick_run& r);
void oppick_set_group_orders(oppick_group_orders_fn fn);

// ================================================================ order selection

// True when the order can be picked: status '5' or '6' (or '4' while back
// orders are included) and not held ('h' or 'H'). errcode untouched.
bool oppick_order_pickable(const oppick_run& r, const ophead_row& header);
// oppick_order_pickable and no picking-list number yet.
bool oppick_order_selectable(const oppick_run& r, const ophead_row& header);
// The text of "back_order", "awaiting_despatch" or "des_note_printed" for
// the statuses '4', '5' and '6' into out (size bytes); other statuses
// leave out as it was.
void oppick_status_text(char* out, int size, const ophead_row& header);

// True when an order planned as a whole must be refused because it is not
// transport planned (OPTPLHUNP, level '0', status other than '2').
bool oppick_order_unplanned(const oppick_run& r, const ophead_x& header_x);

// The batch entry ("orders"): 9 with r.batch filled (at least one order),
// 1 left with F1.
int oppick_enter_batch(oppick_run& r);
// The next order of the batch read with lock into r.header: true, or
// false at the end of the batch.
bool oppick_batch_next(oppick_run& r);
// The individual entry ("individual"): the order and the pop-up
// "ok_to_update". 9 accepted (r.order, r.header set, r.list_in_use
// settled), 1 F1.
int oppick_get_so(oppick_run& r);
// The order's lines on "individual" and "ok_to_update": 9 go on, 1 F1.
int oppick_get_details(oppick_run& r);
// The range screen ("create_ranges") with its checks: 9 accepted, 1 F1.
int oppick_range_screen(oppick_run& r);
// The first and the next order of the range scan, read with lock into
// r.header: true, false at the end of the range. The scan installs an SQL
// filter on the header table; oppick_range_end removes it.
bool oppick_range_first(oppick_run& r);
bool oppick_range_next(oppick_run& r);
void oppick_range_end(oppick_run& r);

// ================================================================ list creation

// Builds the list over the orders of r.mode (the run's "do_create"),
// prints it and the notes as the options say and writes the run log. The
// rows and list numbers of a list that prints stay in the action's
// transaction until its jobs are closed (a range run without a list to
// print commits order by order). 0; -1 when a write failed or the list
// could not print (the action's transaction must be aborted).
int oppick_do_create(oppick_run& r);

// The four-character row sequence of n: "%04d" below 10000, then a letter
// and three digits ('A'..'Z' up to 35999, 'a'..'z' up to 61999) into out
// (5 bytes). errcode untouched.
void oppick_seq_text(char* out, int n);
// The number of a row sequence text; -1 when it is not one.
int oppick_seq_number(const char* text);

// ================================================================ printing and upkeep

// Prints the list r.list_no as the options say (spool type 4). On a
// create the list prints inside the create's transaction, which the
// caller commits after this has closed the list's jobs. 0; -1 when the
// spool could not be opened (the caller aborts its transaction: a create
// whose list could not print keeps nothing).
int oppick_print_list(oppick_run& r);
// Prints the despatch (or ship) notes of the list's orders through the
// print engine. 0, -1 on failure.
int oppick_print_des_note(oppick_run& r);
// Settles r.show_batches from the rows of list r.list_no: 0; 1 when the
// list has no rows.
int oppick_show_batches(oppick_run& r);
// Opens stque.m and stalloc.m while show batches is 'y' and they are not
// open; closes nothing. 0; -1 when one could not be opened.
int oppick_open_queue(oppick_run& r);
// Closes the queue tables the run opened.
void oppick_close_queue(oppick_run& r);
// The unallocate question ("delete_options"): 9 answered, 1 F1.
int oppick_del_set(oppick_run& r);
// Deletes list r.list_no (giving allocations back when r.unallocate is
// 'y') and blanks its orders' list numbers. 0; -1 when a write failed.
int oppick_delete_list(oppick_run& r);
// Reprints list r.list_no with the options chosen. 0; -1 on failure.
int oppick_do_reprint(oppick_run& r);
// True when r.header carries a list number whose rows still exist.
bool oppick_list_in_use(oppick_run& r);
// Prepares the run for the order's existing list: its number, show
// batches and next sequence. 0; -5 "list_gone" when its rows are gone.
int oppick_set_list(oppick_run& r);
// Brings the order's existing list up to date. 0; -1 when a write failed.
int oppick_update_list(oppick_run& r);
