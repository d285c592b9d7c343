// Transactions of one process: nesting, aborts, discrete transactions, and
// what another process sees.
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/globals.h"
#include "platform/db/db_test_fixture.h"
#include "platform/db/after_commit.h"
#include "platform/db/dbi.h"
#include "platform/db/dbi_idle.h"
#include "platform/db/first_write.h"

namespace {

class Txn : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        make_table("tx.t");
    }
};

TEST_P(Txn, CommitKeepsAndAbortDropsTheWrites) {
    ASSERT_EQ(dbi_beginx(), 0);
    EXPECT_EQ(dbi_intrans(), 1);
    put("tx.t", "A", "x");
    ASSERT_EQ(dbi_abortx(), 0);
    EXPECT_EQ(count("tx.t"), 0);
    ASSERT_EQ(dbi_beginx(), 0);
    put("tx.t", "B", "x");
    ASSERT_EQ(dbi_commitx(), 0);
    EXPECT_EQ(dbi_intrans(), 0);
    EXPECT_EQ(count("tx.t"), 1);
}

TEST_P(Txn, ARefusedDuplicateLosesNoEarlierWriteOfTheTransaction) {
    put("tx.t", "A", "x");
    ASSERT_EQ(dbi_beginx(), 0);
    EXPECT_EQ(put("tx.t", "B", "x"), 0);
    EXPECT_NE(put("tx.t", "A", "y"), 0);  // refused: the key is taken
    EXPECT_EQ(put("tx.t", "C", "x"), 0);
    ASSERT_EQ(dbi_commitx(), 0);
    EXPECT_EQ(count("tx.t"), 3);
}

TEST_P(Txn, AnotherProcessSeesOnlyCommittedRows) {
    helper_process other;
    dbi_beginx();
    put("tx.t", "A", "x");
    EXPECT_EQ(other.ask("count tx.t"), "0");
    dbi_commitx();
    EXPECT_EQ(other.ask("count tx.t"), "1");
}

// Reads outside a transaction, one after another, see every commit of
// another process made before them, by key and from the first row alike;
// a write or transaction of this process after such reads is this
// process's own, and counted as such by the other.
TEST_P(Txn, ReadsOutsideATransactionSeeEveryCommitBeforeThem) {
    ASSERT_EQ(put("tx.t", "K", "x", "first"), 0);
    helper_process other;
    ASSERT_EQ(other.ask("open tx.t"), "0");
    const dbi_handle h(dbi_open("tx.t", 0, 0, 0));
    const auto data = [&](const char* key) {
        char k[16] = {}, buf[40] = {};
        std::snprintf(k, sizeof k, "%s", key);
        const int st = dbi_read(h.get(), DBI_EQUAL, k, 1, 0, buf, 40);
        return st == 0 ? std::string(buf + 20) : "status " + std::to_string(st);
    };
    EXPECT_EQ(data("K"), "first");
    EXPECT_EQ(count("tx.t"), 1);
    const struct {
        std::vector<const char*> asks;  // of the other process, each answered "0..."
        const char* k;                  // K as read after them
        int rows;
    } steps[] = {
        {{"lock K", "rewrite second", "unlock"}, "second", 1},
        {{"write M m"}, "second", 2},
        {{"begin", "lock K", "rewrite third", "unlock", "commit"}, "third", 2},
        {{"write N n", "lock K", "rewrite fourth", "unlock"}, "fourth", 3},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(data("K"), data("K"));
        for (const char* ask : step.asks) ASSERT_EQ(other.ask(ask).substr(0, 1), "0") << ask;
        EXPECT_EQ(data("K"), step.k) << step.asks.front();
        EXPECT_EQ(count("tx.t"), step.rows) << step.asks.front();
    }
    // Read, another commits, then this process writes: alone and in a
    // transaction.
    ASSERT_EQ(other.ask("write P p"), "0");
    EXPECT_EQ(put("tx.t", "Q", "x"), 0) << dbi_errmsg();
    EXPECT_EQ(other.ask("count tx.t"), "5");
    EXPECT_EQ(data("K"), "fourth");
    ASSERT_EQ(other.ask("write R r"), "0");
    ASSERT_EQ(dbi_beginx(), 0);
    EXPECT_EQ(put("tx.t", "S", "x"), 0) << dbi_errmsg();
    ASSERT_EQ(dbi_commitx(), 0) << dbi_errmsg();
    EXPECT_EQ(other.ask("count tx.t"), "7");
    EXPECT_EQ(count("tx.t"), 7);
}

// Reads outside a transaction keep their view of the runtime's own store
// only until the program waits for its user: then the store's log can be
// written back into it whole, as though this process had not read.
TEST_P(Txn, WaitingForTheUserGivesBackTheViewOfReads) {
    if (on_pg()) GTEST_SKIP() << "a view of the runtime's own store";
    ASSERT_EQ(put("tx.t", "K", "x", "first"), 0);
    const dbi_handle h(dbi_open("tx.t", 0, 0, 0));
    char key[16] = "K", buf[40] = {};
    ASSERT_EQ(dbi_read(h.get(), DBI_EQUAL, key, 1, 0, buf, 40), 0);
    ASSERT_EQ(dbi_read(h.get(), DBI_EQUAL, key, 1, 0, buf, 40), 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((root + "/co1/vestra.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // 1 while some reader still holds a view of the log.
    const auto write_back_busy = [db] {
        int busy = -1;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            busy = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        return busy;
    };
    EXPECT_EQ(write_back_busy(), 1) << "the reads keep their view";
    dbi_idle();
    EXPECT_EQ(write_back_busy(), 0) << "given back at the wait";
    sqlite3_close(db);
    ASSERT_EQ(dbi_read(h.get(), DBI_EQUAL, key, 1, 0, buf, 40), 0);
    EXPECT_STREQ(buf + 20, "first");
}

// A row read by key is the row as the table holds it at the read, however
// often the key is read: over one transaction and the next ones, after this
// process changed or erased the row through another handle or took its
// change back, and after another process committed between two
// transactions (a row that was missing included).
TEST_P(Txn, ARowReadAgainByKeyIsTheRowAsItNowStands) {
    make_table("sc.t");
    ASSERT_EQ(put("tx.t", "K", "x", "first"), 0);
    helper_process other;
    ASSERT_EQ(other.ask("open tx.t"), "0");
    const dbi_handle h(dbi_open("tx.t", 0, 0, 0));
    const dbi_handle w(dbi_open("tx.t", 1, 0, 1));
    int scratch = 0;
    // A transaction that writes first, as a line's does, so that on the
    // runtime's own store no other process can commit beside it.
    const auto begin = [&] {
        ASSERT_EQ(dbi_beginx(), 0);
        ASSERT_EQ(put("sc.t", std::to_string(++scratch).c_str(), "s"), 0);
    };
    const auto data = [&](const char* key) {
        char k[16] = {}, buf[40] = {};
        std::snprintf(k, sizeof k, "%s", key);
        const int st = dbi_read(h.get(), DBI_EQUAL, k, 1, 0, buf, 40);
        return st == 0 ? std::string(buf + 20) : "status " + std::to_string(st);
    };
    const auto change = [&](const char* key, const char* to) {
        char k[16] = {}, buf[40] = {};
        std::snprintf(k, sizeof k, "%s", key);
        ASSERT_EQ(dbi_read(w.get(), DBI_EQUAL, k, 1, 1, buf, 40), 0);
        if (!to) {
            ASSERT_EQ(dbi_erase(w.get(), 0), 0);
            return;
        }
        std::snprintf(buf + 20, 20, "%s", to);
        ASSERT_EQ(dbi_rewrt(w.get(), buf, 40, 0), 0);
    };
    const std::string missing = "status " + std::to_string(MISSING);
    for (int pass = 0; pass < 2; ++pass) {
        begin();
        EXPECT_EQ(data("K"), "first");
        EXPECT_EQ(data("K"), "first");
        ASSERT_EQ(dbi_commitx(), 0);
    }
    begin();
    EXPECT_EQ(data("K"), "first");
    change("K", "second");
    EXPECT_EQ(data("K"), "second") << "changed through another handle";
    ASSERT_EQ(dbi_abortx(), 0);
    begin();
    EXPECT_EQ(data("K"), "first") << "the change taken back";
    ASSERT_EQ(dbi_commitx(), 0);
    ASSERT_EQ(other.ask("lock K"), "0 first");
    ASSERT_EQ(other.ask("rewrite third"), "0");
    ASSERT_EQ(other.ask("unlock"), "0");
    begin();
    EXPECT_EQ(data("K"), "third") << "another process committed";
    EXPECT_EQ(data("M"), missing);
    ASSERT_EQ(dbi_commitx(), 0);
    begin();
    EXPECT_EQ(data("M"), missing);
    ASSERT_EQ(dbi_commitx(), 0);
    ASSERT_EQ(other.ask("write M m"), "0");
    begin();
    EXPECT_EQ(data("M"), "") << "written by another process";
    change("K", nullptr);
    EXPECT_EQ(data("K"), missing) << "erased through another handle";
    ASSERT_EQ(dbi_commitx(), 0);
    EXPECT_EQ(data("K"), missing);
}

TEST_P(Txn, OnlyTheOutermostCommitCommits) {
    dbi_beginx();
    put("tx.t", "A", "x");
    dbi_beginx();
    put("tx.t", "B", "x");
    ASSERT_EQ(dbi_commitx(), 0);  // joins the outer one
    ASSERT_EQ(dbi_abortx(), 0);
    EXPECT_EQ(count("tx.t"), 0);
}

TEST_P(Txn, AnInnerAbortAbortsTheWhole) {
    dbi_beginx();
    put("tx.t", "A", "x");
    dbi_beginx();
    put("tx.t", "B", "x");
    ASSERT_EQ(dbi_abortx(), 0);
    EXPECT_EQ(put("tx.t", "C", "x"), DBI_ERROR);  // the transaction is lost
    EXPECT_EQ(dbi_commitx(), DBI_ERROR);
    EXPECT_EQ(dbi_intrans(), 0);
    EXPECT_EQ(count("tx.t"), 0);
    EXPECT_EQ(put("tx.t", "D", "x"), 0);  // afterwards writes work again
}

// Work kept for the end of a transaction runs once its outermost commit
// has committed, and never for a transaction that was aborted; outside a
// transaction it runs at once.
TEST_P(Txn, WorkAfterTheCommitRunsOnlyForKeptChanges) {
    std::string done;
    dbi_after_commit([&] { done += "now "; });
    EXPECT_EQ(done, "now ");
    dbi_beginx();
    put("tx.t", "A", "x");
    dbi_beginx();
    dbi_after_commit([&] { done += "inner "; });
    ASSERT_EQ(dbi_commitx(), 0);
    EXPECT_EQ(done, "now ");  // the inner commit only joins the outer one
    ASSERT_EQ(dbi_commitx(), 0);
    EXPECT_EQ(done, "now inner ");
    dbi_beginx();
    put("tx.t", "B", "x");
    dbi_beginx();
    dbi_after_commit([&] { done += "lost "; });
    ASSERT_EQ(dbi_abortx(), 0);
    EXPECT_EQ(dbi_commitx(), DBI_ERROR);
    dbi_beginx();
    dbi_after_commit([&] { done += "aborted "; });
    dbi_abortx();
    EXPECT_EQ(done, "now inner ");
    EXPECT_EQ(count("tx.t"), 1);
}

// Work for the end of the transactions runs once no transaction is open,
// told whether the outermost one committed, in the order it came. Each
// script writes "|" where it expects nothing to have run yet after it.
TEST_P(Txn, WorkAfterTheEndRunsOnceTheOutermostTransactionHasEnded) {
    make_table("work/num.t");  // a store of its own for the discrete writes
    std::string told;
    const auto tell = [&told](const char* name) {
        return [&told, name](bool committed) { told += std::string(name) + (committed ? "+ " : "- "); };
    };
    struct end_case {
        const char* name;
        std::function<void()> script;
        const char* told;
    };
    const std::vector<end_case> cases = {
        {"outside a transaction it runs at once", [&] {
             dbi_after_end(tell("A"));
             told += "| ";
         }, "A+ | "},
        {"a nested commit then the outer commit", [&] {
             dbi_beginx();
             put("tx.t", "A", "x");
             dbi_beginx();
             dbi_after_end(tell("A"));
             EXPECT_EQ(dbi_commitx(), 0);
             told += "| ";
             dbi_after_end(tell("B"));
             EXPECT_EQ(dbi_commitx(), 0);
         }, "| A+ B+ "},
        {"a nested commit then the outer abort", [&] {
             dbi_beginx();
             put("tx.t", "A", "x");
             dbi_beginx();
             dbi_after_end(tell("A"));
             EXPECT_EQ(dbi_commitx(), 0);
             told += "| ";
             dbi_abortx();
         }, "| A- "},
        {"a nested abort: the outer commit fails", [&] {
             dbi_beginx();
             put("tx.t", "A", "x");
             dbi_after_end(tell("A"));
             dbi_beginx();
             dbi_after_end(tell("B"));
             dbi_abortx();
             told += "| ";
             EXPECT_EQ(dbi_commitx(), DBI_ERROR);
             EXPECT_EQ(errcode, DBI_ERROR);  // kept across the work
         }, "| A- B- "},
        {"work added while work runs", [&] {
             dbi_beginx();
             put("tx.t", "A", "x");
             dbi_after_end([&](bool committed) {
                 told += committed ? "A+ " : "A- ";
                 dbi_after_end(tell("B"));  // no transaction is open: at once
                 dbi_beginx();
                 put("tx.t", "C", "x");
                 dbi_after_end(tell("C"));
                 told += "| ";
                 dbi_commitx();
             });
             dbi_after_end(tell("D"));
             dbi_commitx();
         }, "A+ B+ | C+ D+ "},
        {"a discrete transaction inside: the ordinary one decides", [&] {
             dbi_beginx();
             put("tx.t", "A", "x");
             dbi_discrete_beginx();
             put("work/num.t", "N1", "x");
             dbi_after_end(tell("A"));
             EXPECT_EQ(dbi_discrete_commitx(), 0);
             told += "| ";
             dbi_abortx();
         }, "| A- "},
        {"a discrete transaction alone", [&] {
             dbi_discrete_beginx();
             put("work/num.t", "N2", "x");
             dbi_after_end(tell("A"));
             told += "| ";
             EXPECT_EQ(dbi_discrete_commitx(), 0);
         }, "| A+ "},
        {"an ordinary transaction inside a discrete one waits for both", [&] {
             dbi_discrete_beginx();
             dbi_beginx();
             dbi_after_end(tell("A"));
             dbi_abortx();
             told += "| ";
             dbi_discrete_commitx();
         }, "| A- "},
    };
    for (const end_case& c : cases) {
        told.clear();
        c.script();
        EXPECT_EQ(told, c.told) << c.name;
        EXPECT_EQ(dbi_intrans(), 0) << c.name;
    }
    EXPECT_EQ(count("work/num.t"), 2);  // discrete writes stand whatever the outer did
}

// The work does not disturb the status its end gave.
TEST_P(Txn, WorkAfterTheEndKeepsTheStatus) {
    dbi_beginx();
    dbi_after_end([](bool) { errcode = -77; });
    EXPECT_EQ(dbi_commitx(), 0);
    EXPECT_EQ(errcode, 0);
    errcode = 5;
    dbi_after_end([](bool) { errcode = -77; });
    EXPECT_EQ(errcode, 5);
}

// The work of a first-write scope runs once in each ordinary transaction
// that writes, before the transaction holds any store: another process
// writes while the work waits. Writes outside a transaction, those of a
// discrete transaction alone and the later writes of a transaction run
// none; a transaction that wrote before the scope began runs none.
TEST_P(Txn, WorkBeforeTheFirstWriteRunsWithNothingHeld) {
    make_table("work/num.t");
    helper_process other;
    ASSERT_EQ(other.ask("open tx.t"), "0");
    std::string ran;
    int n = 0;
    const auto work = [&] {
        ran += dbi_idle_holds_writes() ? "held " : "free ";
        // Another clerk's write goes through while this one waits here.
        EXPECT_EQ(other.ask("write O" + std::to_string(++n) + " x"), "0");
        return 0;
    };
    dbi_beginx();
    put("tx.t", "W", "x");  // written before the scope began
    {
        const dbi_first_write_scope scope(work, [] {});
        put("tx.t", "X", "x");
        EXPECT_EQ(ran, "");
        ASSERT_EQ(dbi_commitx(), 0);

        put("tx.t", "A", "x");  // outside a transaction
        dbi_discrete_beginx();
        put("work/num.t", "N1", "x");
        ASSERT_EQ(dbi_discrete_commitx(), 0);
        EXPECT_EQ(ran, "");

        dbi_beginx();
        EXPECT_EQ(ran, "");  // a begin is no write
        put("tx.t", "B", "x");
        put("tx.t", "C", "x");
        dbi_discrete_beginx();
        put("work/num.t", "N2", "x");  // joins the ordinary transaction
        dbi_discrete_commitx();
        ASSERT_EQ(dbi_commitx(), 0);
        EXPECT_EQ(ran, "free ");
        dbi_beginx();
        put("tx.t", "D", "x");
        ASSERT_EQ(dbi_commitx(), 0);
        EXPECT_EQ(ran, "free free ");
    }
    dbi_beginx();
    put("tx.t", "E", "x");  // the scope has ended
    ASSERT_EQ(dbi_commitx(), 0);
    EXPECT_EQ(ran, "free free ");
    EXPECT_EQ(count("tx.t"), 9);
}

// Work that fails fails the write it came before, with its status and
// nothing written; the next write of the transaction runs it again, and
// one that succeeds writes.
TEST_P(Txn, WorkBeforeTheFirstWriteThatFailsFailsTheWrite) {
    int answer = LOCKED;
    int runs = 0;
    const dbi_first_write_scope scope(
        [&] {
            ++runs;
            errcode = -55;
            return answer;
        },
        [] {});
    dbi_beginx();
    EXPECT_EQ(put("tx.t", "A", "x"), LOCKED);
    EXPECT_EQ(dbi_idle_holds_writes(), false);
    answer = 0;
    EXPECT_EQ(put("tx.t", "B", "x"), 0);
    EXPECT_EQ(put("tx.t", "C", "x"), 0);
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(dbi_commitx(), 0);
    EXPECT_EQ(count("tx.t"), 2);
}

// A first write the store refuses gives back what the work took: here
// the work holds a row, and the writer holding the store's turn waits for
// that row, so the write gives way. The row goes back with it, the other
// writer takes it at once and ends; the next write takes the row again.
TEST_P(Txn, AFirstWriteThatGivesWayGivesBackWhatTheWorkTook) {
    if (on_pg()) GTEST_SKIP() << "the runtime's own store has one writer at a time";
    put("tx.t", "K", "x");
    const dbi_handle held(dbi_open("tx.t", 1, 0, 1));
    char row[40] = {};
    const auto hold = [&] {
        char key[16] = "K";
        return dbi_read(held.get(), DBI_EQUAL, key, 1, 1, row, sizeof row);
    };
    ASSERT_EQ(hold(), 0);
    int given_back = 0;
    const dbi_first_write_scope scope(hold, [&] {
        ++given_back;
        dbi_unlock(held.get(), 0);
    });
    helper_process other;
    ASSERT_EQ(other.ask("open tx.t"), "0");
    ASSERT_EQ(other.ask("begin"), "0");
    ASSERT_EQ(other.ask("write W x"), "0");  // the other holds the store's turn
    other.send("wait K 5000");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // it waits for the row
    dbi_beginx();
    EXPECT_EQ(put("tx.t", "A", "x"), LOCKED);
    EXPECT_EQ(given_back, 1);
    EXPECT_EQ(other.answer().substr(0, 2), "0 ");  // the row passed to it at once
    EXPECT_EQ(put("tx.t", "B", "x"), LOCKED);       // the other holds it now
    ASSERT_EQ(other.ask("unlock"), "0");
    ASSERT_EQ(other.ask("commit"), "0");
    EXPECT_EQ(put("tx.t", "C", "x"), 0);
    ASSERT_EQ(dbi_commitx(), 0);
    EXPECT_EQ(count("tx.t"), 3);  // K, W and C
}

// A fatal end with a transaction open aborts it and tells nothing of what
// waited for its end, even where a finish handler of the program ends the
// transaction before the runtime does: the program is going away. An
// abort tells it.
TEST_P(Txn, AFatalEndTellsNothingThatWaitedForTheEnd) {
    const std::string told = root + "/told.txt";
    const auto read_told = [&told] {
        std::string text;
        if (FILE* f = std::fopen(told.c_str(), "r")) {
            for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
            std::fclose(f);
        }
        return text;
    };
    struct fatal_case {
        const char* first;  // before the transaction
        const char* end;
        const char* told;
    };
    const fatal_case cases[] = {
        {"sleep 0", "abort", "aborted\n"},
        {"sleep 0", "fatal", ""},
        {"finishabort", "fatal", ""},
    };
    for (const fatal_case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + ", " + c.end);
        std::remove(told.c_str());
        helper_process other;
        for (const std::string& command : {std::string(c.first), std::string("open tx.t"), std::string("begin"),
                                           std::string("write F1 k"), "tellend " + told, std::string(c.end)})
            other.send(command);
        EXPECT_EQ(other.end_signal(), 0);
        EXPECT_EQ(read_told(), c.told);
        EXPECT_EQ(count("tx.t"), 0);
    }
}

TEST_P(Txn, ATableMadeInsideAnAbortedTransactionIsGone) {
    dbi_beginx();
    put("tx.t", "A", "x");  // the store is now held by the transaction
    ASSERT_EQ(dbi_create("inner.t", 0, 40, -1, 1, {{0, 10}}), 0);
    ASSERT_EQ(put("inner.t", "A", "x"), 0);
    dbi_abortx();
    EXPECT_EQ(dbi_open("inner.t", 0, 0, 0), DBI_ERROR);
    ASSERT_EQ(dbi_create("inner.t", 0, 40, -1, 1, {{0, 10}}), 0);
    EXPECT_EQ(count("inner.t"), 0);
}

TEST_P(Txn, TheGuardAbortsUnlessCommitted) {
    {
        dbi_transaction t;
        put("tx.t", "A", "x");
    }
    EXPECT_EQ(count("tx.t"), 0);
    {
        dbi_transaction t;
        put("tx.t", "A", "x");
        EXPECT_EQ(t.commit(), 0);
    }
    EXPECT_EQ(count("tx.t"), 1);
}

TEST_P(Txn, ADiscreteTransactionCommitsWhateverTheOuterDoes) {
    make_table("work/num.t");  // another store: the outer one has not taken it
    dbi_beginx();
    put("tx.t", "A", "x");
    ASSERT_EQ(dbi_discrete_beginx(), 0);
    put("work/num.t", "N1", "x");
    ASSERT_EQ(dbi_discrete_commitx(), 0);
    dbi_abortx();
    EXPECT_EQ(count("tx.t"), 0);
    EXPECT_EQ(count("work/num.t"), 1);
}

TEST_P(Txn, ADiscreteTransactionWithoutAnOuterOneCommitsAtItsEnd) {
    helper_process other;
    dbi_discrete_beginx();
    put("tx.t", "A", "x");
    EXPECT_EQ(other.ask("count tx.t"), "0");
    dbi_discrete_commitx();
    EXPECT_EQ(other.ask("count tx.t"), "1");
}

TEST_P(Txn, EndsWithoutATransactionAreErrors) {
    EXPECT_EQ(dbi_commitx(), DBI_ERROR);
    EXPECT_EQ(dbi_abortx(), DBI_ERROR);
    EXPECT_EQ(dbi_discrete_commitx(), DBI_ERROR);
    dbi_beginx();
    EXPECT_EQ(dbi_checkx("no transaction"), 0);
    dbi_commitx();
    EXPECT_DEATH(dbi_checkx("no transaction"), "no transaction");
}

// The data of row k1 of the table ("-" when it is not there).
std::string data_of(const char* table, const char* k1) {
    const int h = dbi_open(table, 0, 0, 0);
    char key[16] = {};
    std::snprintf(key, sizeof key, "%s", k1);
    char row[40] = {};
    const int st = h < 0 ? h : dbi_read(h, DBI_EQUAL, key, 1, 0, row, sizeof row);
    if (h >= 0) dbi_close(h, 0);
    return st < 0 ? "-" : std::string(row + 20, strnlen(row + 20, 20));
}

// The crash setting: a process given VESTRA_CRASH_AT=k is killed at its
// k-th commit point, just before it reaches the store (k) or just after it
// (k+). The points of the script: a write outside a transaction, a
// transaction's commit (an empty one is none), a rewrite outside one, a
// discrete transaction's commit.
TEST_P(Txn, TheCrashSettingKillsAtTheCommitPointItNames) {
    const std::vector<std::string> script = {"open tx.t",     "write A1 k", "begin",   "commit",
                                             "begin",         "write B1 k", "write B2 k", "commit",
                                             "lock A1",       "rewrite changed", "dbegin", "write D1 k",
                                             "dcommit"};
    // Whether point p (1 to 4) is on file.
    const auto done = [](int p) {
        switch (p) {
            case 1: return data_of("tx.t", "A1") != "-";
            case 2: {
                const bool b1 = data_of("tx.t", "B1") != "-", b2 = data_of("tx.t", "B2") != "-";
                EXPECT_EQ(b1, b2) << "half a transaction";
                return b1;
            }
            case 3: return data_of("tx.t", "A1") == "changed";
            default: return data_of("tx.t", "D1") != "-";
        }
    };
    for (int k = 1; k <= 5; ++k) {
        for (const bool after : {false, true}) {
            const std::string at = std::to_string(k) + (after ? "+" : "");
            ASSERT_EQ(dbi_drop("tx.t", 1, 0), 0);
            setenv("VESTRA_CRASH_AT", at.c_str(), 1);
            helper_process other;
            unsetenv("VESTRA_CRASH_AT");
            for (const std::string& command : script) other.send(command);
            EXPECT_EQ(other.end_signal(), k <= 4 ? SIGKILL : 0) << "VESTRA_CRASH_AT=" << at;
            for (int p = 1; p <= 4; ++p)
                EXPECT_EQ(done(p), p < k || (p == k && after)) << "point " << p << ", VESTRA_CRASH_AT=" << at;
        }
    }
}

// A transaction of many pages (more than the store's file layer hands to
// the system in one write) is whole on file once its commit returns: the
// process that wrote it, another process and a plain connection to the
// file see all of it. Killed just before its commit, it leaves nothing;
// just after, all of it.
TEST_P(Txn, ATransactionOfManyPagesIsOnFileWholeOrNotAtAll) {
    constexpr int rows = 5000;
    const auto key = [](int i) { return "K" + std::to_string(i); };
    ASSERT_EQ(dbi_beginx(), 0);
    for (int i = 0; i < rows; ++i) ASSERT_EQ(put("tx.t", key(i).c_str(), "x", "many"), 0) << dbi_errmsg();
    ASSERT_EQ(dbi_commitx(), 0) << dbi_errmsg();
    EXPECT_EQ(count("tx.t"), rows);
    {
        helper_process other;
        EXPECT_EQ(other.ask("count tx.t"), std::to_string(rows));
    }
    if (!on_pg()) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2((root + "/co1/vestra.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok");
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
    for (const bool after : {false, true}) {
        ASSERT_EQ(dbi_drop("tx.t", 1, 0), 0);
        setenv("VESTRA_CRASH_AT", after ? "1+" : "1", 1);
        helper_process other;
        unsetenv("VESTRA_CRASH_AT");
        other.send("open tx.t");
        other.send("begin");
        for (int i = 0; i < rows; ++i) other.send("write " + key(i) + " k");
        other.send("commit");
        EXPECT_EQ(other.end_signal(), SIGKILL);
        EXPECT_EQ(count("tx.t"), after ? rows : 0) << (after ? "killed after the commit" : "killed before it");
        EXPECT_EQ(data_of("tx.t", key(rows - 1).c_str()) != "-", after);
    }
}

// A setting that names no commit point is ignored, with a message.
TEST_P(Txn, ACrashSettingThatIsNoPointIsIgnored) {
    for (const char* bad : {"0", "x", "+2", "2++", "-1", "3 "}) {
        ASSERT_EQ(dbi_drop("tx.t", 1, 0), 0);
        setenv("VESTRA_CRASH_AT", bad, 1);
        helper_process other;
        unsetenv("VESTRA_CRASH_AT");
        EXPECT_EQ(other.ask("open tx.t"), "0");
        EXPECT_EQ(other.ask("write A1 k"), "0") << bad;
        EXPECT_EQ(other.end_signal(), 0) << bad;
        EXPECT_EQ(count("tx.t"), 1) << bad;
    }
}

DB_ON_BOTH_BACKENDS(Txn);

}  // namespace
