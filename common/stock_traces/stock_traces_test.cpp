// The allocation and on-order traces: switched by their variables once a
// run (each case runs in a process of its own), one line per change in
// the work directory's file.
#include "common/stock_traces/stock_traces.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/stock_record/stock_record.h"
#include "common/testing/common_test_support.h"

namespace {

const auto* env = temp_company();

std::string trace_path(const char* name) {
    char path[512];
    buildpath(path, "WORKDD", name);
    return db_resolve_path(*path ? path : name);
}

stock_row record() {
    stock_row row{};
    stock_row_key_set(row, "01", "WIDGET");
    return row;
}

TEST(QuantityTraces, ALineTellsTheChangeAndItsSign) {
    std::remove(trace_path("onodiag").c_str());
    const auto r = common_test::in_child([] {
        setenv("ONO_DIAG", "YES", 1);
        setenv("VESTRA_TODAY", "20240115", 1);
        setenv("VESTRA_TIME", "10:30:00", 1);
        ASSERT_EQ(ono_diag_on(), 1);
        ono_diag_write(record(), "stkwhcpy", "st_warehouse_copy", 1, 0, 5, -7);
        ono_diag_write(record(), "updatestk", "st_stock_maint", 1, 1, 5, 0);
    });
    EXPECT_EQ(r.status, 0);
    // The first line of a missing file makes it.
    const std::string text = common_test::slurp(trace_path("onodiag"));
    const std::string key = "01WIDGET              ";
    // Each quantity 25 wide with 18 decimals, the routine 10 and the
    // application 20 wide.
    const std::string five = std::string(5, ' ') + "5.000000000000000000";
    const std::string minus_seven = std::string(4, ' ') + "-7.000000000000000000";
    const std::string zero = std::string(5, ' ') + "0.000000000000000000";
    EXPECT_EQ(text, "E " + key + " 15/01/24 10:30 " + five + " " + minus_seven + " Mod stkwhcpy   " +
                        "st_warehouse_copy     1\n" +
                        "= " + key + " 15/01/24 10:30 " + five + " " + zero + " Ass updatestk  " +
                        "st_stock_maint        1\n");
    EXPECT_EQ(common_test::slurp(trace_path("diagnost")), "");
}

TEST(QuantityTraces, TheSwitchIsReadOnceAndOnlyYesTurnsItOn) {
    const struct {
        const char* value;  // null: unset
        int on;
    } cases[] = {{nullptr, 0}, {"NO", 0}, {"yes", 0}, {"YES", 1}};
    for (const auto& c : cases) {
        const auto r = common_test::in_child([&] {
            if (c.value) setenv("ALLOC_DIAG", c.value, 1); else unsetenv("ALLOC_DIAG");
            EXPECT_EQ(alloc_diag_on(), c.on);
            // Changing the variable later in the run changes nothing.
            setenv("ALLOC_DIAG", c.on ? "NO" : "YES", 1);
            EXPECT_EQ(alloc_diag_on(), c.on);
        });
        EXPECT_EQ(r.status, 0) << (c.value ? c.value : "unset");
    }
}

}  // namespace
