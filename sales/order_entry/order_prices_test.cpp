// The prices of an order's lines as order entry gives them: the quantity
// break of the line's own quantity at entry, the repricing of whole
// discount groups and the order-value discount offered when the clerk
// leaves the lines. Each case runs the real program on a company of its
// own, on each back end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/db/pg_store.h"
#include "sales/order_entry/order_entry_test_support.h"

namespace {

// A new order of customer C001 up to its line array.
const std::string NEW_ORDER = "F6\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\n";
// A line of qty jumpers of product: the product, the quantity on the
// details, price_keys in the list price and discount entry, then the net
// price and the nominal codes accepted.
std::string jumper_line(const char* product, int qty, const std::string& price_keys = "F9\n") {
    return "=W1\nTAB\n=" + std::string(product) + "\nF9\n=" + std::to_string(qty) + "\nF9\n" + price_keys + "F9\nF9\n";
}
// F1 leaves the lines; the finish menu's F9 accepts the order; F1 leaves
// the number screen.
const std::string LEAVE_LINES = "F1\n";
const std::string ACCEPT_AND_QUIT = "F9\nF1\n";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Ten jumpers or more take 5 % off, fifty or more 10 %.
const std::vector<std::pair<double, double>> BREAKS = {{10, -5}, {50, -10}};

class OrderPrices : public opord_backend_test {
protected:
    // Customer C001 (of discount code customer_code), warehouse W1 and two
    // jumpers at 49.00 in discount group KNIT.
    static void jumpers(opord_company& co, const char* customer_code = "") {
        co.set_key("ST_INSTAL", "YES");
        co.set_key("NL_INSTAL", "NO");
        co.add_customer({"C001", "SMITH"});
        co.change_customer("C001", [&](slcust_row& c) {
            std::snprintf(c.discount_code, sizeof c.discount_code, "%-4.4s", customer_code);
        });
        co.add_warehouse("W1");
        co.add_priced_product("W1", "JUMPERNAVY", 49, "KNIT");
        co.add_priced_product("W1", "JUMPERSAND", 49, "KNIT");
    }
};

// The break of the line's own quantity prices it as it is entered; F8 in
// the list price entry calculates the line again from what the entry
// shows, which is the break's price.
TEST_P(OrderPrices, TheLinesQuantityBreakPricesItAtEntry) {
    const struct {
        int qty;
        const char* price_keys;
        double price, discount;
    } cases[] = {
        {9, "F9\n", 49.00, 0},       {10, "F9\n", 46.55, -5},  {12, "F9\n", 46.55, -5},
        {12, "F8\nF9\n", 46.55, -5}, {50, "F9\n", 44.10, -10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.qty) + " jumpers, keys " + c.price_keys);
        opord_company co;
        jumpers(co);
        co.add_discount("    /KNIT    /   ", '1', BREAKS);
        const opord_run_result r =
            co.run("", NEW_ORDER + jumper_line("JUMPERNAVY", c.qty, c.price_keys) + LEAVE_LINES + ACCEPT_AND_QUIT);
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
        const std::vector<opdet_row> lines = co.lines("000043");
        ASSERT_EQ(lines.size(), 1u) << r.transcript;
        EXPECT_DOUBLE_EQ(+lines[0].list_price, 49.00);
        EXPECT_NEAR(+lines[0].net_price, c.price, 1e-9) << r.transcript;
        EXPECT_NEAR(+lines[0].sell_net_price, c.price, 1e-9);
        EXPECT_DOUBLE_EQ(+lines[0].discount, c.discount);
        EXPECT_NEAR(+lines[0].net_value, c.qty * c.price, 0.005);
        EXPECT_NEAR(co.order("000043")->net_total, c.qty * c.price, 0.005);
    }
}

// A line whose quantity the clerk changes is priced again at the break of
// its new quantity.
TEST_P(OrderPrices, AChangedQuantityTakesItsBreak) {
    opord_company co;
    jumpers(co);
    co.add_discount("    /KNIT    /   ", '1', BREAKS);
    opord_run_result r = co.run("", NEW_ORDER + jumper_line("JUMPERNAVY", 5) + LEAVE_LINES + ACCEPT_AND_QUIT);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    ASSERT_EQ(co.lines("000043").size(), 1u) << r.transcript;
    EXPECT_NEAR(+co.lines("000043")[0].net_price, 49.00, 1e-9);
    // The order again, F9 on its line, twelve on the details.
    r = co.run("", "=000043\nF9\nF9\nF9\nF9\nF9\n=12\nF9\nF9\nF9\nF9\n" + LEAVE_LINES + ACCEPT_AND_QUIT, false,
               "again");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    const std::vector<opdet_row> lines = co.lines("000043");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    EXPECT_DOUBLE_EQ(+lines[0].ordered_qty, 12) << r.transcript;
    EXPECT_NEAR(+lines[0].net_price, 46.55, 1e-9) << r.transcript;
    EXPECT_DOUBLE_EQ(+lines[0].discount, -5);
    EXPECT_NEAR(co.order("000043")->net_total, 12 * 46.55, 0.005);
}

// With OPPRODDISC YES the clerk leaving the lines is offered the repricing
// of the order's discount groups: F9 prices both lines of six by the
// group's twelve, F1 leaves them at the list price.
TEST_P(OrderPrices, LeavingTheLinesOffersTheRepricingOfDiscountGroups) {
    const struct {
        const char* answer;
        double price;
        bool marked;  // the line carries a quantity-break price ('M')
    } cases[] = {{"F9\n", 46.55, true}, {"F1\n", 49.00, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        opord_company co;
        jumpers(co, "TRAD");
        co.set_key("OPPRODDISC", "YES");
        co.add_discount("TRAD/KNIT    /   ", '4', BREAKS);
        const opord_run_result r = co.run("", NEW_ORDER + jumper_line("JUMPERNAVY", 6) + jumper_line("JUMPERSAND", 6) +
                                                  LEAVE_LINES + c.answer + ACCEPT_AND_QUIT);
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
        EXPECT_TRUE(has(r.transcript, "Reprice the lines by quantity breaks")) << r.transcript;
        const std::vector<opdet_row> lines = co.lines("000043");
        ASSERT_EQ(lines.size(), 2u) << r.transcript;
        for (const opdet_row& l : lines) {
            EXPECT_NEAR(+l.net_price, c.price, 1e-9) << row_text(l.product);
            EXPECT_NEAR(+l.net_value, 6 * c.price, 0.005) << row_text(l.product);
            EXPECT_EQ(l.discount_type[0] == 'M', c.marked) << row_text(l.product);
        }
        const auto h = co.order("000043");
        EXPECT_NEAR(h->net_total, 12 * c.price, 0.005) << r.transcript;
        EXPECT_NEAR(h->gross_total, 12 * c.price * 1.2, 0.011);
    }
}

// With OPORDDISC YES the clerk leaving the lines is offered the discount
// of the order's value: 2 % of 245.00 is proposed and taken with F9, or
// typed over; F1 leaves the order without one.
TEST_P(OrderPrices, LeavingTheLinesOffersTheOrderValueDiscount) {
    const struct {
        const char* keys;
        double discount;
    } cases[] = {{"F9\nF9\n", -4.90}, {"F9\n=10\nF9\n", -10}, {"F1\n", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        opord_company co;
        jumpers(co, "TRAD");
        co.set_key("OPORDDISC", "YES");
        co.add_discount("TRAD", '6', {{100, -2}});
        const opord_run_result r =
            co.run("", NEW_ORDER + jumper_line("JUMPERNAVY", 5) + LEAVE_LINES + c.keys + ACCEPT_AND_QUIT);
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
        EXPECT_TRUE(has(r.transcript, "Order value discount")) << r.transcript;
        const auto h = co.order("000043");
        ASSERT_TRUE(h);
        EXPECT_NEAR(h->order_discount, c.discount, 1e-9) << r.transcript;
        EXPECT_NEAR(h->net_total, 245 + c.discount, 0.005);
        const std::vector<opdet_row> lines = co.lines("000043");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NEAR(+lines[0].net_value, 245, 0.005);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, OrderPrices, ::testing::Values("sqlite", "pg"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
