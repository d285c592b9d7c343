// What the stock services of an order line share among their files: the
// quantity comparisons, the locked read of a line's stock record, the
// allocation trace and the fatal end of a stock error.
#pragma once
#include <string>

struct stock_row;
struct stock_x;
struct opdet_row;
struct order_entry_context;

namespace order_stock_detail {

constexpr int STOCK_KEY_CHARS = 22;  // warehouse (2) and product (20)

// Two quantities differ when either exceeds the other by more than 1e-8
// (after 5e-11 is added to it).
bool qty_differs(double a, double b);
// Two quantities differ at decimals: their rounded values are not equal.
bool qty_differs_at(double a, double b, int decimals);

// The stock key (warehouse 2 + product 20) of the line.
std::string line_stock_key(const opdet_row& line);
// The line key "%-10.10s%4d" of the line's own order number and line.
std::string line_key_text(const opdet_row& line);
// The line's number (the 4 characters after the order number).
int line_number_of(const opdet_row& line);
// 'B' or 'b' in the line type: a bundle header.
bool bundle_header(const opdet_row& line);
// A bundle link is set: the line is a bundle component.
bool bundle_component(const opdet_row& line);
// Text field is blank (all blanks or empty up to its NUL).
bool blank_text(const char* text, int width);

// The queue rule of the run: 'L' or 'F' where stock is issued LIFO or
// FIFO, else 0.
char queue_rule(const order_entry_context& context);
// The order's quantity decimals.
int order_qty_dp(const order_entry_context& context);
// True when the order is a forward order (header status '1').
bool forward_order(const order_entry_context& context);

// Reads the stock record of key with lock through handle (after unlocking
// the handle), with its extension struct when x is given (the reservation
// tables marked). With wait set, a record held by another user is waited
// for with the pop-up "stock_locked" per try. The read's status (also in
// errcode).
int stock_read_locked(int handle, const std::string& key, stock_row& stock, stock_x* x, bool wait);
// Rewrites the stock record held locked through handle; the status.
int stock_rewrite(int handle, const stock_row& stock);

// One line of the allocation trace (when ALLOC_DIAG is on) for the step,
// with the allocated quantity before and the second figure (the new
// quantity for an assignment, else the change). errcode is kept.
void alloc_trace(const stock_row& stock, int step, int assignment, double before, double second);

// The project code of the line key (empty without project stock
// reservations).
const char* oi_project_code_of(const char* line_key);

// Ends the program as a stock error with status.
[[noreturn]] void stock_error_end(int status);

}  // namespace order_stock_detail
