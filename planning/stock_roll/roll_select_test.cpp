// Which stock roll the selection opens, by MR_INSTAL and MRVERSION, seen
// through rolls that write down how they were called.
#include "planning/stock_roll/roll_select.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"

namespace {

using namespace common_test;

// The tests register two rolls that append their arguments to a log file, call the selection under
// various key values, and compare the log text. A last test registers nothing and looks for the
// pop-up instead.
TempCompanyEnvironment* const company = temp_company();

std::string log_path() { return (company->root() / "rolls.txt").string(); }

// Level and fresh start are written side by side, so "00" means both were 0. Appending makes a
// second, unwanted call show up as an extra line.
int roll_on(const char* module, const char* application, const char* key, int level, int fresh) {
    std::ofstream(log_path(), std::ios::app) << "roll-on " << module << "/" << application << " [" << key << "] "
                                             << level << fresh << "\n";
    return 1;
}
void simple(const char* module, const char* application, const char* key) {
    std::ofstream(log_path(), std::ios::app) << "simple " << module << "/" << application << " [" << key << "]\n";
}

// Answers the log of one selection. The rolls are unregistered again at the end, because
// ARollNotBuiltYetSaysSo relies on finding none.
std::string select_with(const char* installed, const char* version) {
    set_key("MR_INSTAL", installed);
    set_key("MRVERSION", version);
    std::remove(log_path().c_str());
    in_process([] {
        mr_stock_roll_set_rolls({roll_on, simple});
        mr_stock_roll_select("op", "order_entry", "01LAMP                ");
        mr_stock_roll_set_rolls({});
    });
    return slurp(log_path());
}

TEST(StockRollSelect, TheVersionChoosesTheRoll) {
    const std::string roll_on_line = "roll-on op/order_entry [01LAMP                ] 00\n";
    EXPECT_EQ(select_with("YES", "1"), roll_on_line);
    EXPECT_EQ(select_with("YES", "2"), "simple op/order_entry [01LAMP                ]\n");
    // Without the planning module the version is not asked.
    EXPECT_EQ(select_with("NO", "2"), roll_on_line);
    // A null MR_INSTAL must act like "NO": version 2 is ignored and the roll-on opens.
    EXPECT_EQ(select_with(nullptr, "2"), roll_on_line);
}

TEST(StockRollSelect, ARollNotBuiltYetSaysSo) {
    set_key("MR_INSTAL", "YES");
    set_key("MRVERSION", "2");
    // Version 2 asks for the simple roll, which is null here, so the pop-up must appear; ENTER is
    // the input that answers it.
    const child_result r = in_process([] { mr_stock_roll_select("st", "st_goods_in", "01LAMP"); }, "ENTER\n");
    EXPECT_NE(r.transcript.find("POPUP stock_roll_not_in_use"), std::string::npos) << r.transcript;
}

}  // namespace
