// Two clerks receiving goods at once: while one clerk's receipt stands on
// its line screen, a second clerk takes the next number and saves at
// once, and no program waits for its clerk with the company's writes held.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/build_paths.h"
#include "platform/screen/test_programs.h"
#include "purchasing/goods_receipt/receipt_pane_test_support.h"
#include "purchasing/goods_receipt/receipt_test_support.h"

namespace {

class GoodsReceiptClerks : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string tmux = terminal_pane::find_tmux();
        if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
        pane_ = std::make_unique<terminal_pane>(tmux, co_.dir());
        check_ = co_.dir() / "idle_check.txt";
    }
    std::vector<std::string> environment() const {
        std::vector<std::string> env = co_.environment();
        env.push_back("VESTRA_IDLE_CHECK=" + check_.string());
        return env;
    }
    // The second clerk's run of script: its exit status, -1 when it has not
    // ended within seconds (it is then killed).
    int second_clerk(const std::string& script, int seconds) const {
        return run_second_clerk({VESTRAP_BIN, "vstr_porecp"}, environment(), co_.dir(), script, seconds);
    }
    grn_company co_;
    std::unique_ptr<terminal_pane> pane_;
    std::filesystem::path check_;
};

}  // namespace

// Without deferred updates the receipt is held by its reservation and the
// order by its lock, not by the company's writes: the second clerk's F6
// and the save of its number come at once, and the first clerk's line is
// received as it would be alone.
TEST_F(GoodsReceiptClerks, ASecondClerkTakesANumberWhileTheFirstIsOnTheLines) {
    co_.printed_order("000125", {{10, 0}});
    receive_order_125(*pane_, environment());
    if (HasFatalFailure()) return;

    // The number and its reservation saved, then given back; the number
    // taken stays taken.
    EXPECT_EQ(second_clerk("F6\nF9\nF1\nF1\n", 8), 0)
        << read_file(co_.dir() / "second_transcript.txt") << read_file(co_.dir() / "second_stderr.txt");
    EXPECT_NE(read_file(co_.dir() / "second_transcript.txt").find("00043"), std::string::npos)
        << read_file(co_.dir() / "second_transcript.txt");
    EXPECT_EQ(co_.key("POLASTREC"), "00043");
    // The first clerk's number was not given twice meanwhile.
    EXPECT_EQ(second_clerk("F6\nF1\nF1\n", 8), 0) << read_file(co_.dir() / "second_transcript.txt");
    EXPECT_NE(read_file(co_.dir() / "second_transcript.txt").find("00044"), std::string::npos)
        << read_file(co_.dir() / "second_transcript.txt");

    receive_six_and_leave(*pane_, co_);
    EXPECT_EQ(read_file(check_), "") << "a clerk's wait held the company's writes";
}
