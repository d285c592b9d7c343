// Helpers the reservation screens share (internal to
// common/stock/stock_reservations).
#pragma once
#include <initializer_list>
#include <string>

struct stock_row;

// text blank-padded (and cut) to width.
std::string resv_pad(const char* text, int width);
// The stock record of the stock key (stock.m by path); false when missing.
bool resv_read_stock(const std::string& stock_key, stock_row& row);
// The project's description (prpj.m); "" when the project is missing,
// *found (may be null) telling which.
std::string resv_project_description(const std::string& project, bool* found = nullptr);
// The item's free stock: its quantity in stock less its allocations and
// its reservations.
double resv_item_free(const stock_row& stock);
// A quantity as the screens show it: left-justified, 10 wide, with the
// item's decimals.
std::string resv_qty_text(double qty, int decimals);
// The key prompt line of the labels (message keys; empty ones skipped).
void resv_keys(std::initializer_list<const char*> labels);
