// The family free-stock enquiry at a real terminal: the bundle runs in a
// tmux pane of 80 by 24 and gets the keys a clerk would press.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/screen/test_programs.h"
#include "sales/family_stock/family_stock_test_support.h"

namespace {

class FamilyStockTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string tmux = terminal_pane::find_tmux();
        if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
        pane_ = std::make_unique<terminal_pane>(tmux, co_.dir());
        co_.sizes(2);
        co_.add('C', "RED", "0001", "Red");
        co_.add('C', "BLU", "0002", "Blue");
        co_.stock("01", "DRESS1", 0, 0, "Dress");
        co_.stock("01", "DRESS1001RED", 5, 7);
        co_.stock("01", "DRESS1002BLU", 4, 0);
    }
    bool start(const std::string& parameter) {
        return pane_->start(co_.environment(), {sizcol_bundle_path(), "vstr_opfmenq", parameter});
    }

    family_company co_;
    std::unique_ptr<terminal_pane> pane_;
};

TEST_F(FamilyStockTerminal, AClerkNamesAFamilyAndFindsAColourInItsGrid) {
    ASSERT_TRUE(start(""));
    ASSERT_TRUE(pane_->wait_for("Free stock of a product family")) << pane_->screen();
    pane_->type("01");
    pane_->keys({"Tab"});
    pane_->type("DRESS1");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("Free quantities for product family : 01DRESS1")) << pane_->screen();
    EXPECT_NE(pane_->screen().find("-2.00"), std::string::npos) << pane_->screen();
    EXPECT_NE(pane_->screen().find("4.00"), std::string::npos) << pane_->screen();
    pane_->keys({"F2"});
    ASSERT_TRUE(pane_->wait_for("F9 Find")) << pane_->screen();
    pane_->type("Pink");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("No colour \"Pink\" in this family")) << pane_->screen();
    pane_->keys({"Enter"});
    ASSERT_TRUE(pane_->wait_for("F2 Find a colour")) << pane_->screen();
    pane_->keys({"F1"});
    ASSERT_TRUE(pane_->wait_for("F2 Choose a family")) << pane_->screen();
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
}

TEST_F(FamilyStockTerminal, AFamilyGivenAsItsStockKeyIsShownAtOnce) {
    ASSERT_TRUE(start("01DRESS1"));
    ASSERT_TRUE(pane_->wait_for("Free quantities for product family : 01DRESS1")) << pane_->screen();
    EXPECT_NE(pane_->screen().find("Blue"), std::string::npos) << pane_->screen();
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
}

}  // namespace
