// Purchase order lines entered, deleted, completed and listed through the
// vestrap bundle under the script driver (line details by a double that
// sets quantity and cost), with the lines, headers and stock records read
// back from the temporary company.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_xref/order_xref.h"
#include "common/screens/edition/edition_config.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/build_paths.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "purchasing/order_entry/po_entry_test_support.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/brazil_taxes.h"
#include "tables/common_browses.h"
#include "tables/edition.h"
#include "tables/nominal.h"
#include "tables/po_variance.h"
#include "tables/purchasing_order_browses.h"
#include "tables/receipt_helpers.h"
#include "tables/stock.h"
#include "tables/vat.h"

namespace fs = std::filesystem;

namespace {


bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Counts occurrences that do not overlap, going on after the end of each one found. part must not
// be empty: the search would then find the same place for ever.
int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The on-order quantity of a product in warehouse 01, read without lock so that a held record does
// not stop the test. The key is the warehouse in 2 characters and the product in 20. A result of
// -1 stands for a failed open or read, so the tests of lowered quantities expect values other than
// -1.
double on_order(const char* product) {
    const int h = FileOpen(STOCK_FILE, 1);
    char key[40];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", product);
    stock_row row{};
    if (h < 0 || dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return -1;
    return row.on_order_qty;
}

// A company with stock installed, supplier S001, products P1 and P2 in
// warehouse 01 and the waiting order 000125.
struct line_company : poord_company {
    // ST_INSTAL comes first in importance: product lines are carried in on-order quantities only
    // while stock is installed, and without it the quantities checked below would stay 0.
    line_company() {
        set_key("ST_INSTAL", "YES");
        add_supplier("S001", "ACME", "1 Mill Lane");
        add_stock("01", "P1", "");
        add_stock("01", "P2", "");
        add_order("000125", "S001");
    }
    // The order opened and its header screens accepted; then lines, the
    // finish key and F1 on the number.
    poord_result lines_run(const std::string& lines, const std::string& name,
                           const std::vector<std::string>& env = {}, const std::string& mode = "") const {
        // The four F9 after the number accept the header screens, and the closing F1, F9, F1 leave
        // the list, release the order and end the program. The keys in lines must therefore end
        // back on the line list, with each pop-up they raise answered. The argument true goes with
        // the line details double; the runs through the real details leave it out.
        return run("=000125\nF9\nF9\nF9\nF9\n" + lines + "F1\nF9\nF1\n", mode, name, true, env);
    }
};

// Joins the files lying directly in directories named "spool". The directory walk has no fixed
// order and spools of earlier runs in the same company are included, so callers look for parts of
// the text and not for a whole listing.
std::string spool_text(const fs::path& root) {
    std::string all;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file() || e.path().parent_path().filename() != "spool") continue;
        std::ifstream in(e.path());
        std::stringstream s;
        s << in.rdbuf();
        all += s.str();
    }
    return all;
}

// True when a file under root (the company's logs and spools among them)
// holds text.
bool any_file_has(const fs::path& root, const std::string& text) {
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        // Read as binary because the walk also meets the company's tables, not just texts.
        std::ifstream in(e.path(), std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (has(all, text)) return true;
    }
    return false;
}

// The pid of the running bundle whose environment names root (a child of
// this test), or 0.
pid_t bundle_pid(const fs::path& root) {
    // The entries of /proc/<pid>/environ each end in a null. The mark is therefore searched with
    // its closing null below, or a root such as /tmp/a would also match a process running on
    // /tmp/ab.
    const std::string mark = "VESTRA_ROOT=" + root.string();
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename();
        // Directories of processes have names of digits alone; the other entries of /proc are
        // passed over.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(e.path() / "environ", std::ios::binary);
        std::string env((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ifstream stat_in(e.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(stat_in)), std::istreambuf_iterator<char>());
        // In stat the command name stands in parentheses and may itself hold blanks and
        // parentheses, so the fields are counted from the last one closed. After it come the state
        // and the parent's pid. A process that ended meanwhile gives an empty text and is skipped
        // here.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        // Only a direct child of this test counts, which keeps bundles started by other test
        // processes out.
        if (parent != getpid()) continue;
        if (env.find(mark + '\0') != std::string::npos)
            return static_cast<pid_t>(std::stoi(name));
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- line save and on-order

TEST(PoLineEntry, ProductLineSavedAmendedAndMovedCarriesItsOnOrder) {
    // One line goes through three runs, each leaving what the next starts from. The double's
    // quantity is 12 unless POLINE_QTY says otherwise, so on-order goes from 0 to 12, then to 10,
    // and then moves to P2.
    line_company co;
    poord_result r = co.lines_run("=01\nENTER\n=P1\nF9\n", "add");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    std::vector<podet_row> lines = co.lines("000125");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    // The key is the order number in 10 characters and the line number right-aligned in 4.
    EXPECT_EQ(std::string(lines[0].order_no, 14), "000125       1");
    EXPECT_EQ(lines[0].line_type[0], 'P');
    // EXPECT_EQ takes its arguments by reference; the plus hands it a plain value instead of the
    // field itself.
    EXPECT_EQ(+(lines[0].qty_ordered), 12);
    EXPECT_EQ(lines[0].new_rec_this_run[0], 'Y');
    EXPECT_EQ(on_order("P1"), 12);

    // The quantity amended: the old quantity off, the new one on.
    r = co.lines_run("F9\n", "amend", {"POLINE_QTY=10"});
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(+(co.lines("000125").at(0).qty_ordered), 10);
    // 12 off and 10 on. Without the old quantity taken off it would be 22.
    EXPECT_EQ(on_order("P1"), 10);

    // The product changed: the ten move from P1 to P2.
    r = co.lines_run("ENTER\n=P2\nF9\n", "move", {"POLINE_QTY=10"});
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(row_text(co.lines("000125").at(0).product), "P2");
    // The old quantity has to leave the record of the old product, not that of the new one: taken
    // off P2 it would leave P1 at 10 and P2 at 0.
    EXPECT_EQ(on_order("P1"), 0);
    EXPECT_EQ(on_order("P2"), 10);
}

// Saves a bundle line with a new quantity and adds a comment, neither of which may reach the stock
// record. The bundle line goes from 4 to 7, so a save that treated it as a product line would
// leave 3 on order and not 0.
TEST(PoLineEntry, CommentAndBundleLinesLeaveOnOrderAlone) {
    line_company co;
    co.add_line("000125", 1, 4, 5, "20/01/24", 0, "P1", 'B');
    // The bundle line accepted again with another quantity, then a free comment.
    poord_result r = co.lines_run("F9\n=d\nF9\n=Deliver to gate 2\nF9\n", "comment", {"POLINE_QTY=7"});
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::vector<podet_row> lines = co.lines("000125");
    ASSERT_EQ(lines.size(), 2u) << r.transcript;
    EXPECT_EQ(lines[0].line_type[0], 'B');
    EXPECT_EQ(+(lines[0].qty_ordered), 7);
    EXPECT_EQ(lines[1].line_type[0], 'C');
    EXPECT_EQ(row_text(lines[1].long_description), "Deliver to gate 2");
    EXPECT_EQ(on_order("P1"), 0);
}

// Covers deletion by F5 on the list: a product line, a row that is still new, a comment line and a
// line with goods received. The first run's result is not kept; the two on-order checks after it
// stand in for it, since they hold only when both lines were saved.
TEST(PoLineEntry, LineDeletedTakesItsOnOrderOffAndReceivedLineIsKept) {
    line_company co;
    co.lines_run("=01\nENTER\n=P1\nF9\n=01\nENTER\n=P2\nF9\n", "two");
    ASSERT_EQ(on_order("P1"), 12);
    ASSERT_EQ(on_order("P2"), 12);
    // F5 on the first line, confirmed.
    poord_result r = co.lines_run("F5\nF9\n", "del");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "Delete P1?")) << r.transcript;
    std::vector<podet_row> lines = co.lines("000125");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    EXPECT_EQ(row_text(lines[0].product), "P2");
    // P2 still at 12 shows that the deletion lowered the record of the deleted line alone.
    EXPECT_EQ(on_order("P1"), 0);
    EXPECT_EQ(on_order("P2"), 12);
    // A new row has nothing to delete.
    r = co.lines_run("F7\nF5\nENTER\n", "newrow");
    // One line is left, so F7 goes down from it to the empty row after it, where F5 is refused.
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_choice")) << r.transcript;
    // A comment line has no product: it is named by its number.
    co.add_line("000125", 5, 0, 0, "20/01/24", 0, "", 'C');
    r = co.lines_run("F7\nF5\nF1\n", "comment");
    EXPECT_TRUE(has(r.transcript, "Delete 5?")) << r.transcript;
    EXPECT_EQ(co.lines("000125").size(), 2u);

    // Two of the five ordered are received, which blocks the deletion. The pop-up is answered with
    // ENTER, and the line must still be on file.
    co.add_order("000126", "S001");
    co.add_line("000126", 1, 5, 5, "20/01/24", 2, "P1");
    r = co.run("=000126\nF9\nF9\nF9\nF9\nF5\nENTER\nF1\nF9\nF1\n", "", "recd", true);
    EXPECT_TRUE(has(r.transcript, "POPUP no_del_rec_or_inv")) << r.transcript;
    EXPECT_EQ(co.lines("000126").size(), 1u);
}

// The line number has four places in the key, so after 9999 there is no next one. The refusal
// comes at the save, when the details are already accepted, and must leave neither a line nor an
// on-order quantity behind. F7 first passes the existing row.
TEST(PoLineEntry, OrderHoldingLine9999RefusesANewLine) {
    line_company co;
    co.add_line("000125", 9999, 1, 5, "20/01/24", 0, "P2", 'C');
    poord_result r = co.lines_run("F7\n=01\nENTER\n=P1\nF9\nENTER\n", "full");
    EXPECT_TRUE(has(r.transcript, "POPUP no_lines_available")) << r.transcript;
    EXPECT_EQ(co.lines("000125").size(), 1u);
    EXPECT_EQ(on_order("P1"), 0);
}

// Under DA0651 the stock record is not changed by the line's save itself: the change goes to the
// registered update, here a double that logs warehouse, product and quantity. The log is therefore
// checked in place of on_order.
TEST(PoLineEntry, DeferredUpdatesHandTheOnOrderChangeToGoodsReceipt) {
    line_company co;
    co.install({"DA0651"});
    poord_result r = co.lines_run("=01\nENTER\n=P1\nF9\n", "deferred");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.log, "onorder 01/P1 12")) << r.log;
    EXPECT_EQ(co.lines("000125").size(), 1u);
    // A refused update: "stock_update_failed" and nothing of the line kept.
    r = co.lines_run("=01\nENTER\n=P2\nF9\nENTER\n", "refused", {"POLINE_ONORDER_FAIL=1"});
    EXPECT_TRUE(has(r.transcript, "POPUP stock_update_failed")) << r.transcript;
    // The one line is that of the first run; the line for P2 was undone when its update failed.
    EXPECT_EQ(co.lines("000125").size(), 1u);
}

// ---------------------------------------------------------------- pages

TEST(PoLineList, EightLinesAPage) {
    struct page_case {
        int lines;
        const char* pages;
    };
    for (const page_case c : {page_case{16, "\" 2\""}, page_case{17, "\" 3\""}}) {
        // A new company for each case, so the lines of the first case are not counted in the
        // second.
        line_company co;
        for (int i = 1; i <= c.lines; ++i) co.add_line("000125", i, 1, 5, "20/01/24", 0, "P1");
        const poord_result r = co.lines_run("", "pages");
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, std::string("page_of = ") + c.pages)) << c.lines << "\n" << r.transcript;
    }
}

// Seven lines leave one row free on the page. The standard comment has four texts, so one goes on
// row 8 and three on the next page. Its line3 and line5 stay blank here and must give no order
// lines: 7 and 4 make the 11 expected, where six comment lines would make 13.
TEST(PoLineList, StandardCommentOnTheLastRowGoesOnToTheNextPage) {
    line_company co;
    for (int i = 1; i <= 7; ++i) co.add_line("000125", i, 1, 5, "20/01/24", 0, "P1");
    {
        pocomm_row comment{};
        field_set(comment.comment, "NOTE");
        field_set(comment.title, "Delivery");
        field_set(comment.line1, "Deliver to gate 2");
        field_set(comment.line2, "Mornings only");
        field_set(comment.line4, "Ring first");
        field_set(comment.line6, "Pallets returned");
        const int h = FileOpen(24, 1);
        ASSERT_GE(h, 0);
        ASSERT_GE(AWrite(h, &comment, sizeof comment, 0), 0);
    }
    const poord_result r =
        co.lines_run("F7\nF7\nF7\nF7\nF7\nF7\nF7\n=d\nENTER\n=NOTE\nF9\n", "standard");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::vector<podet_row> lines = co.lines("000125");
    ASSERT_EQ(lines.size(), 11u) << r.transcript;
    const char* texts[] = {"Deliver to gate 2", "Mornings only", "Ring first", "Pallets returned"};
    // The new lines are numbered 8 to 11. The number is padded on the left to four places as in
    // the key, so 8 is expected as "   8" and 11 as "  11".
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[7 + i].line_type[0], 'C');
        EXPECT_EQ(row_text(lines[7 + i].long_description), texts[i]);
        EXPECT_EQ(std::string(lines[7 + i].order_line_no, 4), std::to_string(8 + i).insert(0, 4 - std::to_string(8 + i).size(), ' '));
    }
    EXPECT_TRUE(has(r.transcript, "page_no = \" 2\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "comm_desc[3] = \"Pallets returned\"")) << r.transcript;
}

// ---------------------------------------------------------------- two clerks

TEST(PoLineEntry, TwoClerksOrderingOneProductLeaveTheSumOnOrder) {
    // Two bundles run at the same time on orders of their own, so P1's stock record is what they
    // compete for. Clerk a orders 12 and clerk b orders 5. Were the record read without lock, one
    // change could overwrite the other and leave 12 or 5 instead of 17.
    line_company co;
    co.add_order("000126", "S001");
    poord_result a, b;
    std::thread first([&] { a = co.run("=000125\nF9\nF9\nF9\nF9\n=01\nENTER\n=P1\nF9\nF1\nF9\nF1\n", "", "a", true); });
    std::thread second([&] {
        b = co.run("=000126\nF9\nF9\nF9\nF9\n=01\nENTER\n=P1\nF9\nF1\nF9\nF1\n", "", "b", true, {"POLINE_QTY=5"});
    });
    // Both threads must have ended before a and b are read.
    first.join();
    second.join();
    EXPECT_EQ(a.status, 0) << a.transcript << a.err;
    EXPECT_EQ(b.status, 0) << b.transcript << b.err;
    EXPECT_EQ(on_order("P1"), 17);
}

// The test plays the other user: it holds P1 in a transaction of its own while a clerk saves a
// line for it. The save has to raise the pop-up, try again after the answer and then finish with
// the quantity added once.
TEST(PoLineEntry, HeldStockRecordIsWaitedForThenAskedAboutAndTheSaveGoesOn) {
    line_company co;
    const int h = FileOpen(STOCK_FILE, 1);
    ASSERT_GE(h, 0);
    char key[40];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", "P1");
    // The lock is taken before the clerk starts, so his save is sure to meet it. The checks that
    // can leave the test stand before the thread is created, since a std::thread destroyed without
    // a join ends the program.
    ASSERT_EQ(dbi_beginx(), 0);
    stock_row held{};
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 1, &held, sizeof held), 0);
    poord_result r;
    // The pop-up comes after a moment in line; its answer tries again, and
    // the record is let go while that try waits.
    std::thread clerk([&] { r = co.lines_run("=01\nENTER\n=P1\nF9\nENTER\n", "held"); });
    // The record is held until the clerk has been asked about it (however
    // slow the machine), then at most a minute.
    const fs::path transcript = co.dir() / "heldtranscript.txt";
    for (int i = 0; i < 600; ++i) {
        std::ifstream in(transcript, std::ios::binary);
        const std::string shown((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (has(shown, "POPUP in_use")) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Ending the transaction and then unlocking lets the clerk's waiting try go on. It must come
    // before the join, as the clerk could not finish otherwise.
    dbi_commitx();
    dbi_unlock(h, 0);
    clerk.join();
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP in_use (\"01P1\")")) << r.transcript;
    // 12 and not 24: the tries that met the lock changed nothing.
    EXPECT_EQ(on_order("P1"), 12);
    EXPECT_EQ(co.lines("000125").size(), 1u);
}

// While the clerk is asked about the held stock record, nothing of his
// line is written yet: a second clerk saves an order of his own at once.
TEST(PoLineEntry, ASecondClerkSavesWhileTheFirstIsAskedAboutAHeldStockRecord) {
    // P1 is held as in the test before, but now a second clerk works while the first one's pop-up
    // is open. If the first had already written part of his line, the second could be kept waiting
    // by it.
    line_company co;
    const int h = FileOpen(STOCK_FILE, 1);
    ASSERT_GE(h, 0);
    char key[40];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", "P1");
    ASSERT_EQ(dbi_beginx(), 0);
    stock_row held{};
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 1, &held, sizeof held), 0);
    poord_result r;
    std::thread clerk([&] { r = co.lines_run("=01\nENTER\n=P1\nF9\nENTER\n", "held"); });
    const fs::path transcript = co.dir() / "heldtranscript.txt";
    bool asked = false;
    // Looks at the growing transcript every 100 ms, 600 times, so it gives up after about a
    // minute.
    for (int i = 0; i < 600 && !asked; ++i) {
        std::ifstream in(transcript, std::ios::binary);
        const std::string shown((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        asked = has(shown, "POPUP in_use");
        if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // An EXPECT and not an ASSERT, so the test goes on to release the record and join the clerk
    // even when the pop-up was not seen.
    EXPECT_TRUE(asked);
    // Runs to its end before P1 is released below, so its success cannot come from the release.
    // Its keys open a new order with F6 for supplier S001 and save it without touching P1.
    const int second = run_second_clerk({VESTRAP_BIN, "vstr_poord", "-"}, co.environment(), co.dir(),
                                        "F6\nTAB\nTAB\n=S001\nF9\nF9\nF9\nF1\nF1\nF1\n", 8);
    dbi_commitx();
    dbi_unlock(h, 0);
    clerk.join();
    EXPECT_EQ(second, 0) << read_file(co.dir() / "second_transcript.txt") << read_file(co.dir() / "second_stderr.txt");
    // The test leaves open how the new order is numbered: the number after 000125 or the one
    // before it is accepted.
    EXPECT_TRUE(co.order("000126").has_value() || co.order("000124").has_value())
        << read_file(co.dir() / "second_transcript.txt");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(on_order("P1"), 12);
    EXPECT_EQ(co.lines("000125").size(), 1u);
}

// ---------------------------------------------------------------- whole order

TEST(PoOrderDelete, ErasesLinesAndHeaderAndTakesOnOrderOff) {
    // The order holds a product line and a comment line, so the deletion has to erase both kinds
    // while lowering stock for one. At the header F5 asks for the deletion and F9 confirms it.
    line_company co;
    co.lines_run("=01\nENTER\n=P1\nF9\n=d\nF9\n=Note\nF9\n", "setup");
    ASSERT_EQ(on_order("P1"), 12);
    poord_result r = co.run("=000125\nF9\nF5\nF9\nF1\n", "", "delete", true);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(co.order("000125").has_value()) << r.transcript;
    EXPECT_TRUE(co.lines("000125").empty());
    EXPECT_EQ(on_order("P1"), 0);
    EXPECT_TRUE(any_file_has(co.dir(), "Purchase order 000125")) << "the log block \"deleted\"";
    // 15/01/24 is the date that these runs take as today.
    EXPECT_TRUE(any_file_has(co.dir(), " deleted on 15/01/24")) << "the log block \"deleted\"";

    // An order of comments only goes without any stock change.
    co.add_order("000127", "S001");
    co.add_line("000127", 1, 0, 0, "20/01/24", 0, "", 'C');
    // The comment line has no product, so there is no stock record to look up; the deletion must
    // not fail over that.
    r = co.run("=000127\nF9\nF5\nF9\nF1\n", "", "comments", true);
    EXPECT_FALSE(co.order("000127").has_value()) << r.transcript;
    EXPECT_EQ(on_order("P1"), 0);
}

// Two ways in which F5 on an order ends without a deletion. A line with 2 of its 5 received is
// refused before any confirmation is asked; on the second order nothing is received and the clerk
// answers the confirmation with F1.
TEST(PoOrderDelete, ReceiptOrRefusalChangesNothing) {
    line_company co;
    co.add_line("000125", 1, 5, 5, "20/01/24", 2, "P1");
    poord_result r = co.run("=000125\nF9\nF5\nENTER\nF1\nF1\n", "", "recd", true);
    EXPECT_TRUE(has(r.transcript, "POPUP del_invalid")) << r.transcript;
    EXPECT_TRUE(co.order("000125").has_value());
    EXPECT_EQ(co.lines("000125").size(), 1u);

    // The confirmation refused.
    co.add_order("000128", "S001");
    co.add_line("000128", 1, 5, 5, "20/01/24", 0, "P1");
    r = co.run("=000128\nF9\nF5\nF1\nF1\nF1\n", "", "no", true);
    EXPECT_TRUE(co.order("000128").has_value()) << r.transcript;
    EXPECT_EQ(co.lines("000128").size(), 1u);
}

// With POMARKDEL the header stays with status '9' and the line stays too, but the goods are no
// longer expected, so on-order still falls from 12 to 0. The last run shows that such an order
// cannot be opened for entry again.
TEST(PoOrderDelete, MarkedDeletedKeepsLinesAndLowersOnOrder) {
    line_company co;
    co.set_key("POMARKDEL", "YES");
    co.lines_run("=01\nENTER\n=P1\nF9\n", "setup");
    ASSERT_EQ(on_order("P1"), 12);
    poord_result r = co.run("=000125\nF9\nF5\nF9\nF1\n", "", "mark", true);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    ASSERT_TRUE(co.order("000125").has_value());
    EXPECT_EQ(co.order("000125")->status[0], '9');
    EXPECT_EQ(co.lines("000125").size(), 1u);
    EXPECT_EQ(on_order("P1"), 0);
    r = co.run("=000125\nF9\nENTER\nF1\n", "", "reopen", true);
    EXPECT_TRUE(has(r.transcript, "POPUP order_deleted")) << r.transcript;
}

// The lines are put on file directly, without raising on-order, so the deletion starts from 0 and
// the result shows what it took off.
TEST(PoOrderDelete, DeferredUpdateListLowersOnOrderOnce) {
    line_company co;
    co.add_line("000125", 1, 5, 5, "20/01/24", 0, "P1");
    co.add_line("000125", 2, 3, 5, "20/01/24", 0, "P1");
    co.add_line("000125", 3, 2, 5, "20/01/24", 0, "P1", 'B');
    co.install({"DA0651"});
    poord_result r = co.run("=000125\nF9\nF5\nF9\nF1\n", "", "deferred", true);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(co.order("000125").has_value()) << r.transcript;
    EXPECT_TRUE(co.lines("000125").empty());
    // Both product lines through the list; the bundle line not at all.
    EXPECT_EQ(on_order("P1"), -8);
}

// The process is killed in the middle of its one transaction, with no chance to clean up. Since
// nothing was committed, header, both lines and both quantities must be found as before the
// deletion.
TEST(PoOrderDelete, KilledDuringTheDeletionLeavesTheOrderAsItWas) {
    line_company co;
    co.lines_run("=01\nENTER\n=P1\nF9\n=01\nENTER\n=P2\nF9\n", "setup");
    ASSERT_EQ(on_order("P1"), 12);
    ASSERT_EQ(on_order("P2"), 12);
    // P2 held here: the deletion has erased the lines and lowered P1 when it
    // waits for P2, and is killed there.
    const int h = FileOpen(STOCK_FILE, 1);
    char key[40];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", "P2");
    // P2 is locked by the test before the bundle starts, so the deletion cannot get past it.
    ASSERT_EQ(dbi_beginx(), 0);
    stock_row held{};
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 1, &held, sizeof held), 0);
    poord_result r;
    std::thread clerk([&] { r = co.run("=000125\nF9\nF5\nF9\nENTER\nF1\n", "", "killed", true); });
    pid_t pid = 0;
    // Looks for the process every 20 ms, at most 100 times, so for about two seconds. The second
    // of sleep that follows gives it time to play its keys and arrive at the wait for P2.
    for (int i = 0; i < 100 && !pid; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pid = bundle_pid(co.dir());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_GT(pid, 0);
    kill(pid, SIGKILL);
    // P2 is released only after the killed process has ended, so the deletion had no moment in
    // which it could go on.
    clerk.join();
    dbi_commitx();
    dbi_unlock(h, 0);
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(co.order("000125").has_value());
    EXPECT_EQ(co.lines("000125").size(), 2u);
    // P1 is the telling one: its lowering was done but not committed, and would show as 0 here if
    // it had stayed.
    EXPECT_EQ(on_order("P1"), 12);
    EXPECT_EQ(on_order("P2"), 12);
}

// Mode "S" runs the program for a supervisor. The order with status 'P' is completed and left by
// F8 itself, so one F1 ends the run; the waiting order stays open after F8 and needs one F1 more.
TEST(PoOrderComplete, SupervisorCompletesAPrintedOrderDatedToday) {
    line_company co;
    co.add_order("000310", "S001", 'P');
    co.add_order("000311", "S001", ' ');
    poord_result r = co.run("=000310\nF9\nF8\nF1\n", "S", "complete", true);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(co.order("000310")->status[0], 'C');
    EXPECT_EQ(row_text(co.order("000310")->status_date), "15/01/24");
    EXPECT_TRUE(any_file_has(co.dir(), "Order 000310: status changed from P to C"));
    // A waiting order is not completed: the key does nothing.
    r = co.run("=000311\nF9\nF8\nF1\nF1\n", "S", "waiting", true);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(co.order("000311")->status[0], ' ');
}

// The order is in the company's own currency, so the listing must have no currency line; the test
// of a foreign currency order checks the opposite case.
TEST(PoOrderPrint, ListingSpoolsHeaderAndLines) {
    line_company co;
    co.lines_run("=01\nENTER\n=P1\nF9\n=d\nF9\n=Fragile goods\nF9\n", "setup");
    poord_result r = co.run("=000125\nF9\nF10\nENTER\nF1\nF1\n", "", "print", true);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP print")) << r.transcript;
    const std::string spool = spool_text(co.dir());
    EXPECT_TRUE(has(spool, "Purchase order 000125")) << spool;
    EXPECT_TRUE(has(spool, "P1")) << spool;
    EXPECT_TRUE(has(spool, "Fragile goods")) << spool;
    EXPECT_FALSE(has(spool, "Currency")) << spool;
}

// ---------------------------------------------------------------- the real bundle

// Family FAM of colours CA, CB by sizes SA, SB, each product stocked in
// warehouse 01, on the company's size and colour tables.
void family_setup(line_company& co) {
    // The three keys give the lengths of the parts of a product code: 3 for the family, 2 for the
    // size and 2 for the colour, so FAMSACA is FAM, SA and CA. They are set before the
    // configuration is loaded, and the paths of both tables are then taken from it.
    co.set_key("VXFAMCODE", "3");
    co.set_key("VXSIZCODE", "2");
    co.set_key("VXCOLCODE", "2");
    vestra_code_config config{};
    sizecol_load_config(&config);
    const char* codes[] = {"A", "B"};
    // Each round adds one colour and one size: CA and SA with sequence 1, then CB and SB with
    // sequence 2. The sequence gives the order of the grid's cells.
    for (int n = 0; n < 2; ++n) {
        opprdcol_row colour{};
        field_set(colour.code, std::string("C") + codes[n]);
        field_set(colour.sequence, std::to_string(n + 1));
        field_set(colour.description, std::string("Colour ") + codes[n]);
        int h = dbi_open(config.colour_table_path, 1, 0, 1);
        ASSERT_GE(h, 0) << config.colour_table_path;
        ASSERT_GE(dbi_write(h, &colour, sizeof colour, 0), 0);
        dbi_close(h, 0);
        opprdsiz_row size{};
        field_set(size.code, std::string("S") + codes[n]);
        field_set(size.sequence, std::to_string(n + 1));
        field_set(size.description, std::string("Size ") + codes[n]);
        h = dbi_open(config.size_table_path, 1, 0, 1);
        ASSERT_GE(h, 0) << config.size_table_path;
        ASSERT_GE(dbi_write(h, &size, sizeof size, 0), 0);
        dbi_close(h, 0);
    }
    // The family code is a stock record of its own beside its four products.
    co.add_stock("01", "FAM", "");
    for (const char* product : {"FAMSACA", "FAMSBCA", "FAMSACB", "FAMSBCB"}) co.add_stock("01", product, "");
}

// Takes one order through its whole life without the line details double: four kinds of entry, the
// listing and the deletion. The real details ask for a nominal account, so account 4000 must exist
// and take direct postings, and NLCODESTR is set to its four digits.
TEST(PoWholeOrder, ProductServiceCommentAndFamilyLinesEnteredListedAndDeletedThroughVestrap) {
    line_company co;
    co.set_key("NLCODESTR", "4");
    family_setup(co);
    {
        const int n = dbi_open("nl/nlmast.m", 1, 0, 1);
        ASSERT_GE(n, 0);
        nlmast_row m{};
        field_set(m.nominal_code, "4000");
        m.direct_posting = 'Y';
        ASSERT_GE(dbi_write(n, &m, sizeof m, 0), 0);
        dbi_close(n, 0);
        // The service must be on file, as the second line is entered by its code FREIGHT.
        poserv_row service{};
        field_set(service.service, "FREIGHT");
        field_set(service.description, "Carriage");
        field_set(service.unit, "EA");
        const int h = FileOpen(22, 1);
        ASSERT_GE(h, 0);
        ASSERT_GE(AWrite(h, &service, sizeof service, 0), 0);
    }
    poord_result r = co.run(
        "=000125\nF9\nF9\nF9\nF9\n"
        // a product line of 6 through the details
        "=01\nENTER\n=P1\nF9\n=6\nF9\nF9\nENTER\n=4000\nF9\n"
        // a service line of 1
        "ENTER\n=FREIGHT\nF9\n=1\nF9\nF9\nENTER\n=4000\nF9\n"
        // a comment
        "=d\nF9\n=Handle with care\nF9\n"
        // the family through its grid: 3 of size SB colour CA (second
        // cell), 5 of size SA colour CB (third cell); each line is asked
        // its price and account, the second offered the first's
        "=01\nENTER\n=FAM\nF9\nENTER\n=3\nENTER\n=5\nF9\nENTER\n=4000\nF9\nF9\n"
        // leave the lines, release, leave the program
        "F1\nF9\nF1\n",
        "", "whole");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    std::vector<podet_row> lines = co.lines("000125");
    EXPECT_TRUE(has(r.transcript, "FORM matrix")) << r.transcript;
    // Five lines: the product, the service, the comment and one for each of the two grid cells
    // with a quantity.
    ASSERT_EQ(lines.size(), 5u) << r.transcript;
    EXPECT_EQ(lines[0].line_type[0], 'P');
    EXPECT_EQ(+(lines[0].qty_ordered), 6);
    EXPECT_EQ(lines[1].line_type[0], 'S');
    EXPECT_EQ(row_text(lines[1].product), "FREIGHT");
    EXPECT_EQ(lines[2].line_type[0], 'C');
    // The grid's cells follow the comment in colour then size order, as
    // product lines of their own numbered on from the last.
    const struct { const char* number; const char* product; double qty; } cells[] = {
        {"   4", "FAMSBCA", 3}, {"   5", "FAMSACB", 5}};
    // The grid runs by colour and then by size: SA CA, SB CA, SA CB, SB CB. The 3 typed in the
    // second cell is FAMSBCA and the 5 in the third is FAMSACB.
    for (size_t n = 0; n < 2; ++n) {
        const podet_row& line = lines[3 + n];
        EXPECT_EQ(std::string(line.order_line_no, 4), cells[n].number);
        EXPECT_EQ(line.line_type[0], 'P');
        EXPECT_EQ(row_text(line.warehouse), "01");
        EXPECT_EQ(row_text(line.product), cells[n].product);
        EXPECT_DOUBLE_EQ(line.qty_ordered, cells[n].qty);
        EXPECT_DOUBLE_EQ(on_order(cells[n].product), cells[n].qty) << cells[n].product;
    }
    // Cells left empty write no line, and the family's own record is never ordered, so these three
    // stay at 0.
    EXPECT_EQ(on_order("FAMSACA"), 0);
    EXPECT_EQ(on_order("FAMSBCB"), 0);
    EXPECT_EQ(on_order("FAM"), 0);
    EXPECT_EQ(on_order("P1"), 6);
    // The order after the finish: released (F9), still waiting to be printed.
    const std::optional<pohead_row> order = co.order("000125");
    ASSERT_TRUE(order.has_value());
    EXPECT_EQ(row_text(order->supplier_no), "S001");
    // Blank hold and blank status: the order is released and still waits to be printed.
    EXPECT_EQ(order->hold[0], ' ');
    EXPECT_EQ(order->status[0], ' ');

    r = co.run("=000125\nF9\nF10\nENTER\nF1\nF1\n", "", "list");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = spool_text(co.dir());
    EXPECT_TRUE(has(spool, "FREIGHT")) << spool;
    EXPECT_TRUE(has(spool, "Handle with care")) << spool;
    EXPECT_TRUE(has(spool, "FAMSBCA")) << spool;
    EXPECT_TRUE(has(spool, "FAMSACB")) << spool;

    r = co.run("=000125\nF9\nF5\nF9\nF1\n", "", "delete");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "Delete 000125?")) << r.transcript;
    EXPECT_FALSE(co.order("000125").has_value()) << r.transcript;
    // Each quantity added at entry is taken off again by the deletion: 6 of P1, 3 of FAMSBCA and 5
    // of FAMSACB.
    EXPECT_EQ(on_order("P1"), 0);
    EXPECT_EQ(on_order("FAMSBCA"), 0);
    EXPECT_EQ(on_order("FAMSACB"), 0);
}

// ---------------------------------------------------------------- row keys

namespace {

// Rewrites line n of the order through change.
template <typename F>
void line_change(const char* order, int n, F change) {
    // Reads the line with lock, lets change alter it and rewrites the record just read, so change
    // must leave the key alone. It goes past the program's own save: on-order and side rows do not
    // follow. A failed ASSERT leaves this function but not the test that called it.
    const int h = FileOpen(PODET_FILE, 1);
    ASSERT_GE(h, 0);
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s%4d", order, n);
    podet_row line{};
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 1, &line, sizeof line), 0);
    change(line);
    ASSERT_GE(dbi_rewrt(h, &line, sizeof line, 0), 0);
    dbi_unlock(h, 0);
}

// A company whose nominal account 4000 takes direct postings, for lines
// entered through the real line details.
struct coded_company : line_company {
    // The account is written straight into the nominal table, with NLCODESTR set to the four
    // digits of its code.
    coded_company() {
        set_key("NLCODESTR", "4");
        const int n = dbi_open("nl/nlmast.m", 1, 0, 1);
        nlmast_row m{};
        field_set(m.nominal_code, "4000");
        m.direct_posting = 'Y';
        dbi_write(n, &m, sizeof m, 0);
        dbi_close(n, 0);
    }
    // P1 offers the alternatives of slots (stock keys; "" blank).
    void alternatives(const std::vector<std::string>& slots) {
        // P3 is added here because line_company stocks only P1 and P2.
        add_stock("01", "P3", "");
        const int h = FileOpen(STOCK_FILE, 1);
        char key[40];
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", "P1");
        stock_row row{};
        ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row), 0);
        // Slots count from 1 while the list counts from 0. An empty text stays in its place as a
        // blank slot: {"01P2", "", "01P3"} fills slots 1 and 3.
        for (size_t i = 0; i < slots.size(); ++i) stock_alt_set(row, static_cast<int>(i) + 1, slots[i]);
        ASSERT_GE(dbi_rewrt(h, &row, sizeof row, 0), 0);
        dbi_unlock(h, 0);
    }
};

// The line details of a product line of 6 to account 4000, as the real
// details take them.
const char* const DETAILS_OF_6 = "=6\nF9\nF9\nENTER\n=4000\nF9\n";

}  // namespace

// The first F4 after P1 opens the offer and the second passes over P2. The blank slot 2 is skipped
// without a question, so F9 already answers for P3, and the details that follow belong to P3.
TEST(PoLineList, F4OffersTheProductsAlternativesAndTheLineGoesOnWithTheOneTaken) {
    coded_company co;
    co.alternatives({"01P2", "", "01P3"});
    // Slot 1 (P2) passed over with F4, slot 3 (P3) taken with F9.
    poord_result r = co.run(std::string("=000125\nF9\nF9\nF9\nF9\n=01\nENTER\n=P1\nF4\nF4\nF9\n") + DETAILS_OF_6 +
                                "F1\nF9\nF1\n",
                            "", "taken");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    std::vector<podet_row> lines = co.lines("000125");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    EXPECT_EQ(row_text(lines[0].product), "P3");
    // The line's 6 go to the product taken. P2 was shown on the row but not taken, so it must stay
    // at 0.
    EXPECT_EQ(on_order("P3"), 6);
    EXPECT_EQ(on_order("P1"), 0);
    EXPECT_EQ(on_order("P2"), 0);

    // F1 on the offer takes nothing: the row is entered again and no line is written.
    r = co.run("=000125\nF9\nF9\nF9\nF9\nF7\n=01\nENTER\n=P1\nF4\nF1\nF1\nF9\nF1\n", "", "none");
    // The line count is still 1, the line of the first run: F7 went past it to a new row, which
    // was left again after the offer was refused.
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(co.lines("000125").size(), 1u) << r.transcript;
    EXPECT_EQ(on_order("P1"), 0);
}

// A line with a status can be changed only through its status screen. The first two attempts,
// another product and the F2 browse, each raise change_invalid; F9 on the untouched row then opens
// the screen. No invoice exists for the line, so 'C' is accepted.
TEST(PoLineList, LineWithAStatusOpensItsStatusScreenUnderDA0533) {
    line_company co;
    co.add_line("000125", 1, 4, 5, "20/01/24", 0, "P1");
    line_change("000125", 1, [](podet_row& l) { l.status[0] = 'R'; });
    co.install({"DA0533"});
    // Another product on the row, then F2: both refused; then the row
    // accepted as it is opens the status screen, where C is set.
    poord_result r = co.lines_run("ENTER\n=P2\nF9\nENTER\nF2\nENTER\nF9\n=C\nF9\n", "status");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(count_of(r.transcript, "POPUP change_invalid"), 2) << r.transcript;
    std::vector<podet_row> lines = co.lines("000125");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].status[0], 'C');
    EXPECT_EQ(row_text(lines[0].product), "P1");
    // The line was put on file directly and a change of status moves no stock, so its 4 never show
    // here.
    EXPECT_EQ(on_order("P1"), 0);

    // Without the project such a line is passed over: the first row is a new line.
    co.install({});
    // The project list is now empty, so the keys typed at once on the first row make a new line,
    // and the line with status 'C' must stay as the first run left it.
    r = co.lines_run("=01\nENTER\n=P2\nF9\n", "plain");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    lines = co.lines("000125");
    ASSERT_EQ(lines.size(), 2u) << r.transcript;
    EXPECT_EQ(row_text(lines[0].product), "P1");
    EXPECT_EQ(lines[0].status[0], 'C');
    EXPECT_EQ(row_text(lines[1].product), "P2");
}

// The services called at a line's deletion are doubles that log their calls; POLINE_LATER_FAIL
// names the one to answer with failure. MRVERSION 1 turns the planning notes on, so that
// mr_texts_delete is called at all.
TEST(PoLineEntry, LaterServicesFollowTheLineAndAFailedOneKeepsTheLineAsItWas) {
    line_company co;
    co.set_key("MRVERSION", "1");
    co.lines_run("=01\nENTER\n=P1\nF9\n", "setup");
    ASSERT_EQ(on_order("P1"), 12);
    // The planning notes cannot be erased: the deletion is undone whole.
    poord_result r = co.lines_run("F5\nF9\nENTER\n", "refused", {"POLINE_LATER_FAIL=mr_texts_delete"});
    EXPECT_TRUE(has(r.log, "mr_texts_delete 000125       1")) << r.log;
    // The call is in the log although the deletion was undone: the log shows that the service was
    // asked, the line and the 12 on order show that its failure took everything back.
    EXPECT_TRUE(has(r.transcript, "POPUP line_write_failed")) << r.transcript;
    EXPECT_EQ(co.lines("000125").size(), 1u);
    EXPECT_EQ(on_order("P1"), 12);
    // Erased, the line's notes go with it.
    r = co.lines_run("F5\nF9\n", "erased");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.log, "mr_texts_delete 000125       1")) << r.log;
    EXPECT_TRUE(co.lines("000125").empty());
    EXPECT_EQ(on_order("P1"), 0);
    // EC trade is in use in this company (its stock extension table opens):
    // the line's EC row goes too.
    EXPECT_TRUE(has(r.log, "ec_record_delete 000125       1")) << r.log;
}

TEST(PoLineEntry, CostVarianceEntryFollowsTheLineUnderDA0403) {
    line_company co;
    co.install({"DA0403"});
    co.lines_run("=01\nENTER\n=P1\nF9\n", "add");
    // Gives the keys of the cost variance entries: 14 characters of line key and 4 of a number, 18
    // in all. The table is opened anew at each call, so the reading starts at its first record. A
    // table that does not open also gives an empty list, so the check for exactly one entry after
    // the adding gives meaning to the empty list after the deletion.
    auto entries = [] {
        std::vector<std::string> out;
        const int h = dbi_open("po/povhst.m", 0, 0, 0);
        if (h < 0) return out;
        povhst_row row{};
        while (dbi_read(h, DBI_NEXT, nullptr, 1, 0, &row, sizeof row) >= 0)
            out.emplace_back(reinterpret_cast<const char*>(&row), 18);
        dbi_close(h, 0);
        return out;
    };
    EXPECT_EQ(entries(), std::vector<std::string>{"000125       1   1"});
    co.lines_run("F5\nF9\n", "del");
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(co.lines("000125").empty());
}

// The same keys are played twice by the user clerk, and between the runs just one row is added,
// the one that gives him branch N1. The refusal and the later success therefore both come from the
// branch check.
TEST(PoLineList, BranchOfTheWarehouseIsCheckedUnderDA0744) {
    line_company co;
    co.install({"DA0744"});
    {
        // Warehouse 01 belongs to branch N1.
        const int h = dbi_open("st/stkwbr.m", 1, 0, 1);
        ASSERT_GE(h, 0);
        // The branch and then the warehouse, each two characters and a null.
        char row[6] = {'N', '1', 0, '0', '1', 0};
        ASSERT_GE(dbi_write(h, row, sizeof row, 0), 0);
        dbi_close(h, 0);
    }
    poord_result r = co.lines_run("=01\nENTER\n=P1\nF9\nENTER\n", "refused", {"VESTRA_USER=clerk"});
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_branch (\"N1\")")) << r.transcript;
    EXPECT_TRUE(co.lines("000125").empty());
    {
        // The clerk is given branch N1.
        const int h = dbi_open("st/stkubr.m", 1, 0, 1);
        ASSERT_GE(h, 0);
        // Eight characters of user and two of branch, with the null in the last byte.
        char row[11] = {};
        std::snprintf(row, sizeof row, "%-8.8s%-2.2s", "clerk", "N1");
        ASSERT_GE(dbi_write(h, row, sizeof row, 0), 0);
        dbi_close(h, 0);
    }
    r = co.lines_run("=01\nENTER\n=P1\nF9\n", "allowed", {"VESTRA_USER=clerk"});
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(co.lines("000125").size(), 1u) << r.transcript;
    EXPECT_EQ(on_order("P1"), 12);
}

// Three runs with the same keys: no information on the supplier's product at all, then a row
// saying 'N', then one saying 'Y'. Only the last may write a line, so a missing row counts as a
// refusal.
TEST(PoLineList, SupplierMustBeApprovedForTheProductUnderDA0199) {
    line_company co;
    co.install({"DA0199"});
    poord_result r = co.lines_run("=01\nENTER\n=P1\nF9\nENTER\n", "unknown");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP not_approved_supp (\"S001\", \"P1\")")) << r.transcript;
    EXPECT_TRUE(co.lines("000125").empty());
    // What the supplier says of P1, first not approved, then approved: the
    // base row and its row of sampling and inspection columns.
    posinf_row info{};
    char key[40];
    std::snprintf(key, sizeof key, "%-8.8s%-2.2s%-20.20s", "S001", "01", "P1");
    // The key has 30 characters: supplier in 8, warehouse in 2 and product in 20.
    std::memcpy(info.supplier_key, key, 30);
    const int h = FileOpen(28, 1);
    ASSERT_GE(h, 0);
    ASSERT_GE(AWrite(h, &info, sizeof info, 0), 0);
    for (const char approved : {'N', 'Y'}) {
        const int x = dbi_open("po/posivax.m", 1, 0, 1);
        ASSERT_GE(x, 0);
        char row[146] = {};
        // The extension row starts with the same key as the base row; byte 56 holds the approval.
        std::memcpy(row, &info, 34);
        row[56] = approved;
        // The second round finds the row of the first, so it is read with lock and erased before
        // the new one is written. In the first round there is none and the erase is skipped.
        if (dbi_read(x, DBI_EQUAL, row, 1, 1, nullptr, 0) >= 0) dbi_erase(x, 0);
        ASSERT_GE(dbi_write(x, row, sizeof row, 0), 0);
        dbi_close(x, 0);
        r = co.lines_run("=01\nENTER\n=P1\nF9\nENTER\n", std::string("approved_") + approved);
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_EQ(has(r.transcript, "POPUP not_approved_supp"), approved == 'N') << r.transcript;
        EXPECT_EQ(co.lines("000125").size(), approved == 'Y' ? 1u : 0u) << r.transcript;
    }
}

// A requisition number on the header marks the order. The product line is refused and the comment
// accepted; with POREQAMEND set to YES the same product line is taken. F7 in the second run passes
// the comment line.
TEST(PoLineList, OrderFromARequisitionTakesCommentsOnly) {
    line_company co;
    co.install({"DA0361", "DA0269"});
    {
        const int h = FileOpen(48, 1);
        ASSERT_GE(h, 0);
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s", "000125");
        pohead_row head{};
        // The header is read with lock and the same record rewritten, as there is no screen in
        // this test that sets the number.
        ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 1, &head, sizeof head), 0);
        field_set(head.req_number, "R00042");
        ASSERT_GE(dbi_rewrt(h, &head, sizeof head, 0), 0);
        dbi_unlock(h, 0);
    }
    poord_result r = co.lines_run("=01\nENTER\n=P1\nF9\nENTER\n=d\nF9\n=Call before delivery\nF9\n", "req");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP comments_only")) << r.transcript;
    const std::vector<podet_row> lines = co.lines("000125");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    EXPECT_EQ(lines[0].line_type[0], 'C');
    EXPECT_EQ(on_order("P1"), 0);
    // Amending such orders allowed: the product line is taken.
    co.set_key("POREQAMEND", "YES");
    r = co.lines_run("F7\n=01\nENTER\n=P1\nF9\n", "amend");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(co.lines("000125").size(), 2u) << r.transcript;
}

// The reversal of commitments runs inside the deletion's transaction. First it is made to fail,
// and order, lines and stock must be as before; then it succeeds and the deletion goes through.
TEST(PoOrderDelete, CommitmentsOfTheOrderAreReversedAndAFailedReversalChangesNothing) {
    line_company co;
    co.install({"DA0269"});
    co.set_key("NL_INSTAL", "YES");
    co.set_key("POCOMMST", "PORDER");
    co.add_line("000125", 1, 5, 5, "20/01/24", 0, "P1");
    co.add_line("000125", 2, 3, 5, "20/01/24", 0, "P2");
    poord_result r =
        co.run("=000125\nF9\nF5\nF9\nENTER\nF1\nF1\n", "", "refused", true, {"POLINE_LATER_FAIL=ponlcom_order_reverse"});
    EXPECT_TRUE(has(r.log, "ponlcom_order_reverse 000125")) << r.log;
    EXPECT_TRUE(has(r.transcript, "POPUP stock_update_failed")) << r.transcript;
    EXPECT_TRUE(co.order("000125").has_value());
    EXPECT_EQ(co.lines("000125").size(), 2u);
    EXPECT_EQ(on_order("P1"), 0);  // the lines were added here without on-order: nothing taken off
    r = co.run("=000125\nF9\nF5\nF9\nF1\n", "", "reversed", true);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.log, "ponlcom_order_reverse 000125")) << r.log;
    EXPECT_FALSE(co.order("000125").has_value()) << r.transcript;
    EXPECT_TRUE(co.lines("000125").empty());
    // The lines never raised on-order, so taking 5 and 3 off gives -5 and -3. These values also
    // prove that the refused run took nothing off for good, or they would be doubled.
    EXPECT_EQ(on_order("P1"), -5);
    EXPECT_EQ(on_order("P2"), -3);
}

// An order in USD at a rate of 1.25 lists its currency and a total in base currency, which the
// listing of a home currency order leaves out.
TEST(PoOrderPrint, ForeignCurrencyOrderListsItsRateAndBaseTotal) {
    line_company co;
    co.add_order("000130", "S001", ' ', ' ', "20/01/24", "USD", 1.25);
    co.add_line("000130", 1, 4, 5, "20/01/24", 0, "P1");
    const poord_result r = co.run("=000130\nF9\nF10\nENTER\nF1\nF1\n", "", "foreign", true);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = spool_text(co.dir());
    EXPECT_TRUE(has(spool, "Currency USD")) << spool;
    EXPECT_TRUE(has(spool, "Base total")) << spool;
    EXPECT_TRUE(has(spool, "Purchase order 000130")) << spool;
}

// The listing of an order on a company without the Brazilian legal
// papers: no ICMS line, every line within 80 columns and each figure
// under its heading, the company it is from at its head.
TEST(PoOrderPrint, TheListingFitsItsPageWithoutTheTaxesOfOtherCountries) {
    line_company co;
    co.set_key("COMPADDR1", "Vestra Buying Ltd");
    co.add_order("000131", "S001", ' ', ' ', "20/01/24");
    co.add_line("000131", 1, 4, 5, "20/01/24", 0, "P1");
    const poord_result r = co.run("=000131\nF9\nF10\nENTER\nF1\nF1\n", "", "listing", true);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = spool_text(co.dir());
    EXPECT_TRUE(has(spool, "Purchase order 000131")) << spool;
    EXPECT_TRUE(has(spool, "Vestra Buying Ltd\n")) << spool;
    EXPECT_FALSE(has(spool, "ICMS")) << spool;
    std::istringstream lines(spool);
    std::string heading, item;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << line << "\n" << spool;
        // rfind with position 0 asks whether the line begins with the text. This picks the heading
        // and the line of P1 out of the listing.
        if (line.rfind("Wh Product", 0) == 0) heading = line;
        if (line.rfind("01 P1", 0) == 0) item = line;
    }
    ASSERT_FALSE(item.empty()) << spool;
    // The place where a figure or heading ends. Figures are right-aligned, so columns are compared
    // by their right edges. The blank before 4.00 and 20.00 keeps the search from matching the
    // tail of a longer figure; 20.00 is 4 at 5.
    const auto end_of = [](const std::string& l, const std::string& part) { return l.find(part) + part.size(); };
    EXPECT_EQ(end_of(item, " 4.00"), end_of(heading, "Quantity")) << spool;
    EXPECT_EQ(end_of(item, " 20.00"), end_of(heading, "Value")) << spool;
}

// The order has a goods line of 20, an ICMS line of 7 and an IPI line of 3, as an earlier entry
// would have left them. The ICMS line is hidden, the IPI line is shown but closed to the clerk,
// and both are worked out anew when the list is left.
TEST(PoLineList, TaxLinesOfLegalPapersAreNotTheClerksAndAreBuiltAgainOnLeaving) {
    line_company co;
    co.set_key("LEGALPAPER", "INVOICE");
    {
        // The order's fiscal details: delivery state SP, tax operations 101
        // and 102 (their rows), transit code 2 (goods from another state).
        char state[129] = "SP";
        // File 84 takes the state and file 82 the tax operations. Both must be on file because the
        // second run types SP, 101 and 102 on the fiscal screen.
        const int s = FileOpen(84, 1);
        ASSERT_GE(s, 0);
        ASSERT_GE(AWrite(s, state, sizeof state, 0), 0);
        const int t = FileOpen(82, 1);
        ASSERT_GE(t, 0);
        for (const char* code : {"101", "102"}) {
            char op[50] = {};
            std::snprintf(op, sizeof op, "%-3.3s", code);
            ASSERT_GE(AWrite(t, op, sizeof op, 0), 0);
        }
    }
    co.add_line("000125", 1, 4, 5, "20/01/24", 0, "P1");
    co.add_line("000125", 2, 1, 7, "20/01/24", 0, "ICMS", 'S');
    co.add_line("000125", 3, 1, 3, "20/01/24", 0, "IPI", 'S');
    line_change("000125", 3, [](podet_row& l) { l.goods_vat_ind[0] = 'V'; });
    {
        const int h = dbi_open("po/podetl.m", 1, 0, 1);
        ASSERT_GE(h, 0);
        // Each line has a legal-paper row whose kind tells what it is: '0' for the goods line, '1'
        // for the ICMS line and '2' for the IPI line.
        const std::pair<int, char> kinds[] = {{1, '0'}, {2, '1'}, {3, '2'}};
        for (const auto& [n, kind] : kinds) {
            podetl_row lp{};
            char key[20];
            std::snprintf(key, sizeof key, "%-10.10s%4d", "000125", n);
            std::memcpy(lp.line_key, key, 14);
            lp.line_kind[0] = kind;
            if (n == 1) lp.ipi_rate = 10;  // the goods line's taxes as worked out before
            ASSERT_GE(dbi_write(h, &lp, sizeof lp, 0), 0);
        }
        dbi_close(h, 0);
    }
    // The listing gives the order's ICMS from its ICMS line.
    poord_result printed = co.run("=000125\nF9\nF10\nENTER\nF1\nF1\n", "", "print", true);
    ASSERT_EQ(printed.status, 0) << printed.transcript << printed.err;
    const std::string spool = spool_text(co.dir());
    EXPECT_TRUE(has(spool, "ICMS value           7.00")) << spool;

    // Row 1 is the goods line, row 2 the IPI line (the ICMS line is not
    // shown): the IPI line cannot be changed.
    const poord_result r =
        co.run("=000125\nF9\nF9\nF9\nF9\nENTER\n=SP\nENTER\n=N\nENTER\n=101\nENTER\n=102\nENTER\n=2\nF9\n"
               "F9\nENTER\n=OTHER\nF9\nENTER\nF1\nF9\nF1\n",
               "", "tax", true);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    // Two of the three lines are shown, on one page. The total of 23 is 20 and 3; the hidden 7 of
    // ICMS is not part of it, or it would read 30.
    EXPECT_TRUE(has(r.transcript, "page_of = \" 1\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "total_value = \"23.00\"")) << r.transcript;  // goods 20 and IPI 3
    EXPECT_TRUE(has(r.transcript, "POPUP no_amend_lptax")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "product_code[3] = \"ICMS\"")) << r.transcript;
    // Left with F1 the order's tax lines are built again from its goods,
    // which carry no tax here: only the goods line stays.
    const std::vector<podet_row> lines = co.lines("000125");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    EXPECT_EQ(row_text(lines[0].product), "P1");
    // F9 on the goods line saved it with the double's quantity of 12, so the check of its
    // legal-paper row below follows a real save.
    EXPECT_EQ(+(lines[0].qty_ordered), 12);
    // The goods line saved again keeps its legal-paper row as it was.
    const int h = dbi_open("po/podetl.m", 0, 0, 0);
    ASSERT_GE(h, 0);
    char key[20];
    std::snprintf(key, sizeof key, "%-10.10s%4d", "000125", 1);
    podetl_row lp{};
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &lp, sizeof lp), 0);
    dbi_close(h, 0);
    EXPECT_EQ(lp.line_kind[0], '0');
    // The rate of 10 was put there before the run, so finding it again shows that the save did not
    // replace the row with an empty one.
    EXPECT_EQ(+(lp.ipi_rate), 10);
}

// The doubles stand in for the contract: it holds P1 unless POLINE_CONTRACT_ITEMS lists other
// products. P2 is refused first, and P1 is then entered on the same row.
TEST(PoLineList, OrderUnderAContractTakesTheContractsItemsAndMovesItsActuals) {
    line_company co;
    co.install({"DA0534"});
    {
        // Order 000125 is placed against contract C0001.
        const int h = dbi_open("po/pohdct.m", 1, 0, 1);
        ASSERT_GE(h, 0);
        char row[35] = {};
        std::memcpy(row, "000125    ", 10);
        // The order number takes the first 10 bytes and the contract starts at byte 12.
        std::memcpy(row + 12, "C0001", 5);
        ASSERT_GE(dbi_write(h, row, sizeof row, 0), 0);
        dbi_close(h, 0);
    }
    poord_result r = co.lines_run("=01\nENTER\n=P2\nF9\nENTER\n=01\nENTER\n=P1\nF9\n", "contract");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP contract_mats_only (\"C0001\", \"P2\")")) << r.transcript;
    std::vector<podet_row> lines = co.lines("000125");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    EXPECT_EQ(row_text(lines[0].product), "P1");
    // The log gives the old line and then the new one, with "-" for none. A new line has no old
    // one, and a deleted line has no new one, which turns the order round in the last check.
    EXPECT_TRUE(has(r.log, "contract_actuals_update - 000125       1")) << r.log;
    // The line's product cannot change under the contract.
    r = co.lines_run("ENTER\n=P2\nF9\nENTER\n", "change", {"POLINE_CONTRACT_ITEMS=P1,P2"});
    // The contract is made to hold both products for this run, so the refusal can come only from
    // the rule against changing the product.
    EXPECT_TRUE(has(r.transcript, "POPUP cont_change_invalid")) << r.transcript;
    EXPECT_EQ(row_text(co.lines("000125").at(0).product), "P1");
    // Deleted, the line's quantity leaves the contract's actuals.
    r = co.lines_run("F5\nF9\n", "delete");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.log, "contract_actuals_update 000125       1 -")) << r.log;
    EXPECT_TRUE(co.lines("000125").empty());
}

// The ship date is set on the bundle line by line_change, and saving that line must carry it to
// the lines of its bundle. POLINE_QTY=1 keeps the quantity as it was.
TEST(PoLineEntry, BundleLineSavedPassesItsShipDateToItsBundle) {
    line_company co;
    co.add_line("000125", 1, 1, 5, "20/01/24", 0, "P1", 'B');
    for (int n = 2; n <= 4; ++n) co.add_line("000125", n, 1, 5, "20/01/24", 0, "P2");
    line_change("000125", 1, [](podet_row& l) { field_set(l.ship_date, "25/01/24"); });
    // Lines 2 and 3 belong to the bundle; line 4 does not.
    for (int n = 2; n <= 3; ++n) line_change("000125", n, [](podet_row& l) { field_set(l.bundle_line_ref, "B1"); });
    const poord_result r = co.lines_run("F9\n", "bundle", {"POLINE_QTY=1"});
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::vector<podet_row> lines = co.lines("000125");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(row_text(lines[1].ship_date), "25/01/24");
    EXPECT_EQ(row_text(lines[2].ship_date), "25/01/24");
    EXPECT_EQ(row_text(lines[3].ship_date), "");
}

// Under DA0558 with projects installed the list uses a form with a project column. One line has a
// project and the other has none, so the check on row 2 shows that the code of row 1 is not
// carried down.
TEST(PoLineList, ProjectFormsShowEachLinesProject) {
    line_company co;
    co.install({"DA0558"});
    co.set_key("PR_INSTAL", "YES");
    co.add_line("000125", 1, 4, 5, "20/01/24", 0, "P1");
    co.add_line("000125", 2, 2, 5, "20/01/24", 0, "P2");
    {
        // Line 1 is coded to project PRJ1; line 2 has no project row.
        const int h = dbi_open("po/ponlext.m", 1, 0, 1);
        ASSERT_GE(h, 0);
        char row[77] = {};
        // The formatted text fills bytes 0 to 28 with its null at 29: the 'O', the order in 10,
        // the line in 4, 8 blanks and six zeros. The project is then copied in at byte 30.
        std::snprintf(row, sizeof row, "O%-10.10s%4d%8s000000", "000125", 1, "");
        std::memcpy(row + 30, "PRJ1", 4);
        ASSERT_GE(dbi_write(h, row, sizeof row, 0), 0);
        dbi_close(h, 0);
    }
    const poord_result r = co.lines_run("", "projects");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "FORM order_lines_pr")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "project_code[1] = \"PRJ1\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "project_code[2] = \"PRJ1\"")) << r.transcript;
}

TEST(PoLineList, CommittedOrderPassesOverLinesAlreadyReceivedUnderDA0269) {
    line_company co;
    co.install({"DA0269"});
    co.set_key("NL_INSTAL", "YES");
    co.set_key("POCOMMST", "PORDER");
    co.add_line("000125", 1, 5, 5, "20/01/24", 2, "P1");
    co.add_line("000125", 2, 3, 5, "20/01/24", 0, "P2");
    {
        const int h = FileOpen(48, 1);
        ASSERT_GE(h, 0);
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s", "000125");
        pohead_row head{};
        ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 1, &head, sizeof head), 0);
        head.committed[0] = 'Y';
        ASSERT_GE(dbi_rewrt(h, &head, sizeof head, 0), 0);
        dbi_unlock(h, 0);
    }
    // The first row offered is line 2: the received line 1 is passed over.
    const poord_result r = co.lines_run("F9\n", "committed", {"POLINE_QTY=7"});
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::vector<podet_row> lines = co.lines("000125");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(+(lines[0].qty_ordered), 5);
    EXPECT_EQ(+(lines[1].qty_ordered), 7);
    // The log names the old line and the new one, here the same key: the commitment is moved to
    // the new quantity and not added a second time.
    EXPECT_TRUE(has(r.log, "ponlcom_line 000125       2 000125       2")) << r.log;
}

// The cross reference can be read from either side: 1 by the sales line, 2 by the purchase order.
// Deleting the order must leave nothing to find by its number, while the sales line's entry stays
// with a blank purchase order.
TEST(PoOrderDelete, OrderBoughtForASalesLineNoLongerNamedByIt) {
    line_company co;
    co.set_key("OP_INSTAL", "YES");
    co.set_key("OPPOBACK", "YES");
    co.add_line("000125", 1, 5, 5, "20/01/24", 0, "P1");
    const std::string dir = co.key("OPFILESDD");
    ASSERT_GE(xref_write(dir.c_str(), "SO1           1", "000125"), 0);
    // Makes sure the link is there beforehand, or the check for nullptr after the deletion would
    // prove nothing.
    ASSERT_NE(xref_read_other(dir.c_str(), 2, "000125    "), nullptr);
    const poord_result r = co.run("=000125\nF9\nENTER\nF5\nF9\nF1\n", "", "b2b", true);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(co.order("000125").has_value()) << r.transcript;
    EXPECT_EQ(xref_read_other(dir.c_str(), 2, "000125    "), nullptr);
    const char* po = xref_read_other(dir.c_str(), 1, "SO1           1");
    ASSERT_NE(po, nullptr);
    EXPECT_EQ(std::string(rtrim(po)), "");
}

// A code that is no product of the warehouse (or no service) stays on its
// row as typed, the cursor on it, to be put right rather than typed again.
TEST(PoLineList, ARefusedCodeStaysOnItsRowToBePutRight) {
    // For each case the row as typed and the read expected after the refusal. The code shown
    // inside that read is what matters: it proves that the field still holds what the clerk typed.
    const struct {
        const char* what;
        const char* typed;  // the row as first typed
        const char* read;   // the read after the refusal
    } cases[] = {
        {"product", "=01\nENTER\n=NOPE\nF9\n", "READ order_lines.product_code[1] = \"NOPE\""},
        {"service", "ENTER\n=NOSERV\nF9\n", "READ order_lines.product_code[1] = \"NOSERV\""},
    };
    for (const std::string backend : {"native", "pg"}) {
        // The pg round runs only where VESTRA_PG is set in the environment; elsewhere the test
        // covers the native tables alone.
        if (backend == "pg" && !std::getenv("VESTRA_PG")) continue;
        SCOPED_TRACE(backend);
        for (const auto& c : cases) {
            const company_on_backend<line_company> made(backend);
            line_company& co = *made.co;
            // After the refusal ENTER answers the pop-up and P1 is typed over the code. BTAB goes
            // back to the warehouse, which the service case had left blank, so both cases end as a
            // product line of warehouse 01.
            const poord_result r =
                co.lines_run(std::string(c.typed) + "ENTER\n=P1\nBTAB\n=01\nF9\n", c.what, made.env);
            ASSERT_EQ(r.status, 0) << r.transcript << r.err;
            const size_t refused = r.transcript.find("POPUP prod_inval");
            ASSERT_NE(refused, std::string::npos) << c.what << "\n" << r.transcript;
            // The search starts at the pop-up, because a read before the refusal would say nothing
            // about what stays on the row.
            EXPECT_NE(r.transcript.find(c.read, refused), std::string::npos) << c.what << "\n" << r.transcript;
            const std::vector<podet_row> lines = co.lines("000125");
            ASSERT_EQ(lines.size(), 1u) << c.what << "\n" << r.transcript;
            EXPECT_EQ(row_text(lines[0].product), "P1") << c.what;
        }
    }
}

// No warehouse or product is typed here: both come from the browse, whose first product is P1. The
// 12 on order shows that the line was then saved like a typed one.
TEST(PoLineList, F2BrowsesTheItemsAndTheChoiceIsEnteredOnTheRow) {
    line_company co;
    // On the product: the choice of browse (products first), the first
    // product, then the row accepted as the browse filled it.
    const poord_result r = co.lines_run("ENTER\nF2\nF9\nF9\nF9\n", "browse");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::vector<podet_row> lines = co.lines("000125");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    EXPECT_EQ(row_text(lines[0].warehouse), "01");
    EXPECT_EQ(row_text(lines[0].product), "P1");
    EXPECT_EQ(on_order("P1"), 12);
}

// The bill of materials keeps how much of a planned detail is linked to order lines, and saving or
// deleting a line has to move that figure by the line's change. It starts at 4 of 10 planned, the
// quantity of the line itself.
TEST(PoLineEntry, ProjectBillOfMaterialsFollowsTheLineUnderDA0552) {
    line_company co;
    co.install({"DA0552"});
    co.add_line("000125", 1, 4, 5, "20/01/24", 0, "P1");
    line_change("000125", 1, [](podet_row& l) { l.orig_qty = l.tran_orig_orderq = 4; });
    // Line 1 is linked to detail D1, planned 10, of which the line's 4 are linked.
    {
        const int links = FileOpen(1133, 1);
        ASSERT_GE(links, 0);
        // The link row starts with the detail in 12 characters, then the order number in 10 and
        // two more; the line number follows at byte 24.
        char link[40] = {};
        std::memcpy(link, "D1          000125    P ", 24);
        std::memcpy(link + 24, "   1", 4);
        ASSERT_GE(dbi_write(links, link, sizeof link, 0), 0);
        const int details = FileOpen(1129, 1);
        ASSERT_GE(details, 0);
        char detail[662] = {};
        std::memcpy(detail, "D1          ", 12);
        const double planned = 10, linked = 4;
        // The doubles are copied by byte position, the planned quantity at 454 and the linked one
        // at 614, since the row is a plain byte array here.
        std::memcpy(detail + 454, &planned, 8);
        std::memcpy(detail + 614, &linked, 8);
        ASSERT_GE(dbi_write(details, detail, sizeof detail, 0), 0);
    }
    // Reads the linked quantity back from the detail row; -1 stands for a row that is not there.
    auto linked = [] {
        const int h = FileOpen(1129, 1);
        char key[16] = "D1          ";
        char detail[662] = {};
        if (dbi_read(h, DBI_EQUAL, key, 1, 0, detail, sizeof detail) < 0) return -1.0;
        double v = 0;
        std::memcpy(&v, detail + 614, 8);
        return v;
    };
    // Amended to 7: the bill's linked quantity moves by 3.
    poord_result r = co.lines_run("F9\n", "amend", {"POLINE_QTY=7"});
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    // 4 and the change of 3 make 7. Adding the whole new quantity would give 11.
    EXPECT_EQ(linked(), 7);
    // Deleted: unlinked, its 7 leave the bill.
    r = co.lines_run("F5\nF9\n", "delete");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(co.lines("000125").empty());
    EXPECT_EQ(linked(), 0);
}

// The line is entered without a VAT code, so the code of POVATCODE is used. 12 at 5 make 60, and
// 20 % of that is the 12 expected as the VAT value.
TEST(PoLineEntry, LineCarriesItsVatAmountsUnderDA0361WithDA0370) {
    line_company co;
    co.install({"DA0361", "DA0370"});
    co.set_key("POVATCODE", "S");
    {
        cevat_row vat{};
        field_set(vat.vat_code, "S");
        field_set(vat.description, "Standard");
        vat.rate = 20;
        const int h = FileOpen(3, 1);
        ASSERT_GE(h, 0);
        ASSERT_GE(AWrite(h, &vat, sizeof vat, 0), 0);
    }
    // A line of 12 at 5 without a VAT code of its own: POVATCODE's 20 % of 60.
    const poord_result r = co.lines_run("=01\nENTER\n=P1\nF9\n", "vat");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::vector<podet_row> lines = co.lines("000125");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    EXPECT_EQ(row_text(lines[0].new_vat_code), "S");
    const int h = dbi_open("po/podetx1.m", 0, 0, 0);
    ASSERT_GE(h, 0);
    char key[20] = "000125       1";
    char ext[100] = {};
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, ext, sizeof ext), 0);
    dbi_close(h, 0);
    double percent = 0, value = 0;
    // The percentage is at byte 67 of the extension row and the value at byte 83. They are copied
    // out because a double at such a place cannot be read through a pointer in a well-defined way.
    std::memcpy(&percent, ext + 67, 8);
    std::memcpy(&value, ext + 83, 8);
    EXPECT_EQ(percent, 20);
    EXPECT_EQ(value, 12);
}
