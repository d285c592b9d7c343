// Wide rows on both back ends: the runtime's own store keeps the native
// record whole, PostgreSQL the narrow row of the first ten entries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/services/services_test_support.h"
#include "records/tables/wide_row_io.h"

namespace {

using bytes = std::vector<char>;

// Byte offsets in the native record. The names end where the amounts begin (100 + 31 * 18 = 658),
// and the last group ends with the record (4127 + 31 * 22 = 4809).
constexpr int NAMES = 100;    // 31 texts of 18
constexpr int AMOUNTS = 658;  // 31 doubles
constexpr int LAST = 4127;    // 31 texts of 22, ending the record

// A row keyed by its first ten bytes with entries 1 to entries filled in
// the name, amount and last groups.
bytes wide(const char* key, int entries) {
    bytes row(WIDE_ROW_NATIVE_LENGTH, 0);
    // Size 11 leaves room for ten blank-padded key characters and the NUL that follows them.
    std::snprintf(row.data(), 11, "%-10.10s", key);
    for (int i = 0; i < entries; ++i) {
        std::snprintf(row.data() + NAMES + 18 * i, 18, "name %d", i + 1);
        const double amount = 1.5 * (i + 1);
        // Offset 658 is not a multiple of 8, so the double is copied as bytes rather than stored
        // through a pointer.
        std::memcpy(row.data() + AMOUNTS + 8 * i, &amount, 8);
        std::snprintf(row.data() + LAST + 22 * i, 22, "last %d", i + 1);
    }
    // Two values outside the three groups filled above, so that a comparison of whole rows covers
    // such fields too.
    std::snprintf(row.data() + 1964, 10, "single");
    const int count = 7;
    std::memcpy(row.data() + 3441, &count, 4);
    return row;
}

bool all_zero(const bytes& row) {
    for (char c : row)
        if (c) return false;
    return true;
}

TEST(WideRow, TenEntriesPerGroupComeBackWhole) {
    const bytes ten = wide("K1", 10);
    // The non-zero filler makes leftovers show: back equals ten only if the conversion also zeroes
    // entries 11 to 31.
    bytes sql(WIDE_ROW_SQL_LENGTH, 'x'), back(WIDE_ROW_NATIVE_LENGTH, 'y');
    ASSERT_TRUE(wide_row_convert(1, sql.data(), const_cast<char*>(ten.data())));
    // In the SQL row the last group starts at 1481, so its tenth text is at 1481 + 198 = 1679 and
    // the group ends at 1701, the row's length.
    EXPECT_EQ(std::string(sql.data() + 1481 + 22 * 9), "last 10");
    wide_row_convert(0, sql.data(), back.data());
    EXPECT_EQ(back, ten);
}

class WideRowTable : public ServicesTest {
protected:
    static void exercise(const char* company);
};

// What one back end does with a wide row: notes for the parent.
void WideRowTable::exercise(const char* company) {
    ASSERT_EQ(db_company_open(company), 0) << dbi_errmsg();
    const bool sql = Ansisql() != 0;
    note(std::string(company) + ".sql", sql ? 1 : 0);
    // The table's record length must follow the back end: the narrow row under SQL, the whole
    // native record otherwise.
    ASSERT_EQ(dbi_create("wide.t", 0, sql ? WIDE_ROW_SQL_LENGTH : WIDE_ROW_NATIVE_LENGTH, -1, 1, {{0, 10}}), 0)
        << dbi_errmsg();
    const dbi_handle h(dbi_open("wide.t", 1, 0, 1));
    ASSERT_TRUE(h.ok());
    const bytes ten = wide("K1", 10), eleven = wide("K2", 11);
    note(std::string(company) + ".ten", wide_row_write(h.get(), ten.data()));
    note(std::string(company) + ".eleven", wide_row_write(h.get(), eleven.data()));
    bytes got(WIDE_ROW_NATIVE_LENGTH, 'y');
    // Blank-padded to ten characters, as wide() writes the key.
    char key[16] = "K1        ";
    note(std::string(company) + ".read", wide_row_read_equal(h.get(), key, 0, got.data()));
    note(std::string(company) + ".equal", got == ten ? 1 : 0);
    // A key not there: the row read before stays.
    char missing[16] = "K9        ";
    wide_row_read_equal(h.get(), missing, 0, got.data());
    note(std::string(company) + ".kept", got == ten ? 1 : 0);
    // Past the last row the record is cleared.
    int rows = 0;
    char next[16] = "";
    // Goes to the first row without fetching it. That row is counted as 1 by hand, and the loop
    // adds those after it.
    dbi_read(h.get(), DBI_FIRST, next, 1, 0, nullptr, 0);
    rows = 1;
    while (wide_row_read_next(h.get(), next, 0, got.data()) >= 0) ++rows;
    note(std::string(company) + ".rows", rows);
    // got still held K1 before the loop, so zeros here come from the read that ended it.
    note(std::string(company) + ".cleared", all_zero(got) ? 1 : 0);
}

TEST_F(WideRowTable, WrittenAndReadOnEachBackEnd) {
    make_company("w1");
    // A variable set to an empty string counts as no server.
    const bool pg = std::getenv("VESTRA_PG") && *std::getenv("VESTRA_PG");
    const auto run = in_process(
        [&] {
            exercise("w1");
            if (pg) {
                ASSERT_EQ(db_company_create_on("w2", "Wide rows", db_backend::postgres, ""), 0) << dbi_errmsg();
                exercise("w2");
            }
        },
        "ENTER\nENTER\nENTER\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    for (const char* company : {"w1", "w2"}) {
        const std::string c(company);
        if (c == "w2" && !pg) continue;
        const bool sql = child_value(run.out, c + ".sql") == "1";
        if (c == "w2") {
            EXPECT_TRUE(sql) << "w2 is made on PostgreSQL";
        }
        EXPECT_EQ(child_value(run.out, c + ".ten"), "0") << c;
        // Eleven entries do not fit the ten of the SQL row, so that write fails there and succeeds
        // on the own store.
        EXPECT_EQ(child_value(run.out, c + ".eleven"), sql ? "-1" : "0") << c;
        EXPECT_EQ(child_value(run.out, c + ".read"), "0") << c;
        EXPECT_EQ(child_value(run.out, c + ".equal"), "1") << c;
        EXPECT_EQ(child_value(run.out, c + ".kept"), "1") << c;
        // Follows from the writes: the refused K2 leaves K1 alone under SQL, while the own store
        // holds both.
        EXPECT_EQ(child_value(run.out, c + ".rows"), sql ? "1" : "2") << c;
        EXPECT_EQ(child_value(run.out, c + ".cleared"), "1") << c;
    }
    if (pg) {
        EXPECT_NE(run.transcript.find("sql_row_no_room"), std::string::npos) << run.transcript;
    }
}

}  // namespace
