// The pop-ups in which a clerk enters a line quantity in another unit than
// the stock unit and gets it back converted: the buying unit and the
// line's own unit of purchase orders, the selling unit, the line's unit and
// any order unit of sales order lines; and the lookups they need (decimals
// of a unit, the conversion of an order unit, the pack-size multiples
// around a quantity).
#pragma once

struct stock_row;

// Buying unit entry (form "unit_details" of po/po_purchase_units):
// quantity is the line quantity in stock units, updated on every quantity
// accepted with F8 or F9 (rounded up at decimals). Left with F1 or F9.
void po_purchase_units(const stock_row& stock, double* quantity, int decimals);

// The line's own unit (form "unit_details" of po/po_mult_units): quantity
// is in the line's unit; factor and op convert a line quantity into stock
// units; the stock quantity must be a whole multiple of multiple (any for
// 0). On F9 quantity takes the last converted value. The text of the
// resulting line quantity ("%-20.*f" at line_decimals), valid until the
// next call.
const char* po_mult_units(const stock_row& stock, double* quantity, double factor, const char* op,
                          int stock_decimals, int line_decimals, double multiple);

// Selling unit entry (form "unit_details" of op/op_selling_units):
// quantity is in stock units, updated on every quantity accepted with F8
// or F9 (rounded up at decimals).
void sell_units_entry(const stock_row& stock, double* quantity, int decimals);

// The line's selling unit (form "unit_details" of op/op_mult_units):
// quantity is in the selling unit (sell_unit), updated on F9; factor and op
// give stock units from selling units; stock quantities must be multiples
// of pack_size (any for 0). The selling quantity as text, valid until the
// next call.
const char* mult_units_entry(const stock_row& stock, double* quantity, const char* sell_unit, double factor,
                             const char* op, int stock_decimals, int sell_decimals, double pack_size);

// Stock, selling and order unit on one screen (form "alt_unit_details" of
// op/op_mult_units): as mult_units_entry, and the clerk may type the
// quantity in any order unit that converts to the selling unit; a
// quantity between two pack multiples offers both. The caller's quantity
// holds the last accepted selling quantity; the text that of the last.
const char* alt_units_entry(const stock_row& stock, double* quantity, const char* sell_unit, double factor,
                            const char* op, int stock_decimals, int sell_decimals, double pack_size);

// -1 when the unit of measure exists, its decimals in decimals; 0
// otherwise (decimals unchanged). errcode: the status of the read.
int unit_code_decimals(const char* unit, int* decimals);

// The conversion of order_unit into sell_unit for the product: -1 with
// factor and op (2 bytes) set, 0 when none exists. A unit equal to the
// selling unit (without its leading '*'), and any unit of a value line
// ("*value"), converts with factor 1 and "*" without reading a table.
int order_unit_conversion(const stock_row& stock, const char* sell_unit, const char* order_unit, double* factor,
                          char* op);

// The whole pack-size multiples at or below (lower) and above (upper)
// quantity at decimals; with pack size 0 the quantity truncated at the
// decimals and one unit of the last decimal more.
void qty_bracket_multiples(double* lower, double* upper, double quantity, int decimals, double pack_size);

// base raised to a whole exponent (1 for 0; repeated division for a
// negative one).
double power_of(double base, int exponent);
