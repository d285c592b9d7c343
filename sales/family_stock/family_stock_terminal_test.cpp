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

// Eight sizes do not fit 80 columns: the grid shows the first five under
// headings that are whole, says so on its key line, and F3 brings the
// other three; F9 leaves nothing.
TEST_F(FamilyStockTerminal, AGridOfMoreSizesThanTheScreenPagesThemSideways) {
    for (int m = 3; m <= 8; ++m) {
        const std::string n = std::to_string(m);
        co_.add('S', ("00" + n).c_str(), ("000" + n).c_str(), ("Size " + n).c_str());
    }
    co_.stock("01", "COAT01", 0, 0, "Coat");
    for (int m = 1; m <= 8; ++m) co_.stock("01", ("COAT0100" + std::to_string(m) + "RED").c_str(), m, 0);
    ASSERT_TRUE(start("01COAT01"));
    ASSERT_TRUE(pane_->wait_for("Sizes 1 to 5 of 8")) << pane_->screen();
    std::string screen = pane_->screen();
    EXPECT_NE(screen.find("F3 Next sizes  F4 Previous sizes"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Size 5"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Size 6"), std::string::npos) << screen;
    EXPECT_NE(screen.find("5.00"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("F9/Enter Choose"), std::string::npos) << screen;
    pane_->keys({"F3"});
    ASSERT_TRUE(pane_->wait_for("Sizes 6 to 8 of 8")) << pane_->screen();
    screen = pane_->screen();
    for (const char* text : {"Size 6", "Size 7", "Size 8", "6.00", "8.00"})
        EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
    pane_->keys({"F9"});
    pane_->keys({"F4"});
    ASSERT_TRUE(pane_->wait_for("Sizes 1 to 5 of 8")) << pane_->screen();
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
}

}  // namespace
