// The explosion of a configuration onto an order in one line pass, driven
// without the line screen: a line that cannot be stored aborts the pass,
// and nothing of the configuration stays, on file or in the pass's totals,
// counts and header.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/idle_check_scope.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "sales/configurations/config_order_lines.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_save/line_save_test_support.h"
#include "tables/common_browses.h"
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

    // The failure is told once the configuration's writes are gone, before
    // its refusal: no wait of the clerk's holds the company's writes.
    const std::string check = common_test::idle_check_file("config-idle");
    const common_test::idle_check_scope listed(check);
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
    const size_t failed = transcript.find("POPUP line_write_failed");
    ASSERT_NE(failed, std::string::npos) << transcript;
    EXPECT_NE(transcript.find("POPUP config_not_created", failed), std::string::npos) << transcript;
    std::ifstream in(check);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "") << transcript;
    std::remove(check.c_str());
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

// An exploded line carries its product's or service's analysis fields,
// the configuration's description, and a product line the details form's
// number of labels.
TEST(ConfigurationExplosion, TheLinesTakeTheirAnalysisFields) {
    fresh_order("5");
    stock_row st{};
    {
        put_stock(ITEM, 10, 0);
        st = stored_stock(ITEM);
        field_set(st.discount_code, "DG1");
        field_set(st.sales_cat, "SC");
        field_set(st.pgroup_a, "GROUPA");
        field_set(st.pgroup_c, "GROUPC");
        field_set(st.standard_bin, "BIN7");
        common_test::clear_table("st/stock.m");
        common_test::put_row("st/stock.m", st);
    }
    common_test::clear_table("op/opserv.m");
    opserv_row service{};
    field_set(service.service, "FITTING");
    field_set(service.unit, "EA");
    field_set(service.category_code, "SV");
    field_set(service.product_group2, "SERVB");
    service.price = 7.5;
    common_test::put_row("op/opserv.m", service);
    put_config("KIT", {"SHIRT"});
    {
        opdtcon_row l{};
        char k[40];
        std::snprintf(k, sizeof k, "%-20.20s%04d", "KIT", 2);
        field_set(l.line_key, k);
        l.line_type = 'S';
        field_set(l.product, "FITTING");
        field_set(l.short_desc, "Fitting");
        l.quantity = 1;
        common_test::put_row("op/opdtcon.m", l);
    }
    run([] {
        line_pass p(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, "5");
        dbi_beginx();
        opdet_new_line(p.work.line, p.work.line_x, ORDER, 1, nullptr);
        field_set(p.work.line.product, "KIT");
        ASSERT_EQ(config_header_lock(p.context, p.work, p.product), 1);
        config_quantities_set(1, 1);
        EXPECT_EQ(config_explode(p.context, p.work, p.product), STEP_FINISHED);
        ASSERT_GE(dbi_commitx(), 0);
    });
    opdet_row product{}, fitting{};
    ASSERT_TRUE(stored_line(1, product));
    ASSERT_TRUE(stored_line(2, fitting));
    EXPECT_EQ(rtrim(field_text(product.discount_group)), "DG1");
    EXPECT_EQ(rtrim(field_text(product.category_code)), "SC");
    EXPECT_EQ(rtrim(field_text(product.product_group1)), "GROUPA");
    EXPECT_EQ(rtrim(field_text(product.product_group3)), "GROUPC");
    EXPECT_EQ(rtrim(field_text(product.stock_reference)), "BIN7");
    EXPECT_EQ(rtrim(field_text(product.no_of_labels)), "1");
    EXPECT_EQ(rtrim(field_text(fitting.category_code)), "SV");
    EXPECT_EQ(rtrim(field_text(fitting.product_group2)), "SERVB");
    EXPECT_EQ(rtrim(field_text(fitting.stock_reference)), "");
    EXPECT_EQ(rtrim(field_text(fitting.description)), "Fitting");
    EXPECT_EQ(fitting.list_price, 7.5);
}

}  // namespace
