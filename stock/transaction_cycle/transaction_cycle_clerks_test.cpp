// Two clerks at once at the stock transaction programs: while one clerk
// stands on the second page of a new goods-in or transfer transaction,
// a second clerk takes a number, enters and posts a transaction of his
// own at once, and no program waits for its clerk with the company's
// writes held. The first clerk's program then ends as a power cut would
// end it, and leaves nothing of his entry behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/stock/stock_record/stock_record.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/test_programs.h"
#include "records/testing/read_back.h"
#include "stock/stock_maint/stock_maint_test_support.h"
#include "tables/ec_trade.h"
#include "tables/goods_in.h"
#include "tables/stock_audit.h"
#include "tables/stock_queue.h"

namespace {

using read_back::rows_of;

// The first ten characters of each page of the stock audit trail.
std::vector<std::string> page_keys() {
    std::vector<std::string> out;
    for (const stkaud_row& r : rows_of<stkaud_row>("st/stkaud.m"))
        out.push_back(std::string(rtrim(field_text(r.audit_key, 10))));
    return out;
}

// The layers of the stock queue of warehouse and product.
int layer_count(const char* warehouse, const char* product) {
    char key[23];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse, product);
    int n = 0;
    for (const stque_row& q : rows_of<stque_row>("st/stque.m"))
        if (std::memcmp(q.stock_key, key, 22) == 0 && q.quantity > 0) ++n;
    return n;
}

class StockTransactionClerks : public stkcr_clerks_test {
protected:
    void SetUp() override {
        stkcr_clerks_test::SetUp();
        if (IsSkipped()) return;
        const std::pair<const char*, const char*> keys[] = {
            {"STLASTGRN", "00041"}, {"STLASTTRN", "00000"}, {"STQTYDEC", "2"},     {"STVALDEC", "2"},
            {"STMAXVAL", "999999"}, {"STLIFOFIFO", "FIFO"}, {"STWTAVCOST", "NO"},  {"STGRNVAL", "C"},
            {"STINSPECT", "NONE"},  {"STBATINFO", "NO"},    {"STBINCTRL", "NONE"}, {"STPRODXREF", "NO"},
            {"STAUDREP", "YES"},    {"STSHIPTOT", "NO"},    {"IS_INSTAL", "NO"},   {"BM_INSTAL", "NO"},
            {"MR_INSTAL", "NO"},    {"OP_INSTAL", "NO"},    {"PL_INSTAL", "NO"},   {"SL_INSTAL", "NO"},
            {"LASTSHNO01", "9999999999"}, {"LASTSHFM01", ""}, {"STDNBATINF", "A"},
        };
        for (const auto& [name, value] : keys) co_->set_key(name, value);
        for (const char* wh : {"01", "02"})
            for (const char* product : {"P1", "P2"})
                co_->add_stock(wh, product, [wh](stock_row& r, stock_x&) {
                    field_set(r.unit_code, "EACH");
                    field_set(r.description, "Lamp");
                    if (std::strcmp(wh, "01") == 0) r.units = 8;
                });
        // P3 is superseded by P1 since the first of the year.
        co_->add_stock("01", "P3", [](stock_row& r, stock_x&) {
            field_set(r.unit_code, "EACH");
            field_set(r.description, "Old lamp");
            stock_super_set(r, "01P1");
            field_set(r.super_date, "01/01/24");
        });
        for (const char* product : {"P1", "P2"}) {
            stque_row q{};
            char key[40];
            std::snprintf(key, sizeof key, "01%-20.20s", product);
            std::memcpy(q.stock_key, key, 22);
            field_set(q.sequence, "000001");
            field_set(q.receipt_date, "01/01/24");
            q.passed[0] = 'Y';
            std::snprintf(key, sizeof key, "01%-20.20s999999000001", product);
            field_set(q.expiry_key, key);
            q.quantity = q.free_quantity = 8;
            q.unit_cost = 2;
            co_->put_row("st/stque.m", &q, sizeof q);
        }
    }
    // The first clerk's goods-in line screen of a new receipt from S001, its
    // first line typed and checked (F8) until shown stands on the screen.
    void grn_line_checked(terminal_pane& pane, const char* product, const char* qty, const char* shown) const;
    // The first clerk's line screen of a new transfer from 01 to 02.
    void trf_lines(terminal_pane& pane) const {
        ASSERT_TRUE(pane.start(environment(), {stkcr_bundle_path(), "st_transfers", "T", ""}));
        ASSERT_TRUE(pane.wait_for("F6 New number")) << pane.screen();
        pane.keys({"F6"});
        ASSERT_TRUE(pane.wait_for("F8 Check")) << pane.screen();
        pane.keys({"Tab"});
        pane.type("01");
        pane.keys({"Tab"});
        pane.type("02");
        pane.keys({"F9"});
        ASSERT_TRUE(pane.wait_for("F2 Browse  F9 Accept")) << pane.screen();
        pane.keys({"F9"});
        ASSERT_TRUE(pane.wait_for("F11 Text")) << pane.screen();
    }
    // The first clerk's program ends as a power cut would end it.
    void cut_off(const terminal_pane& pane) const {
        const int pid = pane.program_pid();
        ASSERT_GT(pid, 0) << pane.screen();
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i) ::usleep(50000);
    }
};

// Goods in: the first clerk's page 1 is kept by his program while he
// enters page 2, so the second clerk's receipt is numbered, posted and
// committed at once; the killed first clerk leaves neither a page nor a
// movement, and his number stays taken.
TEST_P(StockTransactionClerks, ASecondClerkPostsGoodsInWhileTheFirstIsOnItsSecondPage) {
    terminal_pane pane(tmux_, co_->dir());
    ASSERT_TRUE(pane.start(environment(), {stkcr_bundle_path(), "vstr_stkgrn", "G"}));
    ASSERT_TRUE(pane.wait_for("F6 New number")) << pane.screen();
    pane.keys({"F6"});
    ASSERT_TRUE(pane.wait_for("F8 Check")) << pane.screen();
    pane.keys({"Tab"});
    pane.type("01");
    pane.keys({"Tab"});
    pane.type("S001");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F4 Alternative")) << pane.screen();
    pane.type("P1");
    pane.keys({"Tab"});
    pane.type("10");
    pane.keys({"Tab"});
    pane.type("2.50");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F9 Post")) << pane.screen();
    pane.keys({"F6"});
    ASSERT_TRUE(pane.wait_for("2 / 2")) << pane.screen();

    EXPECT_EQ(second_clerk({"vstr_stkgrn", "G"}, "F6\nTAB\n=01\nTAB\n=S002\nF9\n=P2\nTAB\n=5\nTAB\n=2\nF9\nF9\nF1\n"), 0)
        << second_output();
    EXPECT_NE(read_file(co_->dir() / "second_transcript.txt").find("00043"), std::string::npos) << second_output();
    EXPECT_EQ(layer_count("01", "P2"), 2) << second_output();

    cut_off(pane);
    EXPECT_EQ(page_keys(), std::vector<std::string>{"G000430001"});
    EXPECT_EQ(layer_count("01", "P1"), 1);
    EXPECT_EQ(+co_->stock("01", "P1")->units, 8);
    EXPECT_EQ(+co_->stock("01", "P2")->units, 13);
    EXPECT_EQ(read_file(check_), "") << "a clerk's wait held the company's writes";
}

void StockTransactionClerks::grn_line_checked(terminal_pane& pane, const char* product, const char* qty,
                                              const char* shown) const {
    ASSERT_TRUE(pane.start(environment(), {stkcr_bundle_path(), "vstr_stkgrn", "G"}));
    ASSERT_TRUE(pane.wait_for("F6 New number")) << pane.screen();
    pane.keys({"F6"});
    ASSERT_TRUE(pane.wait_for("F8 Check")) << pane.screen();
    pane.keys({"Tab"});
    pane.type("01");
    pane.keys({"Tab"});
    pane.type("S001");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F4 Alternative")) << pane.screen();
    pane.type(product);
    pane.keys({"Tab"});
    pane.type(qty);
    pane.keys({"Tab"});
    pane.type("2.50");
    pane.keys({"F8"});
    ASSERT_TRUE(pane.wait_for(shown)) << pane.screen();
}

// The first clerk's page is checked (its products' records read, the
// successor search offered) and he stays on it: the second clerk receives
// the same product at once, and the first one's posting then adds his.
TEST_P(StockTransactionClerks, ASecondClerkReceivesAProductTheFirstHasChecked) {
    terminal_pane pane(tmux_, co_->dir());
    grn_line_checked(pane, "P1", "10", "Lamp");
    if (HasFatalFailure()) return;

    EXPECT_EQ(second_clerk({"vstr_stkgrn", "G"}, "F6\nTAB\n=01\nTAB\n=S002\nF9\n=P1\nTAB\n=5\nTAB\n=2\nF9\nF9\nF1\n"), 0)
        << second_output();
    const std::string told = read_file(co_->dir() / "second_transcript.txt");
    EXPECT_EQ(told.find("POPUP record_in_use"), std::string::npos) << told;
    EXPECT_EQ(told.find("POPUP stock_locked"), std::string::npos) << told;
    EXPECT_EQ(+co_->stock("01", "P1")->units, 13);

    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F9 Post")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F6 New number")) << pane.screen();
    EXPECT_EQ(+co_->stock("01", "P1")->units, 23);
    EXPECT_EQ(layer_count("01", "P1"), 3);
    EXPECT_EQ(read_file(check_), "") << "a clerk's wait held the company's writes";
}

// While the first clerk is asked whether P3's successor is to be taken,
// P3's stock record is his; the second clerk checking a line of P3 is told
// that the stock record is in use, in the words of a stock record, not of
// a transaction entered elsewhere.
TEST_P(StockTransactionClerks, ASecondClerkIsToldThatTheStockRecordIsInUse) {
    terminal_pane pane(tmux_, co_->dir());
    grn_line_checked(pane, "P3", "1", "is superseded by");
    if (HasFatalFailure()) return;

    EXPECT_GE(second_clerk({"vstr_stkgrn", "G"}, "F6\nTAB\n=01\nTAB\n=S002\nF9\n=P3\nTAB\n=5\nTAB\n=2\nF8\nENTER\n"), 0)
        << second_output();
    const std::string told = read_file(co_->dir() / "second_transcript.txt");
    EXPECT_NE(told.find("POPUP stock_locked (\"01P3\")"), std::string::npos) << told;
    EXPECT_EQ(told.find("POPUP record_in_use"), std::string::npos) << told;
    msg_set_application("st", "st_goods_in");
    EXPECT_EQ(fmsg("stock_locked", "01P3"), "Stock record 01P3 is being changed by another user");
    msg_set_application("", "");

    // The first clerk's program ends at the question: nothing of either
    // receipt is stored.
    cut_off(pane);
    EXPECT_EQ(page_keys(), std::vector<std::string>{});
    EXPECT_EQ(+co_->stock("01", "P3")->units, 0);
    EXPECT_EQ(read_file(check_), "") << "a clerk's wait held the company's writes";
}

// Transfers: the same with a transfer from 01 to 02; the killed clerk's
// transfer moves nothing.
TEST_P(StockTransactionClerks, ASecondClerkPostsATransferWhileTheFirstIsOnItsSecondPage) {
    terminal_pane pane(tmux_, co_->dir());
    trf_lines(pane);
    if (HasFatalFailure()) return;
    pane.type("P1");
    pane.keys({"Tab"});
    pane.type("2");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F9 Post")) << pane.screen();
    pane.keys({"F6"});
    ASSERT_TRUE(pane.wait_for("Page 2 of 2")) << pane.screen();

    EXPECT_EQ(second_clerk({"st_transfers", "T", ""}, "F6\nTAB\n=01\nTAB\n=02\nF9\nF9\n=P2\nTAB\n=3\nF9\nF9\nF1\nF1\nF1\n"),
              0)
        << second_output();
    EXPECT_NE(read_file(co_->dir() / "second_transcript.txt").find("00002"), std::string::npos) << second_output();

    cut_off(pane);
    EXPECT_EQ(page_keys(), std::vector<std::string>{"T000020001"});
    EXPECT_EQ(+co_->stock("01", "P1")->units, 8);
    EXPECT_EQ(+co_->stock("02", "P1")->units, 0);
    EXPECT_EQ(+co_->stock("01", "P2")->units, 5);
    EXPECT_EQ(+co_->stock("02", "P2")->units, 3);
    EXPECT_EQ(layer_count("01", "P1"), 1);
    EXPECT_EQ(read_file(check_), "") << "a clerk's wait held the company's writes";
}

// A transfer's line texts (F11) and, with EC trade statistics, its lines'
// EC details (those the clerk edits with F14 and those its pages take from
// the header's defaults) are kept with the pages until the posting, so a
// clerk whose program ends on the second page leaves nothing of the
// transfer.
TEST_P(StockTransactionClerks, ATransferEndedBeforeItsPostingLeavesNoTextsOrEcDetails) {
    co_->set_key("IS_INSTAL", "YES");
    co_->set_key("ST_INSTAL", "YES");
    terminal_pane pane(tmux_, co_->dir());
    trf_lines(pane);
    if (HasFatalFailure()) return;
    pane.type("P1");
    pane.keys({"Tab"});
    pane.type("2");
    pane.keys({"Tab", "Tab"});
    pane.type("P2");
    pane.keys({"Tab"});
    pane.type("1");
    // F11: the second line's text for the shipping note.
    pane.keys({"F11"});
    ASSERT_TRUE(pane.wait_for("F5 Delete")) << pane.screen();
    pane.type("Fragile");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F11 Text")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F14 EC details")) << pane.screen();
    // F14: the first line's terms are FCA, the second keeps the defaults.
    pane.keys({"S-F2"});
    ASSERT_TRUE(pane.wait_for("Ind Terms Nature Mode")) << pane.screen();
    pane.keys({"Tab"});
    pane.type("FCA");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("FCA")) << pane.screen();
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("F14 EC details")) << pane.screen();
    pane.keys({"F6"});
    ASSERT_TRUE(pane.wait_for("Page 2 of 2")) << pane.screen();

    cut_off(pane);
    EXPECT_TRUE(page_keys().empty());
    EXPECT_TRUE(rows_of<opdete_row>("st/stkaude.m").empty());
    EXPECT_TRUE(rows_of<sttext_row>("st/sttext.m").empty());
    EXPECT_EQ(+co_->stock("02", "P1")->units, 0);
    EXPECT_EQ(read_file(check_), "") << "a clerk's wait held the company's writes";

    // Entered and posted, the transfer writes its lines' details with it.
    EXPECT_EQ(second_clerk({"st_transfers", "T", ""},
                           "F6\nTAB\n=01\nTAB\n=02\nF9\nF9\n=P1\nTAB\n=3\nF11\n=Handle with care\nF9\nF9\nF14\nTAB\n=FCA\nF9\n"
                           "F9\nF1\nF1\nF1\n"),
              0)
        << second_output();
    std::vector<std::string> details;
    for (const opdete_row& d : rows_of<opdete_row>("st/stkaude.m"))
        details.push_back(std::string(rtrim(field_text(d.line_key, 11))) + " " +
                          std::string(rtrim(field_text(d.delivery_terms, 4))));
    EXPECT_EQ(details, std::vector<std::string>{"T0000200010 FCA"}) << second_output();
    std::vector<std::string> texts;
    for (const sttext_row& t : rows_of<sttext_row>("st/sttext.m"))
        texts.push_back(std::string(field_text(t.text_key, 13)) + " " + std::string(rtrim(field_text(t.text, 60))));
    EXPECT_EQ(texts, std::vector<std::string>{"T000020001001 Handle with care"}) << second_output();
    EXPECT_EQ(+co_->stock("02", "P1")->units, 3);
}

STKCR_BACKEND_TESTS(StockTransactionClerks);

}  // namespace
