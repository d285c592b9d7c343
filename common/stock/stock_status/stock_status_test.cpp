/*
 * Checks the stock status calls against the tables of a temporary company: rows are seeded with
 * put_row, the call runs through in_process, and the tables are read back. The fixture empties the
 * code table, both audit tables and the attributes before each test, so counts of audit rows start
 * at zero. Movements are written as a now side and a before side in change_spec, which run passes
 * to apply. In the code table, type "063" rows carry held quantities by reason and type "062" rows
 * carry quantities by status code, and the tests check that the two do not mix.
 */
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_status/stock_status.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/stock/stock_access/stock_access.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/services/narrative_codes.h"
#include "tables/extensions_stock.h"
#include "tables/stock_status.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

constexpr const char* CODES = "st/ststcode.m";
constexpr const char* STATUS_AUDIT = "st/ststataud.m";
constexpr const char* HELD_AUDIT = "st/stheldaud.m";
constexpr const char* ATTRIBUTES = "st/stquea.m";

// Pads and cuts the warehouse to 2 characters and the product to 20, so "W1" and "P1" give W1P1
// followed by 18 blanks. The result is always 22 characters, and the buffer has one more for the
// terminator.
std::string stock_key(const char* warehouse, const char* product) {
    char key[23];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse, product);
    return key;
}

const std::string W1P1 = stock_key("W1", "P1");

ststcode_row code_row(const std::string& stock, const char* type, const char* code, double quantity) {
    ststcode_row r{};
    // The copies take 2 and 20 bytes unconditionally, so stock has to be a full key from stock_key
    // and type has to hold at least three characters.
    std::memcpy(r.warehouse, stock.data(), 2);
    std::memcpy(r.product, stock.data() + 2, 20);
    std::memcpy(r.code_type, type, 3);
    field_set(r.code, code);
    r.status_qty = quantity;
    return r;
}

// The quantity of a code row; false when the row is missing.
bool code_qty(const std::string& stock, const char* type, const char* code, double& quantity) {
    const int h = dbi_open(CODES, 0, 0, 0);
    if (h < 0) return false;
    char key[64];
    // The full key is 22 + 3 + 10 = 35 characters. Padding the code to ten makes an empty code
    // look for ten blanks, which is how the row without a reason is found.
    std::snprintf(key, sizeof key, "%s%-3.3s%-10.10s", stock.c_str(), type, code);
    ststcode_row r{};
    const bool found = dbi_read(h, DBI_EQUAL, key, 1, 0, &r, sizeof r) >= 0;
    dbi_close(h, 0);
    // This is assigned even after a failed read, so callers look at the returned flag before they
    // use the quantity.
    quantity = r.status_qty;
    return found;
}

template <class Row>
std::vector<Row> all_rows(const char* path) {
    std::vector<Row> rows;
    const int h = dbi_open(path, 0, 0, 0);
    if (h < 0) return rows;
    Row r{};
    char key[128] = {};
    // Only the first read uses DBI_FIRST; each later one steps on from the key buffer, and the
    // first negative result ends the walk.
    for (int mode = DBI_FIRST; dbi_read(h, mode, key, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT) rows.push_back(r);
    dbi_close(h, 0);
    return rows;
}

// A change of a layer of W1 P1.
struct change_spec {
    // The tests fill this struct by position, so the order of the fields matters: held flag,
    // reason, status and quantity now, the same four before, then the new-record flag. {"y",
    // "DAM", "", -5, "y", "DAM", "", 0, 0} is an issue of 5 from a layer that stays held for DAM.
    const char* held_now;
    const char* reason_now;
    const char* status_now;
    double now;
    const char* held_before;
    const char* reason_before;
    const char* status_before;
    double before;
    int new_record;
};

// The totals the tests expect follow one sum: the before quantity comes off the old code and the
// now quantity goes onto the new one. An issue is therefore written as a negative now quantity
// with a before quantity of 0.
int apply(const change_spec& s) {
    stock_status_change c{};
    c.stock_key = W1P1.c_str();
    c.held_now = s.held_now;
    c.quantity_now = s.now;
    // The 22-character stock key followed by the six-digit layer number, 28 characters in all; the
    // held audit test looks for exactly this text at the start of the audit key.
    c.reference = "W1P1                  000001";
    c.lot_number = "LOT1";
    c.status_now = s.status_now;
    c.reason_now = s.reason_now;
    // The before fields are character arrays inside the struct, so they are filled by bounded
    // copies, unlike the now fields, which are assigned.
    std::snprintf(c.held_before, sizeof c.held_before, "%s", s.held_before);
    std::snprintf(c.status_before, sizeof c.status_before, "%s", s.status_before);
    std::snprintf(c.reason_before, sizeof c.reason_before, "%s", s.reason_before);
    c.quantity_before = s.before;
    c.new_record = s.new_record;
    return stock_status_update(c);
}

void run(const change_spec& s) {
    const child_result r = in_process([&s] { EXPECT_EQ(apply(s), 0); });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

class StockStatus : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table(CODES);
        clear_table(STATUS_AUDIT);
        clear_table(HELD_AUDIT);
        clear_table(ATTRIBUTES);
    }
};

// ---------------------------------------------------------------- held stock

TEST_F(StockStatus, IssuesFromAHeldLayerLowerItsReasonUntilTheRowGoes) {
    put_row(CODES, code_row(W1P1, "063", "DAM", 12));
    // Flag and reason are the same on both sides, so only the quantity moves: 12 - 5 leaves 7.
    run({"y", "DAM", "", -5, "y", "DAM", "", 0, 0});
    double q = 0;
    ASSERT_TRUE(code_qty(W1P1, "063", "DAM", q));
    EXPECT_DOUBLE_EQ(q, 7);
    // 7 - 7 is 0, and a held row that reaches zero is removed rather than kept with a zero
    // quantity.
    run({"y", "DAM", "", -7, "y", "DAM", "", 0, 0});
    EXPECT_FALSE(code_qty(W1P1, "063", "DAM", q)) << q;
    EXPECT_TRUE(all_rows<stheldaud_row>(HELD_AUDIT).empty()) << "the held state did not change";
}

TEST_F(StockStatus, HeldStateChangesMoveTheQuantityAndAreAudited) {
    put_row(CODES, code_row(W1P1, "063", "DAM", 10));
    // The reason changes: the whole quantity moves to the new reason.
    run({"y", "QC", "", 10, "y", "DAM", "", 10, 0});
    double q = 0;
    EXPECT_FALSE(code_qty(W1P1, "063", "DAM", q));
    ASSERT_TRUE(code_qty(W1P1, "063", "QC", q));
    EXPECT_DOUBLE_EQ(q, 10);
    // Released: the reason's row goes.
    run({"n", "", "", 10, "y", "QC", "", 10, 0});
    EXPECT_FALSE(code_qty(W1P1, "063", "QC", q));
    // A new layer held without reason.
    run({"y", "", "", 4, "n", "", "", 0, 1});
    ASSERT_TRUE(code_qty(W1P1, "063", "", q));
    EXPECT_DOUBLE_EQ(q, 4);
    const std::vector<stheldaud_row> audit = all_rows<stheldaud_row>(HELD_AUDIT);
    ASSERT_EQ(audit.size(), 3u);
    // Each audit row holds the state after its change: held for QC, released, then held without a
    // reason. The flags are sorted so that the test does not depend on the order in which the rows
    // are read.
    std::vector<std::string> flags;
    for (const stheldaud_row& a : audit) {
        flags.push_back(std::string(field_text(a.held_flag)) + "/" + std::string(rtrim(field_text(a.held_reason))));
        EXPECT_EQ(std::string(rtrim(field_text(a.lot_number))), "LOT1");
        EXPECT_EQ(std::string(field_text(a.audit_key)).substr(0, 28), "W1P1                  000001");
    }
    std::sort(flags.begin(), flags.end());
    EXPECT_EQ(flags, (std::vector<std::string>{"n/", "y/", "y/QC"}));
    // A new layer always starts its status: under a blank code here.
    EXPECT_EQ(all_rows<ststataud_row>(STATUS_AUDIT).size(), 1u);
    // The same 4 units now stand in two rows, under a blank reason in "063" and under a blank code
    // in "062". The two earlier changes kept a blank status and were not new records, so they
    // added no status audit row.
    ASSERT_TRUE(code_qty(W1P1, "062", "", q));
    EXPECT_DOUBLE_EQ(q, 4);
}

// ---------------------------------------------------------------- status codes

TEST_F(StockStatus, StatusChangeMovesTheQuantityAndWritesOneAuditRow) {
    put_row(CODES, code_row(W1P1, "062", "A", 10));
    run({"n", "", "A", 10, "n", "", "A", 10, 0});  // nothing changed
    EXPECT_TRUE(all_rows<ststataud_row>(STATUS_AUDIT).empty());
    double q = 0;
    ASSERT_TRUE(code_qty(W1P1, "062", "A", q));
    EXPECT_DOUBLE_EQ(q, 10);

    run({"n", "", "B", 10, "n", "", "A", 10, 0});
    EXPECT_FALSE(code_qty(W1P1, "062", "A", q)) << q;
    ASSERT_TRUE(code_qty(W1P1, "062", "B", q));
    EXPECT_DOUBLE_EQ(q, 10);
    const std::vector<ststataud_row> audit = all_rows<ststataud_row>(STATUS_AUDIT);
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(std::string(rtrim(field_text(audit[0].status_code))), "B");
    EXPECT_TRUE(all_rows<stheldaud_row>(HELD_AUDIT).empty());
}

TEST_F(StockStatus, AStatusRowBelowZeroStays) {
    put_row(CODES, code_row(W1P1, "062", "A", 3));
    // 3 - 5 gives -2. A row is removed only at zero, so a negative balance stays visible and can
    // be made good later.
    run({"n", "", "A", -5, "n", "", "A", 0, 0});
    double q = 0;
    ASSERT_TRUE(code_qty(W1P1, "062", "A", q));
    EXPECT_DOUBLE_EQ(q, -2);
    // Back to zero at the quantity decimals: the row goes.
    run({"n", "", "A", 2.001, "n", "", "A", 0, 0});
    // -2 + 2.001 leaves 0.001, which counts as zero once rounded.
    EXPECT_FALSE(code_qty(W1P1, "062", "A", q)) << q;
}

// ---------------------------------------------------------------- held sum

TEST_F(StockStatus, HeldQuantitySumsExactlyTheStockItemsHeldRows) {
    const std::string quoted = stock_key("W1", "P'Q");
    // This product is the start of the quoted one, up to and including the apostrophe. Its 30 must
    // stay out of the quoted product's sum, 2 + 1.25 = 3.25.
    const std::string near = stock_key("W1", "P'");
    put_row(CODES, code_row(W1P1, "063", "DAM", 7));
    put_row(CODES, code_row(W1P1, "063", "", 4.5));
    // The 100 under a status code and the 50 in warehouse W2 must not be counted; W1 P1 holds 7 +
    // 4.5 = 11.5.
    put_row(CODES, code_row(W1P1, "062", "A", 100));
    put_row(CODES, code_row(stock_key("W2", "P1"), "063", "DAM", 50));
    put_row(CODES, code_row(quoted, "063", "DAM", 2));
    put_row(CODES, code_row(quoted, "063", "QC", 1.25));
    put_row(CODES, code_row(near, "063", "DAM", 30));
    const child_result r = in_process([&] {
        EXPECT_DOUBLE_EQ(stock_status_qty(W1P1.c_str()), 11.5);
        EXPECT_DOUBLE_EQ(stock_status_qty(quoted.c_str()), 3.25);
        EXPECT_DOUBLE_EQ(stock_status_qty(stock_key("W9", "P1").c_str()), 0);
        // The sum closes the table; a second one opens it again.
        EXPECT_DOUBLE_EQ(stock_status_qty(W1P1.c_str()), 11.5);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(StockStatus, ATotalHeldByAnotherProcessIsWaitedForAndBothAdditionsCount) {
    put_row(CODES, code_row(W1P1, "063", "DAM", 12));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The connection is closed before the fork so that the two processes do not share one; each
    // opens the company again for itself.
    dbi_shutdown();
    const pid_t holder = fork();
    if (holder == 0) {
        db_company_open("t1");
        const int h = dbi_open(CODES, 1, 0, 1);
        char key[64];
        std::snprintf(key, sizeof key, "%s063%-10.10s", W1P1.c_str(), "DAM");
        ststcode_row r{};
        dbi_beginx();
        // Each failing step has its own exit code, 2 to 5, which the parent sees through waitpid.
        // _exit ends the child without running the exit handlers inherited from the test program.
        if (dbi_read(h, DBI_EQUAL, key, 1, 1, &r, sizeof r) < 0) _exit(2);
        r.status_qty += 1;
        if (dbi_rewrt(h, &r, sizeof r, 0) < 0) _exit(3);
        const char c = 'x';
        // The byte is sent only after the rewrite, so the parent starts its own change while the
        // new total of 13 is still uncommitted. The sleep then keeps the transaction open for 1.5
        // seconds.
        if (write(ready[1], &c, 1) != 1) _exit(4);
        usleep(1500 * 1000);
        _exit(dbi_commitx() < 0 ? 5 : 0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    db_company_open("t1");
    unsetenv("SLEEP");
    const auto start = std::chrono::steady_clock::now();
    const child_result r = in_process([] { EXPECT_EQ(apply({"y", "DAM", "", 2, "y", "DAM", "", 0, 0}), 0); });
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    setenv("SLEEP", "1", 1);
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The holder sleeps 1.5 seconds after its signal; the lower bound of 1.0 allows for the time
    // the parent needs before its clock starts.
    EXPECT_GE(waited, 1.0);
    double q = 0;
    ASSERT_TRUE(code_qty(W1P1, "063", "DAM", q));
    // 12 + 1 + 2 = 15. A change worked out from the total before the holder's commit would have
    // lost one addition and left 14.
    EXPECT_DOUBLE_EQ(q, 15);
}

TEST_F(StockStatus, FreeStockLeavesTheHeldQuantityOut) {
    put_row(CODES, code_row(W1P1, "063", "DAM", 2.5));
    put_row(CODES, code_row(W1P1, "062", "A", 4));
    // Both passes use the same rows: without the project, free stock is 10 - 3 = 7; with it, the
    // held 2.5 comes off as well and leaves 4.5. The 4 under status code A is deducted in neither.
    for (const bool held_stock : {false, true}) {
        if (held_stock) set_projects({"DA0545"});
        else set_projects({});
        const child_result r = in_process([held_stock] {
            stock_row row{};
            stock_record_clear(row);
            stock_row_key_set(row, W1P1);
            row.units = 10;
            row.allocated_qty = 3;
            EXPECT_DOUBLE_EQ(stock_free_qty(row, nullptr, 2), held_stock ? 4.5 : 7);
        });
        EXPECT_EQ(r.status, 0) << held_stock;
    }
    // The project list outlives the loop, so it is emptied again for the tests that follow.
    set_projects({});
}

// ---------------------------------------------------------------- browses

TEST_F(StockStatus, BrowseAndColumnsShowHeldWithoutReason) {
    put_row(CODES, code_row(W1P1, "063", "", 4));
    put_row(CODES, code_row(W1P1, "063", "DAM", 7));
    put_row(CODES, code_row(W1P1, "062", "A", 9));
    narr_code_row a{};
    // Fills the first 13 bytes of the row in one go: the three-character type and the code padded
    // to ten.
    std::memcpy(&a, "062A         ", 13);
    field_set(a.description, "Awaiting check");
    put_row("ce/cenacode.m", a);
    stquea_row held{};
    // Attributes are kept per layer, so the key is the stock key followed by the layer number. No
    // reason is set on this row, which is why the reason column is expected to show "HELD" instead
    // of a blank.
    std::snprintf(held.base_key, sizeof held.base_key, "%s000001", W1P1.c_str());
    std::memcpy(held.lotno, "LOT1      ", 10);
    field_set(held.status_code, "A");
    field_set(held.stock_held_flag, "y");
    put_row(ATTRIBUTES, held);
    const child_result r = in_process(
        [] {
            EXPECT_EQ(stock_status_browse(W1P1.c_str(), "063"), 0);
            const std::string layer = W1P1 + "000001";
            char text[32];
            queue_held_flag_column(text, sizeof text, layer.c_str());
            EXPECT_STREQ(text, "y");
            queue_held_reason_column(text, sizeof text, layer.c_str());
            EXPECT_STREQ(text, "HELD");
            queue_status_code_column(text, sizeof text, layer.c_str());
            EXPECT_STREQ(text, "A");
            EXPECT_STREQ(stock_status_shown().status_desc, "Awaiting check");
            EXPECT_STREQ(stock_status_shown().held_reason, "HELD");
            const std::string other = W1P1 + "000002";
            queue_held_flag_column(text, sizeof text, other.c_str());
            EXPECT_STREQ(text, "n") << "a layer without attributes is not held";
        },
        "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("HELD"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("DAM"), std::string::npos) << r.transcript;
    // The status row's 9 would print as 9.00, so its absence shows that the browse kept to type
    // "063".
    EXPECT_EQ(r.transcript.find("9.00"), std::string::npos) << "a status row in the held browse\n" << r.transcript;
}

}  // namespace
