/*
 * Checks the row conversions on buffers in memory, with no table opened. Most tests build a native
 * record from the field map, convert it and compare bytes; others place single values at offsets
 * written out by hand, so that a wrong map can't confirm itself. The last test provokes the
 * refusal and looks at the status, the cleared row and the pop-up. Offsets are written as field
 * start plus index times width, with indexes from 0, while the overflow result counts entries from
 * 1.
 */
#include "records/tables/row_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "records/services/services_test_support.h"
#include "records/tables/journal_io.h"
#include "records/tables/project_xref_io.h"
#include "records/tables/purchase_cash_io.h"
#include "records/tables/sales_cash_io.h"
#include "table_modules/row_layouts.h"

namespace {

using bytes = std::vector<char>;

// Copies bytes instead of casting the pointer, because row offsets such as 985 are not aligned for
// a double.
template <class T>
void put(bytes& row, int at, T value) {
    std::memcpy(row.data() + at, &value, sizeof value);
}
template <class T>
T get(const bytes& row, int at) {
    T value;
    std::memcpy(&value, row.data() + at, sizeof value);
    return value;
}
// Writes the NUL too, so the text needs one byte more than its length within the entry.
void put_text(bytes& row, int at, const std::string& text) { std::memcpy(row.data() + at, text.c_str(), text.size() + 1); }
std::string text_at(const bytes& row, int at) { return std::string(row.data() + at); }

// A native record with data in every entry the SQL row carries, and zeros
// everywhere else.
bytes full_native(const row_map& map, unsigned seed) {
    // A fixed seed gives the same record at each run, so a failure can be repeated.
    std::mt19937 random(seed);
    bytes row(static_cast<size_t>(map.native_length), 0);
    for (size_t i = 0; i < map.count; ++i) {
        const row_field& f = map.fields[i];
        for (int e = 0; e < f.sql_count; ++e) {
            const int at = f.native + e * f.width;
            switch (f.kind) {
                case 'T':
                    // The last byte of the entry stays zero as the NUL. The rest is filled with
                    // letters, so a copy that stops too early shows up.
                    for (int c = 0; c < f.width - 1; ++c) row[at + c] = static_cast<char>('A' + random() % 26);
                    break;
                case 'C': row[at] = static_cast<char>('a' + random() % 26); break;
                // Dividing by 7 gives fractions that use most of the mantissa, so a pass through a
                // narrower type would change the value.
                case 'F': put(row, at, static_cast<double>(random()) / 7.0); break;
                case 'I': put(row, at, static_cast<int32_t>(random())); break;
                case 'B':
                    for (int c = 0; c < f.width; ++c) row[at + c] = static_cast<char>(random());
                    break;
                // Kinds 'N' and 'X' stay zero. They are not carried, so any data there would break
                // the round-trip comparisons.
                default: break;
            }
        }
    }
    return row;
}

// The offsets in this table are literals, not taken from the map. For example, the codes start at
// 98 in both rows and are 18 wide, so 31 native ones end at 98 + 558 = 656 and 10 SQL ones at 98 +
// 180 = 278, where the base amounts begin.
TEST(RowLayout, JournalFieldsLandAtTheirSqlPlaces) {
    bytes native = full_native(journal_layout, 1);
    bytes sql(NLJRN_SQL_LENGTH, 0);
    ASSERT_TRUE(row_layout_to_sql(journal_layout, "nljrn.m", native.data(), sql.data()));
    struct place {
        const char* what;
        int native, sql, width;
    };
    const place places[] = {
        {"head", 0, 0, 98},
        {"code of line 9", 98 + 9 * 18, 98 + 9 * 18, 18},
        {"base amount of line 9", 656 + 9 * 8, 278 + 9 * 8, 8},
        {"text of line 4", 904 + 4 * 4, 358 + 4 * 4, 4},
        {"narrative of line 9", 1276 + 9 * 22, 478 + 9 * 22, 22},
        {"year indicator", 1958, 698, 4},
        {"line date", 1962, 702, 10},
        {"second head text", 1998, 738, 26},
        {"currency of line 5", 2148 + 5 * 4, 804 + 5 * 4, 4},
        {"rate operator of line 2", 2520 + 2 * 2, 924 + 2 * 2, 2},
        {"third short text", 2644 + 24, 964 + 24, 12},
        {"currency amount of line 0", 2680, 1000, 8},
        {"exchange rate of line 9", 3176 + 9 * 8, 1160 + 9 * 8, 8},
        {"batch reference", 3426, 1242, 11},
        {"integer", 3439, 1255, 4},
    };
    for (const auto& p : places)
        EXPECT_EQ(std::memcmp(native.data() + p.native, sql.data() + p.sql, static_cast<size_t>(p.width)), 0) << p.what;
}

// Equality of the whole record holds only because full_native leaves zeros in the areas and
// entries that the SQL row lacks.
TEST(RowLayout, RecordsThatFitComeBackAsTheyWere) {
    for (const row_map* map : {&journal_layout, &cash_layout, &purchase_cash_layout, &project_xref_layout}) {
        const bytes native = full_native(*map, 7);
        // back starts filled with '#', so a byte the conversion neither clears nor writes is
        // noticed.
        bytes sql(static_cast<size_t>(map->sql_length), 0), back(static_cast<size_t>(map->native_length), '#');
        ASSERT_TRUE(row_layout_to_sql(*map, map->table, native.data(), sql.data())) << map->table;
        row_layout_to_native(*map, sql.data(), back.data());
        EXPECT_EQ(back, native) << map->table;
    }
}

// Each area is filled in one of two otherwise equal records. Both must give the same SQL row, and
// the way back must give the record with the area zeroed.
TEST(RowLayout, NativeOnlyAreasAreNotCarried) {
    // The journal's last 44 bytes, the cash rows' two native areas and the
    // purchase cash row's one read back as zeros.
    struct area {
        const row_map* map;
        int from, to;  // native bytes, inclusive
    };
    const area areas[] = {{&journal_layout, 3443, 3486},
                          {&cash_layout, 909, 1466},
                          {&cash_layout, 1824, 1951},
                          {&purchase_cash_layout, 908, 1465}};
    for (const auto& a : areas) {
        const bytes plain = full_native(*a.map, 3);
        bytes native = plain;
        // Both ends are inclusive, hence the + 1: 3443 to 3486 is 44 bytes.
        std::memset(native.data() + a.from, 'Q', static_cast<size_t>(a.to - a.from + 1));
        const size_t sql_length = static_cast<size_t>(a.map->sql_length);
        bytes sql(sql_length, 0), plain_sql(sql_length, 0), back(static_cast<size_t>(a.map->native_length), '#');
        ASSERT_TRUE(row_layout_to_sql(*a.map, a.map->table, native.data(), sql.data()));
        ASSERT_TRUE(row_layout_to_sql(*a.map, a.map->table, plain.data(), plain_sql.data()));
        EXPECT_EQ(sql, plain_sql) << a.map->table << " " << a.from;
        row_layout_to_native(*a.map, sql.data(), back.data());
        EXPECT_EQ(back, plain) << a.map->table << " " << a.from;
    }
}

// Uses the last entry, index 30, of a flag and an amount. Both sit 558 bytes earlier in the SQL
// row (1497 to 939, 1559 to 1001), which is the size of the native-only area 909 to 1466 before
// them.
TEST(RowLayout, CashRowsKeepAllThirtyOneAllocationEntries) {
    bytes native(SLCASH_NATIVE_LENGTH, 0);
    put_text(native, 1497 + 30 * 2, "A");
    put(native, 1559 + 30 * 8, 12.5);
    EXPECT_EQ(row_layout_overflow(cash_layout, native.data()), 0);
    bytes sql(SLCASH_SQL_LENGTH, 0);
    ASSERT_TRUE(row_layout_to_sql(cash_layout, "slcash.m", native.data(), sql.data()));
    EXPECT_EQ(text_at(sql, 939 + 30 * 2), "A");
    EXPECT_EQ(get<double>(sql, 1001 + 30 * 8), 12.5);
}

// The cases sit on both sides of the limit: index 9 is the last line with SQL room, index 10 the
// first without. Blanks, zero and negative zero beyond the limit must not block a write, but an
// amount of 0.01 must.
TEST(RowLayout, OnlyDataBeyondTheSqlRoomIsAnOverflow) {
    struct overflow_case {
        const char* what;
        int at;          // native place of the entry
        std::string text;  // a text put there, or
        double number;     // a number (when text is empty)
        int entry;         // 0: fits
    };
    const overflow_case cases[] = {
        {"code of line 10", 98 + 10 * 18, "4000", 0, 11},
        {"code of line 30", 98 + 30 * 18, "4000", 0, 31},
        {"blank narrative of line 30", 1276 + 30 * 22, "     ", 0, 0},
        {"zero amount of line 10", 656 + 10 * 8, "", 0.0, 0},
        {"negative zero of line 12", 2680 + 12 * 8, "", -0.0, 0},
        {"small amount of line 10", 656 + 10 * 8, "", 0.01, 11},
        {"blank flag of line 15", 2396 + 15 * 2, " ", 0, 0},
        {"flag of line 15", 2396 + 15 * 2, "B", 0, 16},
        {"code of line 9", 98 + 9 * 18, "4000", 0, 0},
    };
    for (const auto& c : cases) {
        bytes native(NLJRN_NATIVE_LENGTH, 0);
        // An empty text selects the number, so a case can't put an empty text in place.
        if (c.text.empty())
            put(native, c.at, c.number);
        else
            put_text(native, c.at, c.text);
        EXPECT_EQ(row_layout_overflow(journal_layout, native.data()), c.entry) << c.what;
    }
    // Two fields overflow at once, at index 20 (entry 21) and index 12 (entry 13). The lower entry
    // must win whichever field the map lists first.
    bytes both(NLJRN_NATIVE_LENGTH, 0);
    put_text(both, 1276 + 20 * 22, "late");
    put_text(both, 98 + 12 * 18, "early");
    EXPECT_EQ(row_layout_overflow(journal_layout, both.data()), 13) << "the first entry that holds data";
}

// Index 2 exists in both rows and is replaced; index 20 exists only natively and must survive the
// merge.
TEST(RowLayout, MergingKeepsTheEntriesTheSqlRowLacks) {
    bytes native(PRSX_NATIVE_LENGTH, 0);
    put_text(native, 15 + 20 * 11, "OLD-20");
    put_text(native, 15 + 2 * 11, "OLD-2");
    bytes sql(1145, 0);
    put_text(sql, 0, "JNL0000001/001");
    put_text(sql, 15 + 2 * 11, "NEW-2");
    // The last SQL entry of a repeated amount, at 985 + 72 = 1057, must land at 3022 + 72 = 3094
    // in the native record.
    put(sql, 985 + 9 * 8, 4.5);
    row_layout_merge_native(project_xref_layout, sql.data(), native.data());
    EXPECT_EQ(text_at(native, 0), "JNL0000001/001");
    EXPECT_EQ(text_at(native, 15 + 2 * 11), "NEW-2");
    EXPECT_EQ(text_at(native, 15 + 20 * 11), "OLD-20");
    EXPECT_EQ(get<double>(native, 3022 + 9 * 8), 4.5);
    // The same rows through the clearing conversion: now the old entry at index 20 must be gone,
    // which is the whole difference between the two functions.
    row_layout_to_native(project_xref_layout, sql.data(), native.data());
    EXPECT_EQ(text_at(native, 15 + 20 * 11), "");
}

// Direction 1 makes the SQL row and 0 the native record. The target buffers start zeroed, so a
// call that went the wrong way would wipe its source and fail the comparison.
TEST(RowLayout, TheNamedConvertersGoTheirWay) {
    bytes native = full_native(journal_layout, 5), sql(NLJRN_SQL_LENGTH, 0), back(NLJRN_NATIVE_LENGTH, 0);
    EXPECT_EQ(nljrn_convert(1, sql.data(), native.data()), 1);
    EXPECT_EQ(nljrn_convert(0, sql.data(), back.data()), 1);
    EXPECT_EQ(back, native);

    bytes cash = full_native(cash_layout, 6), cash_sql(SLCASH_SQL_LENGTH, 0), cash_back(SLCASH_NATIVE_LENGTH, 0);
    EXPECT_EQ(slcash_convert(1, cash_sql.data(), cash.data()), 1);
    EXPECT_EQ(slcash_convert(0, cash_sql.data(), cash_back.data()), 1);
    EXPECT_EQ(cash_back, cash);

    bytes pl = full_native(purchase_cash_layout, 8), pl_sql(PLCASH_SQL_LENGTH, 0), pl_back(PLCASH_NATIVE_LENGTH, 0);
    plcash_layout(1, pl_sql.data(), pl.data());
    plcash_layout(0, pl_sql.data(), pl_back.data());
    EXPECT_EQ(pl_back, pl);
    // The last 17 bytes of both rows: 1239 + 17 = 1256 and 1797 + 17 = 1814. They follow the
    // native-only area, so they are shifted by its 558 bytes.
    EXPECT_EQ(std::memcmp(pl_sql.data() + 1239, pl.data() + 1797, 17), 0);
}

class RowLayoutRefusal : public ServicesTest {};

TEST_F(RowLayoutRefusal, AJournalWithMoreLinesThanTheSqlRowHoldsIsRefused) {
    // The refusal is provoked twice, directly and through nljrn_convert, and the input has one
    // ENTER for each pop-up. Results come back as named notes, which are compared after the run.
    const auto run = in_process([] {
        bytes native = full_native(journal_layout, 9);
        // Index 11 is entry 12, and the first ten entries are already full, so the message must
        // name entry 12 and room 10.
        put_text(native, 98 + 11 * 18, "4100");  // a twelfth line
        // Filled with 'G' so that the count of zero bytes below proves the row was cleared by the
        // refused call.
        bytes sql(NLJRN_SQL_LENGTH, 'G');
        // Set to 0 first, so the -1 noted later can only come from the refusal.
        errcode = 0;
        note("converted", row_layout_to_sql(journal_layout, "nljrn.m", native.data(), sql.data()) ? 1 : 0);
        note("errcode", errcode);
        note("cleared", std::count(sql.begin(), sql.end(), 0) == NLJRN_SQL_LENGTH ? 1 : 0);
        note("convert", nljrn_convert(1, sql.data(), native.data()));
        // Builds the expected message from the same key and values, so the test does not depend on
        // its wording.
        note("text", fmsg("sql_row_no_room", "nljrn.m", 12, 10));
    }, "ENTER\nENTER\n");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(child_value(run.out, "converted"), "0");
    EXPECT_EQ(child_value(run.out, "errcode"), "-1");
    EXPECT_EQ(child_value(run.out, "cleared"), "1");
    EXPECT_EQ(child_value(run.out, "convert"), "0");
    const std::string text = child_value(run.out, "text");
    EXPECT_NE(text.find("nljrn.m"), std::string::npos);
    // Only the first 40 characters are searched for on the screen, so the rest of the message may
    // be shown differently without failing the test.
    EXPECT_NE(run.transcript.find(text.substr(0, 40)), std::string::npos) << run.transcript;
}

}  // namespace
