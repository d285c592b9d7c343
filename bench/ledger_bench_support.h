// The ledger rows the benchmarks that post to the nominal ledger set up on
// their company.
#pragma once
#include <cstring>

#include "bench/order_bench_support.h"
#include "platform/base/strings.h"
#include "tables/currencies.h"
#include "tables/nominal.h"

// A nominal account of code (its code as its description) open to direct
// posting.
inline void bench_nominal_account(const char* code) {
    nlmast_row r{};
    field_set(r.nominal_code, code);
    field_set(r.description, code);
    r.direct_posting = 'Y';
    r.status = ' ';
    bench_row_write("nl/nlmast.m", &r, sizeof r);
}

// The base currency GBP of two decimals, multiplied by its rates, and the
// currency type 01.
inline void bench_base_currency() {
    cencur_row c{};
    std::memset(&c, ' ', 11);
    std::memcpy(c.currency_b, "GBP", 3);
    c.terminator = '\0';
    field_set(c.operator_, "*");
    c.decimals = 2;
    bench_row_write("ce/cencur.m", &c, sizeof c);
    std::memset(&c, ' ', 11);
    std::memcpy(c.currency_type, "01", 2);
    c.terminator = '\0';
    bench_row_write("ce/cencur.m", &c, sizeof c);
}
