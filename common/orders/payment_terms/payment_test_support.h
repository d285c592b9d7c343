// Test support of the payment-terms tests: sales-ledger payment methods
// and their terms rows on the temporary company.
#pragma once
#include <cstdio>
#include <cstring>

#include "common/screens/testing/common_test_support.h"
#include "tables/payment_terms.h"

namespace payment_test {

// A sales-ledger payment method with its number of terms.
inline void put_sl_method(const char* method, int instalments, const char* description = "") {
    slpaym_row m{};
    std::snprintf(m.method, sizeof m.method, "%s", method);
    std::snprintf(m.description, sizeof m.description, "%s", description);
    m.instalments = instalments;
    common_test::put_row("sl/slpaym.m", m);
}

// One terms row of a method, of terms class "CLASS1" and sales type "S1".
inline void put_sl_term(const char* method, const char* sequence, const char* terms, double apportion,
                        const char* description = "") {
    slpayt_row t{};
    std::memcpy(t.method, method, std::strlen(method) < 2 ? std::strlen(method) : 2);
    std::memcpy(t.terms_class, "CLASS1  ", 8);
    std::memcpy(t.sales_type, "S1", 2);
    std::snprintf(t.sequence, sizeof t.sequence, "%s", sequence);
    std::snprintf(t.terms, sizeof t.terms, "%s", terms);
    t.apportion = apportion;
    std::snprintf(t.description, sizeof t.description, "%s", description);
    common_test::put_row("sl/slpayt.m", t);
}

}  // namespace payment_test
