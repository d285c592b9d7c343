// The stock issue on a temporary company: the refusals and cuts of a
// request, the issue without a queue, the automatic issue by queue order
// with its allocations, layer rules and traces, and the stock record it
// leaves behind.
#include "common/stock/stock_issue/stock_issue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/idle_check_scope.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "records/services/close_all.h"
#include "records/testing/read_back.h"
#include "tables/extensions_stock.h"
#include "tables/stock.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"
#include "common/screens/testing/same_process.h"

namespace {

using namespace common_test;
using stock_test::start;
using read_back::rows_of;

// Evaluated during static initialisation, so the company is set up before the first fixture runs.
// A later test calls temp_company() again to get the root directory for a file of its own.
const auto* env = temp_company();

// The padding is part of the key: two characters of warehouse, then the product filled with blanks
// to twenty. The helpers copy and compare exactly 22 bytes of it, and a layer sequence is appended
// straight after it.
constexpr const char* ITEM = "01WIDGET              ";  // warehouse and product, 22

// Gives the 28-character key of a layer, the stock key followed by the six-digit sequence. It
// works by plain appending only because ITEM is already padded to its full width.
std::string layer_key(const char* sequence) { return std::string(ITEM) + sequence; }

// Builds the row in memory only; the caller stores it with put_row. The two costs, 1.5 and 1.75,
// differ from the layers' default cost of 2, so an issue value shows which cost it came from. With
// the default of 0 decimals quantities are whole numbers; tests that expect two places in a
// quantity pass "2".
stock_row product(double physical, double allocated = 0, const char* decimals = "0") {
    stock_row r{};
    stock_record_clear(r);
    stock_row_key_set(r, std::string_view(ITEM, 22));
    field_set(r.description, "Widget");
    field_set(r.number_of_dp, decimals);
    r.units = physical;
    r.allocated_qty = allocated;
    r.standard_cost = 1.5;
    r.current_cost = 1.75;
    return r;
}

// Reads the row from the table again, so it shows what was committed and not what an issue left in
// its caller's buffer.
stock_row stock_now() { return read_back::row_of<stock_row>("st/stock.m", ITEM); }

// Quantity and free quantity are given separately: the difference is what is allocated, and the
// test has to write the matching row with allocation() itself. An expiry day of 0 stands for a
// layer without expiry.
struct layer_row {
    const char* sequence;
    double quantity;
    double free;
    double cost = 2;
    char passed = 'Y';
    long expiry_day = 0;
    const char* batch = "";
};

// Stores one layer with its expiry key, which is made of the stock key, a six-digit day and the
// sequence. The queue in expiry order depends on this key, so it must agree with the expiry date
// and sequence set on the same row.
void layer(const layer_row& l) {
    stque_row q{};
    std::memcpy(q.stock_key, ITEM, 22);
    field_set(q.sequence, l.sequence);
    field_set(q.batch_number, l.batch);
    q.passed[0] = l.passed;
    char k[40];
    // The day is zero-padded to six digits so that keys compared as text sort by day. A layer
    // without expiry gets 999999 in its place and so sorts behind the dated ones; sequence 000001
    // then ends in 999999000001. The key is 22 + 6 + 6 = 34 characters and fits k with its
    // terminator.
    if (l.expiry_day) {
        field_set(q.expiry_date, datconv(l.expiry_day));
        std::snprintf(k, sizeof k, "%.22s%06ld%s", ITEM, l.expiry_day, l.sequence);
    } else {
        std::snprintf(k, sizeof k, "%.22s999999%s", ITEM, l.sequence);
    }
    field_set(q.expiry_key, k);
    q.quantity = l.quantity;
    q.free_quantity = l.free;
    q.unit_cost = l.cost;
    put_row("st/stque.m", q);
}

// The layers of the product (warehouse 01) by sequence: quantity and free
// quantity.
std::map<std::string, std::pair<double, double>> layers() {
    // Rows of other stock keys, such as a transfer's destination, are left out. Looking up a
    // sequence with [] yields 0 and 0 when the layer is not on file, so a test that needs a spent
    // layer to remain compares the whole map or uses at().
    std::map<std::string, std::pair<double, double>> out;
    for (const stque_row& q : rows_of<stque_row>("st/stque.m"))
        if (std::memcmp(q.stock_key, ITEM, 22) == 0)
            out[std::string(field_text(q.sequence, 6))] = {double{q.quantity}, double{q.free_quantity}};
    return out;
}

// The start of the row is filled as one text: 28 characters of layer key and 15 of reference, both
// blank-padded, with the terminator landing on byte 43. The reference carries the movement letter
// in front, so a sale for ORD0000001 finds its allocation under SORD0000001.
void allocation(const char* sequence, const char* ref, double qty) {
    stalloc_row a{};
    std::snprintf(reinterpret_cast<char*>(&a), 44, "%-28.28s%-15.15s", layer_key(sequence).c_str(), ref);
    a.alloc_qty = qty;
    put_row("st/stalloc.m", a);
}

// Writes the attribute row that marks a layer as held. The flag counts only where the layer
// extension is read from stquea.m, which is why the tests that use it switch DA0545 on first.
void held(const char* sequence) {
    stquea_row a{};
    field_set(a.base_key, layer_key(sequence));
    field_set(a.stock_held_flag, "y");
    put_row("st/stquea.m", a);
}

// One issue as a calling program makes it: a transaction, the stock
// record read with lock, the issue, the commit.
struct request {
    char letter = 'S';
    std::string mode = "op";
    double qty = 0;
    // The allocation rows of the tests name this document with an S in front, so a sale left on
    // the default reference picks up those written for SORD0000001.
    std::string reference = "ORD0000001";
    std::string description = "Sale";
    std::string batch = "";
    std::string project = "";
    long day = 0;  // movement day; 0 today
};

struct outcome {
    double issued = 0;
    std::string mode;     // the caller's mode afterwards
    int failure = 0;
    double value = 0;     // the movement value of the issue
    stock_row stock{};    // the caller's stock record after the issue
};

// Plays the calling program's part around fifo_issue. The checks in it are EXPECT and not ASSERT
// because an ASSERT can only be used in a function returning void. The results are copied out
// before the hook runs, so they show what fifo_issue answered even if the hook then aborts the
// transaction.
outcome issue(const request& r, const std::function<void()>& before_commit = nullptr) {
    outcome o;
    const int h = dbi_open("st/stock.m", 1, 0, 1);
    EXPECT_GE(h, 0) << dbi_errmsg();
    // The transaction begins before the locking read, so that the lock on the stock record and the
    // writes of the issue belong to one unit and end together.
    EXPECT_GE(dbi_beginx(), 0);
    stock_row s{};
    char key[40];
    std::snprintf(key, sizeof key, "%s", ITEM);
    // Another process may hold the record while it issues.
    EXPECT_GE(dbi_read_wait(h, DBI_EQUAL, key, 1, &s, sizeof s, 60000), 0);
    // The mode needs a writable buffer of its own, since the issue changes "ou" to "st" in place.
    // The batch text below is copied for the same reason: a transfer blanks it once it has taken
    // the narrative.
    char mode[8];
    std::snprintf(mode, sizeof mode, "%s", r.mode.c_str());
    char batch[80];
    std::snprintf(batch, sizeof batch, "%s", r.batch.c_str());
    // Kept in a string of its own so that the pointer handed to fifo_issue stays valid for the
    // whole call. Expiry is judged against this date, so a layer dated yesterday has expired
    // unless the request names an earlier day.
    const std::string date = datconv(r.day ? r.day : today());
    stock_movement move;
    o.issued = fifo_issue(r.letter, mode, h, s, r.qty, date.c_str(), "CUST01", r.reference.c_str(), "sale",
                          r.description.c_str(), "SECOND", batch, "", &o.failure, r.project.c_str(), move);
    o.mode = mode;
    o.value = move.value;
    o.stock = s;
    // Runs when the rows of the issue are written but not yet committed. One test aborts the
    // transaction here, another stops here until its process is killed.
    if (before_commit) before_commit();
    // The transaction may already be gone, because a failed write makes the issue abort it or
    // because the hook did. Committing is then left out, and only the table handle is closed.
    if (dbi_intrans()) dbi_commitx();
    dbi_close(h, 0);
    return o;
}

// Gives each test the same start: the tables the issue writes are empty, and the product is on
// file with nothing in stock. A test then puts its own stock record over that one and adds its
// layers.
class StockIssue : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"st/stock.m", "st/stque.m", "st/stquea.m", "st/stalloc.m", "st/stkhst.m", "op/opmem.m",
                              "st/stmem.m", "st/stkwhmt.m"})
            clear_table(t);
        put_row("st/stock.m", product(0));
        // Tests search the run log for a message, so the log of the test before must not be there
        // to supply it.
        std::remove(runlog_path().c_str());
    }
    // Settings and installed projects are kept outside the tables that SetUp clears, so a test's
    // changes would carry over into the next one. The queue goes back to FIFO here, which the
    // tests that issue from layers rely on without setting it themselves.
    void TearDown() override {
        for (const char* k : {"STEXPIRY", "BMSPALLOCS", "OPBACKORD", "BASECURR", "OU_INSTAL", "SCFILESDD"})
            set_key(k, nullptr);
        set_key("STLIFOFIFO", "FIFO");
        set_key("STINSPECT", "NONE");
        set_key("STBATINFO", "NO");
        set_projects({});
    }
    // Runs body in a run of the given run mode; its status and transcript.
    static child_result run(const std::function<void()>& body, int run_mode = 2, const std::string& script = "") {
        // The run mode is set before the body so that the issue already knows whether a clerk is
        // present: mode 1 shows messages and takes the keys of the script, mode 2 asks nothing and
        // needs no script.
        return in_process(
            [&] {
                start(run_mode);
                body();
            },
            script);
    }
};

// The cases share one stock of 10 that is never put back between them, because a refusal must
// leave it as it was. The issue of 4 at the end shows that the same stock could be issued all
// along.
TEST_F(StockIssue, RefusalsAnswerZeroAndChangeNothing) {
    put_row("st/stock.m", product(10));
    layer({"000001", 10, 10});
    // The currency refusal needs the project, a base currency and a warehouse row that differs
    // from it. The row is keyed 01, the first two characters of ITEM.
    set_projects({"DA0398"});
    set_key("BASECURR", "GBP");
    stkwhmt_row wh{};
    field_set(wh.base_key, "01");
    field_set(wh.currency, "USD");
    put_row("st/stkwhmt.m", wh);
    struct refusal {
        char letter;
        const char* mode;
        double qty;
        const char* message;
    };
    // Each case can fail for one reason only. The letters x and Q come with a quantity that is in
    // stock and a mode the currency rule does not concern; B and W are known letters with the same
    // quantity, so only the currency of the warehouse can refuse them.
    const refusal cases[] = {
        {'S', "op", 0, "is 0 or less"},
        {'S', "op", -1, "is 0 or less"},
        {'x', "st", 5, "Movement type x cannot be issued"},
        {'Q', "st", 5, "Movement type Q cannot be issued"},
        {'B', "po", 5, "is not the base"},
        {'W', "bm", 5, "is not the base"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(std::string(1, c.letter) + " " + c.mode);
        // Run mode 1 brings the refusal to the screen, where the transcript can be searched for
        // it, and ENTER acknowledges it.
        const child_result r = run(
            [&] {
                request q;
                q.letter = c.letter;
                q.mode = c.mode;
                q.qty = c.qty;
                EXPECT_EQ(issue(q).issued, 0);
            },
            1, "ENTER\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.transcript.find(c.message), std::string::npos) << r.transcript;
        EXPECT_DOUBLE_EQ(double{stock_now().units}, 10);
        EXPECT_DOUBLE_EQ(layers()["000001"].first, 10);
        EXPECT_TRUE(rows_of<stkhst_row>("st/stkhst.m").empty());
    }
    // The currency rule holds for purchasing and works issues only.
    ASSERT_EQ(run([] {
                  request q;
                  q.letter = 'I';
                  q.mode = "st";
                  q.qty = 4;
                  EXPECT_EQ(issue(q).issued, 4);
              }).status,
              0);
}

TEST_F(StockIssue, FreeStockAndTransferCutsAndTheOrganisationUnitMode) {
    set_key("BMSPALLOCS", "YES");
    set_key("OPBACKORD", "NO");
    set_key("STLIFOFIFO", "");
    struct cut {
        char letter;
        double physical;
        double allocated;
        double asked;
        double issued;
    };
    // Special allocations kept apart and no back orders: what is not
    // allocated is all a D may take; S, V, R, W and N are not cut.
    const cut cases[] = {
        {'D', 8, 5, 10, 3},
        {'D', 4, 5, 10, 0},
        {'S', 8, 5, 6, 6},
    };
    for (const cut& c : cases) {
        SCOPED_TRACE(std::string(1, c.letter) + " " + std::to_string(c.asked));
        // Stock and allocation are put back for each case, since the check after the run subtracts
        // the issued quantity from the case's own starting stock.
        put_row("st/stock.m", product(c.physical, c.allocated));
        clear_table("st/stkhst.m");
        ASSERT_EQ(run([&] {
                      request q;
                      q.letter = c.letter;
                      q.mode = "st";
                      q.qty = c.asked;
                      EXPECT_DOUBLE_EQ(issue(q).issued, c.issued);
                  }).status,
                  0);
        EXPECT_DOUBLE_EQ(double{stock_now().units}, c.physical - c.issued);
    }
    // Organisation-unit stock is issued as stock: the caller's mode comes
    // back "st".
    set_key("OU_INSTAL", "YES");
    put_row("st/stock.m", product(5));
    ASSERT_EQ(run([] {
                  request q;
                  q.letter = 'I';
                  q.mode = "ou";
                  q.qty = 2;
                  const outcome o = issue(q);
                  EXPECT_DOUBLE_EQ(o.issued, 2);
                  EXPECT_EQ(o.mode, "st");
              }).status,
              0);
}

TEST_F(StockIssue, WithoutAQueueTheStockRecordIsIssuedUpToItsPhysicalStock) {
    set_key("STLIFOFIFO", "");
    struct shortfall {
        double physical;
        double issued;
        size_t history_rows;
    };
    // Asking for 10 with 6 in stock issues 6 and writes one history row of -6. With nothing in
    // stock the shortfall is still told, as 0 of 10, but no history row may appear.
    for (const shortfall& c : {shortfall{6, 6, 1}, shortfall{0, 0, 0}}) {
        SCOPED_TRACE(c.physical);
        put_row("st/stock.m", product(c.physical));
        clear_table("st/stkhst.m");
        const child_result r = run(
            [&] {
                request q;
                q.letter = 'D';
                q.mode = "st";
                q.qty = 10;
                EXPECT_DOUBLE_EQ(issue(q).issued, c.issued);
            },
            1, "F9\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.transcript.find("Not enough stock of 01WIDGET"), std::string::npos) << r.transcript;
        EXPECT_NE(r.transcript.find("Issued " + std::to_string(static_cast<int>(c.physical)) + " of 10"),
                  std::string::npos)
            << r.transcript;
        EXPECT_DOUBLE_EQ(double{stock_now().units}, 0);
        const auto history = rows_of<stkhst_row>("st/stkhst.m");
        ASSERT_EQ(history.size(), c.history_rows);
        // History holds issues as negative quantities. The check is made only if there is a row,
        // as the case with empty stock leaves none.
        if (!history.empty()) { EXPECT_DOUBLE_EQ(double{history[0].quantity}, -6); }
    }
    // In a run without a clerk the shortfall goes to the run log.
    put_row("st/stock.m", product(2));
    const child_result quiet = run([] {
        request q;
        q.letter = 'I';
        q.mode = "st";
        q.qty = 5;
        EXPECT_DOUBLE_EQ(issue(q).issued, 2);
    });
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.transcript.find("Not enough stock"), std::string::npos) << quiet.transcript;
    EXPECT_NE(slurp(runlog_path()).find("Not enough stock of 01WIDGET"), std::string::npos);
}

TEST_F(StockIssue, TheStockRecordFollowsTheLetter) {
    set_key("STLIFOFIFO", "");
    // A sale of 5 with 3 allocated leaves nothing allocated, never -2.
    put_row("st/stock.m", product(10, 3));
    ASSERT_EQ(run([] {
                  request q;
                  q.qty = 5;
                  EXPECT_DOUBLE_EQ(issue(q).issued, 5);
              }).status,
              0);
    EXPECT_DOUBLE_EQ(double{stock_now().allocated_qty}, 0);
    EXPECT_DOUBLE_EQ(double{stock_now().units}, 5);

    // The period's issues move for S, V, D, I, J and W only; each letter
    // moves its own movement total.
    struct effect {
        char letter;
        bool period;
        int category;  // the movement total of the month the letter moves
        double sign;   // how it moves for an issue of 2
    };
    // B and R move their totals the other way, so an issue of 2 leaves -2 in total 3 for B and in
    // total 8 for R, while K leaves +2 in total 10. None of B, K, R and X may touch the period
    // issues.
    const effect cases[] = {
        {'S', true, 1, 1},   {'V', true, 1, 1},   {'D', true, 1, 1},   {'I', true, 2, 1},  {'J', true, 2, 1},
        {'W', true, 2, 1},   {'B', false, 3, -1}, {'K', false, 10, 1}, {'R', false, 8, -1}, {'X', false, 6, 1},
    };
    for (const effect& c : cases) {
        SCOPED_TRACE(std::string(1, c.letter));
        // A cleared record for each letter makes the totals start at 0, so the month's total
        // equals the one movement made.
        put_row("st/stock.m", product(10));
        int period = 0;
        // The child's record, carried back through a file of the test.
        const std::string carried = std::string(std::getenv("VESTRA_ROOT")) + "/issued_stock";
        ASSERT_EQ(run([&] {
                      period = st_settings().stock_period;
                      request q;
                      q.letter = c.letter;
                      q.mode = "st";
                      q.qty = 2;
                      const outcome o = issue(q);
                      EXPECT_DOUBLE_EQ(o.issued, 2);
                      FILE* f = std::fopen(carried.c_str(), "wb");
                      ASSERT_TRUE(f);
                      EXPECT_EQ(std::fwrite(&o.stock, sizeof o.stock, 1, f), 1u);
                      std::fclose(f);
                  }).status,
                  0);
        stock_row left_with_caller{};
        FILE* f = std::fopen(carried.c_str(), "rb");
        ASSERT_TRUE(f);
        EXPECT_EQ(std::fread(&left_with_caller, sizeof left_with_caller, 1, f), 1u);
        std::fclose(f);
        const stock_row after = stock_now();
        // The caller's record is the one on file.
        EXPECT_EQ(std::memcmp(&after, &left_with_caller, sizeof after), 0);
        EXPECT_DOUBLE_EQ(double{after.units}, 8);
        EXPECT_DOUBLE_EQ(stock_series_get(after, stock_series::month_to_date, c.category), 2 * c.sign);
        // The periods are added up rather than read singly, so the check holds whichever period is
        // current. The series counts its periods from 1.
        double period_issues = 0;
        for (int p = 1; p <= stock_series_size(stock_series::issues); ++p)
            period_issues += stock_series_get(after, stock_series::issues, p);
        EXPECT_DOUBLE_EQ(period_issues, c.period ? 2 : 0);
    }
}

// The 10 asked are made up of 4 at 2.00, 3 at 2.50 and 3 at 3.00, that is 8.00 + 7.50 + 9.00 =
// 24.50. The last 3 come from the free layer, since the line's allocations cover only 7.
TEST_F(StockIssue, FifoSaleTakesTheLinesAllocationsThenFreeLayers) {
    put_row("st/stock.m", product(12, 7, "2"));
    // The first two layers have a free quantity of 0, so they can be reached only through the
    // allocation rows; the search for free layers passes over them.
    layer({"000000", 4, 0, 2.00});
    layer({"000001", 3, 0, 2.50});
    layer({"000002", 5, 5, 3.00});
    allocation("000000", "SORD0000001", 4);
    allocation("000001", "SORD0000001", 3);
    allocation("000001", "SORD0000002", 1);  // another line's row stays
    ASSERT_EQ(run([] {
                  request q;
                  q.qty = 10;
                  const outcome o = issue(q);
                  EXPECT_DOUBLE_EQ(o.issued, 10);
                  EXPECT_DOUBLE_EQ(o.value, 24.50);
              }).status,
              0);
    // The two allocation rows of the line are used up and leave the table. Only the row of the
    // other order may remain, even though it names a layer that the issue emptied.
    const auto rows = rows_of<stalloc_row>("st/stalloc.m");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::string(rows[0].order_ref, 15), "SORD0000002    ");
    // Spent layers stay on file with a quantity of 0. The third keeps 5 - 3 = 2, all of it free.
    const std::map<std::string, std::pair<double, double>> left = {
        {"000000", {0, 0}}, {"000001", {0, 0}}, {"000002", {2, 2}}};
    EXPECT_EQ(layers(), left);
    const auto memos = rows_of<opmem_row>("op/opmem.m");
    ASSERT_EQ(memos.size(), 3u);
    for (const opmem_row& m : memos) EXPECT_EQ(std::string(m.memo_number, 6), "999999");
    const auto history = rows_of<stkhst_row>("st/stkhst.m");
    ASSERT_EQ(history.size(), 3u);
    // One history row is written for each layer taken, in the order of taking: first the two
    // allocated layers, then the free one. The running numbers start at 000000, so the index of a
    // row is also the last digit of its number.
    const double expected[] = {-4, -3, -3};
    for (size_t i = 0; i < history.size(); ++i) {
        EXPECT_EQ(std::string(history[i].running_number, 6), "00000" + std::to_string(i));
        EXPECT_DOUBLE_EQ(double{history[i].quantity}, expected[i]);
    }
    EXPECT_DOUBLE_EQ(double{stock_now().units}, 2);
    // The sale of 10 is more than the 7 that were allocated, so the allocated quantity stops at 0
    // instead of going to -3.
    EXPECT_DOUBLE_EQ(double{stock_now().allocated_qty}, 0);
}

// Of the 6 asked, 3 come from layer 000001 and 3 from 000003, which keeps 2. Layer 000000 is
// empty, and 000002 has stock but none free because it belongs to another order; neither may end
// the search or be changed.
TEST_F(StockIssue, FreeLayersAreTakenInQueueOrderPastSpentAndAllocatedOnes) {
    // A queue of a company made before the free-layer keys is walked whole.
    for (const bool made_before_free_keys : {false, true}) {
        SCOPED_TRACE(made_before_free_keys ? "queue made before the free-layer keys" : "current queue");
        if (made_before_free_keys) {
            ASSERT_EQ(dbi_drop("st/stque.m", 0, 0), 0);
            // The record length is that of the current row, so the same layers can be stored and
            // read; the two passes differ in the keys of the table and not in its rows.
            ASSERT_EQ(dbi_gencreate("st/stque.m", "stock_queue", 0, sizeof(stque_row), 0, 1,
                                    {{0, 28}, {30, 40}, {278, 28}, {308, 28}, {338, 28}}),
                      0);
        }
        clear_table("st/stque.m");
        clear_table("st/stalloc.m");
        put_row("st/stock.m", product(10, 2));
        layer({"000000", 0, 0});
        layer({"000001", 3, 3});
        layer({"000002", 2, 0});
        allocation("000002", "SORD0000009", 2);
        layer({"000003", 5, 5});
        ASSERT_EQ(run([] {
                      request q;
                      q.qty = 6;
                      EXPECT_DOUBLE_EQ(issue(q).issued, 6);
                  }).status,
                  0);
        const std::map<std::string, std::pair<double, double>> left = {
            {"000000", {0, 0}}, {"000001", {0, 0}}, {"000002", {2, 0}}, {"000003", {2, 2}}};
        EXPECT_EQ(layers(), left);
    }
    // Later tests get the queue as it is defined now.
    ASSERT_EQ(dbi_drop("st/stque.m", 0, 0), 0);
}

// A program's ledger posting closes every table of the process between
// two issues (direct invoice entry's F10 does): the issue's kept tables
// are opened again, so the second issue still finds the free layers.
TEST_F(StockIssue, TablesClosedBetweenTwoIssuesAreOpenedAgain) {
    clear_table("st/stque.m");
    clear_table("st/stalloc.m");
    put_row("st/stock.m", product(10, 0));
    layer({"000001", 10, 10});
    ASSERT_EQ(run([] {
                  request q;
                  q.qty = 3;
                  EXPECT_DOUBLE_EQ(issue(q).issued, 3);
                  // The close falls between two calls of issue(), outside a transaction. The
                  // helper opens the stock record's table anew for each call, so what is tested
                  // here is the tables the issue itself keeps open. The layer ends at 10 - 3 - 2 =
                  // 5.
                  close_all_tables();
                  q.qty = 2;
                  EXPECT_DOUBLE_EQ(issue(q).issued, 2);
              }).status,
              0);
    const std::map<std::string, std::pair<double, double>> left = {{"000001", {5, 5}}};
    EXPECT_EQ(layers(), left);
}

TEST_F(StockIssue, ExpiryOrderAndExpiredLayers) {
    set_key("STEXPIRY", "YES");
    stock_row p = product(12);
    p.shelf_life = 30;
    put_row("st/stock.m", p);
    const long now = today();
    // The sequence order is the reverse of the expiry order for the first two layers. Of the 6
    // asked, 4 come from SOON and 2 from LATE; by sequence LATE would have been emptied first. The
    // second issue asks for 5 and gets only the 2 left in LATE, although OLD still holds 4.
    layer({"000001", 4, 4, 2, 'Y', now + 30, "LATE"});
    layer({"000002", 4, 4, 2, 'Y', now + 10, "SOON"});
    layer({"000003", 4, 4, 2, 'Y', now - 1, "OLD"});  // expired: never taken free
    ASSERT_EQ(run([] {
                  request q;
                  q.letter = 'I';
                  q.mode = "st";
                  q.qty = 6;
                  EXPECT_DOUBLE_EQ(issue(q).issued, 6);
              }).status,
              0);
    std::map<std::string, std::pair<double, double>> left = {
        {"000001", {2, 2}}, {"000002", {0, 0}}, {"000003", {4, 4}}};
    EXPECT_EQ(layers(), left);
    ASSERT_EQ(run([] {
                  request q;
                  q.letter = 'I';
                  q.mode = "st";
                  q.qty = 5;
                  EXPECT_DOUBLE_EQ(issue(q).issued, 2);
              }).status,
              0);
    EXPECT_DOUBLE_EQ(layers()["000003"].first, 4);

    // An expired layer allocated to the line is offered: F1 leaves it, F9
    // issues it; a run without a clerk leaves it without asking.
    struct answer {
        int run_mode;
        const char* script;
        double issued;
        bool asked;
    };
    // In the first case F1 declines the layer and F9 closes the shortfall message that follows. In
    // the last case F9 accepts the layer, the 3 asked are issued in full and no further key is
    // needed.
    for (const answer& a : {answer{1, "F1\nF9\n", 0, true}, answer{2, "", 0, false}, answer{1, "F9\n", 3, true}}) {
        SCOPED_TRACE(a.script);
        clear_table("st/stalloc.m");
        p.units = 7;
        p.allocated_qty = 3;
        put_row("st/stock.m", p);
        // Put back to 4 with 3 allocated and 1 free. The other layers are empty by now, and the
        // free unit has expired as well, so declining the allocated part leaves nothing to issue
        // and the answer is 0, not 1.
        layer({"000003", 4, 1, 2, 'Y', now - 1, "OLD"});
        allocation("000003", "SORD0000001", 3);
        const child_result r = run(
            [&] {
                request q;
                q.qty = 3;
                EXPECT_DOUBLE_EQ(issue(q).issued, a.issued);
            },
            a.run_mode, a.script);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.transcript.find("Batch OLD has expired") != std::string::npos, a.asked) << r.transcript;
    }
}

// A queued issue short of stock inside its caller's transaction tells the
// shortfall once that transaction has committed, so that no write of the
// issue is held while the clerk reads it; one taken back is not told.
TEST_F(StockIssue, AShortfallIsToldOnceTheIssueIsStored) {
    // The process number keeps runs going on at the same time from sharing the file. It is removed
    // before each pass, so what it holds at the end comes from that pass.
    const std::string check = ::testing::TempDir() + "issue_idle_check_" + std::to_string(getpid()) + ".txt";
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "committed" : "taken back");
        clear_table("st/stque.m");
        put_row("st/stock.m", product(4));
        layer({"000001", 4, 4});
        std::remove(check.c_str());
        // Held in an optional so that the scope can be ended by hand after the run, before the
        // file it covers is read.
        std::optional<idle_check_scope> listed(std::in_place, check);
        const child_result r = run(
            [&] {
                request q;
                q.letter = 'I';
                q.mode = "st";
                q.qty = 6;
                // Aborting here makes the helper skip its commit. The issue has answered 4 in both
                // passes, since it returned before the hook ran; only the stock record and the
                // message show whether the issue was kept.
                EXPECT_DOUBLE_EQ(issue(q, [&] {
                                     if (!kept) dbi_abortx();
                                 }).issued,
                                 4);
            },
            1, "F9\n");
        listed.reset();
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(r.transcript.find("Not enough stock of 01WIDGET") != std::string::npos, kept) << r.transcript;
        EXPECT_DOUBLE_EQ(double{stock_now().units}, kept ? 0 : 4);
        EXPECT_EQ(slurp(check), "") << "the shortfall was told with the issue's writes held";
    }
    std::remove(check.c_str());
}

TEST_F(StockIssue, HeldAndUninspectedLayers) {
    set_projects({"DA0545"});
    put_row("st/stock.m", product(9));
    layer({"000001", 4, 4});
    layer({"000002", 5, 5});
    held("000001");
    // The held layer comes first in the queue and is passed over, so only the 5 of the second
    // layer can be issued and the held 4 stay as they are.
    ASSERT_EQ(run([] {
                  request q;
                  q.letter = 'I';
                  q.mode = "st";
                  q.qty = 6;
                  EXPECT_DOUBLE_EQ(issue(q).issued, 5);
              }).status,
              0);
    std::map<std::string, std::pair<double, double>> left = {{"000001", {4, 4}}, {"000002", {0, 0}}};
    EXPECT_EQ(layers(), left);

    // Uninspected stock: WARNING asks once and F9 takes it; F1, FORBIDDEN
    // and a run without a clerk end short.
    set_projects({});
    set_key("STBATINFO", "YES");
    struct inspection {
        const char* setting;
        int run_mode;
        const char* script;
        double issued;
        int questions;
    };
    // Layer 000001 holds 5 uninspected and 000002 holds 3 inspected. Accepting the question gives
    // the full 6; otherwise only the 3 can go. After F1 the extra F9 closes the shortfall message,
    // and under FORBIDDEN the only F9 does so, as no question comes before it.
    const inspection cases[] = {
        {"WARNING", 1, "F9\n", 6, 1},
        {"WARNING", 1, "F1\nF9\n", 3, 1},
        {"WARNING", 2, "", 3, 0},
        {"FORBIDDEN", 1, "F9\n", 3, 0},
    };
    for (const inspection& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " " + c.script);
        set_key("STINSPECT", c.setting);
        clear_table("st/stque.m");
        put_row("st/stock.m", product(8));
        layer({"000001", 5, 5, 2, 'N'});
        layer({"000002", 3, 3});
        const child_result r = run(
            [&] {
                request q;
                q.letter = 'I';
                q.mode = "st";
                q.qty = 6;
                EXPECT_DOUBLE_EQ(issue(q).issued, c.issued);
            },
            c.run_mode, c.script);
        EXPECT_EQ(r.status, 0);
        int questions = 0;
        // Counts each appearance of the question in the transcript instead of testing for one, so
        // that asking a second time would be noticed.
        for (size_t at = r.transcript.find("only uninspected stock"); at != std::string::npos;
             at = r.transcript.find("only uninspected stock", at + 1))
            ++questions;
        EXPECT_EQ(questions, c.questions) << r.transcript;
        EXPECT_DOUBLE_EQ(double{stock_now().units}, 8 - c.issued);
    }
}

// The clerk is asked about an expired allocated layer and about the
// uninspected stock before the issue writes anything, each once, so that
// no answer is waited for with the issue's writes held; his answers then
// decide the issue as before.
TEST_F(StockIssue, TheClerksQuestionsComeBeforeTheIssueWrites) {
    set_projects({});
    set_key("STBATINFO", "YES");
    set_key("STINSPECT", "WARNING");
    set_key("STEXPIRY", "YES");
    const long now = today();
    struct answers {
        const char* script;
        double issued;
        int uninspected_asked;
    };
    // Declining both leaves the 3 inspected units. Taking the expired layer alone adds its 2 and
    // gives 5. Taking both covers the 6, with 2 from the allocation and 4 from free layers. ENTER
    // closes the shortfall message, which comes only in the two short cases.
    for (const answers& c : {answers{"F9\nF9\n", 6, 1}, answers{"F1\nF1\nENTER\n", 3, 1}, answers{"F9\nF1\nENTER\n", 5, 1}}) {
        SCOPED_TRACE(c.script);
        clear_table("st/stque.m");
        clear_table("st/stalloc.m");
        clear_table("st/stkhst.m");
        // The line's whole quantity stands allocated on the record.
        stock_row p = product(10, 6);
        p.shelf_life = 30;
        put_row("st/stock.m", p);
        layer({"000001", 5, 5, 2, 'N'});
        layer({"000002", 3, 3});
        // The free quantity is 0 because both units are allocated to the line. The layer can
        // therefore be issued only through its allocation, which is what brings up the question
        // about the expired batch.
        layer({"000003", 2, 0, 2, 'Y', now - 1, "OLD"});
        allocation("000003", "SORD0000001", 2);
        const std::filesystem::path check = temp_company()->root() / "issue-questions-idle-check";
        std::filesystem::remove(check);
        const char* outer = std::getenv("VESTRA_IDLE_CHECK");
        // The value is copied because the text getenv points to may be changed by the setenv that
        // follows. The variable may already be set for the whole test run, so it is put back
        // afterwards, or removed if it was not set before.
        const std::string kept = outer ? outer : "";
        setenv("VESTRA_IDLE_CHECK", check.c_str(), 1);
        const child_result r = run(
            [&] {
                request q;
                q.qty = 6;
                EXPECT_DOUBLE_EQ(issue(q).issued, c.issued);
            },
            1, c.script);
        if (outer) setenv("VESTRA_IDLE_CHECK", kept.c_str(), 1);
        else unsetenv("VESTRA_IDLE_CHECK");
        EXPECT_EQ(r.status, 0) << r.transcript;
        auto count = [&](const char* text) {
            int n = 0;
            for (size_t at = r.transcript.find(text); at != std::string::npos; at = r.transcript.find(text, at + 1)) ++n;
            return n;
        };
        EXPECT_EQ(count("Batch OLD has expired"), 1) << r.transcript;
        EXPECT_EQ(count("only uninspected stock"), c.uninspected_asked) << r.transcript;
        EXPECT_EQ(common_test::slurp(check), "") << "a question of the issue held its writes";
        EXPECT_DOUBLE_EQ(double{stock_now().units}, 10 - c.issued);
    }
}

// No stock record is stored for 02WIDGET, so the transfer cannot be received and the source has to
// stay whole. ENTER acknowledges the message about the record, and F9 closes the shortfall message
// for the 4 not issued.
TEST_F(StockIssue, ATransferWhoseDestinationIsGoneTakesNothing) {
    put_row("st/stock.m", product(6));
    layer({"000001", 6, 6});
    const child_result r = run(
        [] {
            request q;
            q.letter = 'T';
            q.mode = "st";
            q.qty = 4;
            q.description = "02WIDGET";
            EXPECT_DOUBLE_EQ(issue(q).issued, 0);
        },
        1, "ENTER\nF9\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.transcript.find("The stock record 02WIDGET"), std::string::npos) << r.transcript;
    EXPECT_DOUBLE_EQ(layers()["000001"].first, 6);
    EXPECT_DOUBLE_EQ(double{stock_now().units}, 6);
    EXPECT_TRUE(rows_of<stkhst_row>("st/stkhst.m").empty());
}

// A transfer may take held layers, so the held 4 go first, then the 5 of the second layer. That
// reaches the 9 of the stock record, and the third layer stays untouched although 12 were asked
// and the layers together hold 14.
TEST_F(StockIssue, ATransferTakesHeldStockIntoTheDestinationUpToThePhysicalStock) {
    set_projects({"DA0545"});
    put_row("st/stock.m", product(9));
    stock_row destination = product(0);
    // The row starts as a copy of the product and gets the key of warehouse 02, which is the
    // record the request's description names.
    stock_row_key_set(destination, "02", "WIDGET");
    put_row("st/stock.m", destination);
    layer({"000001", 4, 4, 2.0, 'Y', 0, "HELD"});
    layer({"000002", 5, 5, 3.0, 'Y', 0, "FREE"});
    layer({"000003", 5, 5, 3.0, 'Y', 0, "MORE"});  // more than the stock record holds
    held("000001");
    ASSERT_EQ(run([] {
                  request q;
                  q.letter = 'T';
                  q.mode = "st";
                  q.qty = 12;  // more than the 9 in stock: negative stock is not allowed
                  q.description = "02WIDGET";
                  EXPECT_DOUBLE_EQ(issue(q).issued, 9);
              }).status,
              0);
    EXPECT_DOUBLE_EQ(double{stock_now().units}, 0);
    // Added up by batch, so the check does not depend on how many layers the destination received
    // or which sequences they got. The batch number shows which source layer the stock came from.
    std::map<std::string, double> received;
    for (const stque_row& q : rows_of<stque_row>("st/stque.m"))
        if (std::string(q.stock_key, 2) == "02") received[std::string(rtrim(field_text(q.batch_number, 10)))] += q.quantity;
    const std::map<std::string, double> expected = {{"FREE", 5}, {"HELD", 4}};
    EXPECT_EQ(received, expected);
    EXPECT_DOUBLE_EQ(layers()["000001"].first, 0);
    EXPECT_DOUBLE_EQ(layers()["000002"].first, 0);
    EXPECT_DOUBLE_EQ(layers()["000003"].first, 5);
    // Only history rows of warehouse 01 are added, so that rows of the receiving side cannot
    // cancel out the issue.
    double issued = 0;
    for (const stkhst_row& h : rows_of<stkhst_row>("st/stkhst.m"))
        if (std::string(h.stock_key, 2) == "01") issued += h.quantity;
    EXPECT_DOUBLE_EQ(issued, -9);
}

// What the queue, the history and the stock record say was issued of n
// one-unit layers: every layer at 0 or 1, the decrease of the layers, the
// history's total and the stock record's physical stock.
struct books {
    double layer_decrease = 0;
    double history = 0;
    double physical = 0;
    bool layer_below_zero = false;
    size_t memos = 0;
};
// The decrease is counted as 1 minus the quantity, which is right only for layers that began with
// one unit, as one_unit_layers makes them. History is negated so that the quantities issued can
// all be compared as positive numbers. The memos read are those of st/stmem.m, where issues in
// mode "st" leave them.
books books_of(int n) {
    books b;
    for (const stque_row& q : rows_of<stque_row>("st/stque.m")) {
        b.layer_decrease += 1 - q.quantity;
        if (q.quantity < 0 || q.free_quantity < 0) b.layer_below_zero = true;
    }
    (void)n;
    for (const stkhst_row& h : rows_of<stkhst_row>("st/stkhst.m")) b.history -= h.quantity;
    b.physical = stock_now().units;
    b.memos = rows_of<stmem_row>("st/stmem.m").size();
    return b;
}

// The stock record gets the same total as the layers, so the issue runs out of both together.
// Sequences start at 000000, and the buffer takes six digits and the terminator.
void one_unit_layers(int n) {
    put_row("st/stock.m", product(n));
    for (int i = 0; i < n; ++i) {
        char seq[8];
        std::snprintf(seq, sizeof seq, "%06d", i);
        layer({seq, 1, 1});
    }
}

TEST_F(StockIssue, TwoProcessesNeverIssueTheSameStockTwice) {
    one_unit_layers(12);
    // The tables are closed before the fork, so that parent and children do not share open
    // handles. Each process opens the company for itself, and the parent does so again once both
    // children have ended.
    dbi_shutdown();
    int issued[2][2];  // per process: a pipe carrying its total
    pid_t pids[2];
    for (int p = 0; p < 2; ++p) {
        ASSERT_EQ(pipe(issued[p]), 0);
        pids[p] = fork();
        if (pids[p] == 0) {
            db_company_open("t1");
            start(2);
            double total = 0;
            // Each process asks for one unit eight times, so the two compete for the same first
            // free layer and must together run out of stock. How the 12 units divide between them
            // is not fixed, so only their sum is checked.
            for (int n = 0; n < 8; ++n) {
                request q;
                q.letter = 'I';
                q.mode = "st";
                q.qty = 1;
                total += issue(q).issued;
            }
            if (write(issued[p][1], &total, sizeof total) != sizeof total) _exit(2);
            dbi_shutdown();
            // Leaves at once, without the exit handlers inherited from the parent. The status
            // passes on whether an expectation failed in the child, which the parent could not see
            // otherwise.
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        // Closing inside the loop also means that the second child does not inherit the writing
        // end of the first child's pipe, which would keep that pipe open.
        close(issued[p][1]);  // a child that dies ends the parent's read
    }
    double total = 0;
    for (int p = 0; p < 2; ++p) {
        double got = 0;
        EXPECT_EQ(read(issued[p][0], &got, sizeof got), static_cast<ssize_t>(sizeof got));
        total += got;
        int status = 0;
        waitpid(pids[p], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    db_company_open("t1");
    EXPECT_DOUBLE_EQ(total, 12);  // 16 asked, 12 held
    const books b = books_of(12);
    EXPECT_FALSE(b.layer_below_zero);
    EXPECT_DOUBLE_EQ(b.layer_decrease, 12);
    EXPECT_DOUBLE_EQ(b.history, 12);
    EXPECT_EQ(b.memos, 12u);
    EXPECT_DOUBLE_EQ(b.physical, 0);
}

// Layer 000000 is free to take, and the lock is met at the second layer. The issue must then give
// up as a whole: it answers 0, not 1, and the first layer, its memo and its history row are taken
// back.
TEST_F(StockIssue, ALayerHeldByAnotherProcessEndsARunWithNothingChanged) {
    one_unit_layers(3);
    with_row_locked("st/stque.m", layer_key("000001").c_str(), [] {
        const child_result r = run([] {
            request q;
            q.letter = 'I';
            q.mode = "st";
            q.qty = 3;
            EXPECT_DOUBLE_EQ(issue(q).issued, 0);
        });
        EXPECT_EQ(r.status, 0);
    });
    // The log has to name the layer that was in the way by its full key, as there is no clerk to
    // show it to.
    EXPECT_NE(slurp(runlog_path()).find("The stock batch " + layer_key("000001")), std::string::npos);
    const books b = books_of(3);
    EXPECT_DOUBLE_EQ(b.layer_decrease, 0);
    EXPECT_DOUBLE_EQ(b.history, 0);
    EXPECT_EQ(b.memos, 0u);
    EXPECT_DOUBLE_EQ(b.physical, 3);
}

TEST_F(StockIssue, AProcessKilledDuringAnIssueLeavesEverythingAsBefore) {
    one_unit_layers(40);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    dbi_shutdown();
    const pid_t pid = fork();
    if (pid == 0) {
        db_company_open("t1");
        start(2);
        request q;
        q.letter = 'I';
        q.mode = "st";
        q.qty = 40;
        // The hook is called after fifo_issue has returned and before the commit. The byte on the
        // pipe tells the parent that this point is reached, and the endless pause keeps the
        // transaction open until the process is killed.
        issue(q, [&] {
            // Every row is written; the process dies before its commit.
            const char c = 'y';
            if (write(ready[1], &c, 1) != 1) _exit(2);
            for (;;) pause();
        });
        _exit(3);
    }
    close(ready[1]);  // a child that dies before its commit ends the read
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    // SIGKILL cannot be caught, so the child gets no chance to roll back or close its tables.
    // Waiting for it afterwards makes sure that it is gone before the parent opens the company and
    // reads the tables.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    db_company_open("t1");
    books b = books_of(40);
    EXPECT_DOUBLE_EQ(b.layer_decrease, 0);
    EXPECT_DOUBLE_EQ(b.history, 0);
    EXPECT_EQ(b.memos, 0u);
    EXPECT_DOUBLE_EQ(b.physical, 40);

    // Issuing the same 40 again shows more than unchanged rows: nothing the dead process held or
    // left half done may stand in the way of the next issue.
    ASSERT_EQ(run([] {
                  request q;
                  q.letter = 'I';
                  q.mode = "st";
                  q.qty = 40;
                  EXPECT_DOUBLE_EQ(issue(q).issued, 40);
              }).status,
              0);
    b = books_of(40);
    EXPECT_FALSE(b.layer_below_zero);
    EXPECT_DOUBLE_EQ(b.layer_decrease, 40);
    EXPECT_DOUBLE_EQ(b.history, 40);
    EXPECT_EQ(b.memos, 40u);
    EXPECT_DOUBLE_EQ(b.physical, 0);
}

// The destination is the product's own stock key, so the received stock becomes a new layer in the
// queue being issued from. With 3 asked and 2 there, an issue that went on into that new layer
// would answer 3.
TEST_F(StockIssue, ABinToBinMoveNeverMovesWhatItJustReceived) {
    put_row("st/stock.m", product(2));
    layer({"000000", 2, 2, 2.0, 'Y', 0, "ONLY"});
    ASSERT_EQ(run([] {
                  request q;
                  q.letter = 'N';
                  q.mode = "st";
                  q.qty = 3;
                  q.description = ITEM;
                  EXPECT_DOUBLE_EQ(issue(q).issued, 2);
              }).status,
              0);
    const auto now = layers();
    // The source layer stays on file at 0, and the move adds exactly one layer, which holds the 2
    // units.
    ASSERT_EQ(now.size(), 2u);
    EXPECT_DOUBLE_EQ(now.at("000000").first, 0);
    double received = 0;
    for (const auto& [seq, qty] : now)
        if (seq != "000000") received += qty.first;
    EXPECT_DOUBLE_EQ(received, 2);
}

// Both issues run in one body because the adjustment is a global that has to be used up by the
// first. After it the allocation is 4 + 2 - 3 = 3, and the second leaves 2; applying the
// adjustment again would leave 4.
TEST_F(StockIssue, TheDespatchAllocationAdjustmentIsAppliedOnce) {
    set_key("STLIFOFIFO", "");
    put_row("st/stock.m", product(10, 4));
    ASSERT_EQ(run([] {
                  // The despatch raised the allocation by 2 for its line.
                  fifo_alloc_adjust = 2;
                  request q;
                  q.qty = 3;
                  EXPECT_DOUBLE_EQ(issue(q).issued, 3);
                  EXPECT_DOUBLE_EQ(fifo_alloc_adjust, 0);
                  q.qty = 1;
                  EXPECT_DOUBLE_EQ(issue(q).issued, 1);
              }).status,
              0);
    EXPECT_DOUBLE_EQ(double{stock_now().allocated_qty}, 2);  // 4 + 2 - 3, then - 1
    EXPECT_DOUBLE_EQ(double{stock_now().units}, 6);
}

TEST_F(StockIssue, TheShortfallIsShownOnlyToAClerkAndOnlyWhenShort) {
    struct warning {
        int run_mode;
        double issued;
        double requested;
        bool shown;
    };
    // The quantities are compared at the product's two decimals: 4.996 rounds to 5.00, so nothing
    // is short and nothing is shown. The last case is short by 2 but runs without a clerk.
    const warning cases[] = {{1, 3, 5, true}, {1, 5, 5, false}, {1, 4.996, 5, false}, {2, 3, 5, false}};
    for (const warning& w : cases) {
        SCOPED_TRACE(std::to_string(w.run_mode) + " " + std::to_string(w.issued));
        const child_result r = run(
            [&] {
                saveapp();
                // The warning takes its texts from another application, so the caller's context is
                // set to a known value first and checked right after the call. The surrounding
                // save and restore keep it from outlasting the body.
                setapp("op", "despatch", 0);
                fifo_warn_reduced(product(0, 0, "2"), w.issued, w.requested);
                EXPECT_EQ(msg_application(), "op/despatch");
                restapp();
            },
            w.run_mode, "F9\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.transcript.find("Issued 3.00 of 5.00") != std::string::npos, w.shown) << r.transcript;
    }
}
}  // namespace
