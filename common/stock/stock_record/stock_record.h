// The stock record (stock.m, and its archive astock.m with the same row):
// its key, the stock keys it holds, its series of figures by slot, and the
// values of a record cleared for entry. The layout itself is generated
// from data/tables/stock.tbl (stock_row) and data/extensions/stock.fx
// (stock_x).
#pragma once
#include <string_view>

#include "extensions/stock.h"
#include "tables/stock.h"

constexpr int STOCK_FILE = 8;            // stock.m in the catalogue
constexpr int STOCK_ARCHIVE_FILE = 652;  // astock.m
constexpr int STOCK_KEY_LENGTH = 22;     // warehouse (2) and product (20)
constexpr int STOCK_ALTERNATIVES = 10;

// The stock key of a warehouse and a product, "%-2.2s%-20.20s": exactly
// 22 characters, blank-padded, no terminator between the two, a NUL after.
void stock_key(char (&out)[STOCK_KEY_LENGTH + 1], std::string_view warehouse, std::string_view product);

// Puts the stock key into the row's first 22 bytes and terminates it.
void stock_row_key_set(stock_row& row, std::string_view warehouse, std::string_view product);
void stock_row_key_set(stock_row& row, std::string_view stock_key);
// The row's stock key, 22 characters.
std::string_view stock_row_key(const stock_row& row);

// The stock key of alternative k (1 to 10), 22 characters; empty for a k
// outside the slots.
std::string_view stock_alt_key(const stock_row& row, int k);
// Sets alternative k to a stock key (blank-padded to 22); false for a k
// outside the slots.
bool stock_alt_set(stock_row& row, int k, std::string_view stock_key);
// The superseding product's stock key, 22 characters, and setting it.
std::string_view stock_super_key(const stock_row& row);
void stock_super_set(stock_row& row, std::string_view stock_key);

// The series of figures that the row keeps by slot, each element k from 1.
enum class stock_series {
    month_to_date,  // movement quantity of the month by category 1-10
    year_to_date,   // movement quantity of the year by category 1-10
    month_sales,    // three monthly sales quantities
    issues,         // issued quantity of financial period 1-13
    issues_value,   // issued value of period 1-13
    period_demand,  // demand of period 1-13
    qty_spare,      // user quantities 1-5
    val_spare,      // user values 1-5
};
// The number of elements of a series.
int stock_series_size(stock_series series);
// Element k of a series; 0 for a k outside it.
double stock_series_get(const stock_row& row, stock_series series, int k);
// Sets element k; false (nothing written) for a k outside the series.
bool stock_series_set(stock_row& row, stock_series series, int k, double value);

// Clears a record for entry: every text blank (spaces to its width, then
// its terminator), every number 0, except both unit factors 1, both yields
// 100, the stock-take tolerance -1 (the system default applies), MRP
// batching 'Q', MRP safety 'R', make-or-buy 'A', and 'N' in bulk issue,
// traceability, the two freeze flags and the VAT indicator. The key is
// left as it was. The reserved bytes are zeros.
void stock_record_clear(stock_row& row);
// Clears the extension struct for entry: zeros, then the text columns of
// the installed extension tables blank and the approved-suppliers flag 'N'
// (where its table is installed). Builds the extension context of stock.m
// on first use.
void stock_x_clear(stock_x& x);
