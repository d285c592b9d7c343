/*
 * Checks typed prices, discount texts, purchase costs, price list lookups, the break window and
 * the menu of alternative products. Code that needs a screen runs inside in_process, which is
 * given a script of keys and hands back a status and a transcript; pop-ups and window fields are
 * then looked for by name in that transcript. A script has to supply the keys for the pop-ups and
 * waits its lambda causes. Tests that read tables clear them and put in their own rows first.
 */
#include "common/orders/prices/price_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/orders/prices/discount_display.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/alternatives/alternatives.h"
#include "common/orders/prices/prices.h"
#include "common/screens/testing/common_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/input.h"
#include "tables/prices.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

// The price fields of a line and the block that names them.
struct entry_line {
    char discount_text[16] = "";
    char flag = ' ';
    double percentage = 0;
    double disc = 0, disc_line = 0, disc_base = 0;
    double list = 0, list_line = 0, list_base = 0;
    double net = 0, net_line = 0, net_base = 0;
    // Starts non-zero so that the clearing done for a free-of-charge line can be seen.
    double extra = 7;

    // The block points into this object, which therefore has to outlive it. The typed text is
    // copied because price_validate edits it in place.
    price_entry_block block(const char* list_text, const char* typed) {
        std::snprintf(discount_text, sizeof discount_text, "%s", typed);
        // The defaults stay in force: 2 decimals and no unit conversion, so line and base prices
        // equal the price per price unit.
        price_entry_block b;
        b.list_price_text = list_text;
        b.discount_text = discount_text;
        b.discount_text_size = sizeof discount_text;
        b.percentage = &percentage;
        b.discount = &disc;
        b.discount_line = &disc_line;
        b.discount_base = &disc_base;
        b.list_price = &list;
        b.list_price_line = &list_line;
        b.list_price_base = &list_base;
        b.net_price = &net;
        b.net_price_line = &net_line;
        b.net_price_base = &net_base;
        // The other two entries stay null, which takes the null test in price_validate through
        // both outcomes.
        b.further[0] = &extra;
        b.price_flag = &flag;
        return b;
    }
};

TEST(PriceEntry, TypedDiscounts) {
    struct entry_case {
        const char* what;
        const char* list;
        const char* typed;
        const char* script;
        int result;
        double discount, net;
        char flag;
        const char* message;  // the pop-up shown, "" none
    };
    // A net of 33 in a case means the field kept its starting value. The value above the price
    // shows -10 and 'Y' because both are set before the refusal.
    const entry_case cases[] = {
        {"a percentage", "50", " 10%", "", 1, -10, 45, ' ', ""},
        {"exactly 100 per cent", "50", "100%", "", 1, -100, 0, ' ', ""},
        {"more than 100 per cent", "50", "100.5%", "ENTER\n", 0, 0, 33, ' ', "discount_invalid"},
        {"a value", "50", "10", "", 1, 0, 40, 'Y', ""},
        {"a value above the price", "50", "60", "ENTER\n", 0, 0, -10, 'Y', "disc_greater_price"},
        {"neither", "50", "abc", "ENTER\n", 0, 0, 33, ' ', "disc_invalid_format"},
        {"blank: the list price", "50", "", "", 1, 0, 50, ' ', ""},
        {"a bad list price", "5x", "", "ENTER\n", 0, 0, 33, ' ', "list_price_invalid"},
        {"special price keeps the net price", "50", "spec", "", 1, 0, 33, ' ', ""},
        {"free of charge", "50", "foc", "", 1, 0, 0, ' ', ""},
    };
    for (const entry_case& c : cases) {
        const child_result r = in_process(
            [&] {
                entry_line line;
                line.net = 33;
                price_entry_block b = line.block(c.list, c.typed);
                EXPECT_EQ(price_validate(b), c.result) << c.what;
                EXPECT_DOUBLE_EQ(line.disc, c.discount) << c.what;
                EXPECT_DOUBLE_EQ(line.net, c.net) << c.what;
                EXPECT_EQ(line.flag, c.flag) << c.what;
                // For accepted percentages the line and base fields must agree with the main ones,
                // as no conversion is set.
                if (c.result == 1 && c.discount != 0) {
                    EXPECT_DOUBLE_EQ(line.disc_line, c.discount) << c.what;
                    EXPECT_DOUBLE_EQ(line.net_base, c.net) << c.what;
                }
                // A bad list price is the one failure here that leaves field_to_reenter at 0.
                const bool discount_fault = *c.message && std::strcmp(c.message, "list_price_invalid") != 0;
                EXPECT_EQ(b.field_to_reenter, discount_fault ? 2 : 0) << c.what;
                const bool free_of_charge = std::string(c.what) == "free of charge";
                EXPECT_DOUBLE_EQ(line.extra, free_of_charge ? 0 : 7) << c.what;
                const bool value = std::string(c.what) == "a value";
                if (value) {
                    // An accepted value is wiped from the typed text, since the net price now
                    // carries it.
                    EXPECT_STREQ(line.discount_text, "");
                }
            },
            c.script);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
        if (*c.message) {
            EXPECT_NE(r.transcript.find(c.message), std::string::npos) << c.what;
        }
    }
}

TEST(PriceEntry, DiscountTextsAndColumns) {
    char text[21], list_col[21], net_col[21], alt[21], alt_list[21], alt_net[21], text2[21], list2[21], net2[21];
    auto run = [&](double pct, double net, double list, double net_l, double list_l, double net_b, double list_b,
                   char flag, int per_price, int per_line) {
        price_disc_text(text, list_col, net_col, alt, alt_list, alt_net, text2, list2, net2, pct, net, list, net_l,
                        list_l, net_b, list_b, flag, "%.2f", per_price, per_line);
    };
    run(12.5, 17.5, 20, 17.5, 20, 17.5, 20, ' ', 0, 0);
    EXPECT_STREQ(text, "12.5%");
    EXPECT_STREQ(list_col, "20.00");
    EXPECT_STREQ(net_col, "17.50");
    // A net of 0 wins over the 'Y' indicator.
    run(0, 0, 20, 0, 20, 0, 20, 'Y', 0, 0);
    EXPECT_STREQ(text, "FOC");
    run(0, 20, 20, 20, 20, 20, 20, 'Y', 0, 0);
    EXPECT_STREQ(text, "      ");
    // Net 15 against list 20 counts as a special price because the indicator is blank; with 'Y'
    // the text would be the difference, 5.00.
    run(0, 15, 20, 15, 20, 15, 20, ' ', 0, 0);
    EXPECT_STREQ(text, "SPEC");
    // A value discount: the difference, per price unit and per line unit.
    run(0, 216, 240, 18, 20, 18, 20, 'Y', 1, 1);
    EXPECT_STREQ(text, "24.00");
    EXPECT_STREQ(text2, "2.00");
    EXPECT_STREQ(list_col, "240.00");
    EXPECT_STREQ(list2, "20.00");
    EXPECT_STREQ(net2, "18.00");
    // The alternative text comes from the base prices, 20 - 18, and is formatted on its own with
    // two decimals.
    EXPECT_STREQ(alt, "2.00");
    EXPECT_STREQ(alt_net, "18.00");
}

TEST(PriceEntry, DefaultPurchaseCost) {
    stock_row s{};
    s.current_cost = 5;
    s.standard_cost = 4;
    // Zero forces cost types other than C, L and S onto their fallback.
    s.expected_cost = 0;
    struct cost_case {
        char type, fallback;
        double expect;
    };
    for (const cost_case& c : {cost_case{'C', ' ', 5}, cost_case{'L', ' ', 5}, cost_case{'S', ' ', 4},
                               cost_case{'A', 'S', 4}, cost_case{'A', 'C', 5}, cost_case{'A', 'X', 0}}) {
        // -1 is no cost in the record, so a call that wrote nothing would fail the check.
        double cost = -1;
        po_default_cost(c.type, c.fallback, &cost, &s);
        EXPECT_DOUBLE_EQ(cost, c.expect) << c.type << c.fallback;
    }
    // A non-zero expected_cost is used directly, and the fallback 'S', worth 4, is ignored.
    s.expected_cost = 3;
    double cost = -1;
    po_default_cost('A', 'S', &cost, &s);
    EXPECT_DOUBLE_EQ(cost, 3);
}

TEST(PriceEntry, ListChecks) {
    clear_table("op/oplist.m");
    // A row with blank product, sequence and customer is the header that price_list_check looks
    // for.
    oplist_row header{};
    field_pad(header.list_code, sizeof header.list_code, "L1");
    field_pad(header.product, sizeof header.product, "");
    field_pad(header.sequence, sizeof header.sequence, "");
    field_pad(header.customer, sizeof header.customer, "");
    put_row("op/oplist.m", header);
    // The copy differs from the header in product alone and serves as the standing price of SHIRT.
    oplist_row standing = header;
    field_pad(standing.product, sizeof standing.product, "SHIRT");
    put_row("op/oplist.m", standing);
    const child_result r = in_process(
        [] {
            // Three calls in this block raise a pop-up: the mandatory blank list, the first L9 and
            // SOCK. They use up the three ENTER keys; the quiet L9 call needs none.
            const int h = dbi_open("op/oplist.m", 0, 0, 0);
            EXPECT_EQ(price_list_check(h, 0, "L1", "", 1, 1), -1);
            EXPECT_EQ(price_list_check(h, 0, "", "", 0, 1), -1);   // blank and optional
            EXPECT_EQ(price_list_check(h, 0, "", "", 1, 1), 0);    // blank but mandatory
            EXPECT_EQ(price_list_check(h, 0, "L9", "", 0, 1), 0);
            EXPECT_EQ(price_list_check(h, 0, "L9", "", 0, 0), 0);  // quietly
            EXPECT_EQ(price_on_list_check(0, "L1", "SHIRT", "", h, "15/06/26"), -1);
            EXPECT_EQ(price_on_list_check(0, "L1", "SOCK", "", h, "15/06/26"), 0);
            dbi_close(h, 0);
        },
        "ENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("mandatory_list"), std::string::npos);
    EXPECT_NE(r.transcript.find("list_not_on_file (\"L9\")"), std::string::npos);
    EXPECT_NE(r.transcript.find("not_on_list (\"SOCK\", \"L1\")"), std::string::npos) << r.transcript;
}

TEST(DiscountDisplay, ReachedBreakHighlighted) {
    opdscnt_row row{};
    row.discount_type = '1';
    row.threshold_1 = 10;
    row.break_value_1 = -5;
    row.threshold_2 = 50;
    row.break_value_2 = -10;
    row.threshold_3 = 100;
    row.break_value_3 = -15;
    const child_result r = in_process([&] {
        setapp("op", "order_entry", 10);
        disc_struct_load(&row, BREAK_LINE, 1, "*", 2, 2);
        EXPECT_EQ(disc_struct_breaks(), 3);
        // 75 passes 10 and 50 but not 100. Row 1 is "no discount", so the break at index 1 lands
        // in row 3 and the maximum entry in row 5.
        show_discounts(0, 0, 75, 75, 20);
        getkey();  // the screen is shown while the program waits
        disc_form_close();
        EXPECT_EQ(disc_struct_breaks(), 0);
        opdscnt_row special{};
        special.discount_type = '4';
        special.threshold_1 = 10;
        special.break_value_1 = 1;
        // The row has a threshold and a value, so the count of 0 comes from its type and not from
        // an empty list.
        disc_struct_load(&special, BREAK_LINE, 1, "*", 2, 2);
        EXPECT_EQ(disc_struct_breaks(), 0);  // type 4 loads nothing
        // With no breaks loaded and the window closed, this returns without opening the form.
        show_discounts(0, 0, 75, 75, 20);
    }, "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The row of 50 is highlighted; "Maximum discount" follows the row of 100.
    EXPECT_NE(r.transcript.find("qty_break_hi[3] = \"50.00"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("hi_qty_pointer[3] = \">\""), std::string::npos);
    EXPECT_NE(r.transcript.find("discount_hi[3] = \"10"), std::string::npos);
    EXPECT_NE(r.transcript.find("qty_break[4] = \"100.00"), std::string::npos);
    EXPECT_NE(r.transcript.find("message[5] = \"Maximum discount\""), std::string::npos);
    EXPECT_NE(r.transcript.find("message[1] = \"No discount\""), std::string::npos);
}

TEST(DiscountDisplay, NothingReachedKeepsNoDiscountOnTheFirstRow) {
    opdscnt_row row{};
    row.discount_type = '5';
    row.threshold_1 = 100;
    row.break_value_1 = -2;
    row.threshold_2 = 500;
    row.break_value_2 = -4;
    const child_result r = in_process([&] {
        setapp("op", "order_entry", 10);
        // BREAK_VALUE multiplies the quantity by the list price per line unit, so 4 at 20 gives 80
        // against a first threshold of 100.
        disc_struct_load(&row, BREAK_VALUE, 1, "*", 2, 2);
        show_discounts(0, 0, 0, 0, 20);  // a measure of 0
        getkey();
        show_discounts(0, 0, 4, 4, 20);  // 80: still below the first break
        getkey();
        disc_form_close();
    }, "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("hi_message[1] = \"No discount\""), std::string::npos) << r.transcript;
    // No threshold may appear in the highlighted fields; the highlight belongs to the message in
    // row 1.
    EXPECT_EQ(r.transcript.find("qty_break_hi["), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("qty_break[2] = \"100.00"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("discount[3] = \"4"), std::string::npos) << r.transcript;  // shown positive
}

TEST(AlternativeProducts, MenuOfTheAlternatives) {
    clear_table("st/stock.m");
    stock_row alt{};
    std::memcpy(alt.warehouse, "W1", 2);
    field_set(alt.product, "SOCK");
    field_set(alt.description, "Red sock");
    field_set(alt.number_of_dp, "0");
    alt.units = 12;
    alt.allocated_qty = 5;
    put_row("st/stock.m", alt);
    stock_row s{};
    // An alternative is named by warehouse and product run together, here W1 and SOCK.
    stock_alt_set(s, 1, "W1SOCK");
    // W1GONE has no stock row, which brings up the "not on file" text in the menu.
    stock_alt_set(s, 2, "W1GONE");
    const child_result r = in_process(
        [&] {
            // The script is shared by the three calls in order. The same record gives 2 and then
            // 0, so the result depends on the keys as well as on the list.
            EXPECT_EQ(alt_products_browse(&s), 2);
            EXPECT_EQ(alt_products_browse(&s), 0);
            // A record without alternatives returns 0 and accounts for the no_recs message.
            stock_row none{};
            EXPECT_EQ(alt_products_browse(&none), 0);
        },
        "DOWN\nF9\nF1\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Red sock"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("\"7 "), std::string::npos);  // free stock 12 - 5
    EXPECT_NE(r.transcript.find("** not on file **"), std::string::npos);
    EXPECT_NE(r.transcript.find("no_recs"), std::string::npos);
}

}  // namespace
