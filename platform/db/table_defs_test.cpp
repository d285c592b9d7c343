// The parser and checks of the table definitions.
#include <gtest/gtest.h>

#include "platform/db/table_defs.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/env.h"
#include "platform/base/process.h"
#include "platform/db/runtime.h"
#include "platform/db/store.h"

namespace {

// Parsing and checking run together as they do for a real directory, so a test sees the faults of
// both steps in errors. The source name is the same for each call, which leaves the text as the
// only thing that can make two fingerprints differ.
table_defs parse(const std::string& text) {
    table_defs d;
    table_defs_parse(text, "t.tbl", d);
    table_defs_check(d);
    return d;
}

TEST(TableDefs, KeyPartsTakeTheirLengthFromTheColumn) {
    const auto d = parse(
        "table stock.m stock_master 60 STFILESDD\n"
        "  title Stock records\n"
        "  col warehouse text 0 3\n"
        "  col product text 3 21\n"
        "  col code text 24 4 full\n"
        "  col qty double 28 8 dec=3\n"
        "  col day date 36 4\n"
        "  key 1 unique warehouse product\n"
        "  key 2 dups code day\n"
        "  key 3 dups product:5\n"
        "end\n");
    ASSERT_TRUE(d.errors.empty()) << d.errors.front();
    ASSERT_EQ(d.tables.size(), 1u);
    const auto& t = d.tables[0];
    EXPECT_EQ(t.title, "Stock records");
    EXPECT_EQ(t.directory, "STFILESDD");
    // Both parts are terminated texts and lose a byte to their NUL: warehouse gives 3 - 1 = 2 and
    // product 21 - 1 = 20, together 22.
    EXPECT_EQ(t.keys[0].length, 22);
    EXPECT_TRUE(t.keys[0].primary);
    EXPECT_EQ(t.keys[1].length, 8);  // full text 4 + binary date 4
    EXPECT_FALSE(t.keys[1].parts[1].text);
    EXPECT_TRUE(t.keys[1].duplicates);
    // A length written in the key replaces the one derived from the column, so product counts 5
    // here and not 20.
    EXPECT_EQ(t.keys[2].length, 5);
    EXPECT_EQ(t.columns[3].decimals, 3);
    // Only the last dot goes; the directory before it stays.
    EXPECT_EQ(file_nodot("st/stock.m"), "st/stockm");
    EXPECT_EQ(db_type_code("money"), DB_MONEY);
    // The decimal code is taken as well as the name, and 0 stands for a word that is neither.
    EXPECT_EQ(db_type_code("53"), DB_DATETEXT);
    EXPECT_EQ(db_type_code("blob"), 0);
}

TEST(TableDefs, AboveZeroPartsFlagADoubleAndSurviveTheStoredLayout) {
    const auto d = parse(
        "table q.m queue 30 -\n"
        "  col code text 0 6\n"
        "  col qty double 8 8\n"
        "  col seq text 16 4 full\n"
        "  key 1 unique code seq\n"
        "  key 2 dups code qty>0 seq\n"
        "end\n");
    ASSERT_TRUE(d.errors.empty()) << d.errors.front();
    const db_keypart& flag = d.tables[0].keys[1].parts[1];
    EXPECT_TRUE(flag.above_zero);
    EXPECT_EQ(flag.length, 8);
    // The flag takes the full width of its double although it has only one character to say: code
    // 6 - 1 = 5, flag 8, seq 4 (full, so no NUL is taken off), together 17.
    EXPECT_EQ(d.tables[0].keys[1].length, 17);
    store_layout layout;
    layout.reclen = 30;
    for (const db_key& k : d.tables[0].keys) layout.keys.push_back({!k.duplicates, k.length, k.parts});
    store_layout back;
    ASSERT_TRUE(store_layout_parse(store_layout_text(layout), back));
    // The layouts are compared as texts, so whatever the text form carries must come through
    // parsing unchanged.
    EXPECT_EQ(store_layout_text(back), store_layout_text(layout));
    EXPECT_TRUE(back.keys[1].parts[1].above_zero);
    // The flag counts as text although its column is a double, so the key as a whole still
    // compares as text.
    EXPECT_TRUE(back.keys[1].all_text);
    // The key bytes of a row: the flag, blank-padded to the part.
    unsigned char row[30] = {};
    // The row was zeroed, so a NUL follows AB; the key replaces it and the rest of the part with
    // blanks, giving AB and three blanks for the 5 bytes.
    std::memcpy(row, "AB", 2);
    std::memcpy(row + 16, "0001", 4);
    std::string key;
    // Zero itself and a negative value must both give 0. The expected key is 5 bytes of code, the
    // flag with 7 blanks and 4 bytes of seq, the 17 counted above.
    for (const double qty : {2.5, 0.0, -1.0}) {
        std::memcpy(row + 8, &qty, sizeof qty);
        row_key(back.keys[1], row, key);
        EXPECT_EQ(key, std::string("AB   ") + (qty > 0 ? "1" : "0") + "       0001") << qty;
    }
    // Only a whole double takes the flag.
    for (const char* part : {"code>0", "qty:4>0"}) {
        // The rest of this definition is sound, so an error can only come from the key part: code
        // is a text, and qty:4 cuts the 8-byte double short.
        const auto bad = parse(std::string("table q.m queue 30 -\n col code text 0 6\n col qty double 8 8\n"
                                           " key 1 unique ") + part + "\nend\n");
        EXPECT_FALSE(bad.errors.empty()) << part;
    }
}

TEST(TableDefs, FaultsAreReportedWithTheirPlace) {
    // Each text breaks one rule and is paired with a fragment of the message expected for it. In
    // the first, x covers bytes 0 to 5 while y starts at 4; in the second, x would end at 8 + 6 =
    // 14 in a row of 10. With sqlrow 8 4 the 6-byte key column does not fit in the 4 common bytes,
    // and with sqlrow 8 9 the common part is longer than the SQL row.
    const struct {
        const char* text;
        const char* fault;
    } cases[] = {
        {"table a.m a 10 -\n col x text 0 6\n col y text 4 6\n key 1 unique x\nend\n", "overlaps"},
        {"table a.m a 10 -\n col x text 8 6\n key 1 unique x\nend\n", "outside the row"},
        {"table a.m a 10 -\n col x blob 0 6\n key 1 unique x\nend\n", "unknown type"},
        {"table a.m a 10 -\n col x double 0 4\n key 1 unique x\nend\n", "must be 8 bytes"},
        {"table a.m a 10 -\n col x text 0 6\n key 1 unique z\nend\n", "names no column"},
        {"table a.m a 10 -\n col x text 0 6\nend\n", "1 to 8 keys"},
        {"table a.m a 10 -\n col x text 0 6\n key 1 unique x\n", "missing end"},
        {"table a.m a 10 -\n col x text 0 6\n col x text 6 2\n key 1 unique x\nend\n", "defined twice"},
        {"table a.m a 10 -\n col x text 0 6\n key 2 unique x\nend\n", "numbered"},
        {"col x text 0 6\n", "outside a table"},
        {"table a.m a 10 -\n col x text 0 6\n key 1 unique x\nend\n"
         "table a.m b 10 -\n col x text 0 6\n key 1 unique x\nend\n", "file defined twice"},
        {"table a/b.m a 10 -\n col x text 0 6\n key 1 unique x\nend\n", "plain name"},
        {"table a.m a 10 -\n col x text 0 6\n key 1 unique x\n sqlrow 8\nend\n", "sqlrow LENGTH COMMON"},
        {"table a.m a 10 -\n col x text 0 6\n key 1 unique x\n sqlrow 8 4\nend\n", "common part of sqlrow"},
        {"table a.m a 10 -\n col x text 0 6\n key 1 unique x\n sqlrow 8 9\nend\n", "within both rows"},
        {"table a.m a 10 -\n like b.m\nend\n", "naming a table defined before"},
        {"table a.m a 10 -\n col x text 0 6\n key 1 unique x\nend\ntable b.m b 12 -\n like a.m\nend\n",
         "row lengths differ"},
    };
    for (const auto& c : cases) {
        const auto d = parse(c.text);
        // This also guards the call of front() in the message below, which needs at least one
        // error.
        ASSERT_FALSE(d.errors.empty()) << c.text;
        bool found = false;
        // One mistake may lead to further messages, so the expected one may stand anywhere in the
        // list.
        for (const auto& e : d.errors) found = found || e.find(c.fault) != std::string::npos;
        EXPECT_TRUE(found) << c.fault << " not in: " << d.errors.front();
    }
}

TEST(TableDefs, ANarrowerSqlRowKeepsItsCommonPart) {
    // The key column ends at byte 11, inside the 98 common bytes, as it must. The column tail
    // starts at 200, beyond both the common part and the SQL row of 120, and that is allowed
    // because only keys are bound to the common part.
    const auto d = parse("table j.m journal 300 -\n col no text 0 11\n col tail text 200 100\n"
                         " key 1 unique no\n sqlrow 120 98\nend\n");
    ASSERT_TRUE(d.errors.empty()) << d.errors.front();
    EXPECT_EQ(d.tables[0].reclen, 300);
    EXPECT_EQ(d.tables[0].sql_reclen, 120);
    EXPECT_EQ(d.tables[0].sql_common, 98);
}

TEST(TableDefs, ALikeTableHasTheRowAndKeysOfItsModel) {
    const auto d = parse("table stock.m stock_record 30 -\n col wh text 0 3\n col code text 3 21\n"
                         " key 1 unique wh code\n key 2 dups code\nend\n"
                         "table astock.m stock_archive 30 -\n title Archive\n like stock.m\nend\n");
    ASSERT_TRUE(d.errors.empty()) << d.errors.front();
    ASSERT_EQ(d.tables.size(), 2u);
    const auto& a = d.tables[1];
    EXPECT_EQ(a.title, "Archive");
    ASSERT_EQ(a.columns.size(), 2u);
    EXPECT_EQ(a.columns[1].name, "code");
    ASSERT_EQ(a.keys.size(), 2u);
    EXPECT_EQ(a.keys[0].length, 22);
    // Key names are built from the logical name of the table that has them, so the copied keys are
    // renamed while those of the model keep their own names.
    EXPECT_EQ(a.keys[1].name, "stock_archive_k2");
    EXPECT_EQ(d.tables[0].keys[1].name, "stock_record_k2");
}

TEST(TableDefs, TheFingerprintFollowsTheText) {
    const auto a = parse("table a.m a 10 -\n col x text 0 6\n key 1 unique x\nend\n");
    // Only the width of x differs, 7 in place of 6, and both definitions are valid.
    const auto b = parse("table a.m a 10 -\n col x text 0 7\n key 1 unique x\nend\n");
    EXPECT_FALSE(a.fingerprint.empty());
    EXPECT_NE(a.fingerprint, b.fingerprint);
}

// ---------------------------------------------------------------- the home's set

// A description as text, every field that a program reads.
std::string described(const db_description* d) {
    // Null gets a text of its own, so that two searches that find nothing compare equal and a
    // failure shows which side found none.
    if (!d) return "none";
    std::string s = d->file + " " + d->name + " " + d->title + " " + d->directory + " " + std::to_string(d->kind) +
                    " " + std::to_string(d->reclen) + " " + std::to_string(d->sql_reclen) + "/" +
                    std::to_string(d->sql_common);
    for (const db_column& c : d->columns)
        s += " col " + c.name + ":" + std::to_string(c.type) + "@" + std::to_string(c.position) + "+" +
             std::to_string(c.width) + (c.terminated ? "t" : "f") + std::to_string(c.decimals);
    for (const db_key& k : d->keys) {
        s += " key " + k.name + ":" + std::to_string(k.number) + "/" + std::to_string(k.length) +
             (k.primary ? "p" : "") + (k.duplicates ? "d" : "u");
        for (const db_keypart& p : k.parts)
            s += " " + p.column + "@" + std::to_string(p.position) + "+" + std::to_string(p.length) +
                 (p.text ? "t" : "b") + (p.above_zero ? ">0" : "");
    }
    return s;
}

// Searches first, so that they take apart only the files they need; the
// whole set after them.
void expect_searches_answer_as_the_whole_set(const home_table_defs& home, const table_defs& whole) {
    for (const db_description& t : whole.tables) {
        SCOPED_TRACE(t.file);
        // The expected answer comes from a search of the whole set and not from t itself: where a
        // file name is defined twice, the first definition is the answer for both.
        const std::string want = described(table_defs_by_file(whole, t.file));
        EXPECT_EQ(described(table_defs_by_file(home, t.file)), want);
        EXPECT_EQ(described(table_defs_by_file(home, file_nodot(t.file))), want);
        // The trailing blanks must not matter, neither in the index lookup nor in the comparison
        // of names that follows it.
        EXPECT_EQ(described(table_defs_by_name(home, t.name + "   ")), described(table_defs_by_name(whole, t.name)));
    }
    EXPECT_EQ(table_defs_by_file(home, "nosuch.m"), nullptr);
    EXPECT_EQ(table_defs_by_name(home, "no_such_table"), nullptr);
    EXPECT_EQ(home.fingerprint(), whole.fingerprint);
    // This conversion loads the whole set, and from then on search() answers from it without using
    // the index. Made any earlier, it would keep the lookups above from testing the path of single
    // files.
    const table_defs& all = home;
    // The loop below indexes both lists with one counter, so a difference in size has to end the
    // function here.
    ASSERT_EQ(all.tables.size(), whole.tables.size());
    EXPECT_EQ(all.errors, whole.errors);
    for (size_t i = 0; i < all.tables.size(); ++i) EXPECT_EQ(described(&all.tables[i]), described(&whole.tables[i]));
}

TEST(TableDefsHome, SearchesAnswerAsTheWholeSetOfTheDataHome) {
    // An object of its own, not the one of table_defs_home(), which other code in the process may
    // already have made load the whole set.
    const home_table_defs home;
    const table_defs whole = table_defs_load_dir(data_path("tables"));
    // With an empty or misplaced data home the comparison would loop over nothing and pass.
    ASSERT_GT(whole.tables.size(), 100u);
    expect_searches_answer_as_the_whole_set(home, whole);
}

// Files that do not stand alone: a table like one of another file, a
// fault, a file name defined in two files (the first file's holds).
TEST(TableDefsHome, FilesThatDoNotStandAloneAnswerAsTheWholeSet) {
    const std::string root = temp_folder_make("vestra-defs");
    std::filesystem::create_directories(root + "/data/tables");
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before anything reads it.
    auto put = [&](const char* name, const char* text) { std::ofstream(root + "/data/tables/" + name) << text; };
    put("a.tbl",
        "table base.m base_rows 10 -\n  col code text 0 10\n  key 1 unique code\nend\n"
        "table twice.m twice_first 10 -\n  col code text 0 10\n  key 1 unique code\nend\n");
    // Taken alone, this file has no base.m to copy from, so file_alone() gives null and the search
    // falls back on the whole set.
    put("b.tbl", "table copy.m copy_rows 10 -\n  like base.m\nend\n");
    put("c.tbl", "table odd.m odd_rows 10 -\n  col code text 0 10\n  col bad nosuchtype 2 4\n  key 1 unique code\nend\n");
    // This file has no fault of its own. What keeps twice.m with a.tbl is that the index holds the
    // first file that defines a name; the other logical name and the dups key make a wrong choice
    // visible.
    put("d.tbl", "table twice.m twice_second 10 -\n  col code text 0 10\n  key 1 dups code\nend\n");
    const char* kept = std::getenv("VESTRA_HOME");
    // The value is copied because setenv may invalidate the pointer from getenv; after that, kept
    // is only tested for null.
    const std::string kept_home = kept ? kept : "";
    setenv("VESTRA_HOME", root.c_str(), 1);
    {
        // The constructor reads nothing. The directory is looked up at the first search, so
        // VESTRA_HOME has to stay set until the end of this block.
        const home_table_defs home;
        const table_defs whole = table_defs_load_dir(root + "/data/tables");
        EXPECT_FALSE(whole.errors.empty());
        expect_searches_answer_as_the_whole_set(home, whole);
        EXPECT_EQ(table_defs_by_file(home, "twice.m")->name, "twice_first");
        EXPECT_EQ(table_defs_by_file(home, "copy.m")->keys.size(), 1u);
    }
    // A variable that was not set is removed again, not left empty. A failed ASSERT in the helper
    // returns only from the helper, so this still runs and later tests see the old home.
    if (kept) setenv("VESTRA_HOME", kept_home.c_str(), 1);
    else unsetenv("VESTRA_HOME");
    temp_folder_remove(root);
}

}  // namespace
