/*
 * Checks which order totals reach the display figures and when missing balances make the call
 * fail. The balance source is process-wide, so the first test sets it for each case and clears it
 * at the end; the second needs none because its credit limit is -2.
 */
#include "common/orders/order_totals/order_figures.h"

#include <gtest/gtest.h>

#include "common/orders/alt_currency/order_alt_currency.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

int saved_balances(const order_entry_context*, double* outstanding, double* sl_balance) {
    *outstanding = 250;
    *sl_balance = 900;
    return 0;
}

TEST(OrderFigures, TheDisplayGetsTheTotalsAndOnlySavedBalances) {
    // Only positions 0, 3 and 4 are filled, as cost, value and gross, with different amounts so
    // that a mixed-up index shows.
    double totals[11] = {400, 0, 0, 1000, 1175};
    ophead_row header{};
    order_entry_context context{};
    context.totals = totals;
    context.header = &header;
    // The switch is on for values other than 0; -1 must come out as 1.
    context.order_discount = -1;
    struct {
        const char* name;
        double credit_limit;
        bool balance_source;
        int result;
        double outstanding;
    } cases[] = {
        {"no credit check: no balances needed", -2.0, false, 0, 0},
        {"balances shown but none saved", 5000, false, -1, 0},
        {"balances from the credit check", 5000, true, 0, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        header.credit_limit = c.credit_limit;
        oi_set_saved_balances(c.balance_source ? saved_balances : nullptr);
        // A fresh struct for each case keeps the 250 of one case from passing for the result of
        // another.
        alt_order_figures f;
        EXPECT_EQ(oi_order_figures(&context, &f), c.result);
        if (c.result == 0) {
            EXPECT_DOUBLE_EQ(f.value_total, 1000);
            EXPECT_DOUBLE_EQ(f.gross_total, 1175);
            EXPECT_DOUBLE_EQ(f.cost_total, 400);
            EXPECT_EQ(f.show_discount, 1);
            EXPECT_DOUBLE_EQ(f.outstanding_balance, c.outstanding);
        }
    }
    oi_set_saved_balances(nullptr);
    alt_order_figures f;
    EXPECT_EQ(oi_order_figures(nullptr, &f), -1);
}

TEST(OrderFigures, TheValueDecimalsSwitchFollowsTheSystemKey) {
    for (const char* value : {"YES", "NO"}) {
        set_key("OPCURECDEC", value);
        // Each key value gets its own in_process run, and the status check after it brings
        // failures inside the lambda back to the test.
        const child_result r = in_process([value] {
            double totals[11] = {};
            ophead_row header{};
            header.credit_limit = -2.0;
            order_entry_context context{};
            context.totals = totals;
            context.header = &header;
            alt_order_figures f;
            ASSERT_EQ(oi_order_figures(&context, &f), 0);
            EXPECT_EQ(f.value_decimals_switch != 0, std::string(value) == "YES");
            EXPECT_EQ(f.show_discount, 0);
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
    }
    set_key("OPCURECDEC", nullptr);
}

}  // namespace
