// The release of stopped orders: the run that takes sales orders held back
// from despatch (forward orders, credit stops, back orders), converts the
// forward orders that have come due, allocates their lines again from free
// stock, checks the customer's credit again and moves each order on to
// awaiting despatch or to the held status that now applies.
#pragma once
#include <cstdio>
#include <string>

#include "sales/picking/order_ranges.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

struct opheadl_row;

// What the stock read of the release did: reads made and pauses waited.
struct release_read_count {
    int reads = 0;
    int pauses = 0;
};

// Reads the stock.m row of stock_key (22 characters) with lock through
// handle into stock. OPRELLOCK n above 0: up to n reads while the row is
// held, each after a pause of five lock pauses (5 s; 50 ms where SLEEP is
// set); n 0 with interact 'n': "stock_locked" goes to the run log at once;
// n 0 otherwise: the pop-up "stock_locked" paces every try, but a row held
// while this process has writes open answers 1 at once, nothing waited for
// (the caller gives its writes back and asks again). -1 read and locked;
// 0 still held (the caller passes the row over). Any other failure
// (a missing row among them) is fatal: "stock_error" with the status, the
// open transaction aborted, the program ended with status 1. count (may be
// null) receives the reads and pauses made.
int op_release_stock_read(int handle, const char* stock_key, stock_row& stock, char interact,
                          release_read_count* count = nullptr);

// The eight transport-planning range fields of the release screen.
struct release_tp_ranges {
    char carrier_from[4] = "";
    char carrier_to[4] = "";
    char delivery_from[4] = "";
    char delivery_to[4] = "";
    char batch_from[9] = "";
    char batch_to[9] = "";
    char load_from[9] = "";
    char load_to[9] = "";
};

// Checks the ranges: each non-blank carrier a narrative code of type
// "003", each non-blank delivery method one of type "002"; for each pair
// with both ends given the from value not above the to value, else
// "tp_start_before_end_range". -1 valid; 0 not, with field set to the
// number of the range field to go back to (1 carrier from .. 8 load to).
int op_release_tp_ranges_check(const release_tp_ranges& ranges, int* field);

// The settings of a run, read once at its start.
struct release_settings {
    bool by_item_date = false;       // SLCRCHECK 'I'
    long credit_days = 0;            // SLCREDDAYS
    long forward_days = 0;           // OPFWDDAYS
    bool stock_installed = true;     // ST_INSTAL not "NO"
    bool back_orders = false;        // OPBACKORD
    int qty_dp = 0;                  // STQTYDEC
    int local_dp = 2;                // LOCALDEC
    bool statement_orders = false;   // OPSTATORD
    bool outstanding_orders = false; // OPOUTORD
    bool inspect_not_free = false;   // STINSPECT 'F'
    bool credit_general = false;     // SLCREDGEN
    bool discount_share = false;     // OPSLCRED
    int lock_tries = 0;              // OPRELLOCK
    std::string period, year, currency_type, base_currency;
    bool partial_release = false;    // OPPARTREL
    bool transport = false;          // DA0746 with DA0820
    bool original_orders = false;    // DA0282
    bool compensation = false;       // DA0417
    bool letters = false;            // DA0799 with DA0417
    long today = 0;
};

// The answers of the parameter screen, as its checks leave them.
struct release_answers {
    char select[2] = "y";
    char order1[11] = "", order2[11] = "";
    char alpha1[9] = "", alpha2[9] = "";
    char date1[9] = "", date2[9] = "";
    char status[4] = "";
    char interact[2] = "";
    char cr_check[2] = "";
    char cr_check_2[2] = "";
    char partial[2] = "";
    char convert_fwd[2] = "Y";
    char cusno1[9] = "", cusno2[9] = "";
    release_tp_ranges tp;
    char status_from = '1', status_to = '4';
    long day1 = 0, day2 = 999999;
};

// The state of one run: settings, answers, open tables, work file, counts.
struct release_run {
    release_settings s;
    release_answers a;
    int header = -1;  // ophead.m
    int line = -1;    // opdet.m
    int stock = -1;   // stock.m, -1 without stock control
    std::string work_path;
    FILE* work = nullptr;
    int number_read = 0, number_changed = 0, number_released = 0, number_held = 0;
    slcust_row customer{};
    bool customer_found = false;
    bool failed = false;  // a write of an order failed: the run ends non-zero
    // The stock row (its key) whose holder the clerk is to wait for once
    // the order's writes are given back; "" when none.
    std::string stock_awaited;
};

// Reads the settings of a run.
void op_release_settings(release_settings& s);

// The selections write the order numbers into the run's open work file
// (closed at their end) and count what they take in number_read.
// By ranges on the indexed store: every order within the key, alpha, due
// date (and transport) ranges counts as read; those within the status
// range are written.
void allord(release_run& run);
// By ranges on the SQL back end: status and order ranges in the SQL filter
// as quoted literals; only the orders written count. A filter the back end
// refuses: "syntax_error" and the end of the program (status 1).
void allord_db(release_run& run);
// By typed order numbers on form "select_orders" (at most 20). 9 taken,
// 1 left with F1 (nothing written).
int selord(release_run& run);

// Results of the pass over one order's lines.
struct release_lines_result {
    int back_order_lines = 0;
    double order_value = 0;
    bool partial = false;
    bool ok = true;  // false: a write failed (errcode), the order's pass is to be aborted
};

// The pass over the order's lines: forward-order conversion (convert),
// allocation of each outstanding line from free stock or as a back order
// (OPBACKORD), bundle lines through the bundle processing.
release_lines_result op_release_lines(release_run& run, ophead_row& header, bool convert);

// True when the order is to be credit stopped. Reads the customer row of
// the account checked into run.customer and converts credit_limit into the
// customer's currency on the way ("rate_missing" to the run log when no
// rate is found: the amounts stay unconverted).
bool op_release_credit_exposure(release_run& run, const ophead_row& header, double order_value,
                                double& credit_limit);

// The work file path "oprel%05d.t" in the directory of WORKDD into out;
// false when it does not fit (nothing to open then).
bool op_release_work_path(std::string& out);
