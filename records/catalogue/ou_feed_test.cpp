/*
 * Feeds hand-built source records through ou_feed_change and reads the interface tables back to
 * compare single fields by their offsets. Records start as zero bytes and get only the fields a
 * case needs. Before each test the interface and warehouse tables are emptied and the suspension
 * is cleared, so numbering starts again at zero. Stock and layer cases need a warehouse assignment
 * first, as without one nothing is written. The remaining cases cover the number wrap, the
 * suspension, the install switch and the remembered codes.
 */
#include "records/catalogue/ou_feed.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "records/catalogue/catalogue_test_support.h"
#include "records/testing/temp_company.h"

namespace {

TempCompanyEnvironment* const ou_company = temp_company();

// All zeros, so a field that a test does not set reads as an empty text or as 0.
std::vector<char> record(size_t length) { return std::vector<char>(length, '\0'); }

// Copies the terminator too, so a shorter text fully replaces a longer one. The caller keeps
// offset and text within the record.
void put(std::vector<char>& r, size_t at, const char* text) { std::memcpy(r.data() + at, text, std::strlen(text) + 1); }

void put_double(std::vector<char>& r, size_t at, double d) { std::memcpy(r.data() + at, &d, sizeof d); }

// Reads up to the next zero byte, which also works for fields written without a terminator, since
// the byte behind them is zero.
std::string text_at(const std::string& row, size_t at) { return std::string(row.c_str() + at); }

class OuFeed : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"ou/ouppl.m", "ou/oupcr.m", "ou/ouppm.m", "ou/ouppt.m", "ou/oupprep.m", "ou/oupline.m",
                              "ou/oupste.m", "ou/ouprma.m", "ou/oupwhb.m"})
            test_empty_table(t);
        // The suspension belongs to the process, so one left by a failed test would otherwise
        // silence the tests after it.
        ou_feed_suspended(-1, 0);
        test_put_key("OUPREFIX", nullptr);
    }
    // Assigns warehouse (and code) to an organisation unit.
    void assign(const char* warehouse, const char* code) {
        std::string row(64, '\0');
        char key[15];
        // Padded like the key that ou_wh_allowed builds: W1 and UNIT1 become "W1UNIT1" and seven
        // blanks. The 14 bytes replace 14, so the row keeps its length.
        std::snprintf(key, sizeof key, "%-2.2s%-12.12s", warehouse, code);
        row.replace(0, 14, key);
        test_put_rows("ou/oupwhb.m", {row});
    }
    // A stock record of warehouse with the fields the feed compares.
    std::vector<char> stock(const char* warehouse) {
        std::vector<char> r = record(1734);
        put(r, 0, warehouse);
        // Overwrites the terminator that the warehouse left at offset 2, joining both into one
        // key. In the other order the key would end after "W1".
        put(r, 2, "PRODUCT-1");
        put(r, 24, "ALPHA");
        put(r, 58, "SUPERSEDED");
        put(r, 82, "01/03/26");
        put(r, 386, "Blue shirt");
        return r;
    }
};

TEST_F(OuFeed, SequenceNumbersStartAtZeroAndCountOn) {
    std::vector<char> line = record(160);
    put(line, 0, "L001");
    put(line, 22, "first");
    put(line, 86, "0001");
    // Without an old image the line qualifies at once; the empty table gives it number zero.
    ou_feed_change(958, line.data(), nullptr, 0);
    put(line, 22, "second");
    // The flag alone sets the letter: still no old image, yet the row gets "U".
    ou_feed_change(958, line.data(), nullptr, 1);
    const std::vector<std::string> rows = test_rows("ou/oupline.m", 160);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(text_at(rows[0], 0), "0000000000");
    EXPECT_EQ(text_at(rows[0], 11), "C");
    EXPECT_EQ(text_at(rows[0], 18), "first");
    EXPECT_EQ(text_at(rows[1], 0), "0000000001");
    EXPECT_EQ(text_at(rows[1], 11), "U");
    EXPECT_EQ(text_at(rows[1], 13), "L001");
    EXPECT_EQ(text_at(rows[1], 43), "0001");
    // An unchanged line is not fed.
    ou_feed_change(958, line.data(), line.data(), 1);
    EXPECT_EQ(test_rows("ou/oupline.m", 160).size(), 2u);
}

TEST_F(OuFeed, TheNumberAfterTheLargestIsZero) {
    // One below the largest 32-bit number, so the second step has to wrap.
    char seq[11] = "2147483646";
    EXPECT_STREQ(ou_seq_plus1(seq), "2147483647");
    EXPECT_STREQ(ou_seq_plus1(seq), "0000000000");
    EXPECT_STREQ(ou_seq_plus1(seq), "0000000001");
}

TEST_F(OuFeed, StockRecordsOfWarehousesWithoutAUnitAreNotFed) {
    std::vector<char> before = stock("W1");
    std::vector<char> after = stock("W1");
    put(after, 386, "Red shirt");
    // The text at 386 matters to table 956 and the date at 82 to table 957, so each call below has
    // one change of its own to find.
    put(after, 82, "02/03/26");
    ou_feed_change(956, after.data(), before.data(), 1);
    ou_feed_change(957, after.data(), before.data(), 1);
    EXPECT_TRUE(test_rows("ou/ouppt.m", 280).empty());
    EXPECT_TRUE(test_rows("ou/oupprep.m", 183).empty());

    assign("W1", "UNIT1");
    ou_feed_change(956, after.data(), before.data(), 1);
    ou_feed_change(957, after.data(), before.data(), 1);
    const std::vector<std::string> rows = test_rows("ou/ouppt.m", 280);
    ASSERT_EQ(rows.size(), 1u);
    // Stock rows have a fixed letter; the flag 1 passed above does not make it "U".
    EXPECT_EQ(text_at(rows[0], 11), "X");
    EXPECT_EQ(text_at(rows[0], 13), "W1PRODUCT-1");  // the stock key
    EXPECT_EQ(text_at(rows[0], 40), "Red shirt");
    EXPECT_EQ(text_at(rows[0], 101), "ALPHA");
    const std::vector<std::string> dates = test_rows("ou/oupprep.m", 183);
    ASSERT_EQ(dates.size(), 1u);
    EXPECT_EQ(text_at(dates[0], 13), "SUPERSEDED");
    int32_t day = 0;
    // Copied out because offset 67 is not aligned for a 32-bit number.
    std::memcpy(&day, dates[0].data() + 67, sizeof day);
    EXPECT_EQ(day, datchk("02/03/26"));
    // Another warehouse of no unit is still not fed.
    std::vector<char> other = stock("W2");
    // The two images differ in the key and the text, so only the missing assignment can hold this
    // row back.
    ou_feed_change(956, other.data(), before.data(), 1);
    EXPECT_EQ(test_rows("ou/ouppt.m", 280).size(), 1u);
}

TEST_F(OuFeed, QueueMovementsOfNoQuantityAreNotFed) {
    assign("W1", "LAYER1");
    std::vector<char> layer = record(209 + 200);
    put(layer, 0, "W1PRODUCT-1");
    put(layer, 94, "LAYER1");
    // Not zero as stored, but zero once rounded to 9 places.
    put_double(layer, 180, 0.0000000001);
    ou_feed_change(959, layer.data(), nullptr, 0);
    EXPECT_TRUE(test_rows("ou/oupste.m", 209).empty());
    put_double(layer, 180, 2.5);
    ou_feed_change(959, layer.data(), nullptr, 0);
    // A layer code of no unit is not fed either.
    put(layer, 94, "LAYER2");
    ou_feed_change(959, layer.data(), nullptr, 0);
    const std::vector<std::string> rows = test_rows("ou/oupste.m", 209);
    // Of the three calls only the one with 2.5 and LAYER1 leaves a row.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(text_at(rows[0], 40), "W1");
    EXPECT_EQ(text_at(rows[0], 55), "LAYER1");
    double quantity = 0;
    std::memcpy(&quantity, rows[0].data() + 68, sizeof quantity);
    EXPECT_EQ(quantity, 2.5);
}

TEST_F(OuFeed, AStockIssueWithoutItsQueueLayerIsNotFed) {
    // Warehouse and code are assigned, so a missing unit cannot be the reason that nothing is fed.
    assign("W1", "LAYER1");
    std::vector<char> movement = record(400);
    put(movement, 0, "W1PRODUCT-1          000001");
    ou_feed_change(955, movement.data(), nullptr, 0);
    EXPECT_TRUE(test_rows("ou/ouppm.m", 341).empty());
}

TEST_F(OuFeed, InvoicesReachTheReturnTableOnlyWithTheirPrefix) {
    std::vector<char> invoice = record(400);
    put(invoice, 14, "INV0000042");
    put(invoice, 30, "RMA123");
    // Without a prefix no invoice qualifies, not even one that looks like a return.
    ou_feed_change(960, invoice.data(), nullptr, 0);
    EXPECT_TRUE(test_rows("ou/ouprma.m", 157).empty());
    test_put_key("OUPREFIX", "RMA");
    ou_feed_change(960, invoice.data(), nullptr, 0);
    put(invoice, 30, "CR456");
    // "CR456" does not start with the prefix, so the table keeps its single row.
    ou_feed_change(960, invoice.data(), nullptr, 0);
    const std::vector<std::string> rows = test_rows("ou/ouprma.m", 157);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(text_at(rows[0], 11), "C");
    // The prefix is taken off and the rest written as a number.
    EXPECT_EQ(text_at(rows[0], 13), "123");
    EXPECT_EQ(text_at(rows[0], 24), "INV0000042");
}

TEST_F(OuFeed, CustomersAndCreditStops) {
    std::vector<char> before = record(1302);
    put(before, 0, "C001");
    put(before, 20, "Smith Ltd");
    put(before, 156, "Leeds");
    put_double(before, 391, 0);
    std::vector<char> after = before;
    // Equal images: nothing may be written, whatever the flag.
    ou_feed_change(953, after.data(), before.data(), 1);
    EXPECT_TRUE(test_rows("ou/ouppl.m", 581).empty());
    put(after, 156, "York");
    // -1 marks the stop, which gives the 'Y' at 390 and the amount text at 405.
    put_double(after, 391, -1);
    ou_feed_change(953, after.data(), before.data(), 1);
    ou_feed_change(953, before.data(), nullptr, 0);
    const std::vector<std::string> rows = test_rows("ou/ouppl.m", 581);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(text_at(rows[0], 11), "U");
    EXPECT_EQ(text_at(rows[0], 13), "C001");
    EXPECT_EQ(text_at(rows[0], 172), "York");
    EXPECT_EQ(text_at(rows[0], 382), "GBP");  // no currency of its own
    EXPECT_EQ(rows[0][390], 'Y');
    // The amount is padded with blanks to 20 characters, so only its first eight are compared.
    EXPECT_EQ(text_at(rows[0], 405).substr(0, 8), "-1.00000");
    int32_t day = 0;
    std::memcpy(&day, rows[1].data() + 465, sizeof day);
    EXPECT_EQ(text_at(rows[1], 11), "C");
    // Only the second row is a creation, so it is the one that carries the day.
    EXPECT_EQ(day, today());

    // From 0 to -1 is a change of the stop and is fed; the step from 5 to 6 further down is not.
    ou_feed_change(954, after.data(), before.data(), 1);
    put_double(before, 391, 5);
    put_double(after, 391, 6);
    ou_feed_change(954, after.data(), before.data(), 1);
    const std::vector<std::string> stops = test_rows("ou/oupcr.m", 142);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(text_at(stops[0], 11), "U");
    EXPECT_EQ(stops[0][28], 'Y');
}

TEST_F(OuFeed, NothingIsFedWhileSuspended) {
    std::vector<char> line = record(160);
    put(line, 22, "x");
    EXPECT_EQ(ou_feed_suspended(-1, -1), -1);
    // Mode 0 only asks; the suspension stays.
    EXPECT_EQ(ou_feed_suspended(0, 0), -1);
    // A value of its own, to show that errcode survives both the suspended call and, below, the
    // one that writes.
    errcode = -4;
    ou_feed_change(958, line.data(), nullptr, 0);
    EXPECT_EQ(errcode, -4);
    EXPECT_TRUE(test_rows("ou/oupline.m", 160).empty());
    EXPECT_EQ(ou_feed_suspended(-1, 0), 0);
    errcode = -4;
    ou_feed_change(958, line.data(), nullptr, 0);
    EXPECT_EQ(errcode, -4);
    EXPECT_EQ(test_rows("ou/oupline.m", 160).size(), 1u);
}

TEST_F(OuFeed, TheInstallSwitchAndTheRememberedTexts) {
    test_put_key("OU_INSTAL", "NO");
    // Set before each call, so that a change of errcode by the key read would be noticed.
    errcode = -2;
    EXPECT_EQ(OuInstalled(), 0);
    EXPECT_EQ(errcode, -2);
    test_put_key("OU_INSTAL", "YES");
    errcode = -2;
    EXPECT_EQ(OuInstalled(), -1);
    EXPECT_EQ(errcode, -2);
    // Cut to 11 characters.
    EXPECT_STREQ(ou_sel_unit(-1, "NORTH-REGION-1"), "NORTH-REGIO");
    EXPECT_STREQ(ou_sel_unit(0, "ignored"), "NORTH-REGIO");
    // The second slot is separate: the code remembered above does not appear in it.
    EXPECT_STREQ(ou_sel_unit2(0, ""), "");
    EXPECT_STREQ(ou_action_letter(0), "C");
    // Any flag other than 0 counts as a change, not just 1.
    EXPECT_STREQ(ou_action_letter(7), "U");
}

}  // namespace
