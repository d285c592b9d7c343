// The shipped extension definitions: totals, every definition against the
// registry index and the catalogue, and the invariants the engine relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/env.h"
#include "records/extensions/fx_registry.h"
#include "records/extensions/fx_switches.h"

namespace {

const fx_registry& reg() { return fx_registry_get(); }

// A file number without a definition is recorded as a failure and answered with a static empty
// definition, so the caller gets a usable reference and the test goes on to its other checks.
const fx_def& def_of(int file) {
    const fx_def* d = fx_def_find(file);
    if (!d) {
        ADD_FAILURE() << "no definition for " << file;
        static const fx_def none;
        return none;
    }
    return *d;
}

// Returns a pointer into the definition itself, to the first item with that table. Null comes back
// only after the failure is recorded, so a caller's own null check serves to stop the test, not to
// report the reason.
const fx_item_def* item_of(const fx_def& d, const std::string& table) {
    for (const fx_item_def& it : d.items)
        if (it.table == table) return &it;
    ADD_FAILURE() << "no item " << table;
    return nullptr;
}

// Compares the whole stored name, up to its NUL. A name longer than the stored form has to be
// asked for in its shortened form, as with "def_transport_priori" below.
const fx_column* column_of(const fx_item_def& it, const std::string& name) {
    for (const fx_column_def& c : it.columns)
        if (name == c.column.name.data()) return &c.column;
    ADD_FAILURE() << "no column " << name << " in " << it.table;
    return nullptr;
}

std::string where(const fx_def& d, const fx_item_def& it) { return d.origin + " " + it.table; }

// These totals change whenever a definition, item or column is added or removed, so an edit to the
// data has to update them. There are 155 file numbers for 153 definitions because 64 and 648 share
// one, as do 859 and 880. The 359 items include the base table that leads each of the 41 row-key
// definitions, which leaves 318 extension tables.
TEST(FxData, Totals) {
    size_t files = 0, items = 0, row_key = 0, columns = 0;
    for (const fx_def& d : reg().defs) {
        files += d.files.size();
        items += d.items.size();
        row_key += d.row_key_mode;
        for (const fx_item_def& it : d.items) columns += it.columns.size();
    }
    EXPECT_EQ(reg().defs.size(), 153u);
    EXPECT_EQ(files, 155u);
    EXPECT_EQ(reg().index.size(), 155u);
    EXPECT_EQ(items, 359u);
    EXPECT_EQ(row_key, 41u);
    EXPECT_EQ(columns, 1498u);
}

// Checks both directions: an index entry must lead to a definition with the same sizes and modes,
// and a file number in a definition must have an index entry. One direction alone would let an
// entry exist on the other side unnoticed.
TEST(FxData, EveryDefinitionAgreesWithTheIndex) {
    for (const fx_index_entry& e : reg().index) {
        const fx_def* d = fx_registry_find(reg(), e.file);
        ASSERT_NE(d, nullptr) << e.file;
        // files and tables run in parallel. Where one definition serves several file numbers, the
        // position of the number picks the table name that belongs to it.
        size_t pos = std::find(d->files.begin(), d->files.end(), e.file) - d->files.begin();
        EXPECT_EQ(d->tables[pos], e.table) << e.file;
        EXPECT_EQ(d->struct_size, e.struct_size) << e.file;
        EXPECT_EQ(d->row_choice, e.row_choice) << e.file;
        EXPECT_EQ(d->row_length, e.row_length) << e.file;
        EXPECT_EQ(d->row_length_other, e.row_length_other) << e.file;
        EXPECT_EQ(d->row_key_mode, e.row_key_mode) << e.file;
        // The index does not count the base table that a row-key definition carries as its first
        // item. File 157 has three items, so its entry must say 2.
        EXPECT_EQ(static_cast<int>(d->items.size()) - (d->row_key_mode ? 1 : 0), e.extension_tables)
            << e.file;
        // The part of origin before the first colon names the data file; without a colon the whole
        // string is compared.
        EXPECT_EQ(d->origin.substr(0, d->origin.find(':')), e.data_file) << e.file;
    }
    for (const fx_def& d : reg().defs)
        for (int32_t f : d.files) EXPECT_NE(fx_index_find(reg(), f), nullptr) << f;
}

// The engine data relies on this shape: a row-key definition serves one file, its first item is
// that file's own table with the rule "always", and the base file does not come back among the
// later items. Other definitions may carry neither a key function nor the whole-row flag.
TEST(FxData, RowKeyDefinitionsStartWithTheBaseTableAlwaysInstalled) {
    std::set<std::string> copies;
    for (const fx_def& d : reg().defs) {
        if (!d.row_key_mode) {
            EXPECT_TRUE(d.row_key_fn.empty()) << d.origin;
            EXPECT_FALSE(d.whole_row_copy) << d.origin;
            continue;
        }
        ASSERT_EQ(d.files.size(), 1u) << d.origin;
        EXPECT_EQ(d.items[0].file, d.files[0]) << d.origin;
        EXPECT_EQ(d.items[0].table, d.tables[0]) << d.origin;
        EXPECT_EQ(fx_rule_text(d.items[0].installed), "always") << d.origin;
        if (d.whole_row_copy) copies.insert(d.tables[0]);
        for (size_t i = 1; i < d.items.size(); ++i) EXPECT_NE(d.items[i].file, d.files[0]) << d.origin;
    }
    // The comparison is exact, so a further table copied as a whole row fails here until it is
    // listed. A set holds a name once, however many definitions of that table have the flag.
    EXPECT_EQ(copies, (std::set<std::string>{"rbgar.m", "cecucod.m", "cecutyp.m", "cheqlan.m"}));
}

// Within one extension row the columns of an item do not overlap and follow
// each other with at most one byte of alignment; a row-key item's columns
// are the base row's own and lie within it.
TEST(FxData, ColumnsOfOneRowFollowEachOther) {
    for (const fx_def& d : reg().defs) {
        for (size_t i = 0; i < d.items.size(); ++i) {
            const fx_item_def& it = d.items[i];
            std::vector<fx_column> cols;
            for (const fx_column_def& c : it.columns) cols.push_back(c.column);
            // The gap below is taken between neighbours in the row, so the columns are sorted by
            // row offset first; the order in the definition is not relied on.
            std::sort(cols.begin(), cols.end(),
                      [](const fx_column& a, const fx_column& b) { return a.row_offset < b.row_offset; });
            for (size_t k = 1; k < cols.size(); ++k) {
                // Distance from the end of one column to the start of the next. A column at 10 of
                // width 1 followed by one at 12 gives 12 - 11 = 1, which passes; a start at 13
                // gives 2 and fails, and an overlap gives a negative number.
                int gap = cols[k].row_offset - (cols[k - 1].row_offset + cols[k - 1].width);
                EXPECT_TRUE(gap == 0 || gap == 1)
                    << where(d, it) << ": " << cols[k - 1].name.data() << " then " << cols[k].name.data();
            }
            if (d.row_key_mode && i == 0) {
                // The smaller of the two lengths is the bound, so the columns fit the base row
                // whichever length is chosen when the definition is run.
                int32_t r = std::min(d.row_length, d.row_length_other);
                for (const fx_column& c : cols)
                    EXPECT_LE(c.row_offset + c.width, r) << where(d, it) << " " << c.name.data();
            }
        }
    }
}

// Two columns can share struct bytes only when they are never registered
// together: one guarded by "!s" in an item, the other in an item installed
// by "s".
bool exclusive(const fx_column_def& a, const fx_item_def& item_b) {
    // The rules are compared as text, so a guard that means the same but is written differently
    // does not count as exclusive. A column without a guard never does. The test is one-sided; the
    // caller tries both orders.
    return !a.guard.all_of.empty() && fx_rule_text(a.guard) == "!" + fx_rule_text(item_b.installed);
}

TEST(FxData, StructOffsetsOfOneDefinitionDoNotOverlap) {
    int shared = 0;
    for (const fx_def& d : reg().defs) {
        // Keeps the item beside its column because the exemption compares one column's guard with
        // the installed rule of the other column's item.
        struct Placed {
            const fx_column_def* col;
            const fx_item_def* item;
        };
        std::vector<Placed> all;
        for (const fx_item_def& it : d.items)
            for (const fx_column_def& c : it.columns) {
                all.push_back({&c, &it});
                EXPECT_LE(c.column.struct_offset + c.column.width, d.struct_size)
                    << where(d, it) << " " << c.column.name.data();
            }
        // Each pair is looked at once, across all items of the definition, because they all place
        // their columns in the same struct.
        for (size_t i = 0; i < all.size(); ++i) {
            for (size_t k = i + 1; k < all.size(); ++k) {
                const fx_column& a = all[i].col->column;
                const fx_column& b = all[k].col->column;
                // Ranges are half open, so touching columns pass: with width 8 at offset 0 and
                // width 8 at offset 8, the second condition is 8 < 8 and there is no overlap.
                bool overlap = a.struct_offset < b.struct_offset + b.width &&
                               b.struct_offset < a.struct_offset + a.width;
                if (!overlap) continue;
                if (exclusive(*all[i].col, *all[k].item) || exclusive(*all[k].col, *all[i].item)) {
                    ++shared;
                    continue;
                }
                ADD_FAILURE() << d.origin << ": " << all[i].item->table << "." << a.name.data() << " and "
                              << all[k].item->table << "." << b.name.data();
            }
        }
    }
    // The one documented alternative: three columns of slcash.m.
    EXPECT_EQ(shared, 3);
}

TEST(FxData, NamesAreUniqueWithinAnItemInTheirFirstTwentyCharacters) {
    for (const fx_def& d : reg().defs) {
        for (const fx_item_def& it : d.items) {
            std::set<std::string> seen;
            for (const fx_column_def& c : it.columns) {
                const auto& n = c.column.name;
                // A stored name has at most 20 characters and its NUL. Uniqueness is tested on
                // this stored form, since two long names that differ only after the twentieth
                // character would be the same column.
                EXPECT_EQ(n[20], '\0');
                EXPECT_GT(std::strlen(n.data()), 0u);
                EXPECT_TRUE(seen.insert(n.data()).second) << where(d, it) << " " << n.data();
            }
        }
    }
    const fx_item_def* tp = item_of(def_of(18), "slcsttp.m");
    ASSERT_NE(tp, nullptr);
    // Exactly 20 characters long, so it fills the stored name up to the NUL.
    EXPECT_NE(column_of(*tp, "def_transport_priori"), nullptr);
}

// Reads file number and table name from the first two fields of a line. Empty lines, lines
// starting with '#' and lines that do not begin with a number are passed over; if a number occurs
// twice, the later name stays. A file that cannot be opened gives an empty map, which the caller's
// size check catches.
std::map<int, std::string> catalogue() {
    std::map<int, std::string> cat;
    std::ifstream in(data_path("catalogue/filedef.tsv"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        int n;
        std::string name;
        if (f >> n >> name) cat[n] = name;
    }
    return cat;
}

TEST(FxData, EveryTableIsInTheCatalogueUnderItsName) {
    std::map<int, std::string> cat = catalogue();
    ASSERT_GT(cat.size(), 1000u);
    for (const fx_def& d : reg().defs) {
        // Indexing the map with a number the catalogue lacks yields an empty name, so an unknown
        // file shows up as a failed comparison with its table name.
        for (size_t i = 0; i < d.files.size(); ++i) EXPECT_EQ(cat[d.files[i]], d.tables[i]) << d.origin;
        for (const fx_item_def& it : d.items) EXPECT_EQ(cat[it.file], it.table) << where(d, it);
    }
}

TEST(FxData, SharedAndSeparateDefinitions) {
    // Pointers are compared, not contents: the two file numbers must reach the very same
    // definition object.
    EXPECT_EQ(fx_def_find(64), fx_def_find(648));
    EXPECT_EQ(fx_def_find(859), fx_def_find(880));
    EXPECT_EQ(fx_def_find(0), nullptr);
    // Files 596 and 339 have the same table and the same sizes but 2 and 3 items, which shows that
    // a definition belongs to a file number and cannot be looked up by table name.
    struct Case {
        int file;
        const char* table;
        int32_t row, x;
        size_t items;
        const char* first_item;
    } cases[] = {
        {18, "slcust.m", 1302, 749, 18, "slcustp.m"},
        {741, "porchd.m", 1070, 200, 1, "porche.m"},
        {742, "porchst.m", 1070, 200, 1, "porchste.m"},
        {603, "porcsup.m", 67, 31, 1, "porecsux.m"},
        {596, "prpj.m", 745, 798, 2, "prpj.m"},
        {339, "prpj.m", 745, 798, 3, "prpj.m"},
    };
    for (const Case& c : cases) {
        const fx_def& d = def_of(c.file);
        EXPECT_EQ(d.tables[0], c.table);
        EXPECT_EQ(d.row_length, c.row);
        EXPECT_EQ(d.struct_size, c.x);
        ASSERT_EQ(d.items.size(), c.items) << c.file;
        EXPECT_EQ(d.items[0].table, c.first_item);
    }
    const fx_def& nljrn = def_of(205);
    EXPECT_EQ(nljrn.row_choice, fx_row_choice::ansisql);
    // A nonzero answer selects the first length and 0 the other, so file 205 has rows of 1303
    // bytes on the SQL back end and 3487 elsewhere.
    EXPECT_EQ(fx_def_row_length(nljrn, 1), 1303);
    EXPECT_EQ(fx_def_row_length(nljrn, 0), 3487);
    EXPECT_EQ(nljrn.struct_size, 2528);
    for (int f : {64, 859}) {
        const fx_def& a = def_of(f);
        EXPECT_EQ(a.row_choice, fx_row_choice::st_audit_converted);
        EXPECT_EQ(fx_def_row_length(a, 1), 1902);
        EXPECT_EQ(fx_def_row_length(a, 0), 2459);
        EXPECT_EQ(a.items[0].table, "stkaudt.m");
    }
}

// Only the names in the data are compared here. Whether a function is registered under such a name
// comes out when fx_define runs the definition.
TEST(FxData, RowKeyKeyAndMoveFunctions) {
    EXPECT_EQ(def_of(157).row_key_fn, "KeysSAD");
    EXPECT_EQ(def_of(573).row_key_fn, "KeysCMILT");
    EXPECT_EQ(def_of(165).row_key_fn, "KeysCEAUK1");
    EXPECT_EQ(def_of(177).row_key_fn, "KeysCEAUNOT");
    EXPECT_EQ(def_of(187).row_key_fn, "KeysCEAH");
    EXPECT_EQ(def_of(927).row_key_fn, "KeysCURRA");
    EXPECT_EQ(def_of(1023).row_key_fn, def_of(1024).row_key_fn);
    EXPECT_EQ(def_of(339).row_key_fn, "");

    // Both maps are collected over all definitions and compared whole, so a move or key function
    // added to any other table fails the test as well.
    std::map<std::string, std::string> moves, keys;
    for (const fx_def& d : reg().defs) {
        for (const fx_item_def& it : d.items)
            if (!it.move_fn.empty()) moves[it.table] = it.move_fn;
        if (!d.key_fn.empty()) keys[d.tables[0]] = d.key_fn;
    }
    EXPECT_EQ(moves, (std::map<std::string, std::string>{{"ceaukse.m", "MoveCEAUK7"},
                                                         {"ceaukei.m", "MoveCEAUK8"},
                                                         {"ceauvf.m", "MoveCEAUVF"},
                                                         {"ceauvm.m", "MoveCEAUVM"},
                                                         {"ceauvc.m", "MoveCEAUVC"},
                                                         {"ceauvo.m", "MoveCEAUVO"},
                                                         {"cecuraud.m", "MoveCURRA"}}));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys.begin()->first, "nltran.m");

    // A row-key record: opsadet.m's key fields first, its extension tables
    // behind the stored row's columns.
    const fx_def& sad = def_of(157);
    ASSERT_EQ(sad.items.size(), 3u);
    EXPECT_EQ(sad.items[1].columns[0].column.struct_offset, 365);
    EXPECT_EQ(sad.items[2].columns[0].column.struct_offset, 401);
    for (int f : {1021, 1022, 1025}) EXPECT_TRUE(def_of(f).items[0].columns.empty()) << f;
}

// What a missing row reads as, where an item has a default-row function.
TEST(FxData, DefaultRows) {
    struct Fill {
        int file;
        const char* table;
        int32_t offset;
        fx_fill_kind kind;
        const char* chars;
        // Carries the expected number of a real fill; the text and bytes cases expect 0 here and
        // have their content in chars.
        double value;
    } cases[] = {
        {18, "slcustp.m", 10, fx_fill_kind::text, "N", 0},
        {8, "stockt.m", 24, fx_fill_kind::text, "N", 0},
        {15, "stkwhmt.m", 8, fx_fill_kind::text, "        ", 0},
        {208, "plinvg.m", 48, fx_fill_kind::text, "n", 0},
        {64, "stauds.m", 12, fx_fill_kind::bytes, "CCCCCCCCCC", 0},
        {1003, "pdrecc.m", 40, fx_fill_kind::real, "", 1.0},
        {299, "cecontx.m", 164, fx_fill_kind::text, "                ", 0},
        {244, "nlprx.m", 18, fx_fill_kind::text, " ", 0},
        {66, "cencure.m", 38, fx_fill_kind::text, "N", 0},
    };
    for (const Fill& c : cases) {
        const fx_item_def* it = item_of(def_of(c.file), c.table);
        ASSERT_NE(it, nullptr);
        EXPECT_FALSE(it->default_fn.empty()) << c.table;
        // The fill is found by its row offset, so the order of fills within an item does not
        // matter.
        auto f = std::find_if(it->default_fills.begin(), it->default_fills.end(),
                              [&](const fx_fill& x) { return x.row_offset == c.offset; });
        ASSERT_NE(f, it->default_fills.end()) << c.table << " at " << c.offset;
        EXPECT_EQ(f->kind, c.kind) << c.table;
        EXPECT_EQ(f->chars, c.chars) << c.table;
        EXPECT_EQ(f->value, c.value) << c.table;
    }
    EXPECT_EQ(item_of(def_of(208), "plinvg.m")->default_fills.size(), 10u);
    EXPECT_EQ(item_of(def_of(299), "cecontx.m")->default_fills.size(), 10u);
    // A row of zeros still counts as found; no default means not found.
    EXPECT_FALSE(item_of(def_of(65), "stquea.m")->default_fn.empty());
    EXPECT_TRUE(item_of(def_of(65), "stquea.m")->default_fills.empty());
    EXPECT_TRUE(item_of(def_of(44), "opheadg.m")->default_fn.empty());
    // Every fill lies on a column of its item.
    for (const fx_def& d : reg().defs)
        for (const fx_item_def& it : d.items)
            for (const fx_fill& f : it.default_fills) {
                // Only the first byte of a fill is tested against the columns; its length is not
                // part of this check.
                bool inside = false;
                for (const fx_column_def& c : it.columns)
                    inside |= f.row_offset >= c.column.row_offset &&
                              f.row_offset < c.column.row_offset + c.column.width;
                EXPECT_TRUE(inside) << where(d, it) << " fill at " << f.row_offset;
            }
}

// A site for the rule tests: the listed switches are on, nothing else.
std::set<std::string> site_on;
// Reads site_on at the time of the call, so a test can change the set halfway and evaluate the
// same rules again.
int site_answer(const fx_term& t) { return site_on.count(t.name) ? 1 : 0; }

// The term answer is one hook for the whole program. TearDown therefore puts the real one back and
// empties the set, or switches turned on in one test would still hold in the next.
class FxSite : public ::testing::Test {
protected:
    void SetUp() override { fx_set_term_answer(site_answer); }
    void TearDown() override {
        fx_set_term_answer(fx_switch_answer);  // the hook the program started with
        site_on.clear();
    }
    // Positions of the installed items in definition order, which lets a test name them without
    // repeating table names.
    static std::vector<size_t> installed(int file) {
        std::vector<size_t> on;
        const fx_def& d = def_of(file);
        for (size_t i = 0; i < d.items.size(); ++i)
            if (fx_rule_eval(d.items[i].installed) != 0) on.push_back(i);
        return on;
    }
};

TEST_F(FxSite, NothingIsInstalledWhereNoSwitchIsOn) {
    EXPECT_TRUE(installed(18).empty());
    EXPECT_EQ(def_of(18).items.size(), 18u);
    EXPECT_EQ(installed(229), (std::vector<size_t>{0}));  // cbtrnac.m is always there
}

// One switch acts on several files, and not at the same position: it installs the first item of 18
// and 44 but the second of 45.
TEST_F(FxSite, OnlyPartialReleaseOn) {
    site_on = {"using_op_partrel"};
    EXPECT_EQ(installed(18), (std::vector<size_t>{0}));
    EXPECT_EQ(installed(44), (std::vector<size_t>{0}));
    EXPECT_EQ(installed(45), (std::vector<size_t>{1}));
}

TEST_F(FxSite, StockAndItsCopyDifferInTheAnalysisTable) {
    site_on = {"using_da0533"};
    EXPECT_EQ(installed(8), (std::vector<size_t>{2}));  // stockxpg.m
    EXPECT_TRUE(installed(652).empty());               // astxpg.m is not
}

TEST_F(FxSite, SalesLedgerCashMovesThreeColumnsBetweenTables) {
    const fx_def& d = def_of(488);
    const fx_item_def* mc = item_of(d, "slcashmc.m");
    const fx_item_def* dmc = item_of(d, "slcashdmc.m");
    ASSERT_TRUE(mc && dmc);
    // Applies the column guards the way fx_define does, but leaves the item's own installed rule
    // aside; that is asked separately below.
    auto registered = [](const fx_item_def& it) {
        std::set<std::string> names;
        for (const fx_column_def& c : it.columns)
            if (fx_rule_eval(c.guard) != 0) names.insert(c.column.name.data());
        return names;
    };
    site_on = {"using_da0659_da0814"};
    EXPECT_EQ(registered(*mc).count("alloc_trn"), 1u);
    EXPECT_EQ(registered(*mc).size(), 26u);
    EXPECT_EQ(fx_rule_eval(dmc->installed), 0);
    site_on = {"using_da0659_da0814", "using_da0848"};
    EXPECT_EQ(registered(*mc).count("alloc_trn"), 0u);
    // The second switch takes three columns out of slcashmc.m, 26 - 3 = 23, while slcashdmc.m
    // becomes installed. These are the three shared places counted in the struct overlap test.
    EXPECT_EQ(registered(*mc).size(), 23u);
    EXPECT_NE(fx_rule_eval(dmc->installed), 0);
    // Both tables use the same struct offset, so a reader of the record finds the value in one
    // place whichever table it was stored in.
    EXPECT_EQ(column_of(*dmc, "alloc_trn")->struct_offset, column_of(*mc, "alloc_trn")->struct_offset);
}

}  // namespace
