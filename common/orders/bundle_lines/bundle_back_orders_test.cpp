#include "common/orders/bundle_lines/bundle_back_orders.h"

#include <gtest/gtest.h>

#include <string>

#include "common/orders/bundle_lines/bundle_test_support.h"
#include "common/orders/order_records/order_records.h"
#include "records/testing/backend_company.h"

namespace {

using namespace common_test;
using namespace bundle_test;

TempCompanyEnvironment* const company = temp_company();

class BundleBackOrder : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped()) return;
        clear_all();
        set_key("STQTYDEC", "0");
        set_key("OPBACKORD", "YES");
    }
};

opdet_row read_line(const char* order, int number) {
    opdet_row row{};
    opdet_x x{};
    opdet_read(-1, order, number, 0, row, x);
    return row;
}

// A bundle of 5 (2 A and 1 B each) copied to back order 200 with stock of
// A for 3 bundles: the bundle gets 3, A's line A for 3 bundles and 'B'.
TEST_P(BundleBackOrder, TheScarcestComponentDecidesTheBundlesAllocation) {
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "moved" : "copied");
        clear_all();
        put_stock("A", 6);
        put_stock("B", 50);
        put_line(order_line(5, 'B', "K", "", 5));
        put_line(order_line(6, 'P', "A", "B   5", 10));
        put_line(order_line(7, 'P', "B", "B   5", 5));
        put_line(order_line(8, 'C', "", "B   5", 0));
        opdet_row bundle = order_line(5, 'B', "K", "", 5, 0, 0, "200");
        int last = 0;
        EXPECT_EQ(bundle_back_order(bundle, -1, "100", 5, move, last), 2);
        EXPECT_EQ(last, 8);
        EXPECT_EQ(bundle.sell_allocated_qty, 3);
        const opdet_row a = read_line("200", 6);
        EXPECT_EQ(a.allocated_qty, 6);
        EXPECT_EQ(a.line_state[0], 'B');
        EXPECT_EQ(read_line("200", 7).allocated_qty, 3);
        EXPECT_EQ(read_line("200", 8).line_type[0], 'C');
        // Each short component's outstanding quantity is back-ordered on
        // its stock record.
        EXPECT_EQ(get_stock("A").allocated_qty, 6);
        EXPECT_EQ(get_stock("A").back_order_qty, 4);
        EXPECT_EQ(get_stock("B").back_order_qty, 2);
        opdet_row source{};
        opdet_x x{};
        EXPECT_EQ(opdet_read(-1, "100", 6, 0, source, x) != 0, !move);
    }
}

BACKEND_TESTS(BundleBackOrder);

}  // namespace
