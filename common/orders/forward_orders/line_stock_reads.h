// The stock record reads and rewrites that the stock services of order
// lines (forward orders, the erase of a line, direct-entry movements)
// share, and their allocation trace.
#pragma once
#include <string>

struct stock_row;
struct stock_x;

// Reads the stock record of stock_key (warehouse and product, 22
// characters) with lock through handle, after unlocking the handle; with
// x, also its extension struct (the reservation columns marked). A record
// held by another user is waited for: with a clerk, "stock_locked" with
// the key paces every try; without one, about a minute, then the message
// goes to the run log and LOCKED is answered. The read's status (also in
// errcode).
int oi_stock_read_waiting(int handle, const char* stock_key, stock_row& stock, stock_x* x);

// Rewrites the stock record that this process holds locked through handle
// (made the handle's current row again first, as other records may have
// been read through it since). The status (also in errcode).
int oi_stock_rewrite(int handle, const stock_row& stock);

// The quantity decimals of a line: its own digit text when not blank,
// else the decimals of unit (unit_decimals with check), else fallback.
int oi_line_qty_decimals(const char* line_decimals, const char* unit, int check, int fallback);

// The path of a sales order table opened by path: the directory of
// OPFILESDD (as configured; a slash put between when it lacks one)
// followed by table.
std::string oi_order_table_path(const char* table);

// One allocation trace line (ALLOC_DIAG) of routine "opoifns" for the
// step: the allocated quantity before and the second figure (the new
// quantity when assignment is set, else the change). errcode is kept.
void oi_alloc_trace(const stock_row& stock, int step, int assignment, double before, double second);
