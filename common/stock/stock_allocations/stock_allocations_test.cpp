// The allocated quantities of a stock record, held together or apart by
// BMSPALLOCS; the switches are read once of the company open, so each case
// opens the company afresh.
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_allocations/stock_allocations.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "common/screens/testing/common_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/testing/second_company.h"
#include "tables/stock_reservations.h"
#include "tables/works_backorders.h"

namespace {

// Set up during static initialisation, so the company is there before the first test runs.
const auto* env = temp_company();

TEST(StockAllocations, OrdinaryAndSpecialAreHeldTogetherOrApart) {
    const struct {
        const char* key;
        double ordinary, special;  // stored
        double total;
    } cases[] = {{"NO", 8, 0, 8}, {"YES", 5, 3, 8}, {nullptr, 8, 0, 8}};
    for (const auto& c : cases) {
        common_test::set_key("BMSPALLOCS", c.key);
        // The key is set before this call because spall_enabled keeps its first answer until a
        // company is opened.
        const auto r = common_test::in_process([&] {
            stock_row row{};
            spall_set_allocated(5.004, 2.998, row, 2);
            EXPECT_DOUBLE_EQ(row.allocated_qty, c.ordinary);
            EXPECT_DOUBLE_EQ(row.worder_allocations, c.special);
            EXPECT_DOUBLE_EQ(spall_allocated_total(row), c.total);
            EXPECT_DOUBLE_EQ(spall_special_qty(row), c.special);
        });
        EXPECT_EQ(r.status, 0) << (c.key ? c.key : "missing");
    }
}

// The check on the special quantity is the one that matters: blanks taken as a double are so small
// that adding them to 4 still gives 4, so the total alone would not show the difference.
TEST(StockAllocations, ABlankSpecialFieldCountsAsNothing) {
    common_test::set_key("BMSPALLOCS", "YES");
    const auto r = common_test::in_process([] {
        stock_row row{};
        row.allocated_qty = 4;
        std::memset(reinterpret_cast<char*>(&row) + offsetof(stock_row, worder_allocations), ' ', 8);
        EXPECT_DOUBLE_EQ(spall_special_qty(row), 0);
        EXPECT_DOUBLE_EQ(spall_allocated_total(row), 4);
    });
    EXPECT_EQ(r.status, 0);
}

// OPBACKORD missing and NO count alike. The last three cases each break one of the three
// conditions for negative stock: back orders on, a stock queue set, or a mode other than NEGATIVE.
TEST(StockAllocations, TheSwitchesOnBackOrdersAndNegativeStockFollowTheirKeys) {
    const struct {
        const char* backorders;
        const char* queue;
        const char* wobo_mode;
        int off, negative;
    } cases[] = {
        {nullptr, nullptr, "NEGATIVE", 1, 1}, {"NO", nullptr, "NEGATIVE", 1, 1}, {"YES", nullptr, "NEGATIVE", 0, 0},
        {nullptr, "FIFO", "NEGATIVE", 1, 0},  {nullptr, nullptr, "ZERO", 1, 0},
    };
    for (const auto& c : cases) {
        common_test::set_key("OPBACKORD", c.backorders);
        common_test::set_key("STLIFOFIFO", c.queue);
        common_test::set_key("BMWOBOMODE", c.wobo_mode);
        const auto r = common_test::in_process([&] {
            EXPECT_EQ(backorders_off(), c.off);
            EXPECT_EQ(negative_stock_allowed(), c.negative);
        });
        EXPECT_EQ(r.status, 0) << (c.backorders ? c.backorders : "missing") << " " << (c.queue ? c.queue : "-");
    }
    // The keys stay in the company the tests share, so they are set back here for the tests that
    // follow.
    common_test::set_key("OPBACKORD", nullptr);
    common_test::set_key("STLIFOFIFO", "FIFO");
    common_test::set_key("BMWOBOMODE", nullptr);
}

// The three layers of 01WIDGET add up to 4 + 3 + 2.5 = 9.5. The 100 of a longer product code and
// the 50 of another warehouse are large enough to show at once if the key comparison lets them in.
TEST(StockAllocations, TheQueueAllocationsOfAProductAreSummedOverItsLayersOnly) {
    common_test::clear_table("st/stalloc.m");
    auto row = [](const char* layer, const char* ref, double qty) {
        stalloc_row a{};
        // The queue key takes 28 characters, the 22 of the stock key and six for the layer, and
        // the reference 15; with the NUL that fills the 44 bytes.
        std::snprintf(reinterpret_cast<char*>(&a), 44, "%-28.28s%-15.15s", layer, ref);
        a.alloc_qty = qty;
        common_test::put_row("st/stalloc.m", a);
    };
    row("01WIDGET              000001", "S0000000010001", 4);
    row("01WIDGET              000002", "S0000000010001", 3);
    row("01WIDGET              000002", "S0000000020001", 2.5);
    row("01WIDGETS             000001", "S0000000010002", 100);
    row("02WIDGET              000001", "S0000000010003", 50);
    for (const char* queue : {"FIFO", ""}) {
        common_test::set_key("STLIFOFIFO", queue);
        const auto r = common_test::in_process([&] {
            // sum_stock_allocations decides by the loaded settings and not by the key itself, so
            // they are loaded before the first sum.
            st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            // With a blank queue the answer is 0 although the rows are still in the table.
            const double expected = queue[0] == 'F' ? 9.5 : 0;
            EXPECT_DOUBLE_EQ(sum_stock_allocations("01WIDGET"), expected);
            EXPECT_DOUBLE_EQ(sum_stock_allocations("03WIDGET"), 0);
            // Closes the kept table; the call after it has to open the table again and reach the
            // same sum.
            sum_stock_allocations(nullptr);
            EXPECT_DOUBLE_EQ(sum_stock_allocations("01WIDGET"), expected);
        });
        EXPECT_EQ(r.status, 0) << queue;
    }
    common_test::set_key("STLIFOFIFO", "FIFO");
}

// The switches and the allocation table kept are the company's: a company
// opened anew answers from its own keys and sums its own rows, and the test
// company its own again when it is opened after it.
TEST(StockAllocations, ACompanyOpenedAnewAnswersFromItsOwnKeysAndRows) {
    // Writes the keys and a single queue layer into whichever company is open at the time, so the
    // company must be opened before this is called.
    const auto company_of = [](const char* special, const char* backorders, const char* queue, const char* wobo_mode,
                               double layer_qty) {
        common_test::set_key("BMSPALLOCS", special);
        common_test::set_key("OPBACKORD", backorders);
        common_test::set_key("STLIFOFIFO", queue);
        common_test::set_key("BMWOBOMODE", wobo_mode);
        common_test::clear_table("st/stalloc.m");
        stalloc_row a{};
        std::snprintf(reinterpret_cast<char*>(&a), 44, "%-28.28s%-15.15s", "01WIDGET              000001",
                      "S0000000010001");
        a.alloc_qty = layer_qty;
        common_test::put_row("st/stalloc.m", a);
    };
    struct answers {
        int special, off, negative;
        double allocated;
    };
    // Opens the company first, which resets the kept switches and table handle, and only then
    // asks. Without queue the settings are not loaded and no sum is made, so allocated is a plain
    // 0.
    const auto answers_of = [](const char* company, bool queue = true) {
        EXPECT_EQ(db_company_open(company), 0) << dbi_errmsg();
        if (!queue) return answers{spall_enabled(), backorders_off(), negative_stock_allowed(), 0};
        st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr);
        return answers{spall_enabled(), backorders_off(), negative_stock_allowed(),
                       sum_stock_allocations("01WIDGET")};
    };
    company_of("YES", "YES", "FIFO", "ZERO", 4);
    const answers first = answers_of("t1");
    EXPECT_EQ(first.special, 1);
    EXPECT_EQ(first.off, 0);
    EXPECT_EQ(first.negative, 0);
    EXPECT_DOUBLE_EQ(first.allocated, 4);
    // Must come before company_of, or the second set of keys and rows would overwrite those of t1.
    open_second_company("t2");
    // Each answer that can show a stale value differs from t1: special 0 against 1, off 1 against
    // 0, and 1.5 against 4. LIFO also shows that both kinds of queue are summed.
    company_of("NO", nullptr, "LIFO", "ZERO", 1.5);
    const answers second = answers_of("t2");
    EXPECT_EQ(second.special, 0);
    EXPECT_EQ(second.off, 1);
    EXPECT_EQ(second.negative, 0);
    EXPECT_DOUBLE_EQ(second.allocated, 1.5) << "the second company's own table";
    // Changed while t2 is open and its earlier answer of 0 is kept; the 1 expected next can come
    // only from opening the company again.
    common_test::set_key("STLIFOFIFO", nullptr);
    common_test::set_key("BMWOBOMODE", "NEGATIVE");
    EXPECT_EQ(answers_of("t2", false).negative, 1) << "read again when the company is opened again";
    // The rows and keys written to t2 must have left t1 alone, so its first answers return, the 4
    // included.
    const answers again = answers_of("t1");
    EXPECT_EQ(again.special, 1);
    EXPECT_EQ(again.off, 0);
    EXPECT_DOUBLE_EQ(again.allocated, 4);
    // t1 is the open company again at this point, so the cleaning up reaches the one the other
    // tests use.
    common_test::set_key("BMSPALLOCS", nullptr);
    common_test::set_key("OPBACKORD", nullptr);
    common_test::set_key("STLIFOFIFO", "FIFO");
    common_test::set_key("BMWOBOMODE", nullptr);
    common_test::clear_table("st/stalloc.m");
}

// The works-order back orders of a product are summed over its rows only:
// not a product whose code begins with its code, nor another warehouse's;
// a row of a blank works order (whose second key is the stock key alone)
// counts like the others.
TEST(StockAllocations, TheWorksBackOrdersOfAProductAreSummedOverItsRowsOnly) {
    common_test::clear_table("bm/bmwobo.m");
    // field_set fills the fixed-width fields one by one; an empty works order gives the row that
    // wobo_quantity has to find with its positioning read.
    auto row = [](const char* stock_key, const char* works_order, double qty) {
        bmwobo_row r{};
        field_set(r.stock_key, stock_key);
        field_set(r.works_order, works_order);
        field_set(r.works_date, "01/12/26");
        r.quantity = qty;
        common_test::put_row("bm/bmwobo.m", r);
    };
    // Without this row the sum would be 6.5 and not 8, so it shows that the exact read's own row
    // is counted.
    row("01WIDGET              ", "", 1.5);
    row("01WIDGET              ", "WO1001", 4);
    row("01WIDGET              ", "WO1002", 2.5);
    row("01WIDGETS             ", "WO1003", 100);
    row("02WIDGET              ", "WO1004", 50);
    // 1.5 + 4 + 2.5 = 8. The key is passed without its trailing blanks, which wobo_quantity adds
    // itself. It also opens its table anew on each call, so no company has to be reopened here.
    EXPECT_DOUBLE_EQ(wobo_quantity("01WIDGET"), 8);
    EXPECT_DOUBLE_EQ(wobo_quantity("01WIDGETS"), 100);
    // No row has this warehouse, so the first row read, if there is one, already fails the
    // comparison and the sum stays 0.
    EXPECT_DOUBLE_EQ(wobo_quantity("03WIDGET"), 0);
}

}  // namespace
