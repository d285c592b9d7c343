// The order a benchmark runs on: its header and its product lines in
// warehouse 01, written in one transaction.
#pragma once
#include <cstdlib>
#include <string>

#include "common/order_records/order_records.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/sales_orders.h"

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
