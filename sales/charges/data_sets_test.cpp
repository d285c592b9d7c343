// Data sets of sales orders read along the seeded order map: the rows of
// an order, its lines and their stock records, and the walks over them.
#include "sales/charges/data_sets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "sales/charges/engine_tables.h"
#include "records/catalogue/catalogue.h"
#include "sales/charges/charge_test_rows.h"
#include "sales/charges/entity_join_map.h"
#include "sales/charges/expression_elements.h"

namespace {

using namespace charge_test;

// Set while the program's statics are initialised, so temp_company() has run before SetUpTestSuite
// writes the first order row.
TempCompanyEnvironment* const company = temp_company();

// Builds by hand the kind of token that VerifyTokensAgainstEJMap takes. make_path gives every
// table the column name "x" and still expects success, so in these tests only the table name
// decides which joins the path gets.
CGToken column_token(const char* table, const char* column) {
    CGToken t;
    t.text = column;
    t.kind = 14;
    std::snprintf(t.table, sizeof t.table, "%s", table);
    std::snprintf(t.columns[0], sizeof t.columns[0], "%s", column);
    return t;
}

// The orders of the tests: 0000000101 with two lines (the first line's
// product twice in stock), 0000000102 with one line, 0000000103 without.
class DataSets : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the tests share these stored rows and must not change
    // them. Both orders with lines use PROD-A, so a test that reads one order must not pick up the
    // other's line.
    static void SetUpTestSuite() {
        order_header("0000000101", "CUST01");
        order_line("0000000101", 1, "W1", "PROD-A", 10);
        order_line("0000000101", 2, "W1", "PROD-B", 20);
        order_header("0000000102", "CUST02");
        order_line("0000000102", 1, "W1", "PROD-A", 30.5);
        order_header("0000000103", "CUST03");
        stock_row("W1", "PROD-A");
        stock_row("W1", "PROD-B");
    }
    void SetUp() override {
        map = CGBuildEJMap("sop_order_header");
        // When this fails, the test body is skipped but TearDown still runs, with the lists below
        // still null.
        ASSERT_NE(map, nullptr);
        working = CGEntityListNew();
        caller = CGEntityListNew();
        set = CGDataSetNew();
    }
    void TearDown() override {
        // path is still null in the tests that never call make_path, so this call is also handed a
        // null pointer.
        CGEJPathListFree(path);
        CGEJMapListFree(map);
        CGEntityListFree(working);
        CGEntityListFree(caller);
        CGDataSetFree(set);
    }
    // The path for tokens of these tables.
    void make_path(std::vector<const char*> tables) {
        // A failed ASSERT in here leaves only this helper, not the test that called it. The test
        // would then go on with path still null.
        CGTokenList tokens;
        for (const char* t : tables) tokens.tokens.push_back(column_token(t, "x"));
        ASSERT_EQ(VerifyTokensAgainstEJMap("000", &tokens, map), -1);
        path = CGMakeEJPath(map);
        ASSERT_NE(path, nullptr);
    }
    // "entity key" of every item of a row set, in item order.
    static std::vector<std::string> rows_of(const CGDataSet* rows) {
        std::vector<std::string> out;
        // The item keys are numbers padded with zeros to ten digits, so the map's text order is
        // also the reading order: 0000000002 comes before 0000000010.
        for (const auto& [k, item] : rows->items) out.push_back(std::string(item.entity.name) + " " + item.entity.key);
        return out;
    }
    CGEJMapList* map = nullptr;
    CGEJPathList* path = nullptr;
    CGEntityList* working = nullptr;
    CGEntityList* caller = nullptr;
    CGDataSet* set = nullptr;
};

TEST_F(DataSets, AnOrderGivesOneDataRowPerLineThenFails) {
    make_path({"sop_order_detail", "stock_record"});
    ASSERT_EQ(DataSetRetrieval(path, "0000000101", caller, working, set), -1);
    ASSERT_EQ(set->items.size(), 5u) << "header, two lines, two stock records";
    const CGSetItem& line1 = set->items.at("0000000002");
    EXPECT_STREQ(line1.upper_level, "0000000001") << "a line hangs from the header";
    EXPECT_STREQ(set->items.at("0000000003").oto_upper_level, "0000000002") << "the stock record from its line";

    // An item with an empty key stands before the first one, so the first GetNextDataRow call
    // gives the first data row. The same item is passed on each time, as it holds the position of
    // the walk.
    CGSetItem item;
    CGDataSet rows;
    const std::vector<std::vector<std::string>> expected = {
        {"sop_order_header 0000000101", "sop_order_detail 00000001010001", "stock_record W1PROD-A"},
        {"sop_order_header 0000000101", "sop_order_detail 00000001010002", "stock_record W1PROD-B"},
    };
    for (const auto& e : expected) {
        ASSERT_EQ(GetNextDataRow(set, &item, &rows), -1);
        std::vector<std::string> got = rows_of(&rows);
        // Stock keys come back padded with blanks, so the trailing ones are cut before the
        // comparison. Each text starts with a table name, so it can't become empty.
        for (std::string& s : got) s.erase(s.find_last_not_of(' ') + 1);
        EXPECT_EQ(got, e);
    }
    const CGSetItem last = item;
    EXPECT_EQ(GetNextDataRow(set, &item, &rows), 0);
    EXPECT_STREQ(item.key, last.key) << "a failed step leaves the item";

    // The header has nothing above it, so its sub data set is itself and the four rows below. For
    // a line, the set also takes in the header above, as the next test shows.
    CGSetItem header = set->items.at("0000000001");
    CGDataSet below;
    ASSERT_EQ(GetSubDataSet(set, &header, &below), -1);
    EXPECT_EQ(below.items.size(), 5u) << "the header's sub data set is everything";
}

TEST_F(DataSets, ALinesSubDataSetWalksToThatLineOnly) {
    // The sub data set of a line shares the header's sub-keys, which still
    // name every line of the order: the walk takes only the line it holds.
    make_path({"sop_order_detail", "stock_record"});
    ASSERT_EQ(DataSetRetrieval(path, "0000000101", caller, working, set), -1);
    // Items 2 and 4 are the two lines; 3 and 5 are their stock records. The second line matters
    // most: a walk that simply took the header's first sub-key would look for item 2, which that
    // set doesn't hold.
    for (const char* line : {"0000000002", "0000000004"}) {
        CGDataSet sub;
        ASSERT_EQ(GetSubDataSet(set, &set->items.at(line), &sub), -1) << line;
        EXPECT_EQ(sub.items.size(), 3u) << line << ": header, line, stock record";
        CGSetItem item;
        CGDataSet rows;
        ASSERT_EQ(GetNextDataRow(&sub, &item, &rows), -1) << line;
        // The walk has to end on the lowest row it can reach. Stopping at the header, which is
        // also in the sub set, would give a data row without the line.
        EXPECT_STRNE(item.entity.name, "sop_order_header") << line;
        EXPECT_EQ(rows.items.count(line), 1u) << line;
        CGSetItem at_two;
        ASSERT_EQ(CGFirstSetItemAtLevelN(&sub, &at_two, 2), -1) << line;
        EXPECT_STREQ(at_two.key, line);
        EXPECT_EQ(GetNextDataRow(&sub, &item, &rows), 0) << line << ": one data row";
    }
}

TEST_F(DataSets, LinesAreReadByTheOrderNumberAndStopAtTheNextOrder) {
    make_path({"sop_order_detail"});
    ASSERT_EQ(DataSetRetrieval(path, "0000000102", caller, working, set), -1);
    ASSERT_EQ(set->items.size(), 2u);
    EXPECT_EQ(std::string(set->items.at("0000000002").entity.key), "00000001020001");

    ASSERT_EQ(DataSetRetrieval(path, "0000000103", caller, working, set), -1);
    // The set still held two items from order 0000000102 when it was passed in again. A left-over
    // item 2 would make the size two, so this also checks that the retrieval starts from an empty
    // set.
    ASSERT_EQ(set->items.size(), 1u) << "a header without lines";
    CGSetItem item;
    CGDataSet rows;
    ASSERT_EQ(GetNextDataRow(set, &item, &rows), -1);
    EXPECT_STREQ(item.key, "0000000001");
    EXPECT_EQ(GetNextDataRow(set, &item, &rows), 0) << "the header is the only leaf";

    CGSetItem bottom = set->items.at("0000000001");
    ASSERT_EQ(StepDownToLevelN(set, &bottom, CG_BOTTOM_LEVEL, 1, ""), -1);
    EXPECT_STREQ(bottom.key, "0000000001") << "no sub-keys: unchanged";
    EXPECT_EQ(StepDownToLevelN(set, &bottom, 2, 1, ""), 0) << "no level 2 below it";

    CGEntityListClear(working);
    EXPECT_EQ(DataSetRetrieval(path, "0000000999", caller, working, set), 0) << "no such order";
    EXPECT_TRUE(set->items.empty());
    EXPECT_TRUE(working->entries.empty());
}

TEST_F(DataSets, RowsTheCallerHoldsAreNotRead) {
    make_path({"sop_order_detail"});
    // The caller's header of an order that is not stored yet, and its
    // changed copy of a stored order's header.
    for (const char* order : {"0000000777", "0000000101"}) {
        // The entry must carry the same table name and key that the path looks up, or the row
        // would not be found in the caller's list. The HELD marker at offset 22 tells this copy
        // from the stored row.
        CGEntityEntry held;
        std::snprintf(held.name, sizeof held.name, "sop_order_header");
        std::snprintf(held.key, sizeof held.key, "%s", order);
        held.data = std::make_shared<std::vector<char>>(1059, '\0');
        std::memcpy(held.data->data(), order, 10);
        std::memcpy(held.data->data() + 22, "HELD", 4);
        CGEntityListAdd(caller, held);
    }
    // Order 0000000777 is stored nowhere, so success is only possible with the caller's header. It
    // has no stored lines either, hence the single item.
    ASSERT_EQ(DataSetRetrieval(path, "0000000777", caller, working, set), -1);
    ASSERT_EQ(set->items.size(), 1u);
    ASSERT_EQ(DataSetRetrieval(path, "0000000101", caller, working, set), -1);
    // Only the header comes from the caller. The two lines are not in its list and are still read
    // from the table, which makes three items.
    ASSERT_EQ(set->items.size(), 3u);
    const CGSetItem& header = set->items.at("0000000001");
    ASSERT_TRUE(header.entity.data);
    EXPECT_EQ(std::string(header.entity.data->data() + 22, 4), "HELD") << "the caller's row, not the stored one";
}

TEST_F(DataSets, LevelsAreWalkedAcrossParents) {
    // Three levels by hand: a master, two middle items, leaves under each.
    CGEntityEntry e;
    // The entity is left blank because the walks go by the links between the items, not by row
    // contents. The arguments are parent, number and link, and parent 0 goes with the master.
    CGAddSetItem(set, 0, 1, 0, e);
    CGAddSetItem(set, 1, 2, 2, e);
    CGAddSetItem(set, 2, 3, 2, e);
    CGAddSetItem(set, 2, 4, 2, e);
    CGAddSetItem(set, 1, 5, 2, e);
    // Item 6 hangs one to one from item 5 and so stays on level 2. Item 7, one to many below item
    // 6, is therefore on level 3 and not on level 4.
    CGAddSetItem(set, 5, 6, 1, e);
    CGAddSetItem(set, 6, 7, 2, e);
    CGSetItem item;
    std::vector<std::string> third;
    while (GetNextSetItemAtLevelN(set, &item, 3)) third.push_back(item.key);
    EXPECT_EQ(third, (std::vector<std::string>{"0000000003", "0000000004", "0000000007"}))
        << "the next level-3 item under the next level-2 item, through its satellite";
    CGSetItem leaf;
    std::vector<std::string> leaves;
    CGDataSet rows;
    while (GetNextDataRow(set, &leaf, &rows)) leaves.push_back(leaf.key);
    EXPECT_EQ(leaves, third);
    EXPECT_EQ(rows.items.size(), 0u) << "cleared by the failing call";
}

TEST_F(DataSets, JoinKeysLongerThanFortyAreEmpty) {
    CGEntityEntry row;
    std::snprintf(row.name, sizeof row.name, "sop_order_detail");
    std::snprintf(row.key, sizeof row.key, "00000001010001");
    // The row is filled with zero bytes, yet the key expected below is padded with blanks: 2
    // characters of warehouse and 20 of product make 22, of which 14 are blanks after PROD-A.
    row.data = std::make_shared<std::vector<char>>(899, '\0');
    std::memcpy(row.data->data() + 18, "W1", 2);
    std::memcpy(row.data->data() + 22, "PROD-A", 6);
    CGEntityListAdd(working, row);
    CGEJPathEntry entry;
    std::snprintf(entry.link_table, sizeof entry.link_table, "sop_order_detail");
    entry.columns.names[0] = "warehouse";
    entry.columns.from[0] = 1;
    entry.columns.to[0] = 2;
    entry.columns.names[1] = "product";
    entry.columns.from[1] = 1;
    entry.columns.to[1] = 20;
    EXPECT_EQ(std::string(CGBuildJoinKey(entry, working)), "W1PROD-A              ");
    // One character over the limit gives an empty key, not a shortened one. With 38 below, 2 + 38
    // is exactly 40 and is still accepted.
    entry.columns.to[1] = 39;  // 2 + 39 characters
    EXPECT_EQ(std::string(CGBuildJoinKey(entry, working)), "");
    entry.columns.to[1] = 38;
    EXPECT_EQ(std::string(CGBuildJoinKey(entry, working)).size(), 40u);
    std::snprintf(entry.link_table, sizeof entry.link_table, "stock_record");
    EXPECT_EQ(std::string(CGBuildJoinKey(entry, working)), "") << "no row of the link table";
}

// A join table outside the catalogue that a path opened is closed by the
// path's close, also where it got the process's first handle.
TEST_F(DataSets, AClosedPathLeavesNoJoinTableOpen) {
    ASSERT_LT(TableFile("ce_country", 0), 0) << "the case needs a table outside the catalogue";
    CGEJPathList* own = CGEJPathListNew();
    CGEJPathEntry entry;
    std::snprintf(entry.level, sizeof entry.level, "01");
    std::snprintf(entry.join_table, sizeof entry.join_table, "ce_country");
    ASSERT_EQ(CGEJPathListWrite(own, entry), -1);
    // Handle 0 held while the dictionary opens, then let go for the path.
    dbi_close(-1, 0);
    const int first = dbi_open("st/stock.m", 0, 0, 0);
    ASSERT_EQ(first, 0) << dbi_errmsg();
    TableFile("ce_country", 0);
    dbi_close(CGOpenTable("ce_country"), 0);
    dbi_close(first, 0);
    ASSERT_EQ(CGOpenPathTables(own, true), -1);
    ASSERT_EQ(own->entries.size(), 1u);
    // Zero is a valid handle here, so only a negative table_handle can mean "not open". A close
    // that took 0 for "none" would leave the table open.
    EXPECT_EQ(own->entries[0].table_handle, 0);
    // The key count serves as a probe: above zero while handle 0 is open, negative once it is
    // closed.
    EXPECT_GT(dbi_keycount(0), 0);
    CGOpenPathTables(own, false);
    EXPECT_LT(own->entries[0].table_handle, 0);
    EXPECT_LT(dbi_keycount(0), 0) << "handle 0 still open";
    CGEJPathListFree(own);
}

}  // namespace
