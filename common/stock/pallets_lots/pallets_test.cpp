/*
 * Runs the pallet functions against a temporary company with scripted keys and checks both what
 * they return and what they leave behind. Before each test the fixture empties the queue layer
 * attributes and sets the pallet mask. A test then hands in_process a body and, where screens ask,
 * the keys to type. The body calls the pallet code and may read the work table back, and the test
 * checks the run's status and the popups in its transcript. MaskFill calls its function directly,
 * as it needs neither screen nor table.
 */
#include "common/screens/testing/same_process.h"
#include "common/stock/pallets_lots/pallets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/stock/pallets_lots/queue_attr.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/testing/read_back.h"
#include "tables/extensions_stock.h"

namespace {

using namespace common_test;
using read_back::count_of;

TempCompanyEnvironment* const company = temp_company();

constexpr const char* ATTRIBUTES = "st/stquea.m";

// The key W1 and P1 matches the base_key of the queue layers that some tests put in, so those
// layers belong to this product.
stock_row product() {
    stock_row row{};
    stock_record_clear(row);
    stock_row_key_set(row, "W1", "P1");
    field_set(row.unit_code, "EA");
    return row;
}

// The pallets of the work table, in number order.
std::vector<pallet_row> pallets_listed() {
    std::vector<pallet_row> rows;
    const int h = pallet_table(0, 1);
    char key[64] = {};
    pallet_row r{};
    // The first pass reads with DBI_FIRST and the loop step then switches to DBI_NEXT; a negative
    // result ends the walk, so an empty table gives an empty list.
    for (int mode = DBI_FIRST; dbi_read(h, mode, key, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT) rows.push_back(r);
    return rows;
}

class Pallets : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table(ATTRIBUTES);
        set_key("STFORMPAL", "PAL###");
        // The second character, #, is the digit counter, so PAL### counts PAL001, PAL002 and on.
        // X, Y and Z do not occur in the mask, so lot, order and line leave no trace in the
        // number.
        set_key("STCHARPAL", "@#XYZ");
    }
};

TEST_F(Pallets, AutomaticPalletsShareTheQuantityAndTheLastTakesTheRest) {
    const struct {
        double quantity;
        int dp;
        int count;
        std::vector<double> each;
    } cases[] = {
        {10, 0, 3, {3, 3, 4}},
        {9, 0, 3, {3, 3, 3}},
        {8, 0, 5, {1, 1, 1, 1, 4}},          // 2 a pallet would leave the last one empty
        {11, 0, 7, {1, 1, 1, 1, 1, 1, 5}},   // 2 a pallet would take more than there is
        {2.5, 1, 2, {1.3, 1.2}},
    };
    // Traced for 8 over 5: 1.6 rounds to 2, four pallets would take all 8, so the share drops to 1
    // and the last gets 4. For 2.5 over 2 at one decimal, 1.25 becomes 1.3 and the last gets 1.2.
    for (const auto& c : cases) {
        const child_result r = in_process(
            [&c] {
                char last[PALLET_NUMBER_SIZE] = {};
                EXPECT_DOUBLE_EQ(pallet_auto(product(), "", "", "", last, c.quantity, c.dp), c.quantity);
                const std::vector<pallet_row> rows = pallets_listed();
                // Stops the body when the counts differ, since the loop below indexes c.each by
                // the rows found.
                ASSERT_EQ(rows.size(), c.each.size());
                for (size_t i = 0; i < rows.size(); ++i) {
                    EXPECT_DOUBLE_EQ(rows[i].quantity, c.each[i]) << i;
                    char number[32];
                    std::snprintf(number, sizeof number, "PAL%03d", static_cast<int>(i + 1));
                    EXPECT_EQ(std::string(rtrim(rows[i].number)), number);
                }
                // Mode 3 drops the table and forgets its name, so the next case starts its own
                // list with PAL001.
                pallet_table(3, 0);
            },
            "=" + std::to_string(c.count) + "\nF9\n");
        EXPECT_EQ(r.status, 0) << c.quantity << " over " << c.count << "\n" << r.transcript;
    }
}

// A quantity of 3 without decimals has three steps, so 4 pallets are too many and 0 too few. Both
// answers bring the popup with the maximum 3, and F1 then leaves with -1 and nothing written.
TEST_F(Pallets, MorePalletsThanStepsAreRefused) {
    const child_result r = in_process(
        [] {
            char last[PALLET_NUMBER_SIZE] = {};
            EXPECT_EQ(pallet_auto(product(), "", "", "", last, 3, 0), -1);
            EXPECT_TRUE(pallets_listed().empty());
            pallet_table(3, 0);
        },
        "=4\nF9\nENTER\n=0\nF9\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "POPUP invalid_no_of_palls (\"3\")"), 2) << r.transcript;
}

TEST_F(Pallets, NumbersCarryTheLotAndCountOnPastThoseInStock) {
    // Lot 42 fills the five L positions as 00042 and the counter takes the last two, which gives
    // 0004201 first.
    set_key("STFORMPAL", "LLLLL##");
    set_key("STCHARPAL", "@#LOP");
    stquea_row taken{};
    std::snprintf(taken.base_key, sizeof taken.base_key, "W1P1                  000009");
    std::memcpy(taken.lotno, "42        ", 10);
    field_set(taken.pallet_number, "0004202");
    put_row(ATTRIBUTES, taken);
    const child_result r = in_process([] {
        char last[PALLET_NUMBER_SIZE] = {}, number[PALLET_NUMBER_SIZE] = {};
        EXPECT_EQ(pallet_next_number("42", "", "", last, number), -1);
        EXPECT_EQ(std::string(rtrim(number)), "0004201");
        // last still holds 0004201, so the count goes on from there; 0004202 is passed over
        // because of the row put in above.
        EXPECT_EQ(pallet_next_number("42", "", "", last, number), -1);
        EXPECT_EQ(std::string(rtrim(number)), "0004203") << "02 is on a queue layer of lot 42";
        EXPECT_EQ(std::string(rtrim(last)), "0004203");
        EXPECT_EQ(lot_pallet_exists("42", "0004202"), -1);
        EXPECT_EQ(lot_pallet_exists("43", "0004202"), 0);
        EXPECT_EQ(lot_pallet_exists("", "0004202"), 0);
        pallet_table(3, 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(Pallets, MaskFill) {
    struct fill_case {
        const char* mask;
        char ch;
        int zeros;
        const char* text;
        int result;
        const char* number;
    } cases[] = {
        {"OOOO-LL", 'O', 1, " 12 ", 4, "0012-LL"},
        {"OOOO-LL", 'O', 0, "12", 4, "  12-LL"},
        {"OOOO-LL", 'O', 1, "123456", 4, "1234-LL"},
        {"OOOO-LL", 'Q', 1, "12", 0, "OOOO-LL"},
        {"OO-O", 'O', 1, "12", -1, "OO-O"},
    };
    for (const fill_case& c : cases) {
        char number[PALLET_NUMBER_SIZE] = {};
        // The fill writes into the placeholder run only, so number has to start as a copy of the
        // mask; where the result is 0 or -1 it must still equal the mask.
        std::snprintf(number, sizeof number, "%s", c.mask);
        EXPECT_EQ(pallet_mask_fill(c.mask, c.ch, c.zeros, c.text, number), c.result) << c.mask << c.ch;
        EXPECT_STREQ(number, c.number) << c.mask << c.ch;
    }
}

TEST_F(Pallets, TwoRunsOfAPlaceholderGiveNoNumber) {
    // L is the lot placeholder and stands both before and after the counter, so the lot has no
    // single run to go into.
    set_key("STFORMPAL", "LL##L");
    set_key("STCHARPAL", "@#LOP");
    const child_result r = in_process(
        [] {
            char last[PALLET_NUMBER_SIZE] = {}, number[PALLET_NUMBER_SIZE] = {};
            EXPECT_EQ(pallet_next_number("42", "", "", last, number), 0);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP next_pallet_no_err"), std::string::npos) << r.transcript;
}

TEST_F(Pallets, TheBrowseGuardsTheQuantityToReceive) {
    const child_result r = in_process(
        [] {
            // Only the first pallet counts: 6 and 5 would make 11 of 10, so P2 is refused and the
            // browse returns 6.
            EXPECT_DOUBLE_EQ(pallet_entry(10, "LOT1", product(), 0, 0, "", ""), 6);
            const std::vector<pallet_row> rows = pallets_listed();
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(std::string(rtrim(rows[0].number)), "P1");
            pallet_table(3, 0);
        },
        // The first pallet of 6; a second of 5 is too much; leaving with 6
        // of 10 asks twice (F1 stays, F9 leaves).
        "=P1\nTAB\n=6\nF9\nF4\n=P2\nTAB\n=5\nF9\nENTER\nF1\nF1\nF1\nF1\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP qty_would_exceed_rqd"), std::string::npos) << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "Only 6 of the 10 to receive"), 2) << r.transcript;
}

TEST_F(Pallets, QuantitiesAreCheckedAtTheDecimalsOfTheReceipt) {
    // Whole units site-wide, a receipt at 2 decimals: 10.45 on a pallet is
    // more than the 10.40 to receive, although both round to 10.
    set_key("STQTYDEC", "0");
    const child_result r = in_process(
        [] {
            EXPECT_DOUBLE_EQ(pallet_entry(10.4, "LOT1", product(), 2, 0, "", ""), 10.4);
            const std::vector<pallet_row> rows = pallets_listed();
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_DOUBLE_EQ(pellround(rows[0].quantity, 2), 10.4);
            pallet_table(3, 0);
        },
        "=P1\nTAB\n=10.45\nF9\nENTER\n=10.40\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "POPUP qty_would_exceed_rqd"), 1) << r.transcript;
    // SetUp sets only the two mask keys, so this test has to undo its own setting before later
    // tests run.
    set_key("STQTYDEC", nullptr);
}

TEST_F(Pallets, ALotAndPalletInStockAreRefusedUnlessDuplicatesAreAllowed) {
    stquea_row taken{};
    std::snprintf(taken.base_key, sizeof taken.base_key, "W1P1                  000009");
    std::memcpy(taken.lotno, "LOT1      ", 10);
    field_set(taken.pallet_number, "P1");
    put_row(ATTRIBUTES, taken);
    for (const int allowed : {0, 1}) {
        const child_result r = in_process(
            [allowed] {
                // The script types no quantity, yet 4 is expected when the pallet is accepted: the
                // screen offers the whole rest. When it is refused nothing is on pallets and the
                // result is 0.
                EXPECT_DOUBLE_EQ(pallet_entry(4, "LOT1", product(), 0, allowed, "", ""), allowed ? 4 : 0);
                pallet_table(3, 0);
            },
            allowed ? "=P1\nF9\nF1\n" : "=P1\nF9\nENTER\nF1\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP lot_pallet_exists") != std::string::npos, allowed == 0) << r.transcript;
    }
}

}  // namespace
