// Table access by dictionary name and column values, on the temporary
// company's own tables.
#include "sales/charges/engine_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/dates.h"
#include "platform/db/dictionary.h"
#include "platform/print/runlog.h"
#include "sales/charges/engine_diagnostics.h"

namespace {

using namespace common_test;

// The seed rows read by key in the last test belong to this company.
TempCompanyEnvironment* const company = temp_company();

// A description made by hand: a text, a yes/no, a long, a double and a
// stored date text.
db_description sample_description() {
    // The offsets are set by hand and must agree with the row filled in the first test. The double
    // starts at 12, which is no multiple of eight, so reading it also covers a value that need not
    // be aligned.
    db_description d;
    d.name = "sample";
    d.reclen = 40;
    d.columns = {{"code", DB_TEXT, 0, 6, true, 0},      {"flag", DB_YESNO, 6, 1, false, 0},
                 {"count", DB_LONG, 8, 4, false, 0},    {"amount", DB_DOUBLE, 12, 8, false, 0},
                 {"when", DB_DATETEXT, 20, 9, true, 0}, {"day", DB_DATE, 32, 4, false, 0}};
    return d;
}

TEST(EngineTables, ColumnValuesFollowTheColumnType) {
    const db_description d = sample_description();
    char row[40] = {};
    // Four of the six bytes are filled; the zero after them ends the text before the column's
    // width does.
    std::memcpy(row, "AB12", 4);
    row[6] = 'Y';
    const int32_t count = 42;
    std::memcpy(row + 8, &count, 4);
    const double amount = 12.5;
    std::memcpy(row + 12, &amount, 8);
    std::memcpy(row + 20, "07/03/11", 8);
    const int32_t day = 1234;
    std::memcpy(row + 32, &day, 4);

    CGValue v;
    // Checked apart from the table of cases because this value owns memory and has to be released
    // before v is used again.
    CGColumnValue(&v, &d, "code", row);
    ASSERT_EQ(v.type, 'S');
    EXPECT_STREQ(v.v.s, "AB12");
    CGTokenValueRelease(&v);
    EXPECT_EQ(v.type, 'U');

    const struct {
        const char* column;
        char type;
        double number;  // the number, truth or day expected
    } cases[] = {
        {"flag", 'B', -1},
        {"count", 'N', 42},
        {"amount", 'N', 12.5},
        {"when   ", 'D', static_cast<double>(datchk("07/03/11"))},
        {"day", 'D', 1234},
        {"missing", 'U', 0},
    };
    for (const auto& c : cases) {
        CGColumnValue(&v, &d, c.column, row);
        EXPECT_EQ(v.type, c.type) << c.column;
        // Numbers are held in v.n, truth values and days in v.i, so the type decides which member
        // may be compared. For 'U' the type alone is checked.
        if (c.type == 'N') {
            EXPECT_DOUBLE_EQ(v.v.n, c.number) << c.column;
        }
        if (c.type == 'B' || c.type == 'D') {
            EXPECT_EQ(v.v.i, static_cast<int32_t>(c.number)) << c.column;
        }
    }
    // Without this, a date that datchk could not read would give the same failure value on both
    // sides and the comparison above would still pass.
    EXPECT_GT(datchk("07/03/11"), 0);
    CGColumnValue(&v, &d, "code", nullptr);
    EXPECT_EQ(v.type, 'U') << "no row";
    row[6] = 'N';
    CGColumnValue(&v, &d, "flag", row);
    EXPECT_EQ(v.v.i, 0);
}

TEST(EngineTables, ColumnPlacesAndBuffers) {
    const db_description d = sample_description();
    char row[40] = {};
    EXPECT_EQ(CGColumnAddress(row, "amount  ", &d), row + 12);
    EXPECT_EQ(CGColumnAddress(row, "nothing", &d), nullptr);
    EXPECT_EQ(CGCharColumnLength(&d, "code"), 6);
    EXPECT_EQ(CGCharColumnLength(&d, "count"), 0) << "only character columns have a text length";
    char* text = CGAllocColumnBuffer(&d, "code");
    ASSERT_NE(text, nullptr);
    // The size is -1 when the allocator does not track blocks; otherwise it is the column's 6
    // characters plus the terminator.
    EXPECT_EQ(CGTrackedSize(text) == -1 || CGTrackedSize(text) == 7, true);
    CGFree(text);
    EXPECT_EQ(CGAllocColumnBuffer(&d, "count"), nullptr);
}

// Length 1 cuts "ab" to "a", giving "acde"; -1 takes the whole text; length 4 pads to "ab  "
// before "cd". An operand that is not a text gives -11, whichever side it is on.
TEST(EngineTables, ConcatenationTakesTheGivenLengths) {
    const struct {
        CGValue a, b;
        int la, lb;
        char type;
        const char* text;
        int error;
    } cases[] = {
        {cg_text("ab"), cg_text("cde"), 1, -1, 'S', "acde", 0},
        {cg_text("ab"), cg_text("cde"), -1, -1, 'S', "abcde", 0},
        {cg_text("ab"), cg_text("cde"), 4, 2, 'S', "ab  cd", 0},
        {cg_number(1), cg_text("cde"), 1, -1, 'E', nullptr, -11},
        {cg_text("ab"), cg_bool(-1), 1, -1, 'E', nullptr, -11},
    };
    for (const auto& c : cases) {
        CGValue out;
        CGConcatStrings(&out, c.a, c.b, c.la, c.lb);
        ASSERT_EQ(out.type, c.type);
        if (c.type == 'S') EXPECT_STREQ(out.v.s, c.text);
        else EXPECT_EQ(out.v.i, c.error);
        // Only the result is released. The operands point at literals, which the engine allocator
        // does not own.
        CGTokenValueRelease(&out);
    }
}

TEST(EngineTables, AnUndescribedTableIsReportedAndLeavesNothingBehind) {
    const std::string before = slurp(runlog_path());
    // Compared again after the failed open, to show that no row buffer was left allocated.
    const int blocks = CGTrackedCount();
    // Both pointers start out non-null on purpose, so finding null afterwards proves that the
    // function itself cleared them.
    char* row = reinterpret_cast<char*>(1);
    db_description* d = reinterpret_cast<db_description*>(1);
    EXPECT_EQ(CGOpenTableForRead("no_such_table", &row, &d), -1);
    EXPECT_EQ(row, nullptr);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(CGTrackedCount(), blocks);
    const std::string logged = slurp(runlog_path()).substr(before.size());
    EXPECT_NE(logged.find("no_such_table"), std::string::npos) << logged;
    EXPECT_EQ(CGOpenTable("no_such_table"), -1);
    CGValue v;
    CGReadColumnValue(&v, "no_such_table", "code", "X");
    EXPECT_EQ(v.type, 'E');
    EXPECT_EQ(v.v.i, -1);
}

// Reads one value through the full open-read-close cycle, then does the same steps singly to check
// the position between reads.
TEST(EngineTables, ReadsARowOfADictionaryTableByKey) {
    // A token definition row of the company's own seed rows.
    CGValue v;
    CGReadColumnValue(&v, "cg_token", "kind_name", "SALESQTY");
    ASSERT_EQ(v.type, 'S');
    EXPECT_STREQ(v.v.s, "UNITVAL");
    CGTokenValueRelease(&v);
    CGReadColumnValue(&v, "cg_token", "kind_name", "NOTATOKEN");
    EXPECT_EQ(v.type, 'E') << "a key without a row";

    char* row = nullptr;
    db_description* d = nullptr;
    const int h = CGOpenTableForRead("cg_token", &row, &d);
    ASSERT_GE(h, 0);
    EXPECT_EQ(d->reclen, 42);
    ASSERT_TRUE(CGReadEqual(h, 1, "LINETYPE", row, d));
    EXPECT_STREQ(row, "LINETYPE");
    // Relies on the equal read just before, which placed the handle on LINETYPE. The row that
    // follows must have a greater key.
    ASSERT_TRUE(CGReadNext(h, 1, row, d));
    EXPECT_GT(std::string(row), "LINETYPE");
    // The first part of key 1 lies at offset 0, which is also why the row can be compared as a
    // string above.
    EXPECT_STREQ(CGKeyAddress(row, 1, d), row);
    CGCloseTable(h, d, row);
}

}  // namespace
