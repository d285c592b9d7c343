// What the tests of order sections and original-order records share: the
// tables they fill and the link row of an order line to its original line.
#pragma once
#include <cstdio>

#include "records/testing/read_back.h"
#include "tables/original_orders.h"

namespace original_orders_test {

using read_back::rows_of;

constexpr const char* SECTIONS = "op/opsect.m";
constexpr const char* ORIGINALS = "op/oporigx.m";
constexpr const char* LINES = "op/opdet.m";
constexpr const char* HEADERS = "op/ophead.m";

// The link of line of order to line original of the base order, in the
// section of code (blank: none).
inline oporigx_row link(const char* order, int line, const char* base, int original, const char* code = "") {
    oporigx_row r{};
    std::snprintf(r.line_key, sizeof r.line_key, "%-10.10s%4d", order, line);
    std::snprintf(r.original_key, sizeof r.original_key, "%-10.10s%4d", base, original);
    std::snprintf(r.section_key, sizeof r.section_key, "%-10.10s%-10.10s", base, code);
    return r;
}

}  // namespace original_orders_test
