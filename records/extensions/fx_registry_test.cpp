// The loader on small hand-made data sets: what it builds, and that every
// kind of damaged line is refused with its file and line.
#include "records/extensions/fx_registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The directory name joins the process id and the test name, so tests running side by side in
// separate processes do not touch each other's files. All loads within one test fill the same
// reg_, including the repeated loads in the loops below.
class FxLoader : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(::testing::TempDir()) /
               ("fx_" + std::to_string(getpid()) + "_" + t->name());
        // Anything left under this name by a run that ended before TearDown would be read as part
        // of the data set. Removing a path that does not exist is not an error.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // any load reads the file. Opening truncates, so writing the same name again replaces the
    // text; the case loops depend on that.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name) << text;
    }
    bool load(std::string* error) { return fx_registry_load(dir_.string(), reg_, error); }

    fs::path dir_;
    fx_registry reg_;
};

// Fields are separated by tabs. An item belongs to the def above it, and default, fill, move and
// col lines belong to the item above them, while keyfn and rowkey stand between a def and its
// first item. There are four def lines for five file numbers, because 64 and 648 share one.
const char* const good_fx =
    "# a comment\n"
    "\n"
    "def\t18\tslcust.m\t1302\t749\n"
    "item\t181\tslcustp.m\tusing_op_partrel\n"
    "default\tfxdefault_slcustp\n"
    "fill\t10\ttext\t\"N\"\n"
    "fill\t12\tbytes\t\"CC \"\n"
    "fill\t40\tdouble\t1.5\n"
    "col\tpartial_release\t2\t10\t0\n"
    "item\t1029\tslcsttp.m\tusing_da0746_da0820|project:DA0609\n"
    "col\tdef_transport_priority\t4\t42\t355\n"
    "col\texpense [0]\t22\t46\t359\t!using_da0848\n"
    "\n"
    "def\t64,648\tstkaud.m,stkaudh.m\tconverted:1902:2459\t401\n"
    "keyfn\tsome_key\n"
    "item\t518\tstkaudt.m\talways\n"
    "move\tMoveX\n"
    "col\ttxntime\t11\t12\t0\n"
    "\n"
    "def\t157\topsadet.m\tsql:300:361\t417\n"
    "rowkey\tKeysSAD\tnocopy\n"
    "item\t157\topsadet.m\talways\n"
    "def\t1021\tcecucod.m\t75\t75\n"
    "rowkey\t-\tcopy\n"
    "item\t1021\tcecucod.m\talways\n";

// One line per file number in ascending order, so the shared definition appears twice, once as 64
// and once as 648, each with its own table name. In these lines the fifth field is the number of
// items, or 0 where the definition has a rowkey line, and the sixth is 1 for exactly those
// definitions.
const char* const good_index =
    "# index\n"
    "18\tslcust.m\t1302\t749\t2\t0\ta.fx\n"
    "64\tstkaud.m\tconverted:1902:2459\t401\t1\t0\ta.fx\n"
    "157\topsadet.m\tsql:300:361\t417\t0\t1\ta.fx\n"
    "648\tstkaudh.m\tconverted:1902:2459\t401\t1\t0\ta.fx\n"
    "1021\tcecucod.m\t75\t75\t0\t1\ta.fx\n";

TEST_F(FxLoader, BuildsDefinitionsItemsAndColumns) {
    write("a.fx", good_fx);
    write("index.tsv", good_index);
    std::string error;
    ASSERT_TRUE(load(&error)) << error;
    ASSERT_EQ(reg_.defs.size(), 4u);
    ASSERT_EQ(reg_.index.size(), 5u);

    const fx_def* d = fx_registry_find(reg_, 18);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->tables[0], "slcust.m");
    EXPECT_EQ(d->row_length, 1302);
    EXPECT_EQ(d->struct_size, 749);
    EXPECT_FALSE(d->row_key_mode);
    ASSERT_EQ(d->items.size(), 2u);
    const fx_item_def& p = d->items[0];
    EXPECT_EQ(p.file, 181);
    EXPECT_EQ(p.default_fn, "fxdefault_slcustp");
    ASSERT_EQ(p.default_fills.size(), 3u);
    EXPECT_EQ(p.default_fills[0].kind, fx_fill_kind::text);
    // The quotes of the data line are not part of the value. They make trailing blanks visible, as
    // in "CC " below, which must keep its space.
    EXPECT_EQ(p.default_fills[0].chars, "N");
    EXPECT_EQ(p.default_fills[1].kind, fx_fill_kind::bytes);
    EXPECT_EQ(p.default_fills[1].chars, "CC ");
    EXPECT_EQ(p.default_fills[2].kind, fx_fill_kind::real);
    // 1.5 has an exact binary form, so comparing doubles for equality is sound here.
    EXPECT_EQ(p.default_fills[2].value, 1.5);
    EXPECT_EQ(p.default_fills[2].row_offset, 40);
    const fx_column& c = p.columns[0].column;
    EXPECT_STREQ(c.name.data(), "partial_release");
    EXPECT_EQ(c.width, 2);
    EXPECT_EQ(c.row_offset, 10);
    EXPECT_EQ(c.struct_offset, 0);
    EXPECT_TRUE(p.columns[0].guard.all_of.empty());

    const fx_item_def& t = d->items[1];
    EXPECT_EQ(fx_rule_text(t.installed), "using_da0746_da0820|project:DA0609");
    EXPECT_TRUE(t.default_fn.empty());
    // Only the first 20 characters of a name are held.
    EXPECT_STREQ(t.columns[0].column.name.data(), "def_transport_priori");
    // Blanks and brackets are accepted in a column name, and at eleven characters this one is held
    // whole.
    EXPECT_STREQ(t.columns[1].column.name.data(), "expense [0]");
    EXPECT_EQ(fx_rule_text(t.columns[1].guard), "!using_da0848");

    const fx_def* a = fx_registry_find(reg_, 64);
    ASSERT_NE(a, nullptr);
    // Comparing the pointers shows that both file numbers lead to one definition object, not to
    // two equal copies.
    EXPECT_EQ(a, fx_registry_find(reg_, 648));
    EXPECT_EQ(a->row_choice, fx_row_choice::st_audit_converted);
    // A two-way length keeps both numbers and the second argument picks one: for
    // "converted:1902:2459", 1 gives 1902 and 0 gives 2459. The sql form of file 157 follows the
    // same pattern, with -1 giving 300 and 0 giving 361.
    EXPECT_EQ(fx_def_row_length(*a, 1), 1902);
    EXPECT_EQ(fx_def_row_length(*a, 0), 2459);
    EXPECT_EQ(a->key_fn, "some_key");
    EXPECT_EQ(a->items[0].move_fn, "MoveX");

    const fx_def* s = fx_registry_find(reg_, 157);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->row_key_mode);
    EXPECT_FALSE(s->whole_row_copy);
    EXPECT_EQ(s->row_key_fn, "KeysSAD");
    EXPECT_EQ(fx_def_row_length(*s, -1), 300);
    EXPECT_EQ(fx_def_row_length(*s, 0), 361);

    const fx_def* w = fx_registry_find(reg_, 1021);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->whole_row_copy);
    // A "-" in the rowkey line stands for no key function and is held as an empty name, while the
    // line still turns on row-key mode.
    EXPECT_EQ(w->row_key_fn, "");
    EXPECT_EQ(fx_def_row_length(*w, 0), 75);

    EXPECT_EQ(fx_registry_find(reg_, 0), nullptr);
    // 19 lies between the defined numbers 18 and 64, so a lookup that settled for the nearest
    // entry would fail here.
    EXPECT_EQ(fx_registry_find(reg_, 19), nullptr);
    const fx_index_entry* e = fx_index_find(reg_, 157);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->row_key_mode);
    EXPECT_EQ(e->row_choice, fx_row_choice::ansisql);
    EXPECT_EQ(fx_index_find(reg_, 19), nullptr);
}

TEST_F(FxLoader, RefusesDamagedLinesNamingFileAndLine) {
    // These two lines are valid and serve as the lead-in of most cases, which fixes the line
    // number to expect. With both in front, a col line of width 0 is the third line and must be
    // reported as "a.fx:3:".
    const std::string def = "def\t18\tslcust.m\t1302\t749\n";
    const std::string item = "item\t181\tslcustp.m\talways\n";
    struct Case {
        std::string fx;
        const char* where;  // expected start of the message
    } cases[] = {
        {"item\t181\tslcustp.m\talways\n", "a.fx:1:"},
        {def + "col\tx\t2\t10\t0\n", "a.fx:2:"},
        {def + item + "col\tx\t0\t10\t0\n", "a.fx:3:"},
        {def + item + "col\tx\t2\t-1\t0\n", "a.fx:3:"},
        {def + item + "col\tx\t2\t10\n", "a.fx:3:"},
        {def + item + "col\tx\t2\t10\t0\ta|b&c\n", "a.fx:3:"},
        {def + item + "col\t\t2\t10\t0\n", "a.fx:3:"},
        {def + item + "col\tx\t2\t10\t0x\n", "a.fx:3:"},
        {def + item + "col\tx\t2\t10\t99999999999\n", "a.fx:3:"},
        {def + "item\t181\tslcustp.m\tusing_a|\n", "a.fx:2:"},
        {def + "item\t181\tslcustp.m\n", "a.fx:2:"},
        {def + item + "fill\t10\ttext\t\"N\"\n", "a.fx:3:"},
        {def + item + "default\tf\nfill\t10\ttext\tN\n", "a.fx:4:"},
        {def + item + "default\tf\nfill\t10\ttext\t\"\"\n", "a.fx:4:"},
        {def + item + "default\tf\nfill\t10\tdouble\tone\n", "a.fx:4:"},
        {def + item + "default\tf\nfill\t10\tint\t1\n", "a.fx:4:"},
        {def + item + "default\tf\ndefault\tg\n", "a.fx:4:"},
        {def + item + "move\tm\nmove\tm\n", "a.fx:4:"},
        {def + item + "rowkey\tKeysSAD\tnocopy\n", "a.fx:3:"},
        {def + "rowkey\tKeysSAD\tmaybe\n", "a.fx:2:"},
        {def + "keyfn\tk\nkeyfn\tk\n", "a.fx:3:"},
        {def + item + "bogus\t1\n", "a.fx:3:"},
        {"def\t18\tslcust.m\tsql:1302\t749\n", "a.fx:1:"},
        {"def\t18\tslcust.m\tfast:1:2\t749\n", "a.fx:1:"},
        {"def\t18\tslcust.m\t1302\t0\n", "a.fx:1:"},
        {"def\t18,19\tslcust.m\t1302\t749\n", "a.fx:1:"},
        {"def\t18,19,20\ta.m,b.m,c.m\t1302\t749\n", "a.fx:1:"},
        {def, "a.fx:1:"},                                  // a definition without items
        {def + item + def + item, "a.fx:3:"},              // file 18 twice
    };
    for (const Case& c : cases) {
        write("a.fx", c.fx);
        // An empty index holds no entry to refuse, so the complaint has to come from the
        // definition file.
        write("index.tsv", "");
        std::string error;
        EXPECT_FALSE(load(&error)) << c.fx;
        // rfind with position 0 can match only at the very start, so a result of 0 means the
        // message begins with the expected file and line, and any other message gives npos.
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.fx << " -> " << error;
    }
}

TEST_F(FxLoader, RefusesAnIndexThatDoesNotFitTheDefinitions) {
    // The definitions stay valid throughout, so each refusal is caused by the index alone.
    write("a.fx", good_fx);
    struct Case {
        const char* index;
        const char* where;
    } cases[] = {
        {"19\tplsupp.m\t919\t305\t10\t0\ta.fx\n", "index.tsv:1:"},               // no definition
        {"64\tstkaud.m\t1902\t401\t1\t0\ta.fx\n18\tslcust.m\t1302\t749\t2\t0\ta.fx\n",
         "index.tsv:2:"},                                                         // not ascending
        {"18\tslcust.m\t1302\t749\t2\t2\ta.fx\n", "index.tsv:1:"},               // row-key flag
        {"18\tslcust.m\t1302\t749\n", "index.tsv:1:"},                           // fields
    };
    for (const Case& c : cases) {
        write("index.tsv", c.index);
        std::string error;
        EXPECT_FALSE(load(&error)) << c.index;
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.index << " -> " << error;
    }
}

TEST_F(FxLoader, NeedsDefinitionFilesAndTheIndex) {
    std::string error;
    // At this point the directory exists but is empty.
    EXPECT_FALSE(load(&error));
    EXPECT_NE(error.find("no definition files"), std::string::npos) << error;
    write("a.fx", good_fx);
    EXPECT_FALSE(load(&error));
    // The index file does not exist yet, so there is no line to name and the message carries line
    // number 0.
    EXPECT_EQ(error.rfind("index.tsv:0:", 0), 0u) << error;
    // A directory that does not exist must give false as well, not an exception.
    EXPECT_FALSE(fx_registry_load((dir_ / "missing").string(), reg_, &error));
}

// The second file defines 648 alone, while the first has it as the second number of "64,648".
// Uniqueness therefore holds for each file number across all definition files, not for each def
// line.
TEST_F(FxLoader, AFileNumberIsDefinedOnceAcrossFiles) {
    write("a.fx", good_fx);
    write("b.fx", "def\t648\tstkaudh.m\t1902\t401\nitem\t518\tstkaudt.m\talways\n");
    write("index.tsv", good_index);
    std::string error;
    EXPECT_FALSE(load(&error));
    EXPECT_NE(error.find("file 648 is defined twice"), std::string::npos) << error;
}

}  // namespace
