// Units, decimals, prices and the quantity and price texts of an order
// line, on a temporary company.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/orders/order_values/order_values.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

// Set up during static initialisation, before the first test runs.
TempCompanyEnvironment* const company = temp_company();

order_decimal_formats formats(int qty_dp) {
    order_decimal_formats f{};
    f.local_dp = f.currency_dp = 2;
    f.value_dp = 2;
    // The three quantity decimals start out equal, so a difference between them in a test comes
    // from the code under test.
    f.qty_dp = f.stock_unit_dp = f.line_unit_dp = qty_dp;
    std::snprintf(f.value_format, sizeof f.value_format, "%%20.2f");
    std::snprintf(f.currency_format, sizeof f.currency_format, "%%20.2f");
    oi_line_formats(f);
    // qty_format[2] is written by hand, after oi_line_formats has run.
    std::snprintf(f.qty_format[2], sizeof f.qty_format[2], "%%20.%df", qty_dp);
    return f;
}

// Fields not set here are zero or empty: no quantities, no price unit and no decimal overrides.
opdet_row unit_line(const char* unit, double factor, const char* op) {
    opdet_row l{};
    field_set(l.unit, unit);
    l.unit_factor = factor;
    field_set(l.unit_operator, op);
    l.list_price = 12.5;
    return l;
}

// The work area points at the caller's row and formats, so both must outlive it, and changes made
// through it show up in them. Left at zero are on_file, price_units, required_qty, unit_screen and
// the header pointer.
oi_line_work work_for(opdet_row& l, order_decimal_formats& f, const char* stock_unit) {
    oi_line_work w{};
    w.line = &l;
    w.formats = &f;
    w.units = 1;
    // With both bits set, a test needs to change back_order alone to bring in the allocated
    // quantity.
    w.mode = OI_MODE_ORDER_ENTRY | OI_MODE_ORDER;
    field_set(w.stock_unit, stock_unit);
    // A key with no product behind it, so a unit check that does run has nothing to accept.
    w.product_key = "01NOSUCH";
    return w;
}

std::string trimmed(const char* s) { return std::string(trim(s)); }

TEST(OrderLineUnits, LinesInTheStockUnitOrByValueKeepTheirConversion) {
    const struct {
        const char* unit;
        int units;
    } cases[] = {{"EA", 1}, {"*value", 1}, {"", 1}, {"BOX", 0}};
    // Each case fails a different part of the condition for the unit check: same unit as the
    // stock, a leading '*', a blank unit, and units switched off.
    for (const auto& c : cases) {
        const child_result r = in_process([&c] {
            order_decimal_formats f = formats(2);
            opdet_row l = unit_line(c.unit, 12, "/");
            oi_line_work w = work_for(l, f, "EA");
            w.units = c.units;
            EXPECT_EQ(oi_line_units(w), 1) << c.unit;
            // Factor 12 and "/" would be plain errors for a line in "EA", so finding them
            // unchanged shows that nothing recalculated them.
            EXPECT_DOUBLE_EQ(l.unit_factor, 12) << c.unit;
            EXPECT_EQ(field_text(l.unit_operator), "/") << c.unit;
            if (c.unit[0] != '*') { EXPECT_EQ(w.unit_differs, 0) << c.unit; }  // a value line differs, unchecked
            EXPECT_DOUBLE_EQ(l.price_list_price, 12.5) << c.unit;
            // Both price-unit prices come from the list price of 12.5, even though the line is not
            // on file.
            EXPECT_DOUBLE_EQ(l.price_net_price, 12.5) << c.unit;
        });
        EXPECT_EQ(r.status, 0) << c.unit << r.transcript;
        // No popup in the transcript means the line got through without a message to the user.
        EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << c.unit << r.transcript;
    }
}

TEST(OrderLineUnits, ALineOnFileGetsItsStockQuantitiesAndTexts) {
    const struct {
        int on_file;
        double ordered;
        const char* value;
        double sell_list_price;  // the stock-unit list price in the line's unit
    } cases[] = {{0, 0, "", 0}, {1, 6, "60.00", 25}};
    // Off file, quantity, value text and selling price stay as they started. On file with factor
    // 2, 3 selling units become 6 and the list price of 12.5 becomes 25.
    for (const auto& c : cases) {
        const child_result r = in_process([&c] {
            order_decimal_formats f = formats(2);
            opdet_row l = unit_line("EA", 2, "*");
            l.sell_ordered_qty = 3;
            l.net_value = 60;
            // Differs from the standard 2 decimals, so the '3' found in the product row must have
            // come from the line.
            field_set(l.stock_qty_decs, "3");
            oi_line_work w = work_for(l, f, "EA");
            w.on_file = c.on_file;
            stock_row product{};
            w.product_stock = &product;
            EXPECT_EQ(oi_line_units(w), 1);
            EXPECT_DOUBLE_EQ(l.ordered_qty, c.ordered);
            EXPECT_EQ(trimmed(w.texts.value), c.value);
            EXPECT_DOUBLE_EQ(l.sell_list_price, c.sell_list_price);
            // The product work area keeps the line's own stock-unit decimals.
            EXPECT_EQ(product.number_of_dp[0], '3');
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
    }
}

TEST(OrderLineUnits, AnotherUnitRunsTheUnitCheck) {
    // The product is not on file: the check runs and refuses the unit.
    const child_result r = in_process(
        [] {
            order_decimal_formats f = formats(2);
            opdet_row l = unit_line("BOX", 12, "/");
            oi_line_work w = work_for(l, f, "EA");
            // Starts at 0, so the 1 expected below must be set by the call.
            EXPECT_EQ(w.unit_differs, 0);
            oi_line_units(w);
            // The mark is set before the check runs and is not taken back on refusal, so it holds
            // whatever the call returns.
            EXPECT_EQ(w.unit_differs, 1);
        },
        "ENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST(OrderLineUnits, SavingChangingAndRestoringGivesBackEveryPrice) {
    opdet_row l{};
    // Nine different values, with negative discounts, so that two fields swapped between saving
    // and restoring would show.
    const double values[9] = {1.1, 2.2, -3.3, 4.4, 5.5, -6.6, 7.7, 8.8, -9.9};
    l.sell_list_price = values[0];
    l.sell_net_price = values[1];
    l.sell_discount = values[2];
    l.list_price = values[3];
    l.net_price = values[4];
    l.discount = values[5];
    l.price_list_price = values[6];
    l.price_net_price = values[7];
    l.price_discount = values[8];
    field_set(l.vat_inclusive, "Y");
    const opdet_row before = l;
    oi_saved_prices saved{};
    oi_save_line_prices(l, saved);
    // The prices and the flag must really change in between, or a restore that did nothing would
    // pass.
    l.sell_list_price = l.sell_net_price = l.sell_discount = 0;
    l.list_price = l.net_price = l.discount = 0;
    l.price_list_price = l.price_net_price = l.price_discount = 0;
    field_set(l.vat_inclusive, "N");
    oi_restore_line_prices(l, saved);
    // Compares the whole row, which also catches a restore that writes to a field outside the
    // saved set.
    EXPECT_EQ(std::memcmp(&l, &before, sizeof l), 0);
}

TEST(OrderLineUnits, DecimalOverridesGiveTheQuantityDecimals) {
    const struct {
        const char* stock_override;
        const char* line_override;
        const char* line_unit;
        int stock_dp, line_dp;
        double ordered;  // 2.55 in the selling unit, factor 1
    } cases[] = {
        {"0", "", "EA", 0, 0, 3},       // the stock unit's override also holds for the same line unit
        {"0", "2", "BOX", 0, 2, 3},
        {"", "", "EA", 3, 3, 2.55},     // no override: the standard quantity decimals
        {"1", "", "BOX", 1, 3, 2.6},
    };
    // The ordered quantity is rounded to the stock decimals, not the line's: 2.55 becomes 3 with
    // none, 2.6 with one, and stays 2.55 with three.
    for (const auto& c : cases) {
        const child_result r = in_process([&c] {
            // The standard is 3 decimals, a count none of the overrides uses, so a result of 3
            // means the fallback was taken.
            order_decimal_formats f = formats(3);
            opdet_row l = unit_line(c.line_unit, 1, "*");
            field_set(l.stock_qty_decs, c.stock_override);
            field_set(l.sell_qty_decs, c.line_override);
            oi_line_work w = work_for(l, f, "EA");
            // With units off, the decimals come from the overrides and the standard alone, without
            // the unit's own setting.
            w.units = 0;
            oi_line_unit_decimals(w);
            EXPECT_EQ(f.stock_unit_dp, c.stock_dp) << c.stock_override << c.line_override;
            EXPECT_EQ(f.line_unit_dp, c.line_dp) << c.stock_override << c.line_override;
            l.sell_ordered_qty = 2.55;
            // Must follow oi_line_unit_decimals, since the rounding reads the stock decimals that
            // call has just stored in f.
            oi_line_qty_from_units(OI_MODE_ORDER_ENTRY, 0, 0, f, l);
            EXPECT_DOUBLE_EQ(l.ordered_qty, c.ordered) << c.stock_override << c.line_override;
            oi_line_texts t{};
            oi_format_unit_qtys(OI_MODE_ORDER_ENTRY, 0, 0, f, l, t);
            char expected[32];
            // The unit screen's text uses the stock decimals, so the four cases read "3", "3",
            // "2.550" and "2.6".
            std::snprintf(expected, sizeof expected, "%.*f", c.stock_dp, c.ordered);
            EXPECT_EQ(trimmed(t.unit_qty1), expected);
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
    }
}

TEST(OrderLineUnits, QuantitiesAndTextsFollowTheEntryMode) {
    const int order_entry = OI_MODE_ORDER_ENTRY | OI_MODE_ORDER;
    const struct {
        int mode, back_order, required;
        const char *first, *second;
        double ordered, allocated, despatched;  // converted from 1, 2, 3 selling units at factor 10
    } cases[] = {
        {order_entry, -1, 0, "10.00", "20.00", 10, 20, 0},
        {order_entry, 0, 0, "10.00", "", 10, 0, 0},                    // no back orders: no second quantity
        {OI_MODE_ORDER_ENTRY, -1, 0, "10.00", "", 10, 0, 0},           // not an order
        {0, 0, 0, "", "30.00", 0, 0, 30},                               // direct entry
        {0, 0, -1, "10.00", "30.00", 10, 0, 30},                        // with the required quantity
    };
    // Factor 10 turns 1, 2 and 3 selling units into 10, 20 and 30. A quantity the mode does not
    // convert stays at 0, and its text is expected to be empty and not "0.00".
    for (const auto& c : cases) {
        const order_decimal_formats f = formats(2);
        opdet_row l = unit_line("BOX", 10, "*");
        l.sell_ordered_qty = 1;
        l.sell_allocated_qty = 2;
        l.sell_despatched_qty = 3;
        oi_line_qty_from_units(c.mode, c.back_order, c.required, f, l);
        EXPECT_DOUBLE_EQ(l.ordered_qty, c.ordered) << c.mode << c.back_order << c.required;
        EXPECT_DOUBLE_EQ(l.allocated_qty, c.allocated) << c.mode << c.back_order << c.required;
        EXPECT_DOUBLE_EQ(l.despatched_qty, c.despatched) << c.mode << c.back_order << c.required;
        oi_line_texts t{};
        // Without the unit screen the line form shows the converted stock quantities, so the
        // expected texts are the tens.
        oi_format_line_qtys(0, c.mode, c.back_order, c.required, f, l, t);
        EXPECT_EQ(trimmed(t.qty1), c.first) << c.mode << c.back_order << c.required;
        EXPECT_EQ(trimmed(t.qty2), c.second) << c.mode << c.back_order << c.required;
        // Reuses the filled texts on purpose: the form's texts must be replaced by selling units,
        // and those outside the mode emptied again.
        oi_format_line_qtys(1, c.mode, c.back_order, c.required, f, l, t);  // selling units, and the unit screen
        // The form now reads "1.00" where the table says "10.00", so what is compared is whether a
        // text is there at all.
        EXPECT_EQ(trimmed(t.qty1).empty(), std::string(c.first).empty());
        EXPECT_EQ(trimmed(t.unit_qty1), c.first);
        EXPECT_EQ(trimmed(t.unit_qty2), c.second);
    }
    // One marker in each set of texts shows that the two clears together reach both the line form
    // and the unit screen.
    oi_line_texts t{};
    std::snprintf(t.qty1, sizeof t.qty1, "x");
    std::snprintf(t.unit_qty2, sizeof t.unit_qty2, "y");
    oi_image_qty_texts_clear(t);
    oi_unit_qty_texts_clear(t);
    EXPECT_STREQ(t.qty1, "");
    EXPECT_STREQ(t.unit_qty2, "");
}

TEST(OrderLineUnits, BundleLinesShowNoValue) {
    const struct {
        char type, flag;
        bool value_shown;
    } cases[] = {{' ', ' ', true}, {'b', ' ', false}, {' ', 'B', false}};
    const child_result r = in_process([&cases] {
        const order_decimal_formats f = formats(2);
        // An ordinary line, one marked by its type and one marked by its link; either mark alone
        // must blank the value.
        for (const auto& c : cases) {
            opdet_row l = unit_line("EA", 1, "*");
            l.line_type[0] = c.type;
            l.bundle_link[0] = c.flag;
            l.net_value = 123.456;
            l.unit_weight = 1.5;
            oi_line_texts t{};
            oi_format_line_prices(0, 0, f, l, t);
            EXPECT_EQ(trimmed(t.value), c.value_shown ? "123.46" : "") << c.type << c.flag;
            // Checked in all three cases: a bundle loses its value text but keeps its weight.
            EXPECT_EQ(trimmed(t.weight), "1.50000");
        }
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST(OrderLineUnits, RepricingTurnsThePricePerPriceUnitIntoStockUnits) {
    const struct {
        const char* op;
        double factor, price_unit_price, stock_price;
    } cases[] = {{"*", 12, 24, 2}, {"/", 4, 2.5, 10}, {"R", 0, 4, 0.25}, {"*", 0, 5, 0}};
    // The price moves against the quantity conversion: 24 / 12 = 2, 2.5 * 4 = 10 and 1 / 4 = 0.25.
    // In the last case the factor of 0 must give 0 and not an infinite price.
    for (const auto& c : cases) {
        order_decimal_formats f = formats(2);
        opdet_row l = unit_line("BOX", c.factor, c.op);
        l.price_net_price = c.price_unit_price;
        // price_units is 0 here, so the operator decides the result and price_units_sales_line is
        // not called.
        oi_line_work w = work_for(l, f, "EA");
        oi_reprice_line(w);
        // The selling price takes the entered price unconverted, whatever the operator.
        EXPECT_DOUBLE_EQ(l.sell_net_price, c.price_unit_price) << c.op << c.factor;
        EXPECT_DOUBLE_EQ(l.net_price, c.stock_price) << c.op << c.factor;
    }
}

TEST(OrderLineUnits, TheUnitScreenAsksForTheRequiredQuantityWhenBothApply) {
    const struct {
        int back_order, required;
        const char* prompt;
    } cases[] = {{-1, 0, "Allocated quantity"}, {-1, -1, "Required quantity"}, {0, -1, "Required quantity"}};
    // The middle case sets both switches; the required quantity must win because its prompt is
    // written last to the same field.
    for (const auto& c : cases) {
        const child_result r = in_process(
            [&c] {
                setapp("op", "order_entry", 1);
                order_decimal_formats f = formats(2);
                opdet_row l = unit_line("BOX", 1, "*");
                // An empty header has neither 'y' nor 'c' in back_to_back, so the allocated prompt
                // is not held back.
                ophead_row h{};
                oi_line_work w = work_for(l, f, "EA");
                w.header = &h;
                w.back_order = c.back_order;
                w.required_qty = c.required;
                EXPECT_EQ(oi_unit_screen_open(w, "line_form"), 1);
                EXPECT_STREQ(w.other_form, "mult_unit_screen");
                EXPECT_STREQ(w.active_form, "line_form");
                // The prompt is looked for in the transcript, so pending screen output is flushed
                // before the run ends.
                flushscr();
            },
            "");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find(c.prompt), std::string::npos) << r.transcript;
    }
}

}  // namespace
