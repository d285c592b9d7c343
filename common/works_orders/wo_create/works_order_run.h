// The state of one works order creation shared by its header step, the
// explosion of its bill and the expected receipt (internal to wo_create).
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "tables/stock.h"
#include "tables/works_bills.h"
#include "tables/works_orders.h"

struct bmassd_row;

struct wo_run {
    // Settings of the call (system keys).
    bool stock_installed = false;
    std::string st_dir, bm_dir, mr_dir;
    char cost_type = 'C';
    int weight_decimals = 0;
    int qty_decimals = 0;
    bool mr_calendar = false;
    int levels = 1;
    bool line_times = false;
    bool multi_unit = false;
    bool super_by_start = false;
    bool circuit_refs = false;
    bool costing = false;
    bool tickover = false;  // the clerk's form "tickover" is open
    // Deferred stock updates (DA0651): no stock record is locked or
    // rewritten during the call; every change goes to the update list,
    // applied once at the end.
    bool deferred = false;
    // Arguments.
    int mode = 0;
    int super_mode = 0;
    int* line_count = nullptr;
    // Tables open for the call (handles owned by wo_create).
    int lines = -1, materials = -1, bill_lines = -1, stock = -1, bill_refs = -1, order_refs = -1;
    int bill_headers = -1;
    // Where the circuit references of the lines being written come from:
    // the bill's table, or the alternative one while a superseded phantom
    // is exploded.
    int refs_source = -1;
    // The order.
    bmwoh_row header{};
    stock_row product{};
    char product_key[23] = "";
    char bill_key[23] = "";
    char handed_key[23] = "";
    char chosen_code[23] = "";
    char alt_bill_key[23] = "";
    char converted_from[9] = "";  // the bill unit of the line being written, when converted
    bmaltx_row super_xref{};
    bool super_taken = false;
    bool phantom_superseded = false;
    long due_day = 0;
    long entered_day = 0;
    int level = 0;
    int count = 0;
    // Shared buffers of every level.
    stock_row component{};
};

// Reads the system keys of a creation into run: 0, or WO_BAD_LEVELS.
int wo_run_settings(wo_run& run);
// The day of the supersession of a bill: the date entered with
// BMSUPERDAT "START", else the date required, of the request.
long wo_super_day(const wo_run& run, const bmwoh_row& request);
// Reads the stock record of key into out; with lock, held by another
// process, it waits as a run does (see wo_stock_locked_read). 0, MISSING,
// LOCKED or another read status.
int wo_stock_read(wo_run& run, const char* key, bool lock, stock_row& out);
// A pop-up list answered with F1 or F9 (9 or 1); without a user 1.
int wo_ask_list(std::initializer_list<std::string> lines);
// Shows a message: a pop-up, or the run-log line of a run without a user.
void wo_notice(const std::string& text);
// The explosion of the order's bill into its lines: 0, or a wo_create_status.
int wo_explode(wo_run& run);
// The finished product's expected receipt: 0, WO_PRODUCT_HELD or a write
// status.
int wo_expected_receipt(wo_run& run);
