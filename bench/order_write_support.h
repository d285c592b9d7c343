// The order a benchmark runs on: its header and its product lines in
// warehouse 01, and the stock records of its products, each written in one
// transaction.
#pragma once
#include <cstdlib>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

// Writes order with lines product lines (line n filled further by
// line_fill(line, n)) after its header (filled further by
// header_fill(header)); a failure ends the program.
template <class HeaderFill, class LineFill>
void bench_order_write(const std::string& order, int lines, HeaderFill header_fill, LineFill line_fill) {
    ophead_row h{};
    ophead_x hx{};
    field_set(h.order_number, order);
    header_fill(h);
    dbi_beginx();
    if (ophead_write(-1, h, hx) != 1) std::abort();
    for (int n = 1; n <= lines; ++n) {
        opdet_row l{};
        opdet_x x{};
        if (opdet_new_line(l, x, order.c_str(), n, "EA") != 0) std::abort();
        field_set(l.line_type, "P");
        field_set(l.warehouse, "01");
        line_fill(l, n);
        if (opdet_write(-1, l, x) != 1) std::abort();
    }
    dbi_commitx();
}

// Writes the stock records of products 0 to count - 1 in warehouse 01
// (product p named product_of(p)), kept without decimals with 1,000,000
// units in stock and filled further by fill(stock); a failure ends the
// program.
template <class ProductOf, class Fill>
void bench_stock_write(int count, ProductOf product_of, Fill fill) {
    const dbi_handle h(dbi_open("st/stock.m", 1, 0, 1));
    if (!h.ok()) std::abort();
    dbi_beginx();
    for (int p = 0; p < count; ++p) {
        stock_row s{};
        stock_record_clear(s);
        stock_row_key_set(s, "01", product_of(p));
        field_set(s.number_of_dp, "0");
        s.units = 1e6;
        fill(s);
        if (dbi_write(h.get(), &s, sizeof s, 0) < 0) std::abort();
    }
    dbi_commitx();
}
