// The free-stock message of the line details: the free quantity of the
// line's product, raised by what its project holds reserved for the line,
// shown with the stock unit on the details form.
#pragma once
#include <string>

struct opdet_row;
struct stock_row;
struct oi_line_work;

// The quantity reserved for the line's project (project stock
// reservations). Registered by the reservation service; without one no
// reservation is counted.
using oi_project_reserved_qty_fn = double (*)(const opdet_row& line);
void oi_set_project_reserved_qty(oi_project_reserved_qty_fn fn);
// The registered reservation of the line, 0 without a service.
double oi_project_reserved_qty(const opdet_row& line);

// True when project DA0514 is installed and the line earns free
// quantities: it has a line-history link of its own (opdeth.m). Its
// discount is then shown as "free_quantity". errcode is left as it was.
bool oi_line_earns_free_quantity(const opdet_row& line);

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
// With the free-quantity formula given (letters and signs, both
// projects DA0283 and DA0546 installed) the quantity the formula gives for
// the record goes, in the same words and format, into "stock_message_x";
// that text is emptied where the stock message is.
std::string oi_free_stock_message(const opdet_row& line, const stock_row& stock, int stocked, int mode_flags,
                                  int qty_decimals, const char* form, const char* formula_letters = nullptr,
                                  const char* formula_signs = nullptr);

// Puts the current line of work on the details form (form): warehouse,
// product, the quantity texts (the first empty in direct invoice entry
// without the required quantity; the second as "all_quantity" in order
// entry, else "despatch_quantity"), units, descriptions, VAT code, weight,
// the works-order mark, the line cost (unit cost times the allocated
// quantity of a back-order split, the invoiced quantity in direct invoice
// entry, else the ordered quantity), the price texts (a special price
// sets the line's discount to its percentage; with DA0514 a line that
// earns free quantities shows "free_quantity" instead), the current cost
// instead of the prices for a customer whose cost flag is 'Y' (DA0432),
// the product tax indicator (DA0263) or the VAT code, the back-order pick
// text when pick quantities are kept by line, the cost with OPAMENDCST
// YES, the free-stock message of oi_free_stock_message, the
// transaction-currency prices when tran_prices is set and the unit screen
// when work uses it. errcode is left as it was.
void oi_show_line_details(oi_line_work& work, const char* form, const stock_row& stock, int stocked,
                          int back_order_split, int tran_prices);
// "tran_list_price", "tran_discount" and "tran_price" of form from the
// work's prices per line unit.
void oi_show_tran_prices(const oi_line_work& work, const char* form);
// The form "mult_unit_screen": the discount text (a special price sets the
// line's discount), pricing unit, unit factor and operator, the quantities
// in the pricing unit and the prices per price unit.
void oi_show_unit_screen(oi_line_work& work);
