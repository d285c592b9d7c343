// The browse of an original line's order lines under the script driver on
// a temporary company: the base order's line first, then the derived
// orders by suffix; a line on one order opens no browse unless OPORIGBROW
// asks for one; a changed product of a split line is refused; and line
// entry's services take the chosen line with its order and section.
#include "common/orders/original_orders/original_browse.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_sections/order_sections.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/original_orders/original_orders.h"
#include "common/orders/original_orders/original_orders_test_support.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "records/catalogue/catalogue.h"
#include "records/lists/linked_list.h"
#include "records/lists/list_browse.h"
#include "records/testing/read_back.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;
using namespace original_orders_test;

const auto* env = temp_company();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string key(const char* order, int line) {
    char b[16];
    std::snprintf(b, sizeof b, "%-10.10s%4d", order, line);
    return b;
}

opdet_row line(const char* order, int number, double ordered, double allocated) {
    opdet_row r{};
    std::snprintf(r.line_key, sizeof r.line_key, "%s", key(order, number).c_str());
    r.line_type[0] = 'P';
    field_set(r.warehouse, "W1");
    field_set(r.product, "BOLT");
    r.stock_qty_decs[0] = '1';
    r.ordered_qty = ordered;
    r.allocated_qty = allocated;
    return r;
}

ophead_row header(const char* order, char status) {
    ophead_row r{};
    field_set(r.order_number, order);
    r.status[0] = status;
    return r;
}

void group_of(const oporigx_row&, const char* despatch, const char*, char* group, char* status, char* pick) {
    std::snprintf(group, 13, "G%.3s", despatch);
    std::snprintf(status, 3, "O");
    std::snprintf(pick, 13, "P1");
}

int browse(opdet_row& l, char* line_key, int check, oo_original_row& row) {
    ll_list list{};
    lb_browse b;
    return oo_original_browse(&row, &list, &b, -1, FileOpen(OPORIGX_FILE, 1), FileOpen(OPSECT_FILE, 1), line_key, l,
                              check);
}

class OriginalBrowse : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {ORIGINALS, LINES, HEADERS, SECTIONS}) clear_table(t);
        set_projects({"DA0277", "DA0282"});
        set_key("OPORIGBROW", "NO");
        // Line 1 of ORD1 split over the base and two derived orders (ORD1/2
        // in section S2); line 2 never split.
        put_row(HEADERS, header("ORD1", '4'));
        put_row(HEADERS, header("ORD1/1", '7'));
        put_row(HEADERS, header("ORD1/2", '5'));
        put_row(LINES, line("ORD1/2", 1, 3, 3));
        put_row(LINES, line("ORD1", 1, 2, 0));
        put_row(LINES, line("ORD1/1", 1, 5, 5));
        put_row(LINES, line("ORD1", 2, 1, 1));
        put_row(ORIGINALS, link("ORD1/2", 1, "ORD1", 1, "S2"));
        put_row(ORIGINALS, link("ORD1/1", 1, "ORD1", 1));
        put_row(ORIGINALS, link("ORD1", 1, "ORD1", 1));
        put_row(ORIGINALS, link("ORD1", 2, "ORD1", 2));
        opsect_row s{};
        std::snprintf(s.base_order, sizeof s.base_order + 1, "%-10.10s", "ORD1");
        field_set(s.section_code, "S2");
        field_set(s.description1, "Summer");
        field_set(s.promise_date, "01/06/27");
        put_row(SECTIONS, s);
    }
    void TearDown() override { set_projects({}); }
};

TEST_F(OriginalBrowse, TheBaseLineListsFirstThenTheDerivedOrdersBySuffix) {
    const child_result r = in_process(
        [] {
            oo_set_despatch_group_lookup(group_of);
            opdet_row l = line("ORD1/2", 1, 3, 3);
            char k[16];
            std::snprintf(k, sizeof k, "%s", key("ORD1/2", 1).c_str());
            oo_original_row row{};
            EXPECT_EQ(browse(l, k, -1, row), -1);
            EXPECT_EQ(std::string(k), key("ORD1/1", 1)) << "the second row chosen";
            EXPECT_EQ(static_cast<double>(l.ordered_qty), 5) << "its line read";
        },
        "DOWN\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "FORM formbrowse (op/original_browse)")) << r.transcript;
    const size_t base = r.transcript.find("desp[1] = \"  0\"");
    EXPECT_NE(base, std::string::npos) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "desp[2] = \"  1\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "desp[3] = \"  2\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "oqty[3] = \"       3.0\"")) << "one decimal, the line's own:\n" << r.transcript;
    EXPECT_TRUE(has(r.transcript, "status[2] = \"7 \"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "description[3] = \"Summer\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "despatch_group[3] = \"G  2\"")) << r.transcript;
}

// A line on one order: no browse, its own line back at once, unless
// OPORIGBROW reads YES; then F1 leaves the line as it was.
TEST_F(OriginalBrowse, ALineOnOneOrderOpensNoBrowseUnlessAskedTo) {
    const child_result quiet = in_process([] {
        opdet_row l = line("ORD1", 2, 1, 1);
        field_set(l.ship_date, "02/02/27");
        char k[16];
        std::snprintf(k, sizeof k, "%s", key("ORD1", 2).c_str());
        oo_original_row row{};
        EXPECT_EQ(browse(l, k, -1, row), -1);
        EXPECT_EQ(std::string(k), key("ORD1", 2));
        EXPECT_EQ(std::string(field_text(l.ship_date)), "") << "read again from file";
        char none[16];
        std::snprintf(none, sizeof none, "%s", key("ORD1", 7).c_str());
        EXPECT_EQ(browse(l, none, 0, row), 0) << "a line without a record";
    });
    ASSERT_EQ(quiet.status, 0) << quiet.transcript;
    EXPECT_FALSE(has(quiet.transcript, "FORM formbrowse")) << quiet.transcript;
    set_key("OPORIGBROW", "YES");
    const child_result asked = in_process(
        [] {
            opdet_row l = line("ORD1", 2, 1, 1);
            char k[16];
            std::snprintf(k, sizeof k, "%s", key("ORD1", 2).c_str());
            oo_original_row row{};
            EXPECT_EQ(browse(l, k, -1, row), 0);
            EXPECT_EQ(std::string(k), key("ORD1", 2));
        },
        "F1\n");
    ASSERT_EQ(asked.status, 0) << asked.transcript;
    EXPECT_TRUE(has(asked.transcript, "FORM formbrowse")) << asked.transcript;
}

// The product of a line spread over several orders cannot change: no
// browse; a line on one order keeps the product the clerk typed.
TEST_F(OriginalBrowse, AChangedProductOfASplitLineIsRefused) {
    const child_result r = in_process(
        [] {
            opdet_row l = line("ORD1", 1, 2, 0);
            field_set(l.product, "NUT");
            char k[16];
            std::snprintf(k, sizeof k, "%s", key("ORD1", 1).c_str());
            oo_original_row row{};
            EXPECT_EQ(browse(l, k, -1, row), 0);
            opdet_row single = line("ORD1", 2, 1, 1);
            field_set(single.product, "NUT");
            std::snprintf(k, sizeof k, "%s", key("ORD1", 2).c_str());
            EXPECT_EQ(browse(single, k, -1, row), -1);
            EXPECT_EQ(std::string(field_text(single.product)), "NUT");
        },
        "ENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP oo_no_amend_m")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "FORM formbrowse")) << r.transcript;
}

// Line entry's F9 on line 1 of ORD1: the clerk takes the part on ORD1/2,
// whose header the pass now holds; the line takes its section and the
// section's promise date. F10 to line 9 of the original order lands on
// row 0 of page 1, with the header of the original order again.
TEST_F(OriginalBrowse, LineEntryTakesTheChosenLineWithItsOrderAndSection) {
    for (int n = 3; n <= 9; ++n) put_row(ORIGINALS, link("ORD1", n, "ORD1", n));
    const child_result r = in_process(
        [] {
            ophead_row h = header("ORD1", '4');
            order_entry_context c{};
            c.header = &h;
            auto w = std::make_unique<line_entry_work>();
            w->line = line("ORD1", 1, 2, 0);
            std::snprintf(w->line_key, sizeof w->line_key, "%s", key("ORD1", 1).c_str());
            EXPECT_EQ(oo_line_browse(c, *w), -1);
            EXPECT_EQ(std::string(field_text(h.order_number)), "ORD1/2");
            EXPECT_EQ(std::string(w->line_key), key("ORD1/2", 1));
            EXPECT_EQ(std::string(w->section), "S2");
            EXPECT_EQ(std::string(field_text(w->line.ship_date)), "01/06/27");
            EXPECT_DOUBLE_EQ(w->image.ordered_qty, 3);
            EXPECT_EQ(oo_line_count("ORD1/2"), 9);
            oo_line_position(c, *w, 9);
            EXPECT_EQ(std::string(field_text(h.order_number)), "ORD1");
            EXPECT_EQ(w->page, 1);
            EXPECT_EQ(w->current_row, 0);
        },
        "DOWN\nDOWN\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
}

// What a line of a derived order no longer allocates after line entry
// goes back to its original order.
class OriginalCarry : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {ORIGINALS, LINES, HEADERS, SECTIONS, "st/stock.m"}) clear_table(t);
        set_projects({"DA0277", "DA0282"});
        set_key("OPSECTBACK", "BACK");
        put_row(HEADERS, header("ORD1", '3'));
        put_row(HEADERS, header("ORD1/1", '5'));
        put_row(LINES, line("ORD1", 2, 1, 0));
        put_row(ORIGINALS, link("ORD1", 2, "ORD1", 2));
    }
    void TearDown() override { set_projects({}); }
};

// Order entry's blocks for one loaded line, ordered as it was loaded.
struct loaded_line {
    order_handles handles{};
    decimals_block decimals{};
    ophead_row header_row{};
    order_entry_context context{};
    std::unique_ptr<line_entry_work> work = std::make_unique<line_entry_work>();
    loaded_line(const opdet_row& l, double ordered_when_loaded) {
        decimals.value_dp = 2;
        context.handles = &handles;
        context.decimals = &decimals;
        context.original_orders = -1;
        context.order_sections = -1;
        header_row = header(std::string(field_text(l.line_key, 10)).c_str(), '5');
        context.header = &header_row;
        work->line = l;
        work->image.ordered_qty = ordered_when_loaded;
    }
};

opdet_row stored(const char* order, int number) { return read_back::row_of<opdet_row>(LINES, key(order, number)); }

TEST_F(OriginalCarry, ALinePartlyAllocatedSendsItsRestToTheBackOrderSection) {
    put_row(LINES, line("ORD1/1", 1, 10, 6));
    put_row(ORIGINALS, link("ORD1/1", 1, "ORD1", 1, "S1"));
    const child_result r = in_process([] {
        // Still as loaded: nothing to carry; a base order's line neither.
        loaded_line same(line("ORD1/1", 1, 10, 6), 6);
        EXPECT_EQ(oo_line_carry(same.context, *same.work), 0);
        loaded_line base(line("ORD1", 2, 1, 0), 1);
        EXPECT_EQ(oo_line_carry(base.context, *base.work), 0);
        loaded_line e(line("ORD1/1", 1, 10, 6), 10);
        EXPECT_EQ(oo_line_carry(e.context, *e.work), -1);
        EXPECT_EQ(std::string(field_text(e.header_row.order_number)), "ORD1") << "positioned on the original order";
        EXPECT_EQ(e.work->page, 0);
        EXPECT_EQ(e.work->current_row, 0);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(static_cast<double>(stored("ORD1/1", 1).ordered_qty), 6);
    const opdet_row back = stored("ORD1", 3);
    EXPECT_EQ(static_cast<double>(back.ordered_qty), 4);
    EXPECT_EQ(back.line_state[0], 'B');
    EXPECT_EQ(std::string(field_text(read_back::row_of<ophead_row>(HEADERS, "ORD1").status)), "4");
}

// A line of a section that allocates nothing: the clerk is offered the
// removal of the whole section; F1 carries the line alone back to the
// base order's line of its number, and the derived order left without
// lines is deleted.
TEST_F(OriginalCarry, AnUnallocatedLineOfASectionGoesBackAlone) {
    put_row(LINES, line("ORD1", 1, 5, 0));
    put_row(ORIGINALS, link("ORD1", 1, "ORD1", 1));
    put_row(LINES, line("ORD1/1", 1, 10, 0));
    put_row(ORIGINALS, link("ORD1/1", 1, "ORD1", 1, "S1"));
    const child_result r = in_process(
        [] {
            loaded_line e(line("ORD1/1", 1, 10, 0), 10);
            EXPECT_EQ(oo_line_carry(e.context, *e.work), -1);
            EXPECT_EQ(std::string(e.work->line.line_key), key("ORD1", 1));
        },
        "F1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPLIST")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "F5 Take its whole section out")) << r.transcript;
    EXPECT_EQ(std::string(field_text(stored("ORD1/1", 1).line_key)), "");
    EXPECT_EQ(static_cast<double>(stored("ORD1", 1).ordered_qty), 15);
    EXPECT_EQ(std::string(field_text(read_back::row_of<ophead_row>(HEADERS, "ORD1/1").status)), "9");
}

}  // namespace
