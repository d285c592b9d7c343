// Two clerks at once at card maintenance: while one clerk stands on a new
// card, before and after choosing its products, a second clerk makes a
// card of his own at once, and no program waits for its clerk with the
// company's writes held. The first clerk's program then ends as a power
// cut would end it, and leaves his card as far as he had chosen it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/strings.h"
#include "platform/screen/test_programs.h"
#include "stock/stock_take/take_backend_test.h"

namespace {

class CardClerks : public TakeBackendTest {
protected:
    void SetUp() override {
        TakeBackendTest::SetUp();
        if (IsSkipped()) return;
        tmux_ = terminal_pane::find_tmux();
        if (tmux_.empty()) GTEST_SKIP() << "tmux is not installed";
        check_ = company().dir() / "idle_check.txt";
    }
    std::vector<std::string> environment() {
        std::vector<std::string> env = company().environment();
        env.push_back("VESTRA_IDLE_CHECK=" + check_.string());
        return env;
    }
    // A second clerk makes the next card of warehouse 01 by its ranges:
    // his exit status, -1 when he has not ended within the time.
    int second_clerk() {
        return run_second_clerk({stkcr_bundle_path(), "st_take_card_maint"}, environment(), company().dir(),
                                "F6\n=01\nF8\nF9\nF1\nF1\n", 10);
    }
    std::string second_output() {
        return read_file(company().dir() / "second_transcript.txt") + read_file(company().dir() / "second_stderr.txt");
    }
    std::string tmux_;
    std::filesystem::path check_;
};

// A new card is written with its first choice of products, which is
// committed as made: the second clerk's cards come at once both while the
// first card is only numbered and once its ranges are chosen, and the
// killed first clerk leaves his card with its ranges.
TEST_P(CardClerks, ASecondClerkMakesACardWhileTheFirstIsOnHis) {
    take_company& co = company();
    co.product("A1", "B1", 5);
    terminal_pane pane(tmux_, co.dir());
    ASSERT_TRUE(pane.start(environment(), {stkcr_bundle_path(), "st_take_card_maint"}));
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.keys({"F6"});
    ASSERT_TRUE(pane.wait_for("F8 Ranges")) << pane.screen();

    EXPECT_EQ(second_clerk(), 0) << second_output();
    EXPECT_TRUE(co.header("C00002").has_value()) << second_output();
    EXPECT_FALSE(co.header("C00001").has_value()) << "a card nobody has chosen for is on file";

    pane.type("01");
    pane.keys({"F8"});
    ASSERT_TRUE(pane.wait_for("Ranges of the products of the card")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Not generated yet")) << pane.screen();
    EXPECT_EQ(second_clerk(), 0) << second_output();
    EXPECT_TRUE(co.header("C00003").has_value()) << second_output();

    const int pid = pane.program_pid();
    ASSERT_GT(pid, 0) << pane.screen();
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i) ::usleep(50000);
    const auto h = co.header("C00001");
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->card_type[0], 'N');
    EXPECT_EQ(std::string(rtrim(field_text(h->warehouse))), "01");
    EXPECT_EQ(read_file(check_), "") << "a clerk's wait held the company's writes";
}

INSTANTIATE_TEST_SUITE_P(Backends, CardClerks, ::testing::Values("sqlite", "pg"), take_backend_name);

}  // namespace
