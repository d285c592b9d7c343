// Two clerks at once: while one clerk sits on the reproduction's prompt of
// a saved record, a second clerk saves a record of the same company at
// once, and no program waits for its clerk with the company's writes held.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/screen/test_programs.h"
#include "stock/warehouse_copy/warehouse_copy_test_support.h"

namespace {

struct reproduction_case {
    const char* key;     // F4 into another warehouse, F8 under another code
    const char* prompt;  // what the reproduction asks for
    const char* typed;   // the new warehouse or product code
    const char* warehouse;
    const char* product;  // the copy made
};

void PrintTo(const reproduction_case& c, std::ostream* os) { *os << c.key; }

class ReproductionClerks : public ::testing::TestWithParam<reproduction_case> {
protected:
    void SetUp() override {
        tmux_ = terminal_pane::find_tmux();
        if (tmux_.empty()) GTEST_SKIP() << "tmux is not installed";
        check_ = co_.dir() / "idle_check.txt";
    }
    std::vector<std::string> environment() const {
        std::vector<std::string> env = co_.environment();
        env.push_back("VESTRA_IDLE_CHECK=" + check_.string());
        return env;
    }
    // The second clerk's run of script: its exit status, -1 when it has not
    // ended within seconds.
    int second_clerk(const std::string& script, int seconds) const {
        return run_second_clerk({stkcr_bundle_path(), "vstr_stkcr", "ALL"}, environment(), co_.dir(), script, seconds);
    }
    std::string second_output() const {
        return read_file(co_.dir() / "second_transcript.txt") + read_file(co_.dir() / "second_stderr.txt");
    }
    stkcr_company co_;
    std::string tmux_;
    std::filesystem::path check_;
};

// The record saved by F4 or F8 is committed before the clerk types the
// copy's code: the second clerk's save of another record comes at once;
// the record itself stays the first clerk's until its dialogue ends, and
// the copy is made as it would be alone.
TEST_P(ReproductionClerks, ASecondClerkSavesWhileTheFirstTypesTheCopysCode) {
    const reproduction_case& c = GetParam();
    co_.set_key("VXFAMCODE", "4");
    co_.add_stock("01", "WIDGET");
    co_.add_stock("01", "OTHER");
    terminal_pane pane(tmux_, co_.dir());
    ASSERT_TRUE(pane.start(environment(), {stkcr_bundle_path(), "vstr_stkcr", "ALL"}));
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.type("01");
    pane.keys({"Tab"});
    pane.type("WIDGET");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F4 Copy to wh")) << pane.screen();
    pane.keys({c.key});
    ASSERT_TRUE(pane.wait_for(c.prompt)) << pane.screen();

    EXPECT_EQ(second_clerk("=01\nTAB\n=OTHER\nF9\nF9\nF1\n", 8), 0) << second_output();
    // The record the first clerk is on is still held for it.
    EXPECT_NE(second_clerk("=01\nTAB\n=WIDGET\nF9\nENTER\nF1\n", 8), -1) << second_output();
    EXPECT_NE(read_file(co_.dir() / "second_transcript.txt").find("record_locked"), std::string::npos)
        << second_output();

    pane.type(c.typed);
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Reproduction complete")) << pane.screen();
    pane.keys({"Enter"});
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    EXPECT_TRUE(co_.stock(c.warehouse, c.product));
    EXPECT_EQ(read_file(check_), "") << "a clerk's wait held the company's writes";
}

INSTANTIATE_TEST_SUITE_P(Keys, ReproductionClerks,
                         ::testing::Values(reproduction_case{"F4", "Copy to warehouse", "02", "02", "WIDGET"},
                                           reproduction_case{"F8", "Copy to product", "WIDGET2", "01", "WIDGET2"}),
                         [](const auto& info) { return std::string(info.param.key); });

}  // namespace
