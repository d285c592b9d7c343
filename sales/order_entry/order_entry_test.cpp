// Sales order entry driven through its bundle under the script driver.
#include <gtest/gtest.h>

#include "sales/order_entry/order_entry_test_support.h"

TEST(OrderEntry, NewOrderThroughBothHeaderForms) {
    opord_company co;
    co.add_customer({"C001", "SMITH", "", -2, 0, "1 High Street"});
    const opord_run_result r = co.run("", "=A100\nF9\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\nF1\n", true);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    std::cout << r.transcript << r.err << r.lines_log;
}
