// Advance payments of a sales order: the advance a customer must pay before
// the order is released, and the allocation of the customer's open
// advances (opadvh.m) to the order (opadvd.m) on the form "adv_alloc".
#pragma once
#include <string>
#include <vector>

struct ophead_row;

// One open advance of the customer as the allocation screen holds it.
struct opadv_entry {
    char advance_number[11] = "";
    double balance = 0;      // open balance as read
    double allocated = 0;    // amount allocated to the order now
    double before = 0;       // amount allocated to the order before this pass
};

// The customer's open advances for one order.
struct opadv_set {
    std::vector<opadv_entry> entries;
    double total_balance = 0;
};

// Checks that an order of order_value for the customer account is covered
// by advances. Reads the customer with its advance percentage; a
// percentage of 0 or less needs nothing. Otherwise the clerk allocates the
// required advance (percentage x value / 100) on "adv_alloc". Result -1
// covered or nothing required, 0 not covered (a pop-up was shown:
// "cust_rec_locked", "cust_file_err", "no_advance"). The allocated total
// is left in opord_advance_amount(). errcode: the customer read's status
// on a read failure, otherwise as the allocation left it.
int opord_advance_check(const char* account, const ophead_row& header, double order_value);

// The allocation screen for the order: -1 when the clerk allocated at
// least required (and no more than order_value) and confirmed, and every
// row was stored; 0 after F1, with no open advances that reach required,
// or when an advance row is held by another user (nothing is changed).
// errcode: LOCKED for a held row, a table status on a failed write.
int opord_advance_alloc(const char* account, const char* order, double required, double order_value);

// Fills set with the customer's advances of a balance above 0 and, unless
// first_time, the amounts already allocated to the order. -1 when some
// advance exists and their balances together reach required, else 0.
int opord_advance_load(const char* account, const char* order, bool first_time, double required, opadv_set& set);

// The advance allocated to the order by the last successful allocation
// (0 before any), which finishing stores in the header's extension.
double opord_advance_amount();
