// Back-order sections on a temporary company: a line taken out of its
// derived order keeps its allocation and sends the rest into the
// back-order section, or leaves whole for the base order's line; a line
// despatched short moves its undespatched allocation to the stock's back
// orders; and a whole section comes back to the base order with its
// allocations released.
#include "common/orders/order_sections/back_order_sections.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_sections/order_sections.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/original_orders/original_orders.h"
#include "common/orders/original_orders/original_orders_test_support.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;
using namespace original_orders_test;

// Set up during static initialisation, so the temporary company is there before a test body runs.
const auto* env = temp_company();

constexpr const char* STOCK = "st/stock.m";

// Selling quantities equal the stock quantities, in keeping with a unit factor of 1, so a test can
// check one of each pair. The key is ten places of order and four of number, as "ORD1/1       1".
opdet_row line(const char* order, int number, double ordered, double allocated, double despatched = 0) {
    opdet_row r{};
    std::snprintf(r.line_key, sizeof r.line_key, "%-10.10s%4d", order, number);
    r.line_type[0] = 'P';
    field_set(r.warehouse, "W1");
    field_set(r.product, "BOLT");
    r.ordered_qty = ordered;
    r.sell_ordered_qty = ordered;
    r.allocated_qty = allocated;
    r.sell_allocated_qty = allocated;
    r.despatched_qty = despatched;
    r.sell_despatched_qty = despatched;
    r.unit_factor = 1;
    r.unit_operator[0] = '*';
    return r;
}

ophead_row header(const char* order, char status) {
    ophead_row r{};
    field_set(r.order_number, order);
    r.status[0] = status;
    return r;
}


std::string text(std::string_view s) { return std::string(rtrim(s)); }

// The line of key ("" when missing).
const opdet_row* find_line(const std::vector<opdet_row>& lines, const std::string& key) {
    // The pointer leads into lines, so the vector has to outlive it. The key asked for needs its
    // inner blanks; only trailing ones are trimmed.
    for (const auto& l : lines)
        if (text(field_text(l.line_key)) == key) return &l;
    return nullptr;
}

std::string section_of(const std::string& line_key) {
    for (const auto& r : rows_of<oporigx_row>(ORIGINALS))
        if (text(field_text(r.line_key)) == line_key) return text(field_text(r.section_key).substr(10));
    return "<none>";
}

// Order entry's blocks for one line of a derived order, sections on.
struct entry {
    order_handles handles{};
    decimals_block decimals{};
    order_entry_context context{};
    std::unique_ptr<line_entry_work> work = std::make_unique<line_entry_work>();
    // context points at handles and decimals of this same object, so a copied entry would still
    // refer to the first one. The handles stay zero, which makes the code under test open its own
    // files.
    entry(const opdet_row& l) {
        decimals.value_dp = 2;
        decimals.qty_dp = 0;
        context.handles = &handles;
        context.decimals = &decimals;
        context.original_orders = -1;
        context.order_sections = -1;
        work->line = l;
    }
};

class BackOrderSections : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {SECTIONS, ORIGINALS, LINES, HEADERS, STOCK}) clear_table(t);
        set_projects({"DA0277", "DA0282"});
        set_key("OPSECTBACK", "BACK");
        // The base order starts at status '3', so a later '4' can only come from the back-order
        // step. The stock's allocation of 6 equals what the derived lines allocate in the tests
        // that release or move stock.
        put_row(HEADERS, header("ORD1", '3'));
        put_row(HEADERS, header("ORD1/1", '5'));
        stock_row s{};
        stock_row_key_set(s, "W1", "BOLT");
        s.units = 20;
        s.allocated_qty = 6;
        put_row(STOCK, s);
    }
    // The switches are turned off again so that the next test does not inherit them.
    void TearDown() override { set_projects({}); }
};

// Of 10 ordered and 6 allocated, 6 stay on ORD1/1 and 4 go back. Original numbers 1 and 2 are
// taken by the two link records, so the new base line is expected as number 3.
TEST_F(BackOrderSections, APartlyAllocatedLineSendsItsRestIntoTheBackOrderSection) {
    put_row(LINES, line("ORD1", 2, 1, 0));
    put_row(ORIGINALS, link("ORD1", 2, "ORD1", 2, ""));
    put_row(LINES, line("ORD1/1", 1, 10, 6));
    put_row(ORIGINALS, link("ORD1/1", 1, "ORD1", 1, "S1"));
    const child_result r = in_process([] {
        entry e(line("ORD1/1", 1, 10, 6));
        char bundle[8] = {};
        EXPECT_EQ(sect_back_order_line(e.context, *e.work, bundle), -1);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const auto lines = rows_of<opdet_row>(LINES);
    const opdet_row* kept = find_line(lines, "ORD1/1       1");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(static_cast<double>(kept->ordered_qty), 6);
    EXPECT_EQ(static_cast<double>(kept->allocated_qty), 6);
    const opdet_row* back = find_line(lines, "ORD1         3");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<double>(back->ordered_qty), 4);
    EXPECT_EQ(static_cast<double>(back->allocated_qty), 0);
    EXPECT_EQ(back->line_state[0], 'B');
    EXPECT_EQ(section_of("ORD1         3"), "BACK");
    // Only the base order is checked here: it receives the new line, and with it the change from
    // '3' to '4'.
    for (const auto& h : rows_of<ophead_row>(HEADERS)) {
        if (text(field_text(h.order_number)) == "ORD1") {
            EXPECT_EQ(h.status[0], '4');
        }
    }
    // SetUp empties the sections table, so a BACK record found now was made during the move.
    bool made = false;
    for (const auto& s : rows_of<opsect_row>(SECTIONS)) made |= text(field_text(s.section_code)) == "BACK";
    EXPECT_TRUE(made);
}

TEST_F(BackOrderSections, AnUnallocatedLineReturnsWholeToTheBaseLine) {
    struct return_case {
        bool base_line;  // the base order already has the line's number
        double base_qty;
    };
    // The base line exists with 5 and ends at 15, or is absent and is created with 10. Both tables
    // are emptied in between, so the second case does not find the first one's rows.
    for (const return_case c : {return_case{true, 5}, return_case{false, 0}}) {
        clear_table(LINES);
        clear_table(ORIGINALS);
        if (c.base_line) {
            put_row(LINES, line("ORD1", 1, c.base_qty, 0));
            put_row(ORIGINALS, link("ORD1", 1, "ORD1", 1, ""));
        }
        put_row(LINES, line("ORD1/1", 1, 10, 0));
        put_row(ORIGINALS, link("ORD1/1", 1, "ORD1", 1, "S1"));
        const child_result r = in_process([] {
            entry e(line("ORD1/1", 1, 10, 0));
            char bundle[8] = {};
            EXPECT_EQ(sect_back_order_line(e.context, *e.work, bundle), -1);
            // The work area must follow the line to its new key, since the old one is no longer on
            // file.
            EXPECT_EQ(std::string(e.work->line.line_key), "ORD1         1");
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
        const auto lines = rows_of<opdet_row>(LINES);
        EXPECT_EQ(find_line(lines, "ORD1/1       1"), nullptr);
        const opdet_row* base = find_line(lines, "ORD1         1");
        ASSERT_NE(base, nullptr) << c.base_line;
        EXPECT_EQ(static_cast<double>(base->ordered_qty), c.base_qty + 10) << c.base_line;
        // The derived line's link record is gone, and the base line has a blank section although
        // the line came from S1.
        EXPECT_EQ(section_of("ORD1/1       1"), "<none>");
        EXPECT_EQ(section_of("ORD1         1"), "") << c.base_line;
    }
}

TEST_F(BackOrderSections, ADespatchShortOfTheAllocationBackOrdersTheRest) {
    put_row(LINES, line("ORD1/1", 1, 6, 6, 3));
    put_row(ORIGINALS, link("ORD1/1", 1, "ORD1", 1, "S1"));
    const child_result r = in_process([] {
        opdet_row l = line("ORD1/1", 1, 6, 6, 3);
        char bundle[8] = {};
        EXPECT_EQ(sect_back_order_despatch("ORD1/1", l, 2, bundle), -1);
        EXPECT_EQ(static_cast<double>(l.ordered_qty), 3);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const auto stock = rows_of<stock_row>(STOCK);
    ASSERT_EQ(stock.size(), 1u);
    // The stock record keeps the despatched 3 as allocated: 6 less 3 leaves 3, and the same 3
    // appear as back orders.
    EXPECT_EQ(static_cast<double>(stock[0].allocated_qty), 3);
    EXPECT_EQ(static_cast<double>(stock[0].back_order_qty), 3);
    const auto lines = rows_of<opdet_row>(LINES);
    const opdet_row* kept = find_line(lines, "ORD1/1       1");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(static_cast<double>(kept->allocated_qty), 3);
    const opdet_row* back = find_line(lines, "ORD1         2");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<double>(back->ordered_qty), 3);
    EXPECT_EQ(section_of("ORD1         2"), "BACK");
}

TEST_F(BackOrderSections, ASectionTakenOutComesBackToTheBaseWithItsStockFree) {
    put_row(LINES, line("ORD1/1", 1, 4, 4));
    put_row(LINES, line("ORD1/1", 2, 2, 2));
    put_row(LINES, line("ORD1", 3, 7, 0));
    put_row(ORIGINALS, link("ORD1/1", 1, "ORD1", 1, "S1"));
    put_row(ORIGINALS, link("ORD1/1", 2, "ORD1", 2, "S1"));
    put_row(ORIGINALS, link("ORD1", 3, "ORD1", 3, "S2"));
    const child_result r = in_process([] {
        entry e(line("ORD1/1", 1, 4, 4));
        char bundle[8] = {};
        EXPECT_EQ(sect_deallocate(e.context, *e.work, bundle), -1);
        EXPECT_EQ(std::string(e.work->line.line_key), "ORD1         1");
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The stock gives up 4 and then 2 of its 6.
    EXPECT_EQ(static_cast<double>(rows_of<stock_row>(STOCK)[0].allocated_qty), 0);
    const auto lines = rows_of<opdet_row>(LINES);
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& l : lines) {
        // The blank after ORD1 tells the base order from ORD1/1, which would have a slash there.
        EXPECT_EQ(text(field_text(l.line_key)).substr(0, 5), "ORD1 ");
        EXPECT_EQ(static_cast<double>(l.allocated_qty), 0);
    }
    EXPECT_EQ(static_cast<double>(find_line(lines, "ORD1         1")->ordered_qty), 4);
    EXPECT_EQ(section_of("ORD1         1"), "S1");
    EXPECT_EQ(section_of("ORD1         2"), "S1");
    EXPECT_EQ(section_of("ORD1         3"), "S2");
}

// sect_line_key_fix ends the process when it finds neither key, so it runs in a child and the test
// checks for a non-zero status.
TEST_F(BackOrderSections, NeitherKeyOnFileEndsTheProgram) {
    const child_result r = in_child([] {
        char key[16] = "ORD1/1       5";
        sect_line_key_fix(-1, 0, key);
    });
    EXPECT_NE(r.status, 0);
}

}  // namespace
