// The re-pricing of a line before its completion: a new line takes its key
// and the prices typed for it, an amended line whose price inputs are as
// loaded keeps its price, and a line despatched in part lets the clerk
// choose between the old and the new list price.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_values/order_values.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/order_line_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_save/line_save.h"
#include "sales/testing/shirt_line_test_support.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/units.h"
#include "tables/vat.h"

namespace {

using namespace common_test;

const auto* env = temp_company();

constexpr int ORDER_MODE = OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER;

// One pass on order A100 for product SHIRT of warehouse W1, unit EA, with
// the order's formats at 2 value decimals.
struct price_pass : line_entry_test::shirt_line_blocks {
    slcust_row customer{};

    price_pass() : shirt_line_blocks(ORDER_MODE) {
        context.customer = &customer;
        opdet_row& l = work.line;
        field_set(l.price_unit, "EA");
        l.price_operator = '*';
        l.price_factor = 1;
        field_set(work.unit_text, "EA");
        field_set(product.stock.unit_code, "EA");
        std::snprintf(product.stock_key, sizeof product.stock_key, "%-2.2s%-20.20s", "W1", "SHIRT");
    }
    // The line as loaded for amendment, with the quantities it has now.
    void loaded() {
        work.read_row = -1;
        std::snprintf(work.line.line_key, sizeof work.line.line_key, "%-10.10s%4d", "A100", 1);
        std::snprintf(work.image.stock_key, sizeof work.image.stock_key, "%-2.2s%-20.20s", "W1", "SHIRT");
        work.image.line_type[0] = 'P';
        work.image.ordered_qty = work.line.ordered_qty;
        field_set(work.image.unit, "EA");
        work.saved_qty = work.line.sell_ordered_qty;
    }
    // Prices on the line and as the clerk's texts.
    void prices(double list, double net, double discount, double qty, const char* list_text,
                const char* discount_text) {
        opdet_row& l = work.line;
        l.price_list_price = l.sell_list_price = l.list_price = list;
        l.price_net_price = l.sell_net_price = l.net_price = net;
        l.price_discount = l.sell_discount = l.discount = discount;
        l.ordered_qty = l.sell_ordered_qty = qty;
        l.net_value = qty * net;
        std::snprintf(work.list_price_text, sizeof work.list_price_text, "%s", list_text);
        std::snprintf(work.discount_text, sizeof work.discount_text, "%s", discount_text);
    }
};

class PriceChange : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"op/oplist.m", "op/opdscnt.m", "st/stunitd.m"}) clear_table(t);
        set_projects({});
        stunitd_row ea{};
        field_set(ea.unit_code, "EA");
        field_set(ea.no_of_decs, "0");
        put_row("st/stunitd.m", ea);
        cevat_row vat{};
        field_set(vat.vat_code, "1");
        put_row("ce/cevat.m", vat);
    }
};

std::string run(const std::function<void()>& body, const std::string& script) {
    const auto r = in_process(
        [&] {
            setapp("op", "order_entry", 1);
            body();
        },
        script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    return r.transcript;
}

TEST_F(PriceChange, NewLineTakesItsKeyAndTypedPrices) {
    run(
        [] {
            price_pass p;
            p.work.last_line = 4;
            p.prices(20, 20, 0, 2, "20.00", "10%");
            EXPECT_EQ(opdet_price_changed(p.context, p.work, p.product), 1);
            EXPECT_EQ(std::string(p.work.line.line_key, 14), "A100         5");
            EXPECT_DOUBLE_EQ(double(p.work.line.list_price), 20);
            EXPECT_DOUBLE_EQ(double(p.work.line.net_price), 18);
            EXPECT_DOUBLE_EQ(double(p.work.line.net_value), 36);
        },
        "ENTER\n");
}

TEST_F(PriceChange, AmendedLineAsLoadedKeepsItsPrice) {
    run(
        [] {
            price_pass p;
            p.prices(20, 18, -10, 2, "30.00", "50");
            p.loaded();
            EXPECT_EQ(opdet_price_changed(p.context, p.work, p.product), 1);
            EXPECT_DOUBLE_EQ(double(p.work.line.list_price), 20);
            EXPECT_DOUBLE_EQ(double(p.work.line.net_price), 18);

            // Another quantity prices it again from the texts.
            price_pass q;
            q.prices(20, 20, 0, 2, "30.00", "0");
            q.loaded();
            q.work.line.ordered_qty = q.work.line.sell_ordered_qty = 3;
            EXPECT_EQ(opdet_price_changed(q.context, q.work, q.product), 1);
            EXPECT_DOUBLE_EQ(double(q.work.line.list_price), 30);
        },
        "ENTER\n");
}

TEST_F(PriceChange, BadPriceTextRefusesTheLine) {
    const std::string transcript = run(
        [] {
            price_pass p;
            p.prices(20, 20, 0, 2, "abc", "0");
            EXPECT_EQ(opdet_price_changed(p.context, p.work, p.product), 0);
        },
        "ENTER\nENTER\n");
    EXPECT_NE(transcript.find("POPUP"), std::string::npos) << transcript;
}

// A back-order line of a bundle quantity is priced again even as loaded,
// unless it became a back order in this pass by allocating less than it
// orders.
TEST_F(PriceChange, ABackOrderOfThePassKeepsItsPrice) {
    for (const auto& [marked, expected] : {std::pair{0, 30.0}, {-1, 20.0}}) {
        run(
            [marked = marked, expected = expected] {
                price_pass p;
                p.prices(20, 20, 0, 2, "30.00", "0");
                p.loaded();
                field_set(p.work.line.line_state, "B");
                p.work.line.bundle_qty = 2;
                p.product.back_order_set = marked;
                EXPECT_EQ(opdet_price_changed(p.context, p.work, p.product), 1);
                EXPECT_DOUBLE_EQ(double(p.work.line.list_price), expected) << marked;
            },
            "ENTER\n");
    }
}

// A line despatched in part asks before it takes a new list price: F9
// keeps the old one, F1 takes the new.
TEST_F(PriceChange, PartlyDespatchedLineAsksForTheNewPrice) {
    for (const auto& [key, expected] : {std::pair{"F9", 20.0}, {"F1", 25.0}}) {
        const std::string transcript = run(
            [expected = expected] {
                price_pass p;
                p.prices(20, 20, 0, 5, "25.00", "0");
                p.loaded();
                p.work.line.ordered_qty = p.work.line.sell_ordered_qty = 6;  // changed: no longer as loaded
                p.work.line.despatched_qty = 2;
                field_set(p.work.line.line_state, "D");
                reinterpret_cast<char*>(&p.customer)[381] = 'Y';
                EXPECT_EQ(opdet_price_changed(p.context, p.work, p.product), 1);
                EXPECT_DOUBLE_EQ(double(p.work.line.list_price), expected);
            },
            std::string(key) + "\n");
        EXPECT_NE(transcript.find("The list price was 20.00 and is now 25.00"), std::string::npos) << transcript;
    }
}

}  // namespace
