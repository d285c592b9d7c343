// Payment orders on a temporary company, on both back ends: schedule
// numbers from PGNEXTSCHD, numbers already in use passed over, the rows as
// laid out, the orders of a payment run's work table and the failures
// that write nothing.
#include "common/ledgers/payment_orders/payment_orders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/testing/backend_company.h"
#include "records/testing/read_back.h"
#include "tables/payment_orders.h"

namespace {

using common_test::key_value;
using common_test::put_row;
using common_test::set_key;
using read_back::rows_of;

TempCompanyEnvironment* const orders_company = temp_company();

// Each test starts with both tables empty and the series at 41, which is why the expected schedule
// numbers can be written out as constants.
class PaymentOrders : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        // A skip or fatal failure in the base set-up returns only from that function, so it has to
        // be checked before the company's tables are touched.
        if (IsSkipped() || HasFatalFailure()) return;
        common_test::clear_table("pg/pmgohead.m");
        common_test::clear_table("pg/pmgodet.m");
        set_key("PGNEXTSCHD", "41");
        FileCloseAll();
    }
    void TearDown() override {
        // The answer is held for the whole process and would otherwise carry over into the next
        // test.
        pg_installed_forget();
        FileCloseAll();
        BackendCompanyTest::TearDown();
    }
};

TEST_P(PaymentOrders, AHeaderTakesTheNextScheduleNumber) {
    EXPECT_EQ(pmgo_head_add("CB000123", "Refunds of the week of the fifth", "SL"), 41);
    EXPECT_EQ(key_value("PGNEXTSCHD"), "42");
    // A number whose header is there already is passed over.
    pmgohead_row taken{};
    // Planted without moving the key, which still says 42, so the next header must collide with
    // this one.
    field_set(taken.schedule, "000042");
    put_row("pg/pmgohead.m", taken);
    FileCloseAll();
    EXPECT_EQ(pmgo_head_add("CB000124", "Short", "SL"), 43);
    // The key moved twice for one header: 42 was refused as a duplicate and 43 was written.
    EXPECT_EQ(key_value("PGNEXTSCHD"), "44");
    FileCloseAll();
    const auto heads = rows_of<pmgohead_row>("pg/pmgohead.m");
    // Schedules 41 and 43 come from pmgo_head_add, 42 is the planted row between them.
    ASSERT_EQ(heads.size(), 3u);
    EXPECT_EQ(std::string(heads[0].schedule), "000041");
    // Cut at 18 characters, in the middle of "week"; the short description below is padded to the
    // same 18.
    EXPECT_EQ(std::string(heads[0].description), "Refunds of the wee");
    EXPECT_EQ(std::string(heads[0].source_ref), "CB000123");
    EXPECT_EQ(std::string(heads[0].status), "N");
    EXPECT_EQ(std::string(heads[0].ledger), "SL");
    EXPECT_EQ(std::string(heads[2].description), "Short             ");
}

TEST_P(PaymentOrders, AMissingSeriesKeyWritesNothing) {
    // A null value takes the key away, so both ways of drawing a number must give 0.
    set_key("PGNEXTSCHD", nullptr);
    FileCloseAll();
    EXPECT_EQ(pg_next_schedule(), 0);
    EXPECT_EQ(pmgo_head_add("CB1", "Refunds", "SL"), 0);
    FileCloseAll();
    EXPECT_TRUE(rows_of<pmgohead_row>("pg/pmgohead.m").empty());
}

TEST_P(PaymentOrders, AnOrderOfEveryRowOfTheRunsTable) {
    char path[256];
    ASSERT_GE(wk_create(path, sizeof path, 109, 48), 0);
    const dbi_handle work(dbi_open(path, 1, 0, 1));
    struct payee {
        const char* item;
        const char* account;
        const char* name;
        double amount;
    };
    const payee payees[] = {{"C00000010000000123", "C0000001X", "First customer", 12.50},
                            {"C00000020000000456", "C000002", "Second customer", 99.99}};
    for (const payee& p : payees) {
        char row[109] = {};
        std::snprintf(row, 33, "%s", p.item);
        // The limit of 8 leaves seven characters and a terminator, so "C0000001X" stands as
        // "C000000" in the work row already.
        std::snprintf(row + 48, 8, "%s", p.account);
        std::snprintf(row + 68, 33, "%s", p.name);
        std::memcpy(row + 101, &p.amount, sizeof p.amount);
        ASSERT_GE(dbi_write(work.get(), row, sizeof row, 0), 0);
    }
    // The series starts at 41 again for this test, and the return value is the number under which
    // both detail rows are looked up below.
    EXPECT_EQ(pmgo_add_from_table("CB9", work.get(), "Refunds", "SL"), 41);
    FileCloseAll();
    const auto lines = rows_of<pmgodet_row>("pg/pmgodet.m");
    ASSERT_EQ(lines.size(), 2u);
    // Schedule and account have no terminator in the detail row, so their lengths are given; the
    // reference and the name end in a zero byte and can be read as strings.
    EXPECT_EQ(std::string(lines[0].schedule, 6), "000041");
    EXPECT_EQ(std::string(lines[0].account, 7), "C000000") << "cut to seven";
    // 18 characters of text and 14 blanks make up the 32 of the field; for the name below it is 15
    // and 17.
    EXPECT_EQ(std::string(lines[0].item_ref), std::string("C00000010000000123") + std::string(14, ' '));
    EXPECT_EQ(std::string(lines[1].payee_name), std::string("Second customer") + std::string(17, ' '));
    EXPECT_DOUBLE_EQ(lines[1].amount, 99.99);
    EXPECT_EQ(std::string(lines[1].ledger), "SL");
    wk_remove(path);

    // An empty run's table: the header alone.
    ASSERT_GE(wk_create(path, sizeof path, 109, 48), 0);
    const dbi_handle empty(dbi_open(path, 1, 0, 1));
    // No rows to read is not a failure: the order is committed with its header, and the detail
    // count stays at the two of the first order.
    EXPECT_EQ(pmgo_add_from_table("CB10", empty.get(), "Refunds", "SL"), 42);
    FileCloseAll();
    EXPECT_EQ(rows_of<pmgohead_row>("pg/pmgohead.m").size(), 2u);
    EXPECT_EQ(rows_of<pmgodet_row>("pg/pmgodet.m").size(), 2u);
    wk_remove(path);
}

TEST_P(PaymentOrders, InstalledIsReadOncePerProcess) {
    set_key("PG_INSTAL", "YES");
    FileCloseAll();
    // A recognisable value, to show that reading the key leaves the caller's errcode as it was.
    errcode = -4;
    EXPECT_EQ(pg_installed(), -1);
    EXPECT_EQ(errcode, -4);
    set_key("PG_INSTAL", "NO");
    // Still the first answer although the key now says "NO"; only forgetting it makes the next
    // call read the key again.
    EXPECT_EQ(pg_installed(), -1);
    pg_installed_forget();
    EXPECT_EQ(pg_installed(), 0);
}

BACKEND_TESTS(PaymentOrders);

}  // namespace
