// The allocated quantities of a stock record, held together or apart by
// BMSPALLOCS; each case runs in a process of its own, as the switch is
// read once a run.
#include "common/stock_allocations/stock_allocations.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/stock_record/stock_record.h"
#include "common/testing/common_test_support.h"

namespace {

const auto* env = temp_company();

TEST(StockAllocations, OrdinaryAndSpecialAreHeldTogetherOrApart) {
    const struct {
        const char* key;
        double ordinary, special;  // stored
        double total;
    } cases[] = {{"NO", 8, 0, 8}, {"YES", 5, 3, 8}, {nullptr, 8, 0, 8}};
    for (const auto& c : cases) {
        common_test::set_key("BMSPALLOCS", c.key);
        const auto r = common_test::in_child([&] {
            stock_row row{};
            spall_set_allocated(5.004, 2.998, row, 2);
            EXPECT_DOUBLE_EQ(row.allocated_qty, c.ordinary);
            EXPECT_DOUBLE_EQ(row.worder_allocations, c.special);
            EXPECT_DOUBLE_EQ(spall_allocated_total(row), c.total);
            EXPECT_DOUBLE_EQ(spall_special_qty(row), c.special);
        });
        EXPECT_EQ(r.status, 0) << (c.key ? c.key : "missing");
    }
}

TEST(StockAllocations, ABlankSpecialFieldCountsAsNothing) {
    common_test::set_key("BMSPALLOCS", "YES");
    const auto r = common_test::in_child([] {
        stock_row row{};
        row.allocated_qty = 4;
        std::memset(reinterpret_cast<char*>(&row) + offsetof(stock_row, worder_allocations), ' ', 8);
        EXPECT_DOUBLE_EQ(spall_special_qty(row), 0);
        EXPECT_DOUBLE_EQ(spall_allocated_total(row), 4);
    });
    EXPECT_EQ(r.status, 0);
}

}  // namespace
