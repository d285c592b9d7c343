// The SQL back end on PostgreSQL: rows as columns a person can query, the
// SQL calls with values that carry quotes, refused texts, locks of
// set-wise changes, and records that come back byte for byte.
//
// The tests run against a data home of their own: the real one plus the
// definition of sqltest.m, a table with a column of every kind.
#include <libpq-fe.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/db/db_test_fixture.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_conn.h"
#include "platform/db/pg_rows.h"
#include "platform/db/pg_store.h"
#include "platform/db/table_defs.h"

namespace {

// Checks the SQL calls on a table whose rows are known beforehand, comparing what the runtime
// reports with what PostgreSQL holds. A global environment first builds a temporary data home that
// holds the two definitions below. Every SqlCalls test then starts by writing A1, A2, B1 and B2
// through the handle h. Results are read back through that handle, through a plain libpq session
// on the same schema, or from a helper process with locks of its own. The offsets in the
// definition, the layout of test_row and the four rows must change together, since the expected
// values are worked out from them.
constexpr const char* test_table = R"(
table sqltest.m sql_test 120 -
  title Rows of the SQL back end's tests
  col code      text 0 10
  col name      text 10 20
  col flag      yesno 30 1
  col kind      text 31 3 full
  col qty       double 40 8
  col amount    money 48 8
  col pieces    int 56 4
  col small_no  short 60 2
  col due_date  date 64 4
  col secs      seconds 68 4
  col note      text 80 40
  key 1 unique code
  key 2 dups kind name
end

table sqlwide.m sql_wide 300 -
  title A record whose SQL row is narrower
  col ref       text 0 11
  col status    text 11 2
  col tail      text 200 100
  key 1 unique ref
  sqlrow 120 98
end
)";

// The data home of these tests: the real one's files, and sqltest.tbl.
class TestHome : public ::testing::Environment {
public:
    // The entries are linked one by one and tables is made as a real directory: with a single link
    // to tables, the extra definition would be written into the real data home.
    void SetUp() override {
        namespace fs = std::filesystem;
        // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/vestra-sql-home-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home_ = tmpl;
        // Taken before VESTRA_HOME is changed below, so that the links point to the real home and
        // not to the new one.
        const fs::path real = fs::path(vestra_home()) / "data";
        fs::create_directories(home_ / "data" / "tables");
        for (const auto& e : fs::directory_iterator(real)) {
            if (e.path().filename() != "tables") fs::create_symlink(e.path(), home_ / "data" / e.path().filename());
        }
        for (const auto& e : fs::directory_iterator(real / "tables"))
            fs::create_symlink(e.path(), home_ / "data" / "tables" / e.path().filename());
        // The temporary stream is closed at the end of this statement, so the definition is
        // complete on disk before the environment names the new home.
        std::ofstream(home_ / "data" / "tables" / "zz_sqltest.tbl") << test_table;
        setenv("VESTRA_HOME", home_.c_str(), 1);
    }
    // remove_all deletes symbolic links without following them, so the real data files stay. With
    // the error_code it reports a failed removal there and does not throw.
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }

private:
    std::filesystem::path home_;
};
// GoogleTest takes ownership of the environment and deletes it itself. The variable exists so that
// the registration runs during static initialisation, before the tests start.
const auto* test_home = ::testing::AddGlobalTestEnvironment(new TestHome);

// The record of sqltest.m, with gaps that no column describes.
struct test_row {
    char code[10];
    char name[20];
    char flag;
    char kind[3];
    // Bytes 34 to 39: kind ends at 34 and qty starts at 40. Named gaps, unlike compiler padding,
    // can be filled and compared as part of the record.
    char gap1[6];
    double qty;
    double amount;
    int32_t pieces;
    int16_t small_no;
    char gap2[2];
    int32_t due_date;
    int32_t secs;
    char gap3[8];
    char note[40];
};
// The record passes to the runtime as raw bytes, so a layout that drifts from the offsets of the
// definition has to stop the build.
static_assert(sizeof(test_row) == 120);
static_assert(offsetof(test_row, qty) == 40 && offsetof(test_row, small_no) == 60 &&
              offsetof(test_row, due_date) == 64 && offsetof(test_row, note) == 80);

// The record starts as all zero bytes, gaps included, so that it can be compared whole. Code and
// name are cut to 9 and 19 characters to leave room for their NUL.
test_row make_row(const char* code, const char* kind, const char* name, double qty) {
    test_row r{};
    std::snprintf(r.code, sizeof r.code, "%s", code);
    // Kind is padded with blanks and has no NUL: "X" is stored as X and two blanks. Read it with
    // its length of 3, not as a C string.
    std::memset(r.kind, ' ', sizeof r.kind);
    std::memcpy(r.kind, kind, std::min(std::strlen(kind), sizeof r.kind));
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.flag = 'Y';
    r.qty = qty;
    return r;
}

class SqlCalls : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be asked for
        // here before the table is opened.
        if (IsSkipped()) return;
        h = dbi_open("sqltest.m", 1, 0, 1);
        ASSERT_GE(h, 0) << dbi_errmsg();
        // Three of the names differ by their quotes and what follows them, so a quote lost or
        // doubled on the way selects the wrong row or none. The quantities add up to 3.75 for STK
        // and 12 for SRV.
        for (const auto& r : {make_row("A1", "STK", "O'Neil", 1.5), make_row("A2", "STK", "ONeil", 2.25),
                              make_row("B1", "SRV", "O'Neil's", 4), make_row("B2", "SRV", "Other", 8)})
            ASSERT_EQ(dbi_write(h, &r, sizeof r, 0), 0);
    }

    // The codes of the rows that the handle reads from its start.
    std::string codes(int handle) {
        std::string out;
        char key[64] = "";
        test_row r{};
        // This read just places the handle before the first code. No row has an empty code, so its
        // status is not looked at, and the loop then steps forward in key order.
        dbi_read(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
        while (dbi_read(handle, DBI_NEXT, key, 1, 0, &r, sizeof r) == 0) out += std::string(r.code) + " ";
        return out;
    }

    // A condition "column = 'value'" with the value quoted by the runtime.
    static std::string equals(const char* column, const char* value) {
        char quoted[64];
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns a string. For name and O'Neil the result is name = 'O''Neil'.
        EXPECT_EQ(DBStringToSQL(quoted, sizeof quoted, value, -1), 0);
        return std::string(column) + " = '" + quoted + "'";
    }

    // A session of the test's own on the company's schema.
    PGconn* plain_sql() {
        // The word after "schema" is the name wanted; after any other word the rest of the line is
        // dropped. The caller owns the connection and ends it with PQfinish.
        std::ifstream in(root + "/co1/vestra.pg");
        std::string word, schema, line;
        while (in >> word) {
            if (word == "schema") in >> schema;
            else std::getline(in, line);
        }
        PGconn* c = PQconnectdb(env_text("VESTRA_PG").c_str());
        EXPECT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
        // The quotes keep the schema's name exactly as written, and the search path lets the tests
        // name tables without a schema.
        PQclear(PQexec(c, ("SET search_path = \"" + schema + "\"").c_str()));
        return c;
    }
    static std::string one_value(PGconn* c, const std::string& sql) {
        PGresult* r = PQexec(c, sql.c_str());
        // A failed statement or an empty result gives the server's message in parentheses, so that
        // a comparison that fails shows the reason. An SQL null comes back as an empty string.
        std::string v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0)
                                                                                : std::string("(") + PQresultErrorMessage(r) + ")";
        PQclear(r);
        return v;
    }

    int h = -1;
};

TEST_P(SqlCalls, TheCompanyAndItsTablesAreOnTheSqlBackEnd) {
    // An arbitrary value that a call setting the status would overwrite.
    errcode = 17;
    EXPECT_EQ(Ansisql(), 1);
    EXPECT_EQ(DBIsTablefd(h), 1);
    EXPECT_EQ(errcode, 17);  // questions leave the status alone
    EXPECT_EQ(DBIsTablefd(99), 0);
    const std::string name = DBTableNamefd(h);
    EXPECT_NE(name.find("\"sqltestm\""), std::string::npos) << name;
    // The name serves in a condition.
    ASSERT_EQ(DBFilter(h, ("code in (select code from " + name + " where qty > 3)").c_str()), 0) << dbi_errmsg();
    // Of the quantities 1.5, 2.25, 4 and 8, the last two are above 3.
    EXPECT_EQ(codes(h), "B1 B2 ");
    const int stmt = DBAllocStmt();
    EXPECT_GE(stmt, 0);
    EXPECT_EQ(DBFreeResults(stmt), 0);
    // The first call gave the statement back, so its number is no longer valid.
    EXPECT_EQ(DBFreeResults(stmt), DBI_ERROR);
}

TEST_P(SqlCalls, APersonSeesTheColumnsAndWhatTheyChangeIsRead) {
    PGconn* c = plain_sql();
    // The column is 20 wide and padded with blanks: the 8 characters of the name are followed by
    // 12.
    EXPECT_EQ(one_value(c, "SELECT name FROM sqltestm WHERE code = 'B1'"), "O'Neil's            ");
    EXPECT_EQ(one_value(c, "SELECT sum(qty) FROM sqltestm WHERE kind = 'STK'"), "3.75");
    EXPECT_EQ(one_value(c, "SELECT data_type FROM information_schema.columns WHERE table_name = 'sqltestm'"
                           " AND column_name = 'due_date' AND table_schema = current_schema()"),
              "date");
    EXPECT_EQ(one_value(c, "SELECT count(*) FROM pg_indexes WHERE tablename = 'sqltestm' AND schemaname = current_schema()"), "3");
    EXPECT_EQ(one_value(c, "SELECT key_value FROM sysdirm WHERE key_name = 'BASECURR'"),
              "GBP                             ");
    // A change made with plain SQL is what the runtime reads.
    PQclear(PQexec(c, "UPDATE sqltestm SET qty = 9.5, note = 'by hand', due_date = '2024-03-01' WHERE code = 'A2'"));
    PQfinish(c);
    char key[64] = "A2";
    test_row r{};
    // The statement above changed columns and nothing else, so these values show that a read takes
    // the record from the columns, while the untouched name stays as it was.
    ASSERT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 0, &r, sizeof r), 0);
    EXPECT_EQ(r.qty, 9.5);
    EXPECT_STREQ(r.note, "by hand");
    EXPECT_EQ(r.due_date, daynum(2024, 3, 1));
    EXPECT_STREQ(r.name, "ONeil");
}

TEST_P(SqlCalls, AQuotedValueSelectsExactlyItsRows) {
    ASSERT_EQ(DBFilter(h, equals("name", "O'Neil").c_str()), 0) << dbi_errmsg();
    EXPECT_EQ(codes(h), "A1 ");
    ASSERT_EQ(DBFilter(h, equals("name", "O'Neil's").c_str()), 0);
    EXPECT_EQ(codes(h), "B1 ");
    double sum = -1;
    // The filter set above still admits B1 alone, yet the sum finds A1 and the delete below
    // removes it: the set-wise calls go by their own condition, not by the handle's filter.
    ASSERT_EQ(DBSumCol(h, "qty", equals("name", "O'Neil").c_str(), &sum), 0);
    EXPECT_EQ(sum, 1.5);
    ASSERT_EQ(DBUpdate(h, 0, "qty = qty + 0.5", equals("name", "O'Neil's").c_str()), 0) << dbi_errmsg();
    EXPECT_EQ(DBRowCount(), 1);
    ASSERT_EQ(DBUpdate(h, 0, "qty = qty + 0.5", equals("name", "Nobody").c_str()), 0);
    EXPECT_EQ(DBRowCount(), 0);  // meeting no row is not an error status: the caller asks
    ASSERT_EQ(DBDelete(h, equals("name", "O'Neil").c_str()), 0);
    EXPECT_EQ(DBRowCount(), 1);
    // Without this the handle would still list B1 alone.
    dbi_clrfltr(h);
    EXPECT_EQ(codes(h), "A2 B1 B2 ");
    ASSERT_EQ(DBSumCol(h, "QTY ", "", &sum), 0);  // every row; the name as the dictionary gives it
    // A1 is deleted and B1 went from 4 to 4.5, which makes 14.75.
    EXPECT_EQ(sum, 2.25 + 4.5 + 8);
}

TEST_P(SqlCalls, AFilterHoldsForEveryReadUntilCleared) {
    ASSERT_EQ(DBFilter(h, "kind = 'SRV'"), 0);
    char key[64] = "A1";
    test_row r{};
    // A1 exists, but its kind is STK, so under the filter an exact read misses it.
    EXPECT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 0, &r, sizeof r), MISSING);
    std::strcpy(key, "");
    ASSERT_EQ(dbi_read(h, DBI_LAST, key, 1, 0, &r, sizeof r), 0);
    EXPECT_STREQ(r.code, "B2");
    // Key 2 orders by kind and then name, so within SRV the name O'Neil's puts B1 before Other,
    // which is B2.
    ASSERT_EQ(dbi_read(h, DBI_FIRST, key, 2, 1, &r, sizeof r), 0);  // by key 2, with lock
    EXPECT_STREQ(r.code, "B1");
    r.qty = 40;
    ASSERT_EQ(dbi_rewrt(h, &r, sizeof r, 1), 0);  // a filtered handle writes as any
    ASSERT_EQ(DBFilter(h, "qty >= 8"), 0);          // replaces the first
    // B1 meets this condition because it was rewritten from 4 to 40 just before.
    EXPECT_EQ(codes(h), "B1 B2 ");
    ASSERT_EQ(dbi_clrfltr(h), 0);
    EXPECT_EQ(codes(h), "A1 A2 B1 B2 ");
}

TEST_P(SqlCalls, ARefusedTextIsAStatusAndTheTransactionGoesOn) {
    const char* bad[] = {
        "code = ",                              // syntax
        "no_column = 1",                        // unknown column
        "qty = 'many'",                         // wrong type
        "code = 'A1'; DELETE FROM sqltestm",   // a second statement
        "code = 'A1' -- the rest",              // a comment
        "code = 'A1' /* the rest */",
        "(code = 'A1'",                         // open parenthesis
        "code = 'A1')",                         // closes what it did not open
        "code = 'A1",                           // open quote
        "code = $$A1$$",                        // dollar quoting
        "name = E'\\'' OR true OR 'x' = '",     // an escaped quote to slip out
    };
    // PostgreSQL refuses further statements in a transaction after an error, until a rollback. C1
    // is written before the refused texts and C2 after them, so finding both after the commit
    // shows that the transaction survived.
    ASSERT_EQ(dbi_beginx(), 0);
    test_row r = make_row("C1", "STK", "new", 1);
    ASSERT_EQ(dbi_write(h, &r, sizeof r, 0), 0);
    for (const char* text : bad) {
        EXPECT_EQ(DBFilter(h, text), MISSING) << text;
        EXPECT_EQ(DBUpdate(h, 0, "qty = 0", text), MISSING) << text;
        EXPECT_EQ(DBDelete(h, text), MISSING) << text;
        // Starts at 1 so that the check below sees the refused call set it to 0.
        double sum = 1;
        EXPECT_EQ(DBSumCol(h, "qty", text, &sum), MISSING) << text;
        EXPECT_EQ(sum, 0);
    }
    // An empty list of assignments is refused, whereas an empty condition stands for every row.
    EXPECT_EQ(DBUpdate(h, 0, "", "code = 'A1'"), MISSING);
    EXPECT_EQ(DBUpdate(h, 0, "qty = qty +", "code = 'A1'"), MISSING);
    EXPECT_EQ(DBSumCol(h, "name", "", nullptr), MISSING);  // not a numeric column
    EXPECT_EQ(DBSumCol(h, "qty); DROP TABLE x; --", "", nullptr), MISSING);
    EXPECT_NE(std::string(dbi_errmsg()), "");
    r = make_row("C2", "STK", "new", 1);
    ASSERT_EQ(dbi_write(h, &r, sizeof r, 0), 0);
    ASSERT_EQ(dbi_commitx(), 0);
    EXPECT_EQ(codes(h), "A1 A2 B1 B2 C1 C2 ");
}

TEST_P(SqlCalls, AnUpdateMovesTheRowsToTheirNewKeys) {
    ASSERT_EQ(DBUpdate(h, 0, "code = 'Z9', kind = 'NEW'", "code = 'A1'"), 0) << dbi_errmsg();
    char key[64] = "A1";
    test_row r{};
    EXPECT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 0, &r, sizeof r), MISSING);
    std::strcpy(key, "Z9");
    ASSERT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 0, &r, sizeof r), 0);
    EXPECT_EQ(std::string(r.kind, 3), "NEW");
    EXPECT_EQ(r.qty, 1.5);
    std::strcpy(key, "NEW");
    // The key holds a kind and no name, so it matches no row exactly. The miss still leaves a
    // position, and the next read returns the first entry after it, NEW with O'Neil.
    ASSERT_EQ(dbi_read(h, DBI_EQUAL, key, 2, 0, &r, sizeof r), MISSING);  // by key 2: kind then name
    ASSERT_EQ(dbi_read(h, DBI_NEXT, key, 2, 0, &r, sizeof r), 0);
    EXPECT_STREQ(r.code, "Z9");
    // A unique key taken: nothing changes.
    EXPECT_EQ(DBUpdate(h, 0, "code = 'B2'", "code = 'B1'"), DUPLICATE);
    EXPECT_EQ(codes(h), "A2 B1 B2 Z9 ");
}

// A set-wise change outside a transaction is a commit point of its own:
// the crash setting kills the process just before it reaches the server,
// or just after.
TEST_P(SqlCalls, ASetWiseChangeOutsideATransactionIsACommitPoint) {
    // The order matters: "1" leaves the SRV rows in place for the second round, and "1+" removes
    // them for good.
    for (const char* at : {"1", "1+"}) {
        // Set before the helper starts, so that it inherits the setting, and removed right after,
        // so that this process and later helpers run without it.
        setenv("VESTRA_CRASH_AT", at, 1);
        helper_process other;
        unsetenv("VESTRA_CRASH_AT");
        ASSERT_EQ(other.ask("open sqltest.m"), "0");
        other.send("delete kind = 'SRV'");
        EXPECT_EQ(other.end_signal(), SIGKILL) << at;
        EXPECT_EQ(codes(h), std::string(at) == "1" ? "A1 A2 B1 B2 " : "A1 A2 ") << at;
    }
}

TEST_P(SqlCalls, SetWiseChangesBelongToTheTransaction) {
    ASSERT_EQ(dbi_beginx(), 0);
    ASSERT_EQ(DBDelete(h, "kind = 'SRV'"), 0);
    helper_process other;
    ASSERT_EQ(other.ask("open sqltest.m"), "0");
    EXPECT_EQ(other.ask("count sqltest.m"), "4");  // not committed
    EXPECT_EQ(other.ask("lock B1"), "-8 ");         // its lock held until the end
    ASSERT_EQ(dbi_abortx(), 0);
    EXPECT_EQ(codes(h), "A1 A2 B1 B2 ");
    EXPECT_EQ(other.ask("lock B1").substr(0, 2), "0 ");
    // The helper has to let go of B1 first, since the update below touches every row and would be
    // refused as locked.
    EXPECT_EQ(other.ask("unlock"), "0");
    ASSERT_EQ(dbi_beginx(), 0);
    ASSERT_EQ(DBUpdate(h, 0, "qty = 0", ""), 0);
    ASSERT_EQ(dbi_commitx(), 0);
    double sum = -1;
    ASSERT_EQ(DBSumCol(h, "qty", "", &sum), 0);
    EXPECT_EQ(sum, 0);
}

TEST_P(SqlCalls, ARowAnotherProcessHoldsIsLocked) {
    helper_process other;
    ASSERT_EQ(other.ask("open sqltest.m"), "0");
    ASSERT_EQ(other.ask("lock B2").substr(0, 2), "0 ");
    // B1 is free and B2 is held, and one held row is enough for the whole call to return LOCKED.
    EXPECT_EQ(DBUpdate(h, 0, "qty = 0", "kind = 'SRV'"), LOCKED);
    EXPECT_EQ(DBDelete(h, "code = 'B2'"), LOCKED);
    EXPECT_EQ(DBDelete(h, "code = 'B1'"), 0);  // its neighbour is free
    double sum = 0;
    ASSERT_EQ(DBSumCol(h, "qty", "code = 'B2'", &sum), 0);  // a sum reads, it does not lock
    EXPECT_EQ(sum, 8);
    EXPECT_EQ(other.ask("unlock"), "0");
    // B1 was deleted above, so the row left to change is B2, now unlocked.
    EXPECT_EQ(DBUpdate(h, 0, "qty = 0", "kind = 'SRV'"), 0);
}

TEST_P(SqlCalls, RecordsComeBackByteForByte) {
    test_row r{};
    // The fill also reaches the gaps, which no column can hold.
    std::memset(&r, 0x5a, sizeof r);  // garbage everywhere, also after the NULs
    std::memcpy(r.code, "R1\0junk", 7);
    // The blanks before the NUL look the same as a column's own padding, so the column alone could
    // not tell how many of them belong to the value.
    std::memcpy(r.name, "trailing   \0\xff\xa3", 15);
    std::memcpy(r.kind, "A\0B", 3);
    r.qty = std::numeric_limits<double>::quiet_NaN();
    r.amount = -0.0;
    r.pieces = -7;
    r.small_no = -32768;
    r.due_date = -5;  // no date
    r.secs = 86399;
    // Seven characters in a single-byte encoding and a NUL. The rest of the field keeps the 0x5a
    // fill.
    std::memcpy(r.note, "\xe9t\xe9 \xa3 5", 8);  // with its NUL
    ASSERT_EQ(dbi_write(h, &r, sizeof r, 0), 0);
    test_row plain = make_row("R2", "X", "plain", 3);
    plain.due_date = daynum(1999, 12, 31);
    ASSERT_EQ(dbi_write(h, &plain, sizeof plain, 0), 0);
    for (const test_row* want : {&r, &plain}) {
        char key[64];
        std::snprintf(key, sizeof key, "%s", want->code);
        test_row got{};
        ASSERT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 0, &got, sizeof got), 0) << key;
        // Compared as bytes because values would mislead: NaN is not equal to itself, and -0.0
        // equals 0.0.
        EXPECT_EQ(std::memcmp(&got, want, sizeof got), 0) << key;
    }
    // The plain record needs no copy beside its columns; the other does.
    PGconn* c = plain_sql();
    EXPECT_EQ(one_value(c, "SELECT vx_row IS NULL FROM sqltestm WHERE code = 'R2'"), "t");
    EXPECT_EQ(one_value(c, "SELECT vx_row IS NULL FROM sqltestm WHERE code = 'R1'"), "f");
    EXPECT_EQ(one_value(c, "SELECT due_date FROM sqltestm WHERE code = 'R2'"), "1999-12-31");
    // The column holds the text converted to UTF-8 and ending at the NUL: 7 characters and 33
    // blanks make the width of 40, and the fill after the NUL does not appear.
    EXPECT_EQ(one_value(c, "SELECT note FROM sqltestm WHERE code = 'R1'"), "\xc3\xa9t\xc3\xa9 \xc2\xa3 5" + std::string(33, ' '));
    PQfinish(c);
}

TEST_P(SqlCalls, ANarrowerSqlRowIsStoredWithItsCommonColumns) {
    const int w = dbi_open("sqlwide.m", 1, 0, 1);
    ASSERT_GE(w, 0) << dbi_errmsg();
    char row[300] = "J1";
    row[11] = 'A';
    EXPECT_EQ(dbi_write(w, row, 300, 0), DBI_ERROR);  // the record layer converts first
    // The first 120 bytes hold ref and status. The column tail starts at byte 200, outside the SQL
    // row, and so is absent from the table's columns checked below.
    ASSERT_EQ(dbi_write(w, row, 120, 0), 0) << dbi_errmsg();
    ASSERT_EQ(DBFilter(w, "status = 'A'"), 0);
    char key[16] = "";
    char back[120];
    ASSERT_EQ(dbi_read(w, DBI_FIRST, key, 1, 0, back, 120), 0);
    EXPECT_STREQ(back, "J1");
    PGconn* c = plain_sql();
    EXPECT_EQ(one_value(c, "SELECT string_agg(column_name::text, ',' ORDER BY ordinal_position) FROM "
                           "information_schema.columns WHERE table_name = 'sqlwidem' AND column_name NOT LIKE 'vx%'"
                           " AND table_schema = current_schema()"),
              "ref,status");
    PQfinish(c);
}

TEST(SqlText, DatesAndBuiltInExpressions) {
    db_sqldate d;
    char out[32];
    struct dmy {
        int day, month, year;
        // Two-digit years are given their century: 24 becomes 2024 and 70 becomes 1970. The
        // refused cases are a leap day in a common year, day 0 and month 13.
        const char* sql;  // null: no such date
    } cases[] = {{1, 3, 24, "DATE '2024-03-01'"}, {31, 12, 70, "DATE '1970-12-31'"}, {29, 2, 2024, "DATE '2024-02-29'"},
                 {29, 2, 2023, nullptr},          {0, 1, 2024, nullptr},            {1, 13, 2024, nullptr}};
    for (const auto& c : cases) {
        const int st = DBDateFromDMY(c.day, c.month, c.year, &d);
        if (!c.sql) {
            EXPECT_EQ(st, DBI_ERROR) << c.day << "/" << c.month << "/" << c.year;
            EXPECT_EQ(d.year, 0);
            continue;
        }
        ASSERT_EQ(st, 0);
        ASSERT_EQ(DBDateToSQL(&d, out, sizeof out), 0);
        EXPECT_STREQ(out, c.sql);
    }
    ASSERT_EQ(DBDateFromLong(daynum(2024, 3, 1), &d), 0);
    // Day, month and two-digit year in one number: 1 * 10000 + 3 * 100 + 24.
    EXPECT_EQ(d.day * 10000 + d.month * 100 + d.year % 100, 10324);
    EXPECT_EQ(DBDateFromLong(0, &d), DBI_ERROR);
    char tiny[8];
    EXPECT_EQ(DBDateToSQL(&d, tiny, sizeof tiny), DBI_ERROR);
    // A refused call leaves an empty string, not a cut one, in a buffer that had no contents of
    // its own.
    EXPECT_STREQ(tiny, "");
    EXPECT_STREQ(DBBuiltInFD(7, "customer", 1, 1), "substr(customer, 1, 1)");
    EXPECT_STREQ(DBBuiltInFD(7, "nominal_code  ", 1, 4), "substr(nominal_code, 1, 4)");
    // Each case breaks one thing: the function number, a character in the column name, an empty
    // name, a start below 1, a length of 0.
    for (const auto& [fn, col, start, len] : {std::tuple{8, "customer", 1, 1}, {7, "a;b", 1, 1}, {7, "", 1, 1},
                                              {7, "customer", 0, 1}, {7, "customer", 1, 0}})
        EXPECT_STREQ(DBBuiltInFD(fn, col, start, len), "") << fn << col << start << len;
}

TEST(SqlText, AConnectionStringNeverHoldsAPassword) {
    struct conninfo {
        const char* text;
        bool ok;
    } cases[] = {{"", true},
                 {"host=/var/run/postgresql dbname=vestra", true},
                 {"postgresql:///vestra?host=/tmp", true},
                 {"host=/tmp password=secret", false},
                 {"postgresql://clerk:secret@db/vestra", false},
                 {"nonsense", false}};
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(pg_connect_check(c.text, why), c.ok) << c.text;
        // The reason may be shown or logged, so it must not repeat the password it refuses.
        EXPECT_EQ(why.find("secret"), std::string::npos) << why;
    }
}

DB_ON_POSTGRES(SqlCalls);

}  // namespace
