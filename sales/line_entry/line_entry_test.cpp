// Line paging, the rows of the line array and stepping back, on a
// temporary company: each case runs in a child process whose screen is
// driven by a script, and reads the rows the services put on the line form.
#include "sales/line_entry/line_entry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_values/order_values.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_state.h"
#include "records/catalogue/catalogue.h"
#include "sales/testing/line_entry_test_support.h"
#include "tables/cost_helpers.h"
#include "tables/legal_paper_screens.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;
using line_entry_test::cell;
using line_entry_test::line_form_pass;
using line_entry_test::slot;

// Each order is set up by writing rows straight into the order tables, after which a line_pass
// opens the form, draws the first page and lets the paging, filling and stepping services run on
// it. The lines must be stored before the pass is built, because the page total and the drawn rows
// come from the lines on file. Results are read from form cells, from the row slots that name the
// line of a row, from the work area and, for standard comments, from the line table as well. What
// the run reports as its status is then compared with 0 outside it.
const auto* env = temp_company();

// Two characters long, so the 14-character line keys compared below hold eight blanks of order
// padding before the four places of the line number.
constexpr const char* ORDER = "L1";

struct line_shape {
    int number;
    char type = 'P';
    const char* product = "ITEM";
    double qty = 1;
    // Blank is an open line, 'D' a despatched one and 'P' a part despatched one. This 'P' has
    // nothing to do with the 'P' of type, which marks a product line.
    char state = ' ';
    double value = 10;
};

// Gives figures whose products are easy to tell apart on a row: weight is twice the quantity and
// cost three times. A quantity of 4 therefore shows weight 8 and cost 12.
opdet_row a_line(const line_shape& s, const char* order = ORDER) {
    opdet_row l{};
    opdet_x x{};
    opdet_new_line(l, x, order, s.number, "EA");
    l.line_type[0] = s.type;
    std::snprintf(l.warehouse, sizeof l.warehouse, "W1");
    std::snprintf(l.product, sizeof l.product, "%-20s", s.type == 'C' ? "" : s.product);
    std::snprintf(l.description, sizeof l.description, "%s %d", s.type == 'C' ? "" : "Line", s.number);
    // A comment line carries its text here and has a blank product, so its row is recognised by
    // the description2 cell and not by product.
    if (s.type == 'C') std::snprintf(l.long_description, sizeof l.long_description, "Comment %d", s.number);
    std::snprintf(l.unit, sizeof l.unit, "EA");
    l.line_state[0] = s.state;
    l.sell_ordered_qty = l.ordered_qty = s.qty;
    // Half of the ordered quantity, so a row that shows the despatched figure can't be mistaken
    // for one that shows the ordered figure.
    l.sell_despatched_qty = l.despatched_qty = s.qty / 2;
    l.net_value = s.value;
    l.unit_weight = 2;
    l.unit_cost = 3;
    l.net_price = l.sell_net_price = 2.25;
    l.margin_percent = 25;
    return l;
}

void put_lines(const std::vector<line_shape>& lines, const char* order = ORDER) {
    for (const line_shape& s : lines) put_row("op/opdet.m", a_line(s, order));
}

std::vector<line_shape> product_lines(int count, char state = ' ') {
    std::vector<line_shape> v;
    for (int n = 1; n <= count; ++n) v.push_back({n, 'P', "ITEM", 1, state});
    return v;
}

// The blocks of one call of line entry on ORDER in order entry, with the
// line form open as order entry opens it.
struct line_pass : line_form_pass {
    explicit line_pass(int mode = OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER) : line_form_pass(ORDER, mode) {
        // Status and view are set before the first page is drawn. A case that needs another status
        // has to change the header and draw the rows again itself.
        header.status[0] = '5';
        work.view = 1;
        show_first_page();
        // After this the pass stands before row 1: a first advance lands on row 1 of page 1.
        start_rows();
    }
};

// The trailing blanks go so that the key can be compared with plain text: the order number padded
// to 10, then the line number right-aligned in 4.
std::string loaded_key(const line_entry_work& work) { return std::string(rtrim(work.line_key)); }

// The display sequence row of a line: its own key as anchor, or the
// anchor's key and a number for a line placed after that anchor.
void put_sequence(int line, int anchor, int number) {
    opdeth_row row{};
    // The link key names the line to show, while line_key below gives its place in the display
    // order. The two may name different lines.
    std::snprintf(row.link_key, sizeof row.link_key, "%-10.10s%4d", ORDER, line);
    char sequence[32];
    // An anchor gets four blanks where a placed line gets four digits. Blanks sort before digits,
    // so the anchor comes first: anchor 1, then 1 with 0001, then 1 with 0002, then anchor 2.
    if (number == 0)
        std::snprintf(sequence, sizeof sequence, "%-10.10s%4d    ", ORDER, anchor);
    else
        std::snprintf(sequence, sizeof sequence, "%-10.10s%4d%04d", ORDER, anchor, number);
    // Cut to the 18 characters of the sequence key: 10 for the order, 4 for the anchor line and 4
    // for the number after it.
    std::snprintf(row.line_key, sizeof row.line_key, "%.18s", sequence);
    put_row("op/opdeth.m", row);
}

class LineEntry : public ::testing::Test {
protected:
    void SetUp() override {
        // The cases share one company and mostly the same order number, so rows left by an earlier
        // case would change page totals and row contents here.
        for (const char* t : {"op/opdet.m", "op/ophead.m", "op/opcomm.m", "op/opdeth.m"}) clear_table(t);
        set_projects({});
    }
};

// ---------------------------------------------------------------- rows

TEST_F(LineEntry, ThreeLinesFillTheFirstRowsAndLeaveTheOtherSlotsEmpty) {
    put_lines(product_lines(3));
    ASSERT_EQ(in_process([] {
        line_pass p;
        for (int row = 1; row <= 3; ++row) {
            EXPECT_EQ(slot(row), "L1           " + std::to_string(row)) << row;
            EXPECT_EQ(cell("description", row), "Line " + std::to_string(row));
            EXPECT_EQ(cell("lineno", row), std::to_string(row));
        }
        // The form cells and the row slots are kept apart from each other, so a row without a line
        // is checked in both.
        for (int row = 4; row <= 8; ++row) {
            EXPECT_EQ(slot(row), "") << row;
            EXPECT_EQ(cell("product", row), "") << row;
        }
    }).status, 0);
}

TEST_F(LineEntry, ARowShowsWhatItsLineAndTheOrderStatusCallFor) {
    // One line with the order status it is shown under and the cell texts expected. An empty
    // decimals text leaves the decimals to the unit; "3" turns 2.5 into 2.500.
    struct row_case {
        const char* what;
        line_shape line;
        char status;
        const char* decimals;
        const char* quantity, *weight, *value, *cost;
    };
    // Weight and cost follow the quantity shown: at status 8 the ordered 4 gives way to the
    // despatched 2, so weight is 4 and cost 6. In the last case 999999.99 fits the 10 places, its
    // cost 2999999.97 fills them exactly, and its weight 1999999.98000 needs 13 and becomes
    // asterisks.
    const row_case cases[] = {
        {"an ordered line", {1, 'P', "ITEM", 4}, '5', "", "4.00", "8.00000", "10.00", "12.00"},
        {"a zero quantity keeps its value", {1, 'P', "ITEM", 0}, '5', "", "", "", "10.00", "0.00"},
        {"status 8 shows the invoiced quantity", {1, 'P', "ITEM", 4}, '8', "", "2.00", "4.00000", "10.00", "6.00"},
        {"a bundle line shows no value", {1, 'b', "KIT", 4}, '5', "", "4.00", "8.00000", "", "12.00"},
        {"a decimals override wins over the unit", {1, 'P', "ITEM", 2.5}, '5', "3", "2.500", "5.00000", "10.00", "7.50"},
        // A number wider than its column of 10 never runs into the next
        // one nor past the screen's edge; one that fits exactly stands.
        {"numbers too wide for their columns", {1, 'P', "ITEM", 99999999999999, ' ', 249999999999997.5}, '5', "",
         "**********", "**********", "**********", "**********"},
        {"numbers as wide as their columns", {1, 'P', "ITEM", 999999.99, ' ', 9999999.99}, '5', "", "999999.99",
         "**********", "9999999.99", "2999999.97"},
    };
    for (const row_case& c : cases) {
        opdet_row line = a_line(c.line);
        std::snprintf(line.sell_qty_decs, sizeof line.sell_qty_decs, "%s", c.decimals);
        // The cases all use line number 1, so the line of the previous case has to go first.
        clear_table("op/opdet.m");
        put_row("op/opdet.m", line);
        ASSERT_EQ(in_child([&] {
            line_pass p;
            p.header.status[0] = c.status;
            // Building the pass has already drawn the line under status 5. Blanking the rows keeps
            // those texts from passing for the result of the second drawing.
            oi_put_line_rows(1, 8, 1);
            oi_show_line(1, 8, 0, p.handles.line, c.status, ORDER, p.formats, 0, 0, 1, 0);
            EXPECT_EQ(cell("quantity", 1), c.quantity) << c.what;
            EXPECT_EQ(cell("weight", 1), c.weight) << c.what;
            EXPECT_EQ(cell("value", 1), c.value) << c.what;
            EXPECT_EQ(cell("line_cost", 1), c.cost) << c.what;
            // The bundle line 'b' shows no price, just as it shows no value; the other cases keep
            // the 2.25 of a_line.
            EXPECT_EQ(cell("price", 1), c.line.type == 'b' ? "" : "2.25") << c.what;
        }).status, 0) << c.what;
    }
}

// The net price and the margin stand in columns of their own: with the
// margins shown a row holds both, without them the margin column is blank
// and the price still stands.
TEST_F(LineEntry, ARowShowsItsNetPriceBesideItsMargin) {
    put_lines(product_lines(1));
    for (int margins : {1, 0}) {
        ASSERT_EQ(in_process([&] {
            line_pass p;
            oi_put_line_rows(1, 8, 1);
            // The third argument is the margin switch that the loop varies; the 0 after the
            // formats starts the rows at the order's first line.
            oi_show_line(1, 8, margins, p.handles.line, '5', ORDER, p.formats, 0, 0, 1, 0);
            EXPECT_EQ(cell("price", 1), "2.25");
            EXPECT_EQ(rtrim(cell("margin", 1)), margins ? "25.00000" : "");
        }).status, 0) << margins;
    }
}

TEST_F(LineEntry, ACommentLineShowsItsTextAndABlankedRowShowsNothing) {
    put_lines({{1, 'C'}, {2}});
    ASSERT_EQ(in_process([] {
        line_pass p;
        EXPECT_EQ(cell("description2", 1), "Comment 1");
        EXPECT_EQ(cell("product", 1), "");
        EXPECT_EQ(cell("product", 2), "ITEM");
        // Row 2 is blanked by row number and view; the line itself stays on file.
        oi_blank_line_row(2, 1);
        EXPECT_EQ(cell("product", 2), "");
        EXPECT_EQ(cell("description", 2), "");
    }).status, 0);
}

TEST_F(LineEntry, WithExtendedTextsARowMarksALineThatHasOne) {
    put_lines(product_lines(2));
    char text[93] = {};
    std::snprintf(text, sizeof text, "%-10.10s%4d%3d", ORDER, 2, 1);
    put_row("op/opxtxt.m", text);
    set_projects({"DA0730"});
    ASSERT_EQ(in_process([] {
        // Has to come before the pass, since building the pass already draws the page whose
        // tpresent cells are checked.
        see_projects();
        line_pass p;
        EXPECT_EQ(cell("tpresent", 1), "");
        EXPECT_EQ(cell("tpresent", 2), "T");
        // The second view shows the rows on the first toggle form.
        openform("toggle_1");
        oi_show_line(1, 8, 0, p.handles.line, '5', ORDER, p.formats, 0, 0, 2, 0);
        EXPECT_EQ(cell("product", 1, "toggle_1"), "ITEM");
        EXPECT_EQ(cell("tpresent", 2, "toggle_1"), "T");
    }).status, 0);
}

TEST_F(LineEntry, RowSlotsTakeAndGiveKeysOfRowsOneToEightOnly) {
    ASSERT_EQ(in_process([] {
        char key[ROW_KEY_SIZE] = "L1           5";
        oi_row_key_slot(8, key, ROW_SLOT_PUT);
        oi_row_key_slot(9, key, ROW_SLOT_PUT);
        oi_row_key_slot(0, key, ROW_SLOT_PUT);
        EXPECT_EQ(slot(8), "L1           5");
        // Filled beforehand so that the check can tell an emptied buffer from an untouched one: a
        // get for a row outside 1 to 8 still clears it.
        char out[ROW_KEY_SIZE] = "junk";
        oi_row_key_slot(9, out, ROW_SLOT_GET);
        EXPECT_STREQ(out, "");
        oi_row_key_slot(3, out, 7);  // no such op: nothing happens
        EXPECT_EQ(slot(8), "L1           5");
        // Clearing works on all eight slots at once, so the row and the buffer play no part and
        // may be 0 and null.
        oi_row_key_slot(0, nullptr, ROW_SLOT_CLEAR);
        EXPECT_EQ(slot(8), "");
    }).status, 0);
}

TEST_F(LineEntry, TheLineFormFollowsReservationsAndTheMode) {
    ASSERT_EQ(in_process([] {
        EXPECT_STREQ(oi_line_form_name(), "line_details");
        oi_line_form_select(OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER);
        EXPECT_STREQ(oi_line_form_name(), "line_details");  // reservations not installed
    }).status, 0);
}

// ---------------------------------------------------------------- paging

TEST_F(LineEntry, AdvancingFromRowEightTurnsToPageTwoWithTheNinthLine) {
    put_lines(product_lines(9));
    ASSERT_EQ(in_process([] {
        line_pass p;
        // Nine lines at eight to a page need two pages, the second holding a single line.
        EXPECT_EQ(double(p.work.page_total), 2);
        for (int n = 1; n <= 8; ++n) {
            oi_next_line(p.context, p.work);
            // The result is 0 for a loaded line and for a new one alike, so it can't tell them
            // apart. The read row does: -1 when a line on file was loaded, 0 when a new line was
            // prepared.
            ASSERT_EQ(oi_load_current_line(p.context, p.work), 0);
            EXPECT_EQ(p.work.current_row, n);
            EXPECT_EQ(p.work.read_row, -1);
            EXPECT_EQ(loaded_key(p.work), "L1           " + std::to_string(n));
        }
        EXPECT_EQ(p.work.page, 1);
        p.advance();
        EXPECT_EQ(p.work.current_row, 1);
        EXPECT_EQ(p.work.page, 2);
        EXPECT_EQ(double(p.work.page_total), 2);
        EXPECT_EQ(loaded_key(p.work), "L1           9");
        EXPECT_EQ(cell("lineno", 1), "9");
        for (int row = 2; row <= 8; ++row) {
            EXPECT_EQ(cell("product", row), "") << row;
            EXPECT_EQ(slot(row), "") << row;
        }
        // The next advance stands on the free row 2: a new line.
        p.advance();
        EXPECT_EQ(p.work.current_row, 2);
        EXPECT_EQ(p.work.read_row, 0);
        EXPECT_EQ(p.work.first_field, 1);
        // Still 9, because a new line that has only been prepared does not count as a line shown.
        EXPECT_EQ(p.work.last_line, 9);
    }).status, 0);
}

TEST_F(LineEntry, AnOrderWhoseLinesAreAllDespatchedEndsOnANewLine) {
    put_lines(product_lines(10, 'D'));
    ASSERT_EQ(in_process([] {
        line_pass p;
        oi_next_line(p.context, p.work);
        EXPECT_EQ(oi_load_current_line(p.context, p.work), 0);
        EXPECT_EQ(p.work.read_row, 0);
        EXPECT_EQ(p.work.page, 2);
        EXPECT_EQ(p.work.current_row, 3);
        EXPECT_EQ(p.work.last_line, 10);
    }).status, 0);
}

TEST_F(LineEntry, PartDespatchedAndDespatchedLinesAreLoadedOutsideOrderEntry) {
    put_lines({{1, 'P', "ITEM", 1, 'P'}});
    ASSERT_EQ(in_process([] {
        // The lock on despatched and part despatched lines holds in order entry. In this mode the
        // same line is loaded, where order entry would pass over it.
        line_pass p(OPMODE_DIRECT | OPMODE_INVOICE);
        p.advance();
        EXPECT_EQ(p.work.read_row, -1);
        EXPECT_EQ(loaded_key(p.work), "L1           1");
        EXPECT_EQ(p.work.image.line_state[0], 'P');
        EXPECT_EQ(double(p.work.image.second_qty), 0.5);  // invoiced, outside order entry
    }).status, 0);
}

TEST_F(LineEntry, ANewLineTakesTheOrderWarehouseWhenTheSameWarehouseApplies) {
    ASSERT_EQ(in_process([] {
        line_pass p;
        // W2 differs from the W1 that a_line uses, so the value can only have come from the
        // header.
        std::snprintf(p.header.warehouse, sizeof p.header.warehouse, "W2");
        p.context.same_warehouse = 1;
        oi_new_line(p.work, p.context);
        EXPECT_EQ(std::string(p.work.line.warehouse), "W2");
        // 0 goes with a warehouse taken from the order, 1 with one left as two blanks.
        EXPECT_EQ(p.work.first_field, 0);
        // Factor 1 with the operator '*' converts a quantity to itself until a real unit is
        // chosen.
        EXPECT_EQ(double(p.work.line.unit_factor), 1.0);
        EXPECT_EQ(p.work.line.unit_operator[0], '*');
        p.context.same_warehouse = 0;
        // The second call reuses the same work area, which also shows that the W2 of the first
        // call is cleared and does not linger.
        oi_new_line(p.work, p.context);
        EXPECT_EQ(std::string(p.work.line.warehouse), "  ");
        EXPECT_EQ(p.work.first_field, 1);
    }).status, 0);
}

TEST_F(LineEntry, PriceTextsTakeTheDiscountTheStatusAndThePickQuantity) {
    opdet_row line = a_line({1});
    line.discount = 5;
    put_row("op/opdet.m", line);
    // System keys and projects are set before the pass exists, so they are in place when it loads
    // the line.
    set_key("OPBACKPICK", "LINES");
    set_projects({"DA0609"});
    ASSERT_EQ(in_process([] {
        see_projects();
        line_pass p;
        p.advance();
        // Set by hand after the load, as a_line leaves it alone. The texts are worked out from the
        // work area and not from a fresh read of the line.
        p.work.line_x.dttrpick = 1.5;
        oi_line_price_texts(p.context, p.work);
        // The sign is turned: a discount of 5 on the line becomes -5 in the texts.
        EXPECT_EQ(double(p.work.texts.discount), -5);
        // This field of the loaded line receives the order status, here the 5 set by line_pass.
        EXPECT_EQ(p.work.line.works_order_flag[0], '5');
        EXPECT_STREQ(p.work.texts.pick, "1.50");
    }).status, 0);
    // SetUp resets tables and projects but not system keys, so the case has to undo its own
    // setting for the sake of those after it.
    set_key("OPBACKPICK", nullptr);
}

TEST_F(LineEntry, PartlyDespatchedNeedsBothSwitchesAndAQuantityBetweenZeroAndOrdered) {
    // The answer depends on the arguments alone, so no pass or screen is needed. Starting from
    // values that give -1, each check breaks one condition, and the value is put back before the
    // next.
    ophead_row header{};
    header.status[0] = '5';
    opdet_row line{};
    line.line_state[0] = ' ';
    line_image image{};
    image.ordered_qty = 4;
    image.second_qty = 2;
    EXPECT_EQ(oi_partly_despatched(-1, -1, header, line, image), -1);
    EXPECT_EQ(oi_partly_despatched(-1, 0, header, line, image), 0);
    // The upper bound is strict: 4 of 4 is fully despatched and no longer partly.
    image.second_qty = 4;
    EXPECT_EQ(oi_partly_despatched(-1, -1, header, line, image), 0);
    image.second_qty = 2;
    header.status[0] = '1';
    EXPECT_EQ(oi_partly_despatched(-1, -1, header, line, image), 0);
    header.status[0] = '5';
    line.line_state[0] = 'B';
    EXPECT_EQ(oi_partly_despatched(-1, -1, header, line, image), 0);
}

// ---------------------------------------------------------------- standard comments

using line_entry_test::a_comment;

TEST_F(LineEntry, AStandardCommentInsertsItsFilledTextsOnConsecutiveRows) {
    put_row("op/opcomm.m", a_comment("TERMS", {"Text one", "Text two", "", "Text four"}));
    put_lines({{1}});
    ASSERT_EQ(in_process([] {
        line_pass p;
        p.advance();
        p.advance();
        ASSERT_EQ(p.work.current_row, 2);
        // The code of a standard comment is taken from the product field of the current line,
        // padded with blanks to 20 places.
        std::snprintf(p.work.line.product, sizeof p.work.line.product, "%-20s", "TERMS");
        EXPECT_EQ(oi_insert_std_comment(p.context, p.work), 0);
        EXPECT_EQ(p.work.current_row, 4);
        EXPECT_EQ(cell("description2", 2), "Text one");
        EXPECT_EQ(cell("description2", 3), "Text two");
        EXPECT_EQ(cell("description2", 4), "Text four");
        EXPECT_EQ(slot(4), "L1           4");
        // Counts lines added to the order. Rewriting an existing comment line leaves it unchanged,
        // as the next case shows with 0.
        EXPECT_EQ(p.lines, 3);
        opdet_row line{};
        opdet_x x{};
        ASSERT_TRUE(opdet_read(p.handles.line, ORDER, 3, 0, line, x));
        EXPECT_EQ(line.line_type[0], 'C');
        EXPECT_EQ(std::string(rtrim(line.long_description)), "Text two");
        EXPECT_FALSE(opdet_read(p.handles.line, ORDER, 5, 0, line, x));
    }).status, 0);
}

TEST_F(LineEntry, AStandardCommentStopsAtAProductLineAndRewritesCommentLines) {
    put_row("op/opcomm.m", a_comment("TERMS", {"New one", "New two", "New three"}));
    // Texts one and two overwrite the comment lines on rows 1 and 2. The third would fall on the
    // product line of row 3, so the insertion ends there, drops that text and still answers 0.
    put_lines({{1, 'C'}, {2, 'C'}, {3}});
    ASSERT_EQ(in_process([] {
        line_pass p;
        p.advance();
        std::snprintf(p.work.line.product, sizeof p.work.line.product, "%-20s", "TERMS");
        EXPECT_EQ(oi_insert_std_comment(p.context, p.work), 0);
        opdet_row line{};
        opdet_x x{};
        ASSERT_TRUE(opdet_read(p.handles.line, ORDER, 2, 0, line, x));
        EXPECT_EQ(std::string(rtrim(line.long_description)), "New two");
        ASSERT_TRUE(opdet_read(p.handles.line, ORDER, 3, 0, line, x));
        EXPECT_EQ(line.line_type[0], 'P');
        EXPECT_EQ(std::string(rtrim(line.product)), "ITEM");
        EXPECT_FALSE(opdet_read(p.handles.line, ORDER, 4, 0, line, x));
        EXPECT_EQ(p.lines, 0);
    }).status, 0);
}

TEST_F(LineEntry, WithRenumberingOnlyTheFirstCommentTextIsInserted) {
    put_row("op/opcomm.m", a_comment("TERMS", {"Text one", "Text two"}));
    set_projects({"DA0619"});
    ASSERT_EQ(in_process([] {
        line_pass p;
        // Two texts are on file, but with this switch at -1 the insertion ends after the first:
        // one line is added and row 2 stays blank.
        p.work.renumber_switch = -1;
        p.advance();
        std::snprintf(p.work.line.product, sizeof p.work.line.product, "%-20s", "TERMS");
        EXPECT_EQ(oi_insert_std_comment(p.context, p.work), 0);
        EXPECT_EQ(p.lines, 1);
        EXPECT_EQ(cell("description2", 1), "Text one");
        EXPECT_EQ(cell("description2", 2), "");
        // The comment line stands in the display sequence as its own anchor.
        oi_show_line(1, 8, 0, p.handles.line, '5', ORDER, p.formats, 0, 0, 1, 0);
        EXPECT_EQ(cell("description2", 1), "Text one");
        EXPECT_EQ(slot(1), "L1           1");
    }).status, 0);
}

TEST_F(LineEntry, AnUnknownStandardCommentIsRefused) {
    const child_result r = in_process(
        [] {
            line_pass p;
            p.advance();
            // The apostrophe shows that the code reaches the look-up and the pop-up text
            // unchanged.
            std::snprintf(p.work.line.product, sizeof p.work.line.product, "%-20s", "NOPE'X");
            EXPECT_EQ(oi_insert_std_comment(p.context, p.work), -1);
            // Checked straight after the call, because errcode holds the status of the last table
            // call and a further one would replace it.
            EXPECT_EQ(errcode, MISSING);
            EXPECT_EQ(p.lines, 0);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP no_such_comment (\"NOPE'X\")"), std::string::npos) << r.transcript;
}

// ---------------------------------------------------------------- stepping back

TEST_F(LineEntry, SteppingBackFromTheFirstRowOfTheFirstPageFails) {
    put_lines(product_lines(2));
    ASSERT_EQ(in_process([] {
        line_pass p;
        p.advance();
        // No page precedes page 1, so the step answers 0 and leaves row and page as they were.
        EXPECT_EQ(oi_step_back_row(p.context, p.work), 0);
        EXPECT_EQ(p.work.current_row, 1);
        EXPECT_EQ(p.work.page, 1);
    }).status, 0);
}

TEST_F(LineEntry, SteppingBackLoadsTheLineAboveAndSkipsDespatchedLines) {
    put_lines({{1}, {2, 'P', "ITEM", 1, 'D'}, {3}});
    ASSERT_EQ(in_process([] {
        line_pass p;
        // Row 2 is passed over going forward: the third advance stands on
        // the free row 4.
        p.advance(3);
        ASSERT_EQ(p.work.current_row, 4);
        ASSERT_EQ(p.work.read_row, 0);
        // Stepping only moves the row, here from 4 to 3; the load that follows begins with the row
        // now stood on.
        ASSERT_EQ(oi_step_back_row(p.context, p.work), 1);
        EXPECT_EQ(oi_load_previous_line(p.context, p.work), 1);
        EXPECT_EQ(loaded_key(p.work), "L1           3");
        // This step stands on row 2, whose line is despatched. The load then walks up one more row
        // by itself, which is why current_row is 1 afterwards.
        ASSERT_EQ(oi_step_back_row(p.context, p.work), 1);
        EXPECT_EQ(oi_load_previous_line(p.context, p.work), 1);
        EXPECT_EQ(p.work.current_row, 1);
        EXPECT_EQ(loaded_key(p.work), "L1           1");
    }).status, 0);
}

TEST_F(LineEntry, SteppingBackSkipsDespatchedLinesPageAfterPage) {
    // Page 1: line 1 open, 2-8 despatched; page 2: 9-16 despatched; page 3:
    // line 17 on row 1.
    std::vector<line_shape> lines = product_lines(17, 'D');
    lines[0].state = ' ';
    lines[16].state = ' ';
    put_lines(lines);
    ASSERT_EQ(in_process([] {
        line_pass p;
        p.advance();
        ASSERT_EQ(loaded_key(p.work), "L1           1");
        p.advance();
        ASSERT_EQ(p.work.page, 3);
        ASSERT_EQ(loaded_key(p.work), "L1          17");
        ASSERT_EQ(p.work.current_row, 1);
        // Page 2 holds nothing that may be amended: it is not stood on.
        EXPECT_EQ(oi_step_back_row(p.context, p.work), 0);
        EXPECT_EQ(p.work.page, 3);
        EXPECT_EQ(p.work.current_row, 1);
    }).status, 0);
}

TEST_F(LineEntry, SteppingBackFromPageTwoStandsOnTheLowestAmendableLine) {
    std::vector<line_shape> lines = product_lines(9);
    lines[7].state = 'D';  // line 8 on row 8 of page 1
    put_lines(lines);
    ASSERT_EQ(in_process([] {
        line_pass p;
        p.advance(8);
        ASSERT_EQ(p.work.page, 2);
        ASSERT_EQ(loaded_key(p.work), "L1           9");
        ASSERT_EQ(oi_step_back_row(p.context, p.work), 1);
        EXPECT_EQ(p.work.page, 1);
        // Row 8 holds the despatched line, so the step stands on row 7. The whole page is still
        // redrawn, row 8 with it.
        EXPECT_EQ(p.work.current_row, 7);
        EXPECT_EQ(cell("lineno", 1), "1");
        EXPECT_EQ(cell("lineno", 8), "8");
        EXPECT_EQ(oi_load_previous_line(p.context, p.work), 1);
        EXPECT_EQ(loaded_key(p.work), "L1           7");
    }).status, 0);
}

TEST_F(LineEntry, RefillingRowsShowsTheFollowingLinesFromAKeyOn) {
    put_lines(product_lines(4));
    ASSERT_EQ(in_child([] {
        line_pass p;
        p.advance();
        p.advance();
        // Lines 2 and 3 renumbered to 5 and 6 by another service.
        opdet_row line{};
        opdet_x x{};
        for (int n : {2, 3}) {
            ASSERT_TRUE(opdet_read(p.handles.line, ORDER, n, 1, line, x));
            ASSERT_TRUE(opdet_erase(p.handles.line, ORDER, n));
            // Adds 3 to the number, giving 5 and 6; the remainder keeps it within the four digits
            // the key has for it.
            std::snprintf(line.line_key, sizeof line.line_key, "%-10.10s%4u", ORDER, static_cast<unsigned>(n + 3) % 10000u);
            ASSERT_TRUE(opdet_write(p.handles.line, line, x));
        }
        oi_refill_rows(p.context, p.work, p.product, "L1           2");
        EXPECT_EQ(cell("lineno", 2), "4");
        EXPECT_EQ(cell("lineno", 3), "5");
        EXPECT_EQ(cell("lineno", 4), "6");
        EXPECT_EQ(cell("lineno", 5), "");
        EXPECT_EQ(slot(5), "");
        EXPECT_EQ(p.work.last_line, 6);
    }).status, 0);
}

TEST_F(LineEntry, WithLineInsertionRowsFollowTheDisplaySequenceBothWays) {
    // Line 9 was inserted after line 1; a sequence row whose line is gone
    // takes no row.
    put_lines(product_lines(9));
    for (int line = 1; line <= 8; ++line) put_sequence(line, line, 0);
    put_sequence(9, 1, 1);
    put_sequence(20, 1, 2);
    set_projects({"DA0619"});
    ASSERT_EQ(in_process([] {
        see_projects();
        line_pass p;
        const char* page_1[] = {"1", "9", "2", "3", "4", "5", "6", "7"};
        for (int row = 1; row <= 8; ++row) EXPECT_EQ(cell("lineno", row), page_1[row - 1]) << row;
        p.advance(9);
        ASSERT_EQ(p.work.page, 2);
        EXPECT_EQ(loaded_key(p.work), "L1           8");
        EXPECT_EQ(cell("lineno", 2), "");
        // Back to page 1 as it was shown, on its last row.
        ASSERT_EQ(oi_step_back_row(p.context, p.work), 1);
        EXPECT_EQ(p.work.page, 1);
        EXPECT_EQ(p.work.current_row, 8);
        for (int row = 1; row <= 8; ++row) EXPECT_EQ(cell("lineno", row), page_1[row - 1]) << row;
        EXPECT_EQ(oi_load_previous_line(p.context, p.work), 1);
        EXPECT_EQ(loaded_key(p.work), "L1           7");
    }).status, 0);
}

TEST_F(LineEntry, WithFreeOfChargeRecordsARowShowsTheLineItsSequenceRowNames) {
    put_lines(product_lines(3));
    put_sequence(3, 1, 0);  // the sequence key of line 1 names line 3
    set_projects({"DA0514"});
    ASSERT_EQ(in_process([] {
        see_projects();
        line_pass p;
        int number = 1;
        ASSERT_TRUE(oi_fill_row(5, p.handles.line, '5', ORDER, p.formats, &number, 0, 1, 0));
        EXPECT_EQ(slot(5), "L1           3");
        EXPECT_EQ(number, 4);
        // A number past the order's last line fills nothing.
        EXPECT_FALSE(oi_fill_row(6, p.handles.line, '5', ORDER, p.formats, &number, 0, 1, 0));
        EXPECT_EQ(slot(6), "");
    }).status, 0);
}

}  // namespace
