// The deferred update list: during one business action the stock routines
// add their changes to the stock records (allocations, quantities on order,
// forward and back orders, period demand, receipts and issues, movement
// history, costs) to one keyed list of the process instead of rewriting
// stock.m row by row; at the end of the action the list is applied once per
// stock key, in ascending key order, inside the caller's transaction, and
// then freed.
//
// The list is in use only where updlist_enabled() says so; the stock
// routines add to it while updlist_enabled() && updlist_active(). The
// usual order: updlist_create, the adds, updlist_apply (or
// updlist_apply_issues) when the action succeeded, updlist_free always.
// The list begins and ends no transaction.
#pragma once
#include <cstddef>
#include <string>

struct ll_list;

constexpr int UPDLIST_PERIOD_SLOTS = 13;    // period slots 0-12
constexpr int UPDLIST_MOVEMENT_TYPES = 10;  // movement types 0-9
constexpr int UPDLIST_DEMAND_PERIODS = 13;  // demand periods 1-13

// Results of the apply operations.
constexpr int UPDLIST_LOCKED = -1;        // a stock row is locked by another user
constexpr int UPDLIST_NOT_ENOUGH = -2;    // not enough free stock
constexpr int UPDLIST_NO_LIST = -3;       // no list is active
constexpr int UPDLIST_FAILED = -108;      // a stock row could not be read or written

// One entry: the summed changes of one stock key. Laid out as the list
// records it (440 bytes).
#pragma pack(push, 4)
struct updlist_entry {
    char stock_key[23];         // warehouse (2) and product (20), "%-22.22s"; the list key
    int quantity_decimals;      // every quantity change is rounded to these
    double allocation_change;   // to the allocation field (worder_allocations when held apart)
    double on_order_change;
    int delivery_date;          // day number of the next expected delivery; 0 no change
    double allocated_change;    // to allocated_qty
    double physical_change;
    double uninspected_change;
    int last_movement_date;     // day number; 0 no change
    int costs_present;
    double period_qty[UPDLIST_PERIOD_SLOTS];
    double period_value[UPDLIST_PERIOD_SLOTS];
    int value_decimals;
    double movement_qty[UPDLIST_MOVEMENT_TYPES];
    double forward_order_change;
    double back_order_change;
    double demand_change;
    int demand_period;          // 1-13: the column period_demandNN
    double costs[5];            // total, material, labour, overhead, subcontract
};
#pragma pack(pop)
static_assert(sizeof(updlist_entry) == 440, "a deferred update entry is 440 bytes");
static_assert(offsetof(updlist_entry, quantity_decimals) == 24 && offsetof(updlist_entry, period_qty) == 80 &&
              offsetof(updlist_entry, costs) == 400);

// True when deferred update lists are in use (using_da0651).
int updlist_enabled();
// True while the list is created.
int updlist_active();
// Starts a new empty list (an existing one is dropped first).
void updlist_create();
// Frees every entry; the list is no longer active.
void updlist_free();
// The list header: op 1 creates, 2 gets, 3 frees; the header is returned
// (never null). Any other op ends the program ("internal_list_error").
ll_list* updlist_root(int op);

// Ensures the entry of the row's stock key (its first 22 characters) and
// adds the allocation and on-order changes. date (a day number, 0 none) is
// kept as the entry's delivery date when it is earlier than the one held,
// or when that one is already past. A new entry takes decimals; an
// existing one keeps its own.
void updlist_add_stock(const void* row, double allocation, double on_order, int date, int decimals);
// Adds to the allocated, back-order and forward-order changes (decimals:
// the product's own, else STQTYDEC). Does nothing while no list is active.
void updlist_add_values(const void* row, double allocated, double back, double forward);
// Adds to the forward-order, back-order and demand changes and sets the
// demand period.
void updlist_add_totals(const void* row, double forward, double back, double demand, int period, int decimals);
// Adds receipts and issues: uninspected and physical quantities, the
// quantity of a movement type (0-9) and of a period slot (0-12) with its
// value; the movement date (a day number) is kept when it is later than
// the row's and the entry's last movement date.
void updlist_add_qty(const void* row, double uninspected, double physical, int type, double type_qty, int date,
                     int slot, double slot_qty, double slot_value, int value_decimals);
// Replaces the entry's five costs (total, material, labour, overhead,
// subcontract) and its costs-present value.
void updlist_set_costs(const void* row, double total, double material, double labour, double overhead,
                       double subcontract, int decimals, int flag);
// updlist_set_costs with costs-present 0.
void updlist_put_costs(const void* row, double total, double material, double labour, double overhead,
                       double subcontract, int decimals);
// When the row's key has an entry: the row's standard cost and its parts
// take the entry's costs, its physical quantity the entry's physical
// change.
void updlist_copy_costs(void* row);

// Applies every entry (without or with the five costs) to stock.m, in
// ascending key order, one write per key: 0 when all were applied; at the
// first entry that fails it is printed to the system log and
// UPDLIST_FAILED is returned (the entries before it stay applied: the
// caller aborts its transaction). The list itself is not changed.
int updlist_apply();
int updlist_apply_costs();
// Applies every entry with a check of the free stock: 0 done,
// UPDLIST_LOCKED, UPDLIST_NOT_ENOUGH (that row unchanged), UPDLIST_FAILED
// or UPDLIST_NO_LIST. Flag bits 4 and 8 leave allocated_qty alone.
int updlist_apply_issues(int flags);

// The set-based form of one entry: the clauses of the update ("" when the
// entry changes nothing at its decimals) and the condition selecting its
// stock row, key values quoted for SQL.
void updlist_sql_update(const updlist_entry& entry, bool costs, std::string& clauses, std::string& condition);
