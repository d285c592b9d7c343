// Record and table locks between two real processes.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/base/globals.h"
#include "platform/db/db_test_fixture.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/holds.h"
#include "platform/db/pg_store.h"
#include "platform/db/store.h"

namespace {

// Checks between processes what each sees of the other's locks and changes on table lk.t, which
// starts with the rows A, B and C. The test process calls the dbi functions itself through handle
// h, while a helper_process is sent commands as text and answers with a status, after a read
// followed by the key, as in "0 B". Each ask hands back its answer before the test goes on, so the
// steps of the two sides run in the order they are written. Where the back ends differ, on_pg()
// picks the expected value.
class Locks : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp ends only that function, so without this
        // return the table would still be made.
        if (IsSkipped() || HasFatalFailure()) return;
        make_table("lk.t");
        // The last argument becomes the text at offset 20 of the record: row A holds "A" there
        // until somebody rewrites it.
        for (const char* k : {"A", "B", "C"}) ASSERT_EQ(put("lk.t", k, "x", k), 0);
        h = dbi_open("lk.t", 1, 0, 1);
        ASSERT_GE(h, 0);
    }
    // Reads the row with key k through h and asks for its lock, so the status tells whether this
    // process got the row. The key is copied because dbi_read takes a writable one; a buf passed
    // in needs room for 40 bytes.
    int lock_read(const char* k, char* buf = nullptr) {
        char key[16];
        std::snprintf(key, sizeof key, "%s", k);
        char scratch[40];
        return dbi_read(h, DBI_EQUAL, key, 1, 1, buf ? buf : scratch, 40);
    }
    int h = -1;
};

TEST_P(Locks, AHeldRowGivesLockedAtOnceAndGoesWithTheKilledHolder) {
    helper_process other;
    ASSERT_EQ(other.ask("open lk.t"), "0");
    ASSERT_EQ(other.ask("lock B"), "0 B");
    EXPECT_EQ(lock_read("B"), LOCKED);
    EXPECT_EQ(lock_read("A"), 0);  // other rows are free
    char key[16] = "B";
    char buf[40] = {};
    EXPECT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 0, buf, 40), 0);  // a plain read never waits
    // The helper gets no chance to unlock, so the row can come free only through the end of its
    // process.
    other.kill_hard();
    // The server lets go of the killed session's locks a moment after.
    EXPECT_TRUE(soon([&] { return lock_read("B") == 0; }));
}

TEST_P(Locks, UnlockAndRewriteReleaseTheRow) {
    helper_process other;
    ASSERT_EQ(other.ask("open lk.t"), "0");
    ASSERT_EQ(other.ask("lock A"), "0 A");
    EXPECT_EQ(lock_read("A"), LOCKED);
    EXPECT_EQ(other.ask("unlock"), "0");
    EXPECT_EQ(lock_read("A"), 0);
    ASSERT_EQ(other.ask("lock C"), "0 C");
    EXPECT_EQ(lock_read("C"), LOCKED);
    // No unlock follows: outside a transaction the rewrite itself gives the row back.
    EXPECT_EQ(other.ask("rewrite changed"), "0");
    char buf[40] = {};
    EXPECT_EQ(lock_read("C", buf), 0);
    EXPECT_STREQ(buf + 20, "changed");  // the locked read sees the new row
}

TEST_P(Locks, ALockedRowCannotBeChangedByAnotherProcess) {
    ASSERT_EQ(lock_read("B"), 0);
    helper_process other;
    ASSERT_EQ(other.ask("open lk.t"), "0");
    // The plain read succeeds in spite of the lock and places the helper on B, the row its rewrite
    // then aims at.
    EXPECT_EQ(other.ask("read B"), "0 B");
    EXPECT_EQ(other.ask("rewrite theirs"), "-8");
    dbi_unlock(h, 0);
    EXPECT_EQ(other.ask("rewrite theirs"), "0");
}

TEST_P(Locks, ALockedNextReadCanBeRetriedOnTheSameRow) {
    helper_process other;
    ASSERT_EQ(other.ask("open lk.t"), "0");
    ASSERT_EQ(other.ask("lock B"), "0 B");
    char key[16] = "A";
    char buf[40];
    ASSERT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 0, buf, 40), 0);
    // The refused read must not move the position past B: if it did, the second DBI_NEXT would
    // return C instead of B.
    EXPECT_EQ(dbi_read(h, DBI_NEXT, key, 1, 1, buf, 40), LOCKED);
    EXPECT_EQ(other.ask("unlock"), "0");
    ASSERT_EQ(dbi_read(h, DBI_NEXT, key, 1, 1, buf, 40), 0);
    EXPECT_EQ(buf[0], 'B');
}

TEST_P(Locks, AScanSeesAnotherProcessesCommittedRowsShortlyAfter) {
    char key[16] = "";
    char buf[40];
    ASSERT_EQ(dbi_read(h, DBI_FIRST, key, 1, 0, buf, 40), 0);
    helper_process other;
    ASSERT_EQ(other.ask("open lk.t"), "0");
    ASSERT_EQ(other.ask("write AB x"), "0");
    // AB sorts between A and B, so it must be the next row after A. The scan is given 50 ms to
    // notice it.
    usleep(50 * 1000);
    ASSERT_EQ(dbi_read(h, DBI_NEXT, key, 1, 0, buf, 40), 0);
    EXPECT_STREQ(buf, "AB");
}

TEST_P(Locks, RowLocksBelongToTheProcess) {
    const int g = dbi_open("lk.t", 1, 0, 1);
    char key[16] = "A";
    char buf[40];
    ASSERT_EQ(lock_read("A"), 0);
    // The lock is counted within the process: h and g bring it to 2, the unlock of h takes it to
    // 1, and the close of g to 0, when the helper can have the row.
    EXPECT_EQ(dbi_read(g, DBI_EQUAL, key, 1, 1, buf, 40), 0);
    dbi_unlock(h, 0);
    helper_process other;
    ASSERT_EQ(other.ask("open lk.t"), "0");
    EXPECT_EQ(other.ask("lock A"), "-8 ");  // still held through g
    dbi_close(g, 0);
    EXPECT_EQ(other.ask("lock A"), "0 A");
}

// A process that closes its stores and goes on (a program that leaves one
// company for another) keeps nothing of them: its holds go with them, on
// PostgreSQL although the process's lock session stays.
TEST_P(Locks, ClosingTheStoresGivesBackWhatTheyHeld) {
    dbi_close(h, 0);
    helper_process other;
    ASSERT_EQ(other.ask("hold lk.t"), "0");
    ASSERT_EQ(other.ask("open lk.t"), "0");
    ASSERT_EQ(other.ask("lock B"), "0 B");
    ASSERT_EQ(dbi_hold("lk.t", 1), FLOCKED);
    ASSERT_EQ(other.ask("shutdown"), "0");
    EXPECT_EQ(dbi_hold("lk.t", 1), 0);
    EXPECT_EQ(dbi_unhold("lk.t", 1), 0);
    h = dbi_open("lk.t", 1, 0, 1);
    ASSERT_GE(h, 0);
    EXPECT_EQ(lock_read("B"), 0);
    // The process still works: it opens the store again and takes locks.
    dbi_unlock(h, 0);
    EXPECT_EQ(other.ask("open lk.t"), "0");
    EXPECT_EQ(other.ask("lock C"), "0 C");
    EXPECT_EQ(lock_read("C"), LOCKED);
}

TEST_P(Locks, AForkedChildDoesNotInheritTheLocks) {
    // The parent keeps this lock until the child has ended, so the child gets LOCKED only if it
    // counts as a process of its own.
    ASSERT_EQ(lock_read("A"), 0);
    const pid_t child = fork();
    if (child == 0) {
        dbi_close(-1, 0);
        const int g = dbi_open("lk.t", 1, 0, 1);
        char key[16] = "A";
        char buf[40];
        // The child's verdict travels as its exit code, 0 for LOCKED. _exit leaves without running
        // the exit handlers copied from the test process.
        _exit(dbi_read(g, DBI_EQUAL, key, 1, 1, buf, 40) == LOCKED ? 0 : 1);
    }
    // -1 does not read as a normal exit, so the test fails if waitpid fills in nothing.
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_P(Locks, AnExclusiveOpenIsSeenAsTableLocked) {
    helper_process other;
    EXPECT_EQ(other.ask("open lk.t x"), std::to_string(FLOCKED));  // this process has it open
    dbi_close(h, 0);
    ASSERT_EQ(other.ask("open lk.t x"), "0");
    EXPECT_EQ(dbi_open("lk.t", 0, 0, 0), FLOCKED);
    ASSERT_EQ(other.ask("close"), "0");
    EXPECT_GE(dbi_open("lk.t", 0, 0, 0), 0);
}

TEST_P(Locks, ATransactionKeepsTheLocksOfTheRowsItWroteUntilItEnds) {
    helper_process other;
    ASSERT_EQ(other.ask("open lk.t"), "0");
    ASSERT_EQ(other.ask("begin"), "0");
    ASSERT_EQ(other.ask("lock A"), "0 A");
    ASSERT_EQ(other.ask("rewrite pending"), "0");
    // The unlock succeeds, yet the row stays held because the open transaction has rewritten it.
    ASSERT_EQ(other.ask("unlock"), "0");
    char buf[40] = {};
    EXPECT_EQ(lock_read("A", buf), LOCKED);
    char key[16] = "A";
    ASSERT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 0, buf, 40), 0);
    EXPECT_STREQ(buf + 20, "A");  // not committed yet
    ASSERT_EQ(other.ask("commit"), "0");
    EXPECT_EQ(lock_read("A", buf), 0);
    EXPECT_STREQ(buf + 20, "pending");
}

TEST_P(Locks, AStoreHeldByAnotherWriterTooLongIsNamedInTheMessage) {
    dbi_shutdown();
    // With a wait of 200 ms the refused put below ends soon; 30000 is set again before the last
    // put, which must succeed.
    sqlite_store_busy_ms(200);
    pg_store_busy_ms(200);
    ASSERT_EQ(db_company_open("co1"), 0);
    helper_process other;
    ASSERT_EQ(other.ask("open lk.t"), "0");
    ASSERT_EQ(other.ask("begin"), "0");
    ASSERT_EQ(other.ask("write X1 x"), "0");  // holds the store (SQLite) or the new key (PostgreSQL)
    // On SQLite another key is refused too, as the whole store is held; on PostgreSQL only the
    // same new key collides.
    EXPECT_EQ(put("lk.t", on_pg() ? "X1" : "Y", "x"), DBI_ERROR);
    const std::string store = root + (on_pg() ? "/co1/vestra.pg" : "/co1/vestra.db");
    EXPECT_NE(std::string(dbi_errmsg()).find(store), std::string::npos) << dbi_errmsg();
    sqlite_store_busy_ms(30000);
    pg_store_busy_ms(30000);
    ASSERT_EQ(other.ask("commit"), "0");
    EXPECT_EQ(put("lk.t", "Y", "x"), 0);
}

TEST_P(Locks, AProcessKilledInsideATransactionLeavesNothingOfIt) {
    helper_process other;
    ASSERT_EQ(other.ask("open lk.t"), "0");
    ASSERT_EQ(other.ask("begin"), "0");
    ASSERT_EQ(other.ask("write X1 x"), "0");
    ASSERT_EQ(other.ask("write X2 x"), "0");
    // Three rows from SetUp and the two just written make 5; after the kill the count must be back
    // at 3.
    EXPECT_EQ(other.ask("count lk.t"), "5");  // its own writes, seen by itself
    other.kill_hard();
    EXPECT_EQ(count("lk.t"), 3);
    EXPECT_EQ(put("lk.t", "X1", "x"), 0);  // the store is free for writers again
}

DB_ON_BOTH_BACKENDS(Locks);

}  // namespace
