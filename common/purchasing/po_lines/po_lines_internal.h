// What the order line creation and the requisition line pricing share: the
// rate of the order's currency, conversions by it and the stock cost by
// cost type.
#pragma once

#include "common/ledgers/currencies/currency_records.h"

struct stock_row;
struct posinf_row;

namespace po_lines_detail {

// Today's rate of a supplier's currency against the base currency: found,
// the rate and its operator ('/' divides a foreign amount into base), and
// the currency's decimals. Under DA0659 the rate record of the conversion
// (from the currency into the base currency) goes with it, and amounts
// are converted through it.
struct po_rate {
    bool found = false;
    double rate = 1;
    char op = '/';
    int decimals = 2;
    bool through_record = false;
    rate_record record{};
};

// The rate of currency (blank: none is looked up).
po_rate po_line_order_rate(const char* currency);
// The rate as a rate record of the conversion from currency into the base
// currency (DA0659): found and the currency's decimals with it.
po_rate po_rate_of_record(const rate_record& record, const char* currency);
// An amount in the order currency into base currency and back, rounded to
// the decimals; without a rate (or a rate of 0) only rounded.
double to_base(const po_rate& r, double foreign, int decimals);
double to_foreign(const po_rate& r, double base, int decimals);
// The stock cost by cost type: 'C' and 'L' current, 'S' standard, any other
// expected; 'E' with an expected cost of 0 takes the stock cost type.
double po_line_stock_cost(const stock_row& stock, char po_cost_type, char st_cost_type);
// The supplier's product row (posinf.m) of the stock record into row: true
// when found. A supplier code is left-aligned in its 8 characters, as the
// rows are kept.
bool po_supplier_info(const char* supplier, const stock_row& stock, posinf_row& row);
// True when the system key POCOPYSI is "YES" (read once per run).
bool po_copy_supplier_texts();

}  // namespace po_lines_detail
