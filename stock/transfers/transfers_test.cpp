// Stock transfers run as a clerk runs them (vestras st_transfers under a
// script) on a company of their own: the modes refused, the numbers, the
// header and line checks, posting through the stock issue into the
// destination, the shipping note print with its number and history, and
// the erasure of an abandoned transaction.
#include "stock/transfers/transfers.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/screens/startup/programs.h"
#include "common/stock/stock_issue/stock_issue.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/change_faults.h"
#include "records/access/record_access.h"
#include "records/testing/read_back.h"
#include "stock/document_locks/document_locks_test_support.h"
#include "stock/stock_maint/stock_maint_test_support.h"
#include "records/catalogue/system_keys.h"
#include "tables/goods_in.h"
#include "tables/sales_document_print.h"
#include "tables/stock_audit.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"
#include "tables/units.h"
#include "tables/ec_trade.h"
#include "tables/extensions_stock.h"

namespace {

#define EXPECT_RAN(r) EXPECT_EQ((r).status, 0) << (r).transcript << (r).err

using read_back::rows_of;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// A company with the keys of transfers: P1 in 01 with the layers 6 @ 2.00
// and 2 @ 3.00, P1 in 02 with nothing; shipping department 01.
struct trf_company : stkcr_company {
    explicit trf_company(bool postgres = false) : stkcr_company(postgres) {
        set_key("STLASTTRN", "00000");
        set_key("STLASTBIN", "00000");
        set_key("STQTYDEC", "2");
        set_key("STVALDEC", "2");
        set_key("STMAXVAL", "999999");
        set_key("STLIFOFIFO", "FIFO");
        set_key("STINSPECT", "NONE");
        set_key("STBATINFO", "NO");
        set_key("STBINCTRL", "NONE");
        set_key("STAUDREP", "YES");
        set_key("STSHIPTOT", "NO");
        set_key("IS_INSTAL", "NO");
        set_key("BM_INSTAL", "NO");
        set_key("OP_INSTAL", "NO");
        set_key("PL_INSTAL", "NO");
        set_key("SL_INSTAL", "NO");
        set_key("LASTSHNO01", "9999999999");
        set_key("LASTSHFM01", "");
        set_key("STDNBATINF", "A");
        add_stock("01", "P1", [](stock_row& r, stock_x&) {
            field_set(r.unit_code, "EACH");
            field_set(r.description, "Lamp");
            r.units = 8;
            r.standard_cost = 2;
            r.weight = 1.5;
        });
        add_stock("02", "P1", [](stock_row& r, stock_x&) { field_set(r.unit_code, "EACH"); });
        layer("01", "P1", "000001", 6, 2.0);
        layer("01", "P1", "000002", 2, 3.0);
    }
    void layer(const char* wh, const char* product, const char* sequence, double qty, double cost) const {
        stque_row q{};
        char stock_key[23];
        std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", wh, product);
        std::memcpy(q.stock_key, stock_key, 22);
        field_set(q.sequence, sequence);
        field_set(q.receipt_date, "01/01/24");
        q.passed[0] = 'Y';
        char k[40];
        std::snprintf(k, sizeof k, "%-2.2s%-20.20s999999%s", wh, product, sequence);
        field_set(q.expiry_key, k);
        q.quantity = qty;
        q.free_quantity = qty;
        q.unit_cost = cost;
        put_row("st/stque.m", &q, sizeof q);
    }
    stkcr_run trf(const std::string& script, const char* mode = "T", const char* option = "") const {
        return run_entry("st_transfers", {mode, option}, script);
    }
};

// The header of a new T transaction (date kept), then the shipping head
// accepted as it stands.
std::string header_t(const char* from, const char* to, const char* comment = "") {
    return std::string("TAB\n=") + from + "\nTAB\n=" + to + "\nTAB\n=" + comment + "\nF9\nF9\n";
}
std::string line(const char* product, const char* qty) { return std::string("=") + product + "\nTAB\n=" + qty + "\n"; }

std::vector<goods_in_page> pages() {
    std::vector<goods_in_page> out;
    for (const stkaud_row& r : rows_of<stkaud_row>("st/stkaud.m")) {
        goods_in_page p{};
        std::memcpy(&p, &r, sizeof p);
        out.push_back(p);
    }
    return out;
}

// Layers of the product in the warehouse: quantity @ cost.
std::vector<std::string> layers_in(const char* wh, const char* product) {
    char key[23];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", wh, product);
    std::vector<std::string> out;
    for (const stque_row& q : rows_of<stque_row>("st/stque.m")) {
        if (std::memcmp(q.stock_key, key, 22) != 0 || q.quantity <= 0) continue;
        char t[64];
        std::snprintf(t, sizeof t, "%g @ %.2f", double{q.quantity}, double{q.unit_cost});
        out.push_back(t);
    }
    return out;
}

TEST(StockTransfers, ParametersThatDoNotFitEndTheProgram) {
    trf_company co;
    struct probe {
        const char* mode;
        const char* option;
        const char* lifo_fifo;
    } cases[] = {{"B", "U", "FIFO"}, {"B", "", "NONE"}, {"X", "", "FIFO"}};
    for (const probe& c : cases) {
        co.set_key("STLIFOFIFO", c.lifo_fifo);
        const stkcr_run r = co.trf("", c.mode, c.option);
        EXPECT_NE(r.status, 0) << c.mode << c.option;
        EXPECT_TRUE(has(r.transcript + r.err, "Stock transfers take T")) << r.transcript << r.err;
    }
}

TEST(StockTransfers, NumbersSkipUsedOnesAndEndAt99999) {
    trf_company co;
    goods_in_page used{};
    std::snprintf(used.key, sizeof used.key, "T000010001");
    co.put_row("st/stkaud.m", &used, sizeof used);
    stkcr_run r = co.trf("F6\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_TRUE(has(r.transcript, "transaction = \"00002\"")) << r.transcript;
    EXPECT_TRUE(rows_of<stlock_row>("st/stlock.m").empty());
    co.set_key("STLASTTRN", "99998");
    r = co.trf("F6\nF1\nF1\n");
    EXPECT_TRUE(has(r.transcript, "transaction = \"99999\"")) << r.transcript;
    r = co.trf("F6\nF9\nF1\n");
    EXPECT_TRUE(has(r.transcript, "POPUP syskey_invalid")) << r.transcript;
    // F9 on a blank number: the one transaction, then the end.
    r = co.trf("=\nF9\nF1\n=\nF9\nF9\nF1\n");
    EXPECT_TRUE(has(r.transcript, "POPUP end_file")) << r.transcript;
}

TEST(StockTransfers, HeaderAndLineRefusals) {
    trf_company co;
    co.add_stock("01", "SER", [](stock_row& s, stock_x&) {
        field_set(s.unit_code, "EACH");
        field_set(s.serial_numbered, "S");
        s.units = 5;
    });
    co.add_stock("02", "SER", [](stock_row& s, stock_x&) { field_set(s.unit_code, "EACH"); });
    co.add_stock("01", "ONLY1", [](stock_row& s, stock_x&) {
        field_set(s.unit_code, "EACH");
        s.units = 5;
    });
    struct probe {
        const char* name;
        std::string script;
        const char* popup;
    } cases[] = {
        {"one warehouse", "F6\nTAB\n=01\nTAB\n=01\nF9\nF1\nF1\nF1\n", "POPUP must_be_different"},
        {"unknown destination", "F6\nTAB\n=01\nTAB\n=09\nF9\nF1\nF1\nF1\n", "POPUP to_wh_not_found"},
        {"unknown source", "F6\nTAB\n=09\nTAB\n=02\nF9\nF1\nF1\nF1\n", "POPUP from_wh_not_found"},
        {"not in destination", "F6\n" + header_t("01", "02") + line("ONLY1", "1") + "F9\nF1\nF1\nF1\n",
         "POPUP not_in_to_wh"},
        {"serial in one only", "F6\n" + header_t("01", "02") + line("SER", "1") + "F9\nF1\nF1\nF1\n",
         "POPUP serial_no_mismatch"},
        {"more than on hand", "F6\n" + header_t("01", "02") + line("P1", "9") + "F9\nF1\nF1\nF1\n",
         "POPUP no_phy_stock"},
        {"nothing", "F6\n" + header_t("01", "02") + line("P1", "0") + "F9\nF1\nF1\nF1\n", "POPUP zero_quantity"},
    };
    for (const probe& c : cases) {
        const stkcr_run r = co.trf(c.script);
        EXPECT_TRUE(has(r.transcript, c.popup)) << c.name << "\n" << r.transcript;
    }
    // The destination's maximum value, and a blank one counting as 0.
    for (const char* maxval : {"10", ""}) {
        co.set_key("STMAXVAL", maxval);
        const stkcr_run r = co.trf("F6\n" + header_t("01", "02") + line("P1", "6") + "F9\nF1\nF1\nF1\n");
        EXPECT_TRUE(has(r.transcript, "POPUP excess_value")) << "STMAXVAL '" << maxval << "'\n" << r.transcript;
    }
    // Nothing was written by any of them.
    EXPECT_TRUE(pages().empty());
    EXPECT_TRUE(rows_of<stlock_row>("st/stlock.m").empty());
}

// The shipping note's header covers the transfer's screen from its first
// column: nothing of the lines' headings shows through beside it.
TEST(StockTransfers, TheShippingHeadCoversTheScreenBelowIt) {
    trf_company co;
    const stkcr_run r = co.trf("F6\nTAB\n=01\nTAB\n=02\nTAB\n=\nF9\nSCREEN\nF1\nF1\nF1\nF1\n");
    const size_t shot = r.transcript.find("SCREEN 80x24");
    ASSERT_NE(shot, std::string::npos) << r.transcript;
    const std::string screen = r.transcript.substr(shot, r.transcript.find("END SCREEN", shot) - shot);
    EXPECT_TRUE(has(screen, "Deliver to")) << screen;
    std::istringstream lines(screen);
    std::string line;
    std::getline(lines, line);  // the SCREEN line
    // Below the header and the row of "Deliver to", the address lines
    // stand from column 14.
    for (int row = 0; row <= 5 && std::getline(lines, line); ++row) {
        if (row < 2) continue;
        EXPECT_EQ(line.substr(1, 13), std::string(13, ' ')) << "row " << row << "\n" << screen;
    }
    EXPECT_TRUE(pages().empty());
}

TEST(StockTransfers, AnAbandonedTransactionLeavesNoPages) {
    trf_company co;
    // Page 1 written by F6, page 2 entered, then F1.
    const stkcr_run r = co.trf("F6\n" + header_t("01", "02") + line("P1", "2") + "F9\nF6\n" + line("P1", "1") +
                               "F9\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_TRUE(pages().empty()) << r.transcript;
    EXPECT_EQ(layers_in("01", "P1").size(), 2u);
}

void posts_through_the_queue(bool postgres) {
    trf_company co(postgres);
    const stkcr_run r = co.trf("F6\n" + header_t("01", "02", "To the north") + line("P1", "8") +
                               "F9\nF9\nF10\nF9\nF1\nF1\n");
    EXPECT_RAN(r);
    // The destination holds what the source gave, layer by layer.
    EXPECT_EQ(layers_in("02", "P1"), (std::vector<std::string>{"6 @ 2.00", "2 @ 3.00"})) << r.transcript;
    EXPECT_TRUE(layers_in("01", "P1").empty());
    EXPECT_EQ(+co.stock("01", "P1")->units, 0);
    EXPECT_EQ(+co.stock("02", "P1")->units, 8);
    // The page keeps what was posted, the note's number and its state.
    const std::vector<goods_in_page> ps = pages();
    ASSERT_EQ(ps.size(), 1u) << r.transcript;
    EXPECT_EQ(text_of(ps[0].key, 10), "T000010001");
    EXPECT_EQ(ps[0].quantity[0], 8);
    EXPECT_DOUBLE_EQ(ps[0].posted_value[0], 18.0);
    EXPECT_EQ(text_of(trf_tail(ps[0]).ship_number, 10), "0000000001");
    EXPECT_EQ(trf_tail(ps[0]).shipnote[0], 'P');
    // The issue memo carries the line's reference.
    int memos = 0;
    for (const stmem_row& m : rows_of<stmem_row>("st/stmem.m"))
        if (text_of(m.full_reference, 12) == "T0000100010") ++memos;
    EXPECT_EQ(memos, 2);

    // The history of the note and the department's number.
    const auto hist = rows_of<stshist_row>("st/stshist.m");
    ASSERT_EQ(hist.size(), 1u);
    EXPECT_EQ(std::string(hist[0].ship_key, 15), "010000000001  1");
    EXPECT_EQ(text_of(hist[0].source, 12), "STT00001");
    EXPECT_EQ(text_of(hist[0].newest, 1), "N");
    // The spool: the lines of the two layers and the total.
    const std::string spool = co.newest_spool();
    EXPECT_TRUE(has(spool, "0000000001")) << spool;
    EXPECT_TRUE(has(spool, "12.00")) << spool;
    EXPECT_TRUE(has(spool, "6.00")) << spool << r.err;
    EXPECT_TRUE(has(spool, "18.00")) << spool;
}

TEST(StockTransfers, PostingReceivesTheIssuedLayersAndPrintsTheNote) { posts_through_the_queue(false); }

class StockTransfersBackends : public stkcr_backend_test {};
TEST_P(StockTransfersBackends, PostingReceivesTheIssuedLayers) { posts_through_the_queue(pg()); }
STKCR_BACKEND_TESTS(StockTransfersBackends);

TEST(StockTransfers, TheUpliftPrintsInTheTailAndAReprintMarksTheFirst) {
    trf_company co;
    // Header with the uplift percent instead of the comment.
    // Printed, then reprinted from the offer that follows.
    stkcr_run r = co.trf("F6\nTAB\n=01\nTAB\n=02\nTAB\n=10\nF9\nF9\n" + line("P1", "8") +
                             "F9\nF9\nF10\nF9\nF10\nF9\nF1\nF1\n",
                         "T", "U");
    EXPECT_RAN(r);
    const std::string spool = co.newest_spool();
    EXPECT_TRUE(has(spool, "1.80")) << spool << r.transcript;
    EXPECT_TRUE(has(spool, "19.80")) << spool;
    // The destination's layers carry the uplift.
    EXPECT_EQ(layers_in("02", "P1"), (std::vector<std::string>{"6 @ 2.20", "2 @ 3.30"}));
    // The reprint keeps the number: a second history row, the first no
    // longer the newest.
    const auto hist = rows_of<stshist_row>("st/stshist.m");
    ASSERT_EQ(hist.size(), 2u) << r.transcript;
    EXPECT_EQ(std::string(hist[0].ship_key, 15), "010000000001  1");
    EXPECT_EQ(text_of(hist[0].newest, 1), "Y");
    EXPECT_EQ(std::string(hist[1].ship_key, 15), "010000000001  2");
    EXPECT_EQ(text_of(hist[1].newest, 1), "N");
    EXPECT_TRUE(has(r.transcript, "F10 Reprint the shipping note")) << r.transcript;
}

TEST(StockTransfers, BinMovesStayInTheirWarehouse) {
    trf_company co;
    // Without bin tracking only tracked products move.
    stkcr_run r = co.trf("F6\nTAB\n=01\nF9\n" + line("P1", "2") + "F9\nF1\nF1\nF1\n", "B");
    EXPECT_TRUE(has(r.transcript, "POPUP tracked_only")) << r.transcript;
    co.set_key("STBINTRACK", "YES");
    r = co.trf("F6\nTAB\n=01\nF9\n" + line("P1", "2") + "F9\nF9\nF1\n", "B");
    EXPECT_RAN(r);
    const std::vector<goods_in_page> ps = pages();
    ASSERT_EQ(ps.size(), 1u) << r.transcript;
    EXPECT_EQ(text_of(ps[0].key, 10), "B000020001");  // the refused try took 00001
    EXPECT_EQ(text_of(ps[0].warehouse, 2), "01");
    EXPECT_EQ(text_of(ps[0].warehouse2, 2), "01");
    EXPECT_EQ(text_of(ps[0].warehouse_name, 20), text_of(ps[0].warehouse2_name, 20));
    EXPECT_EQ(+co.stock("01", "P1")->units, 8);
}

TEST(StockTransfers, APageDefinitionMustBeAPageList) {
    trf_company co;
    const stkcr_run r = co.trf("F6\n" + header_t("01", "02") + line("P1", "1") + "F9\nF9\nF10\n=2,b\nF9\nF1\nF1\n");
    EXPECT_TRUE(has(r.transcript, "POPUP page_def_invalid")) << r.transcript;
}

TEST(StockTransfers, LineTextsKeepTheirLinesWithoutTrailingBlanks) {
    trf_company co;
    // F11 on line 1: a text line, a blank one, a text line and blanks.
    stkcr_run r = co.trf("F6\n" + header_t("01", "02") + line("P1", "1") +
                         "F11\n=Fragile\nTAB\n=\nTAB\n=Keep dry\nTAB\n=\nF9\nF9\nF9\nF1\nF1\n");
    EXPECT_RAN(r);
    std::vector<std::string> stored;
    for (const sttext_row& t : rows_of<sttext_row>("st/sttext.m"))
        stored.push_back(text_of(t.text_key, 13) + " " + text_of(t.text, 60));
    EXPECT_EQ(stored, (std::vector<std::string>{"T000010001001 Fragile", "T000010001002 ", "T000010001003 Keep dry"}))
        << r.transcript;
    // An abandoned transaction takes its texts with it.
    r = co.trf("F6\n" + header_t("01", "02") + line("P1", "1") + "F11\n=Fragile\nF9\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(rows_of<sttext_row>("st/sttext.m").size(), 3u) << r.transcript;
}

}  // namespace

namespace {

int issues = 0;

// The issue double of the per-line tests: the second line fails as an
// issue does that cannot read its stock record again (its transaction
// aborted, the failure flag set).
double second_rolled_back(char movement, char* mode, int handle, stock_row& stock, double qty, const char* date,
                          const char* account, const char* reference, const char* move_code, const char* description,
                          const char* second_ref, char* batch_text, const char* move_time, int* failure,
                          const char* project, stock_movement& move) {
    if (++issues == 2) {
        dbi_abortx();
        *failure = 1;
        return 0;
    }
    return fifo_issue(movement, mode, handle, stock, qty, date, account, reference, move_code, description,
                      second_ref, batch_text, move_time, failure, project, move);
}

// The double of the kill tests: the process dies at the second issue.
double killed_at_second(char movement, char* mode, int handle, stock_row& stock, double qty, const char* date,
                        const char* account, const char* reference, const char* move_code, const char* description,
                        const char* second_ref, char* batch_text, const char* move_time, int* failure,
                        const char* project, stock_movement& move) {
    if (++issues == 2) raise(SIGKILL);
    return fifo_issue(movement, mode, handle, stock, qty, date, account, reference, move_code, description,
                      second_ref, batch_text, move_time, failure, project, move);
}

// Three lines of P1: 1, 2 and 3 (the note is not printed).
const std::string THREE_LINES = "F6\n" + header_t("01", "02") + line("P1", "1") + "TAB\nTAB\n" + line("P1", "2") +
                                "TAB\nTAB\n" + line("P1", "3") + "F9\nF9\nF1\nF1\n";

stkcr_run run_with(const trf_company& co, trf_issue_fn fn, const std::string& script) {
    return co.child(
        [fn] {
            issues = 0;
            trf_set_issue(fn);
            const char* values[] = {"T", ""};
            st_transfers(program_params{2, values});
        },
        script);
}

double on_hand(const trf_company& co, const char* wh) { return co.stock(wh, "P1")->units; }

// The second issue, in which the store refuses to rewrite the stock record
// of the destination as a full disk would: the record layer fails the next
// change of stock.m through the handle of the posting, which is the
// receipt's in the destination.
double second_destination_refused(char movement, char* mode, int handle, stock_row& stock, double qty,
                                  const char* date, const char* account, const char* reference,
                                  const char* move_code, const char* description, const char* second_ref,
                                  char* batch_text, const char* move_time, int* failure, const char* project,
                                  stock_movement& move) {
    if (++issues == 2) {
        constexpr int STOCK_FILE = 8;
        AssociateHandle(handle, STOCK_FILE);
        FileFailChange(STOCK_FILE, 1, DBI_ERROR);
    }
    return fifo_issue(movement, mode, handle, stock, qty, date, account, reference, move_code, description,
                      second_ref, batch_text, move_time, failure, project, move);
}

}  // namespace

TEST(StockTransfers, PerLineARolledBackLineWaitsForF4) {
    trf_company co;
    co.set_projects({"DA0651"});
    const stkcr_run r = run_with(co, second_rolled_back, THREE_LINES + "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "Some lines are not posted")) << r.transcript;
    EXPECT_EQ(on_hand(co, "02"), 4);
    // Shown again: line 2 is marked; F4 posts it alone.
    const stkcr_run view = co.trf("=00001\nF9\nF9\nF4\nF1\nF1\n");
    EXPECT_RAN(view);
    EXPECT_TRUE(has(view.transcript, "unposted[2] = \"*\"")) << view.transcript;
    EXPECT_EQ(on_hand(co, "02"), 6);
    EXPECT_EQ(on_hand(co, "01"), 2);
    const stkcr_run again = co.trf("=00001\nF9\nF1\nF1\n");
    EXPECT_FALSE(has(again.transcript, "F4 Post")) << again.transcript;
    EXPECT_EQ(on_hand(co, "02"), 6);
}

TEST(StockTransfers, AProcessKilledWhilePostingLeavesNothingOfItsTransaction) {
    trf_company co;
    const stkcr_run r = run_with(co, killed_at_second, THREE_LINES);
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(pages().empty());
    EXPECT_EQ(on_hand(co, "01"), 8);
    EXPECT_EQ(on_hand(co, "02"), 0);
    EXPECT_EQ(layers_in("01", "P1").size(), 2u);
}

TEST(StockTransfers, PerLineAProcessKilledWhilePostingLeavesItsLinesToPost) {
    trf_company co;
    co.set_projects({"DA0651"});
    const stkcr_run r = run_with(co, killed_at_second, THREE_LINES);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(on_hand(co, "02"), 1);
    const stkcr_run view = co.trf("=00001\nF9\nF9\nF4\nF1\nF1\n");
    EXPECT_RAN(view);
    EXPECT_EQ(on_hand(co, "02"), 6);
    EXPECT_EQ(on_hand(co, "01"), 2);
}

TEST(StockTransfers, AShortIssuePostsWhatThereWas) {
    trf_company co;
    // The record says 10 on hand, the queue holds 8.
    co.add_stock("01", "P3", [](stock_row& s, stock_x&) {
        field_set(s.unit_code, "EACH");
        s.units = 10;
        s.standard_cost = 2;
    });
    co.add_stock("02", "P3", [](stock_row& s, stock_x&) { field_set(s.unit_code, "EACH"); });
    co.layer("01", "P3", "000001", 8, 2.0);
    const stkcr_run r = co.trf("F6\n" + header_t("01", "02") + line("P3", "9") + "F9\nF9\nF9\nF9\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_TRUE(has(r.transcript, "Only part of P3 could be issued")) << r.transcript;
    const std::vector<goods_in_page> ps = pages();
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].quantity[0], 8);
    // A full issue says nothing.
    trf_company full;
    const stkcr_run f = full.trf("F6\n" + header_t("01", "02") + line("P1", "8") + "F9\nF9\nF1\nF1\n");
    EXPECT_FALSE(has(f.transcript, "Only part of")) << f.transcript;
}

class StockTransfersHeldNumbers : public stkcr_backend_test {};

// A number taken at another terminal is refused while that terminal's
// program runs; once it was killed the number is taken over at once, told
// in the run log, entered and let go.
TEST_P(StockTransfersHeldNumbers, ANumberIsRefusedOnlyWhileItsHolderRuns) {
    const struct {
        const char* what;
        bool killed;
        std::string script;
    } cases[] = {
        {"holder running", false, "=00007\nF9\nF1\nF1\n"},
        {"holder killed", true, "=00007\nF9\n" + header_t("01", "02") + line("P1", "8") + "F9\nF9\nF1\nF1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        trf_company co(pg());
        st_doc_lock_holder holder("sm", "T000070001");
        ASSERT_TRUE(holder.held()) << "the other terminal could not take T00007";
        if (c.killed) holder.kill_now();
        const stkcr_run r = co.trf(c.script);
        EXPECT_RAN(r);
        EXPECT_EQ(has(r.transcript, "POPUP record_in_use (\"T000070001\")"), !c.killed) << r.transcript;
        EXPECT_EQ(has(r.log, "T000070001 was held by a terminal that has ended: taken over"), c.killed) << r.log;
        const std::vector<goods_in_page> ps = pages();
        ASSERT_EQ(ps.size(), c.killed ? 1u : 0u) << r.transcript;
        if (c.killed) {
            EXPECT_EQ(std::string(ps[0].key, 10), "T000070001");
        }
        EXPECT_EQ(rows_of<stlock_row>("st/stlock.m").size(), c.killed ? 0u : 1u);
    }
}

STKCR_BACKEND_TESTS(StockTransfersHeldNumbers);

namespace {

// A row of a ledger's address table: the code, then each of six address
// lines at its offset.
std::vector<char> address_row(size_t length, const char* code, const int* offsets, const char* first_line) {
    std::vector<char> row(length, '\0');
    std::snprintf(row.data(), 11, "%s", code);
    for (int i = 0; i < 6; ++i) std::snprintf(row.data() + offsets[i], 33, "%s line %d", first_line, i + 1);
    return row;
}
constexpr int CUSTOMER_LINES[6] = {20, 54, 88, 122, 156, 769};
constexpr int SUPPLIER_LINES[6] = {20, 54, 88, 122, 156, 505};
constexpr int GENERAL_LINES[6] = {72, 105, 138, 171, 204, 237};

std::string with_client(const char* client, const std::string& answer) {
    return std::string("F6\nTAB\n=01\nTAB\n=02\nTAB\n=\nTAB\n=") + client + "\nF9\n" + answer + "F9\n" +
           line("P1", "1") + "F9\nF9\nF1\nF1\n";
}

}  // namespace

TEST(StockTransfers, TheClientsAddressComesFromWhereItIsFound) {
    trf_company co;
    co.set_key("SL_INSTAL", "YES");
    co.set_key("PL_INSTAL", "YES");
    auto cust = address_row(1302, "C001", CUSTOMER_LINES, "Customer");
    std::snprintf(cust.data() + 669, 11, "VAN");  // the customer's delivery method
    const auto supp = address_row(919, "C001", SUPPLIER_LINES, "Supplier");
    const auto gen = address_row(429, "C001", GENERAL_LINES, "General");
    co.put_row("sl/slcust.m", cust.data(), static_cast<int>(cust.size()));
    co.put_row("pl/plsupp.m", supp.data(), static_cast<int>(supp.size()));
    co.put_row("ce/ceaddr.m", gen.data(), static_cast<int>(gen.size()));
    // Found three ways: the clerk is asked, F4 takes the supplier's.
    stkcr_run r = co.trf(with_client("C001", "F4\n"));
    EXPECT_RAN(r);
    EXPECT_TRUE(has(r.transcript, "F2 The customer") && has(r.transcript, "F4 The supplier") &&
                has(r.transcript, "F6 The general address"))
        << r.transcript;
    std::vector<goods_in_page> ps = pages();
    ASSERT_EQ(ps.size(), 1u) << r.transcript;
    EXPECT_EQ(text_of(trf_tail(ps[0]).address[0], 32), "Supplier line 1");
    EXPECT_EQ(text_of(trf_tail(ps[0]).address[5], 32), "Supplier line 6");
    EXPECT_EQ(text_of(trf_tail(ps[0]).client, 10), "C001");
    // The note names the client by its general address, the last found.
    co.trf("F6\n" + std::string("TAB\n=01\nTAB\n=02\nTAB\n=\nTAB\n=C001\nF9\nF2\nF9\n") + line("P1", "1") +
           "F9\nF9\nF10\nF9\nF1\nF1\n");
    const std::string spool = co.newest_spool();
    EXPECT_TRUE(has(spool, "General line 1")) << spool;
    EXPECT_TRUE(has(spool, "General line 2")) << spool;
    // A code of nine characters is only a general address: nobody asks.
    const auto long_gen = address_row(429, "CLIENT001", GENERAL_LINES, "Long");
    co.put_row("ce/ceaddr.m", long_gen.data(), static_cast<int>(long_gen.size()));
    r = co.trf(with_client("CLIENT001", ""));
    EXPECT_RAN(r);
    EXPECT_FALSE(has(r.transcript, "is found more than once")) << r.transcript;
    ps = pages();
    ASSERT_EQ(ps.size(), 3u);
    EXPECT_EQ(text_of(trf_tail(ps[2]).address[0], 32), "Long line 1");
    EXPECT_EQ(text_of(trf_tail(ps[1]).address[0], 32), "Customer line 1");
    EXPECT_EQ(text_of(trf_tail(ps[1]).delmeth, 10), "VAN");
    EXPECT_EQ(text_of(trf_tail(ps[0]).delmeth, 10), "");
}

// The shipping note as the warehouse reads it: every line within 80
// columns, the company at its head, each issued layer with its quantity
// and value and under them its batch, and no labels of the deliveries,
// shippers and methods a warehouse transfer does not have.
TEST(StockTransfers, TheShippingNoteFitsItsPageUnderTheCompany) {
    trf_company co;
    co.set_key("COMPADDR1", "Vestra Transfers Ltd");
    const stkcr_run r = co.trf("F6\n" + header_t("01", "02", "To the north") + line("P1", "8") + "F9\nF9\nF10\nF9\nF1\nF1\n");
    EXPECT_RAN(r);
    const std::string spool = co.newest_spool();
    std::istringstream lines(spool);
    for (std::string l; std::getline(lines, l);) EXPECT_LE(l.size(), 80u) << l << "\n" << spool;
    EXPECT_TRUE(std::regex_search(spool, std::regex("^Vestra Transfers Ltd +Shipping note 0000000001"))) << spool;
    EXPECT_TRUE(std::regex_search(spool, std::regex("\nP1 .* 6\\.00 .* 12\\.00\n"))) << spool;
    for (const char* label : {"Client", "Deliver to", "Method", "Reason", "Shipper", "Ship site"})
        EXPECT_FALSE(has(spool, label)) << label << "\n" << spool;
}

TEST(StockTransfers, WithoutAQueueEachLinePrintsOnceAtItsPostedValue) {
    trf_company co;
    co.set_key("STLIFOFIFO", "");
    const stkcr_run r = co.trf("F6\n" + header_t("01", "02") + line("P1", "8") + "F9\nF9\nF10\nF9\nF1\nF1\n");
    EXPECT_RAN(r);
    const std::vector<goods_in_page> ps = pages();
    ASSERT_EQ(ps.size(), 1u);
    const std::string spool = co.newest_spool();
    EXPECT_EQ(count_of(spool, "Lamp"), 1) << spool;
    char value[32];
    std::snprintf(value, sizeof value, "%.2f", ps[0].posted_value[0]);
    EXPECT_TRUE(has(spool, value)) << spool;
}

namespace {

// The EC statistics double: every line is due on both EC postings.
int ec_both_due(const ec_transfer_line&, bool* sales_list, bool* trade) {
    *sales_list = true;
    *trade = true;
    return 0;
}

std::string key_value(const char* name) {
    const int h = dbi_open("sysdir.m", 0, 0, 0);
    sysdir_rec row{};
    char key[64] = {};
    std::snprintf(key, sizeof key, "%s", name);
    const bool found = h >= 0 && dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    if (h >= 0) dbi_close(h, 0);
    return found ? text_of(row.value, sizeof row.value) : "<missing>";
}

}  // namespace

TEST(StockTransfers, WithEcTradeTheLinesStatisticsMarkTheEcPostingsDue) {
    trf_company co;
    co.set_key("IS_INSTAL", "YES");
    co.set_key("STESLPOST", "NO");
    co.set_key("STECVPOST", "NO");
    // The statistics' own service: two warehouses of one member state
    // cross no border, so nothing is due.
    stkcr_run r = co.trf("F6\n" + header_t("01", "02") + line("P1", "1") + "F9\nF9\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_FALSE(has(r.transcript, "POPUP ec_not_in_use")) << r.transcript;
    EXPECT_EQ(key_value("STESLPOST"), "NO");
    EXPECT_EQ(key_value("STECVPOST"), "NO");
    r = co.child(
        [] {
            trf_set_ec_services(ec_both_due, nullptr);
            const char* values[] = {"T", ""};
            st_transfers(program_params{2, values});
        },
        "F6\n" + header_t("01", "02") + line("P1", "1") + "F9\nF9\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(key_value("STESLPOST"), "YES");
    EXPECT_EQ(key_value("STECVPOST"), "YES");
}

TEST(StockTransfers, PerLineF4PostsWithTheTransactionsOwnUplift) {
    trf_company co;
    co.set_projects({"DA0651"});
    // Uplift 10 %: two lines of 3, the second rolled back.
    const std::string entry = "F6\nTAB\n=01\nTAB\n=02\nTAB\n=10\nF9\nF9\n" + line("P1", "3") + "TAB\nTAB\n" +
                              line("P1", "3") + "F9\nF9\nF1\nF1\nF1\n";
    const stkcr_run r = co.child(
        [] {
            issues = 0;
            trf_set_issue(second_rolled_back);
            const char* values[] = {"T", "U"};
            st_transfers(program_params{2, values});
        },
        entry);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(layers_in("02", "P1"), std::vector<std::string>{"3 @ 2.20"}) << r.transcript;
    // F4 from a run without the uplift option still uplifts this transfer.
    const stkcr_run view = co.trf("=00001\nF9\nF9\nF4\nF1\nF1\n");
    EXPECT_RAN(view);
    EXPECT_EQ(layers_in("02", "P1"), (std::vector<std::string>{"3 @ 2.20", "3 @ 2.20"})) << view.transcript;
}


TEST(StockTransfers, TheLastNumbersTakenStopTheSearch) {
    trf_company co;
    co.set_key("STLASTTRN", "99997");
    for (const char* key : {"T999980001", "T999990001"}) {
        goods_in_page used{};
        std::snprintf(used.key, sizeof used.key, "%s", key);
        co.put_row("st/stkaud.m", &used, sizeof used);
    }
    const stkcr_run r = co.trf("F6\nF9\nF1\n");
    EXPECT_RAN(r);
    EXPECT_TRUE(has(r.transcript, "POPUP numbers_exhausted (\"STLASTTRN\")")) << r.transcript;
}

TEST(StockTransfers, ShippingTotalsAreConfirmedBeforePosting) {
    trf_company co;
    co.set_key("STSHIPTOT", "YES");
    const stkcr_run r = co.trf("F6\n" + header_t("01", "02") + line("P1", "8") + "F9\nF9\nF9\nF1\nF1\n");
    EXPECT_RAN(r);
    const std::vector<goods_in_page> ps = pages();
    ASSERT_EQ(ps.size(), 1u) << r.transcript;
    EXPECT_EQ(trf_tail(ps[0]).total_packages, 8) << r.transcript;
    EXPECT_DOUBLE_EQ(trf_tail(ps[0]).total_weight, 12.0);
}

namespace {

// Multi-unit mode: EACH is P2's stock unit; a BOX holds 12 and moves in
// steps of 2 boxes. P2 has 48 in 01 at 1.00.
struct multi_unit_company : trf_company {
    multi_unit_company() {
        set_key("STMULTUNIT", "YES");
        set_key("STPRODCONV", "NO");
        set_key("BASECURR", "EUR");
        unit("EACH", "0");
        unit("BOX", "0");
        stunitc_row c{};
        field_pad(c.from_unit, sizeof c.from_unit, "BOX");
        field_pad(c.to_unit, sizeof c.to_unit, "EACH");
        c.method = ' ';
        c.conv_factor = 12;
        c.conv_method[0] = '*';
        c.from_to_to_break = 2;
        put_row("st/stunitc.m", &c, sizeof c);
        add_stock("01", "P2", [](stock_row& r, stock_x&) {
            field_set(r.unit_code, "EACH");
            field_set(r.description, "Bulb");
            r.units = 48;
            r.standard_cost = 1;
        });
        add_stock("02", "P2", [](stock_row& r, stock_x&) { field_set(r.unit_code, "EACH"); });
        layer("01", "P2", "000001", 48, 1.0);
    }
    void unit(const char* code, const char* decimals) const {
        stunitd_row u{};
        field_set(u.unit_code, code);
        field_set(u.description, code);
        field_set(u.long_description, code);
        field_set(u.no_of_decs, decimals);
        put_row("st/stunitd.m", &u, sizeof u);
    }
};

// A line with its unit column between product and quantity.
std::string unit_line(const char* product, const char* unit, const char* qty) {
    return std::string("=") + product + "\nTAB\n=" + unit + "\nTAB\n=" + qty + "\n";
}

}  // namespace

TEST(StockTransfers, MultiUnitLinesMoveInStockUnits) {
    multi_unit_company co;
    // Two boxes leave as 24 each; the page keeps the line in boxes.
    const stkcr_run r = co.trf("F6\n" + header_t("01", "02") + unit_line("P2", "BOX", "2") + "F9\nF9\nF1\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(+co.stock("01", "P2")->units, 24) << r.transcript;
    EXPECT_EQ(+co.stock("02", "P2")->units, 24);
    EXPECT_EQ(layers_in("02", "P2"), (std::vector<std::string>{"24 @ 1.00"}));
    const std::vector<goods_in_page> ps = pages();
    ASSERT_EQ(ps.size(), 1u) << r.transcript;
    EXPECT_EQ(text_of(ps[0].unit[0], 6), "BOX");
    EXPECT_DOUBLE_EQ(ps[0].quantity[0], 2);
    EXPECT_DOUBLE_EQ(ps[0].factor[0], 12);
    EXPECT_DOUBLE_EQ(ps[0].posted_value[0], 24.0);
}

TEST(StockTransfers, MultiUnitAndConversionRefusals) {
    struct probe {
        const char* name;
        void (*setup)(const multi_unit_company&);
        std::string lines;
        const char* popup;
        const char* back_at;
    } cases[] = {
        {"not a multiple of the step", [](const multi_unit_company&) {}, unit_line("P2", "BOX", "1"),
         "POPUP min_qty_invalid", "quantity"},
        {"a unit with no conversion", [](const multi_unit_company& co) { co.unit("KG", "3"); },
         unit_line("P2", "KG", "1"), "POPUP unit_conv_missing", "unit"},
        {"stock units differ",
         [](const multi_unit_company& co) {
             co.add_stock("01", "P3", [](stock_row& r, stock_x&) {
                 field_set(r.unit_code, "EACH");
                 r.units = 48;
             });
             co.add_stock("02", "P3", [](stock_row& r, stock_x&) { field_set(r.unit_code, "BOX"); });
         },
         unit_line("P3", "", "1"), "POPUP different_units", "unit"},
        {"the product converts apart",
         [](const multi_unit_company& co) {
             co.set_key("STPRODCONV", "YES");
             co.add_stock("01", "P3", [](stock_row& r, stock_x&) {
                 field_set(r.unit_code, "EACH");
                 field_set(r.purchase_units, "BOX");
                 r.purchase_factor = 12;
                 r.units = 48;
             });
             co.add_stock("02", "P3", [](stock_row& r, stock_x&) {
                 field_set(r.unit_code, "EACH");
                 field_set(r.purchase_units, "BOX");
                 r.purchase_factor = 10;
             });
         },
         unit_line("P3", "", "1"), "POPUP inv_prod_spec_convs", "product"},
        {"too many decimals for the unit", [](const multi_unit_company&) {}, unit_line("P2", "BOX", "2.5"),
         "POPUP decimals_invalid", "quantity"},
    };
    for (const probe& c : cases) {
        multi_unit_company co;
        c.setup(co);
        const stkcr_run r = co.trf("F6\n" + header_t("01", "02") + c.lines + "F9\nF1\nF1\nF1\n");
        const size_t at = r.transcript.find(c.popup);
        ASSERT_NE(at, std::string::npos) << c.name << "\n" << r.transcript;
        // The cursor goes back to the column at fault.
        const size_t next = r.transcript.find("READ ", at);
        ASSERT_NE(next, std::string::npos) << c.name;
        EXPECT_EQ(r.transcript.substr(next, r.transcript.find('[', next) - next), std::string("READ main_1.") + c.back_at)
            << c.name << "\n" << r.transcript;
        EXPECT_TRUE(pages().empty()) << c.name;
        EXPECT_EQ(+co.stock("01", "P2")->units, 48) << c.name;
    }
}

TEST(StockTransfers, UnderTransportCostsTheDestinationKeepsTheBaseCurrency) {
    for (const char* currency : {"USD", "EUR"}) {
        multi_unit_company co;
        co.set_projects({"DA0398"});
        stkwhmt_row w{};
        field_set(w.base_key, "02");
        field_set(w.currency, currency);
        co.put_row("st/stkwhmt.m", &w, sizeof w);
        if (std::string(currency) == "USD") {
            const stkcr_run r = co.trf("F6\nTAB\n=01\nTAB\n=02\nF9\nF1\nF1\nF1\n");
            EXPECT_TRUE(has(r.transcript, "POPUP curr_differs")) << r.transcript;
            continue;
        }
        // Kept in the base currency it takes the stock.
        const stkcr_run r = co.trf("F6\n" + header_t("01", "02") + unit_line("P2", "", "4") + "F9\nF9\nF1\nF1\nF1\n");
        EXPECT_FALSE(has(r.transcript, "POPUP curr_differs")) << r.transcript;
        EXPECT_EQ(+co.stock("02", "P2")->units, 4) << r.transcript;
    }
}

TEST(StockTransfers, ASuccessorTakenInTheDestinationIsWhatMoves) {
    struct probe {
        const char* successor_wh;
        const char* popup;
    } cases[] = {{"02", nullptr}, {"03", "POPUP to_wh_error"}};
    for (const probe& c : cases) {
        trf_company co;
        co.add_stock("01", "P5", [](stock_row& r, stock_x&) {
            field_set(r.unit_code, "EACH");
            r.units = 8;
        });
        co.layer("01", "P5", "000001", 8, 2.0);
        co.add_stock("02", "P5", [&](stock_row& r, stock_x&) {
            field_set(r.unit_code, "EACH");
            std::memcpy(r.super_ware, c.successor_wh, 2);
            field_set(r.super_prod, "P4");
            field_set(r.super_date, "01/01/24");
        });
        for (const char* wh : {"01", "02", "03"})
            co.add_stock(wh, "P4", [&](stock_row& r, stock_x&) {
                field_set(r.unit_code, "EACH");
                field_set(r.description, "Lamp II");
                if (std::strcmp(wh, "01") == 0) r.units = 5;
            });
        co.layer("01", "P4", "000001", 5, 4.0);
        // The successor is offered and taken (F9).
        const stkcr_run r = co.trf("F6\n" + header_t("01", "02") + line("P5", "2") + "F9\nF9\nF9\nF1\nF1\nF1\n");
        EXPECT_TRUE(has(r.transcript, "is superseded by")) << r.transcript;
        if (c.popup) {
            EXPECT_TRUE(has(r.transcript, c.popup)) << r.transcript;
            EXPECT_TRUE(pages().empty());
            EXPECT_EQ(+co.stock("01", "P5")->units, 8);
            continue;
        }
        const std::vector<goods_in_page> ps = pages();
        ASSERT_EQ(ps.size(), 1u) << r.transcript;
        EXPECT_EQ(text_of(ps[0].product[0], 20), "P4");
        EXPECT_EQ(+co.stock("01", "P4")->units, 3) << r.transcript;
        EXPECT_EQ(+co.stock("02", "P4")->units, 2);
        EXPECT_EQ(+co.stock("01", "P5")->units, 8);
    }
}

TEST(StockTransfers, TheHeadersEcDefaultsGoIntoTheLinesDetails) {
    trf_company co;
    co.set_key("IS_INSTAL", "YES");
    co.set_key("ST_INSTAL", "YES");
    // F14 on the header sets the defaults; the page written gives each
    // line with a product its details; F14 at the page prompt edits them.
    const stkcr_run r = co.trf("F6\nTAB\n=01\nTAB\n=02\nF14\n=EXW\nTAB\n=11\nTAB\n=3\nF9\nF9\nF9\n" +
                               line("P1", "1") + "TAB\nTAB\n" + line("P1", "2") +
                               "F9\nF14\nTAB\n=FCA\nF9\nF1\nF9\nF1\nF1\nF1\n");
    EXPECT_TRUE(has(r.transcript, "F14 EC defaults")) << r.transcript;
    std::vector<std::string> details;
    for (const opdete_row& d : rows_of<opdete_row>("st/stkaude.m"))
        details.push_back(text_of(d.line_key, 30) + " " + text_of(d.delivery_terms, 4) + " " +
                          text_of(d.nature_of_transact, 3) + " " + text_of(d.mode_of_transport, 2));
    // The first line edited, the second with the header's defaults.
    EXPECT_EQ(details, (std::vector<std::string>{"T0000100010 FCA 11 3", "T0000100011 EXW 11 3"})) << r.transcript;
    EXPECT_EQ(+co.stock("02", "P1")->units, 3);
}

// The lines' EC details are written with the pages when the posting
// begins: one that cannot be written is told, nothing of the transfer is
// stored, and the entry stays as it was, to be posted again.
TEST(StockTransfers, AnEcDetailThatCannotBeWrittenLeavesTheEntryToPostAgain) {
    trf_company co;
    co.set_key("IS_INSTAL", "YES");
    co.set_key("ST_INSTAL", "YES");
    const stkcr_run r = co.child(
        [] {
            FileFailChange(43, 1, DBI_ERROR);
            const char* values[] = {"T", ""};
            st_transfers(program_params{2, values});
        },
        "F6\n" + header_t("01", "02") + line("P1", "2") + "F9\nF9\nENTER\nF9\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP page_write_failed (\"T000010001\"")) << r.transcript;
    std::vector<std::string> details;
    for (const opdete_row& d : rows_of<opdete_row>("st/stkaude.m")) details.push_back(text_of(d.line_key, 30));
    EXPECT_EQ(details, std::vector<std::string>{"T0000100010"}) << r.transcript;
    EXPECT_EQ(pages().size(), 1u);
    EXPECT_EQ(+co.stock("02", "P1")->units, 2);
}

TEST(StockTransfers, AFullNotePageEndsContinuedAndTheNextHasItsHeader) {
    trf_company co;
    co.add_stock("01", "P9", [](stock_row& r, stock_x&) {
        field_set(r.unit_code, "EACH");
        field_set(r.description, "Fuse");
        r.units = 100;
        r.standard_cost = 1;
    });
    co.add_stock("02", "P9", [](stock_row& r, stock_x&) { field_set(r.unit_code, "EACH"); });
    co.layer("01", "P9", "000001", 100, 1.0);
    // Four pages of ten lines: more detail lines than one note page holds.
    std::string script = "F6\n" + header_t("01", "02");
    for (int page = 0; page < 4; ++page) {
        for (int i = 0; i < 10; ++i) script += (i ? "TAB\nTAB\n" : "") + line("P9", "1");
        script += page < 3 ? "F9\nF6\n" : "F9\nF9\nF10\nF9\nF1\nF1\n";
    }
    const stkcr_run r = co.trf(script);
    EXPECT_RAN(r);
    EXPECT_EQ(+co.stock("02", "P9")->units, 40) << r.transcript;
    const std::string spool = co.newest_spool();
    // Every line printed once, the first page ended "continued", the next
    // begun with the continued header, the totals at the very end.
    int details = 0;
    for (size_t at = spool.find("\nP9 "); at != std::string::npos; at = spool.find("\nP9 ", at + 1)) ++details;
    EXPECT_EQ(details, 40) << spool;
    const size_t continued = spool.find("continued\n");
    const size_t next_head = spool.find("continued  Page 2");
    ASSERT_NE(continued, std::string::npos) << spool;
    ASSERT_NE(next_head, std::string::npos) << spool;
    EXPECT_LT(continued, next_head);
    const size_t total = spool.find("Total value");
    ASSERT_NE(total, std::string::npos) << spool;
    EXPECT_GT(total, next_head);
    EXPECT_TRUE(has(spool.substr(total), "40.00")) << spool;
    // No page runs past its 60 lines.
    size_t start = 0;
    for (size_t ff = spool.find('\f'); start < spool.size(); ff = spool.find('\f', start)) {
        const std::string page = spool.substr(start, ff == std::string::npos ? std::string::npos : ff - start);
        EXPECT_LE(std::count(page.begin(), page.end(), '\n'), 61) << page;
        if (ff == std::string::npos) break;
        start = ff + 1;
    }
}

namespace {

std::string file_text(const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The transcript of a run that has reached its WAIT line, "" while none has.
std::string waiting_transcript(const std::filesystem::path& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("transcript-", 0) != 0) continue;
        const std::string t = file_text(e.path());
        if (has(t, "WAIT \"go\"")) return t;
    }
    return "";
}

}  // namespace

TEST(StockTransfers, TwoClerksAtOnceGetTheirOwnNumbersAndLayers) {
    trf_company co;
    std::filesystem::remove(co.dir() / "go");
    // Clerk A takes a number, enters a line and stops before posting until
    // the file "go" is there.
    std::fflush(nullptr);
    const pid_t a = fork();
    if (a == 0) {
        co.trf("F1\n");  // a first short run: A's own files are the next ones
        const stkcr_run r = co.trf("F6\n" + header_t("01", "02") + line("P1", "2") + "WAIT go\nF9\nF9\nF1\nF1\n");
        _exit(r.status == 0 ? 0 : 1);
    }
    std::string waiting;
    for (int tries = 0; tries < 6000 && waiting.empty(); ++tries) {
        usleep(5 * 1000);
        waiting = waiting_transcript(co.dir());
    }
    ASSERT_FALSE(waiting.empty()) << "clerk A never reached its wait";
    // Clerk B: A's number is in use; a new one is the next; B posts first.
    const stkcr_run b = co.trf("=00001\nF9\nF1\nF6\n" + header_t("01", "02") + line("P1", "1") + "F9\nF9\nF1\nF1\n");
    std::ofstream(co.dir() / "go") << "";
    int status = -1;
    waitpid(a, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << waiting;
    EXPECT_RAN(b);
    EXPECT_TRUE(has(b.transcript, "POPUP record_in_use")) << b.transcript;
    EXPECT_TRUE(has(b.transcript, "transaction = \"00002\"")) << b.transcript;
    std::vector<std::string> keys;
    for (const goods_in_page& p : pages()) keys.push_back(text_of(p.key, 10));
    EXPECT_EQ(keys, (std::vector<std::string>{"T000010001", "T000020001"}));
    // Three of the first layer left the source, each piece once.
    EXPECT_EQ(layers_in("01", "P1"), (std::vector<std::string>{"3 @ 2.00", "2 @ 3.00"}));
    EXPECT_EQ(+co.stock("01", "P1")->units, 5);
    EXPECT_EQ(+co.stock("02", "P1")->units, 3);
    EXPECT_TRUE(rows_of<stlock_row>("st/stlock.m").empty());
}

// A transfer is on the books once it is posted, before its note is
// offered, and the note's number with it: a terminal closed at the offer,
// or after the note was printed, leaves the movement, the page and the
// number as one, and the next note has a number of its own.
void posted_before_its_note(bool postgres) {
    struct stop {
        const char* what;
        const char* keys;  // after the post; the script then ends the run
        char state;        // the page's note state left
        size_t history;    // prints recorded
    } stops[] = {
        {"closed at the offer", "", 'Y', 0},
        {"closed after the note", "F10\nF9\n", 'P', 1},
    };
    for (const stop& s : stops) {
        SCOPED_TRACE(s.what);
        trf_company co(postgres);
        const stkcr_run r = co.trf("F6\n" + header_t("01", "02") + line("P1", "8") + "F9\nF9\n" + s.keys);
        EXPECT_NE(r.status, 0) << r.transcript;
        EXPECT_EQ(+co.stock("01", "P1")->units, 0) << r.transcript << r.err;
        EXPECT_EQ(+co.stock("02", "P1")->units, 8);
        EXPECT_EQ(layers_in("02", "P1"), (std::vector<std::string>{"6 @ 2.00", "2 @ 3.00"}));
        std::vector<goods_in_page> ps = pages();
        ASSERT_EQ(ps.size(), 1u);
        EXPECT_EQ(text_of(trf_tail(ps[0]).ship_number, 10), "0000000001");
        EXPECT_EQ(trf_tail(ps[0]).shipnote[0], s.state);
        EXPECT_EQ(key_value("LASTSHNO01"), "0000000001");
        EXPECT_EQ(rows_of<stshist_row>("st/stshist.m").size(), s.history);
        EXPECT_TRUE(rows_of<stlock_row>("st/stlock.m").empty());
        // The next transfer's note takes the next number.
        const stkcr_run next = co.trf("F6\n" + header_t("02", "01") + line("P1", "3") + "F9\nF9\nF10\nF9\nF1\nF1\n");
        EXPECT_RAN(next);
        ps = pages();
        ASSERT_EQ(ps.size(), 2u) << next.transcript;
        EXPECT_EQ(text_of(trf_tail(ps[1]).ship_number, 10), "0000000002");
        EXPECT_TRUE(has(co.newest_spool(), "0000000002")) << co.newest_spool();
        EXPECT_EQ(key_value("LASTSHNO01"), "0000000002");
    }
}

TEST(StockTransfers, APostedTransferIsOnTheBooksBeforeItsNote) { posted_before_its_note(false); }
// The receipt in the destination of the second line cannot rewrite its
// stock record and undoes the entry's transaction: the posting stops
// there and nothing of the transfer is kept, not the first line, nor the
// issue of the second, its page or its note's number; the clerk is told
// once, after the rollback, so that no write waits on his answer; and the
// number is let go.
TEST_P(StockTransfersBackends, AReceiptThatCannotRewriteItsStockStopsThePostingAndKeepsNothing) {
    trf_company co(pg());
    const std::filesystem::path check = co.dir() / "idle_check.txt";
    setenv("VESTRA_IDLE_CHECK", check.c_str(), 1);
    const stkcr_run r = run_with(co, second_destination_refused, THREE_LINES + "F1\n");
    unsetenv("VESTRA_IDLE_CHECK");
    EXPECT_EQ(read_file(check), "") << "a failure was told with the transfer's writes held";
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP stock_write_fail (\"02P1")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP posting_failed (\"T0000100011\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "POPUP commit_failed")) << r.transcript;
    EXPECT_TRUE(pages().empty());
    EXPECT_EQ(on_hand(co, "01"), 8);
    EXPECT_EQ(on_hand(co, "02"), 0);
    EXPECT_EQ(layers_in("01", "P1"), (std::vector<std::string>{"6 @ 2.00", "2 @ 3.00"}));
    EXPECT_TRUE(layers_in("02", "P1").empty());
    EXPECT_TRUE(rows_of<stmem_row>("st/stmem.m").empty());
    EXPECT_TRUE(rows_of<stkhst_row>("st/stkhst.m").empty());
    EXPECT_TRUE(rows_of<stlock_row>("st/stlock.m").empty());
    EXPECT_EQ(key_value("LASTSHNO01"), "9999999999");
    // Typed again, the number is a new entry, which posts.
    const stkcr_run again = co.trf("=00001\nF9\n" + header_t("01", "02") + line("P1", "3") + "F9\nF9\nF1\nF1\n");
    EXPECT_RAN(again);
    EXPECT_FALSE(has(again.transcript, "POPUP record_in_use")) << again.transcript;
    EXPECT_EQ(on_hand(co, "02"), 3);
}

TEST_P(StockTransfersBackends, APostedTransferIsOnTheBooksBeforeItsNote) { posted_before_its_note(pg()); }

namespace {

// What befalls the per-line posting of THREE_LINES, from the issue of the
// line `at` on: the store refuses the nth change of the pages (stkaud.m)
// as a full disk would, or the issue goes through but its line's
// transaction is undone under it.
struct per_line_fault {
    int at = 0;
    int nth = 0;  // 0: the transaction undone
};
per_line_fault fault;

double per_line_faulted(char movement, char* mode, int handle, stock_row& stock, double qty, const char* date,
                        const char* account, const char* reference, const char* move_code, const char* description,
                        const char* second_ref, char* batch_text, const char* move_time, int* failure,
                        const char* project, stock_movement& move) {
    const double issued = fifo_issue(movement, mode, handle, stock, qty, date, account, reference, move_code,
                                     description, second_ref, batch_text, move_time, failure, project, move);
    if (++issues == fault.at) {
        constexpr int AUDIT_FILE = 64;  // stkaud.m
        if (fault.nth > 0) {
            FileFailChange(AUDIT_FILE, fault.nth, DBI_ERROR);
        } else {
            dbi_beginx();
            dbi_abortx();
        }
    }
    return issued;
}

}  // namespace

// In the per-line mode a line whose page cannot be rewritten, or whose
// transaction was undone under it, is not posted: the clerk is told what
// failed, the line is logged and stays to be posted, and the posting says
// so at its end; the lines before and after it stand, and F4 posts it
// later. Shipping totals that cannot be stored after the lines are told
// as such; the lines stand.
TEST_P(StockTransfersBackends, PerLineAPageOrTotalsThatCannotBeWrittenAreTold) {
    struct write_case {
        const char* what;
        per_line_fault fault;
        bool totals;
        const char* told;
        bool line2_waits;
    };
    const write_case cases[] = {
        {"line 2's page refused", {2, 1}, false, "POPUP page_write_failed (\"T000010001\"", true},
        {"line 2's transaction undone", {2, 0}, false, "POPUP page_write_failed (\"T000010001\"", true},
        // Three lines' pages, then the totals.
        {"the totals refused", {1, 4}, true, "POPUP page_write_failed (\"T000010001\"", false},
    };
    for (const write_case& c : cases) {
        SCOPED_TRACE(c.what);
        trf_company co(pg());
        co.set_projects({"DA0651"});
        if (c.totals) co.set_key("STSHIPTOT", "YES");
        const std::string entry = "F6\n" + header_t("01", "02") + line("P1", "1") + "TAB\nTAB\n" + line("P1", "2") +
                                  "TAB\nTAB\n" + line("P1", "3") + "F9\nF9\n" + (c.totals ? "F9\n" : "") +
                                  "F1\nF1\nF1\nF1\n";
        const per_line_fault f = c.fault;
        const stkcr_run r = co.child(
            [f] {
                issues = 0;
                fault = f;
                trf_set_issue(per_line_faulted);
                const char* values[] = {"T", ""};
                st_transfers(program_params{2, values});
            },
            entry);
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_TRUE(has(r.transcript, c.told)) << r.transcript;
        EXPECT_TRUE(rows_of<stlock_row>("st/stlock.m").empty());
        const std::vector<goods_in_page> ps = pages();
        ASSERT_EQ(ps.size(), 1u) << r.transcript;
        if (!c.line2_waits) {
            EXPECT_FALSE(has(r.transcript, "Some lines are not posted")) << r.transcript;
            EXPECT_EQ(on_hand(co, "02"), 6);
            EXPECT_EQ(trf_tail(ps[0]).total_packages, 0);
            continue;
        }
        EXPECT_TRUE(has(r.transcript, "Some lines are not posted")) << r.transcript;
        EXPECT_TRUE(has(r.log, "line 2")) << r.log;
        EXPECT_FALSE(has(r.log, "line 1")) << r.log;
        EXPECT_EQ(on_hand(co, "02"), 4);
        EXPECT_EQ(on_hand(co, "01"), 4);
        EXPECT_EQ(layers_in("02", "P1"), (std::vector<std::string>{"1 @ 2.00", "3 @ 2.00"}));
        const stkcr_run view = co.trf("=00001\nF9\nF9\nF4\nF1\nF1\n");
        EXPECT_RAN(view);
        EXPECT_TRUE(has(view.transcript, "unposted[2] = \"*\"")) << view.transcript;
        EXPECT_EQ(on_hand(co, "02"), 6);
        EXPECT_EQ(on_hand(co, "01"), 2);
    }
}
