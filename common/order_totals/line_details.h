// The free-stock message of the line details: the free quantity of the
// line's product, raised by what its project holds reserved for the line,
// shown with the stock unit on the details form.
#pragma once
#include <string>

struct opdet_row;
struct stock_row;

// The quantity reserved for the line's project (project stock
// reservations). Registered by the reservation service; without one no
// reservation is counted.
using oi_project_reserved_qty_fn = double (*)(const opdet_row& line);
void oi_set_project_reserved_qty(oi_project_reserved_qty_fn fn);
// The registered reservation of the line, 0 without a service.
double oi_project_reserved_qty(const opdet_row& line);

// Mode flag of a credit note: no stock message.
constexpr int OI_MODE_CREDIT_NOTE = 0x8;

// The free-stock message of the line for the stock record: empty for a
// product that is not a stocked item (stocked 0), in credit-note mode and
// for a bundle line ('B' or 'b'); else the text of "free_stock" (or of
// "current_free" when stock is read without locks) with the free quantity
// (the record's free quantity, raised by the project reservation, less the
// special allocations when they are held apart) in qty_decimals, or in the
// line's own decimals override when it has one, and the stock unit. The
// message is put into "stock_message" of form (when given and open).
// errcode is left as it was.
std::string oi_free_stock_message(const opdet_row& line, const stock_row& stock, int stocked, int mode_flags,
                                  int qty_decimals, const char* form);
