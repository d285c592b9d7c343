// Free-of-charge lines on a temporary company: a free entry of a line or of
// the order becomes a zero-priced line tied to its paying key, a product
// not stocked in the warehouse gives none (logged), and the free lines go
// again, their stock given back and the back-order count lowered, when
// the paying line or the order's discounts are stored again or deleted.
#include "sales/free_lines/free_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_discounts/order_discounts.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/stock_test_support.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/lists/linked_list.h"
#include "sales/back_order_discounts/back_order_discounts.h"
#include "sales/line_save/line_save.h"
#include "sales/line_save/line_save_test_support.h"
#include "tables/charge_repository.h"
#include "tables/cost_helpers.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;
using namespace line_save_test;

const auto* env = temp_company();

constexpr int ORDER_MODE = OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER;
constexpr const char* FREE_ITEM = "W1TIE                 ";

template <class Row>
std::vector<Row> rows_of(const char* path) {
    std::vector<Row> out;
    const dbi_handle h(dbi_open(path, 0, 0, 0));
    if (!h.ok()) return out;
    Row r{};
    char key[128] = {};
    for (int mode = DBI_FIRST; dbi_read(h.get(), mode, key, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT) out.push_back(r);
    return out;
}

// A free-quantity entry of entity (a line key or the order + "~~~~"): qty
// of the product in the unit, in the warehouse given (blank: the paying
// line's).
cgrepos_row foc_entry(const char* entity, int sequence, const char* warehouse, const char* product, double qty) {
    cgrepos_row e{};
    std::snprintf(e.repos_key1, sizeof e.repos_key1, "%s",
                  CGRepKey('Y', "DISC", "OPORD", entity, CGRepSeqText(sequence)));
    std::snprintf(e.repos_key2, sizeof e.repos_key2, "%s", CGRepPeriodKey("2026", "01", "FR01", CGRepSeqText(sequence), "FR010001"));
    std::snprintf(e.repos_key3, sizeof e.repos_key3, "%s", CGEntityKey("OPORD", entity, "FR01"));
    field_set(e.chg_type, "FOC");
    field_set(e.rateval, "EA");
    std::snprintf(e.ratequal, sizeof e.ratequal, "%-2.2s%-20.20s", warehouse, product);
    e.baseval = qty;
    return e;
}
void free_entry(const char* entity, int sequence, const char* warehouse, const char* product, double qty) {
    const cgrepos_row e = foc_entry(entity, sequence, warehouse, product, qty);
    ASSERT_TRUE(FileWrite(CG_REPOS_FILE, 2, &e, 0));
}

struct link {
    std::string free_line, paying;
};
std::vector<link> links() {
    std::vector<link> out;
    for (const opdeth_row& r : rows_of<opdeth_row>("op/opdeth.m"))
        out.push_back({std::string(field_text(r.link_key)), std::string(field_text(r.line_key))});
    return out;
}

int repository_rows() { return static_cast<int>(rows_of<cgrepos_row>("ce/cgrepos.m").size()); }

class FreeLines : public ::testing::Test {
protected:
    void SetUp() override {
        set_key("STLIFOFIFO", "");
        fresh_order("5");
        clear_table("ce/cgrepos.m");
        put_stock(ITEM, 100, 0);
        put_stock(FREE_ITEM, 100, 0);
        opdet_x x{};
        ASSERT_TRUE(opdet_write(-1, product_line(1, 10, 10, 12), x));
    }
};

TEST_F(FreeLines, AFreeEntryOfALineBecomesAZeroPricedLineTiedToIt) {
    free_entry("SO1          1", 1, "", "TIE", 2);
    run([] {
        line_pass pass(ORDER_MODE, "5");
        pass.work.display_off = -1;  // no clerk to offer another warehouse
        ASSERT_TRUE(pass.amend_stored(1, pass.work.line));
        opdsc_calc_flag(1);
        EXPECT_EQ(opdsc_line_free_quantity(pass.context, pass.work, 1), 0);
        EXPECT_EQ(opdsc_calc_flag(-1), 0) << "the flag is cleared once the free lines are made";
        EXPECT_EQ(pass.line_count, 1);
    });
    opdet_row free{};
    ASSERT_TRUE(stored_line(2, free));
    EXPECT_EQ(std::string(field_text(free.product)), "TIE");
    EXPECT_EQ(std::string(field_text(free.warehouse)), "W1");
    EXPECT_DOUBLE_EQ(+free.sell_ordered_qty, 2);
    EXPECT_DOUBLE_EQ(+free.net_price, 0);
    EXPECT_DOUBLE_EQ(+free.sell_net_price, 0);
    EXPECT_DOUBLE_EQ(+free.price_net_price, 0);
    EXPECT_DOUBLE_EQ(+free.allocated_qty, 2);
    const auto l = links();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].free_line, "SO1          2");
    EXPECT_EQ(l[0].paying, "SO1          10001");
    EXPECT_DOUBLE_EQ(+stored_stock(FREE_ITEM).allocated_qty, 2) << "the free line holds its stock";
}

TEST_F(FreeLines, WithoutTheFlagTheFreeLinesStayAsTheyAre) {
    free_entry("SO1          1", 1, "", "TIE", 2);
    run([] {
        line_pass pass(ORDER_MODE, "5");
        pass.work.display_off = -1;  // no clerk to offer another warehouse
        ASSERT_TRUE(pass.amend_stored(1, pass.work.line));
        opdsc_calc_flag(0);
        EXPECT_EQ(opdsc_line_free_quantity(pass.context, pass.work, 1), 0);
    });
    EXPECT_EQ(line_rows(), 1);
}

TEST_F(FreeLines, AProductNotStockedInTheWarehouseGivesNoLineAndIsLogged) {
    free_entry("SO1          1", 1, "W9", "TIE", 2);
    run([] {
        line_pass pass(ORDER_MODE, "5");
        pass.work.display_off = -1;  // no clerk to offer another warehouse
        ASSERT_TRUE(pass.amend_stored(1, pass.work.line));
        pass.work.display_off = -1;  // a run without the clerk
        opdsc_calc_flag(1);
        EXPECT_EQ(opdsc_line_free_quantity(pass.context, pass.work, 1), 0);
    });
    EXPECT_EQ(line_rows(), 1);
    EXPECT_TRUE(links().empty());
    const std::string log = slurp(temp_company()->root() / "t1" / "log" / "system.log");
    EXPECT_NE(log.find("SO1"), std::string::npos) << log;
}

// An order-level free quantity is recorded under the order number and four
// tildes; storing the order's discounts again removes it, and a free line
// that was a back order lowers the back-order count.
TEST_F(FreeLines, OrderLevelFreeLinesAreRemovedWithTheirStockAndBackOrderCount) {
    put_stock(FREE_ITEM, 0, 0);  // nothing free: the free line is a back order
    free_entry("SO1       ~~~~", 1, "", "TIE", 3);
    const std::string made = run([] {
        line_pass pass(ORDER_MODE, "5");
        pass.work.display_off = -1;  // no clerk to offer another warehouse
        EXPECT_EQ(opdsc_free_qty_line(pass.context, "SO1", "W1", nullptr, 1, nullptr, 1), 1);
        EXPECT_EQ(pass.back_orders, 1);
    });
    SCOPED_TRACE(made);
    opdet_row free{};
    ASSERT_TRUE(stored_line(2, free));
    EXPECT_EQ(std::string(field_text(free.line_state)), "B");
    ASSERT_EQ(links().size(), 1u);
    EXPECT_EQ(links()[0].paying, "SO1       ~~~~0001");
    run([] {
        line_pass pass(ORDER_MODE, "5");
        pass.back_orders = 1;
        EXPECT_EQ(opdsc_free_lines_remove(pass.context, "SO1", 1, &pass.back_orders), 1);
        EXPECT_EQ(pass.back_orders, 0);
    });
    EXPECT_FALSE(stored_line(2, free));
    EXPECT_TRUE(links().empty());
    EXPECT_NEAR(+stored_stock(FREE_ITEM).back_order_qty, 0, 1e-9);
}

TEST_F(FreeLines, ADeletedLineTakesItsFreeLinesAndEntries) {
    free_entry("SO1          1", 1, "", "TIE", 2);
    run([] {
        line_pass pass(ORDER_MODE, "5");
        pass.work.display_off = -1;  // no clerk to offer another warehouse
        ASSERT_TRUE(pass.amend_stored(1, pass.work.line));
        opdsc_calc_flag(1);
        ASSERT_EQ(opdsc_line_free_quantity(pass.context, pass.work, 1), 0);
        EXPECT_EQ(opdsc_line_free_quantity(pass.context, pass.work, 0), 0);
    });
    EXPECT_EQ(line_rows(), 1) << "the paying line itself is the save's to erase";
    EXPECT_TRUE(links().empty());
    EXPECT_EQ(repository_rows(), 0);
    EXPECT_NEAR(+stored_stock(FREE_ITEM).allocated_qty, 0, 1e-9);
}

// When a back order's discounts are worked out again, the free lines of
// the order and of its lines follow the entries the engine now gives: the
// old ones go with their stock, the new ones are made. An engine that
// fails leaves them as they were.
struct recalculating_engine {
    static inline int status = 0;
    static int run(const cg_charge_call&, ll_list* repository) {
        if (status != 0) return status;
        CGRepListClear(repository);
        cgrepos_row line_free = foc_entry("SO1          1", 1, "", "TIE", 1);
        cgrepos_row order_free = foc_entry("SO1       ~~~~", 2, "", "TIE", 3);
        ll_write(repository, &line_free);
        ll_write(repository, &order_free);
        return 0;
    }
};

TEST_F(FreeLines, AfterTheDiscountsOfABackOrderAreWorkedOutAgainTheFreeLinesFollow) {
    for (const int engine_status : {0, -7}) {
        SCOPED_TRACE(engine_status);
        SetUp();
        free_entry("SO1       ~~~~", 1, "", "TIE", 2);
        run([] {
            line_pass pass(ORDER_MODE, "5");
            ASSERT_EQ(opdsc_free_qty_line(pass.context, "SO1", "W1", nullptr, 1, nullptr, 1), 1);
        });
        ASSERT_DOUBLE_EQ(+stored_stock(FREE_ITEM).allocated_qty, 2);
        const std::string transcript = run([engine_status] {
            recalculating_engine::status = engine_status;
            opback_set_charge_calculation(&recalculating_engine::run);
            line_pass pass(ORDER_MODE, "5");
            field_set(pass.header.warehouse, "W1");  // the order's, where an entry names none
            bool ok = false;
            opback_recalc_discounts("SO1", "C1", nullptr, 2, "W1", 0, &ok, &pass.context, 1);
            EXPECT_EQ(ok, engine_status == 0);
        });
        SCOPED_TRACE(transcript);
        std::vector<std::string> kept;
        for (const link& l : links()) kept.push_back(l.paying.substr(0, 14) + " " + l.free_line);
        opdet_row line2{}, line3{};
        if (engine_status == 0) {
            // The old free line 2 went; its number is free again for the
            // line's free line of 1, and line 3 is the order's of 3.
            ASSERT_TRUE(stored_line(2, line2));
            ASSERT_TRUE(stored_line(3, line3));
            EXPECT_DOUBLE_EQ(+line2.sell_ordered_qty, 1);
            EXPECT_DOUBLE_EQ(+line3.sell_ordered_qty, 3);
            EXPECT_EQ(kept, (std::vector<std::string>{"SO1          1 SO1          2", "SO1       ~~~~ SO1          3"}));
            EXPECT_DOUBLE_EQ(+stored_stock(FREE_ITEM).allocated_qty, 4) << "1 + 3, the old 2 given back";
        } else {
            ASSERT_TRUE(stored_line(2, line2));
            EXPECT_DOUBLE_EQ(+line2.sell_ordered_qty, 2);
            EXPECT_FALSE(stored_line(3, line3));
            EXPECT_EQ(kept, (std::vector<std::string>{"SO1       ~~~~ SO1          2"}));
            EXPECT_DOUBLE_EQ(+stored_stock(FREE_ITEM).allocated_qty, 2);
        }
    }
}

// A free line in line entry takes only its quantity: F9 accepts, F1
// leaves it as it was.
TEST_F(FreeLines, AFreeLineTakesOnlyItsQuantity) {
    for (const auto& [script, answer] : {std::pair{"F9\n", 1}, std::pair{"F1\n", -2}}) {
        const std::string transcript = run(
            [answer = answer] {
                line_pass pass(OPMODE_DIRECT | OPMODE_INVOICE, "5");
                pass.enter(product_line(2, 2, 2, 0, FREE_ITEM), 1);
                pass.hold_stock(FREE_ITEM);
                EXPECT_EQ(opdsc_foc_qty_screen(pass.context, pass.work, pass.product), answer);
            },
            script);
        SCOPED_TRACE(transcript);
    }
}

}  // namespace

namespace {

// F2 on the warehouse of a free product lists the warehouses that stock
// it, and the one chosen is taken.
TEST_F(FreeLines, TheWarehouseOfAFreeProductIsChosenFromThoseThatStockIt) {
    put_stock("W2TIE                 ", 5, 0);
    const child_result r = in_process(
        [] {
            char stock_key[23] = {};
            std::snprintf(stock_key, sizeof stock_key, "%s", "W3TIE                 ");
            EXPECT_TRUE(opdsc_manual_wh_entry(stock_key));
            EXPECT_EQ(std::string(stock_key, 2), "W2");
            EXPECT_EQ(std::string(rtrim(stock_key + 2)), "TIE");
        },
        "F2\nDOWN\nF9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(r.transcript.find("W1") != std::string::npos) << r.transcript;
    EXPECT_TRUE(r.transcript.find("Warehouses that stock TIE") != std::string::npos) << r.transcript;
    // The product of the order line is stocked too, but not listed.
    const std::string browse = r.transcript.substr(r.transcript.find("Warehouses that stock TIE"));
    EXPECT_EQ(browse.find(std::string(rtrim(ITEM + 2))), std::string::npos) << r.transcript;
}

}  // namespace
