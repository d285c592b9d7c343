// The explosion of a configuration onto an order in one line pass, driven
// without the line screen: a line that cannot be stored aborts the pass,
// and nothing of the configuration stays, on file or in the pass's totals,
// counts and header.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "sales/configurations/config_order_lines.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_save/line_save_test_support.h"
#include "tables/configurations.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using namespace line_save_test;

const auto* env = temp_company();

void put_config(const char* code, std::initializer_list<const char*> products) {
    common_test::clear_table("op/ophdcon.m");
    common_test::clear_table("op/opdtcon.m");
    ophdcon_row h{};
    field_set(h.code, code);
    field_set(h.decimal_places, "0");
    common_test::put_row("op/ophdcon.m", h);
    int n = 0;
    for (const char* p : products) {
        opdtcon_row l{};
        char k[40];
        std::snprintf(k, sizeof k, "%-20.20s%04d", code, ++n);
        field_set(l.line_key, k);
        l.line_type = 'P';
        field_set(l.warehouse, "W1");
        field_set(l.product, p);
        l.quantity = 2;
        common_test::put_row("op/opdtcon.m", l);
    }
}

// The second line of the configuration meets a line of the order that
// another process stored under its number meanwhile: the write fails, the
// first line goes with the aborted pass, the allocation leaves the stock
// record, and the pass's totals, counts and header are as before it.
TEST(ConfigurationExplosion, AFailedLineWriteKeepsNothingOfTheConfiguration) {
    fresh_order("5");
    put_stock(ITEM, 10, 0);
    put_stock(OTHER_ITEM, 10, 0);
    put_config("KIT", {"SHIRT", "SOCKS", "SHIRT"});
    const opdet_row theirs = product_line(2, 7, 0, 3.0, OTHER_ITEM);
    opdet_x theirs_x{};
    ASSERT_TRUE(opdet_write(-1, theirs, theirs_x));

    const std::string transcript = run(
        [] {
            line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, "5");
            p.totals.value = 12.5;
            p.line_count = 4;
            p.back_orders = 1;
            p.stock_switch = -1;
            const order_totals before = p.totals;
            dbi_beginx();
            opdet_new_line(p.work.line, p.work.line_x, ORDER, 1, nullptr);
            field_set(p.work.line.product, "KIT");
            p.work.last_line = 0;
            ASSERT_EQ(config_exists(p.context, p.work), -1);
            ASSERT_EQ(config_header_lock(p.context, p.work, p.product), 1);
            config_quantities_set(1, 1);
            field_set(p.header.status, "6");  // as a line of the pass may leave it
            EXPECT_EQ(config_explode(p.context, p.work, p.product), STEP_FINISHED);
            EXPECT_EQ(std::memcmp(&p.totals, &before, sizeof before), 0);
            EXPECT_EQ(p.line_count, 4);
            EXPECT_EQ(p.back_orders, 1);
            EXPECT_EQ(p.header.status[0], '5');
            EXPECT_EQ(p.work.last_line, 0);
            // The abort ended the transaction begun here; the pass goes on in a
            // fresh one, which this commit ends.
            ASSERT_GE(dbi_commitx(), 0);
            EXPECT_EQ(dbi_intrans(), 0);
        },
        "ENTER\nENTER\nENTER\nENTER\n");
    EXPECT_NE(transcript.find("POPUP config_not_created"), std::string::npos) << transcript;
    opdet_row row{};
    EXPECT_FALSE(stored_line(1, row)) << "the first exploded line went with the pass";
    EXPECT_FALSE(stored_line(3, row));
    ASSERT_TRUE(stored_line(2, row));
    EXPECT_EQ(row.ordered_qty, 7) << "the other process's line stands";
    EXPECT_EQ(line_rows(), 1);
    EXPECT_EQ(stored_stock(ITEM).allocated_qty, 0);
    EXPECT_EQ(stored_stock(OTHER_ITEM).allocated_qty, 0);
    EXPECT_EQ(stored_header().status[0], '5');
}

// The same configuration on an order with nothing in the way: every line
// is stored, allocated from its stock record and counted.
TEST(ConfigurationExplosion, EveryLineStoredAndCounted) {
    fresh_order("5");
    put_stock(ITEM, 10, 0);
    put_stock(OTHER_ITEM, 10, 0);
    put_config("KIT", {"SHIRT", "SOCKS", "SHIRT"});
    run([] {
        line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, "5");
        dbi_beginx();
        opdet_new_line(p.work.line, p.work.line_x, ORDER, 1, nullptr);
        field_set(p.work.line.product, "KIT");
        ASSERT_EQ(config_header_lock(p.context, p.work, p.product), 1);
        config_quantities_set(2, 1);
        EXPECT_EQ(config_explode(p.context, p.work, p.product), STEP_FINISHED);
        EXPECT_EQ(p.line_count, 3);
        EXPECT_EQ(p.work.last_line, 3);
        ASSERT_GE(dbi_commitx(), 0);
    });
    EXPECT_EQ(line_rows(), 3);
    opdet_row row{};
    ASSERT_TRUE(stored_line(3, row));
    EXPECT_EQ(row.ordered_qty, 4);
    EXPECT_EQ(row.allocated_qty, 2);
    EXPECT_EQ(stored_stock(ITEM).allocated_qty, 4);
    EXPECT_EQ(stored_stock(OTHER_ITEM).allocated_qty, 2);
}

}  // namespace
