// Sales order entry at a clerk's terminal: the real vestrad bundle in a
// tmux pane, keys as a clerk presses them.
#include <gtest/gtest.h>

#include <memory>

#include "platform/base/build_paths.h"
#include "sales/order_entry/order_entry_test_support.h"

namespace {

class OrderEntryTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string tmux = terminal_pane::find_tmux();
        if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
        pane_ = std::make_unique<terminal_pane>(tmux, co_.dir());
        co_.add_customer({"C001", "SMITH", "", -2, 0, "1 High Street"});
        co_.add_customer({"C002", "JONES"});
    }
    bool start() const { return pane_->start(co_.environment(), {VESTRAD_BIN, "vstr_opord", ""}); }
    // From the header form of a new order: the customer, then both groups
    // of the header details up to the second group's fields.
    void header_forms() const {
        ASSERT_TRUE(pane_->wait_for("Customer")) << pane_->screen();
        pane_->keys({"Tab", "Tab", "Tab", "Tab"});
        pane_->type("C001");
        pane_->keys({"F9"});
        ASSERT_TRUE(pane_->wait_for("Deliver to")) << pane_->screen();
        ASSERT_TRUE(pane_->wait_for("1 High Street")) << pane_->screen();
        pane_->keys({"F9"});
        ASSERT_TRUE(pane_->wait_for("Territory")) << pane_->screen();
    }

    opord_company co_;
    std::unique_ptr<terminal_pane> pane_;
};

}  // namespace

TEST_F(OrderEntryTerminal, AClerkEntersANewOrderAndLeaves) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->keys({"F6"});
    ASSERT_TRUE(pane_->wait_for("000043")) << pane_->screen();
    header_forms();
    pane_->keys({"F9"});
    // The order's line array, left at once with F1: an order of no lines
    // is not kept, and the clerk is told so.
    ASSERT_TRUE(pane_->wait_for("Line Wh Product")) << pane_->screen();
    ASSERT_TRUE(pane_->wait_for("F1 Leave  F9 Accept")) << pane_->screen();
    pane_->keys({"F1"});
    ASSERT_TRUE(pane_->wait_for("Order 000043 has no lines and is not kept")) << pane_->screen();
    pane_->keys({"Enter"});
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
    EXPECT_FALSE(co_.order("000043"));
    EXPECT_EQ(co_.key("OPLASTORD"), "000043");
}

TEST_F(OrderEntryTerminal, NumberTakenWhileTheHeaderWasEnteredIsNotOverwritten) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->type("A500");
    pane_->keys({"F9"});
    header_forms();
    // Another user saves the same number first.
    co_.add_order("A500", '5', "C002");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("has just been taken")) << pane_->screen();
    pane_->keys({"Enter"});
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
    const auto h = co_.order("A500");
    ASSERT_TRUE(h);
    EXPECT_EQ(row_text(h->customer), "C002");
}
