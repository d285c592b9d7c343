/*
 * Runs the stock check on one bundle of order 100 against a table of cases that vary the stock of
 * its component. SetUp writes the order lines once per test, and each case replaces only the stock
 * records. The check runs in a child that exits with its result, so the exit status, the
 * transcript and the files left in the work directory are what is compared.
 */
#include "common/orders/bundle_lines/bundle_stock_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/orders/bundle_lines/bundle_test_support.h"

namespace {

using namespace common_test;
using namespace bundle_test;

TempCompanyEnvironment* const company = temp_company();

class BundleStockCheck : public ::testing::Test {
protected:
    void SetUp() override {
        clear_all();
        set_key("STQTYDEC", "0");
        set_key("WORKDD", "work");
        std::filesystem::create_directories(company->root() / "work");
        put_line(order_line(5, 'B', "K", "", 4, 4, 4));
        put_line(order_line(6, 'P', "A", "B   5", 8, 8, 8));
        put_line(order_line(7, 'C', "", "B   5", 0));
        put_line(order_line(8, 'P', "A", "B   5", 12, 12, 12));
        put_line(order_line(9, 'P', "Z", "", 1, 1, 1));  // not of the bundle
    }
    // Counts the files named like the check's work table; 0 is expected after refusals as well as
    // after success.
    int work_tables() const {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(company->root() / "work"))
            if (e.path().filename().string().rfind("op", 0) == 0) ++n;
        return n;
    }
};

struct check_case {
    const char* name;
    double on_hand;
    bool free_stock;
    bool with_a;
    int result;
    const char* popup;
};

// One product twice in a bundle (8 and 12 of A for 4 bundles) needs 20.
const check_case cases[] = {
    {"covered", 20, true, true, 0, ""},
    {"one short", 19, true, true, 1, "Not enough free stock of W1A"},
    {"free stock not asked", 1, false, true, 0, ""},
    {"component not on file", 50, true, false, 1, "Stock record W1A of a bundle component is not on file"},
};

TEST_F(BundleStockCheck, TheComponentsOfOneProductAreCheckedTogether) {
    for (const check_case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_table(STOCK);
        if (c.with_a) put_stock("A", c.on_hand);
        // Z has nothing on hand but 1 despatched, so the covered case would be refused if the
        // check ran on past the bundle's last component.
        put_stock("Z", 0);
        int result = -9;
        const child_result run = in_child(
            [&] {
                result = bundle_stock_check("100          5", "W1", "K", c.free_stock);
                std::exit(result);
            },
            "ENTER\n");
        EXPECT_EQ(run.status, c.result) << run.transcript;
        if (*c.popup) {
            EXPECT_NE(run.transcript.find(c.popup), std::string::npos) << run.transcript;
            EXPECT_NE(run.transcript.find("Bundle W1K cannot be despatched"), std::string::npos) << run.transcript;
        }
        EXPECT_EQ(work_tables(), 0);
    }
}

}  // namespace
