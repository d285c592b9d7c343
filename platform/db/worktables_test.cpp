// Creating and dropping tables by path, work tables and clear-downs.
#include <cstring>

#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/db/db_test_fixture.h"
#include "platform/db/dbi.h"
#include "platform/db/holds.h"

namespace {

using Work = DbTest;

TEST_P(Work, CreateChecksTheLayoutAndRefusesAnExistingTable) {
    EXPECT_EQ(dbi_create("a.t", 0, 0, -1, 1, {{0, 4}}), DBI_ERROR);
    EXPECT_EQ(dbi_create("a.t", 0, 10, -1, 1, {{8, 4}}), DBI_ERROR);
    EXPECT_EQ(dbi_create("a.t", 0, 10, -1, 1, {{0, 0}}), DBI_ERROR);  // no key
    ASSERT_EQ(dbi_create("a.t", 0, 10, -1, 1, {{0, 4}}), 0);
    EXPECT_EQ(dbi_create("a.t", 0, 20, -1, 1, {{0, 4}}), DUPLICATE);
    const dbi_keyspec nine[9] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}};
    EXPECT_EQ(dbi_create("b.t", 0, 10, -1, 1, nine, 9), DBI_ERROR);
    EXPECT_EQ(dbi_create("b.t", 0, 10, -1, 1, nine, 8), 0);
}

TEST_P(Work, TheUniqueFlagAppliesToTheFirstKeyOnly) {
    struct which {
        int unique;
        int first_dup;   // status of a second row with the same first key
        int second_dup;  // status of a second row with the same second key
    } cases[] = {{1, DUPLICATE, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        dbi_drop("u.t", 0, 1);
        ASSERT_EQ(dbi_create("u.t", 0, 40, -1, c.unique, {{0, 10}, {10, 5}}), 0);
        ASSERT_EQ(put("u.t", "A", "x"), 0);
        EXPECT_EQ(put("u.t", "A", "y"), c.first_dup);
        EXPECT_EQ(put("u.t", "B", "x"), c.second_dup);
    }
}

TEST_P(Work, DropEmptiesOrRemovesAndClosesOurHandles) {
    make_table("d.t");
    put("d.t", "A", "x");
    int h = -1;
    ASSERT_GE(copen("d.t", 1, &h), 0);
    ASSERT_EQ(dbi_drop("d.t", -1, 1), 0);  // keep the definition
    EXPECT_EQ(count("d.t"), 0);
    EXPECT_GE(h, 0);
    ASSERT_EQ(dbi_drop("d.t", 0, 1), 0);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(dbi_open("d.t", 0, 0, 0), DBI_ERROR);
    EXPECT_EQ(dbi_drop("d.t", 0, 1), MISSING);
}

TEST_P(Work, ExistsAnswersWithoutMakingTheTable) {
    EXPECT_EQ(dbi_exists("e.t"), 0);
    make_table("e.t");
    EXPECT_EQ(dbi_exists("e.t"), 1);
    // A defined table that is missing stays missing until it is opened.
    EXPECT_EQ(dbi_exists("opxref.m"), 0);
    EXPECT_EQ(dbi_exists("opxref.m"), 0);
    const int h = dbi_open("opxref.m", 0, 0, 0);
    ASSERT_GE(h, 0);
    dbi_close(h, 0);
    EXPECT_EQ(dbi_exists("opxref.m"), 1);
}

TEST_P(Work, DroppingATableAnotherProcessHasOpenIsRefused) {
    make_table("busy.t");
    helper_process other;
    ASSERT_EQ(other.ask("open busy.t"), "0");
    EXPECT_EQ(dbi_drop("busy.t", 0, 1), FLOCKED);
    EXPECT_EQ(dbi_drop("busy.t", -1, 1), 0);  // emptying is allowed
}

// A hold keeps the table from other processes in the way an open would,
// outlives the closing of every handle, and goes with its process however
// that ends; a process never conflicts with its own holds.
TEST_P(Work, AHoldOutlivesEveryCloseAndDiesWithItsProcess) {
    make_table("held.t");
    struct {
        const char* hold;  // the other process's hold
        int shared_open, exclusive_open, shared_hold, exclusive_hold;
    } cases[] = {
        {"hold held.t", 0, FLOCKED, 0, FLOCKED},
        {"hold held.t x", FLOCKED, FLOCKED, FLOCKED, FLOCKED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hold);
        helper_process other;
        ASSERT_EQ(other.ask(c.hold), "0");
        ASSERT_EQ(other.ask("open held.t"), "0");
        ASSERT_EQ(other.ask("closeall"), "0");
        const auto opened = [](int mode) {
            const int h = dbi_open("held.t", mode, 0, 1);
            if (h >= 0) dbi_close(h, 0);
            return h < 0 ? h : 0;
        };
        EXPECT_EQ(opened(1), c.shared_open);
        EXPECT_EQ(opened(DBI_EXCLUSIVE), c.exclusive_open);
        EXPECT_EQ(dbi_hold("held.t", 0), c.shared_hold);
        if (c.shared_hold == 0) {
            EXPECT_EQ(dbi_unhold("held.t", 0), 0);
        }
        EXPECT_EQ(dbi_hold("held.t", 1), c.exclusive_hold);
        other.kill_hard();
        // Gone with its process (the server lets go of a killed session's
        // locks a moment after): this one may hold it alone now.
        ASSERT_TRUE(soon([] { return dbi_hold("held.t", 1) == 0; }));
        EXPECT_EQ(opened(1), 0) << "an own hold keeps nothing out of this process";
        {
            helper_process third;
            EXPECT_EQ(third.ask("hold held.t"), std::to_string(FLOCKED));
        }
        EXPECT_EQ(dbi_close(-1, 0), 0);
        {
            helper_process third;
            EXPECT_EQ(third.ask("open held.t"), std::to_string(FLOCKED)) << "closing every handle keeps the hold";
        }
        EXPECT_EQ(dbi_unhold("held.t", 1), 0);
        EXPECT_EQ(dbi_unhold("held.t", 1), 0) << "a hold not held gives back nothing";
        helper_process third;
        EXPECT_EQ(third.ask("hold held.t x"), "0");
    }
    EXPECT_EQ(dbi_hold("nosuch.t", 0), MISSING);
}

// A process's shared hold becomes exclusive while nobody else holds the
// table, and back again.
TEST_P(Work, AnOwnSharedHoldTurnsExclusive) {
    make_table("turn.t");
    ASSERT_EQ(dbi_hold("turn.t", 0), 0);
    ASSERT_EQ(dbi_hold("turn.t", 1), 0);
    {
        helper_process other;
        EXPECT_EQ(other.ask("hold turn.t"), std::to_string(FLOCKED));
    }
    ASSERT_EQ(dbi_unhold("turn.t", 1), 0);
    {
        helper_process other;
        EXPECT_EQ(other.ask("hold turn.t"), "0");
        EXPECT_EQ(other.ask("hold turn.t x"), std::to_string(FLOCKED));
        EXPECT_EQ(dbi_hold("turn.t", 1), FLOCKED) << "another's share keeps an own share from growing";
    }
    EXPECT_EQ(dbi_unhold("turn.t", 0), 0);
}

TEST_P(Work, WorkTablesLieInTheWorkDirectory) {
    char path[300];
    ASSERT_EQ(wk_create(path, sizeof path, 72, 50), 0);
    EXPECT_NE(std::string(path).find("/co1/work/wk"), std::string::npos) << path;
    const int h = dbi_open(path, 1, 0, 1);
    ASSERT_GE(h, 0);
    char row[72] = "same key";
    EXPECT_EQ(dbi_write(h, row, 72, 0), 0);
    EXPECT_EQ(dbi_write(h, row, 72, 0), 0);  // duplicates allowed
    EXPECT_EQ(wk_remove(path), 0);
    EXPECT_EQ(dbi_open(path, 0, 0, 0), DBI_ERROR);
    char tiny[8];
    EXPECT_EQ(wk_create(tiny, sizeof tiny, 72, 50), DBI_ERROR);
}

class ClearDown : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        make_table("cd.t");
        for (const char* k : {"1", "2", "3", "4", "5"}) put("cd.t", k, "x");
    }
    // Reads every row through a clear-down handle, keeping those listed.
    int run(const char* keep, int commit) {
        const int h = dbi_genbeginclrdwn("cd.t", nullptr, "cd.w", 0, 1);
        if (h < 0) return h;
        char key[16] = "";
        char buf[40];
        dbi_read(h, DBI_EQUAL, key, 1, 0, buf, 40);
        while (dbi_read(h, DBI_NEXT, key, 1, 0, buf, 40) == 0) {
            if (std::strchr(keep, buf[0])) dbi_keepclrdwn(h, 1);
        }
        return dbi_endclrdwn(h, commit);
    }
};

TEST_P(ClearDown, KeepsExactlyTheMarkedRows) {
    ASSERT_EQ(run("24", 1), 0);
    EXPECT_EQ(count("cd.t"), 2);
    EXPECT_EQ(put("cd.t", "2", "x"), DUPLICATE);
    EXPECT_EQ(put("cd.t", "4", "x"), DUPLICATE);
}

TEST_P(ClearDown, AbandonedLeavesTheTableAsItWas) {
    ASSERT_EQ(run("2", 0), 0);
    EXPECT_EQ(count("cd.t"), 5);
}

TEST_P(ClearDown, RowsNotReadStayAndTheHandleIsClosed) {
    int h = dbi_genbeginclrdwn("cd.t", nullptr, "cd.w", 0, 1);
    int var = h;
    onclose(h, [](int* v) { *v = -1; }, &var, 1);
    char key[16] = "";
    char buf[40];
    dbi_read(h, DBI_FIRST, key, 1, 0, buf, 40);  // row 1
    dbi_read(h, DBI_NEXT, key, 1, 0, buf, 40);   // row 2
    EXPECT_EQ(dbi_keepclrdwn(h, 1), 0);
    ASSERT_EQ(dbi_endclrdwn(h, 1), 0);
    EXPECT_EQ(var, -1);
    EXPECT_EQ(count("cd.t"), 4);  // only row 1 went
    EXPECT_EQ(dbi_keepclrdwn(h, 1), DBI_ERROR);
}

TEST_P(ClearDown, AClearDownOfAnEmptySelectionChangesNothing) {
    const int h = dbi_genbeginclrdwn("cd.t", nullptr, nullptr, 0, 0);
    EXPECT_EQ(dbi_keepclrdwn(h, 1), DBI_ERROR);  // no current row
    EXPECT_EQ(dbi_endclrdwn(h, 1), 0);
    EXPECT_EQ(count("cd.t"), 5);
}

DB_ON_BOTH_BACKENDS(Work);
DB_ON_BOTH_BACKENDS(ClearDown);

}  // namespace
