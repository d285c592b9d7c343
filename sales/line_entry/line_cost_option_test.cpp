// The cost option of line entry: the order customer's cost flag under cost
// types, which line entry and the line screen take up and the rows show
// as the line's cost in place of its value.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/orders/order_values/order_values.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/order_line_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_state.h"
#include "records/catalogue/catalogue.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_screen/line_screen.h"
#include "tables/legal_paper_screens.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;

constexpr const char* ORDER = "K1";

opdet_row costed_line(char type) {
    opdet_row l{};
    opdet_x x{};
    opdet_new_line(l, x, ORDER, 1, "EA");
    l.line_type[0] = type;
    std::snprintf(l.warehouse, sizeof l.warehouse, "W1");
    std::snprintf(l.product, sizeof l.product, "%-20s", "ITEM");
    std::snprintf(l.unit, sizeof l.unit, "EA");
    l.sell_ordered_qty = l.ordered_qty = 4;
    l.net_value = 10;
    l.unit_cost = 3;
    return l;
}

// The blocks of line entry on ORDER for a customer whose cost flag is
// flag, the line form open as order entry opens it.
struct cost_pass : order_line_test::order_line_blocks {
    order_decimal_formats formats{};
    slcust_row customer{};
    slcust_x customer_x{};
    int32_t lines = 0;
    explicit cost_pass(char flag) : order_line_blocks(ORDER, OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER) {
        header.status[0] = '5';
        customer_x.internal[0] = flag;
        handles.line = FileOpen(OPDET_FILE, 1);
        handles.header = FileOpen(OPHEAD_FILE, 1);
        formats.qty_dp = formats.stock_unit_dp = formats.line_unit_dp = 2;
        formats.value_dp = formats.currency_dp = 2;
        oi_line_formats(formats);
        std::snprintf(formats.value_format, sizeof formats.value_format, "%%20.2f");
        std::snprintf(formats.currency_format, sizeof formats.currency_format, "%%20.2f");
        context.formats = &formats;
        context.customer = &customer;
        context.customer_x = &customer_x;
        context.first_row = 1;
        context.rows = 8;
        context.line_count = &lines;
        work.view = 1;
        setapp("op", "order_entry", 10);
        openform("main");
        opdet_show_first_page(context);
    }
};

std::string value_cell(int row) {
    open_form* f = find_open_form("line_details");
    if (!f) return "<no form>";
    const int i = f->def->find("value");
    if (i < 0 || row >= static_cast<int>(f->values[i].size())) return "<no field>";
    return f->values[i][row].text;
}

class LineCostOption : public ::testing::Test {
protected:
    void SetUp() override { clear_table("op/opdet.m"); }
    void TearDown() override { set_projects({}); }
};

// Under cost types a customer flagged 'Y' gives the cost option 'Y': the
// line screen copies it into the work area and a product row shows
// ordered quantity times unit cost as its value (a bundle row still
// nothing). Any other flag, no customer columns or no cost types leave
// the option blank and the row its value.
TEST_F(LineCostOption, CustomerCostFlagShowsLineCostsUnderCostTypes) {
    const struct {
        const char* projects;
        char flag;
        bool no_customer_columns;
        char option;
        const char* value;
    } cases[] = {
        {"DA0432", 'Y', false, 'Y', "12.00"},
        {"DA0432", 'N', false, ' ', "10.00"},
        {"DA0432", 'Y', true, ' ', "10.00"},
        {"", 'Y', false, ' ', "10.00"},
    };
    for (const auto& c : cases) {
        if (*c.projects) set_projects({c.projects});
        else set_projects({});
        const child_result r = in_process(
            [&] {
                see_projects();
                cost_pass p(c.flag);
                if (c.no_customer_columns) p.context.customer_x = nullptr;
                EXPECT_EQ(oi_cost_option(p.context), c.option);

                // The line screen takes the option up as a row starts.
                p.work.cost_option = '?';
                oi_line_context_init(p.work, p.handles.line, ORDER);
                oi_next_line(p.context, p.work);
                oi_load_current_line(p.context, p.work);
                EXPECT_EQ(opdet_line_screen(p.context, p.work, p.product), 0);
                EXPECT_EQ(p.work.cost_option, *c.projects ? c.option : '?');

                line_run().cost_option = oi_cost_option(p.context);
                const opdetl_row legal{};
                const opdet_x x{};
                oi_put_line_array(0, costed_line('P'), p.formats, 1, 0, '5', legal, 1, x, 0);
                EXPECT_EQ(rtrim(value_cell(1)), c.value);
                oi_put_line_array(0, costed_line('b'), p.formats, 2, 0, '5', legal, 1, x, 0);
                EXPECT_EQ(value_cell(2), "");
            },
            "F1\n");
        EXPECT_EQ(r.status, 0) << c.projects << " " << c.flag << "\n" << r.transcript;
    }
}

}  // namespace
