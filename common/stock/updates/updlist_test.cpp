/*
 * Exercises the deferred update list from the adds to the stock rows it leaves behind, on the
 * tables of a temporary company. The fixture empties the stock tables and resets keys and
 * projects; a test then stores rows, fills a list and usually applies it inside in_process, whose
 * status must be 0. Some tests look at the summed entry, others at the stored row, the SQL text,
 * the result or the system log. Keys such as BMSPALLOCS have to be set before the apply that first
 * reads them, because the answer is kept until a company is opened.
 */
#include "common/stock/updates/updlist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/lists/linked_list.h"
#include "tables/extensions_stock.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// Serves both as the row to store and as the row handed to the adds. In the second role the
// quantities may stay 0, since the apply works on the stored row and not on this one.
stock_row stock(const char* product, double physical = 0, double allocated = 0, const char* decimals = "2") {
    stock_row s{};
    // Two characters without a terminator; the warehouse is the first part of the 22-character
    // key.
    std::memcpy(s.warehouse, "W1", 2);
    field_set(s.product, product);
    field_set(s.number_of_dp, decimals);
    s.units = physical;
    s.allocated_qty = allocated;
    return s;
}

stock_row read_stock(const char* product) {
    stock_row s{};
    char key[32];
    // Pads the product to 20 characters, because the key is compared at its full length.
    std::snprintf(key, sizeof key, "W1%-20.20s", product);
    const int h = dbi_open("st/stock.m", 0, 0, 0);
    // A failed read is recorded but does not stop the test; the caller then compares against a
    // zeroed row.
    EXPECT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &s, sizeof s), 0) << product;
    dbi_close(h, 0);
    return s;
}

double at(const stock_row& s, size_t offset) {
    double v = 0;
    std::memcpy(&v, reinterpret_cast<const char*>(&s) + offset, sizeof v);
    return v;
}

updlist_entry entry_of(const char* product) {
    char key[32];
    std::snprintf(key, sizeof key, "W1%-20.20s", product);
    updlist_entry e{};
    // Copies the entry out of the active list by its key. If there is none, the failure is
    // recorded and a zeroed entry comes back.
    EXPECT_TRUE(ll_read(updlist_root(2), 'D', 0, key, &e)) << product;
    return e;
}

std::string system_log() { return slurp(company->root() / "t1" / "log" / "system.log"); }

class DeferredUpdates : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table("st/stock.m");
        clear_table("st/stockrs.m");
        // Clears what an earlier test may have set, so that each test starts with the same
        // allocation and inspection rules.
        for (const char* k : {"BMSPALLOCS", "STINSPECT"}) set_key(k, nullptr);
        set_projects({});
    }
    // Runs also when an ASSERT leaves a test early, so no list reaches the next test.
    void TearDown() override { updlist_free(); }
};

TEST_F(DeferredUpdates, SwitchedOnByItsProject) {
    set_projects({"DA0651"});
    EXPECT_EQ(in_process([] { EXPECT_EQ(updlist_enabled(), 1); }).status, 0);
    set_projects({});
    EXPECT_EQ(in_process([] { EXPECT_EQ(updlist_enabled(), 0); }).status, 0);
}

TEST_F(DeferredUpdates, AddsForOneKeyMakeOneEntry) {
    EXPECT_EQ(updlist_active(), 0);
    updlist_create();
    EXPECT_EQ(updlist_active(), 1);
    const stock_row a = stock("SHIRT"), b = stock("SOCK");
    // The expected sums below: allocation 2 + 1.5 = 3.5, on order 3 - 1 = 2, back orders 2 + 1 =
    // 3, forward orders 3 + 1 = 4. The 2 decimals of this first add stay with the entry.
    updlist_add_stock(&a, 2, 3, 0, 2);
    updlist_add_stock(&a, 1.5, -1, 0, 4);  // its decimals are ignored
    updlist_add_values(&a, 1, 2, 3);
    updlist_add_totals(&a, 1, 1, 5, 3, 0);
    updlist_add_stock(&b, 1, 0, 0, 3);
    // Five adds but two keys, so two entries.
    EXPECT_EQ(updlist_root(2)->count, 2);
    const updlist_entry e = entry_of("SHIRT");
    EXPECT_DOUBLE_EQ(e.allocation_change, 3.5);
    EXPECT_DOUBLE_EQ(e.on_order_change, 2);
    EXPECT_EQ(e.quantity_decimals, 2);
    EXPECT_DOUBLE_EQ(e.allocated_change, 1);
    EXPECT_DOUBLE_EQ(e.back_order_change, 3);
    EXPECT_DOUBLE_EQ(e.forward_order_change, 4);
    EXPECT_DOUBLE_EQ(e.demand_change, 5);
    EXPECT_EQ(e.demand_period, 3);
    // The key is padded to 22 characters, with the terminator in the last byte of the field.
    EXPECT_STREQ(e.stock_key, "W1SHIRT               ");
    updlist_create();  // a new list starts empty
    EXPECT_EQ(updlist_root(2)->count, 0);
    updlist_free();
    EXPECT_EQ(updlist_active(), 0);
    updlist_add_values(&a, 1, 1, 1);  // without a list: nothing
    EXPECT_EQ(updlist_active(), 0);
}

TEST_F(DeferredUpdates, EarliestDeliveryThatIsNotPast) {
    // The cases are offsets from today, because whether a held date is past depends on the current
    // day.
    const int t = static_cast<int>(today());
    struct delivery_case {
        const char* what;
        int row_date;    // the stock row's delivery date (0 none)
        int first;       // date of a first add (0 none)
        int second;      // date of a second add
        int expect;
    };
    // An expected 0 means that the row's own date stands: with t + 10 on the row, an add of t + 20
    // changes nothing. With t - 5 on the row the same add is kept, since the row's date is past.
    const delivery_case cases[] = {
        {"earlier than the row's", t + 10, t + 5, 0, t + 5},
        {"later than the row's", t + 10, t + 20, 0, 0},
        {"the row's is past", t - 5, t + 20, 0, t + 20},
        {"none on the row", 0, t + 20, 0, t + 20},
        {"earlier than the entry's", t + 10, t + 5, t + 3, t + 3},
        {"later than the entry's", t + 10, t + 5, t + 8, t + 5},
        {"0 never changes it", t + 10, t + 5, 0, t + 5},
    };
    for (const delivery_case& c : cases) {
        // Drops the entry of the case before, whose date would otherwise take part in the
        // comparison.
        updlist_create();
        stock_row s = stock("SHIRT");
        if (c.row_date) field_set(s.delivery_date, datconv(c.row_date));
        updlist_add_stock(&s, 0, 1, c.first, 2);
        // Where the second date is 0, this add also shows that an add without a date leaves the
        // held one alone.
        updlist_add_stock(&s, 0, 1, c.second, 2);
        EXPECT_EQ(entry_of("SHIRT").delivery_date, c.expect) << c.what;
    }
}

TEST_F(DeferredUpdates, MovementsKeepTheLatestDate) {
    updlist_create();
    const int t = static_cast<int>(today());
    stock_row s = stock("SHIRT");
    // The row's own date is the first bar: t - 5 lies before t - 3 and is dropped, while t passes
    // it.
    field_set(s.last_issue_date, datconv(t - 3));
    updlist_add_qty(&s, 1, 5, 2, 5, t - 5, 4, 5, 50, 2);  // older than the row's: not kept
    EXPECT_EQ(entry_of("SHIRT").last_movement_date, 0);
    updlist_add_qty(&s, 0, -2, 2, -2, t, 4, -2, -20, 2);
    updlist_add_qty(&s, 0, 0, 11, 9, t - 1, 13, 9, 9, 2);  // type and slot out of range: ignored
    // Sums over the three adds: physical 5 - 2 + 0 = 3, type 2 and slot 4 each 5 - 2 = 3, value 50
    // - 20 = 30. The last add, dated t - 1, does not replace t.
    const updlist_entry e = entry_of("SHIRT");
    EXPECT_EQ(e.last_movement_date, t);
    EXPECT_DOUBLE_EQ(e.physical_change, 3);
    EXPECT_DOUBLE_EQ(e.uninspected_change, 1);
    EXPECT_DOUBLE_EQ(e.movement_qty[2], 3);
    EXPECT_DOUBLE_EQ(e.period_qty[4], 3);
    EXPECT_DOUBLE_EQ(e.period_value[4], 30);
}

TEST_F(DeferredUpdates, ApplyWritesEachRowOnceWithItsSums) {
    EXPECT_EQ(in_process([] {
        put_row("st/stock.m", stock("SHIRT", 10, 1));
        put_row("st/stock.m", stock("SOCK", 5, 0, "0"));
        const int t = static_cast<int>(today());
        updlist_create();
        const stock_row shirt = stock("SHIRT"), sock = stock("SOCK", 0, 0, "0");
        // Three rounds give an allocation of 3.003, 6 on order, 1.5 allocated, 0.75 back and 3
        // forward. The 3.003 is rounded only when applied, not at each add.
        for (int i = 0; i < 3; ++i) {
            updlist_add_stock(&shirt, 1.001, 2, t + 7, 2);
            updlist_add_values(&shirt, 0.5, 0.25, 1);
        }
        updlist_add_totals(&shirt, 0, 0, 4, 3, 2);
        updlist_add_stock(&sock, 0, 0.4, 0, 0);
        {
            // The list opens no transaction of its own, so the test plays the caller and commits.
            dbi_transaction txn;
            ASSERT_EQ(updlist_apply(), 0);
            txn.commit();
        }
        const stock_row s = read_stock("SHIRT");
        EXPECT_DOUBLE_EQ(s.allocated_qty, 5.5);  // 1 + 3.003 at 2 decimals, then 1.5 allocated
        EXPECT_DOUBLE_EQ(s.on_order_qty, 6);
        EXPECT_DOUBLE_EQ(s.back_order_qty, 0.75);
        EXPECT_DOUBLE_EQ(s.forward_order_qty, 3);
        // Reads by a plain number instead of the column name, which checks the place in the row
        // apart from the offset arithmetic of the apply.
        EXPECT_DOUBLE_EQ(at(s, 1282 + 24), 4);  // the demand of period 3
        EXPECT_STREQ(s.delivery_date, datconv(t + 7).c_str());
        EXPECT_DOUBLE_EQ(s.units, 10);  // receipts are not applied by this form
        EXPECT_DOUBLE_EQ(read_stock("SOCK").on_order_qty, 0);  // 0.4 at 0 decimals
    }).status, 0);
}

TEST_F(DeferredUpdates, CallerTransactionCoversTheApply) {
    EXPECT_EQ(in_process([] {
        put_row("st/stock.m", stock("SHIRT", 10, 1));
        updlist_create();
        const stock_row shirt = stock("SHIRT");
        updlist_add_stock(&shirt, 4, 0, 0, 2);
        {
            dbi_transaction txn;
            ASSERT_EQ(updlist_apply(), 0);
            // The apply has returned 0 here, yet the row must go back to 1: nothing was committed
            // on the way.
            txn.abort();
        }
        EXPECT_DOUBLE_EQ(read_stock("SHIRT").allocated_qty, 1);
    }).status, 0);
}

TEST_F(DeferredUpdates, SpecialAllocationsHeldApart) {
    for (const char* held : {"YES", "NO"}) {
        put_row("st/stock.m", stock("SHIRT", 10, 1));
        // Set before in_process, so that the first apply in there reads this value.
        set_key("BMSPALLOCS", held);
        const bool apart = std::strcmp(held, "YES") == 0;
        EXPECT_EQ(in_process([apart] {
                      updlist_create();
                      const stock_row shirt = stock("SHIRT");
                      updlist_add_stock(&shirt, 2, 0, 0, 2);
                      updlist_add_values(&shirt, 3, 0, 0);
                      ASSERT_EQ(updlist_apply(), 0);
                      const stock_row s = read_stock("SHIRT");
                      // Held apart, 1 + 3 = 4 with the 2 in worder_allocations; otherwise 1 + 2 +
                      // 3 = 6 in one field.
                      EXPECT_DOUBLE_EQ(s.allocated_qty, apart ? 4 : 6);
                      EXPECT_DOUBLE_EQ(s.worder_allocations, apart ? 2 : 0);

                      std::string clauses, condition;
                      // The entry can still be read after the apply, because applying does not
                      // change the list.
                      updlist_sql_update(entry_of("SHIRT"), false, clauses, condition);
                      EXPECT_EQ(clauses, apart ? "worder_allocations = worder_allocations + 2.00, "
                                                 "allocated_qty = allocated_qty + 3.00"
                                               : "allocated_qty = allocated_qty + 5.00");
                  }).status,
                  0)
            << held;
    }
}

// BMSPALLOCS belongs to the company open: a process that opens another
// company holds allocations apart as that company says, whichever it
// opened first.
TEST_F(DeferredUpdates, SpecialAllocationsFollowTheCompanyOpen) {
    db_company_create("t2", "Second company");
    // Company t1 comes last so that it is the one left open, here and in the loop that stores the
    // rows again.
    for (const char* company : {"t2", "t1"}) {
        ASSERT_EQ(db_company_open(company), 0) << dbi_errmsg();
        clear_table("st/stock.m");
        put_row("st/stock.m", stock("SHIRT", 10, 1));
        set_key("BMSPALLOCS", std::strcmp(company, "t1") == 0 ? "YES" : "NO");
    }
    const struct {
        const char *first, *second;
    } orders[] = {{"t1", "t2"}, {"t2", "t1"}};
    for (const auto& order : orders) {
        SCOPED_TRACE(std::string(order.first) + " then " + order.second);
        for (const char* company : {"t2", "t1"}) {
            ASSERT_EQ(db_company_open(company), 0);
            // The round before has changed these rows, so both companies get the starting values
            // back.
            put_row("st/stock.m", stock("SHIRT", 10, 1));
        }
        EXPECT_EQ(in_process([&order] {
                      // Both companies are opened in the same process. If the first answer were
                      // kept, t2 after t1 would show 1 and 2 instead of 3 and 0.
                      for (const char* company : {order.first, order.second}) {
                          SCOPED_TRACE(company);
                          ASSERT_EQ(db_company_open(company), 0);
                          updlist_create();
                          const stock_row shirt = stock("SHIRT");
                          updlist_add_stock(&shirt, 2, 0, 0, 2);
                          ASSERT_EQ(updlist_apply(), 0);
                          updlist_free();
                          const bool apart = std::strcmp(company, "t1") == 0;
                          const stock_row s = read_stock("SHIRT");
                          EXPECT_DOUBLE_EQ(s.allocated_qty, apart ? 1 : 3);
                          EXPECT_DOUBLE_EQ(s.worder_allocations, apart ? 2 : 0);
                      }
                  }).status,
                  0);
    }
}

TEST_F(DeferredUpdates, SetBasedFormLeavesOutWhatDoesNotChange) {
    EXPECT_EQ(in_process([] {
        updlist_entry e{};
        // The quote in the product must come out doubled and the seven padding blanks must stay,
        // since the condition has to match the whole stored key.
        std::snprintf(e.stock_key, sizeof e.stock_key, "%-22.22s", "W1O'BRIEN SHIRT");
        e.quantity_decimals = 2;
        e.on_order_change = 0.004;  // 0 at 2 decimals
        std::string clauses, condition;
        updlist_sql_update(e, false, clauses, condition);
        EXPECT_EQ(clauses, "");  // no update at all
        // The condition is filled in even when there is no clause to go with it.
        EXPECT_EQ(condition, "warehouse = 'W1' AND product = 'O''BRIEN SHIRT       '");

        // The clauses are compared as one text, so their order counts too. The strings are used
        // again on purpose and must not keep anything from the first call.
        e.on_order_change = 1.5;
        e.forward_order_change = -2;
        e.back_order_change = 0.25;
        e.demand_change = 7;
        e.demand_period = 3;
        e.delivery_date = static_cast<int>(daynum(2026, 3, 1));
        updlist_sql_update(e, false, clauses, condition);
        EXPECT_EQ(clauses,
                  "on_order_qty = on_order_qty + 1.50, delivery_date = '01/03/26', "
                  "forward_order_qty = forward_order_qty + -2.00, back_order_qty = back_order_qty + 0.25, "
                  "period_demand03 = period_demand03 + 7.00");
        e = updlist_entry{};
        e.quantity_decimals = 1;
        e.costs[0] = 2.25;
        updlist_sql_update(e, true, clauses, condition);
        // Finds the text at position 0, that is, only the start is compared: 2.25 is written at
        // the entry's 1 decimal, and the other costs follow as zeros.
        EXPECT_EQ(clauses.rfind("current_cost = 2.2", 0), 0u) << clauses;
    }).status, 0);
}

TEST_F(DeferredUpdates, IssuesNeedFreeStock) {
    EXPECT_EQ(in_process([] {
        struct issue_case {
            const char* what;
            double allocated_change;
            int flags;
            int expect;
            double allocated_after;
            double physical_after;
        };
        const issue_case cases[] = {
            {"all of the free stock", 6, 0, 0, 10, 9},
            {"one unit more", 6.01, 0, UPDLIST_NOT_ENOUGH, 4, 10},
            {"flag 4 leaves the allocation", 1, 4, 0, 4, 9},
            {"a release needs no stock", -3, 0, 0, 1, 9},
        };
        for (const issue_case& c : cases) {
            // Every case starts from 10 in stock and 4 allocated, so 6 are free. Taking 6 gives 10
            // allocated; 6.01 is too much and leaves both fields as they were.
            put_row("st/stock.m", stock("SHIRT", 10, 4));
            updlist_create();
            const stock_row shirt = stock("SHIRT");
            updlist_add_values(&shirt, c.allocated_change, 0, 0);
            // An issue of one unit under type 1 and slot 0, which land in the columns ending in 02
            // and in 01.
            updlist_add_qty(&shirt, 0, -1, 1, -1, 0, 0, -1, -10, 2);
            EXPECT_EQ(updlist_apply_issues(c.flags), c.expect) << c.what;
            const stock_row s = read_stock("SHIRT");
            EXPECT_DOUBLE_EQ(s.allocated_qty, c.allocated_after) << c.what;
            EXPECT_DOUBLE_EQ(s.units, c.physical_after) << c.what;
            // A refused entry writes nothing, so the movement columns are compared only after a
            // success.
            if (c.expect == 0) {
                EXPECT_DOUBLE_EQ(s.month_to_date02, -1) << c.what;
                EXPECT_DOUBLE_EQ(s.year_to_date02, -1) << c.what;
                EXPECT_DOUBLE_EQ(s.issues_value01, -10) << c.what;
            }
        }
        updlist_free();
        EXPECT_EQ(updlist_apply_issues(0), UPDLIST_NO_LIST);
    }).status, 0);
}

TEST_F(DeferredUpdates, ReservedAndUninspectedStockIsNotFree) {
    stock_row row = stock("SHIRT", 10, 4);
    row.uninspected = 2;
    put_row("st/stock.m", row);
    stockrs_row reserved{};
    std::snprintf(reserved.base_key, sizeof reserved.base_key, "W1%-20.20s", "SHIRT");
    reserved.reserved_qty = 1;
    put_row("st/stockrs.m", reserved);
    // The key and the project have to be in place before the apply, since they decide whether
    // uninspected and reserved stock lower the free quantity.
    set_key("STINSPECT", "F");
    set_projects({"DA0481"});
    EXPECT_EQ(in_process([] {
                  const stock_row shirt = stock("SHIRT");
                  updlist_create();
                  updlist_add_values(&shirt, 3.01, 0, 0);  // free: 10 - 4 - 1 - 2 = 3
                  EXPECT_EQ(updlist_apply_issues(0), UPDLIST_NOT_ENOUGH);
                  // A new list is needed: adding to the old entry would ask for 3.01 + 3 = 6.01.
                  updlist_create();
                  updlist_add_values(&shirt, 3, 0, 0);
                  EXPECT_EQ(updlist_apply_issues(0), 0);
                  EXPECT_DOUBLE_EQ(read_stock("SHIRT").allocated_qty, 7);
              }).status,
              0);
}

TEST_F(DeferredUpdates, RowThatCannotBeUpdatedIsReportedAsAFailure) {
    EXPECT_EQ(in_process([] {
        put_row("st/stock.m", stock("SHIRT", 10, 1));
        with_row_locked("st/stock.m", "W1SHIRT", [] {
            updlist_create();
            const stock_row shirt = stock("SHIRT");
            updlist_add_stock(&shirt, 1, 0, 0, 2);
            // The same lock gives two results: this form reports a plain failure and logs the
            // cause, the next one returns the lock itself and logs nothing.
            EXPECT_EQ(updlist_apply(), UPDLIST_FAILED);
            EXPECT_EQ(updlist_apply_issues(0), UPDLIST_LOCKED);
            updlist_free();
        });
        EXPECT_NE(system_log().find("Stock record in use by another user"), std::string::npos) << system_log();
        EXPECT_NE(system_log().find("W1SHIRT"), std::string::npos);
        EXPECT_DOUBLE_EQ(read_stock("SHIRT").allocated_qty, 1);

        // A stock row that does not exist.
        updlist_create();
        const stock_row missing = stock("NOSUCH");
        // The change must not be 0: the set-based form skips an entry without changes and would
        // not notice that the row does not exist.
        updlist_add_stock(&missing, 1, 0, 0, 2);
        EXPECT_EQ(updlist_apply(), UPDLIST_FAILED);
        EXPECT_NE(system_log().find("Stock record could not be read"), std::string::npos);
    }).status, 0);
}

TEST_F(DeferredUpdates, UnknownRootOperationEndsTheProgram) {
    // Runs in a child because the call ends the process; the exit status 1 is what is checked.
    EXPECT_EQ(in_child([] { updlist_root(7); }).status, 1);
}

}  // namespace
