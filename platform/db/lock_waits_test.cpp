// Waiting in line for a row, a holder that gives way to its waiter, and
// locks lost with the server's session, between two real processes.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <memory>
#include <string>

#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/db/db_test_fixture.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_conn.h"
#include "platform/db/pg_settings.h"
#include "platform/db/pg_store.h"

namespace {

using clock_type = std::chrono::steady_clock;

long ms_since(clock_type::time_point t0) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - t0).count());
}

class LockWaits : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        make_table("lw.t");
        for (const char* k : {"A", "B"}) ASSERT_EQ(put("lw.t", k, "x", k), 0);
        h = dbi_open("lw.t", 1, 0, 1);
        ASSERT_GE(h, 0);
    }
    int wait_for(const char* k, int ms) {
        char key[16];
        std::snprintf(key, sizeof key, "%s", k);
        return dbi_read_wait(h, DBI_EQUAL, key, 1, buf, 40, ms);
    }
    int h = -1;
    char buf[40] = {};
};

TEST_P(LockWaits, AWaiterTakesTheRowTheMomentItsHolderLetsGoBeforeAnyNewAsker) {
    helper_process other;
    ASSERT_EQ(other.ask("open lw.t"), "0");
    ASSERT_EQ(other.ask("lock B"), "0 B");
    // The holder lets go after 300 ms and at once asks for the row again.
    other.send("relock 300");
    const auto t0 = clock_type::now();
    EXPECT_EQ(wait_for("B", 5000), 0);
    const long waited = ms_since(t0);
    EXPECT_GE(waited, 250);
    EXPECT_LT(waited, 1500) << "the wait outlasted the holder by far";
    EXPECT_EQ(other.answer(), std::to_string(LOCKED));  // the waiter was first in line
    EXPECT_STREQ(buf, "B");
}

TEST_P(LockWaits, AWaitEndsWithLockedWhenItsTimeRunsOut) {
    helper_process other;
    ASSERT_EQ(other.ask("open lw.t"), "0");
    ASSERT_EQ(other.ask("lock B"), "0 B");
    auto t0 = clock_type::now();
    EXPECT_EQ(wait_for("B", 0), LOCKED);
    EXPECT_LT(ms_since(t0), 200);
    t0 = clock_type::now();
    EXPECT_EQ(wait_for("B", 300), LOCKED);
    const long waited = ms_since(t0);
    EXPECT_GE(waited, 280);
    EXPECT_LT(waited, 2000);
    EXPECT_EQ(wait_for("A", 300), 0);  // other rows are free
    ASSERT_EQ(other.ask("unlock"), "0");
    EXPECT_EQ(wait_for("B", 0), 0);
    EXPECT_EQ(other.ask("lock B"), std::to_string(LOCKED) + " B");
}

TEST_P(LockWaits, TwoProcessesWaitingForEachOtherAreToldSoon) {
    helper_process other;
    ASSERT_EQ(other.ask("open lw.t"), "0");
    ASSERT_EQ(other.ask("lock B"), "0 B");
    ASSERT_EQ(wait_for("A", 0), 0);
    other.send("wait A 8000");
    other.send("unlock");
    usleep(100 * 1000);
    const auto t0 = clock_type::now();
    const int mine = wait_for("B", 8000);
    if (mine == LOCKED) dbi_unlock(h, 0);  // give way, as a caller does
    const std::string theirs = other.answer();
    EXPECT_EQ(other.answer(), "0");
    EXPECT_LT(ms_since(t0), 4000) << "the circle of waiters was not broken";
    // One of the two was told, the other got its row.
    EXPECT_TRUE((mine == LOCKED) != (theirs.rfind(std::to_string(LOCKED), 0) == 0)) << mine << " / " << theirs;
}

TEST_P(LockWaits, AHolderThatMustWaitForTheStoreWhileSomebodyWaitsForItsRowGivesWay) {
    helper_process other;
    ASSERT_EQ(other.ask("open lw.t"), "0");
    ASSERT_EQ(other.ask("lock B"), "0 B");
    // This process writes first, so it holds the store (the runtime's own
    // store has one writer at a time), then waits for the other's row.
    ASSERT_EQ(dbi_beginx(), 0);
    ASSERT_EQ(put("lw.t", "X", "x"), 0);
    // The other one, holding the row, then writes in its own transaction.
    other.send("sleep 200");
    other.send("begin");
    other.send("write Y x");
    other.send("abort");
    other.send("unlock");
    const auto t0 = clock_type::now();
    EXPECT_EQ(wait_for("B", 5000), 0) << "the two waited for each other";
    EXPECT_LT(ms_since(t0), 3000);
    EXPECT_EQ(dbi_commitx(), 0);
    EXPECT_EQ(other.answer(), "0");
    EXPECT_EQ(other.answer(), "0");
    // Its write gave way at once with LOCKED, writing nothing; on the
    // server the two writes never wait for each other.
    EXPECT_EQ(other.answer(), on_pg() ? "0" : std::to_string(LOCKED));
    EXPECT_EQ(other.answer(), "0");
    EXPECT_EQ(other.answer(), "0");
    EXPECT_EQ(count("lw.t"), 3);
}

// A writer refused a row asks its holder to give way until the writer's
// own transaction ends; a holder that has let go of every row since keeps
// nobody waiting, so its next write waits for the store like any other.
TEST_P(LockWaits, AWriterThatLetGoOfEveryRowWaitsForTheStoreInsteadOfGivingWay) {
    helper_process other;
    ASSERT_EQ(other.ask("open lw.t"), "0");
    ASSERT_EQ(other.ask("lock B"), "0 B");
    ASSERT_EQ(dbi_beginx(), 0);
    ASSERT_EQ(put("lw.t", "X", "x"), 0);
    char key[16] = "B";
    EXPECT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 1, buf, 40), LOCKED);
    ASSERT_EQ(other.ask("unlock"), "0");
    other.send("begin");
    other.send("write Y x");
    other.send("commit");
    usleep(300 * 1000);
    EXPECT_EQ(dbi_commitx(), 0);
    EXPECT_EQ(other.answer(), "0");
    EXPECT_EQ(other.answer(), "0") << "a writer that held no row was turned away";
    EXPECT_EQ(other.answer(), "0");
    EXPECT_EQ(count("lw.t"), 4);
}

// The programs' own waits for a row ask again and again with a plain
// locked read, pausing between tries, and keep what their transaction has
// written meanwhile. A writer that holds the store and asks so for a row
// whose holder waits for the store is a circle nobody waits in: the holder
// gives way as soon as it is refused, whichever of the two came first.
TEST_P(LockWaits, AWriterAskingAgainForARowWhoseHolderWaitsForTheStoreGetsItSoon) {
    struct order_case {
        const char* name;
        bool holder_waits_first;  // else the writer is refused first
    };
    for (const order_case& c : {order_case{"the holder waits first", true}, order_case{"the writer asks first", false}}) {
        SCOPED_TRACE(c.name);
        helper_process other;
        ASSERT_EQ(other.ask("open lw.t"), "0");
        ASSERT_EQ(other.ask("lock B"), "0 B");
        ASSERT_EQ(dbi_beginx(), 0);
        ASSERT_EQ(put("lw.t", c.holder_waits_first ? "X1" : "X2", "x"), 0);
        char key[16] = "B";
        if (!c.holder_waits_first) {
            EXPECT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 1, buf, 40), LOCKED);
        }
        // The holder rewrites its row in a transaction; whatever the
        // answer, it then ends the transaction and gives its row back, as
        // a caller that met LOCKED does.
        other.send("begin");
        other.send("rewrite y");
        other.send("abort");
        other.send("unlock");
        if (c.holder_waits_first) usleep(200 * 1000);  // waiting for the store by now
        const auto t0 = clock_type::now();
        int st = LOCKED;
        while (st == LOCKED && ms_since(t0) < 5000) {
            std::snprintf(key, sizeof key, "B");
            st = dbi_read(h, DBI_EQUAL, key, 1, 1, buf, 40);
            if (st == LOCKED) usleep(10 * 1000);
        }
        EXPECT_EQ(st, 0) << "the two waited for each other";
        EXPECT_LT(ms_since(t0), 1000);
        EXPECT_EQ(dbi_commitx(), 0);
        dbi_unlock(h, 0);
        EXPECT_EQ(other.answer(), "0");
        // The holder's rewrite gave way at once with LOCKED, writing
        // nothing; on the server the two writes never wait for each other.
        EXPECT_EQ(other.answer(), on_pg() ? "0" : std::to_string(LOCKED));
        EXPECT_EQ(other.answer(), "0");
        EXPECT_EQ(other.answer(), "0");
        EXPECT_EQ(other.ask("read B"), "0 B");
    }
    EXPECT_EQ(count("lw.t"), 4);
}

// A row locked again by its key is locked before it is read (its row was
// found there before): what it shows is still what its last holder left,
// and a key whose row was replaced, or a row held elsewhere, is answered as
// ever.
TEST_P(LockWaits, ARowLockedAgainShowsWhatItsLastHolderLeft) {
    helper_process other;
    ASSERT_EQ(other.ask("open lw.t"), "0");
    for (const char* mine : {"one", "two"}) {
        ASSERT_EQ(wait_for("A", 0), 0);
        std::memset(buf + 20, 0, 20);
        std::strcpy(buf + 20, mine);
        ASSERT_EQ(dbi_rewrt(h, buf, 40, 0), 0);
        ASSERT_EQ(dbi_unlock(h, 0), 0);
        EXPECT_EQ(other.ask("lock A"), std::string("0 ") + mine);
        // Held by the other one: refused, and nothing of it kept here.
        EXPECT_EQ(wait_for("A", 0), LOCKED);
        ASSERT_EQ(other.ask("rewrite theirs"), "0");  // and let go
        ASSERT_EQ(wait_for("A", 0), 0);
        EXPECT_STREQ(buf + 20, "theirs");
        ASSERT_EQ(dbi_unlock(h, 0), 0);
    }
    // The row of A replaced by another: the new one is read and locked.
    {
        const dbi_handle h2(dbi_open("lw.t", 1, 0, 1));
        char key[16] = "A";
        char row[40];
        ASSERT_EQ(dbi_read(h2.get(), DBI_EQUAL, key, 1, 1, row, 40), 0);
        ASSERT_EQ(dbi_erase(h2.get(), 0), 0);
        ASSERT_EQ(put("lw.t", "A", "y", "new"), 0);
    }
    ASSERT_EQ(wait_for("A", 0), 0);
    EXPECT_STREQ(buf + 20, "new");
    EXPECT_EQ(other.ask("lock A").substr(0, 3), std::to_string(LOCKED) + " ");
    ASSERT_EQ(dbi_unlock(h, 0), 0);
    EXPECT_EQ(other.ask("lock A"), "0 new");
    EXPECT_EQ(wait_for("A", 0), LOCKED);
}

// Another process changes the row between this one's first sight of it and
// its lock: the locked read shows the row as that process left it, whether
// the row was seen before without a lock, refused while the other one held
// it, or waited for; and so inside a transaction that has written (on the
// server, where others commit beside it), which also finds its own new row.
// A refused read leaves the caller's buffer as it was.
TEST_P(LockWaits, ALockedReadShowsTheChangeMadeBetweenItsFirstSightAndItsLock) {
    enum class seen { unlocked, refused, waited };
    struct change_case {
        const char* name;
        seen how;
        bool in_txn;
    };
    const change_case cases[] = {
        {"read without a lock first", seen::unlocked, false},
        {"refused first", seen::refused, false},
        {"waited for", seen::waited, false},
        {"read without a lock first, in a transaction", seen::unlocked, true},
        {"refused first, in a transaction", seen::refused, true},
        {"waited for, in a transaction", seen::waited, true},
    };
    helper_process other;
    ASSERT_EQ(other.ask("open lw.t"), "0");
    int n = 0;
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The runtime's own store has one writer at a time: nobody commits
        // beside an open transaction that has written.
        if (c.in_txn && !on_pg()) continue;
        const std::string theirs = "v" + std::to_string(++n);
        const std::string own = "S" + std::to_string(n);
        if (c.in_txn) {
            ASSERT_EQ(dbi_beginx(), 0);
            ASSERT_EQ(put("lw.t", own.c_str(), "s", "own"), 0);
            ASSERT_EQ(wait_for(own.c_str(), 0), 0) << "the transaction's own row";
            EXPECT_STREQ(buf + 20, "own");
        }
        if (c.how == seen::unlocked) {
            char key[16] = "A";
            char row[40] = {};
            ASSERT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 0, row, 40), 0);
        }
        ASSERT_EQ(other.ask("lock A").substr(0, 2), "0 ");
        if (c.how == seen::refused) {
            std::memset(buf, '#', sizeof buf);
            EXPECT_EQ(wait_for("A", 0), LOCKED);
            EXPECT_EQ(std::string(buf, sizeof buf), std::string(sizeof buf, '#')) << "a refused read wrote the buffer";
        }
        if (c.how == seen::waited) {
            other.send("sleep 300");
            other.send("rewrite " + theirs);  // committed, then let go
        } else {
            ASSERT_EQ(other.ask("rewrite " + theirs), "0");
        }
        EXPECT_EQ(wait_for("A", c.how == seen::waited ? 5000 : 0), 0);
        EXPECT_STREQ(buf + 20, theirs.c_str());
        if (c.how == seen::waited) {
            EXPECT_EQ(other.answer(), "0");
            EXPECT_EQ(other.answer(), "0");
        }
        if (c.in_txn) {
            ASSERT_EQ(dbi_commitx(), 0);
        }
        ASSERT_EQ(dbi_unlock(h, 0), 0);
    }
}

DB_ON_BOTH_BACKENDS(LockWaits);

// Row locks that lived in a session of the server which ended.
class LostLocks : public LockWaits {
protected:
    // Ends the other process's lock session on the server, as a restart or
    // a dropped connection would, and waits until it is gone.
    void end_lock_session(helper_process& other) {
        const std::string pid = other.ask("lockpid");
        ASSERT_GT(std::atoi(pid.c_str()), 0);
        pg_conn admin(env_text("VESTRA_PG"), "");
        ASSERT_EQ(admin.ensure("test"), 0);
        ASSERT_TRUE(admin.exec("SELECT pg_terminate_backend(" + pid + ")").ok());
        ASSERT_TRUE(soon([&] {
            return admin.exec("SELECT 1 FROM pg_stat_activity WHERE pid = " + pid).rows() == 0;
        }));
    }
    std::string value_of(const char* k) {
        char key[16];
        std::snprintf(key, sizeof key, "%s", k);
        char row[40] = {};
        if (dbi_read(h, DBI_EQUAL, key, 1, 0, row, 40) < 0) return "?";
        return row + 20;
    }
};

TEST_P(LostLocks, ARowWhoseLockWasLostCannotBeRewrittenUntilItIsReadAgain) {
    helper_process other;
    ASSERT_EQ(other.ask("open lw.t"), "0");
    ASSERT_EQ(other.ask("begin"), "0");
    ASSERT_EQ(other.ask("lock A"), "0 A");
    end_lock_session(other);
    // The row is free now: this process changes it and commits.
    ASSERT_EQ(wait_for("A", 0), 0);
    std::memset(buf + 20, 0, 20);
    std::strcpy(buf + 20, "mine");
    ASSERT_EQ(dbi_rewrt(h, buf, 40, 0), 0);
    ASSERT_EQ(dbi_unlock(h, 0), 0);
    // The other one's change rested on the lost lock: refused, and its
    // transaction is aborted.
    EXPECT_EQ(other.ask("rewrite theirs"), std::to_string(LOCKED));
    EXPECT_EQ(other.ask("commit"), std::to_string(DBI_ERROR));
    EXPECT_EQ(value_of("A"), "mine");
    // Read again with a lock, the row can be changed.
    EXPECT_EQ(other.ask("lock A"), "0 mine");
    EXPECT_EQ(other.ask("rewrite theirs"), "0");
    EXPECT_EQ(value_of("A"), "theirs");
}

TEST_P(LostLocks, AChangeMadeBeforeTheLockWasLostIsNotCommitted) {
    helper_process other;
    ASSERT_EQ(other.ask("open lw.t"), "0");
    ASSERT_EQ(other.ask("begin"), "0");
    ASSERT_EQ(other.ask("lock A"), "0 A");
    ASSERT_EQ(other.ask("rewrite theirs"), "0");
    ASSERT_EQ(other.ask("write Z x"), "0");
    end_lock_session(other);
    EXPECT_EQ(other.ask("commit"), std::to_string(DBI_ERROR));
    EXPECT_EQ(value_of("A"), "A");
    EXPECT_EQ(count("lw.t"), 2);
    EXPECT_EQ(wait_for("A", 1000), 0);  // nothing of it holds the row
}

TEST_P(LostLocks, TheLockSessionIsNotEndedForBeingIdleWhileTheProgramThinks) {
    // Every session of the other process is ended by the server after
    // 300 ms idle, unless the runtime says otherwise.
    setenv("PGOPTIONS", "-c idle_session_timeout=300", 1);
    helper_process other;
    unsetenv("PGOPTIONS");
    ASSERT_EQ(other.ask("open lw.t"), "0");
    ASSERT_EQ(other.ask("lock A"), "0 A");
    usleep(1000 * 1000);  // the clerk thinks
    EXPECT_EQ(wait_for("A", 0), LOCKED);
    EXPECT_EQ(other.ask("rewrite thought"), "0");
    EXPECT_EQ(wait_for("A", 1000), 0);
    EXPECT_STREQ(buf + 20, "thought");
}

// A locked read and rewrite goes to the server in as few round trips as
// the locks allow: the lock with the read, the rewrite (with the begin of
// its transaction), the commit, the release; the first lock of a key as
// well as a key locked before; that the locks are still held is known
// without asking the server.
TEST_P(LostLocks, ALockedChangeTakesFewRoundTrips) {
    for (const char* k : {"C", "D"}) ASSERT_EQ(put("lw.t", k, "x", k), 0);
    const auto change = [&](const char* k, bool in_txn) {
        if (in_txn) {
            ASSERT_EQ(dbi_beginx(), 0);
        }
        ASSERT_EQ(wait_for(k, 0), 0);
        std::strcpy(buf + 20, "counted");
        ASSERT_EQ(dbi_rewrt(h, buf, 40, 1), 0);
        if (in_txn) {
            ASSERT_EQ(dbi_commitx(), 0);
        }
    };
    // Every statement prepared once, on both sessions.
    change("A", false);
    change("A", true);
    EXPECT_EQ(value_of("A"), "counted");
    struct change_case {
        const char* key;
        bool in_txn;
        uint64_t most;
        const char* name;
    };
    const change_case cases[] = {
        {"B", false, 3, "first lock of a key, alone"},
        {"B", false, 3, "a key locked before, alone"},
        {"C", true, 4, "first lock of a key, in a transaction"},
        {"C", true, 4, "a key locked before, in a transaction"},
    };
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t before = pg_round_trips();
        change(c.key, c.in_txn);
        EXPECT_LE(pg_round_trips() - before, c.most);
    }
    // A second row of a transaction that has written: the lock, the read
    // on the session that sees the transaction's own rows, the rewrite.
    ASSERT_EQ(dbi_beginx(), 0);
    ASSERT_EQ(wait_for("A", 0), 0);
    ASSERT_EQ(dbi_rewrt(h, buf, 40, 1), 0);
    const uint64_t before = pg_round_trips();
    ASSERT_EQ(wait_for("D", 0), 0);
    std::strcpy(buf + 20, "counted");
    ASSERT_EQ(dbi_rewrt(h, buf, 40, 1), 0);
    EXPECT_LE(pg_round_trips() - before, 3u);
    ASSERT_EQ(dbi_commitx(), 0);
    EXPECT_EQ(value_of("B"), "counted");
    // Given back: the other process has the rows.
    helper_process other;
    ASSERT_EQ(other.ask("open lw.t"), "0");
    for (const char* k : {"A", "B", "C", "D"}) EXPECT_EQ(other.ask(std::string("lock ") + k), "0 counted") << k;
}

// A wait for a row another process holds asks for the lock once, its bound
// in the same statement, and leaves the bound of the session's other waits
// as it was.
TEST_P(LostLocks, AWaitForAHeldRowAsksOnceAndKeepsTheSessionsBound) {
    const std::shared_ptr<pg_conn> side = pg_lock_session(env_text("VESTRA_PG"));
    ASSERT_EQ(side->ensure("test"), 0);
    const pg_result was = side->exec("SHOW lock_timeout");
    ASSERT_EQ(was.rows(), 1);
    const std::string bound = was.value(0, 0);
    helper_process other;
    ASSERT_EQ(other.ask("open lw.t"), "0");
    ASSERT_EQ(other.ask("lock B"), "0 B");
    for (int n = 0; n < 2; ++n) {  // the second time, as it stands
        const uint64_t before = pg_round_trips();
        EXPECT_EQ(wait_for("B", 200), LOCKED);
        // The lock tried with the read, the wait.
        if (n == 1) {
            EXPECT_LE(pg_round_trips() - before, 2u);
        }
    }
    const pg_result now = side->exec("SHOW lock_timeout");
    ASSERT_EQ(now.rows(), 1);
    EXPECT_EQ(std::string(now.value(0, 0)), bound);
    ASSERT_EQ(other.ask("unlock"), "0");
    EXPECT_EQ(wait_for("B", 1000), 0);
}

// The server ends the session of data inside a transaction: no write of
// that transaction is made on a new session outside it.
TEST_P(LostLocks, AWriteAfterItsTransactionsSessionEndedIsRefused) {
    ASSERT_EQ(dbi_beginx(), 0);
    ASSERT_EQ(put("lw.t", "P1", "x"), 0);
    pg_conn admin(env_text("VESTRA_PG"), "");
    ASSERT_EQ(admin.ensure("test"), 0);
    // The session of this process's stores that holds a transaction open.
    std::string ours = "false";
    for (const auto& f : std::filesystem::recursive_directory_iterator(root)) {
        pg_settings s;
        if (f.path().filename() == pg_settings_name && pg_settings_read(f.path().parent_path().string() + "/", s) == 0)
            ours += " OR query LIKE " + pg_quote_literal("%" + pg_quote_ident(s.schema) + "%");
    }
    const std::string sessions =
        "SELECT pid FROM pg_stat_activity WHERE backend_xid IS NOT NULL AND pid <> pg_backend_pid() AND (" + ours + ")";
    ASSERT_EQ(admin.exec(sessions).rows(), 1);
    ASSERT_TRUE(admin.exec("SELECT pg_terminate_backend(pid) FROM (" + sessions + ") s").ok());
    ASSERT_TRUE(soon([&] { return admin.exec(sessions).rows() == 0; }));
    for (const char* k : {"P2", "P3"}) EXPECT_LT(put("lw.t", k, "x"), 0) << k;
    EXPECT_LT(dbi_commitx(), 0);
    EXPECT_EQ(count("lw.t"), 2);
}

DB_ON_POSTGRES(LostLocks);

}  // namespace
