// Despatch by pick list (project DA0627): the warehouse's picks of a
// printed picking list, or of an ASCII despatch file, are confirmed order
// by order; each order's lines and stock allocations are brought into
// line with what was picked, the order is marked awaiting despatch ('5')
// and handed to despatch confirmation (mode "P"), which issues the stock.
#pragma once
#include <map>
#include <string>

#include "extensions/sales.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

struct ascii_despatch_state;

// The run counts, zero at the start of a run.
struct desppk_counts {
    int fully_picked = 0;
    int part_picked = 0;
    int read = 0;
    int skipped = 0;
    int failed = 0;
    int despatched = 0;
};

// What one pick talks to: the run log of a file run (null: the clerk, by
// pop-ups) and whether the file's serials and batches are to be used.
struct desppk_context {
    ascii_despatch_state* log = nullptr;
    bool batch_info = false;
    const char* date = "";  // the order's date, for the allocation's expiry checks
};

// The result list of a run: order number (trimmed) -> 'D' picked, to be
// despatched, or 'S' skipped or failed; in order-number order.
using desppk_results = std::map<std::string, char>;

// The picked quantity of an order line: the sum of the two picked
// quantities of its oppick.m rows that are not cancelled.
double desppk_picked_qty(const opdet_row& line);

// Picks every line of the order with its picked quantity, in one
// transaction with the status '5' rewrite and the erase of the order's
// oppick.m rows: -1 when the order was picked, 0 when a line or a write
// failed (the order then left wholly as it was, the fault reported), 1
// when, picking from the list, the order has no rows left on it (another
// run picked it; named in the run log, nothing changed).
// marks: null for every line; else the line numbers that were picked,
// the other product and bundle lines being taken back.
// quantities: null for the picking list's quantities; else the picked
// quantity of each line by its number (a file's DETAIL records; a product
// line not named is not changed).
int desppk_pick_order(const char* order_number, const desppk_context& ctx, const std::map<int, bool>* marks,
                      const std::map<int, double>* quantities);

// Takes a line back: its whole allocation goes back to the stock queue
// and the stock record's back orders, the line becomes 'B'. Never more
// than the line's allocated quantity, never below 0. -1 done; 0 when the
// stock record stayed held (reported) or a write failed.
int desppk_unpick_line(const desppk_context& ctx, const opdet_row& line);

// The program: vestrad desppk_run "".
int desppk_run_program();
