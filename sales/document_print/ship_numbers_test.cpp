// Ship numbers and shipping history on a temporary company: the number
// sequence and its wrap, the history rows of repeated prints, the ship
// form range of a note and the last-form key, and a caller's abort.
#include "common/orders/shipping/ship_numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/dbi.h"
#include "sales/document_print/document_print_test_support.h"
#include "tables/sales_document_print.h"

namespace {

using namespace document_print_test;

// Evaluated during static initialisation, before any SetUp sets a key or clears a table.
const auto* env = temp_company();

// The history rows in key order.
std::vector<stshist_row> history() {
    // A failed open gives the same empty vector as an empty table. Tests that take back() do so
    // after a print that should have written a row.
    std::vector<stshist_row> rows;
    const int h = dbi_open("st/stshist.m", 1, 0, 0);
    if (h < 0) return rows;
    char key[64] = {};
    stshist_row r{};
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0) rows.push_back(r);
    dbi_close(h, 0);
    return rows;
}

ophead_row shipped(const char* order, const char* ship_number) {
    ophead_row h = header(order, "CUST1");
    // The ship number travels in reserved_628: it becomes characters 3 to 12 of the history key,
    // and the abort test has opdprint_ship_number write it there directly.
    std::snprintf(h.reserved_628, sizeof h.reserved_628, "%s", ship_number);
    std::snprintf(h.address1, sizeof h.address1, "1 Quay Street");
    std::snprintf(h.shipper1, sizeof h.shipper1, "SHIP1");
    std::snprintf(h.date_despatched, sizeof h.date_despatched, "05/03/24");
    h.total_packages = 4;
    h.shipping_weight = 12.5;
    return h;
}

class ShipNumbers : public ::testing::Test {
protected:
    // Every test starts from number 41 and form 99, so the next number is 42 and the next unused
    // form is 100. The tests move these keys, so they are set again each time.
    void SetUp() override {
        clear_table("st/stshist.m");
        set_key("LASTSHNO01", "0000000041");
        set_key("LASTSHFM01", "0000000099");
    }
};

TEST_F(ShipNumbers, NextNumberFromTheDepartmentKey) {
    struct Case {
        const char* stored;
        const char* given;
    } cases[] = {
        {"0000000041", "0000000042"},
        {"9999999999", "0000000001"},  // the sequence starts again
        {"ABC", "0000000001"},         // not a number counts as 0
        {"", "0000000001"},
        {"-5", "0000000001"},  // below 0 counts as 0
    };
    for (const Case& c : cases) {
        set_key("LASTSHNO01", c.stored);
        // The non-blank start shows that the call itself writes the buffer; 12 bytes cover the 11
        // it needs.
        char number[12] = "x";
        EXPECT_EQ(opdprint_ship_number(number, "01"), -1) << c.stored;
        EXPECT_STREQ(number, c.given) << c.stored;
        EXPECT_EQ(key_value("LASTSHNO01"), c.given) << c.stored;
    }
}

TEST_F(ShipNumbers, MissingKeyLeavesTheNumberBlank) {
    set_key("LASTSHNO07", nullptr);
    const child_result run = in_child([] {
        // Starts with a valid-looking number, so the blank found afterwards proves that a failed
        // call clears it.
        char number[12] = "0000000001";
        EXPECT_EQ(opdprint_ship_number(number, "07"), 0);
        EXPECT_STREQ(number, "");
    }, "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP ship_key_missing (\"LASTSHNO07\")"), std::string::npos) << run.transcript;
    // The failed call must not create the key.
    EXPECT_EQ(key_value("LASTSHNO07"), "<missing>");
}

// A clerk is asked again for as long as another user holds the key; each
// answer tries once more (the script's end stops the test's clerk).
TEST_F(ShipNumbers, HeldKeyAsksTheClerk) {
    with_row_locked("sysdir.m", "LASTSHNO01", [] {
        const child_result r = in_child(
            [] {
                char number[12] = {};
                opdprint_ship_number(number, "01");
            },
            "ENTER\n");
        // The call does not return here: the single ENTER answers the first pop-up, the key is
        // still held, and the second pop-up finds the script at its end, which ends the child with
        // a non-zero status.
        EXPECT_NE(r.status, 0);
        size_t asked = 0;
        const std::string text = "POPUP ship_key_locked (\"LASTSHNO01\")";
        for (size_t at = r.transcript.find(text); at != std::string::npos; at = r.transcript.find(text, at + 1))
            ++asked;
        EXPECT_EQ(asked, 2u) << "one answered, the second waiting\n" << r.transcript;
    });
    EXPECT_EQ(key_value("LASTSHNO01"), "0000000041");
}

// The sink lambda captures nothing, so it needs storage with static lifetime to write to. The
// lines are collected in the child and are therefore checked there too.
std::vector<std::string>& logged() {
    static std::vector<std::string> lines;
    return lines;
}

// A run without a user gives up on a key another process holds, with a
// run-log line naming it, no pop-up and no number.
TEST_F(ShipNumbers, HeldKeyEndsARunWithoutAUser) {
    with_row_locked("sysdir.m", "LASTSHNO01", [] {
        const child_result r = in_child([] {
            // These settings are made inside the child so that they do not reach the other tests.
            _testing = 0;
            setenv("SLEEP", "1", 1);  // the tries follow at once
            set_runlog_sink([](std::string_view line) { logged().emplace_back(line); });
            char number[12] = "x";
            EXPECT_EQ(opdprint_ship_number(number, "01"), 0);
            EXPECT_STREQ(number, "");
            // Giving up is logged once, however many tries came before it.
            ASSERT_EQ(logged().size(), 1u);
            EXPECT_NE(logged()[0].find("LASTSHNO01"), std::string::npos) << logged()[0];
        });
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;
    });
    EXPECT_EQ(key_value("LASTSHNO01"), "0000000041");
}

TEST_F(ShipNumbers, EveryPrintAddsARowAndOnlyTheNewestIsN) {
    const ophead_row h = shipped("A1", "0000000007");
    double unnumbered = -1;
    for (int print = 1; print <= 3; ++print) {
        EXPECT_EQ(opdprint_ship_history(&h, "01", &unnumbered, 1), -1);
        const std::vector<stshist_row> rows = history();
        ASSERT_EQ(rows.size(), static_cast<size_t>(print));
        for (int i = 0; i < print; ++i) {
            char key[20];
            // The key is department, ten-digit number and sequence right-aligned in three places,
            // such as "010000000007  3". A blank sorts before a digit, so key order is also print
            // order, and rows[i] is print i + 1.
            std::snprintf(key, sizeof key, "%-2.2s%10.10s%3d", "01", "0000000007", i + 1);
            EXPECT_STREQ(rows[i].ship_key, key);
            EXPECT_STREQ(rows[i].newest, i + 1 == print ? "N" : "Y") << "print " << print << " row " << i + 1;
        }
    }
    EXPECT_EQ(unnumbered, -1) << "unnumbered forms stay unnumbered";
    EXPECT_EQ(key_value("LASTSHFM01"), "0000000099") << "and leave the last form alone";
    const stshist_row r = history().back();
    EXPECT_STREQ(r.ship_key, "010000000007  3");
    EXPECT_STREQ(r.source, "OPA1        ");
    // The first form carries the department in front even when the forms are unnumbered, while the
    // last form is then empty.
    EXPECT_STREQ(r.first_form, "01          ");
    EXPECT_STREQ(r.last_form, "");
    EXPECT_STREQ(r.customer, "CUST1");
    EXPECT_STREQ(r.address1, "1 Quay Street");
    EXPECT_STREQ(r.shipper1, "SHIP1");
    // The unary plus yields the field's value as a temporary, so EXPECT_EQ binds its reference to
    // that and not to the row's field.
    EXPECT_EQ(+(r.despatch_date), datchk("05/03/24"));
    EXPECT_EQ(+(r.date_printed), today());
    EXPECT_EQ(+(r.total_packages), 4);
    EXPECT_EQ(+(r.shipping_weight), 12.5);
    EXPECT_STREQ(r.department, "01");
}

TEST_F(ShipNumbers, FormRangesOfNotesAndTheLastFormKey) {
    // A three-page note from the last form wraps: 9999999999, 0, 1.
    double next = 9999999999.0;
    const ophead_row a = shipped("A1", "0000000001");
    set_key("LASTSHFM01", "9999999998");
    EXPECT_EQ(opdprint_ship_history(&a, "01", &next, 3), -1);
    stshist_row r = history().back();
    // Only the first form has the department prefix; the last form is the bare ten digits.
    EXPECT_STREQ(r.first_form, "019999999999");
    EXPECT_STREQ(r.last_form, "0000000001");
    EXPECT_EQ(next, 2);
    EXPECT_EQ(key_value("LASTSHFM01"), "0000000001") << "a wrap moves the key forward";

    // Two one-page notes in one call from form 100.
    set_key("LASTSHFM01", "0000000099");
    // Both calls share next: the first uses form 100 and leaves 101, the second uses 101 and
    // leaves 102. The key ends at 101, the last form used, one behind next.
    next = 100;
    const ophead_row b = shipped("B1", "0000000002"), c = shipped("C1", "0000000003");
    EXPECT_EQ(opdprint_ship_history(&b, "01", &next, 1), -1);
    EXPECT_EQ(opdprint_ship_history(&c, "01", &next, 1), -1);
    const std::vector<stshist_row> rows = history();
    // The row of the wrapped note is still there as rows[0]; the new ones follow it because their
    // ship numbers sort higher.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_STREQ(rows[1].first_form, "010000000100");
    EXPECT_STREQ(rows[1].last_form, "0000000100");
    EXPECT_STREQ(rows[2].first_form, "010000000101");
    EXPECT_EQ(next, 102);
    EXPECT_EQ(key_value("LASTSHFM01"), "0000000101");
}

TEST_F(ShipNumbers, TheLastFormKeyNeverMovesBack) {
    struct Case {
        const char* stored;
        double first;
        int pages;
        const char* after;
    } cases[] = {
        {"0000000500", 100, 1, "0000000500"},  // an older form stays behind the key
        {"0000000500", 501, 2, "0000000502"},
        {"9999999999", 0, 1, "0000000000"},    // the wrap after the last form
        {"", 7, 1, "0000000007"},              // a blank key takes the form
    };
    const ophead_row h = shipped("A1", "0000000009");
    for (const Case& c : cases) {
        set_key("LASTSHFM01", c.stored);
        double next = c.first;
        // The result is -1 even where the key stays put, since it reports the history row. The
        // same ship number is printed each time, so the cases add sequences 1 to 4.
        EXPECT_EQ(opdprint_ship_history(&h, "01", &next, c.pages), -1);
        EXPECT_EQ(key_value("LASTSHFM01"), c.after) << c.stored << " " << c.first;
    }
}

TEST_F(ShipNumbers, AnAbortedCallerLeavesKeyAndRowsUnchanged) {
    ophead_row h = shipped("A1", "");
    ASSERT_EQ(dbi_beginx(), 0);
    ASSERT_EQ(opdprint_ship_number(h.reserved_628, "01"), -1);
    EXPECT_STREQ(h.reserved_628, "0000000042");
    double next = 100;
    EXPECT_EQ(opdprint_ship_history(&h, "01", &next, 2), -1);
    // history() opens its own handle, yet sees the row before any commit because it reads within
    // the same transaction.
    EXPECT_EQ(history().size(), 1u) << "seen inside the transaction";
    // The abort takes back the table writes only: h.reserved_628 still holds 0000000042 in memory,
    // although the key is 41 again.
    dbi_abortx();
    EXPECT_EQ(key_value("LASTSHNO01"), "0000000041");
    EXPECT_EQ(key_value("LASTSHFM01"), "0000000099");
    EXPECT_TRUE(history().empty());
}

}  // namespace
