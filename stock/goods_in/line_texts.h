// The texts of a stock transaction line for printing: its quantities and
// units (in the entry unit and in the stock unit) and its costs per stock
// unit.
#pragma once
#include <string>

struct goods_in_page;

// The quantity and unit texts of line i. With a factor of 1 or 0: unit =
// the line's unit, quantity = the quantity in stock_format, the others
// empty; 0. Otherwise entry_qty in entry_format, quantity converted to the
// stock unit (stock_decimals) in stock_format, entry_unit the line's unit,
// factor "%20.5f", unit the stock unit of the line's stock record (read
// through stock_handle) or the text of "missing_stock_unit"; 1.
struct st_unit_texts {
    std::string unit, entry_unit, quantity, entry_quantity, factor;
};
int st_unit_line_text(const goods_in_page& page, int stock_handle, int i, int stock_decimals, const char* entry_format,
                      const char* stock_format, st_unit_texts& out);

// The cost texts of line i per stock unit: with a factor of 1 or 0 the
// line's own costs, otherwise each converted back to the stock unit at
// value_decimals; material = cost less labour, overhead and subcontract.
struct st_cost_texts {
    std::string cost, labour, overhead, material, sub;
    double cost_value = 0;  // the unit cost per stock unit
    double labour_value = 0, overhead_value = 0, sub_value = 0;  // its parts, as cost_value
};
void st_cost_line_text(const goods_in_page& page, const char* format, int i, int value_decimals, st_cost_texts& out);

// A number in a printf format of one double.
std::string st_format_number(const char* format, double value);
