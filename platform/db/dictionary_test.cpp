// Descriptions and the dictionary tables, and that the generated record
// layouts agree with the definitions.
#include <cstddef>
#include <cstring>

#include "platform/base/globals.h"
#include "platform/db/db_test_fixture.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/db/table_defs.h"
#include "tables/system.h"

namespace {

using Dictionary = DbTest;

TEST_P(Dictionary, DescribesATableFromTheDictionary) {
    // The blanks after the name are deliberate: the lookup ignores trailing blanks, so a name
    // padded to a fixed width finds the same table.
    db_description* d = db_describe("system_directory    ", 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->reclen, 96);
    EXPECT_EQ(d->file, "sysdir.m");
    EXPECT_EQ(d->kind, 0);
    ASSERT_EQ(d->columns.size(), 3u);
    const db_column* v = db_findcol(d, "key_value");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, DB_TEXT);
    EXPECT_EQ(v->position, 12);
    EXPECT_EQ(v->width, 32);
    EXPECT_TRUE(v->terminated);
    ASSERT_EQ(d->keys.size(), 1u);
    EXPECT_TRUE(d->keys[0].primary);
    EXPECT_FALSE(d->keys[0].duplicates);
    EXPECT_EQ(d->keys[0].length, 11);
    ASSERT_EQ(d->keys[0].parts.size(), 1u);
    EXPECT_EQ(d->keys[0].parts[0].column, "key_name");
    db_undescribe(d);
}

TEST_P(Dictionary, KeysWithSeveralPartsAndFullTexts) {
    db_description* d = db_describe("dd_columns", 0);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->keys.size(), 2u);
    EXPECT_EQ(d->keys[0].length, 40);
    ASSERT_EQ(d->keys[1].parts.size(), 2u);
    EXPECT_EQ(d->keys[1].parts[1].column, "position");
    EXPECT_EQ(d->keys[1].parts[1].position, 46);
    EXPECT_EQ(d->keys[1].parts[1].length, 6);
    // A table name may fill its whole width here, so the column is described as having no NUL
    // inside it; code reading such a text has to stop at the width.
    EXPECT_FALSE(db_findcol(d, "table_name")->terminated);
    db_undescribe(d);
}

TEST_P(Dictionary, AnUnknownTableHasNoDescription) {
    EXPECT_EQ(db_describe("no_such_table", 0), nullptr);
    // Checked before the next lookup, which may set errcode itself.
    EXPECT_EQ(errcode, MISSING);
    EXPECT_EQ(db_describe("", 0), nullptr);
}

TEST_P(Dictionary, TheTablesDictionaryFindsATableByItsFileName) {
    int t = -1, c = -1, k = -1, j = -1, t2 = -1;
    ASSERT_GE(OpenDictionary(&t, &c, &k, &j, &t2), 0);
    EXPECT_GE(j, 0);
    // Key 2 of the tables dictionary holds the file name without its dot, so "sysdir.m" is looked
    // up as "sysdirm".
    char key[32] = "sysdirm";
    char row[209];
    ASSERT_EQ(dbi_read(t, DBI_EQUAL, key, 2, 0, row, sizeof row), 0);
    EXPECT_STREQ(row, "system_directory");
    EXPECT_EQ(std::string(row + 115), "sysdirm");
    CloseDictionary(&t, &c, &k, &j, &t2);
    // Closing also resets the caller's variables to -1, the value they had before the open, so a
    // stale handle number cannot be used again.
    EXPECT_EQ(t, -1);
    EXPECT_EQ(t2, -1);
}

// Needs no database, hence a plain TEST: it compares the definitions with the structs generated
// from them. A column moved in one but not the other shows up as a differing length or offset.
TEST(Layouts, GeneratedRecordsAgreeWithTheDefinitions) {
    const table_defs& defs = table_defs_home();
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(defs.errors.empty()) << defs.errors.front();
    const db_description* s = table_defs_by_file(defs, "sysdir.m");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->reclen, static_cast<int>(sizeof(sysdir_row)));
    EXPECT_EQ(sysdir_row::length, 96);
    EXPECT_EQ(db_findcol(s, "key_value")->position, static_cast<int>(offsetof(sysdir_row, key_value)));
    const db_description* w = table_defs_by_name(defs, workdir_row::dictionary_name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->reclen, static_cast<int>(sizeof(workdir_row)));
    EXPECT_EQ(db_findcol(w, "node")->position, static_cast<int>(offsetof(workdir_row, node)));
}

DB_ON_BOTH_BACKENDS(Dictionary);

}  // namespace
