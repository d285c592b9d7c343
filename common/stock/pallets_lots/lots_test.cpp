/*
 * Runs the lot functions against the tables of a temporary company and checks results, popups,
 * printed text and stored rows. Before each fixture test the lot and queue tables are emptied and
 * four lots are written, so a test starts from exactly those rows. Screens are driven by a script
 * of key lines handed to in_process, whose transcript shows what was displayed; the script needs a
 * line for each input asked for, popups included. Stored rows are read again after the run,
 * through a handle of the test's own.
 */
#include "common/screens/testing/same_process.h"
#include "common/stock/pallets_lots/lots.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/stock_lots.h"
#include "tables/stock_queue.h"

namespace {

using namespace common_test;

// Initialised at namespace scope, thus before main runs a test, so the company is there when the
// fixture first clears a table.
TempCompanyEnvironment* const company = temp_company();

constexpr const char* LOTS = "st/stlot.m";
constexpr const char* QUEUE = "st/stque.m";

// The group goes into analysis code A, which is the lot's group only while STLOTGROUP is A, as the
// fixture sets it. A test that changes the letter has to fill the other codes itself.
stock_row product(const char* code, const char* group) {
    stock_row row{};
    stock_record_clear(row);
    stock_row_key_set(row, "W1", code);
    field_set(row.pgroup_a, group);
    return row;
}

stlot_row lot_row(const char* product_code, const char* lot, const char* group, const char* text = "") {
    stlot_row r{};
    std::memcpy(r.warehouse, "W1", 2);
    field_pad(r.product, sizeof r.product, product_code);
    field_set(r.lot_number, lot);
    field_set(r.product_group, group);
    field_set(r.description, text);
    return r;
}

// The equal read needs the key blank-padded to its full 32 characters (2 + 20 + 10): P1 and L1
// give W1, P1 with 18 blanks, L1 with 8. Use row only when the result is true.
bool read_lot(const char* product_code, const char* lot, stlot_row& row) {
    const int h = dbi_open(LOTS, 0, 0, 0);
    char key[64];
    std::snprintf(key, sizeof key, "W1%-20.20s%-10.10s", product_code, lot);
    const bool found = dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    dbi_close(h, 0);
    return found;
}

class Lots : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table(LOTS);
        clear_table(QUEUE);
        set_key("STLOTGROUP", "A");
        // Seen from product P1 in group G1 each row has its part: L1 matches, L2 fails on the
        // group alone, L3 on the product alone, and L4 with its blank group still matches.
        put_row(LOTS, lot_row("P1", "L1", "G1", "first"));
        put_row(LOTS, lot_row("P1", "L2", "G2", "other group"));
        put_row(LOTS, lot_row("P2", "L3", "G1", "other product"));
        put_row(LOTS, lot_row("P1", "L4", "", "no group"));
    }
};

TEST(LotNumbers, CodesAgainstTheMask) {
    struct mask_case {
        const char* mask;
        const char* code;
        int result;
    } cases[] = {
        {"LL-9999", "AB-0042", 0},
        {"LL-9999", "A1-0042", 2},  // a digit at a letter position
        {"LL-9999", "AB-004", 2},   // too short
        {"LL-9999", "AB-00421", 2}, // too long
        {"LL-9999", "AB/0042", 2},  // the literal differs
        {"LL-9999", "AB-0 42", 0},  // a blank stands for a digit
        {"", "anything at all", 0},
    };
    for (const mask_case& c : cases) EXPECT_EQ(lot_number_check(c.mask, "L9", c.code), c.result) << c.code;
}

TEST_F(Lots, GroupCodeFollowsSTLOTGROUP) {
    const struct {
        const char* letter;
        int result;
        const char* group;
    } cases[] = {{"A", -1, "GA"}, {"B", -1, "GB"}, {"C", -1, "GC"}, {"D", 0, ""}, {"", 0, ""}};
    for (const auto& c : cases) {
        set_key("STLOTGROUP", c.letter);
        const child_result r = in_process([&c] {
            stock_row s = product("P1", "GA");
            field_set(s.pgroup_b, "GB  ");
            field_set(s.pgroup_c, "GC");
            // The x must be gone afterwards: with D or a blank setting the result 0 also has to
            // clear the buffer.
            char group[LOT_GROUP_SIZE] = "x";
            EXPECT_EQ(lot_group_code(&s, group), c.result);
            EXPECT_STREQ(group, c.group);
        });
        EXPECT_EQ(r.status, 0) << c.letter;
    }
}

TEST_F(Lots, MaintenanceRefusesABadSTLOTGROUP) {
    set_key("STLOTGROUP", "D");
    // The one ENTER answers the popup. No key is scripted for a maintenance screen, since the call
    // has to come back before it asks for one.
    const child_result r = in_process(
        [] {
            const stock_row s = product("P1", "G1");
            EXPECT_EQ(lot_maintain(&s, "1", ""), 0);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP bad_STLOTGROUP (\"D\")"), std::string::npos) << r.transcript;
}

TEST_F(Lots, BrowseOfAStockItemHidesOtherProductsAndGroups) {
    // DOWN steps from L1 straight to L4 because L2 is hidden between them; if L2 showed, F9 would
    // return its key instead.
    const child_result r = in_process(
        [] {
            const stock_row s = product("P1", "G1");
            char start[40] = {};
            std::snprintf(start, sizeof start, "W1%-20.20s", "P1");
            EXPECT_EQ(lot_browse(&s, 1, start), -1);
            EXPECT_EQ(std::string(start), "W1P1                  L4        ");
        },
        "DOWN\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("first"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("no group"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("other group"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("other product"), std::string::npos) << r.transcript;
}

TEST_F(Lots, TransferCopiesTheLotOnlyWithinItsGroup) {
    const child_result r = in_process(
        [] {
            const std::string from = "W1P1                  ";
            // L1 is in G1, so P3 in G2 is refused with a popup that takes the script's only ENTER,
            // while P4 in G1 is written without one.
            EXPECT_EQ(lot_transfer(from.c_str(), product("P3", "G2"), "L1"), 0);
            EXPECT_EQ(lot_transfer(from.c_str(), product("P4", "G1"), "L1"), -1);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP lot_transfer_warning"), std::string::npos) << r.transcript;
    stlot_row row;
    EXPECT_FALSE(read_lot("P3", "L1", row));
    ASSERT_TRUE(read_lot("P4", "L1", row));
    EXPECT_EQ(std::string(rtrim(field_text(row.description))), "first");
    EXPECT_TRUE(read_lot("P1", "L1", row)) << "the lot stays with its own product too";
}

TEST_F(Lots, ChoosingALotTakesTheNextNumberOrATypedOne) {
    set_key("STFORMLOT", "LL9999");
    set_key("STCHARLOT", "L9");
    set_key("STLASTLOT", "LT0041");
    // The three calls share one script. F6 ends the first with LT0042; in the second F9 on the
    // blank lot brings the popup, ENTER answers it, and X1 is typed and accepted; F1 leaves the
    // third, which must return 0.
    const child_result r = in_process(
        [] {
            const std::string key = "W1P1                  ";
            char lot[LOT_NUMBER_SIZE] = {};
            EXPECT_EQ(lot_choose(key.c_str(), "", lot), -1);
            EXPECT_STREQ(lot, "LT0042    ");
            EXPECT_EQ(lot_choose(key.c_str(), "", lot), -1);
            EXPECT_STREQ(lot, "X1        ");
            EXPECT_EQ(lot_choose(key.c_str(), "D1", lot), 0);
        },
        "F6\nF9\nENTER\n=X1\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP lot_number_invalid"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("lot_number = \"D1\""), std::string::npos) << "the default lot is offered";
}

TEST_F(Lots, MaintenanceOfAStockItemsLots) {
    // Fixes the clock for the entry time checked below: 10 hours are 36000 seconds.
    setenv("VESTRA_TIME", "10:00:00", 1);
    const child_result r = in_process(
        [] {
            const stock_row s = product("P1", "G1");
            lot_maintain(&s, "1", "");
        },
        // L2 belongs to another group; L9 is new and saved.
        "=L2\nF9\nENTER\n=L9\nF9\nTAB\nTAB\n=New lot\nF9\nF1\n");
    unsetenv("VESTRA_TIME");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP group_invalid"), std::string::npos) << r.transcript;
    stlot_row row;
    ASSERT_TRUE(read_lot("P1", "L9", row));
    EXPECT_EQ(std::string(rtrim(field_text(row.description))), "New lot");
    EXPECT_EQ(std::string(rtrim(field_text(row.product_group))), "G1");
    EXPECT_EQ(row.in_time, 36000);
}

// The list of every lot (F10 on the key) and the print of one lot (F10 on
// the lot) are read on the clerk's 80 columns, each lot's description
// whole.
TEST_F(Lots, ThePrintsOfLotsFitEightyColumns) {
    // Product (20), lot (10), group (10) and description (40) are all at full width, the hardest
    // case for an 80-column line.
    put_row(LOTS, lot_row("LONGPRODUCTCODE12345", "LOT4567890", "GROUP67890",
                          "A description of the full forty letters."));
    // The first script prints from the empty key, the second opens the lot and prints from there,
    // so it needs one F1 more to get out.
    for (const char* keys : {"F10\nENTER\nF1\n", "=LOT4567890\nF9\nF10\nENTER\nF1\nF1\n"}) {
        SCOPED_TRACE(keys);
        const child_result r = in_process(
            [] {
                const stock_row s = product("LONGPRODUCTCODE12345", "GROUP67890");
                lot_maintain(&s, "1", "");
            },
            keys);
        EXPECT_EQ(r.status, 0) << r.transcript;
        const std::string spool = newest_spool_text();
        EXPECT_NE(spool.find("A description of the full forty letters"), std::string::npos) << spool << r.transcript;
        EXPECT_NE(spool.find("LOT4567890"), std::string::npos) << spool;
        std::istringstream lines(spool);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line << "\n" << spool;
    }
}

TEST_F(Lots, PurgeKeepsOnlyTheLotsOfQueueLayers) {
    stque_row layer{};
    char key[23];
    std::snprintf(key, sizeof key, "W1%-20.20s", "P1");
    // Copies the field's size only, so the NUL that snprintf put after the 22 characters stays out
    // of the row.
    std::memcpy(layer.stock_key, key, sizeof layer.stock_key);
    std::memcpy(layer.sequence, "000001", 6);
    field_set(layer.lot_number, "L1");
    put_row(QUEUE, layer);
    const child_result r = in_process([] {
        const int queue = dbi_open(QUEUE, 0, 0, 0);
        // The extract has to come first: the restore erases the lot records that were not noted.
        EXPECT_GE(lot_rows_extract(queue), 0);
        EXPECT_GE(lot_rows_restore(), 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    stlot_row row;
    EXPECT_TRUE(read_lot("P1", "L1", row));
    EXPECT_FALSE(read_lot("P1", "L2", row));
    EXPECT_FALSE(read_lot("P2", "L3", row));
}

}  // namespace
