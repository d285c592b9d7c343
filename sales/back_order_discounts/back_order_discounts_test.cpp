/*
 * Checks how discounts follow the lines when an order is split, by storing records, calling one of
 * the opback functions and reading the files back. The helpers at the top build rows in memory
 * (disc, line), store them (put, put_scheme_row) and collect what is stored afterwards (entries,
 * scheme_rows). The fixture empties the shared record files before a test, and the tests that run
 * through a table of cases call SetUp again to start from the same state. Recalculation is checked
 * against a scripted engine that is registered through a function pointer and keeps its state in
 * statics. Expected amounts are worked out by hand so that the kept and the moved part add up to
 * the original entry.
 */
#include "sales/back_order_discounts/back_order_discounts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/orders/order_discounts/order_discounts.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/lists/linked_list.h"
#include "sales/back_orders/back_orders.h"
#include "tables/charge_repository.h"
#include "tables/cost_helpers.h"
#include "tables/sales_bodisc.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;

// Initialised with the other namespace-scope objects, so the company's files and settings are in
// place before a test body opens a record.
TempCompanyEnvironment* const company = temp_company();

// A line key is 14 characters: the order number filled with blanks to 10, then the line number
// right-aligned in 4. One blank too few or too many names a different entity and the lookups find
// nothing.
constexpr const char* OLD_LINE = "ORD1         1";  // order "ORD1", line 1
constexpr const char* NEW_LINE = "ORD1/1       1";

// A "DISC" entry of the entity with the amounts v (221), r (283), s (295).
cgrepos_row disc(const char* entity, const char* seq, const char* type, double v, double r, double s,
                 const char* scheme = "SCH1", const char* method = "GBP") {
    // The row starts zeroed, so chg_value is 0 and rateval empty. Tests of order-level amounts and
    // of percentages must set these on the returned row before they store it.
    cgrepos_row e{};
    std::snprintf(e.repos_key1, sizeof e.repos_key1, "%s", CGRepKey('Y', "DISC", "OPORD", entity, seq));
    std::snprintf(e.repos_key2, sizeof e.repos_key2, "%s", CGRepPeriodKey("2026", "11", scheme, "R1", "CODE1"));
    std::snprintf(e.repos_key3, sizeof e.repos_key3, "%s", CGEntityKey("OPORD", entity, scheme));
    std::snprintf(e.chg_type, sizeof e.chg_type, "%s", type);
    std::snprintf(e.ratequal, sizeof e.ratequal, "%s", method);
    // What baseval means depends on the type: for "AMT" entries it is an amount, for "PCT" and
    // "FOC" entries a quantity, so a PCT entry with 10 here covers 10 units.
    e.baseval = v;
    e.basecurrval = r;
    e.trancurrval = s;
    return e;
}

// A failed ASSERT in a void helper returns from the helper alone. The failure is recorded, but the
// calling test goes on, so later failures may follow from this one.
void put(const cgrepos_row& r) {
    ASSERT_TRUE(FileWrite(CG_REPOS_FILE, 2, &r, 0)) << r.repos_key1;
}

// The active entries of an entity in key order.
std::vector<cgrepos_row> entries(const char* entity) {
    std::vector<cgrepos_row> rows;
    int first = 1;
    cgrepos_row r{};
    while (CGRepNext(1, 'Y', "DISC", "OPORD", entity, &r, &first)) rows.push_back(r);
    return rows;
}

// Builds the line in memory; a test that needs it on file must write it itself. net_value is taken
// as given and not worked out from ordered and list_price, which lets a case pass a net value of 0
// with a quantity.
opdet_row line(const char* order, int number, double ordered, double net_value, double list_price = 3) {
    opdet_row row{};
    opdet_x x{};
    opdet_new_line(row, x, order, number, "EACH");
    field_set(row.line_type, "P");
    field_set(row.warehouse, "01");
    field_set(row.product, "SHIRT");
    row.ordered_qty = ordered;
    row.net_value = net_value;
    row.list_price = list_price;
    return row;
}

// resize fills a short text with blanks but also cuts a longer one, so the result is exactly width
// characters, as the fixed-length copies and comparisons below need.
std::string padded(const char* text, int width) {
    std::string s(text);
    s.resize(width, ' ');
    return s;
}

// The blanks go on the right, so line_number must arrive already right-aligned in its 4
// characters, as in "   1"; a plain "1" would give a key that does not match the line's.
void put_scheme_row(const char* scheme, const char* order, const char* line_number, int seq, double first,
                    double second) {
    opheadsc_row r{};
    std::memcpy(r.scheme, padded(scheme, 4).c_str(), 4);
    std::memcpy(r.order_number, padded(order, 10).c_str(), 10);
    std::memcpy(r.line_number, padded(line_number, 4).c_str(), 4);
    std::snprintf(r.sequence, sizeof r.sequence, "%05d", seq);
    r.first_amount = first;
    r.second_amount = second;
    ASSERT_TRUE(FileWrite(OPHEADSC_FILE, 2, &r, 0));
}

// The scheme rows of an order ("order + line" or order) by key 3.
std::vector<opheadsc_row> scheme_rows(const char* order) {
    // Walks the whole file in key 3 order and filters by order number. Comparing all 10 padded
    // characters keeps the orders apart: a comparison of "ORD1" over 4 characters would also
    // accept the rows of "ORD1/1".
    std::vector<opheadsc_row> rows;
    char key[RECORD_KEY_MAX + 1] = {};
    opheadsc_row r{};
    for (int ok = FileRead(OPHEADSC_FILE, 4, 'F', 3, key, 0, &r, 0); ok && errcode == 0;
         ok = FileRead(OPHEADSC_FILE, 4, 'N', 3, key, 0, &r, 0))
        if (std::strncmp(r.order_number, padded(order, 10).c_str(), 10) == 0) rows.push_back(r);
    return rows;
}

// Reads the first row again after each erase, so no position has to survive the deletion. buffer
// must be a row of the type that belongs to file.
void empty_file(int file, int keyno, void* buffer) {
    char key[RECORD_KEY_MAX + 1] = {};
    while (FileRead(file, 2, 'F', keyno, key, 1, buffer, 0) && errcode == 0) FileErase(file, 2);
    // The read that ends the loop can leave its status behind, and tests check errcode later, so
    // it is cleared here.
    errcode = 0;
}

// Holds no data of its own; the state lies in the record files and in the registered engine. Stock
// records, order headers and settings are not reset here, so a test that depends on them has to
// set them up itself.
class BackOrderDiscounts : public ::testing::Test {
protected:
    void SetUp() override {
        cgrepos_row c{};
        empty_file(CG_REPOS_FILE, 1, &c);
        opheadsc_row s{};
        empty_file(OPHEADSC_FILE, 1, &s);
        opdeth_row h{};
        empty_file(OPDETH_HISTORY_FILE, 1, &h);
        opdet_row l{};
        empty_file(OPDET_FILE, 1, &l);
        // The registered engine is global to the process. Without this a scripted engine from an
        // earlier test would still answer in the test that expects none.
        opback_set_charge_calculation(nullptr);
    }
};

TEST_F(BackOrderDiscounts, AnAmountEntryIsSharedByTheValueOfTheBackOrderLine) {
    // The old line's entry holds 30 (or 10) in v, r and s; the back-order
    // line's unit price is list_price, the old line keeps line_net.
    struct Case {
        const char* what;
        double amount, gross, new_value, ordered_before, new_ordered, list_price, line_net;
        double old_v, old_s, new_v, new_s;  // old_s -1: the old entry is gone
    } cases[] = {
        {"split 1:2 by value", 30, 30, 20, 3, 2, 10, 10, 10, 10, 20, 20},
        {"the whole line moves", 30, 30, 30, 3, 3, 10, 0, 0, -1, 30, 30},
        {"no gross value: shared by quantity", 30, 0, 0, 10, 6, 3, 12, 12, 12, 18, 18},
        {"rounding remainders go to each line's last entry", 10, 0, 0, 3, 2, 3.33, 3.34, 3.33, 3.34, 6.67, 6.66},
    };
    for (const Case& c : cases) {
        SetUp();
        put(disc(OLD_LINE, "0001", "AMT", c.amount, c.amount, +(c.amount)));
        opdet_row back = line("ORD1/1", 1, c.new_ordered, c.new_value, +(c.list_price));
        // Filled beforehand, so the empty string checked below must have been written by the call
        // and not left over from the initialisation.
        char last[32] = "x";
        ASSERT_EQ(opback_line_discounts(back, OLD_LINE, nullptr, c.gross, c.ordered_before, 1, 0, 0, 2, -1,
                                        c.line_net, false, last),
                  0)
            << c.what;
        EXPECT_STREQ(last, "") << c.what;
        const auto old_entries = entries(OLD_LINE);
        if (c.old_s < 0) {
            EXPECT_TRUE(old_entries.empty()) << c.what;
        } else {
            ASSERT_EQ(old_entries.size(), 1u) << c.what;
            EXPECT_NEAR(+(old_entries[0].baseval), c.old_v, 1e-9) << c.what;
            EXPECT_NEAR(+(old_entries[0].trancurrval), c.old_s, 1e-9) << c.what;
        }
        const auto moved = entries(NEW_LINE);
        ASSERT_EQ(moved.size(), 1u) << c.what;
        EXPECT_NEAR(+(moved[0].baseval), c.new_v, 1e-9) << c.what;
        EXPECT_NEAR(+(moved[0].trancurrval), c.new_s, 1e-9) << c.what;
        // The new entry keeps the sequence and scheme of the entry it came from; what changes is
        // the entity, which in key 3 is padded with blanks and therefore trimmed before the
        // comparison.
        EXPECT_STREQ(CGExtractRepSequence(moved[0].repos_key1, 621), "0001") << c.what;
        EXPECT_STREQ(CGExtractChargeScheme(moved[0].repos_key3, -1), "SCH1") << c.what;
        EXPECT_EQ(rtrim(CGExtractEntityKey(moved[0].repos_key3, -1)), NEW_LINE) << c.what;
    }
}

// The new line still gets its share, 30 × 6 / 10 = 18, but the old entry's baseval stays at 30
// where the normal split would cut it to 12. The two entries together then exceed the original,
// which is what keep_old asks for.
TEST_F(BackOrderDiscounts, KeepOldLeavesTheOldEntryAsItWasWhenSharedByQuantity) {
    put(disc(OLD_LINE, "0001", "AMT", 30, 30, 30));
    opdet_row back = line("ORD1/1", 1, 6, 0);
    // A null last_key is accepted from a caller that has no line walk to restore.
    ASSERT_EQ(opback_line_discounts(back, OLD_LINE, nullptr, 0, 10, 1, 0, 0, 2, -1, 12, true, nullptr), 0);
    const auto old_entries = entries(OLD_LINE);
    ASSERT_EQ(old_entries.size(), 1u);
    // Only the rounding remainder of the line's own value reached it.
    EXPECT_DOUBLE_EQ(+(old_entries[0].baseval), 30);
    EXPECT_DOUBLE_EQ(+(entries(NEW_LINE).at(0).trancurrval), 18);
}

// The amounts follow the quantity: 4 of 10 units keep 50 × 4 / 10 = 20 and 40 × 4 / 10 = 16, and
// the remaining 30 and 24 move.
TEST_F(BackOrderDiscounts, APercentageEntryIsSharedByTheQuantityThatStays) {
    // 10 ordered, 6 move: 4 stay with the old line.
    cgrepos_row pct = disc(OLD_LINE, "0001", "PCT", 10, 50, 40, "SCH1", "PERCENTAGE");
    // rateval is a text field, 20 characters wide with 6 decimals. Rate 5 times quantity 10 equals
    // the entry's basecurrval of 50, so working by the rate (5 × 4 = 20) and by the share must
    // agree, and both cases can expect the same figures.
    std::snprintf(pct.rateval, sizeof pct.rateval, "%20.6f", 5.0);
    struct Case {
        const char* what;
        double gross;
        double old_q, old_p3, old_p2, new_q, new_p3, new_p2;
    } cases[] = {
        {"with a gross value", 100, 4, 20, 16, 6, 30, 24},
        {"without: by the rate", 0, 4, 20, 16, 6, 30, 24},
    };
    for (const Case& c : cases) {
        SetUp();
        put(pct);
        opdet_row back = line("ORD1/1", 1, 6, 60);
        ASSERT_EQ(opback_line_discounts(back, OLD_LINE, nullptr, c.gross, 10, 1, 0, 0, 2, -1, 40, false, nullptr), 0);
        const auto kept = entries(OLD_LINE);
        const auto moved = entries(NEW_LINE);
        ASSERT_EQ(kept.size(), 1u) << c.what;
        ASSERT_EQ(moved.size(), 1u) << c.what;
        EXPECT_DOUBLE_EQ(+(kept[0].baseval), c.old_q) << c.what;
        EXPECT_DOUBLE_EQ(+(kept[0].basecurrval), c.old_p3) << c.what;
        EXPECT_DOUBLE_EQ(+(kept[0].trancurrval), c.old_p2) << c.what;
        EXPECT_DOUBLE_EQ(+(moved[0].baseval), c.new_q) << c.what;
        EXPECT_DOUBLE_EQ(+(moved[0].basecurrval), c.new_p3) << c.what;
        EXPECT_DOUBLE_EQ(+(moved[0].trancurrval), c.new_p2) << c.what;
    }
}

// The quantity that stays is used up in sequence order: 4 less the first entry's 3 leaves 1 for
// the second. That one keeps 70 × 1 / 7 = 10 and passes on 60.
TEST_F(BackOrderDiscounts, PercentageEntriesOfOneSchemeShareTheQuantityThatStays) {
    // Two entries of one scheme (3 and 7 of 10); 4 stay: the first stays
    // whole, the second keeps 1 and moves 6.
    cgrepos_row a = disc(OLD_LINE, "0001", "PCT", 3, 15, 30, "SCH1", "PERCENTAGE");
    cgrepos_row b = disc(OLD_LINE, "0002", "PCT", 7, 35, 70, "SCH1", "PERCENTAGE");
    std::snprintf(a.rateval, sizeof a.rateval, "%20.6f", 5.0);
    std::snprintf(b.rateval, sizeof b.rateval, "%20.6f", 5.0);
    put(a);
    put(b);
    opdet_row back = line("ORD1/1", 1, 6, 60);
    ASSERT_EQ(opback_line_discounts(back, OLD_LINE, nullptr, 0, 10, 1, 0, 0, 2, -1, 40, false, nullptr), 0);
    const auto kept = entries(OLD_LINE);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_DOUBLE_EQ(+(kept[0].baseval), 3);
    EXPECT_DOUBLE_EQ(+(kept[1].baseval), 1);
    EXPECT_DOUBLE_EQ(+(kept[1].trancurrval), 10);
    const auto moved = entries(NEW_LINE);
    // The first entry stays whole, so it must not leave an entry of quantity 0 on the new line.
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_DOUBLE_EQ(+(moved[0].baseval), 6);
    EXPECT_DOUBLE_EQ(+(moved[0].trancurrval), 60);
}

// The moved part is 50 × 100 / 400 = 12.5, returned with a minus sign because it lowers the
// order's discount. Mode 0 cuts the old entry in the same way but creates nothing for the new
// order.
TEST_F(BackOrderDiscounts, AnOrderAmountMovesByTheShareOfTheOrderValue) {
    cgrepos_row amt = disc("ORD1      ~~~~", "0001", "AMT", 50, 50, 50);
    amt.chg_value = 50;
    std::snprintf(amt.rateval, sizeof amt.rateval, "%20.6f", 50.0);
    struct Case {
        const char* what;
        // An order value of 0.0000001 has to count as 0. Dividing by it would make the share 100 /
        // 0.0000001, a thousand million times the discount.
        double order_value, moved_value;
        int mode;
        double result, old_value;
        const char* old_text;
        size_t new_entries;
    } cases[] = {
        {"a quarter to the back order", 400, 100, 1, -12.5, 37.5, "37.500000", 1},
        {"a quarter cancelled", 400, 100, 0, -12.5, 37.5, "37.500000", 0},
        {"order value 0: nothing moves", 0.0000001, 100, 1, 0, 50, "50.000000", 0},
        {"order value exactly 0", 0, 100, 1, 0, 50, "50.000000", 0},
    };
    for (const Case& c : cases) {
        SetUp();
        put(amt);
        const double result =
            opback_order_discounts(c.order_value, c.moved_value, "ORD1", "ORD1/1", c.mode, -1, 1, 0, 2, nullptr);
        // The result cannot tell a failed write from a smaller move, since it covers whatever was
        // done up to then; errcode is what shows the failure.
        EXPECT_EQ(errcode, 0) << c.what;
        EXPECT_DOUBLE_EQ(result, c.result) << c.what;
        const auto kept = entries("ORD1      ~~~~");
        ASSERT_EQ(kept.size(), 1u) << c.what;
        EXPECT_DOUBLE_EQ(+(kept[0].chg_value), c.old_value) << c.what;
        EXPECT_DOUBLE_EQ(+(kept[0].trancurrval), c.old_value) << c.what;
        // The amount is held twice, as a number in chg_value and as text in rateval. Both must be
        // cut together, or the entry would contradict itself.
        EXPECT_EQ(trim(field_text(kept[0].rateval)), c.old_text) << c.what;
        const auto moved = entries("ORD1/1    ~~~~");
        ASSERT_EQ(moved.size(), c.new_entries) << c.what;
        if (!moved.empty()) {
            EXPECT_DOUBLE_EQ(+(moved[0].chg_value), 12.5) << c.what;
            EXPECT_EQ(trim(field_text(moved[0].rateval)), "12.500000") << c.what;
        }
    }
}

// The free line has 3 ordered, 3 allocated and 1 despatched. In order entry all 3 move and the
// stock figures stay. In the despatch case 3 - 1 = 2 move, so the stock allocation falls from 10
// to 8 and 2 go on back order. Without a tie the free line stays on the old order and the entry
// goes alone with its quantity of 3.
TEST_F(BackOrderDiscounts, AFreeOfChargeLineMovesWholeWithItsEntry) {
    struct Case {
        const char* what;
        bool tied;             // a history row ties the free line to line 1
        int run_type;
        bool back_ordering;    // OPBACKORD and ST_INSTAL YES
        double moved_qty;      // the free line's ordered quantity on the back order
        double stock_allocated, stock_back;
    } cases[] = {
        {"order entry", true, 1, false, 3, 10, 0},
        {"despatch, back-ordering: what is left to despatch goes on back order", true, 2, true, 2, 8, 2},
        {"no free line: the entry moves alone", false, 1, false, 0, 10, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        set_key("OPBACKORD", c.back_ordering ? "YES" : "NO");
        set_key("ST_INSTAL", c.back_ordering ? "YES" : "NO");
        stock_row stock = stock_test::widget_record(stock_test::item("SHIRT").c_str(), 'N');
        stock.allocated_qty = 10;
        {
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%s", stock_test::item("SHIRT").c_str());
            stock_row old{};
            // A record left by an earlier case would have the same key as the one written next, so
            // it is erased first.
            if (FileRead(STOCK_FILE, 2, 'D', 1, key, 1, &old, 0) && errcode == 0) FileErase(STOCK_FILE, 2);
            ASSERT_TRUE(FileWrite(STOCK_FILE, 2, &stock, 0));
        }
        opdet_row earning = line("ORD1", 1, 10, 100);
        opdet_row free_line = line("ORD1", 2, 3, 0);
        free_line.allocated_qty = 3;
        free_line.despatched_qty = 1;
        opdet_x x{};
        ASSERT_TRUE(opdet_write(-1, earning, x));
        ASSERT_TRUE(opdet_write(-1, free_line, x));
        opdeth_row own{};
        field_set(own.link_key, OLD_LINE);
        field_set(own.line_key, OLD_LINE);
        ASSERT_TRUE(FileWrite(OPDETH_HISTORY_FILE, 2, &own, 0));
        if (c.tied) {
            opdeth_row tie{};
            // link_key names the free line; opdsc_deth_append files the row under the earning
            // line's key followed by a sequence number, which is how the move finds the free line.
            field_set(tie.link_key, "ORD1         2");
            ASSERT_EQ(opdsc_deth_append(OLD_LINE, tie), 0);
        }
        put(disc(OLD_LINE, "0001", "FOC", 3, 0, 0));

        opdet_row back = line("ORD1/1", 1, 6, 60);
        char last[32] = {};
        ASSERT_EQ(opback_line_discounts(back, OLD_LINE, nullptr, 100, 10, c.run_type, 0, 0, 2, -1, 40, false, last),
                  0)
            << c.what;
        // Six of the ten units move, yet the entry is not shared: a free-of-charge entry leaves
        // the old line completely.
        EXPECT_TRUE(entries(OLD_LINE).empty()) << c.what;
        const auto moved = entries(NEW_LINE);
        ASSERT_EQ(moved.size(), 1u) << c.what;
        EXPECT_EQ(trim(field_text(moved[0].chg_type)), "FOC") << c.what;
        // The entry's quantity follows the free line's, so in the despatch case it drops from 3 to
        // 2 together with the line.
        EXPECT_DOUBLE_EQ(+(moved[0].baseval), c.tied ? c.moved_qty : 3) << c.what;
        const stock_row after = stock_test::stored("SHIRT");
        EXPECT_DOUBLE_EQ(+(after.allocated_qty), c.stock_allocated) << c.what;
        EXPECT_DOUBLE_EQ(+(after.back_order_qty), c.stock_back) << c.what;

        opdet_row read{};
        opdet_x rx{};
        if (!c.tied) {
            EXPECT_STREQ(last, "") << c.what;
            EXPECT_TRUE(opdet_read(-1, "ORD1", 2, 0, read, rx)) << c.what;
            continue;
        }
        EXPECT_STREQ(last, "ORD1         2") << c.what;
        EXPECT_FALSE(opdet_read(-1, "ORD1", 2, 0, read, rx)) << c.what;
        // The free line keeps its line number 2 under the new order number; the checks after this
        // show it as a back-order line with nothing allocated.
        ASSERT_TRUE(opdet_read(-1, "ORD1/1", 2, 0, read, rx)) << c.what;
        EXPECT_EQ(read.line_state[0], 'B') << c.what;
        EXPECT_DOUBLE_EQ(+(read.allocated_qty), 0) << c.what;
        EXPECT_DOUBLE_EQ(+(read.ordered_qty), c.moved_qty) << c.what;
        // Its history now ties it to the back-order line.
        char key[RECORD_KEY_MAX + 1] = "ORD1/1       2";
        opdeth_row h{};
        ASSERT_TRUE(FileRead(OPDETH_HISTORY_FILE, 1, 'D', 1, key, 0, &h, 0)) << c.what;
        EXPECT_EQ(std::string(field_text(h.line_key)), std::string(NEW_LINE) + "0001") << c.what;
        std::strcpy(key, "ORD1         2");
        EXPECT_FALSE(FileRead(OPDETH_HISTORY_FILE, 1, 'D', 1, key, 0, &h, 0)) << c.what;
    }
}

TEST_F(BackOrderDiscounts, AFreeLineTakesItsLegalPaperRowAlong) {
    opdet_row free_line = line("ORD1", 2, 1, 0);
    opdet_x x{};
    ASSERT_TRUE(opdet_write(-1, free_line, x));
    opdeth_row tie{};
    field_set(tie.link_key, "ORD1         2");
    ASSERT_EQ(opdsc_deth_append(OLD_LINE, tie), 0);
    put(disc(OLD_LINE, "0001", "FOC", 1, 0, 0));
    clear_table("op/opdetl.m");
    opdetl_row legal{};
    field_set(legal.line_key, "ORD1         2");
    legal.pack_size = 12;
    put_row("op/opdetl.m", legal);
    set_key("LEGALPAPER", "INVOICE");
    const child_result r = in_process([] {
        opdet_row back = line("ORD1/1", 1, 6, 60);
        ASSERT_EQ(opback_line_discounts(back, OLD_LINE, nullptr, 100, 10, 1, 0, 0, 2, -1, 40, false, nullptr), 0);
        opdetl_row moved{};
        EXPECT_TRUE(lp_record_read(LP_READ_EQUAL, 1, "ORD1/1       2", 0, &moved, LP_ORDER_LINE));
        EXPECT_EQ(+(moved.pack_size), 12);
        EXPECT_FALSE(lp_record_read(LP_READ_EQUAL, 1, "ORD1         2", 0, &moved, LP_ORDER_LINE));
    });
    // Put back at once so that the tests after this one run without the legal paper setting.
    set_key("LEGALPAPER", nullptr);
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// The entry moves whole although just 100 of 400 goes to the back order, and the result is 0
// because a free-of-charge entry carries no amount in chg_value. The history row is re-keyed from
// the old order level to the new one.
TEST_F(BackOrderDiscounts, AnOrderFreeOfChargeEntryMovesToTheBackOrder) {
    opdet_row free_line = line("ORD1", 3, 1, 0);
    opdet_x x{};
    ASSERT_TRUE(opdet_write(-1, free_line, x));
    opdeth_row tie{};
    field_set(tie.link_key, "ORD1         3");
    ASSERT_EQ(opdsc_deth_append("ORD1      ~~~~", tie), 0);
    put(disc("ORD1      ~~~~", "0001", "FOC", 1, 0, 0));
    EXPECT_DOUBLE_EQ(opback_order_discounts(400, 100, "ORD1", "ORD1/1", 1, -1, 1, 0, 2, nullptr), 0);
    EXPECT_TRUE(entries("ORD1      ~~~~").empty());
    ASSERT_EQ(entries("ORD1/1    ~~~~").size(), 1u);
    opdet_row read{};
    opdet_x rx{};
    ASSERT_TRUE(opdet_read(-1, "ORD1/1", 3, 0, read, rx));
    EXPECT_EQ(read.line_state[0], 'B');
    char key[RECORD_KEY_MAX + 1] = "ORD1/1       3";
    opdeth_row h{};
    ASSERT_TRUE(FileRead(OPDETH_HISTORY_FILE, 1, 'D', 1, key, 0, &h, 0));
    EXPECT_EQ(std::string(field_text(h.line_key)), "ORD1/1    ~~~~0001");
}

TEST_F(BackOrderDiscounts, SchemeRowsRecordLineValuesAndShareTheOrderEntry) {
    put_scheme_row("SCH1", "ORD1", "   1", 1, 0, 0);
    put_scheme_row("SCH1", "ORD1", "   2", 1, 0, 0);
    // The gross values first, then what stays of each line.
    ASSERT_EQ(opback_scheme_lines("ORD1         1", "ORD1/1", 300, true, false), 0);
    ASSERT_EQ(opback_scheme_lines("ORD1         2", "ORD1/1", 100, true, false), 0);
    ASSERT_EQ(opback_scheme_lines("ORD1         1", "ORD1/1", 300, false, true), 0);  // stays whole
    ASSERT_EQ(opback_scheme_lines("ORD1         2", "ORD1/1", 0, false, true), 0);    // moves whole
    auto rows = scheme_rows("ORD1");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(+(rows[0].first_amount), 300);
    EXPECT_DOUBLE_EQ(+(rows[0].second_amount), 300);
    EXPECT_DOUBLE_EQ(+(rows[1].first_amount), 100);
    EXPECT_DOUBLE_EQ(+(rows[1].second_amount), 0);
    ASSERT_EQ(scheme_rows("ORD1/1").size(), 1u);  // the moved line's zero row

    // The order entry of the scheme: 100 of 400 moves.
    cgrepos_row amt = disc("ORD1      ~~~~", "0001", "AMT", 40, 40, 40, "SCH1");
    amt.chg_value = 40;
    std::snprintf(amt.rateval, sizeof amt.rateval, "%20.6f", 40.0);
    put(amt);
    install_projects({"DA0514", "DA0864"});
    const double result = opback_order_discounts(400, 100, "ORD1", "ORD1/1", 1, -1, 1, 0, 2, nullptr);
    // Removed straight after the call so that neither the checks nor later tests run with these
    // projects installed.
    install_projects({});
    EXPECT_DOUBLE_EQ(result, -10);
    EXPECT_DOUBLE_EQ(+(entries("ORD1      ~~~~").at(0).chg_value), 30);
    EXPECT_EQ(trim(field_text(entries("ORD1      ~~~~").at(0).rateval)), "30.000000");
    EXPECT_DOUBLE_EQ(+(entries("ORD1/1    ~~~~").at(0).chg_value), 10);
    // The rows with a kept value are zeroed, the others gone.
    rows = scheme_rows("ORD1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(+(rows[0].first_amount), 0);
    EXPECT_DOUBLE_EQ(+(rows[0].second_amount), 0);
}

// The foreign entry of ORD2 shows that the walks stop at the entity asked for, and an order
// without entries gives a moved total of 0.
TEST_F(BackOrderDiscounts, NoEntriesLeaveTheRepositoryUntouched) {
    put(disc("ORD2         1", "0001", "AMT", 5, 5, 5));
    opdet_row back = line("ORD1/1", 1, 6, 60);
    ASSERT_EQ(opback_line_discounts(back, OLD_LINE, nullptr, 100, 10, 1, 0, 0, 2, -1, 40, false, nullptr), 0);
    EXPECT_DOUBLE_EQ(opback_order_discounts(400, 100, "ORD1", "ORD1/1", 1, -1, 1, 0, 2, nullptr), 0);
    EXPECT_TRUE(entries(NEW_LINE).empty());
    EXPECT_TRUE(entries("ORD1/1    ~~~~").empty());
    ASSERT_EQ(entries("ORD2         1").size(), 1u);
    EXPECT_DOUBLE_EQ(+(entries("ORD2         1")[0].trancurrval), 5);
}

// The back-order run with discount schemes installed: an order worth 400
// with line 2 (100) back-ordered whole. Its line entry of 20.00 moves with
// it; the order entry of 100.00 gives the back order 25.00 and the header
// discounts follow.
TEST_F(BackOrderDiscounts, TheBackOrderRunMovesTheDiscountsWithTheLines) {
    // Eight characters, so "12345678/1" fills the 10 of the order number exactly. Its order-level
    // key is "12345678/1~~~~" without blanks, while the old order's has two.
    constexpr const char* ORDER = "12345678";
    for (const char* t : {"op/ophead.m", "op/opdet.m", "st/stock.m"}) clear_table(t);
    ophead_row h{};
    field_set(h.order_number, ORDER);
    field_set(h.customer, "C1");
    field_set(h.status, "5");
    h.order_discount = 100;
    put_row("op/ophead.m", h);
    struct { int n; char state; double ordered, allocated; } order_lines[] = {{1, ' ', 30, 30}, {2, 'B', 10, 0}};
    for (const auto& l : order_lines) {
        opdet_row row = line(ORDER, l.n, l.ordered, l.ordered * 10, 10);
        row.line_state[0] = l.state;
        row.allocated_qty = row.sell_allocated_qty = l.allocated;
        row.sell_ordered_qty = l.ordered;
        row.net_price = row.sell_list_price = row.sell_net_price = 10;
        put_row("op/opdet.m", row);
    }
    put(disc("12345678     2", "0001", "AMT", 20, 20, 20));
    cgrepos_row order_entry = disc("12345678  ~~~~", "0001", "AMT", 100, 100, 100);
    order_entry.chg_value = 100;
    std::snprintf(order_entry.rateval, sizeof order_entry.rateval, "%20.6f", 100.0);
    put(order_entry);
    install_projects({"DA0514"});
    set_key("OPBKORDLIM", "9");  // back orders numbered from the original
    const child_result r = in_child([&] {
        // The lines' EC statistics are another service's: taken as made.
        op_set_ec_line_stats([](const char*, const opdet_row*, const ophead_row*, const decimals_block*, int) {
            return 1;
        });
        const int hh = FileOpen(OPHEAD_FILE, 2);
        const int lh = FileOpen(OPDET_FILE, 2);
        // The discount functions open no transaction of their own; the test stands in for the
        // back-order run and holds one around the whole split.
        dbi_transaction txn;
        ophead_row header{};
        ophead_x x{};
        ASSERT_TRUE(ophead_read(hh, ORDER, 1, header, x));
        opheadl_row legal{};
        char number[16] = "";
        double back_value = 0;
        const char* current = ORDER;
        // The expected answer here is -1 even though the back order is made, as the number and the
        // stored records checked afterwards show.
        ASSERT_EQ(opback_create(&header, hh, lh, 2, OPBACK_ORDER_ENTRY, &back_value, 0, &legal, 0, 0, number,
                                OPBACK_MAKE, &current, &x, 0, -1, -1, nullptr),
                  -1);
        EXPECT_STREQ(number, "12345678/1");
        EXPECT_DOUBLE_EQ(+(header.order_discount), 75.0);
        // The lowered discount of 75 is in the caller's header row, so the caller rewrites it
        // before it commits.
        ASSERT_TRUE(ophead_rewrite(hh, header, x));
        ASSERT_GE(txn.commit(), 0);
    });
    // Settings are put back before the ASSERT below, which would leave the test on failure and
    // skip them.
    install_projects({});
    set_key("OPBKORDLIM", nullptr);
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(entries("12345678     2").empty());
    ASSERT_EQ(entries("12345678/1   2").size(), 1u);
    EXPECT_DOUBLE_EQ(+(entries("12345678/1   2")[0].trancurrval), 20);
    EXPECT_DOUBLE_EQ(+(entries("12345678  ~~~~").at(0).chg_value), 75);
    EXPECT_EQ(trim(field_text(entries("12345678  ~~~~").at(0).rateval)), "75.000000");
    EXPECT_DOUBLE_EQ(+(entries("12345678/1~~~~").at(0).chg_value), 25);
    ophead_row back{};
    ophead_x bx{};
    ASSERT_TRUE(ophead_read(FileOpen(OPHEAD_FILE, 1), "12345678/1", 0, back, bx));
    EXPECT_DOUBLE_EQ(+(back.order_discount), 25.0);
}

// The scripted charge engine: what it was asked and what it answers.
struct scripted_engine {
    static inline std::vector<std::string> programs;
    static inline int loaded = 0;
    static inline int status = 0;
    static int run(const cg_charge_call& call, ll_list* repository) {
        programs.emplace_back(call.program);
        loaded = repository->count;
        // A failure leaves before the list is touched, and the caller gets the status as it
        // stands.
        if (status != 0) return status;
        // It recalculates: one order entry of 12.345 and one line entry of 7.
        CGRepListClear(repository);
        // Sequences 0005 and 0009 are deliberately not the first ones, so the test can tell
        // whether storing numbers the entries again.
        cgrepos_row order = disc("ORD1      ~~~~", "0005", "AMT", 0, 0, 12.3456);
        cgrepos_row line1 = disc(OLD_LINE, "0009", "AMT", 0, 0, 7);
        ll_write(repository, &order);
        ll_write(repository, &line1);
        return 0;
    }
};

// The engine gets the 3 stored entries and answers with 2, which replace them. The result rounds
// 12.3456 to 12.35 before adding 7, while the stored entry keeps the unrounded 12.3456.
TEST_F(BackOrderDiscounts, RecalculationStoresWhatTheEngineCalculates) {
    opdet_row l1 = line("ORD1", 1, 10, 100);
    opdet_x x{};
    ASSERT_TRUE(opdet_write(-1, l1, x));
    put(disc("ORD1      ~~~~", "0001", "AMT", 0, 0, 50));
    put(disc(OLD_LINE, "0001", "AMT", 0, 0, 3));
    put(disc(OLD_LINE, "0002", "AMT", 0, 0, 4));
    put_scheme_row("SCH1", "ORD1", "   1", 1, 5, 5);
    scripted_engine::programs.clear();
    scripted_engine::status = 0;
    opback_set_charge_calculation(&scripted_engine::run);
    bool ok = false;
    const double result = opback_recalc_discounts("ORD1", "CUST01", nullptr, 2, "", 1, &ok);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(result, -(12.35 + 7));
    EXPECT_EQ(scripted_engine::loaded, 3);
    EXPECT_EQ(scripted_engine::programs, (std::vector<std::string>{"op_invoice_entry"}));
    const auto order = entries("ORD1      ~~~~");
    ASSERT_EQ(order.size(), 1u);
    // The engine's 0005 is stored as 0001: entries are numbered afresh within their entity.
    EXPECT_STREQ(CGExtractRepSequence(order[0].repos_key1, 621), "0001");
    EXPECT_DOUBLE_EQ(+(order[0].trancurrval), 12.3456);
    ASSERT_EQ(entries(OLD_LINE).size(), 1u);
    // A recalculation also removes the order's scheme rows, whose recorded amounts belong to the
    // discounts it has replaced.
    EXPECT_TRUE(scheme_rows("ORD1").empty());
}

TEST_F(BackOrderDiscounts, WithoutTheEngineOrWhenItFailsNothingChanges) {
    put(disc("ORD1      ~~~~", "0001", "AMT", 0, 0, 50));
    put_scheme_row("SCH1", "ORD1", "   1", 1, 5, 5);
    // Status 0 stands for no engine registered at all. It has to come first, because the loop does
    // not restore the default between its passes.
    for (int engine_status : {0, -7}) {
        const child_result r = in_process(
            [engine_status] {
                if (engine_status != 0) {
                    scripted_engine::status = engine_status;
                    opback_set_charge_calculation(&scripted_engine::run);
                }
                // Starts as true, the opposite of what is expected, so the false below must come
                // from the call.
                bool ok = true;
                EXPECT_DOUBLE_EQ(opback_recalc_discounts("ORD1", "CUST01", nullptr, 2, "", 0, &ok), 0);
                EXPECT_FALSE(ok);
                EXPECT_LT(errcode, 0);
            },
            "ENTER\n");
        EXPECT_EQ(r.status, 0);
        const char* message = engine_status == 0 ? "discount engine is not available" : "status -7";
        EXPECT_NE(r.transcript.find(message), std::string::npos) << r.transcript;
        ASSERT_EQ(entries("ORD1      ~~~~").size(), 1u);
        EXPECT_DOUBLE_EQ(+(entries("ORD1      ~~~~")[0].trancurrval), 50);
        // The scheme rows, which a successful recalculation removes, must still be there, as must
        // the old entry of 50.
        EXPECT_EQ(scheme_rows("ORD1").size(), 1u);
    }
}

}  // namespace
