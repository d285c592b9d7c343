// What the posting tests share: the product posted, the purchase-order
// block of a receipt and the lines stnlmov.m holds, compared as account
// and amount.
#pragma once
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/stock/stock_posting/stock_posting.h"
#include "platform/base/strings.h"
#include "records/testing/read_back.h"
#include "tables/stock.h"
#include "tables/stock_posting.h"

namespace posting_test {

// A posting line as the tests compare it: account and amount.
using line = std::pair<std::string, double>;

inline std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

// The lines of stnlmov.m, sorted.
inline std::vector<line> stnlmov_lines() {
    std::vector<line> out;
    for (const stnlmov_row& r : read_back::rows_of<stnlmov_row>("st/stnlmov.m"))
        out.emplace_back(trimmed(field_text(r.nl_account)), double(r.amount));
    std::sort(out.begin(), out.end());
    return out;
}

// v in the order stnlmov_lines() gives.
inline std::vector<line> sorted(std::vector<line> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The stock record posted: product WIDGET of warehouse W1.
inline stock_row product() {
    stock_row s{};
    std::memcpy(s.warehouse, "W1", 2);
    field_set(s.product, "WIDGET");
    return s;
}

// The block of a receipt on order PO1 line 0001 valued at value (2 places).
inline movement_block order_block(double value) {
    movement_block b;
    b.value_dp = 2;
    b.value = value;
    field_set(b.order_number, "PO1");
    field_set(b.order_line, "0001");
    return b;
}

}  // namespace posting_test
