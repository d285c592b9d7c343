// Seed rows: parsed against table definitions, and written into the tables
// of a new company.
#include "platform/db/seed_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/db/db_test_fixture.h"
#include "platform/db/dbi.h"
#include "platform/db/table_defs.h"

namespace {

// The columns leave bytes 14-15 and 22-23 of the 24 uncovered. Only code is marked full, so it
// alone is expected padded with blanks.
const char* const definitions =
    "table seed.m seed_table 24 -\n"
    "  col code text 0 6 full\n"
    "  col name text 6 8\n"
    "  col count long 16 4\n"
    "  col flag text 20 2\n"
    "  key 1 unique code\n"
    "end\n";

TEST(SeedRows, ValuesFillTheColumnsInTheirOrder) {
    table_defs defs;
    table_defs_parse(definitions, "seed.tbl", defs);
    ASSERT_TRUE(defs.errors.empty());
    std::vector<seed_row> rows;
    std::vector<std::string> errors;
    seed_rows_parse("# a comment\n"
                    "row seed.m AB Name 42 Y\n"
                    "row seed.m - - -7 -\n"
                    "row seed.m TOOLONGX x 1 Y\n"
                    "row seed.m AB x many Y\n"
                    "row seed.m AB x 1\n"
                    "row other.m AB\n"
                    "rows seed.m AB x 1 Y\n",
                    "seed.rows", defs, rows, errors);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].file, "seed.m");
    ASSERT_EQ(rows[0].row.size(), 24u);
    EXPECT_EQ(std::string(rows[0].row.data(), 6), "AB    ") << "a full text is blank-padded";
    EXPECT_STREQ(rows[0].row.data() + 6, "Name");
    int32_t n = 0;
    std::memcpy(&n, rows[0].row.data() + 16, 4);
    EXPECT_EQ(n, 42);
    EXPECT_STREQ(rows[0].row.data() + 20, "Y");
    // "-" in a full column gives six blanks, not six zero bytes.
    EXPECT_EQ(std::string(rows[1].row.data(), 6), "      ");
    std::memcpy(&n, rows[1].row.data() + 16, 4);
    EXPECT_EQ(n, -7);
    // Must stop the test on a mismatch, because the loop below indexes the five expected texts by
    // the number of errors.
    ASSERT_EQ(errors.size(), 5u);
    const char* const faults[] = {"seed.rows:4: value \"TOOLONGX\"", "seed.rows:5: column count wants a whole number",
                                  "seed.rows:6: seed.m has 4 columns", "seed.rows:7: no table other.m",
                                  "seed.rows:8: a line must read"};
    // rfind from position 0 finds a match only at the very start, so this compares prefixes and
    // leaves the rest of the wording free.
    for (size_t i = 0; i < errors.size(); ++i)
        EXPECT_EQ(errors[i].rfind(faults[i], 0), 0u) << errors[i];
}

// Parses each file itself instead of calling seed_rows_home, which keeps the faults from its
// caller and only prints them.
TEST(SeedRows, TheDataHomesRowsAreAllValid) {
    // Every row of data/tables/*.rows parses (a fault leaves its row out).
    table_defs defs = table_defs_home();
    std::vector<std::string> files;
    const std::string dir = data_path("tables");
    ASSERT_TRUE(files_ending(dir, ".rows", files));
    for (const std::string& f : files) {
        std::vector<seed_row> rows;
        std::vector<std::string> errors;
        std::ifstream in(dir + "/" + f);
        std::stringstream text;
        text << in.rdbuf();
        seed_rows_parse(text.str(), f, defs, rows, errors);
        // errors.front() is evaluated only when the expectation fails, thus never on an empty
        // list.
        EXPECT_TRUE(errors.empty()) << f << ": " << errors.front();
        EXPECT_FALSE(rows.empty()) << f;
    }
}

using SeedCompany = DbTest;

// Reads through the ordinary calls what the fixture's company holds: one row by its key, with a
// text checked at byte 21, then a count of a second table.
TEST_P(SeedCompany, ANewCompanyStartsWithTheSeedRows) {
    const int h = dbi_open("ce/cgtoken.m", 0, 0, 0);
    ASSERT_GE(h, 0) << dbi_errmsg();
    char key[32] = "SALESQTY";
    char row[42] = {};
    ASSERT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 0, row, sizeof row), 0);
    EXPECT_STREQ(row + 21, "UNITVAL");
    dbi_close(h, 0);
    const int joins = dbi_open("ce/cgejhead.m", 0, 0, 0);
    ASSERT_GE(joins, 0);
    int count = 0;
    while (dbi_read(joins, DBI_NEXT, nullptr, 1, 0, nullptr, 0) >= 0) ++count;  // positional reads hand back keys longer than key
    // A lower bound, so that rows can be added to the data without changing the test.
    EXPECT_GE(count, 5);
    dbi_close(joins, 0);
}

DB_ON_BOTH_BACKENDS(SeedCompany);

}  // namespace
