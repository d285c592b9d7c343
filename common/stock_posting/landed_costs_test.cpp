// Landed costs on a temporary company.
#include <gtest/gtest.h>

#include "common/stock_posting/landed_costs.h"

TEST(LandedCosts, ModeOfTheSystemKey) {
    EXPECT_EQ(landed_cost_mode("ACTUAL"), 2);
    EXPECT_EQ(landed_cost_mode("ESTIMATED"), 1);
    EXPECT_EQ(landed_cost_mode(""), 0);
    EXPECT_EQ(landed_cost_mode(nullptr), 0);
}
