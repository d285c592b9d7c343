// The texts of a loaded line filled from its before-values, their clears,
// and the display slots of the line form and the unit screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_values/order_values.h"
#include "platform/base/strings.h"

namespace {

// Stock units shown with no decimals, line units with three: a text in
// the wrong format shows at once.
order_decimal_formats formats() {
    // Zero-initialised, so a format or decimal count not set below stays empty or zero.
    order_decimal_formats f{};
    f.local_dp = f.currency_dp = f.value_dp = 2;
    f.qty_dp = 2;
    f.stock_unit_dp = 0;
    f.line_unit_dp = 3;
    // The doubled percent sign leaves "%20.4f" in the buffer. Values get four decimals and
    // currency two, so a price printed with the currency format would read "10.00" instead of
    // "10.0000".
    std::snprintf(f.value_format, sizeof f.value_format, "%%20.4f");
    std::snprintf(f.currency_format, sizeof f.currency_format, "%%20.2f");
    // Called after the decimals are set, because the tests expect qty_format[0] to follow
    // stock_unit_dp and qty_format[1] to follow line_unit_dp.
    oi_line_formats(f);
    return f;
}

// A line sold in boxes of 12: 2 boxes are 24 stock units, and a stock price of 10 is 120 a box.
// The quantities differ from one another and so do the prices, so a text filled from the wrong
// field fails its test.
line_image boxed_line() {
    line_image i{};
    i.ordered_qty = 24;
    i.second_qty = 12;
    i.sell_ordered_qty = 2;
    i.sell_second_qty = 1;
    i.unit_cost = 3.25;
    i.line_value = 123.456;
    i.unit_weight = 1.5;
    i.list_price = 10;
    i.net_price = 9.5;
    i.sell_list_price = 120;
    i.sell_net_price = 114;
    i.line_type[0] = 'P';
    return i;
}

// Drops the padding that the 20-wide formats add, so the expectations compare digits and not
// layout.
std::string trimmed(const char* s) { return std::string(trim(s)); }

TEST(LineImageTexts, QuantitiesFollowTheUnitScreen) {
    const order_decimal_formats f = formats();
    const line_image image = boxed_line();
    const struct {
        int unit_screen;
        const char *qty1, *qty2, *unit_qty1, *unit_qty2;
    } cases[] = {
        {0, "24.000", "12.000", "", ""},
        {1, "2.000", "1.000", "24", "12"},  // selling units on the form, stock units beside them
    };
    for (const auto& c : cases) {
        oi_line_texts t{};
        oi_image_qty_texts_fill(image, f, c.unit_screen, t);
        EXPECT_EQ(trimmed(t.qty1), c.qty1) << c.unit_screen;
        EXPECT_EQ(trimmed(t.qty2), c.qty2) << c.unit_screen;
        EXPECT_EQ(trimmed(t.unit_qty1), c.unit_qty1) << c.unit_screen;
        EXPECT_EQ(trimmed(t.unit_qty2), c.unit_qty2) << c.unit_screen;
        // Compared as a number, which leaves the padding and trailing zeros of the weight text
        // open.
        EXPECT_DOUBLE_EQ(std::strtod(t.weight, nullptr), 1.5);
    }
}

TEST(LineImageTexts, PricesCostsAndValueWithTheirFormats) {
    const order_decimal_formats f = formats();
    for (int unit_screen : {0, 1}) {
        oi_line_texts t{};
        const line_image image = boxed_line();
        oi_image_price_texts_fill(image, f, unit_screen, t);
        oi_image_cost_texts_fill(image, f, unit_screen, t);
        EXPECT_EQ(trimmed(t.prices[1]), "10.0000");
        EXPECT_EQ(trimmed(t.prices[2]), "9.5000");
        EXPECT_EQ(trimmed(t.value), "123.46");
        EXPECT_EQ(trimmed(t.cost), "3.2500");
        // The text is written for the unit screen alone; without it the zeroed texts stay empty.
        EXPECT_EQ(trimmed(t.unit_price), unit_screen ? "120.0000" : "");
        // The unit screen's cost slot shows the selling net price, 114, and not unit_cost, 3.25.
        EXPECT_EQ(trimmed(t.unit_cost), unit_screen ? "114.0000" : "");
    }
}

TEST(LineImageTexts, BundleLinesShowNoValue) {
    const order_decimal_formats f = formats();
    const struct {
        char type, link;
        bool shown;
    } cases[] = {{'P', ' ', true}, {'b', ' ', false}, {'P', 'B', false}};
    // Either mark alone makes a bundle line: type 'b', or link 'B' on an ordinary 'P' line.
    for (const auto& c : cases) {
        line_image image = boxed_line();
        image.line_type[0] = c.type;
        image.bundle_link[0] = c.link;
        oi_line_texts t{};
        oi_image_price_texts_fill(image, f, 0, t);
        EXPECT_EQ(trimmed(t.value), c.shown ? "123.46" : "") << c.type << c.link;
        // A shown value is 20 characters wide from the currency format. A bundle's value is 29
        // spaces and not an empty string, so the length tells the two apart where the trimmed text
        // cannot.
        EXPECT_EQ(std::strlen(t.value), c.shown ? 20u : 29u) << c.type << c.link;
        EXPECT_EQ(trimmed(t.prices[1]), "10.0000");  // the prices still show
    }
}

TEST(LineImageTexts, EachClearEmptiesOnlyItsOwnTexts) {
    const order_decimal_formats f = formats();
    const line_image image = boxed_line();
    oi_line_texts t{};
    // Filling with the unit screen on writes both sets of texts, so the clears below have
    // something to leave alone.
    oi_image_qty_texts_fill(image, f, 1, t);
    oi_image_price_texts_fill(image, f, 1, t);
    oi_image_cost_texts_fill(image, f, 1, t);

    // After each of the first three clears, a neighbouring text is checked to be still there. A
    // clear that reached too far would fail at that step, before the neighbour's own clear runs.
    oi_unit_price_texts_clear(t);
    EXPECT_STREQ(t.unit_price, "");
    EXPECT_NE(trimmed(t.unit_cost), "");
    oi_unit_cost_text_clear(t);
    EXPECT_STREQ(t.unit_cost, "");
    EXPECT_NE(trimmed(t.cost), "");
    oi_image_cost_texts_clear(t);
    EXPECT_STREQ(t.cost, "");
    EXPECT_NE(trimmed(t.prices[2]), "");
    oi_image_price_texts_clear(t);
    EXPECT_STREQ(t.prices[1], "");
    EXPECT_STREQ(t.prices[2], "");
    EXPECT_STREQ(t.value, "");
    EXPECT_EQ(trimmed(t.qty1), "2.000");  // the quantities are not prices
    EXPECT_EQ(trimmed(t.unit_qty1), "24");

    // The unit screen's own fills must work on cleared texts too, without the line form's fills
    // running again.
    oi_unit_price_texts_fill(image, f, t);
    oi_unit_cost_text_fill(image, f, t);
    EXPECT_EQ(trimmed(t.unit_price), "120.0000");
    EXPECT_EQ(trimmed(t.unit_cost), "114.0000");
    oi_unit_qty_texts_fill(image, f, t);
    EXPECT_EQ(trimmed(t.unit_qty2), "12");
}

TEST(LineImageTexts, SlotsPointAtTheFormInUse) {
    // All texts are empty here, so the slot checks compare addresses; comparing contents could not
    // tell one buffer from another.
    oi_line_texts t{};
    oi_text_slots s{};
    // Both name buffers hold 32 characters because the swap writes up to that size into each.
    char form[32] = "details";
    char other[32] = "mult_unit_screen";
    oi_unit_text_slots(0, t, s, form, other);
    EXPECT_EQ(s.qty1, t.qty1);
    EXPECT_EQ(s.qty2, t.qty2);
    EXPECT_EQ(s.price, t.prices[1]);
    EXPECT_EQ(s.cost, t.cost);
    EXPECT_EQ(s.pick, t.pick);
    EXPECT_STREQ(form, "details");
    EXPECT_STREQ(other, "mult_unit_screen");

    // The unit screen swaps the two names in place. The call with 0 above left them alone, so this
    // is the first swap; another call with 1 would swap them back.
    oi_unit_text_slots(1, t, s, form, other);
    EXPECT_EQ(s.qty1, t.unit_qty1);
    EXPECT_EQ(s.qty2, t.unit_qty2);
    EXPECT_EQ(s.price, t.unit_price);
    EXPECT_EQ(s.cost, t.unit_cost);
    EXPECT_EQ(s.pick, t.unit_pick);
    EXPECT_STREQ(form, "mult_unit_screen");
    EXPECT_STREQ(other, "details");
}

}  // namespace
