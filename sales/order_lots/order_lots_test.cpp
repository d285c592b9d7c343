// The lots of sales order lines on a temporary company: the rows of a
// line saved and erased, the tests of a line and an order against them,
// and the lot screen run through the scripted screen driver.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/back_to_back/b2b_links.h"
#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_lots/order_lots.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/order_line_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/orders/order_stock/line_work.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/stock.h"
#include "platform/base/build_paths.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/access/extension_engine.h"
#include "records/testing/read_back.h"
#include "sales/despatch_layout/despatch_layout.h"
#include "sales/order_lots/lot_maintenance.h"
#include "tables/order_lots.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

const bool home_set = [] {
    if (!std::getenv("VESTRA_HOME")) setenv("VESTRA_HOME", build_source_dir(), 1);
    return true;
}();
const auto* env = temp_company();

std::string line_key(const char* order, int n) {
    char k[16];
    std::snprintf(k, sizeof k, "%-10.10s%4d", order, n);
    return k;
}

order_lot_entry lot(const char* number, double qty, const char* calc = "01/02/24", const char* expiry = "01/03/24") {
    order_lot_entry e{};
    field_set(e.lot, number);
    e.quantity = qty;
    field_set(e.calc_date, calc);
    field_set(e.expiry_date, expiry);
    return e;
}

// The stored rows of the line: sequence and lot number.
std::vector<std::pair<int, std::string>> stored(const std::string& key) {
    std::vector<std::pair<int, std::string>> out;
    for (const oplott_row& r : read_back::rows_of<oplott_row>("op/oplott.m"))
        if (std::string(r.line_key, 14) == key)
            out.push_back({std::atoi(std::string(r.line_key + 14, 3).c_str()), std::string(rtrim(r.lot_number))});
    return out;
}

void put_line(const char* order, int n, char type, double allocated, double despatched = 0) {
    opdet_row row{};
    opdet_x x{};
    opdet_new_line(row, x, order, n, "EACH");
    row.line_type[0] = type;
    field_set(row.warehouse, "01");
    field_set(row.product, "LOTTED");
    row.ordered_qty = allocated;
    row.allocated_qty = allocated;
    row.despatched_qty = despatched;
    put_row("op/opdet.m", row);
}

struct lot_company {
    lot_company() {
        for (const char* t : {"op/oplott.m", "op/opdet.m", "op/optopo.m", "st/stock.m", "st/stockex.m"}) clear_table(t);
        set_key("OPEXPIRE", "NO");
    }
    ~lot_company() { set_key("OPEXPIRE", nullptr); }
};

// ---------------------------------------------------------------- rows

// A save replaces the line's rows: entry n becomes sequence n, blank and
// zero entries are not written (a gap in the numbers), the rows of the
// next line stay; the erase of a line takes only its rows.
TEST(OrderLots, SaveReplacesTheLinesRowsAndEraseTakesThemAway) {
    lot_company co;
    const std::string one = line_key("L1", 1), two = line_key("L1", 2);
    ASSERT_EQ(lot_save_line(two.c_str(), {lot("OTHER", 1)}), -1);
    ASSERT_EQ(lot_save_line(one.c_str(), {lot("A", 1), lot("B", 2), lot("C", 3)}), -1);
    ASSERT_EQ(lot_save_line(one.c_str(), {lot("A", 1), lot("", 0), lot("C", 3), lot("D", 0)}), -1);
    EXPECT_EQ(stored(one), (std::vector<std::pair<int, std::string>>{{1, "A"}, {3, "C"}}));
    EXPECT_EQ(stored(two), (std::vector<std::pair<int, std::string>>{{1, "OTHER"}}));
    const std::vector<order_lot_entry> loaded = lot_load_line(one.c_str());
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_STREQ(loaded[1].lot, "C");
    EXPECT_DOUBLE_EQ(loaded[1].quantity, 3);
    EXPECT_STREQ(loaded[1].calc_date, "01/02/24");
    EXPECT_STREQ(loaded[1].expiry_date, "01/03/24");
    ASSERT_EQ(lot_delete_line(one.c_str()), -1);
    EXPECT_TRUE(stored(one).empty());
    EXPECT_EQ(stored(two).size(), 1u);
    // The prints take the lots as they are stored.
    opdet_row line{};
    std::memcpy(line.line_key, two.data(), 14);
    std::vector<dl_lot_row> rows;
    lot_print_rows(&line, &rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].lot, "OTHER");
    EXPECT_DOUBLE_EQ(rows[0].quantity, 1);
    EXPECT_EQ(rows[0].date, "01/03/24");
}

// The expiry date counts the product's whole expiry days from the base
// date where OPEXPIRE is YES; a missing stock record has none.
TEST(OrderLots, ExpiryDaysOfTheProduct) {
    lot_company co;
    set_key("OPEXPIRE", "YES");
    install_projects({"DA0740"});
    stock_row stock = stock_test::widget_record(stock_test::item("LOTTED").c_str(), 'B');
    stock_x x{};
    x.exp_days = 30.7;
    see_projects();
    FXMarkColumns(8, -1);
    ASSERT_TRUE(FileWritex(8, 1, -1, &stock, &x, 0, sizeof stock, sizeof x));
    order_lot_context c;
    std::snprintf(c.stock_key, sizeof c.stock_key, "%s", stock_test::item("LOTTED").c_str());
    field_set(c.base_date, "15/01/24");
    EXPECT_DOUBLE_EQ(lot_expiry_days(c), 30);
    EXPECT_STREQ(c.expiry_date, "14/02/24");
    order_lot_context missing;
    std::snprintf(missing.stock_key, sizeof missing.stock_key, "%s", stock_test::item("NONE").c_str());
    field_set(missing.base_date, "15/01/24");
    EXPECT_DOUBLE_EQ(lot_expiry_days(missing), 0);
    EXPECT_STREQ(missing.expiry_date, "");
    install_projects({});
}

// ---------------------------------------------------------------- tests of lines and orders

// 3 + 2 on 5 pass; 3 + 1 give "lot_nomatch"; a line without lots asks,
// F9 accepts and F1 sends the clerk back.
TEST(OrderLots, TheLinesLotsAgainstItsQuantity) {
    const struct {
        const char* what;
        std::vector<order_lot_entry> lots;
        const char* script;
        int answer;
        const char* shown;
    } cases[] = {
        {"3 + 2 on 5", {lot("A", 3), lot("B", 2)}, "", -1, ""},
        {"3 + 1 on 5", {lot("A", 3), lot("B", 1)}, "ENTER\n", 0, "POPUP lot_nomatch"},
        {"no lots, F9", {}, "F9\n", -1, "Lots incomplete"},
        {"no lots, F1", {}, "F1\n", 0, "Lots incomplete"},
    };
    for (const auto& c : cases) {
        lot_company co;
        const std::string key = line_key("Q1", 1);
        if (!c.lots.empty()) {
            ASSERT_EQ(lot_save_line(key.c_str(), c.lots), -1);
        }
        const int want = c.answer;
        const child_result r =
            in_process([&] { EXPECT_EQ(lot_check_line_qty(key.c_str(), 5), want); }, c.script);
        EXPECT_EQ(r.status, 0) << c.what << r.transcript;
        if (*c.shown) {
            EXPECT_NE(r.transcript.find(c.shown), std::string::npos) << c.what << r.transcript;
        }
    }
}

// The order's product and bundle lines against their allocated (or
// despatched) quantities; a back-to-back line needs no lots; comment
// lines are not looked at; an order with a line without lots asks.
TEST(OrderLots, TheOrdersLotsAgainstItsLines) {
    lot_company co;
    put_line("O1", 1, 'P', 5, 4);
    put_line("O1", 2, 'C', 0);
    put_line("O1", 3, 'P', 2);  // back to back
    ASSERT_EQ(lot_save_line(line_key("O1", 1).c_str(), {lot("A", 3), lot("B", 2)}), -1);
    ASSERT_GE(b2b_link_write(line_key("O1", 3).c_str(), 1, line_key("O1", 3).c_str(), "PO1          1", nullptr,
                             nullptr, nullptr),
              0);
    const struct {
        bool allocated;
        int answer;
    } cases[] = {{true, -1}, {false, 0}};
    for (const auto& c : cases) {
        const child_result r =
            in_process([&] { EXPECT_EQ(lot_check_order("O1", c.allocated), c.answer); }, c.allocated ? "" : "ENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP lot_nomatch") != std::string::npos, !c.allocated) << r.transcript;
    }
    // A line without lots: the question decides.
    put_line("O1", 4, 'B', 1);
    for (const auto& [script, answer] : {std::pair{"F9\n", -1}, std::pair{"F1\n", 0}}) {
        const int want = answer;
        const child_result r = in_process([&] { EXPECT_EQ(lot_check_order("O1", true), want); }, script);
        EXPECT_EQ(r.status, 0) << r.transcript;
    }
    // lot_check_present: the order has lots; another has none.
    const child_result r = in_process([&] {
        EXPECT_EQ(lot_check_present("O1"), -1);
        EXPECT_EQ(lot_check_present("O"), 0);
    },
                                    "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// ---------------------------------------------------------------- the screen

struct screen_case {
    const char* what;
    const char* script;
    std::vector<std::pair<int, std::string>> rows;  // stored afterwards
    const char* shown;
};

// The screen on line 1 of order S1 (quantity 5) over the stored lots.
void run_screen(const screen_case& c, const std::vector<order_lot_entry>& before) {
    lot_company co;
    const std::string key = line_key("S1", 1);
    if (!before.empty()) {
        ASSERT_EQ(lot_save_line(key.c_str(), before), -1);
    }
    const child_result r = in_process(
        [&] {
            order_lot_context context;
            std::snprintf(context.stock_key, sizeof context.stock_key, "%s", stock_test::item("LOTTED").c_str());
            context.line_qty = 5;
            field_set(context.base_date, "15/01/24");
            lot_maintenance(context, key.c_str());
        },
        c.script);
    EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
    EXPECT_EQ(stored(key), c.rows) << c.what << "\n" << r.transcript;
    if (*c.shown) {
        EXPECT_NE(r.transcript.find(c.shown), std::string::npos) << c.what << "\n" << r.transcript;
    }
}

// Four fields a row: lot, quantity, from, expires.
TEST(OrderLotsScreen, EnteringAndSavingLots) {
    const screen_case cases[] = {
        {"3 + 2 on 5 accepted",
         "=L1\nTAB\n=3\nTAB\nTAB\n=01/03/24\nTAB\n=L2\nTAB\n=2\nTAB\nTAB\n=01/04/24\nF9\n",
         {{1, "L1"}, {2, "L2"}}, ""},
        {"3 + 1 refused, then F1 keeps nothing",
         "=L1\nTAB\n=3\nTAB\nTAB\n=01/03/24\nTAB\n=L2\nTAB\n=1\nTAB\nTAB\n=01/04/24\nF9\nENTER\nF1\n", {},
         "POPUP lot_nomatch"},
        {"a lot without a quantity", "=L1\nF9\nENTER\nF1\n", {}, "POPUP no_lotts"},
        {"a quantity without a lot", "TAB\n=5\nF9\nENTER\nF1\n", {}, "POPUP no_lotts"},
        {"a blank expiry date asks, F9 accepts", "=L1\nTAB\n=5\nF9\nF9\n", {{1, "L1"}}, "Lots incomplete"},
    };
    for (const screen_case& c : cases) run_screen(c, {});
}

// Over stored lots: deleting the middle of three saves 1 and 2; F1 after
// changes keeps them as they were; a blank row between two lots leaves a
// gap; F7 on page 1 and F6 over the pages.
TEST(OrderLotsScreen, ChangingStoredLots) {
    const std::vector<order_lot_entry> three = {lot("A", 1), lot("B", 2), lot("C", 2)};
    const screen_case cases[] = {
        // Down to the second row (four fields a row), F5, then the total is 3.
        {"delete the middle", "TAB\nTAB\nTAB\nTAB\nF5\nTAB\n=4\nF9\n", {{1, "A"}, {2, "C"}}, ""},
        {"F1 keeps the stored lots", "=Z\nTAB\n=9\nF1\n", {{1, "A"}, {2, "B"}, {3, "C"}}, ""},
        {"F4 inserts an empty row: a gap", "F4\nF9\n", {{2, "A"}, {3, "B"}, {4, "C"}}, ""},
        {"first page", "F7\nENTER\nF1\n", {{1, "A"}, {2, "B"}, {3, "C"}}, "POPUP first_page"},
    };
    for (const screen_case& c : cases) run_screen(c, three);
    // Paging: page 2 shows "2" of "2".
    const screen_case paging = {"next page", "F6\nF1\n", {{1, "A"}, {2, "B"}, {3, "C"}}, ""};
    run_screen(paging, three);
}

// With OPEXPIRE YES and 30 expiry days a new row shows the base date and
// the base date + 30 (shown, not entered); F8 recalculates every expiry
// date from its calculated date.
TEST(OrderLotsScreen, ExpiryDatesAreCalculated) {
    lot_company co;
    set_key("OPEXPIRE", "YES");
    stock_row stock = stock_test::widget_record(stock_test::item("LOTTED").c_str(), 'B');
    stock_x x{};
    x.exp_days = 30;
    install_projects({"DA0740"});
    see_projects();
    FXMarkColumns(8, -1);
    ASSERT_TRUE(FileWritex(8, 1, -1, &stock, &x, 0, sizeof stock, sizeof x));
    const std::string key = line_key("S2", 1);
    ASSERT_EQ(lot_save_line(key.c_str(), {lot("OLD", 2, "01/02/24", "")}), -1);
    const child_result r = in_process(
        [&] {
            order_lot_context context;
            std::snprintf(context.stock_key, sizeof context.stock_key, "%s", stock_test::item("LOTTED").c_str());
            context.line_qty = 5;
            field_set(context.base_date, "15/01/24");
            lot_maintenance(context, key.c_str());
        },
        // Row 1 (three fields a row): F8; row 2: a new lot of 3.
        "F8\nTAB\nTAB\nTAB\n=NEW\nTAB\n=3\nF9\n");
    install_projects({});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("14/02/24"), std::string::npos) << "base date + 30\n" << r.transcript;
    const std::vector<order_lot_entry> saved = lot_load_line(key.c_str());
    ASSERT_EQ(saved.size(), 2u) << r.transcript;
    EXPECT_STREQ(saved[0].expiry_date, "02/03/24");
    EXPECT_STREQ(saved[1].calc_date, "15/01/24");
    EXPECT_STREQ(saved[1].expiry_date, "14/02/24");
}

// ---------------------------------------------------------------- the erase step

// Where lots are kept (DA0740) deleting an order line in order entry runs
// the lot service's erase step: the line goes and its lots with it; the
// lots of the order's other line stay. Without the step the delete is
// refused (the gated case of the order-line erase).
TEST(OrderLots, DeletingALineTakesItsLotsThroughTheLotService) {
    lot_company co;
    clear_table("op/opmem.m");
    set_key("STLIFOFIFO", "");
    set_key("STQTYDEC", "0");
    set_projects({"DA0740"});
    see_projects();
    stock_row item = stock_test::widget_record(stock_test::item("LOTTED").c_str(), 'N', "0");
    item.units = 20;
    item.allocated_qty = 6;
    put_row("st/stock.m", item);
    put_line("E1", 1, 'P', 4);
    put_line("E1", 2, 'P', 2);
    const std::string one = line_key("E1", 1), two = line_key("E1", 2);
    ASSERT_EQ(lot_save_line(one.c_str(), {lot("A", 1), lot("B", 3)}), -1);
    ASSERT_EQ(lot_save_line(two.c_str(), {lot("C", 2)}), -1);
    const child_result r = in_child(
        [&] {
            stock_test::start(0);
            lot_services_register();
            // The header and blank-row steps belong to order entry.
            const oi_erase_step_fn done = [](order_entry_context&, line_entry_work&, product_work&) { return -1; };
            oi_set_erase_step(OI_STEP_BLANK_ROW, done);
            oi_set_erase_step(OI_STEP_HEADER_UPDATE, done);
            order_line_test::order_line_blocks b("E1", 0x12);
            field_set(b.header.status, "2");
            b.decimals.qty_dp = 2;
            b.handles.stock = FileOpen(STOCK_FILE, 2);
            b.handles.line = FileOpen(OPDET_FILE, 2);
            b.handles.header = FileOpen(OPHEAD_FILE, 2);
            b.context.stock_update = -1;
            b.work.amend = -1;
            b.work.read_row = -1;
            ASSERT_EQ(opdet_read(b.handles.line, "E1", 1, 0, b.work.line, b.work.line_x), 1);
            b.work.last_line = 1;
            b.work.image.ordered_qty = b.work.line.ordered_qty;
            b.work.image.second_qty = b.work.line.allocated_qty;
            field_set(b.work.image.line_type, field_text(b.work.line.line_type));
            field_set(b.work.image.line_state, field_text(b.work.line.line_state));
            field_set(b.work.image.unit, "EA");
            stock_key(b.work.image.stock_key, field_text(b.work.line.warehouse), field_text(b.work.line.product));
            dbi_beginx();
            EXPECT_EQ(oi_delete_line(b.context, b.work, b.product), -1);
            EXPECT_EQ(dbi_commitx(), 0);
        },
        "F9\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("erase_not_available"), std::string::npos) << r.transcript;
    EXPECT_TRUE(stored(one).empty());
    EXPECT_EQ(stored(two), (std::vector<std::pair<int, std::string>>{{1, "C"}}));
    set_projects({});
    see_projects();
}

}  // namespace
