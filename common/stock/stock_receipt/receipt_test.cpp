// Receipts into the stock queue on a temporary company, through the real
// record layer, history and posting: the layer written, the stock record,
// the history row and the posting lines of a receipt; receipts refused;
// transfers with their uplift; layer sequences of two processes at once;
// and a process killed before its caller commits.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <vector>
#include <string>

#include "common/projects/project_authority/project_authority.h"
#include "common/screens/testing/idle_check_scope.h"
#include "common/stock/stock_receipt/receipt_test_support.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_reservations/reservations.h"
#include "extensions/stock.h"
#include "platform/base/globals.h"
#include "records/catalogue/system_keys.h"
#include "tables/common_browses.h"
#include "tables/extensions_sales.h"
#include "tables/extensions_stock.h"
#include "tables/project_authority.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock_history.h"
#include "tables/stock_posting.h"
#include "common/screens/testing/same_process.h"

namespace {

using namespace receipt_test;

// Tests that watch what is held while the clerk types put their check file under this company's
// root, so no path outside the temporary company is used.
TempCompanyEnvironment* const company = temp_company();

// One receipt as a caller runs it: its transaction, the stock record held
// with lock, fifo_in, the commit.
double receive(char kind, const char* module, double qty, fifo_receipt_args& args, stock_movement& move) {
    // The defaults are written into the caller's own args, and only where a field is still null or
    // empty. A test that sets one detail therefore gets the usual date and batch for the rest, and
    // later expectations such as "GRN1" and 05/03/24 rest on these four lines.
    if (!args.receipt_date) args.receipt_date = "05/03/24";
    if (!args.history_type) args.history_type = "recp";
    if (!args.description) args.description = "Goods in";
    if (!args.batch[0]) field_set(args.batch, "GRN1");
    // The transaction is opened before the stock record is read, so that the lock and everything
    // fifo_in writes belong to one unit that the commit below ends.
    dbi_transaction tx;
    stock_row row{};
    const int h = held_stock(row);
    // fifo_in may rewrite the module text it is given, so it gets a writable copy of two letters
    // and a terminator instead of the caller's literal. The copy is dropped here, so a test that
    // wants to see the rewritten text has to call fifo_in itself.
    char mod[3];
    std::snprintf(mod, sizeof mod, "%s", module);
    const double received = fifo_in(kind, mod, h, row, qty, args, move);
    // The commit must succeed for a refused receipt too: a refusal returns 0 but leaves the
    // caller's transaction usable. Tests in which fifo_in aborts the transaction cannot use this
    // helper and run their own.
    EXPECT_EQ(tx.commit(), 0);
    dbi_close(h, 0);
    return received;
}

// For tests that need nothing but the defaults. What fifo_in writes back into args is lost here,
// while move still returns to the test.
double receive(char kind, const char* module, double qty, stock_movement& move) {
    fifo_receipt_args args;
    return receive(kind, module, qty, args, move);
}

// Nets the posting lines by account, so a test does not depend on how many lines a receipt writes
// or in which order. Account names are trimmed because the column is padded, so "1000" can be
// looked up as it stands.
std::map<std::string, double> postings() {
    std::map<std::string, double> out;
    for (const stnlmov_row& r : rows_of<stnlmov_row>("st/stnlmov.m"))
        out[std::string(rtrim(r.nl_account))] += r.amount;
    return out;
}

// Each test follows the same path: the parent prepares tables and settings, in_process runs the
// receipt and returns its status and transcript, and the parent then reads the tables back.
// Settings that only the receipt should see are made inside the lambda, after start. Keys that
// SetUp does not list are not put back by it, which is why several tests set theirs to null when
// they end.
class Receipt : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests count rows and expect the first layer to take sequence 000000, so the queue,
        // history and posting tables must begin empty.
        for (const char* t : {"st/stock.m", "st/stque.m", "st/stquea.m", "st/stquet.m", "st/stkhst.m",
                              "st/stkhstt.m", "st/stnlmov.m", "st/stgltr.m"})
            clear_table(t);
        // Ten units at a cost of 5. The expected quantities and costs in the tests are worked out
        // from this: a stock of 20 after receiving 10, or an average cost of 6 after receiving
        // them at 7.
        put_row("st/stock.m", product(10, 5));
        set_key("STLIFOFIFO", "FIFO");
        set_key("STWTAVCOST", "YES");
        set_key("STWTCOST", "YES");
        set_key("STVALDEC", "2");
        set_key("STQTYDEC", "0");
        set_key("STINSPECT", "NONE");
        set_key("STBATINFO", "NO");
        set_key("STBATCHRET", "NO");
        set_key("NL_INSTAL", "NO");
        set_key("STNLMOVTYP", "ONK");
        // Four different accounts, so that postings() can tell the stock side of a receipt from
        // its contra side and from the duty line.
        set_key("STNLBSACC", "1000");
        set_key("STNLGRNACC", "2000");
        set_key("STNLDUTY", "3000");
        set_key("STNLTRNACC", "4000");
        // Starts as NO so that the first test can see a receipt with posting lines turn it to YES.
        set_key("STMOVPOST", "NO");
        // Project switches are cleared here because some tests leave theirs on when they end.
        set_projects({});
        // The run log is looked through for messages, so lines from an earlier test must not be
        // there to be found.
        std::remove(runlog_path().c_str());
    }
};

// Expects a receipt to have left no trace: no layer, history or posting
// line, and the product still holding 10.
void expect_nothing_received() {
    // Holds only for a test that started from the fixture's product of 10 and put no layer of its
    // own into the queue.
    EXPECT_TRUE(rows_of<stque_row>("st/stque.m").empty());
    EXPECT_TRUE(rows_of<stkhst_row>("st/stkhst.m").empty());
    EXPECT_TRUE(rows_of<stnlmov_row>("st/stnlmov.m").empty());
    EXPECT_DOUBLE_EQ(stored_product().units, 10);
}

// Ten units worth 70 come to 7 each, which becomes the layer's cost and the current cost. The
// standard cost is the weighted average: 10 at 5 plus 10 at 7 is 120, over 20 units gives 6.
TEST_F(Receipt, GoodsInBecomeALayerWithItsHistoryAndPostings) {
    const child_result r = in_process([] {
        // Mode 2 is a run without a user, so no script of keys is needed. What would have been a
        // pop-up goes to the run log, which is why the failure text below prints it.
        start(2);
        stock_movement move = values(70);
        EXPECT_DOUBLE_EQ(receive('G', "st", 10, move), 10);
        EXPECT_DOUBLE_EQ(move.value, 70) << "the values come back as passed";
        EXPECT_DOUBLE_EQ(move.labour, 0);
        EXPECT_DOUBLE_EQ(move.overhead, 0);
        EXPECT_DOUBLE_EQ(move.outwork, 0);
    });
    ASSERT_EQ(r.status, 0) << r.transcript << run_log();

    const auto layers = rows_of<stque_row>("st/stque.m");
    // Stops the test here when the count is wrong, since the lines below index the first row.
    ASSERT_EQ(layers.size(), 1u);
    // A layer's key is 28 characters long: the 22 of ITEM followed by a six-digit sequence, which
    // starts at 000000 in a FIFO queue.
    EXPECT_EQ(std::string(layers[0].stock_key, 28), std::string(ITEM) + "000000");
    EXPECT_DOUBLE_EQ(layers[0].quantity, 10);
    EXPECT_DOUBLE_EQ(layers[0].free_quantity, 10);
    EXPECT_DOUBLE_EQ(layers[0].unit_cost, 7);
    // The batch column is ten characters wide and padded with blanks, so the expected text carries
    // the padding.
    EXPECT_STREQ(layers[0].batch_number, "GRN1      ");
    EXPECT_STREQ(layers[0].receipt_date, "05/03/24");

    const stock_row after = stored_product();
    EXPECT_DOUBLE_EQ(after.units, 20);
    EXPECT_DOUBLE_EQ(after.current_cost, 7);
    EXPECT_DOUBLE_EQ(after.standard_cost, 6);
    EXPECT_DOUBLE_EQ(after.month_to_date03, 10);

    const auto history = rows_of<stkhst_row>("st/stkhst.m");
    ASSERT_EQ(history.size(), 1u);
    EXPECT_DOUBLE_EQ(history[0].quantity, 10);
    EXPECT_DOUBLE_EQ(history[0].unit_cost, 7);

    // The whole map is compared, so a line on any further account fails the test as well. The two
    // amounts cancel out, as the lines of one receipt must.
    const std::map<std::string, double> lines = {{"1000", 70}, {"2000", -70}};
    EXPECT_EQ(postings(), lines);
    EXPECT_STREQ(syskey_value("STMOVPOST"), "YES");
}

// A FIFO queue counts up from 000000 and a LIFO queue counts down from 999999. Rows are read in
// key order, so after two LIFO receipts the newer layer, 999998, comes first.
TEST_F(Receipt, FurtherLayersTakeTheNextSequenceOfTheirOrder) {
    const child_result fifo = in_process([] {
        start(2);
        for (int i = 0; i < 3; ++i) {
            stock_movement move = values(10);
            EXPECT_DOUBLE_EQ(receive('G', "st", 2, move), 2);
        }
    });
    ASSERT_EQ(fifo.status, 0) << fifo.transcript << run_log();
    std::vector<std::string> keys;
    for (const stque_row& q : rows_of<stque_row>("st/stque.m")) keys.push_back(std::string(q.stock_key + 22, 6));
    EXPECT_EQ(keys, (std::vector<std::string>{"000000", "000001", "000002"}));

    // Emptied because the sequence continues from the layers already there. The stock record keeps
    // the six units of the FIFO part, which the LIFO part does not look at.
    clear_table("st/stque.m");
    set_key("STLIFOFIFO", "LIFO");
    const child_result lifo = in_process([] {
        start(2);
        for (int i = 0; i < 2; ++i) {
            stock_movement move = values(10);
            EXPECT_DOUBLE_EQ(receive('G', "st", 2, move), 2);
        }
    });
    ASSERT_EQ(lifo.status, 0) << lifo.transcript << run_log();
    keys.clear();
    for (const stque_row& q : rows_of<stque_row>("st/stque.m")) keys.push_back(std::string(q.stock_key + 22, 6));
    EXPECT_EQ(keys, (std::vector<std::string>{"999998", "999999"}));
}

// The message serves twice: it is the pop-up to look for, and its presence decides whether the
// clerk's script needs a key to close one.
struct refused_case {
    char kind;
    double qty;
    const char* message;  // null: silent
};

TEST_F(Receipt, RefusedReceiptsWriteNothingAndZeroTheValues) {
    // A quantity of zero is refused silently, while a negative quantity or a kind that fifo_in
    // does not receive is told to the clerk.
    const refused_case cases[] = {
        {'G', 0, nullptr}, {'G', -1, "bad_queue_qty"}, {'A', 5, "bad_movement_type"},
        {'C', 5, "bad_movement_type"}, {'W', 5, "bad_movement_type"},
    };
    // The cases share one set of tables without a reset, which works because each must leave them
    // as it found them. A case that wrote something would make the following ones fail too.
    for (const refused_case& c : cases) {
        SCOPED_TRACE(std::string(1, c.kind) + " " + std::to_string(c.qty));
        const child_result r = in_process(
            [&] {
                start(0);
                // The values go in above zero, so that a sum of zero afterwards shows that the
                // refusal cleared them.
                stock_movement move = values(70, 1, 1, 1);
                EXPECT_DOUBLE_EQ(receive(c.kind, "st", c.qty, move), 0);
                EXPECT_DOUBLE_EQ(move.value + move.labour + move.overhead + move.outwork, 0);
            },
            c.message ? "ENTER\n" : "");
        EXPECT_EQ(r.status, 0) << r.transcript;
        if (c.message)
            EXPECT_NE(r.transcript.find(std::string("POPUP ") + c.message), std::string::npos) << r.transcript;
        else
            EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;
        expect_nothing_received();
    }
}

// The uplift is 10 percent of 200, that is 20. The layer is worth 220, or 22 a unit for 10 units.
// The stock account takes 220, the duty account -20 and the remaining accounts -200, so the lines
// add up to zero.
TEST_F(Receipt, ATransferCarriesItsUpliftIntoTheLayerAndTheDutyLine) {
    const child_result r = in_process([] {
        start(2);
        // The details of a transfer reach fifo_in through this shared context and not through
        // args, so they must be set before the call.
        field_set(fifo_transfer().issued_sequence, "000000");
        stock_movement move = values(200);
        move.uplift_pct = 10;
        EXPECT_DOUBLE_EQ(receive('T', "st", 10, move), 10);
        EXPECT_DOUBLE_EQ(move.value, 200) << "the caller's value again";
    });
    ASSERT_EQ(r.status, 0) << r.transcript << run_log();
    const auto layers = rows_of<stque_row>("st/stque.m");
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(std::string(layers[0].stock_key + 22, 6), "000000");
    EXPECT_DOUBLE_EQ(layers[0].unit_cost * layers[0].quantity, 220);
    const stock_row after = stored_product();
    EXPECT_DOUBLE_EQ(after.month_to_date05, 10);
    EXPECT_DOUBLE_EQ(after.current_cost, 22);
    const auto lines = postings();
    EXPECT_DOUBLE_EQ(lines.at("1000"), 220);
    EXPECT_DOUBLE_EQ(lines.at("3000"), -20);
    // The test does not fix which account takes the other side of the transfer, so it adds up
    // whatever is on neither the stock nor the duty account.
    double contra = 0;
    for (const auto& [account, amount] : lines)
        if (account != "1000" && account != "3000") contra += amount;
    EXPECT_DOUBLE_EQ(contra, -200);
}

// No layer is written, but the history row is, and the stock record rises from 10 to 13 with
// nothing counted as uninspected.
TEST_F(Receipt, WithoutAQueueTheStockRecordAloneTakesTheReceipt) {
    set_key("STLIFOFIFO", "");
    const child_result r = in_process([] {
        start(2);
        stock_movement move = values(30);
        fifo_receipt_args args;
        // Passed in as N so that the Y found afterwards can only have been set by fifo_in.
        field_set(args.passed, "N");
        EXPECT_DOUBLE_EQ(receive('P', "st", 3, args, move), 3);
        EXPECT_STREQ(args.passed, "Y") << "stock outside a queue is never awaiting inspection";
    });
    ASSERT_EQ(r.status, 0) << r.transcript << run_log();
    EXPECT_TRUE(rows_of<stque_row>("st/stque.m").empty());
    EXPECT_EQ(rows_of<stkhst_row>("st/stkhst.m").size(), 1u);
    EXPECT_DOUBLE_EQ(stored_product().units, 13);
    EXPECT_DOUBLE_EQ(stored_product().uninspected, 0);
}

// The serial flag is set on the product, but the transfer names no serial number. The refusal is
// told to the clerk, hence a run with a user and one key to close the pop-up.
TEST_F(Receipt, ATransferOfASerialProductWithoutItsSerialIsRefused) {
    stock_row serial = product();
    field_set(serial.serial_numbered, "S");
    put_row("st/stock.m", serial);
    const child_result r = in_process(
        [] {
            start(0);
            stock_movement move = values(10);
            EXPECT_DOUBLE_EQ(receive('T', "st", 1, move), 0);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP bad_serial_number"), std::string::npos) << r.transcript;
    EXPECT_TRUE(rows_of<stque_row>("st/stque.m").empty());
}

// The one existing layer holds the highest six-digit sequence, so a FIFO queue has no next one to
// give. The clerk sees two messages, that the queue is full and how much was received, and the
// script answers both.
TEST_F(Receipt, AFullQueueReceivesNothingAndSaysTheReceiptWasReduced) {
    stque_row last{};
    // Copies just the 22 characters of the key before the sequence, without a terminator. The
    // sequence is set separately on the next line.
    std::memcpy(last.stock_key, ITEM, 22);
    field_set(last.sequence, "999999");
    last.quantity = last.free_quantity = 1;
    put_row("st/stque.m", last);
    const child_result r = in_process(
        [] {
            start(0);
            stock_movement move = values(10);
            EXPECT_DOUBLE_EQ(receive('G', "st", 2, move), 0);
        },
        "ENTER\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP no_more_queue"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Received 0 of 2"), std::string::npos) << r.transcript;
    EXPECT_EQ(rows_of<stque_row>("st/stque.m").size(), 1u);
    EXPECT_TRUE(rows_of<stnlmov_row>("st/stnlmov.m").empty());
    EXPECT_DOUBLE_EQ(stored_product().units, 10);
}

// Two processes receive the product at once, each many times.
TEST_F(Receipt, TwoProcessesReceivingAtOnceGetDistinctLayers) {
    constexpr int kEach = 15;
    pid_t children[2];
    // The parent's database connection is closed before the fork, because a connection shared by
    // several processes would mix up their traffic. Each child opens the company for itself, and
    // the parent opens it again once both have ended.
    dbi_shutdown();
    for (pid_t& child : children) {
        child = fork();
        if (child == 0) {
            db_company_open("t1");
            start(2);
            for (int i = 0; i < kEach; ++i) {
                stock_movement move = values(10);
                // A receipt that falls short ends the child with its own exit code, 2, which sets
                // it apart from the 1 of a failed expectation.
                if (receive('G', "st", 1, move) != 1) _exit(2);
            }
            // Called by hand because _exit runs no exit handlers.
            run_finish_handlers();
            // Expectations that fail in a child are recorded in the child's copy of the test state
            // only, so the exit status has to carry them to the parent. _exit also keeps the child
            // from running on into the parent's remaining tests.
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    db_company_open("t1");
    const auto layers = rows_of<stque_row>("st/stque.m");
    // Thirty rows with thirty different sequences show that no sequence was given out twice. The
    // stock of 10 + 30 = 40 shows that neither process overwrote the other's change to the record.
    std::set<std::string> sequences;
    for (const stque_row& q : layers) sequences.insert(std::string(q.stock_key + 22, 6));
    EXPECT_EQ(layers.size(), 2u * kEach);
    EXPECT_EQ(sequences.size(), 2u * kEach);
    EXPECT_DOUBLE_EQ(stored_product().units, 10 + 2 * kEach);
    EXPECT_EQ(rows_of<stkhst_row>("st/stkhst.m").size(), 2u * kEach);
}

// A process killed after fifo_in wrote everything but before its caller
// committed leaves nothing; receiving again writes each row once.
TEST_F(Receipt, AProcessKilledBeforeItsCallerCommitsLeavesNothing) {
    // The child reports through this pipe when fifo_in has returned, so that the kill falls after
    // the writes and before a commit and no delay has to be guessed.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    dbi_shutdown();
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        db_company_open("t1");
        start(2);
        stock_movement move = values(70);
        fifo_receipt_args args;
        args.receipt_date = "05/03/24";
        args.history_type = "recp";
        field_set(args.batch, "GRN1");
        // Begun and never committed: the child waits with the transaction open until it is killed.
        dbi_beginx();
        stock_row row{};
        const int h = held_stock(row);
        char mod[3] = "st";
        const double received = fifo_in('G', mod, h, row, 10, args, move);
        // The result is sent as a letter, because an expectation that failed in the child would be
        // lost with it.
        const char byte = received == 10 ? 'y' : 'n';
        if (write(ready[1], &byte, 1) != 1) _exit(3);
        for (;;) pause();
    }
    // The parent gives up its own copy of the writing end. Otherwise the read below would wait
    // forever if the child died before it wrote, instead of seeing the end of the pipe.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    EXPECT_EQ(byte, 'y');
    // SIGKILL cannot be caught, so no destructor or exit handler of the child gets to roll back.
    // Undoing the open transaction is left to the database.
    kill(child, SIGKILL);
    // Waits until the child is really gone before the tables are read.
    waitpid(child, nullptr, 0);
    db_company_open("t1");

    EXPECT_TRUE(rows_of<stque_row>("st/stque.m").empty());
    EXPECT_TRUE(rows_of<stquet_row>("st/stquet.m").empty());
    EXPECT_TRUE(rows_of<stkhst_row>("st/stkhst.m").empty());
    EXPECT_TRUE(rows_of<stnlmov_row>("st/stnlmov.m").empty());
    EXPECT_DOUBLE_EQ(stored_product().units, 10);

    // The same receipt goes through afterwards, so the dead process left no lock behind. Its
    // counts match a first receipt: one layer, one history row, two posting lines and a stock of
    // 20.
    const child_result again = in_process([] {
        start(2);
        stock_movement move = values(70);
        EXPECT_DOUBLE_EQ(receive('G', "st", 10, move), 10);
    });
    ASSERT_EQ(again.status, 0) << again.transcript << run_log();
    EXPECT_EQ(rows_of<stque_row>("st/stque.m").size(), 1u);
    EXPECT_EQ(rows_of<stkhst_row>("st/stkhst.m").size(), 1u);
    EXPECT_EQ(rows_of<stnlmov_row>("st/stnlmov.m").size(), 2u);
    EXPECT_DOUBLE_EQ(stored_product().units, 20);
}

// Where the receipt reads the stock record again itself (DA0651), a run
// without a user waits a bounded time for a record another process holds,
// then gives up: the run log names the record and nothing is kept.
TEST_F(Receipt, AStockRecordHeldElsewhereIsWaitedForThenGivenUp) {
    set_projects({"DA0651"});
    setenv("SLEEP", "1", 1);
    // Another holder keeps the product's record locked for as long as the inner function runs, so
    // the whole receipt happens against a held record.
    with_row_locked("st/stock.m", ITEM, [] {
        const child_result r = in_process([] {
            start(2);
            stock_movement move = values(70);
            int h = -1;
            AOpen("st/stock.m", nullptr, 0, &h, 1, 0);
            stock_row row{};
            char key[64];
            std::snprintf(key, sizeof key, "%s", ITEM);
            // Read without a lock, since a locking read would already wait here. The wait under
            // test is the one inside fifo_in, when it reads the record again through this handle.
            ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row), 0);
            fifo_receipt_args args;
            args.receipt_date = "05/03/24";
            field_set(args.batch, "GRN1");
            dbi_transaction tx;
            char mod[3] = "st";
            EXPECT_DOUBLE_EQ(fifo_in('G', mod, h, row, 10, args, move), 0);
            // A returned 0 alone could also be an ordinary refusal. The flag tells the caller that
            // the receipt failed.
            EXPECT_EQ(args.error_flag, 1);
            tx.commit();
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
    });
    unsetenv("SLEEP");
    EXPECT_NE(run_log().find(std::string("The stock record ") + ITEM + " is being changed by another user"),
              std::string::npos)
        << run_log();
    expect_nothing_received();
}

// A receipt of 10 (kind 'G', valued 70) of a batch-tracked product holding
// 10, with pallets installed, the pallet entry following script.
child_result pallet_receipt(const char* script) {
    set_projects({"DA0405"});
    set_key("STPALINFO", "YES");
    set_key("STBATINFO", "YES");
    set_key("STNLMOVTYP", "N");
    // Pallets are taken only for a product with a tracking level other than 'N', so the fixture's
    // product is replaced by one tracked by batch.
    put_row("st/stock.m", product(10, 5, 'B'));
    return in_process(
        [] {
            start(0);
            stock_movement move = values(70);
            // The module matters: a 'G' receipt takes pallets when it comes from a module other
            // than "st".
            EXPECT_DOUBLE_EQ(receive('G', "po", 10, move), 10);
        },
        script);
}

// With pallets, a clerk who leaves the pallet entry without a pallet
// receives the whole quantity as one layer.
TEST_F(Receipt, LeavingThePalletEntryEmptyReceivesOneLayer) {
    const child_result r = pallet_receipt("F1\nF1\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const auto layers = rows_of<stque_row>("st/stque.m");
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_DOUBLE_EQ(layers[0].quantity, 10);
    EXPECT_DOUBLE_EQ(stored_product().units, 20);
}

// Pallets listed by the clerk: one layer per pallet, each with its pallet
// number and its history row.
// The pallets' work table commits by itself: the work directory's store
// is not held while the clerk types the pallets and the layer's details.
TEST_F(Receipt, EachPalletListedBecomesALayer) {
    // The check file stays empty as long as no writes are held while the clerk is typing. It is
    // removed first so that an earlier run cannot leave text in it.
    const std::string check = (company->root() / "idle-pallets").string();
    std::remove(check.c_str());
    // Held in an optional so that the scope can be ended before the file is read, not at the end
    // of the test.
    std::optional<idle_check_scope> listed(std::in_place, check);
    // The clerk lists P1 with 6 and P2 with 4, which together make up the 10 received.
    const child_result r = pallet_receipt("=P1\nENTER\n=6\nF9\nF4\n=P2\nENTER\n=4\nF9\nF1\nF9\n");
    listed.reset();
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(slurp(check), "") << "the clerk typed with the receipt's writes held";
    std::remove(check.c_str());
    const auto layers = rows_of<stque_row>("st/stque.m");
    ASSERT_EQ(layers.size(), 2u);
    // The sum is compared because the test does not rely on which pallet became the first layer.
    EXPECT_DOUBLE_EQ(layers[0].quantity + layers[1].quantity, 10);
    EXPECT_EQ(rows_of<stkhst_row>("st/stkhst.m").size(), 2u);
    std::set<std::string> pallets;
    for (const stquea_row& a : rows_of<stquea_row>("st/stquea.m")) pallets.insert(std::string(rtrim(a.pallet_number)));
    EXPECT_EQ(pallets, (std::set<std::string>{"P1", "P2"}));
    EXPECT_DOUBLE_EQ(stored_product().units, 20);
}

// A stock record that cannot be rewritten (here: the caller's handle has
// no current row) undoes the whole receipt instead of leaving layers the
// record does not count.
TEST_F(Receipt, AStockRecordThatCannotBeRewrittenUndoesTheReceipt) {
    const child_result r = in_process([] {
        start(2);
        stock_movement move = values(70);
        int h = -1;
        AOpen("st/stock.m", nullptr, 0, &h, 1, 0);
        stock_row row = stored_product();
        fifo_receipt_args args;
        args.receipt_date = "05/03/24";
        field_set(args.batch, "GRN1");
        dbi_transaction tx;
        char mod[3] = "st";
        EXPECT_DOUBLE_EQ(fifo_in('G', mod, h, row, 10, args, move), 0);
        EXPECT_EQ(args.error_flag, 1);
        // The abort is seen at the commit as well as in the error flag. This differs from a
        // refused receipt, whose transaction still commits.
        EXPECT_NE(tx.commit(), 0) << "the transaction was aborted";
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(run_log().find("could not be written"), std::string::npos) << run_log();
    expect_nothing_received();
}

// Under cost-update mode 2 the history row of a receipt carries the stock
// cost of the product, while the layer keeps the receipt's own cost.
TEST_F(Receipt, AtStockCostTheHistoryCarriesTheStockCost) {
    const child_result r = in_process([] {
        start(2);
        // Set after start, in the settings of the run that receives.
        st_settings().cost_update_mode = 2;
        stock_movement move = values(70);
        EXPECT_DOUBLE_EQ(receive('G', "st", 10, move), 10);
        EXPECT_DOUBLE_EQ(move.value, 70);
    });
    ASSERT_EQ(r.status, 0) << r.transcript << run_log();
    const auto layers = rows_of<stque_row>("st/stque.m");
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_DOUBLE_EQ(layers[0].unit_cost, 7);
    const auto history = rows_of<stkhst_row>("st/stkhst.m");
    ASSERT_EQ(history.size(), 1u);
    // The product's cost of 5 is in the history, while the layer holds 70 / 10 = 7 and the posting
    // still takes the full 70.
    EXPECT_DOUBLE_EQ(history[0].unit_cost, 5);
    EXPECT_DOUBLE_EQ(postings().at("1000"), 70);
}

// Under transport costs (DA0398) purchase and works-order receipts into a
// warehouse kept in another currency than the base one are refused.
TEST_F(Receipt, AWarehouseInAnotherCurrencyRefusesPurchaseReceipts) {
    set_projects({"DA0398"});
    set_key("BASECURR", "GBP");
    stkwh_row wh{};
    field_set(wh.warehouse, "W1");
    put_row("st/stkwh.m", wh);
    stkwhmt_row currency{};
    field_set(currency.base_key, "W1");
    field_set(currency.currency, "USD");
    put_row("st/stkwhmt.m", currency);
    for (const char* module : {"po", "bm", "st"}) {
        SCOPED_TRACE(module);
        const bool refused = std::string(module) != "st";
        const child_result r = in_process(
            [&] {
                start(0);
                stock_movement move = values(10);
                EXPECT_DOUBLE_EQ(receive('G', module, 1, move), refused ? 0 : 1);
            },
            refused ? "ENTER\n" : "");
        EXPECT_EQ(r.status, 0) << r.transcript;
        // Checks both directions: the pop-up must appear for the refused modules and must not
        // appear for the accepted one.
        EXPECT_EQ(r.transcript.find("POPUP curr_differs") != std::string::npos, refused) << r.transcript;
    }
    EXPECT_EQ(rows_of<stque_row>("st/stque.m").size(), 1u);
    set_key("BASECURR", nullptr);
}

// The receipt side of a transfer keeps what the issued layer carried: its
// receipt date when the transfer says so, and under STBATCHTRN its batch.
TEST_F(Receipt, TheReceiptSideOfATransferKeepsTheIssuedLayersDetails) {
    set_key("STBATCHTRN", "YES");
    set_key("STNLMOVTYP", "");
    const child_result r = in_process(
        [] {
            start(0);
            fifo_transfer_context& t = fifo_transfer();
            t.carry_date_time = 1;
            field_set(t.issued_date, "01/02/24");
            field_set(t.issued_sequence, "000000");
            stock_movement move = values(20);
            fifo_receipt_args args;
            args.transfer_batch = "ISSUED1";
            EXPECT_DOUBLE_EQ(receive('N', "st", 4, args, move), 4);
            // Without the carried date the receipt's own date counts.
            t.carry_date_time = 0;
            // Filled again so that the second transfer does not depend on what the first left in
            // move.
            move = values(20);
            fifo_receipt_args plain;
            EXPECT_DOUBLE_EQ(receive('N', "st", 4, plain, move), 4);
        },
        "F9\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript << run_log();
    const auto layers = rows_of<stque_row>("st/stque.m");
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(std::string(layers[0].stock_key + 22, 6), "000000");
    EXPECT_EQ(std::string(layers[1].stock_key + 22, 6), "000001");
    EXPECT_STREQ(layers[0].receipt_date, "01/02/24");
    EXPECT_STREQ(layers[0].batch_number, "ISSUED1   ");
    EXPECT_STREQ(layers[1].receipt_date, "05/03/24");
    EXPECT_STREQ(layers[1].batch_number, "GRN1      ");
    const stock_row after = stored_product();
    EXPECT_DOUBLE_EQ(after.units, 18);
    EXPECT_DOUBLE_EQ(after.standard_cost, 5) << "the receipt side of a transfer changes no cost";
}

// With organisation units installed a receipt of the units' interface
// ("ou") is a stock receipt, and the caller's module text says so.
TEST_F(Receipt, TheUnitsInterfaceReceivesAsTheStockModule) {
    set_key("OU_INSTAL", "YES");
    const child_result r = in_process([] {
        start(2);
        stock_movement move = values(10);
        fifo_receipt_args args;
        args.receipt_date = "05/03/24";
        field_set(args.batch, "OU1");
        dbi_transaction tx;
        stock_row row{};
        const int h = held_stock(row);
        char module[3] = "ou";
        EXPECT_DOUBLE_EQ(fifo_in('G', module, h, row, 2, args, move), 2);
        EXPECT_STREQ(module, "st");
        EXPECT_EQ(tx.commit(), 0);
    });
    // Put back before the assertion below, which would leave the function early and let the key
    // reach later tests.
    set_key("OU_INSTAL", nullptr);
    ASSERT_EQ(r.status, 0) << r.transcript << run_log();
    EXPECT_EQ(rows_of<stque_row>("st/stque.m").size(), 1u);
    // The quantity is counted in the same month figure as a 'G' receipt from "st".
    EXPECT_DOUBLE_EQ(stored_product().month_to_date03, 2);
}

// The department of a receipt under cost types (DA0432) is that of the
// customer's delivery location; anything missing gives none.
TEST_F(Receipt, TheDepartmentComesFromTheCustomersDeliveryLocation) {
    set_projects({"DA0432"});
    clear_table("po/polocs.m");
    {
        // This table is written as raw bytes: the location code in the ten characters at the start
        // and the department in the ten at offset 288. The size 11 leaves room for snprintf's
        // terminator after ten characters.
        char row[305] = {};
        std::snprintf(row, 11, "%-10.10s", "LOC1");
        std::snprintf(row + 288, 11, "%-10.10s", "DEPT7");
        const int h = dbi_open("po/polocs.m", 1, 0, 1);
        ASSERT_GE(dbi_write(h, row, sizeof row, 0), 0) << dbi_errmsg();
        dbi_close(h, 0);
    }
    slcust_row customer{};
    field_set(customer.customer, "C0001");
    put_row("sl/slcust.m", customer);
    slcustloc_row location{};
    field_set(location.base_key, "C0001");
    field_set(location.location, "LOC1");
    put_row("sl/slcustloc.m", location);
    const child_result r = in_process([] {
        char out[FIFO_DEPARTMENT_SIZE];
        EXPECT_STREQ(fifo_receipt_department("C0001", out), "DEPT7");
        EXPECT_STREQ(fifo_receipt_department("C0002", out), "");
        EXPECT_STREQ(fifo_receipt_department("", out), "");
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    set_projects({});
    // The customer and location rows are still there, so only the missing switch can make the
    // department empty.
    const child_result off = in_process([] {
        char out[FIFO_DEPARTMENT_SIZE];
        EXPECT_STREQ(fifo_receipt_department("C0001", out), "") << "without cost types there is no department";
    });
    EXPECT_EQ(off.status, 0) << off.transcript;
}

// Under project reservations a layer received for a project is reserved
// for it, when the user holds the right to reserve (asked of the rights
// service under DA0555; while none is registered nobody holds it, and the
// clerk is told that the layer was not reserved).
struct reserve_case {
    const char* name;
    bool rights_checked;
    fifo_project_rights_fn rights;
    const char* project;
    double reserved;
    bool told;  // the clerk is told that the layer was not reserved
};

// Stand in for the rights service. They ignore their argument, so a case depends on the answer
// alone.
int may_reserve(const char*) { return 1; }
int may_not_reserve(const char*) { return 0; }

TEST_F(Receipt, ALayerReceivedForAProjectIsReservedForIt) {
    set_key("PR_INSTAL", "YES");
    put_row("st/stock.m", product(10, 5, 'B'));
    // The rights are asked only when DA0555 is on, so without it PRJ1 gets its 4 units though no
    // service is registered. A missing service is told to the clerk, while a right that is not
    // held leaves the layer unreserved without a message.
    const reserve_case cases[] = {
        {"rights not checked", false, nullptr, "PRJ1", 4, false},
        {"no project", false, nullptr, "", 0, false},
        {"rights checked, no service", true, nullptr, "PRJ1", 0, true},
        {"rights checked and held", true, may_reserve, "PRJ1", 4, false},
        {"rights checked and not held", true, may_not_reserve, "PRJ1", 0, false},
    };
    for (const reserve_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case so that the new layer takes sequence 000000 again, which the
        // reservation is looked up by.
        clear_table("st/stque.m");
        clear_table("st/stresrv.m");
        if (c.rights_checked)
            set_projects({"DA0558", "DA0555"});
        else
            set_projects({"DA0558"});
        const std::string check = (company->root() / "idle-rights").string();
        std::remove(check.c_str());
        std::optional<idle_check_scope> listed(std::in_place, check);
        const child_result r = in_process(
            [&] {
                start(0);
                fifo_set_project_rights(c.rights);
                stock_movement move = values(8);
                fifo_receipt_args args;
                args.project = c.project;
                EXPECT_DOUBLE_EQ(receive('G', "st", 4, args, move), 4);
                int status = 0;
                const std::string layer = std::string(ITEM) + "000000";
                // PRJ1 is asked about even in the case without a project, which shows that nothing
                // was reserved for it by mistake.
                EXPECT_DOUBLE_EQ(st_resv_qty("PRJ1", layer.c_str(), &status), c.reserved);
            },
            c.told ? "F9\nENTER\n" : "F9\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        listed.reset();
        EXPECT_EQ(r.transcript.find("POPUP resv_rights_not_available (\"PRJ1\")") != std::string::npos, c.told)
            << r.transcript;
        // Told once the receipt is stored, holding none of its writes.
        EXPECT_EQ(slurp(check), "") << r.transcript;
        std::remove(check.c_str());
    }
    set_key("PR_INSTAL", nullptr);
}

// The same receipt with the bundles' rights service: the reserve bit of the
// receiving clerk's project authority decides, and without project
// authority every clerk holds it.
TEST_F(Receipt, ALayerIsReservedWhenTheClerksProjectAuthorityAllowsIt) {
    set_key("PR_INSTAL", "YES");
    set_projects({"DA0558", "DA0555"});
    put_row("st/stock.m", product(10, 5, 'B'));
    // 131072 is 2 to the power of 17, a single bit, and 131071 is every bit below it. The second
    // case thus holds all the lower rights and still may not reserve. With PR_AUTH set to NO, an
    // authority of 0 is no hindrance.
    const struct {
        const char* pr_auth;
        const char* authority;
        double reserved;
    } cases[] = {{"YES", "131072", 4}, {"YES", "131071", 0}, {"NO", "0", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pr_auth) + " " + c.authority);
        clear_table("st/stque.m");
        clear_table("st/stresrv.m");
        set_key("PR_AUTH", c.pr_auth);
        pruspa_row authority{};
        field_pad(authority.user, sizeof authority.user, "RECV");
        field_pad(authority.project, sizeof authority.project, "PRJ1");
        field_pad(authority.code, sizeof authority.code, "STOCK");
        field_set(authority.authority, c.authority);
        put_row("pr/pruspa.m", authority);
        const child_result r = in_process(
            [&] {
                // The user must match the authority row stored above, and is set before start.
                setenv("VESTRA_USER", "RECV", 1);
                start(0);
                fifo_set_project_rights(pr_auth_may_reserve);
                stock_movement move = values(8);
                fifo_receipt_args args;
                args.project = "PRJ1";
                EXPECT_DOUBLE_EQ(receive('G', "st", 4, args, move), 4);
                int status = 0;
                const std::string layer = std::string(ITEM) + "000000";
                EXPECT_DOUBLE_EQ(st_resv_qty("PRJ1", layer.c_str(), &status), c.reserved);
            },
            "F9\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
    }
    set_key("PR_AUTH", nullptr);
    set_key("PR_INSTAL", nullptr);
    set_projects({});
}

// A purchase receipt under lot information asks the lot first: a clerk
// who leaves the lot choice receives nothing, and the values are zeroed.
TEST_F(Receipt, ALotChoiceLeftReceivesNothing) {
    set_projects({"DA0405"});
    set_key("STLOTINFO", "YES");
    set_key("STBATINFO", "YES");
    put_row("st/stock.m", product(10, 5, 'B'));
    // The script holds one key, which leaves the lot choice. The receipt ends there, before a
    // layer or history row is written.
    const child_result r = in_process(
        [] {
            start(0);
            stock_movement move = values(70);
            EXPECT_DOUBLE_EQ(receive('G', "po", 10, move), 0);
            EXPECT_DOUBLE_EQ(move.value, 0);
        },
        "F1\n");
    set_key("STLOTINFO", nullptr);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("choose_lot"), std::string::npos) << r.transcript;
    EXPECT_TRUE(rows_of<stque_row>("st/stque.m").empty());
    EXPECT_TRUE(rows_of<stkhst_row>("st/stkhst.m").empty());
    EXPECT_DOUBLE_EQ(stored_product().units, 10);
}

// Once its caller has committed, a receipt leaves the stock record free for
// other users even while the caller keeps its stock handle open.
TEST_F(Receipt, ACommittedReceiptLeavesTheStockRecordFree) {
    // Two pipes keep the processes in step: through ready the child says that its receipts are
    // committed, and through done the parent lets it go.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    dbi_shutdown();
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        // The child must close its own copy of this writing end, or its wait below would never see
        // the parent close the pipe.
        close(done[1]);
        db_company_open("t1");
        start(2);
        int h = -1;
        AOpen("st/stock.m", nullptr, 0, &h, 1, 0);
        char key[64];
        bool ok = true;
        // Two receipts go through one handle that stays open, each with its own transaction and
        // its own locking read, so a lock left by the first would not be hidden by closing the
        // handle.
        for (int i = 0; i < 2; ++i) {
            stock_movement move = values(10);
            fifo_receipt_args args;
            args.receipt_date = "05/03/24";
            field_set(args.batch, "GRN1");
            dbi_beginx();
            stock_row row{};
            std::snprintf(key, sizeof key, "%s", ITEM);
            ok = ok && dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0;
            char mod[3] = "st";
            ok = ok && fifo_in('G', mod, h, row, 1, args, move) == 1;
            ok = ok && dbi_commitx() == 0;
        }
        const char byte = ok ? 'y' : 'n';
        if (write(ready[1], &byte, 1) != 1) _exit(3);
        // Keeps the child alive with its stock handle open while the parent tries the lock. If the
        // child ended here, its locks would go with it and the test would prove nothing.
        char w;
        (void)!read(done[0], &w, 1);
        _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'y');
    db_company_open("t1");
    const int h = dbi_open("st/stock.m", 1, 0, 1);
    char key[64];
    std::snprintf(key, sizeof key, "%s", ITEM);
    // A locking read from a second process: it succeeds only if the child's commit released the
    // record.
    EXPECT_GE(dbi_read(h, DBI_EQUAL, key, 1, 1, nullptr, 0), 0) << "the record is still held: " << errcode;
    dbi_unlock(h, 0);
    dbi_close(h, 0);
    // No byte is sent. Closing the last writing end makes the child's read return, and the child
    // then ends.
    close(done[1]);
    waitpid(child, nullptr, 0);
    EXPECT_DOUBLE_EQ(stored_product().units, 12);
}

// Returns of a sales line under STBATCHRET: what the line's issue memos
// make returnable goes back into those layers, any rest is a new layer.
struct return_case {
    const char* name;
    std::vector<std::pair<int, double>> returnable;  // layer sequence, quantity of the line's memo
    std::map<std::string, double> layers;            // sequence -> quantity after
    const char* script = "F9\nF9\nF9\n";
};

// The queue starts with 7 in layer 1 and 4 in layer 2, and 5 units come back. With 3 and 2
// returnable they become 10 and 6. With only 3 returnable to layer 2 it becomes 7, and the other 2
// form layer 3.
TEST_F(Receipt, ASalesReversalGoesBackIntoTheLayersItCameFrom) {
    set_key("STBATCHRET", "YES");
    const char* line = "SO00000042   1";
    const return_case cases[] = {
        {"all of it returnable", {{1, 3}, {2, 2}}, {{"000001", 10}, {"000002", 6}}},
        {"part of it returnable", {{2, 3}}, {{"000001", 7}, {"000002", 7}, {"000003", 2}}},
        {"nothing returnable", {}, {{"000001", 7}, {"000002", 4}, {"000003", 5}}},
        {"more returnable than returned: the clerk takes issue order", {{1, 5}, {2, 3}},
         {{"000001", 12}, {"000002", 4}}, "F1\nF4\n"},
        {"the choice abandoned: a new layer", {{1, 5}, {2, 3}}, {{"000001", 7}, {"000002", 4}, {"000003", 5}},
         "F1\nF1\nF9\n"},
    };
    for (const return_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Run again for each case because the cases change the same product and queue. It sets
        // STBATCHRET to NO, so the key has to be set once more after it.
        SetUp();
        set_key("STBATCHRET", "YES");
        stock_row tracked = product(10, 5, 'B');
        put_row("st/stock.m", tracked);
        // The memos are not among the tables SetUp empties, and those of the previous case would
        // still be returnable.
        clear_table("op/opmem.m");
        for (const auto& [n, quantity] : {std::pair{1, 7.0}, {2, 4.0}}) {
            stque_row q{};
            char key[40];
            std::snprintf(key, sizeof key, "%s%06d", ITEM, n);
            std::memcpy(q.stock_key, key, 28);
            std::memcpy(q.product, ITEM + 2, 20);
            field_set(q.batch_number, n == 1 ? "B10" : "B20");
            q.passed[0] = 'Y';
            q.quantity = q.free_quantity = quantity;
            q.unit_cost = 2;
            put_row("st/stque.m", q);
        }
        // The first memo of a case gets the highest number. When 5 and 3 are returnable and the
        // clerk takes issue order, the first memo's layer takes all 5 returned units and goes from
        // 7 to 12.
        unsigned number = 999999;  // memos are numbered down from here
        for (const auto& [n, quantity] : c.returnable) {
            opmem_row m{};
            char key[40];
            std::snprintf(key, sizeof key, "%s%06d", ITEM, n);
            std::memcpy(m.layer_key, key, 28);
            std::snprintf(m.memo_number, sizeof m.memo_number, "%06u", number-- % 1000000);
            // The memo is tied to the sales line by this 14-character text, the same text that the
            // receipt passes in as its batch.
            std::snprintf(m.document_number, sizeof m.document_number, "%-14.14s", line);
            m.quantity = quantity;
            m.mark = ' ';
            put_row("op/opmem.m", m);
        }
        const child_result r = in_process(
            [&] {
                start(0);
                stock_movement move = values(10);
                fifo_receipt_args args;
                field_set(args.batch, line);
                args.source_ref = "SO00000042";
                EXPECT_DOUBLE_EQ(receive('V', "op", 5, args, move), 5);
                EXPECT_STREQ(args.batch, "SO00000042") << "the batch of a returned line is its order";
                // The 10 passed in for 5 units comes back as 2, unlike a goods-in receipt, whose
                // total comes back unchanged.
                EXPECT_DOUBLE_EQ(move.value, 2) << "per unit after a return";
            },
            c.script);
        EXPECT_EQ(r.status, 0) << r.transcript;
        std::map<std::string, double> layers;
        for (const stque_row& q : rows_of<stque_row>("st/stque.m")) layers[std::string(q.stock_key + 22, 6)] = q.quantity;
        EXPECT_EQ(layers, c.layers) << r.transcript;
        EXPECT_DOUBLE_EQ(stored_product().units, 15);
        // A return lowers this month figure instead of raising it, hence -5, while the stock
        // itself rises from 10 to 15.
        EXPECT_DOUBLE_EQ(stored_product().month_to_date01, -5);
    }
}

}  // namespace
