// The before-values of a loaded line and the defaults of a new one, as
// the installed projects and the mode call for them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/order_line_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "sales/line_entry/line_entry.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;

// A line whose every before-value differs from the others.
struct imaged_line {
    opdet_row line{};
    opdet_x x{};
    opdetl_row legal{};
    imaged_line() {
        line.ordered_qty = 2;
        line.allocated_qty = 3;
        line.despatched_qty = 4;
        line.vat_amount = 5;
        line.second_vat_amount = 6;
        line.list_price = 7;
        line.net_price = 8;
        line.unit_weight = 9;
        line.stock_qty_decs[0] = '3';
        line.sell_list_price = 10;
        line.sell_net_price = 11;
        line.sell_unit_cost = 12;
        line.price_list_price = 13;
        line.price_net_price = 14;
        field_set(line.ship_date, "20260301");
        x.dtpick = 15;
        x.dttrpick = 16;
        x.excise_amount = 17;
        x.planning_required[0] = 'Y';
        legal.icms_value = 20;
        legal.icms_discount = 1.5;
    }
};

std::string text(const char* s) { return std::string(rtrim(s)); }

class LineImage : public ::testing::Test {
protected:
    void TearDown() override {
        set_projects({});
        for (const char* k : {"OPBACKPICK", "LEGALPAPER"}) set_key(k, nullptr);
    }
};

// Every amount and price of the line is kept as it was before entry,
// whatever is installed.
TEST_F(LineImage, KeepsTheAmountsAndPricesOfTheLine) {
    ASSERT_EQ(in_process([] {
        const imaged_line l;
        line_image image{};
        oi_take_line_image(image, l.line, OPMODE_ORDER_ENTRY, l.legal, l.x);
        EXPECT_EQ(image.second_qty, 3);
        EXPECT_EQ(image.tax_amount, 5);
        EXPECT_EQ(image.second_vat_amount, 6);
        EXPECT_EQ(image.list_price, 7);
        EXPECT_EQ(image.net_price, 8);
        EXPECT_EQ(image.unit_weight, 9);
        EXPECT_EQ(image.stock_qty_decs[0], '3');
        EXPECT_EQ(image.sell_list_price, 10);
        EXPECT_EQ(image.sell_net_price, 11);
        EXPECT_EQ(image.sell_unit_cost, 12);
        EXPECT_EQ(image.price_list_price, 13);
        EXPECT_EQ(image.price_net_price, 14);
        // Nothing that is not installed.
        EXPECT_EQ(image.pick_qty, 0);
        EXPECT_EQ(image.transfer_pick_qty, 0);
        EXPECT_EQ(image.legal_difference, 0);
        EXPECT_EQ(image.excise_amount, 0);
        EXPECT_EQ(text(image.ship_date), "");
        EXPECT_EQ(text(image.planning_required), "");
    }).status, 0);
}

// Pick quantities by line (order entry only), legal papers and transport
// planning add their before-values.
TEST_F(LineImage, InstalledFeaturesAddTheirBeforeValues) {
    set_projects({"DA0609", "DA0746", "DA0820"});
    set_key("OPBACKPICK", "LINES");
    set_key("LEGALPAPER", "INVOICE");
    ASSERT_EQ(in_process([] {
        see_projects();
        const imaged_line l;
        line_image image{};
        oi_take_line_image(image, l.line, OPMODE_ORDER_ENTRY, l.legal, l.x);
        EXPECT_EQ(image.pick_qty, 15);
        EXPECT_EQ(image.transfer_pick_qty, 16);
        EXPECT_EQ(image.legal_difference, 18.5);
        EXPECT_EQ(image.excise_amount, 0);
        EXPECT_EQ(text(image.ship_date), "20260301");
        EXPECT_EQ(text(image.planning_required), "Y");

        oi_take_line_image(image, l.line, OPMODE_DIRECT | OPMODE_INVOICE, l.legal, l.x);
        EXPECT_EQ(image.second_qty, 4);
        EXPECT_EQ(image.pick_qty, 0);
    }).status, 0);
    set_key("LEGALPAPER", "INDIA");
    ASSERT_EQ(in_process([] {
        const imaged_line l;
        line_image image{};
        oi_take_line_image(image, l.line, OPMODE_ORDER_ENTRY, l.legal, l.x);
        EXPECT_EQ(image.excise_amount, 17);
        EXPECT_EQ(image.legal_difference, 0);
    }).status, 0);
}

// A new line of a credit note or invoice that moves stock moves none
// until the clerk says so, and a credit note line takes the order's
// return reason; asset integration takes up the order type. Without the
// projects a new line gets none of it.
TEST_F(LineImage, NewLineDefaultsOfReturnsAndAssets) {
    // A process settles the extension columns of the installed projects
    // once, and a test before this one settled them without its projects:
    // the test runs in a program of its own.
    constexpr const char* kFresh = "LINE_IMAGE_NEW_LINE_DEFAULTS";
    if (!std::getenv(kFresh)) {
        EXPECT_TRUE(passes_in_fresh_program("LineImage.NewLineDefaultsOfReturnsAndAssets", kFresh));
        return;
    }
    const struct {
        const char* project;
        int mode;
        const char* update;
        const char* reason;
        const char* order_type;
    } cases[] = {
        {"DA0611", OPMODE_DIRECT | OPMODE_CREDIT | OPMODE_CREDIT_STOCK, "n", "DAMAGED", ""},
        {"DA0611", OPMODE_DIRECT | OPMODE_INVOICE | OPMODE_INVOICE_STOCK, "n", "", ""},
        {"DA0611", OPMODE_DIRECT | OPMODE_CREDIT, "", "DAMAGED", ""},
        {"DA0263", OPMODE_DIRECT | OPMODE_CREDIT | OPMODE_CREDIT_STOCK, "n", "DAMAGED", ""},
        {"DA0476", OPMODE_DIRECT | OPMODE_CREDIT | OPMODE_CREDIT_STOCK, "", "", "LEASE"},
    };
    for (const auto& c : cases) {
        set_projects({c.project});
        ASSERT_EQ(in_process([&] {
            see_projects();
            order_line_test::order_line_blocks b("R1", c.mode);
            field_set(b.header_x.return_reason, "DAMAGED");
            field_set(b.header_x.order_type, "LEASE");
            field_set(b.work.line_x.update_stk, "y");
            field_set(b.work.line_x.return_reason, "OLD");
            EXPECT_EQ(oi_new_line(b.work, b.context), 0);
            EXPECT_EQ(text(b.work.line_x.update_stk), c.update);
            EXPECT_EQ(text(b.work.line_x.return_reason), c.reason);
            field_set(b.work.order_type, "KEPT");
            oi_line_defaults(b.context, b.work);
            EXPECT_EQ(text(b.work.order_type), c.order_type);
        }).status, 0) << c.project << " " << c.mode;
    }
}

}  // namespace
