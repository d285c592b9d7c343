// Two clerks receiving goods at once: while one clerk's receipt stands on
// its line screen, a second clerk takes the next number and saves at
// once, and no program waits for its clerk with the company's writes held.
#include <gtest/gtest.h>

#include <signal.h>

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
    void four_split_to_their_serial_numbers();
    void at_the_stock_roll_of_125();
    void second_clerk_receives_126_with_its_roll();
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

// Orders 000125 of P1 and 000126 of P2 printed; the first clerk receives
// 000125 and stands in its line's stock roll (F8).
void GoodsReceiptClerks::at_the_stock_roll_of_125() {
    co_.printed_order("000125", {{10, 0}});
    co_.stock("P2", 0, 10);
    co_.printed_order("000126", {{10, 0}}, "P2");
    receive_order_125(*pane_, environment());
    if (HasFatalFailure()) return;
    pane_->keys({"F8"});
    ASSERT_TRUE(pane_->wait_for("End of stock roll")) << pane_->screen();
}

// The second clerk looks at P2's stock roll and receives four of 000126,
// within the time a clerk alone would take.
void GoodsReceiptClerks::second_clerk_receives_126_with_its_roll() {
    EXPECT_EQ(second_clerk(header_script("000126") + "F8\nF1\n=4\nENTER\nF9\nF1\nF1\n", 8), 0)
        << read_file(co_.dir() / "second_transcript.txt") << read_file(co_.dir() / "second_stderr.txt");
    EXPECT_EQ(+co_.lines("000126").at(0).qty_received, 4) << read_file(co_.dir() / "second_transcript.txt");
}

// The stock roll of the line's product (F8) writes its work rows apart
// from the receipt: once the first clerk is back on his line, a second
// clerk's own roll and receipt of another order are stored at once, and
// the first clerk's line is received as it would be alone.
TEST_F(GoodsReceiptClerks, ASecondClerkReceivesWhileTheFirstIsBackFromTheStockRoll) {
    at_the_stock_roll_of_125();
    if (HasFatalFailure()) return;
    pane_->keys({"F1"});
    ASSERT_TRUE(pane_->wait_for("F4 Back orders")) << pane_->screen();

    second_clerk_receives_126_with_its_roll();

    receive_six_and_leave(*pane_, co_);
    EXPECT_EQ(read_file(check_), "") << "a clerk's wait held the company's writes or the work store";
}

// While the first clerk reads the stock roll of his line's product, its
// work rows are stored already: the second clerk's own roll and receipt
// of another order are stored at once, and no wait of either program
// held a store for writing.
TEST_F(GoodsReceiptClerks, ASecondClerkReceivesWhileTheFirstReadsTheStockRoll) {
    at_the_stock_roll_of_125();
    if (HasFatalFailure()) return;

    second_clerk_receives_126_with_its_roll();

    pane_->keys({"F1"});
    ASSERT_TRUE(pane_->wait_for("F4 Back orders")) << pane_->screen();
    receive_six_and_leave(*pane_, co_);
    EXPECT_EQ(read_file(check_), "") << "a clerk's wait held a store for writing";
}

// Order 000125's four of serial-numbered P1 received over two delivery
// locations (three and one), the split accepted: the first clerk stands at
// the serial numbers' question.
void GoodsReceiptClerks::four_split_to_their_serial_numbers() {
    co_.install({"DA0361", "DA0526"});
    co_.printed_order("000125", {{10, 0}});
    co_.stock("P1", 0, 10, 'S');
    two_delivery_locations();
    receive_order_125(*pane_, environment());
    if (HasFatalFailure()) return;
    pane_->type("4");
    pane_->keys({"Enter", "F9"});
    ASSERT_TRUE(pane_->wait_for("DEPOT-B")) << pane_->screen();
    pane_->type("3");
    pane_->keys({"Enter"});
    pane_->type("1");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("Split the receipt over the locations as entered?")) << pane_->screen();
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("Serial numbers of")) << pane_->screen();
}

// The split over two delivery locations is accepted, and the serial
// numbers of the four are asked: the split waits to be written with the
// stock, so the second clerk's number is saved at once. The first clerk
// then receives none: nothing of the split stays.
TEST_F(GoodsReceiptClerks, ASecondClerkTakesANumberWhileTheFirstIsAskedForSerialNumbers) {
    four_split_to_their_serial_numbers();
    if (HasFatalFailure()) return;

    EXPECT_EQ(second_clerk("F6\nF9\nF1\nF1\n", 8), 0)
        << read_file(co_.dir() / "second_transcript.txt") << read_file(co_.dir() / "second_stderr.txt");
    EXPECT_EQ(co_.key("POLASTREC"), "00043");

    pane_->keys({"F1"});
    for (int i = 0; i < 4 && !pane_->wait_for("F1 End receipt"); ++i) pane_->keys({"Enter"});
    ASSERT_TRUE(pane_->wait_for("F1 End receipt")) << pane_->screen();
    pane_->keys({"F1"});
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
    EXPECT_EQ(+co_.lines("000125").at(0).qty_received, 0);
    EXPECT_TRUE(co_.layers().empty());
}

// Two of the four serial numbers typed: the clerk is asked again for the
// rest before any unit is written, so the second clerk's number is saved
// at once; the two are received when he ends the asking, and told once
// the receipt is kept.
TEST_F(GoodsReceiptClerks, ASecondClerkTakesANumberWhileTheFirstIsAskedForTheRestOfHisSerialNumbers) {
    four_split_to_their_serial_numbers();
    if (HasFatalFailure()) return;
    pane_->keys({"F8"});
    ASSERT_TRUE(pane_->wait_for("F4")) << pane_->screen();
    pane_->type("E001");
    pane_->keys({"Enter"});
    pane_->type("E002");
    pane_->keys({"F9"});
    for (int i = 0; i < 3 && !pane_->wait_for("Serial numbers of"); ++i) pane_->keys({"Enter"});
    ASSERT_TRUE(pane_->wait_for("Serial numbers of")) << pane_->screen();

    EXPECT_EQ(second_clerk("F6\nF9\nF1\nF1\n", 8), 0)
        << read_file(co_.dir() / "second_transcript.txt") << read_file(co_.dir() / "second_stderr.txt");
    EXPECT_EQ(co_.key("POLASTREC"), "00043");

    pane_->keys({"F1"});
    for (int i = 0; i < 6 && !pane_->wait_for("F1 End receipt"); ++i) pane_->keys({"Enter"});
    ASSERT_TRUE(pane_->wait_for("F1 End receipt")) << pane_->screen();
    pane_->keys({"F1"});
    ASSERT_TRUE(pane_->wait_for("F6 Next number")) << pane_->screen();
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
    EXPECT_EQ(+co_.lines("000125").at(0).qty_received, 2);
    EXPECT_EQ(co_.layers().size(), 2u);
}

// Goods sent back, and the clerk raises their debit note: while he stands
// in the batch's editor, the receipt is stored and the batch's steps are
// their own, so the second clerk's number is saved at once.
TEST_F(GoodsReceiptClerks, ASecondClerkTakesANumberWhileTheFirstEditsADebitNote) {
    ASSERT_TRUE(debit_notes_company(co_));
    send_two_back(*pane_, environment());
    if (HasFatalFailure()) return;
    pane_->keys({"F1"});
    ASSERT_TRUE(pane_->wait_for("F9 Raise a debit note")) << pane_->screen();
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F6 Next batch")) << pane_->screen();
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F11 VAT")) << pane_->screen();

    EXPECT_EQ(second_clerk("F6\nF9\nF1\nF1\n", 8), 0)
        << read_file(co_.dir() / "second_transcript.txt") << read_file(co_.dir() / "second_stderr.txt");
    EXPECT_EQ(co_.key("POLASTREC"), "00043");

    post_debit_note_and_leave(*pane_);
    if (HasFatalFailure()) return;
    EXPECT_EQ(+co_.lines("000125").at(0).qty_received, 3);
    EXPECT_EQ(co_.key("POLASTDBN"), "0043");
    EXPECT_EQ(read_file(check_), "") << "a clerk's wait held the company's writes";
}

// A clerk killed in the debit note's editor leaves the receipt whole (the
// goods sent back, the stock issued) and nothing posted: the batch's own
// steps stood apart from the receipt's.
TEST_F(GoodsReceiptClerks, AClerkKilledInTheDebitNotesEditorLeavesTheReceiptWhole) {
    ASSERT_TRUE(debit_notes_company(co_));
    send_two_back(*pane_, environment());
    if (HasFatalFailure()) return;
    pane_->keys({"F1"});
    ASSERT_TRUE(pane_->wait_for("F9 Raise a debit note")) << pane_->screen();
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F6 Next batch")) << pane_->screen();
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F11 VAT")) << pane_->screen();
    ASSERT_GT(pane_->program_pid(), 0);
    ASSERT_EQ(::kill(pane_->program_pid(), SIGKILL), 0);
    pane_->status();
    EXPECT_EQ(+co_.lines("000125").at(0).qty_received, 3);
    EXPECT_EQ(+co_.stock_of("P1").units, 3);
    EXPECT_EQ(co_.key("POLASTDBN"), "0042");
    EXPECT_EQ(co_.key("POLASTREC"), "00042");
    // The receipt's number stays used by its rows.
    EXPECT_EQ(second_clerk("F6\nF1\nF1\n", 8), 0) << read_file(co_.dir() / "second_transcript.txt");
    EXPECT_NE(read_file(co_.dir() / "second_transcript.txt").find("00043"), std::string::npos)
        << read_file(co_.dir() / "second_transcript.txt");
}
