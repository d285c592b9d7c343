// Test support of the purchase enquiry tests: the currencies of the
// temporary company, written once for the whole test program, and
// purchase order headers.
#pragma once
#include <cstdio>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/screens/testing/common_test_support.h"

namespace purchase_test {

// The classic currency tables of the currency tests in company t1.
inline void currencies_once() {
    static bool written = false;
    if (written) return;
    written = true;
    currency_test::write_classic("t1");
}

// Writes an order header with its supplier, reference, requisition and
// last receipt date at the places the order header keeps them.
inline void put_order(const char* order, const char* supplier, const char* reference, const char* requisition,
                      const char* last_receipt = "") {
    struct {
        char bytes[681];
    } h{};
    std::snprintf(h.bytes, 11, "%-10.10s", order);
    std::snprintf(h.bytes + 22, 10, "%s", supplier);
    std::snprintf(h.bytes + 232, 22, "%s", reference);
    std::snprintf(h.bytes + 270, 11, "%s", last_receipt);
    std::snprintf(h.bytes + 330, 11, "%s", requisition);
    common_test::put_row("po/pohead.m", h);
}

}  // namespace purchase_test
