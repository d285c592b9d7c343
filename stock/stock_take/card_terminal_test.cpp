// The card programs at a real terminal: the bundle runs in a tmux pane of
// 80 by 24 and gets the keys a clerk would press: a new card on the next
// number, chosen by ranges and printed at once in bin order; then the
// print run on its own screen reprints it with a refreeze.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/base/dates.h"
#include "platform/screen/test_programs.h"
#include "stock/stock_take/stock_take_test_support.h"

namespace {

// Runs the two card programs in a tmux pane on a company made for the test. Each test seeds stock,
// starts one program, and sends keys, waiting for a known text before steps that depend on a new
// screen. It then checks the exit status and reads header and lines back from the company, so both
// the screen and the stored result are proved.
class CardTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string tmux = terminal_pane::find_tmux();
        // Skipping in SetUp also skips the test body, so the null pane_ is not dereferenced.
        if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
        pane_ = std::make_unique<terminal_pane>(tmux, co_.dir());
    }
    take_company co_;
    // Declared after co_, so it is destroyed first, while the company still exists.
    std::unique_ptr<terminal_pane> pane_;
};

TEST_F(CardTerminal, AClerkMakesAndPrintsACard) {
    // Bin order is the reverse of product order here: A2 lies in B1 and A1 in B2, so A2 as first
    // line proves the sort.
    co_.product("A1", "B2", 5);
    co_.product("A2", "B1", 3);
    ASSERT_TRUE(pane_->start(co_.environment(), {stkcr_bundle_path(), "st_take_card_maint"}));
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->keys({"F6"});
    ASSERT_TRUE(pane_->wait_for("F8 Ranges")) << pane_->screen();
    pane_->keys({"F2"});
    ASSERT_TRUE(pane_->wait_for("North")) << pane_->screen();
    pane_->keys({"F9"});
    pane_->keys({"Tab"});
    pane_->type("Counted on Monday");
    pane_->keys({"F8"});
    ASSERT_TRUE(pane_->wait_for("Ranges of the products of the card")) << pane_->screen();
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("Not generated yet")) << pane_->screen();
    pane_->keys({"F10"});
    ASSERT_TRUE(pane_->wait_for("F7 in bin order")) << pane_->screen();
    pane_->keys({"F7"});
    ASSERT_TRUE(pane_->wait_for("Generated (printed)")) << pane_->screen();
    EXPECT_NE(pane_->screen().find("Counted on Monday"), std::string::npos) << pane_->screen();
    pane_->keys({"F1"});
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
    const auto h = co_.header("C00001");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->card_type[0], 'n');
    // The plus passes a value, since the macro takes its arguments by reference.
    EXPECT_EQ(+h->last_print_date, datchk("15/01/24"));
    ASSERT_EQ(co_.lines("C00001").size(), 2u);
    EXPECT_EQ(line_product(co_.lines("C00001")[0]), "A2");
    EXPECT_NE(newest_spool(co_).find("Stock-take card C00001"), std::string::npos);
}

TEST_F(CardTerminal, APrintRunReprintsWithARefreeze) {
    co_.product("A1", "B2", 5);
    // The preset print date must survive: the refreeze may change only the freeze date.
    co_.card("C00001", 'n', [](sttakeh_row& h) { h.last_print_date = 80000; });
    co_.selection("C00001", 1, "A1", 'N');
    ASSERT_TRUE(pane_->start(co_.environment(), {stkcr_bundle_path(), "st_take_card_print"}));
    ASSERT_TRUE(pane_->wait_for("F9 Run")) << pane_->screen();
    pane_->type("1");
    pane_->keys({"Tab", "Tab"});
    pane_->type("b");
    pane_->keys({"Tab"});
    pane_->type("n");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F8 Refreeze")) << pane_->screen();
    pane_->keys({"F8"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
    const auto h = co_.header("C00001");
    EXPECT_EQ(+h->last_print_date, 80000);
    EXPECT_EQ(+h->freeze_date, datchk("15/01/24"));
    // An ASSERT, because the next check indexes the first line.
    ASSERT_EQ(co_.lines("C00001").size(), 1u);
    EXPECT_EQ(+co_.lines("C00001")[0].frozen_qty, 5);
}

}  // namespace
