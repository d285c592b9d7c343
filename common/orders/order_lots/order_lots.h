// The lots of sales order lines: a line of a lot-controlled product split
// over lot numbers, each with its quantity, the date its expiry counts
// from and its expiry date, as rows of oplott.m (key: the 14-character
// order-line key and a three-digit sequence, "%-14.14s%3d"). The rows of a
// line are replaced all at once by the lot screen's save and erased with
// the line; order entry, despatch confirmation and the prints read them.
//
// The tests of a line or an order against its lots answer -1 when it may
// go on and 0 when not, after the pop-up that says why; the callers offer
// lots only while project DA0740 is installed and do not ask for them
// otherwise.
#pragma once
#include <string>
#include <vector>

constexpr int OPLOTT_FILE = 1002;
constexpr int ORDER_LOT_KEY = 14;       // order number (10) and line number (4)
constexpr int ORDER_LOT_MAX = 999;      // entries of one line
constexpr int ORDER_LOT_NUMBER = 12;    // characters of a lot number

// What the lot screen of one line works with: filled by the caller, the
// expiry days and the expiry date completed by lot_expiry_days.
struct order_lot_context {
    char stock_key[24] = "";     // warehouse (2) and product (20)
    double line_qty = 0;         // what the lots must add up to
    double expiry_days = 0;      // the product's expiry days
    char base_date[10] = "";     // the date the expiry days count from
    char expiry_date[10] = "";   // base date + expiry days (OPEXPIRE YES)
};

// One lot of a line.
struct order_lot_entry {
    char lot[14] = "";
    char expiry_date[10] = "";
    double quantity = 0;
    char calc_date[10] = "";
};

// True when OPEXPIRE is YES: expiry dates are calculated.
bool lot_expiry_calculated();

// The product's expiry days (stockex.m, whole days; 0 without a stock
// record) into the context; under OPEXPIRE YES also the context's expiry
// date: the base date + the days (blank when that is 0). The days.
double lot_expiry_days(order_lot_context& context);
// The date text of date + days (DD/MM/YY), blank when date is blank or
// days is 0.
std::string lot_date_plus(const char* date, double days);

// The lots of the line in key order.
std::vector<order_lot_entry> lot_load_line(const char* line_key);
// Writes one row of the line: sequence n. The status of the write.
int lot_write_row(const char* line_key, int sequence, const order_lot_entry& entry);
// Replaces the line's rows with the entries: entry n (from 1) becomes
// sequence n when its lot is not blank and its quantity not 0 at 5
// decimals; in one transaction (joining the caller's). -1 done, 0 when a
// write failed (the transaction aborted, errcode its status).
int lot_save_line(const char* line_key, const std::vector<order_lot_entry>& entries);
// Erases every row of the line, each read with lock first (a row another
// process holds is tried again until it is free). -1 done, 0 when an
// erase failed (errcode its status).
int lot_delete_line(const char* line_key);

// The sum of the line's lot quantities and whether it has any.
double lot_line_total(const char* line_key, bool* has_lots);

// The F1 amend / F9 accept question under the text of "no_lotts": -1 on
// F9, 0 on F1.
int lot_accept_without();
// The line's lots against the quantity: with rows, -1 when they add up
// (both rounded to 5 decimals), else "lot_nomatch" and 0; without rows the
// question of lot_accept_without.
int lot_check_line_qty(const char* line_key, double qty);
// Every product and bundle line of the order that has no back-to-back
// purchase order: its lots against its allocated (allocated set) or
// despatched quantity; the first that differs gives "lot_nomatch" and 0.
// When all that have lots agree but a line has none, the question of
// lot_accept_without decides. Otherwise -1.
int lot_check_order(const char* order_number, bool allocated);
// -1 when the order has lots, else the question of lot_accept_without.
int lot_check_present(const char* order_number);
