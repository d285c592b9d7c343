/*
 * Checks the small order services against real table rows, system keys and scripted key presses. A
 * test first writes rows with put_row or keys with set_key, then calls a service and compares its
 * result, the rows read back or the screen transcript. Calls that need the clerk get their keys as
 * newline-separated text, and the calls that may end the program run through in_child so that the
 * test run survives them. Tables and keys outlive a single test, so the fixture resets the shared
 * ones, and tests using the stock or description tables clear those themselves.
 */
#include "common/orders/order_input/order_input_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "tables/legal_paper_screens.h"
#include "tables/prices.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// The row starts zeroed, so fields not named here are empty. The list default is empty because
// just the order list test needs one.
ophead_row header(const char* order, const char* status, const char* account = "C1", const char* list = "") {
    ophead_row r{};
    field_set(r.order_number, order);
    field_set(r.status, status);
    field_set(r.customer, account);
    field_set(r.price_list, list);
    return r;
}

// Builds the 14-character line key: the order number padded to 10, then the line number
// right-aligned in 4, so "A1" and 2 give "A1", eight blanks, three blanks and "2". The stamp "OLD"
// lets the stamping test tell touched lines from untouched ones.
opdet_row line(const char* order, int number, const char* state) {
    opdet_row r{};
    std::snprintf(r.line_key, sizeof r.line_key, "%-10.10s%4d", order, number);
    field_set(r.line_state, state);
    field_set(r.pick_stamp, "OLD");
    return r;
}

class OrderInputServices : public ::testing::Test {
protected:
    // Passing nullptr leaves a key missing, which differs from a blank value: a missing OPLASTCRN
    // skips the number tests. A new test that depends on another key or table must reset it too.
    void SetUp() override {
        for (const char* t : {"op/ophead.m", "op/opdet.m", "op/oplist.m"}) clear_table(t);
        for (const char* k : {"OPLASTCRN", "OPLASTINV", "POSTCODWRN", "OPORDACC"}) set_key(k, nullptr);
    }
};

// The order numbers that a read of every header passes with the filter of
// mode set.
std::vector<std::string> filtered(int mode) {
    std::vector<std::string> seen;
    const int h = dbi_open("op/ophead.m", 1, 0, 0);
    EXPECT_GE(h, 0) << dbi_errmsg();
    // The filter belongs to the handle, so it must be set before the first read and cleared before
    // the handle is closed.
    EXPECT_EQ(oi_status_filter_set(mode, h), 0);
    ophead_row row{};
    char key[64] = {};
    // A negative status ends the loop whether it means the end of the rows or a failed read; a
    // failure would show up as a list that is too short.
    for (int s = dbi_read(h, DBI_FIRST, key, 1, 0, &row, sizeof row); s >= 0;
         s = dbi_read(h, DBI_NEXT, key, 1, 0, &row, sizeof row))
        seen.emplace_back(rtrim(field_text(row.order_number)));
    EXPECT_EQ(oi_status_filter_clear(mode, h), 0);
    dbi_close(h, 0);
    return seen;
}

TEST_F(OrderInputServices, StatusFilterByModeFlags) {
    // One order per status on both sides of the range limits. The apostrophe in "O'1" checks that
    // a quote in a key survives the write and the filtered read.
    const std::vector<std::pair<const char*, const char*>> orders = {
        {"O'1", "1"}, {"O5", "5"}, {"O6", "6"}, {"O7", "7"}, {"OA", "A"}, {"OQ", "Q"}, {"OS", "S"}};
    for (auto [order, status] : orders) put_row("op/ophead.m", header(order, status));
    struct row {
        int mode;
        std::vector<std::string> expected;
    };
    // The ranges compare characters: mode 1 runs from "7" to "P", so it takes "7" and "A" but
    // leaves "Q" and "S". Mode 144 is 128 + 16; were 16 tested first, O'1 and O5 would appear as
    // well. Expected orders stand in read order, since the vectors are compared element by
    // element.
    const std::vector<row> cases = {
        {144, {"O6"}},  // pick confirmation: 128 is tested before 16
        {16, {"O'1", "O5", "O6"}},
        {32, {"OS"}},
        {64, {"OQ"}},
        {1, {"O7", "OA"}},
        {2, {"O'1", "O5", "O6", "O7", "OA", "OQ", "OS"}},  // no filter
    };
    for (const row& c : cases) EXPECT_EQ(filtered(c.mode), c.expected) << "mode " << c.mode;
    std::string to;
    // A single status is a range with equal ends, so both the result and the upper end are "6".
    EXPECT_EQ(oi_status_filter_range(144, &to), "6");
    EXPECT_EQ(to, "6");
}

TEST_F(OrderInputServices, LastNumbersLongerThanSixCharactersEndTheProgram) {
    struct row {
        const char* crn;
        const char* inv;
        int status;
    };
    // The first two rows pass despite an 8-character invoice number, because a missing or
    // "INVOICE" OPLASTCRN skips both tests. In the last row "123456  " trims to 6 characters and
    // fits, so it is the 7 characters of "7654321" that end the program.
    const std::vector<row> cases = {
        {nullptr, "12345678", 0},
        {"INVOICE", "12345678", 0},
        {"123456", "654321", 0},
        {"1234567", "1", 1},
        {"123456  ", "7654321", 1},
    };
    for (const row& c : cases) {
        set_key("OPLASTCRN", c.crn);
        set_key("OPLASTINV", c.inv);
        const child_result r = in_child([] { oi_check_last_numbers(FileOpen(0, 1)); }, "ENTER\n");
        // Just zero against non-zero is compared; the exact exit status of the fatal path is not
        // fixed here.
        EXPECT_EQ(r.status != 0, c.status != 0) << (c.crn ? c.crn : "(none)") << " " << c.inv << "\n" << r.transcript;
    }
}

TEST_F(OrderInputServices, EmptyPostcodeByRule) {
    struct row {
        const char* rule;
        const char* key;
        int expected;
        const char* popup;
    };
    // A null key means that no input is supplied, and a null popup that the rule must accept
    // silently.
    const std::vector<row> cases = {
        {"WARN", "F1", 0, "POPLIST"},
        {"WARN", "F9", -1, "POPLIST"},
        {"MANDATORY", "ENTER", 0, "POPUP error_postcode_empty"},
        {"", nullptr, -1, nullptr},
        {"OFF", nullptr, -1, nullptr},
    };
    for (const row& c : cases) {
        set_key("POSTCODWRN", c.rule);
        const child_result r = in_process([&] { EXPECT_EQ(oi_check_postcode(), c.expected) << c.rule; },
                                        c.key ? std::string(c.key) + "\n" : "");
        EXPECT_EQ(r.status, 0) << c.rule << "\n" << r.transcript;
        // "POP" begins both POPLIST and POPUP, so one search rules out either kind of window.
        if (c.popup) EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << r.transcript;
        else EXPECT_EQ(r.transcript.find("POP"), std::string::npos) << r.transcript;
    }
}

// Keys sort as A1, A1, A2, A22, A3. Reading on from A2 therefore meets the 'D' line of A22, whose
// number begins with "A2"; the answer 0 holds only if all 10 characters of the order number are
// compared. A1 has its 'P' on the second line, so the search must go past the first.
TEST_F(OrderInputServices, DespatchedLinesAndStampingStayWithinTheOrder) {
    put_row("op/opdet.m", line("A1", 1, "O"));
    put_row("op/opdet.m", line("A1", 2, "P"));
    put_row("op/opdet.m", line("A2", 1, "O"));
    put_row("op/opdet.m", line("A3", 1, "D"));
    put_row("op/opdet.m", line("A22", 1, "D"));
    EXPECT_EQ(oi_order_has_despatched_lines("A1"), -1);
    EXPECT_EQ(oi_order_has_despatched_lines("A2"), 0) << "the next order's despatched line does not count";
    EXPECT_EQ(oi_order_has_despatched_lines("A3"), -1);
    EXPECT_EQ(oi_order_has_despatched_lines("A9"), 0);

    EXPECT_EQ(oi_lines_stamp("A1", "PICK0000001"), 2);
    const int h = FileOpen(45, 1);
    opdet_row row{};
    char key[64] = {};
    std::vector<std::string> stamps;
    for (int s = dbi_read(h, DBI_FIRST, key, 1, 0, &row, sizeof row); s >= 0;
         s = dbi_read(h, DBI_NEXT, key, 1, 0, &row, sizeof row))
        stamps.emplace_back(rtrim(field_text(row.pick_stamp, 11)));
    EXPECT_EQ(stamps, (std::vector<std::string>{"PICK0000001", "PICK0000001", "OLD", "OLD", "OLD"}));
}

TEST_F(OrderInputServices, OrderListRowByListProductAndCustomer) {
    oplist_row r{};
    // The three key parts take 3 + 22 + 8 = 33 characters, and the size 34 leaves room for the
    // terminator. They are written over the start of the row, so this layout must match the
    // beginning of oplist_row.
    std::snprintf(reinterpret_cast<char*>(&r), 34, "%-3.3s%-22.22s%-8.8s", "L'1", "HAT'S", "C1");
    put_row("op/oplist.m", r);
    // The cast makes the temporary header addressable. It lives until the end of this full
    // expression, long enough for the call.
    EXPECT_TRUE(oi_on_order_list(&(const ophead_row&)header("O1", "1", "C1", "L'1"), "HAT'S"));
    // Each miss changes one part of the key. "HAT" is a prefix of "HAT'S", so a partial match on
    // the product would be caught.
    const std::vector<std::tuple<const char*, const char*, const char*>> misses = {
        {"L'1", "HAT", "C1"}, {"L'2", "HAT'S", "C1"}, {"L'1", "HAT'S", "C2"}};
    for (auto [list, product, account] : misses) {
        const ophead_row h = header("O1", "1", account, list);
        EXPECT_FALSE(oi_on_order_list(&h, product)) << list << " " << product << " " << account;
    }
}

TEST_F(OrderInputServices, ProductVolumeFromGivenOrReadStockRecord) {
    clear_table("st/stock.m");
    stock_row s{};
    field_pad(s.warehouse, sizeof s.warehouse, "W1");
    field_set(s.product, "BOX");
    s.length_ = 2, s.width = 3, s.height = 4.5;
    put_row("st/stock.m", s);
    // With a stock record given, the volume comes from it, 2 * 3 * 4.5 = 27, and the handle -1 and
    // empty keys play no part.
    EXPECT_DOUBLE_EQ(oi_product_volume(&s, -1, "", ""), 27);
    const int h = FileOpen(8, 1);
    EXPECT_DOUBLE_EQ(oi_product_volume(nullptr, h, "W1", "BOX"), 27);
    EXPECT_DOUBLE_EQ(oi_product_volume(nullptr, h, "W2", "BOX"), 0);
}

TEST_F(OrderInputServices, SavedTotalsAndCompanyAddress) {
    double a = 7, b = 8;
    oi_saved_totals(&a, &b, 2);
    double x = 0, y = 0;
    oi_saved_totals(&x, &y, 1);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    // Clearing accepts null pointers. x and y still hold 7 and 8 here, so the zero sum below shows
    // that the next fetch overwrote them.
    oi_saved_totals(nullptr, nullptr, 0);
    oi_saved_totals(&x, &y, 1);
    EXPECT_EQ(x + y, 0);

    set_key("COMPADDR1", "Vestra Ltd");
    set_key("COMPADDR5", "AB1 2CD");
    // The last character is split off as the code: "4000X" gives account "4000" and code 'X'.
    set_key("OPORDACC", "4000X");
    const child_result r = in_process([] {
        oi_address_block block{};
        oi_order_address(&block);
        EXPECT_STREQ(block.lines[0], "Vestra Ltd");
        EXPECT_STREQ(block.lines[4], "AB1 2CD");
        EXPECT_STREQ(block.account, "4000");
        EXPECT_EQ(block.code, 'X');
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(OrderInputServices, KeyFieldKeepsKeyCodeAndNumber) {
    // 35 characters of field (14 key, 1 code, 20 number) plus a terminator. The field is
    // blank-filled first because the key part is shorter than 14.
    char field[36];
    std::memset(field, ' ', 35);
    field[35] = '\0';
    std::memcpy(field, "OLDKEY", 6);
    oi_line_key_set_qty(12.5, 'Q', 2, field);
    EXPECT_EQ(std::string(field, 35), "OLDKEY        Q12.50               ");
    char code = 0;
    EXPECT_DOUBLE_EQ(oi_line_text_amount(2, &code, field), 12.5);
    EXPECT_EQ(code, 'Q');
    // The new key has 15 characters on purpose: the fifteenth must be dropped, or it would
    // overwrite the code 'Q' that follows the key part.
    oi_line_key_refresh("NEWKEY000000011", field);
    EXPECT_EQ(oi_record_key14(field), "NEWKEY00000001");
    EXPECT_DOUBLE_EQ(oi_line_text_amount(2, &code, field), 12.5) << "the code and number are kept";
    for (const char* bad : {"abc", "-3", "0", ""}) {
        char f[36];
        std::snprintf(f, sizeof f, "%-14.14s%c%-20.20s", "K", 'Q', bad);
        EXPECT_EQ(oi_line_text_amount(2, &code, f), 0) << bad;
    }
}

// Kept outside the test because the hooks are plain function pointers and cannot capture a local
// variable.
bool screen_opened = false;
int sections_double(const char*, const char*) {
    screen_opened = true;
    return 0;
}
bool next_double(const char*, char* section) {
    std::snprintf(section, 11, "S0002");
    return true;
}

TEST_F(OrderInputServices, CommentSectionProposesAndOpensTheSectionsScreen) {
    // The three keys serve two calls: F6 proposes "S0002" and F9 accepts it and opens the screen;
    // F1 then ends the second call. The flag is reset in between, as the first call leaves it
    // true.
    const child_result r = in_process([] {
        oi_set_next_section(next_double);
        oi_set_sections_screen(sections_double);
        char section[11] = {};
        EXPECT_EQ(oi_comment_section("A1", section), 9);
        EXPECT_STREQ(section, "S0002");
        EXPECT_TRUE(screen_opened);
        char abandoned[11] = "S1";
        screen_opened = false;
        EXPECT_EQ(oi_comment_section("A1", abandoned), 1);
        EXPECT_FALSE(screen_opened);
    }, "F6\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << r.transcript;
}

TEST_F(OrderInputServices, FiscalProductStockFromTheDescriptionRow) {
    clear_table("st/stsdescl.m");
    stsdescl_row d{};
    field_set(d.sales_type, "FISC'1");
    field_set(d.warehouse, "W1");
    field_set(d.product, "HAT");
    put_row("st/stsdescl.m", d);
    char warehouse[3] = {}, product[21] = {};
    EXPECT_EQ(oi_fiscal_product_stock("FISC'1", warehouse, product), -1);
    EXPECT_STREQ(warehouse, "W1");
    EXPECT_STREQ(product, "HAT");
    // "FISC'" is a prefix of the stored code, so 0 shows that the whole code must match.
    EXPECT_EQ(oi_fiscal_product_stock("FISC'", warehouse, product), 0);
}

TEST_F(OrderInputServices, FiscalProductChoiceSetsProductCodeAndDescription) {
    clear_table("st/stsdescl.m");
    clear_table("st/stock.m");
    stsdescl_row d{};
    field_set(d.sales_type, "FISC1");
    field_set(d.warehouse, "W1");
    field_set(d.product, "HAT");
    put_row("st/stsdescl.m", d);
    stock_row s{};
    field_pad(s.warehouse, sizeof s.warehouse, "W1");
    field_set(s.product, "HAT");
    field_set(s.description, "Felt hat");
    put_row("st/stock.m", s);
    for (const char* key : {"F9", "F1"}) {
        const child_result r = in_process([&] {
            // The line is rebuilt for each key, with product, warehouse and description all
            // different from what a choice would set, so a field left alone is noticed.
            opdet_row l = line("A1", 1, "O");
            field_set(l.product, "FISC");
            field_set(l.warehouse, "W2");
            field_set(l.description, "typed");
            char legal[200] = {};
            // The description is found in two steps: code FISC1 leads to W1 and HAT, whose stock
            // record says "Felt hat". The legal-paper buffer must reach past offset 151 + 21 =
            // 172.
            const bool chosen = oi_fiscal_product_choose(FileOpen(281, 1), &l, legal);
            EXPECT_EQ(chosen, std::string(key) == "F9");
            const std::string product(rtrim(field_text(l.product)));
            if (chosen) {
                EXPECT_EQ(product, "FISC1");
                EXPECT_EQ(rtrim(field_text(legal + 151, 21)), "FISC1");
                EXPECT_EQ(rtrim(field_text(l.warehouse)), "");
                EXPECT_EQ(rtrim(field_text(l.description)), "Felt hat");
            } else {
                // Leaving the browse with F1 must keep the clerk's own product and typed
                // description.
                EXPECT_EQ(product, "FISC");
                EXPECT_EQ(rtrim(field_text(l.description)), "typed");
            }
        }, std::string(key) + "\n");
        EXPECT_EQ(r.status, 0) << key << "\n" << r.transcript;
    }
}

}  // namespace
