// Two clerks at purchase order entry at once: while one clerk stands on
// his order's header screens, a second enters and saves an order of his
// own at once; a clerk killed there leaves his order whole.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/build_paths.h"
#include "platform/screen/test_programs.h"
#include "purchasing/order_entry/po_entry_test_support.h"

namespace {

class PoEntryClerks : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string tmux = terminal_pane::find_tmux();
        if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
        pane_ = std::make_unique<terminal_pane>(tmux, co_.dir());
        check_ = co_.dir() / "idle_check.txt";
        co_.add_supplier("S001", "ACME", "1 Mill Lane");
        co_.set_key("POMAXVAL", "100000");
    }
    std::vector<std::string> environment() const {
        std::vector<std::string> env = co_.environment();
        env.push_back("VESTRA_IDLE_CHECK=" + check_.string());
        return env;
    }
    // A second clerk enters a new order for S001 (the next number), saves
    // its header, leaves its lines and holds it: the exit status, -1 when
    // it has not ended within seconds.
    int second_clerk_saves_an_order(int seconds) const {
        return run_second_clerk({VESTRAP_BIN, "vstr_poord", "-"}, environment(), co_.dir(),
                                "F6\nTAB\nTAB\n=S001\nF9\nF9\nF9\nF1\nF1\nF1\n", seconds);
    }
    // The first clerk opens order 000801, gives it the required date
    // 22/01/24, lets every line take it (POCHNGREQD GLOBAL) and stands on
    // the address entry.
    void new_required_date_for_the_lines() const {
    ASSERT_TRUE(pane_->start(environment(), {VESTRAP_BIN, "vstr_poord", "-"}));
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->type("000801");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("Required")) << pane_->screen();
    pane_->keys({"Tab"});
    pane_->type("22/01/24");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("every line the new date")) << pane_->screen();
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F4 Delivery address")) << pane_->screen();
    }
    std::string second_said() const {
        return read_file(co_.dir() / "second_transcript.txt") + read_file(co_.dir() / "second_stderr.txt");
    }
    poord_company co_;
    std::unique_ptr<terminal_pane> pane_;
    std::filesystem::path check_;
};

}  // namespace

// The lines take the header's new required date with the header's save:
// while the first clerk goes on through the address and the order details
// after his answer, nothing of his is written, and the second clerk's
// order is saved at once.
TEST_F(PoEntryClerks, ASecondClerkSavesWhileTheFirstChangesTheRequiredDate) {
    co_.set_key("POCHNGREQD", "GLOBAL");
    co_.add_order("000801", "S001", ' ', ' ', "20/01/24");
    co_.add_line("000801", 1, 1, 1, "20/01/24");
    co_.add_line("000801", 2, 1, 1, "25/01/24");
    new_required_date_for_the_lines();
    if (HasFatalFailure()) return;

    EXPECT_EQ(second_clerk_saves_an_order(8), 0) << second_said();
    EXPECT_TRUE(co_.order("000124")) << second_said();

    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("Memo 1")) << pane_->screen();
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F1 Leave lines")) << pane_->screen();
    pane_->keys({"F1"});
    ASSERT_TRUE(pane_->wait_for("F1 Hold")) << pane_->screen();
    pane_->keys({"F1"});
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
    const auto lines = co_.lines("000801");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(row_text(lines[0].date_required), "22/01/24");
    EXPECT_EQ(row_text(lines[1].date_required), "22/01/24");
    EXPECT_EQ(row_text(co_.order("000801")->required_date), "22/01/24");
    EXPECT_EQ(read_file(check_), "") << "a clerk's wait held the company's writes";
}

// A clerk killed on the header after his answer leaves the order and its
// lines as they were: the header's date and the lines' go together.
TEST_F(PoEntryClerks, AClerkKilledAfterTheRequiredDateLeavesTheOrderAsItWas) {
    co_.set_key("POCHNGREQD", "GLOBAL");
    co_.add_order("000801", "S001", ' ', ' ', "20/01/24");
    co_.add_line("000801", 1, 1, 1, "20/01/24");
    new_required_date_for_the_lines();
    if (HasFatalFailure()) return;
    ASSERT_GT(pane_->program_pid(), 0);
    ASSERT_EQ(::kill(pane_->program_pid(), SIGKILL), 0);
    pane_->status();
    EXPECT_EQ(row_text(co_.lines("000801").at(0).date_required), "20/01/24");
    EXPECT_EQ(row_text(co_.order("000801")->required_date), "20/01/24");
}

// A supervisor reopens a completed order: the reopening is stored before
// its header is shown, so the second clerk's order is saved at once, and a
// supervisor killed on the header leaves the order reopened, as printed.
TEST_F(PoEntryClerks, AReopenedOrderIsStoredBeforeItsHeaderIsShown) {
    co_.add_order("000302", "S001", 'C');
    ASSERT_TRUE(pane_->start(environment(), {VESTRAP_BIN, "vstr_poord", "-", "S"}));
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->type("000302");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("Reopen")) << pane_->screen();
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("Supplier")) << pane_->screen();

    EXPECT_EQ(second_clerk_saves_an_order(8), 0) << second_said();
    EXPECT_TRUE(co_.order("000124")) << second_said();
    // The order stays the supervisor's meanwhile.
    EXPECT_EQ(run_second_clerk({VESTRAP_BIN, "vstr_poord", "-"}, environment(), co_.dir(),
                               "=000302\nF9\nENTER\nF1\n", 8),
              0)
        << second_said();
    EXPECT_NE(read_file(co_.dir() / "second_transcript.txt").find("POPUP order_locked"), std::string::npos)
        << second_said();

    ASSERT_GT(pane_->program_pid(), 0);
    ASSERT_EQ(::kill(pane_->program_pid(), SIGKILL), 0);
    pane_->status();
    const auto h = co_.order("000302");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->status[0], 'P');
    EXPECT_EQ(row_text(h->status_date), "");
}

// An order moved to a supplier of another currency takes its lines into
// that currency with its header, in one step: the first clerk on its line
// list holds no write, and killed there leaves header and lines in the
// one currency.
TEST_F(PoEntryClerks, AClerkKilledOnTheLinesAfterACurrencyChangeLeavesHeaderAndLinesAgreed) {
    co_.add_supplier("U001", "YANKEE", "5 Main Street", "USD");
    co_.add_order("000900", "S001");
    co_.add_line("000900", 1, 2, 10);
    ASSERT_TRUE(pane_->start(environment(), {VESTRAP_BIN, "vstr_poord", "-"}));
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->type("000900");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("Supplier")) << pane_->screen();
    pane_->keys({"Tab", "Tab"});
    pane_->type("U001");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("5 Main Street")) << pane_->screen();
    ASSERT_TRUE(pane_->wait_for("F4 Delivery address")) << pane_->screen();
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("Memo 1")) << pane_->screen();
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F1 Leave lines")) << pane_->screen();

    EXPECT_EQ(second_clerk_saves_an_order(8), 0) << second_said();
    EXPECT_TRUE(co_.order("000124")) << second_said();

    ASSERT_GT(pane_->program_pid(), 0);
    ASSERT_EQ(::kill(pane_->program_pid(), SIGKILL), 0);
    pane_->status();
    const auto h = co_.order("000900");
    ASSERT_TRUE(h);
    EXPECT_EQ(row_text(h->currency_code), "USD");
    ASSERT_EQ(co_.lines("000900").size(), 1u);
    // Cost 10 in pounds is 8 dollars.
    EXPECT_DOUBLE_EQ(co_.lines("000900")[0].tran_exp_fcost, 8);
    EXPECT_DOUBLE_EQ(co_.lines("000900")[0].tran_exp_cost, 10);
}
