// The stock record after a receipt on a temporary company: the movement
// totals of each kind, the last and average stock cost with their parts,
// the quantity in stock and awaiting inspection, and the works-order
// quantity on order that may not fall below zero.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>

#include "common/screens/testing/same_process.h"
#include "common/stock/stock_allocations/stock_allocations.h"
#include "common/stock/stock_receipt/receipt_test_support.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "extensions/stock.h"
#include "platform/base/globals.h"

namespace {

using namespace receipt_test;

TempCompanyEnvironment* const company = temp_company();

// Receives qty of kind into the product row as stored, inside a
// transaction as a caller runs it; the row as stored afterwards.
stock_row update(char kind, const char* module, const stock_row& before, double qty, const stock_movement& move,
                 int passed = 1,
                 const char* date = "05/03/24") {
    // The row is stored before the transaction opens, so the update starts from a record that is
    // already in the table.
    put_row("st/stock.m", before);
    dbi_transaction tx;
    stock_row row{};
    const int h = held_stock(row);
    int error = 0;
    stque_row layer{};
    // The 0 after the module marks the receipt as not held, so the test of held stock makes this
    // call itself.
    EXPECT_EQ(fifo_stock_update(kind, h, row, qty, passed, module, 0, layer, "", &error, nullptr, date, move), 0);
    EXPECT_EQ(error, 0);
    // The commit comes before the handle is closed and the row read again, so the tests judge what
    // was stored and not the copy in memory.
    EXPECT_EQ(tx.commit(), 0);
    dbi_close(h, 0);
    return stored_product();
}

// Puts the settings that steer the cost back to one base before each test. A test overrides single
// keys after this, and the next SetUp undoes them, so no test depends on the one before it.
class StockUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table("st/stock.m");
        set_key("STLIFOFIFO", "FIFO");
        set_key("STWTAVCOST", "YES");
        set_key("STVALDEC", "2");
        set_key("OPCNWTCOST", "NO");
        set_key("POGRNVAL", nullptr);
        set_key("POUPDCUR", nullptr);
        set_projects({});
        // The run log is removed so that a test searching it finds what its own updates wrote.
        std::remove(runlog_path().c_str());
    }
};

struct kind_case {
    char kind;
    // Offset 0 can stand for no total because the row begins with its stock key, so no figure lies
    // there.
    size_t total_mtd;  // offsets in the row; 0: no total moves
    size_t total_ytd;
    double sign;
    bool costs;  // with OPCNWTCOST NO
};

// Each kind brings 10 units worth 70 to 10 units at 5. Kinds that carry cost end at an average of
// (10 * 5 + 70) / 20 = 6 and a last cost of 70 / 10 = 7; the others keep 5 and 0, though their
// units rise to 20 as well.
TEST_F(StockUpdate, EachKindMovesItsTotalsAndOnlySomeUpdateTheCost) {
    // P and F share category 7. J and V lower their total instead of raising it, so it goes from 0
    // to -10.
    const kind_case cases[] = {
        {'G', offsetof(stock_row, month_to_date03), offsetof(stock_row, year_to_date03), +1, true},
        {'P', offsetof(stock_row, month_to_date07), offsetof(stock_row, year_to_date07), +1, true},
        {'F', offsetof(stock_row, month_to_date07), offsetof(stock_row, year_to_date07), +1, true},
        {'K', offsetof(stock_row, month_to_date09), offsetof(stock_row, year_to_date09), +1, false},
        {'J', offsetof(stock_row, month_to_date02), offsetof(stock_row, year_to_date02), -1, false},
        {'R', offsetof(stock_row, month_to_date08), offsetof(stock_row, year_to_date08), +1, false},
        {'V', offsetof(stock_row, month_to_date01), offsetof(stock_row, year_to_date01), -1, false},
        {'T', offsetof(stock_row, month_to_date05), offsetof(stock_row, year_to_date05), +1, true},
        {'N', 0, 0, 0, false},
    };
    const child_result r = in_process([&] {
        start(2);
        for (const kind_case& c : cases) {
            SCOPED_TRACE(std::string(1, c.kind));
            stock_row before = product(10, 5);
            before.on_order_qty = 30;
            const stock_movement move = values(70);
            const stock_row after = update(c.kind, "st", before, 10, move);
            EXPECT_DOUBLE_EQ(after.units, 20);
            EXPECT_DOUBLE_EQ(after.standard_cost, c.costs ? 6.0 : 5.0);
            EXPECT_DOUBLE_EQ(after.current_cost, c.costs ? 7.0 : 0.0);
            EXPECT_DOUBLE_EQ(after.uninspected, 0);
            if (c.total_mtd) {
                const char* row = reinterpret_cast<const char*>(&after);
                EXPECT_DOUBLE_EQ(field_double(row + c.total_mtd), 10 * c.sign);
                EXPECT_DOUBLE_EQ(field_double(row + c.total_ytd), 10 * c.sign);
            }
            double totals = 0;
            // Absolute values are summed so that a stray +10 in one category cannot hide a -10 in
            // another. With the expected category already found at 10 or -10, a sum of 10 leaves 0
            // for the rest; for N the sum itself must be 0.
            for (int k = 1; k <= stock_series_size(stock_series::month_to_date); ++k)
                totals += std::abs(stock_series_get(after, stock_series::month_to_date, k));
            EXPECT_DOUBLE_EQ(totals, c.total_mtd ? 10 : 0) << "no other total moves";
            EXPECT_DOUBLE_EQ(after.on_order_qty, c.kind == 'F' ? 20 : 30);
            if (c.kind == 'K') { EXPECT_DOUBLE_EQ(spall_allocated_total(after), 10) << "stays allocated to the works order"; }
        }
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// With the key at YES, J and R average the cost as in the test above, from 5 to 6, while V and K
// still leave it at 5.
TEST_F(StockUpdate, CustomerReturnsAndReversedIssuesTakeTheCostWhenTheKeySaysSo) {
    set_key("OPCNWTCOST", "YES");
    const child_result r = in_process([] {
        start(2);
        for (char kind : {'J', 'R', 'V', 'K'}) {
            SCOPED_TRACE(std::string(1, kind));
            const stock_movement move = values(70);
            const stock_row after = update(kind, "op", product(10, 5), 10, move, 1, "05/03/24");
            EXPECT_DOUBLE_EQ(after.standard_cost, kind == 'J' || kind == 'R' ? 6.0 : 5.0);
        }
        // A reversed issue dated later than the last return moves that date;
        // an earlier one leaves it.
        const stock_movement move = values(70);
        stock_row dated = product();
        // The receipt is dated 07/03/24, between the two stored dates, so the pair of checks
        // covers a move forward and a refusal to move back.
        field_set(dated.last_issue_date, "01/03/24");
        EXPECT_STREQ(update('J', "st", dated, 1, move, 1, "07/03/24").last_issue_date, "07/03/24");
        field_set(dated.last_issue_date, "09/03/24");
        EXPECT_STREQ(update('J', "st", dated, 1, move, 1, "07/03/24").last_issue_date, "09/03/24");
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// Value, labour, overhead and outwork are for the whole receipt; the last costs are per unit, with
// material as what remains of the unit cost after the other three parts.
struct cost_case {
    const char* what;
    double units_before, cost_before;
    double qty, value, labour, overhead, outwork;
    double last, last_labour, last_overhead, last_outwork, last_material;
    double stock_cost;
};

// Stock at or below zero is not averaged: for -3 units the formula would give (-3 * 5 + 10) / 1 =
// -5, so the receipt's own 10 / 4 = 2.5 is taken. When the parts exceed the value, as 2 + 1 + 1 =
// 4 against 3, material becomes 0 and the excess of 1 comes off labour, leaving 1 + 1 + 1 = 3.
// Where labour is just 0.5, it comes off overhead, 2.5 to 1.5. In the last case 40 / 4 = 10 splits
// into 2, 1, 1 and a material cost of 6.
TEST_F(StockUpdate, CostsAndTheirPartsAfterAReceipt) {
    const cost_case cases[] = {
        {"weighted average", 10, 5, 10, 70, 0, 0, 0, 7, 0, 0, 0, 7, 6},
        {"no stock before", 0, 5, 4, 10, 0, 0, 0, 2.5, 0, 0, 0, 2.5, 2.5},
        {"negative stock before", -3, 5, 4, 10, 0, 0, 0, 2.5, 0, 0, 0, 2.5, 2.5},
        {"material taken by labour", 0, 0, 1, 3, 2, 1, 1, 3, 1, 1, 1, 0, 3},
        {"material taken by overhead", 0, 0, 1, 3, 0.5, 2.5, 1, 3, 0.5, 1.5, 1, 0, 3},
        {"parts per unit", 0, 0, 4, 40, 8, 4, 4, 10, 2, 1, 1, 6, 10},
    };
    const child_result r = in_process([&] {
        start(2);
        for (const cost_case& c : cases) {
            SCOPED_TRACE(c.what);
            const stock_movement move = values(c.value, c.labour, c.overhead, c.outwork);
            const stock_row after = update('P', "st", product(c.units_before, c.cost_before), c.qty, move);
            EXPECT_DOUBLE_EQ(after.current_cost, c.last);
            EXPECT_DOUBLE_EQ(after.current_labour, c.last_labour);
            EXPECT_DOUBLE_EQ(after.current_overhead, c.last_overhead);
            EXPECT_DOUBLE_EQ(after.current_subcontrac, c.last_outwork);
            EXPECT_DOUBLE_EQ(after.current_material, c.last_material);
            EXPECT_DOUBLE_EQ(after.standard_cost, c.stock_cost);
        }
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// The last cost stays at 4 while the average still moves from 5 to (50 + 70) / 20 = 6. The module
// decides: the same kind G from st sets the last cost to 70 / 10 = 7.
TEST_F(StockUpdate, APurchaseReceiptAtStandardKeepsTheLastCostButStillAverages) {
    set_key("POGRNVAL", "STANDARD");
    set_key("POUPDCUR", "YES");
    const child_result r = in_process([] {
        start(2);
        stock_row before = product(10, 5);
        before.current_cost = 4;
        const stock_movement move = values(70);
        const stock_row po = update('G', "po", before, 10, move);
        EXPECT_DOUBLE_EQ(po.current_cost, 4);
        EXPECT_DOUBLE_EQ(po.standard_cost, 6);
        // Goods in of the stock module is no purchase receipt.
        const stock_row st = update('G', "st", before, 10, move);
        EXPECT_DOUBLE_EQ(st.current_cost, 7);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// The units count the goods at once, 10 + 4 = 14; the 4 are recorded as uninspected besides, not
// instead.
TEST_F(StockUpdate, AReceiptNotPassedWaitsForInspection) {
    const child_result r = in_process([] {
        start(2);
        const stock_movement move = values(10);
        const stock_row after = update('G', "st", product(10, 5), 4, move, 0);
        EXPECT_DOUBLE_EQ(after.units, 14);
        EXPECT_DOUBLE_EQ(after.uninspected, 4);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// Under held stock (DA0545) a receipt not passed that the details form
// newly held takes its quantity off the quantity awaiting inspection; one
// held before is left as it was; one not held waits for inspection.
TEST_F(StockUpdate, HeldReceiptsAndTheQuantityAwaitingInspection) {
    set_projects({"DA0545"});
    struct held_case {
        const char* what;
        int held;
        char before;
        // Expected from 10 awaiting inspection and a receipt of 4: 10 - 4, 10 and 10 + 4. The
        // units reach 14 in all three cases.
        double uninspected;
    };
    const held_case cases[] = {
        {"newly held", 1, 'n', 6},
        {"held before", 1, 'y', 10},
        {"not held", 0, 'n', 14},
    };
    const child_result r = in_process([&] {
        start(2);
        for (const held_case& c : cases) {
            SCOPED_TRACE(c.what);
            stock_row before = product(10, 5, 'B');
            before.uninspected = 10;
            // This flag is not an argument of the update but is set beforehand, so it has to be
            // set anew for each case.
            fifo_set_held_before(c.before);
            const stock_movement move = values(4);
            put_row("st/stock.m", before);
            dbi_transaction tx;
            stock_row row{};
            const int h = held_stock(row);
            int error = 0;
            stque_row layer{};
            EXPECT_EQ(fifo_stock_update('G', h, row, 4, 0, "st", c.held, layer, "", &error, nullptr, "05/03/24", move),
                      0);
            EXPECT_EQ(tx.commit(), 0);
            dbi_close(h, 0);
            EXPECT_DOUBLE_EQ(stored_product().uninspected, c.uninspected);
            EXPECT_DOUBLE_EQ(stored_product().units, 14);
        }
    });
    EXPECT_EQ(r.status, 0) << r.transcript << run_log();
}

// With 4 on order, 10 received would leave -6; the stored figure is 0 and the shortfall is
// reported.
TEST_F(StockUpdate, WorksOrderOnOrderNeverFallsBelowZero) {
    // A clerk sees the pop-up; a run without a user finds it in the run log.
    const child_result screen = in_process(
        [] {
            // This is the run with a screen, whose pop-up the scripted ENTER answers; the run
            // started with 2 further down has no user and gets no script.
            start(0);
            stock_row before = product();
            before.on_order_qty = 4;
            const stock_movement move = values(10);
            EXPECT_DOUBLE_EQ(update('F', "bm", before, 10, move).on_order_qty, 0);
        },
        "ENTER\n");
    EXPECT_EQ(screen.status, 0) << screen.transcript;
    EXPECT_NE(screen.transcript.find("POPUP onoqty_error"), std::string::npos) << screen.transcript;

    const child_result run = in_process([] {
        start(2);
        stock_row before = product();
        before.on_order_qty = 4;
        const stock_movement move = values(10);
        EXPECT_DOUBLE_EQ(update('F', "bm", before, 10, move).on_order_qty, 0);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run_log().find(std::string(ITEM)), std::string::npos) << run_log();
}

}  // namespace
