// Transactions of one process: nesting, aborts, discrete transactions, and
// what another process sees.
#include "platform/base/globals.h"
#include "platform/db/db_test_fixture.h"
#include "platform/db/dbi.h"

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

DB_ON_BOTH_BACKENDS(Txn);

}  // namespace
