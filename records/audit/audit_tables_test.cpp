/*
 * Checks the functions that turn audit records into stored rows and back, by fixed byte positions.
 * The round-trip tests fill a record, let a Keys or Move function called with 'O' write it into a
 * zeroed row, and then read that row into an empty second record with 'I'. Bytes are also compared
 * at literal offsets, so a layout change made alike in both directions still fails, which a round
 * trip alone would miss. Keys functions handle the key and Move functions what lies behind it, so
 * a full round trip needs both.
 */
#include "records/audit/audit_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records/extensions/fx_functions.h"

namespace {

// Values fill the record from the front, and the slots after them stay empty strings because the
// record starts zeroed. The list must not be longer than the record's values array, since i is not
// checked; a text too long for its field is cut.
audit_key_record key_record(const char* table, std::initializer_list<const char*> values, const char* reference) {
    audit_key_record r{};
    std::snprintf(r.table, sizeof r.table, "%s", table);
    int i = 0;
    for (const char* v : values) std::snprintf(r.values[i++], sizeof r.values[0], "%s", v);
    std::snprintf(r.reference, sizeof r.reference, "%s", reference);
    return r;
}

TEST(AuditKeyTables, KeysAreBuiltInTheirWidthsAndUnpackedAgain) {
    struct layout_case {
        fx_row_key_fn fn;
        int count;
        int reference_at;  // where the reference starts in the key
    };
    // The reference starts behind the 20 characters of the table name and the widths of all key
    // values: 50 for KeysCEAUK1 leaves 30 for its single value. KeysCEAUK7 and KeysCEAUK8 still
    // count six, because their further values are not part of the key.
    const layout_case cases[] = {
        {KeysCEAUK1, 1, 50}, {KeysCEAUK2, 2, 72},  {KeysCEAUK3, 3, 86},  {KeysCEAUK4, 4, 108},
        {KeysCEAUK5, 5, 108}, {KeysCEAUK6, 6, 108}, {KeysCEAUK7, 6, 108}, {KeysCEAUK8, 6, 108},
    };
    for (const layout_case& c : cases) {
        audit_key_record r = key_record("stock_record", {"A", "B", "C", "D", "E", "F"}, "         123");
        char row[200] = {};
        char* all = c.fn(row, reinterpret_cast<char*>(&r), 'O', 0);
        EXPECT_EQ(all, row);
        // For KeysCEAUK1 this is 50 + 12 = 62. strlen gets that far only when the parts are padded
        // with blanks and no zero byte lies between them.
        EXPECT_EQ(std::strlen(row), static_cast<size_t>(c.reference_at + 12));
        EXPECT_EQ(std::string(row, 20), "stock_record        ");
        EXPECT_EQ(row[20], 'A');
        EXPECT_STREQ(c.fn(row, reinterpret_cast<char*>(&r), 'O', 2), "         123");

        audit_key_record back{};
        EXPECT_EQ(c.fn(row, reinterpret_cast<char*>(&back), 'I', 0), nullptr);
        // The name comes back with its padding, so code that compares it with a plain name must
        // allow for the blanks.
        EXPECT_EQ(std::string(back.table), "stock_record        ");
        EXPECT_EQ(std::string(back.reference), "         123");
        EXPECT_EQ(back.values[c.count - 1][0], "ABCDEF"[c.count - 1]);
        // The slot behind the last key value must stay as empty as it was in the fresh record.
        if (c.count < 8) {
            EXPECT_EQ(back.values[c.count][0], '\0');
        }
    }
}

TEST(AuditKeyTables, LongValuesAreCutInTheKeyOnly) {
    audit_key_record r = key_record("t", {"0123456789012345678901234567890123456789"}, "1");
    char row[100] = {};
    // The value has 40 characters and only the first 30 fit, in bytes 20 to 49, so the reference
    // keeps its place at 50. Index 1 asks for one part, yet the whole key is built, as the check
    // of the reference shows.
    KeysCEAUK1(row, reinterpret_cast<char*>(&r), 'O', 1);
    EXPECT_EQ(std::string(row + 20, 30), "012345678901234567890123456789");
    EXPECT_EQ(std::string(row + 50, 12), "1           ");
}

TEST(AuditKeyTables, TheWidestTablesCarryTheirLastKeysBehindTheKey) {
    audit_key_record r = key_record("t", {"1", "2", "3", "4", "5", "6", "seventh value", "eighth value"}, "9");
    // The key ends at 108 + 12 = 120. The seventh value starts one byte further on, at 121, and
    // the eighth 23 bytes after that, at 144; another 23 bytes give the row its 167.
    char row[167] = {};
    KeysCEAUK8(row, reinterpret_cast<char*>(&r), 'O', 0);
    MoveCEAUK8(row, reinterpret_cast<char*>(&r), 'O');
    EXPECT_STREQ(row + 121, "seventh value");
    EXPECT_STREQ(row + 144, "eighth value");
    audit_key_record back{};
    KeysCEAUK8(row, reinterpret_cast<char*>(&back), 'I', 0);
    MoveCEAUK8(row, reinterpret_cast<char*>(&back), 'I');
    EXPECT_STREQ(back.values[6], "seventh value");
    EXPECT_STREQ(back.values[7], "eighth value");
}

TEST(AuditKeyTablesDeath, AnUnknownKeyIndexEndsTheProgram) {
    audit_key_record r{};
    char row[200] = {};
    // EXPECT_DEATH runs the call in a child process and matches the text on its error output, so
    // the test program itself goes on. For KeysCEAUK1 index 2 is still valid, being the reference.
    EXPECT_DEATH(KeysCEAUK1(row, reinterpret_cast<char*>(&r), 'O', 3), "Invalid index for KeysCEAUK1");
    EXPECT_DEATH(KeysCEAUK4(row, reinterpret_cast<char*>(&r), 'I', -1), "Invalid index for KeysCEAUK4");
    EXPECT_DEATH(KeysCEAUVC(row, reinterpret_cast<char*>(&r), 'O', 2), "Invalid index in AudRefColNameKey");
    EXPECT_DEATH(KeysCEAH(row, reinterpret_cast<char*>(&r), 'O', 6), "Invalid index for KeysCEAH");
}

// Both pointers must give the stated number of readable bytes, and that number must fit the
// record's value fields, as memcpy checks neither. Fields not filled here stay zero.
audit_value_record value_record(int type, const void* value, const void* previous, size_t bytes) {
    audit_value_record v{};
    std::snprintf(v.reference, sizeof v.reference, "%12d", 77);
    std::snprintf(v.column, sizeof v.column, "%-20s", "amount");
    audit_put_i32(v.type, type);
    std::memcpy(v.value, value, bytes);
    std::memcpy(v.previous, previous, bytes);
    return v;
}

TEST(AuditValueTables, NumbersKeepTheirValueThroughTheStoredRow) {
    const double now = 1234.5678, before = -0.25;
    audit_value_record v = value_record(5, &now, &before, sizeof now);
    char row[100] = {};
    KeysCEAUVC(row, reinterpret_cast<char*>(&v), 'O', 0);
    MoveCEAUVC(row, reinterpret_cast<char*>(&v), 'O');
    EXPECT_EQ(std::string(row, 32), "          77amount              ");
    EXPECT_EQ(std::string(row + 33, 4), "   5");
    // Offset 84 of a char array need not be aligned for a double, hence the copy. Exact comparison
    // is right because the number travels as its bytes, not as digits.
    double stored;
    std::memcpy(&stored, row + 84, sizeof stored);
    EXPECT_EQ(stored, now);

    audit_value_record back{};
    KeysCEAUVC(row, reinterpret_cast<char*>(&back), 'I', 0);
    MoveCEAUVC(row, reinterpret_cast<char*>(&back), 'I');
    EXPECT_EQ(audit_get_i32(back.type), 5);
    double a, b;
    std::memcpy(&a, back.value, sizeof a);
    std::memcpy(&b, back.previous, sizeof b);
    EXPECT_EQ(a, now);
    EXPECT_EQ(b, before);
}

TEST(AuditValueTables, EachTypeHasItsOwnPlaceInTheOtherValuesRow) {
    // The two numbers differ, so a swap of the new and the previous value would show.
    const int32_t now = 3600, before = 7200;
    audit_value_record v = value_record(9, &now, &before, sizeof now);
    char row[120] = {};
    MoveCEAUVO(row, reinterpret_cast<char*>(&v), 'O');
    int32_t at88, at92;
    std::memcpy(&at88, row + 88, 4);
    std::memcpy(&at92, row + 92, 4);
    EXPECT_EQ(at88, now);
    EXPECT_EQ(at92, before);
    // A type without a place moves no value.
    audit_value_record odd = value_record(12, &now, &before, sizeof now);
    char untouched[120] = {};
    MoveCEAUVO(untouched, reinterpret_cast<char*>(&odd), 'O');
    // The check starts at 38 and so says nothing about the bytes before it.
    for (int i = 38; i < 120; ++i) ASSERT_EQ(untouched[i], '\0') << i;
}

TEST(AuditValueTables, TextTablesSetTypeAndKindWhenRead) {
    // Nine bytes are the eight characters of either text and its terminator.
    audit_value_record v = value_record(1, "new name", "old name", 9);
    char row[195] = {};
    MoveCEAUVM(row, reinterpret_cast<char*>(&v), 'O');
    EXPECT_STREQ(row + 33, "new name");
    EXPECT_STREQ(row + 114, "old name");
    audit_value_record back{};
    MoveCEAUVM(row, reinterpret_cast<char*>(&back), 'I');
    EXPECT_STREQ(back.value, "new name");
    EXPECT_EQ(audit_get_i32(back.type), 1);
    EXPECT_EQ(audit_get_i32(back.kind), 'M');
    // The same row now gives another kind, so the kind comes from the function that reads and not
    // from the row.
    MoveCEAUVF(row, reinterpret_cast<char*>(&back), 'I');
    EXPECT_EQ(audit_get_i32(back.kind), 'F');
}

TEST(ArchiveControl, KeysOfTheArchiveRows) {
    archive_control_record r{};
    std::snprintf(r.name, sizeof r.name, "%s", "ARC1");
    std::snprintf(r.sequence, sizeof r.sequence, "%6d", 42);
    std::snprintf(r.table, sizeof r.table, "%s", "stock_record");
    audit_put_i32(r.date, 81234);
    std::snprintf(r.parent, sizeof r.parent, "%s", "17");
    std::snprintf(r.file, sizeof r.file, "%s", "starc1r");
    char row[124] = {};
    // Again one part is asked for and the whole row is filled; the next checks rely on that.
    EXPECT_STREQ(KeysCEAH(row, reinterpret_cast<char*>(&r), 'O', 1), "    42");
    EXPECT_EQ(std::string(row, 20), "ARC1              42");
    // The date is written with six digits, so 81234 gets a leading zero.
    EXPECT_EQ(std::string(row + 21, 26), "stock_record        081234");
    EXPECT_STREQ(row + 48, "          17");
    EXPECT_STREQ(KeysCEAH(row, reinterpret_cast<char*>(&r), 'O', 5), "starc1r");
    archive_control_record back{};
    KeysCEAH(row, reinterpret_cast<char*>(&back), 'I', 0);
    EXPECT_STREQ(back.sequence, "    42");
    EXPECT_EQ(audit_get_i32(back.date), 81234);
    EXPECT_STREQ(back.table, "stock_record        ");
}

TEST(AuditControlRows, KeysAndNamesOfControlRows) {
    EXPECT_STREQ(AuditControlKey("stock_record", "ALL"), "stock_record        ALL                 ");
    // Only the first 40 bytes are set, with no terminator behind them, so both names must be taken
    // by width.
    char row[73];
    std::memcpy(row, AuditControlKey("stock_record", "unit_cost"), 40);
    EXPECT_STREQ(ExtractAuditTableName(row, 160), "stock_record        ");
    EXPECT_STREQ(ExtractAuditColumnName(row, 160), "unit_cost           ");
}

TEST(AuditControlRows, TheEngineKnowsTheAuditFunctionsByName) {
    EXPECT_EQ(fx_row_key_function("KeysCEAUK3"), &KeysCEAUK3);
    EXPECT_EQ(fx_row_key_function("KeysCEAUNOT"), &KeysCEAUNOT);
    EXPECT_EQ(fx_move_function("MoveCEAUVO"), &MoveCEAUVO);
}

}  // namespace
