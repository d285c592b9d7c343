// The allocation and on-order traces: what a change appends to the trace
// file of the work directory, and that nothing is written while the trace
// is off.
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_traces/stock_traces.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

const auto* env = temp_company();

std::filesystem::path work_dir() { return temp_company()->root() / "t1" / "work"; }

stock_row product() {
    stock_row r{};
    stock_record_clear(r);
    stock_row_key_set(r, "01", "WIDGET");
    return r;
}

class StockTraces : public ::testing::Test {
protected:
    // The writers append, so the folder is emptied for each case; a "diagnost" left by an earlier
    // case would upset the count of lines and the check that no file exists.
    void SetUp() override {
        std::filesystem::remove_all(work_dir());
        std::filesystem::create_directories(work_dir());
        set_key("WORKDD", "work");  // the company's own work folder, as shipped
        diag_switches_forget();  // each case asks the switches as a run starts
    }
    // The variables belong to the whole process and outlive a case, so they are removed and the
    // kept answers dropped with them.
    void TearDown() override {
        unsetenv("ALLOC_DIAG");
        unsetenv("ONO_DIAG");
        diag_switches_forget();
    }
};

TEST_F(StockTraces, ChangesAreAppendedAsLinesWhileTheTraceIsOn) {
    setenv("ALLOC_DIAG", "YES", 1);
    setenv("ONO_DIAG", "YES", 1);
    const auto run = in_process([] {
        ASSERT_EQ(alloc_diag_on(), 1);
        ASSERT_EQ(ono_diag_on(), 1);
        const stock_row r = product();
        // A change: 5 + -7 gives -2, hence the "E" expected below.
        alloc_diag_write(r, "line_alloc", "sales_lines", 1, 0, 5, -7);
        // An assignment: the last argument is itself the new quantity, so 3 becomes 0, which is
        // not below 0.
        alloc_diag_write(r, "line_alloc", "sales_lines", 2, 1, 3, 0);
        ono_diag_write(r, "po_lines", "po_entry", 1, 0, 2, 4);
    });
    ASSERT_EQ(run.status, 0);
    const std::string diag = slurp(work_dir() / "diagnost");
    const auto first = diag.substr(0, diag.find('\n'));
    // Without a newline, find gives npos, npos + 1 wraps to 0 and second is the whole text.
    const auto second = diag.substr(diag.find('\n') + 1);
    EXPECT_EQ(first[0], 'E') << first;  // 5 - 7 goes below 0
    EXPECT_NE(first.find("01WIDGET"), std::string::npos);
    EXPECT_NE(first.find("Mod line_alloc"), std::string::npos) << first;
    // The line carries the change as passed, with 18 decimals, not the result -2.
    EXPECT_NE(first.find("-7.000000000000000000"), std::string::npos) << first;
    EXPECT_EQ(second[0], '=') << second;  // an assignment of 0
    EXPECT_NE(second.find("Ass"), std::string::npos) << second;
    EXPECT_EQ(std::count(diag.begin(), diag.end(), '\n'), 2);
    const std::string ono = slurp(work_dir() / "onodiag");
    EXPECT_EQ(ono[0], '=') << ono;
    EXPECT_NE(ono.find("po_entry"), std::string::npos);
}

TEST_F(StockTraces, NothingIsWrittenWhileTheTraceIsOff) {
    // ONO_DIAG is left unset, so one switch is off by its value and the other by having none.
    setenv("ALLOC_DIAG", "NO", 1);
    const auto run = in_process([] {
        EXPECT_EQ(alloc_diag_on(), 0);
        EXPECT_EQ(ono_diag_on(), 0);
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(std::filesystem::exists(work_dir() / "diagnost"));
}

}  // namespace
