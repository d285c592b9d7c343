// Goods receipt at a clerk's terminal: the real vestrap bundle in a tmux
// pane, keys as a clerk presses them, and a second clerk (scripted) asking
// for the order the first one is receiving; goods sent back and their
// debit note posted.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "platform/base/build_paths.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "purchasing/goods_receipt/receipt_pane_test_support.h"
#include "purchasing/goods_receipt/receipt_test_support.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/catalogue_test_support.h"
#include "tables/purchasing_order_locations.h"

namespace {

class GoodsReceiptTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string tmux = terminal_pane::find_tmux();
        if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
        pane_ = std::make_unique<terminal_pane>(tmux, co_.dir());
    }
    void receive_order_125() { ::receive_order_125(*pane_, co_.environment()); }
    grn_company co_;
    std::unique_ptr<terminal_pane> pane_;
};

}  // namespace

TEST_F(GoodsReceiptTerminal, AClerkReceivesALineWhileAnotherFindsTheOrderInUse) {
    // Line by line, so that the second clerk's receipt can be written meanwhile.
    co_.install({"DA0651", "DA0526"});
    co_.printed_order("000125", {{10, 0}});
    receive_order_125();
    if (HasFatalFailure()) return;

    // The first clerk is on the order's line: a second one is refused it.
    const poord_result other = co_.receipt(header_script("000125") + "F1\nF1\nF1\n", "other");
    EXPECT_EQ(other.status, 0) << other.transcript << other.err;
    EXPECT_NE(other.transcript.find("Order 000125 is in use by another user"), std::string::npos)
        << other.transcript;

    receive_six_and_leave(*pane_, co_);
}

TEST_F(GoodsReceiptTerminal, AClerkSendsGoodsBackAndPostsTheirDebitNote) {
    ASSERT_TRUE(debit_notes_company(co_));
    send_two_back(*pane_, co_.environment());
    if (HasFatalFailure()) return;
    pane_->keys({"F10"});
    ASSERT_TRUE(pane_->wait_for("F9 Raise a debit note")) << pane_->screen();
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F6 Next batch")) << pane_->screen();
    // The debit notes have the screen to themselves.
    EXPECT_EQ(pane_->screen().find("Outstanding"), std::string::npos) << pane_->screen();
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F11 VAT")) << pane_->screen();
    post_debit_note_and_leave(*pane_);
    if (HasFatalFailure()) return;
    EXPECT_EQ(co_.key("POLASTDBN"), "0043");
    EXPECT_EQ(co_.key("PODEBBATCH"), "0008");
}

TEST_F(GoodsReceiptTerminal, AClerkSplitsAReceiptOverTwoDeliveryLocations) {
    co_.install({"DA0361", "DA0526"});
    co_.printed_order("000125", {{10, 0}});
    co_.stock("P1", 0, 10);
    two_delivery_locations();
    receive_order_125();
    if (HasFatalFailure()) return;
    pane_->type("4");
    pane_->keys({"F9"});
    // The split: both places on one page, with what each has outstanding.
    ASSERT_TRUE(pane_->wait_for("DEPOT-B")) << pane_->screen();
    const std::string split = pane_->screen();
    EXPECT_NE(split.find("DEPOT-A"), std::string::npos) << split;
    EXPECT_NE(split.find("Outstanding"), std::string::npos) << split;
    // The receipt's own rows stand aside meanwhile.
    EXPECT_EQ(split.find("M Return S"), std::string::npos) << split;
    EXPECT_NE(split.find("REQ1"), std::string::npos) << split;
    pane_->type("3");
    pane_->keys({"Tab"});
    pane_->type("1");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("Split the receipt over the locations")) << pane_->screen();
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F1 End receipt")) << pane_->screen();
    pane_->keys({"F1"});
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
    EXPECT_EQ(+co_.lines("000125").at(0).qty_received, 4);
    const int h = dbi_open("po/polocros.m", 0, 0, 0);
    ASSERT_GE(h, 0);
    polocros_row row{};
    char key[24] = "P000125       1";
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row), 0);
    EXPECT_EQ(+row.received_qty, 3);
    std::snprintf(key, sizeof key, "%s", "RREQ1         1");
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row), 0);
    EXPECT_EQ(+row.received_qty, 1);
    dbi_close(h, 0);
}

// At 80 columns each figure of a line stands under its heading: the long
// description stops short of the quantity first ordered, and a line
// closed short shows its status under the status column, not under the
// returned quantity.
TEST_F(GoodsReceiptTerminal, ALinesTextsAndStatusStandInTheirColumns) {
    co_.printed_order("000125", {{10, 0}, {2, 0}});
    {
        const int h = FileOpen(47, 1);
        char key[24] = "000125       1";
        podet_row line{};
        ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &line, sizeof line), 0);
        field_set(line.long_description, "Hexagon bolt M10 x 40, zinc plated, box");
        ASSERT_GE(ARewrite(h, &line, sizeof line, 0), 0);
    }
    receive_order_125();
    if (HasFatalFailure()) return;
    // Line 1 as it stands: its long text and its first-ordered 10 apart.
    const auto row_with = [](const std::string& screen, const std::string& part) {
        const size_t at = screen.find(part);
        if (at == std::string::npos) return std::string();
        const size_t from = screen.rfind('\n', at) + 1;
        return screen.substr(from, screen.find('\n', at) - from);
    };
    const std::string text_row = row_with(pane_->screen(), "Hexagon bolt");
    ASSERT_FALSE(text_row.empty()) << pane_->screen();
    const size_t ordered = text_row.rfind("10");
    ASSERT_NE(ordered, std::string::npos) << text_row;
    EXPECT_EQ(text_row[ordered - 1], ' ') << text_row;
    EXPECT_EQ(text_row.find("zinc plated, box"), std::string::npos) << "cut at its field\n" << text_row;
    // Both lines closed short: 6 of 10 and nothing of the second.
    pane_->type("6");
    pane_->keys({"Tab"});
    pane_->type("n");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F9 Accept")) << pane_->screen();
    pane_->keys({"Tab"});
    pane_->type("n");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F1 End receipt")) << pane_->screen();
    const std::string screen = pane_->screen();
    const std::string heading = row_with(screen, "Outstanding");
    const std::string first = row_with(screen, "1    01");
    ASSERT_FALSE(heading.empty()) << screen;
    ASSERT_FALSE(first.empty()) << screen;
    const size_t status = first.find_last_not_of(' ');
    ASSERT_NE(status, std::string::npos) << first;
    EXPECT_EQ(first[status], 'R') << first;
    ASSERT_LT(status, heading.size()) << heading << "\n" << first;
    EXPECT_EQ(heading[status], 'S') << heading << "\n" << first;
    EXPECT_EQ(heading.find("Returned"), std::string::npos) << heading;
    pane_->keys({"F1"});
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
}
