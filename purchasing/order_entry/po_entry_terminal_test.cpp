// Purchase order entry at a clerk's terminal: the real vestrap bundle in a
// tmux pane, keys as a clerk presses them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/tax/ec_trade/ec_records.h"
#include "platform/base/build_paths.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "purchasing/order_entry/po_entry_test_support.h"

namespace {

class PoEntryTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string tmux = terminal_pane::find_tmux();
        if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
        pane_ = std::make_unique<terminal_pane>(tmux, co_.dir());
        co_.add_supplier("S001", "ACME", "1 Mill Lane");
        co_.add_supplier("S002", "OTHER", "2 Quay Road");
    }
    bool start() const { return pane_->start(co_.environment(), {VESTRAP_BIN, "vstr_poord", "-"}); }
    // From the main header of a new order: the supplier, the address entry
    // and the extra header accepted.
    void header_screens() const {
        ASSERT_TRUE(pane_->wait_for("Supplier")) << pane_->screen();
        pane_->keys({"Tab", "Tab"});
        pane_->type("S001");
        pane_->keys({"F9"});
        ASSERT_TRUE(pane_->wait_for("1 Mill Lane")) << pane_->screen();
        ASSERT_TRUE(pane_->wait_for("F4 Delivery address")) << pane_->screen();
        pane_->keys({"F9"});
        ASSERT_TRUE(pane_->wait_for("Memo 1")) << pane_->screen();
    }

    poord_company co_;
    std::unique_ptr<terminal_pane> pane_;
};

// The state of the order's EC row, or "none" when it has no row.
std::string ec_row_state(const char* number) {
    const int h = FileOpen(ec_kind_file(EC_PO_HEADER), 1);
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", number);
    poheade_row row{};
    const bool found = h >= 0 && ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    if (h >= 0) FileClose(ec_kind_file(EC_PO_HEADER), 1);
    return found ? std::string(rtrim(field_text(row.our_state))) : "none";
}

}  // namespace

TEST_F(PoEntryTerminal, AClerkEntersANewOrderAndHoldsIt) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->keys({"F6"});
    ASSERT_TRUE(pane_->wait_for("000124")) << pane_->screen();
    header_screens();
    pane_->keys({"F9"});
    // The line list: F1 leaves it for the finish.
    ASSERT_TRUE(pane_->wait_for("F1 Leave lines")) << pane_->screen();
    pane_->keys({"F1"});
    ASSERT_TRUE(pane_->wait_for("F1 Hold  F9 Release")) << pane_->screen();
    pane_->keys({"F1"});
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
    const auto h = co_.order("000124");
    ASSERT_TRUE(h);
    EXPECT_EQ(row_text(h->supplier_no), "S001");
    EXPECT_EQ(h->hold[0], 'H');
}

TEST_F(PoEntryTerminal, NumberTakenWhileTheHeaderWasEnteredIsNotOverwritten) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->type("777");
    pane_->keys({"F9"});
    header_screens();
    // Another user saves the same number first.
    co_.add_order("777", "S002");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("has just been used")) << pane_->screen();
    pane_->keys({"Enter"});
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
    const auto h = co_.order("777");
    ASSERT_TRUE(h);
    EXPECT_EQ(row_text(h->supplier_no), "S002");
}

// With EC trade, accepting the header of a new order writes its default EC
// row at once. When the number then proves taken by another user, the row
// this clerk made goes with his order; a row the other user's order had
// before this clerk accepted stays with that order.
TEST_F(PoEntryTerminal, TheEcRowOfANumberTakenMeanwhileGoesWithTheOrderNotWritten) {
    co_.set_key("PL_INSTAL", "YES");
    co_.set_key("ECSTATE", "GB");
    ASSERT_TRUE(start());
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->type("777");
    pane_->keys({"F9"});
    header_screens();
    EXPECT_EQ(ec_row_state("777"), "GB") << "the default row, written on accepting the header";
    co_.add_order("777", "S002");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("has just been used")) << pane_->screen();
    pane_->keys({"Enter"});
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    EXPECT_EQ(ec_row_state("777"), "none");

    pane_->type("778");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("Supplier")) << pane_->screen();
    pane_->keys({"Tab", "Tab"});
    pane_->type("S001");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F4 Delivery address")) << pane_->screen();
    // The other user's order and its EC row are there before this clerk
    // accepts the address page.
    co_.add_order("778", "S002");
    {
        const int h = FileOpen(ec_kind_file(EC_PO_HEADER), 1);
        ASSERT_GE(h, 0);
        poheade_row row{};
        field_set(row.order_no, "778");
        field_set(row.our_state, "DE");
        ASSERT_GE(AWrite(h, &row, sizeof row, 1), 0);
        FileClose(ec_kind_file(EC_PO_HEADER), 1);
    }
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("Memo 1")) << pane_->screen();
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("has just been used")) << pane_->screen();
    pane_->keys({"Enter"});
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
    EXPECT_EQ(ec_row_state("778"), "DE");
    EXPECT_EQ(row_text(co_.order("778")->supplier_no), "S002");
}

TEST_F(PoEntryTerminal, AnOrderOpenAtOneTerminalIsRefusedAtAnother) {
    co_.add_order("000200", "S001");
    ASSERT_TRUE(start());
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->type("000200");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F5 Delete")) << pane_->screen();
    // A second clerk, scripted, asks for the same order.
    const poord_result other = co_.run("=000200\nF9\nENTER\nF1\n", "", "other");
    EXPECT_EQ(other.status, 0) << other.transcript;
    EXPECT_NE(other.transcript.find("POPUP order_locked (\"000200\")"), std::string::npos) << other.transcript;
    // Back at the number the first clerk lets it go.
    pane_->keys({"F1"});
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    const poord_result after = co_.run("=000200\nF9\nF1\nF1\n", "", "after");
    EXPECT_EQ(after.transcript.find("order_locked"), std::string::npos) << after.transcript;
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
}

// Each page shows its own fields only: the details page leaves nothing of
// the line list behind and no label of a feature that is off, the line
// list has its column headings, and the print's options stand on a screen
// of their own.
TEST_F(PoEntryTerminal, EachPageShowsOnlyWhatItHolds) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->keys({"F6"});
    ASSERT_TRUE(pane_->wait_for("000124")) << pane_->screen();
    header_screens();
    const std::string details = pane_->screen();
    for (const char* stray : {"ICMS", "Transit", "Delivery state", "Requisition", "Order total", "MRP", "Contract"})
        EXPECT_EQ(details.find(stray), std::string::npos) << stray << "\n" << details;
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F1 Leave lines")) << pane_->screen();
    const std::string lines = pane_->screen();
    for (const char* heading : {"Quantity", "Unit", "Value", "Description", "Order total"})
        EXPECT_NE(lines.find(heading), std::string::npos) << heading << "\n" << lines;
    EXPECT_EQ(lines.find("Memo 1"), std::string::npos) << lines;
    pane_->keys({"F1"});
    ASSERT_TRUE(pane_->wait_for("F10 Release and print")) << pane_->screen();
    pane_->keys({"F10"});
    ASSERT_TRUE(pane_->wait_for("Technical pages")) << pane_->screen();
    const std::string options = pane_->screen();
    EXPECT_NE(options.find("Print purchase orders"), std::string::npos) << options;
    for (const char* stray : {"Supplier from", "Order date from", "Order total", "Order number", "Dales", "1 Mill Lane"})
        EXPECT_EQ(options.find(stray), std::string::npos) << stray << "\n" << options;
    pane_->keys({"F1"});
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
}

// The line details of a product line at 80 by 24: every label of its
// quantities stands whole beside its value, none written over by another.
TEST_F(PoEntryTerminal, TheLineDetailsShowEveryQuantityLabelWhole) {
    co_.set_key("ST_INSTAL", "YES");
    co_.add_stock("01", "P1", "");
    ASSERT_TRUE(start());
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->keys({"F6"});
    ASSERT_TRUE(pane_->wait_for("000124")) << pane_->screen();
    header_screens();
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F1 Leave lines")) << pane_->screen();
    pane_->type("01");
    pane_->keys({"Enter"});
    pane_->type("P1");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("First ordered")) << pane_->screen();
    const std::string screen = pane_->screen();
    for (const char* label : {"First ordered", "In stock units", "Free", "On order", "Back order", "List price"})
        EXPECT_NE(screen.find(label), std::string::npos) << label << "\n" << screen;
}
