// The size and colour grid of an invoice on a temporary company: family
// lines merged per warehouse, colour, price and VAT rate, their members,
// the "sizes" blocks printed with an unknown size first, and the match of
// memo rows to a grid line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/screens/testing/same_process.h"
#include "sales/invoice_details/details_test_support.h"

namespace {

using namespace invoice_details_test;

const auto* env = temp_company();

// A line form whose "sizes" block has `columns` size columns, on pages of
// `page` lines (0: one endless page) whose last line is the page tail's.
std::string sizes_form(int columns, int page = 0) {
    std::string text = "form print_form3 page " + std::to_string(page) + "\nsection page_tail\n|--- continued ---\n" +
                       "section sizes" + (page > 0 ? " upto " + std::to_string(page - 1) : std::string()) +
                       "\n|{colour_code[1]} {colour_desc[1]  }";
    for (int c = 1; c <= columns; ++c)
        text += " {>size[" + std::to_string(c) + "]   } {size_qty[" + std::to_string(c) + "]}";
    return text + "\n";
}

class SizeGrid : public ::testing::Test {
protected:
    void SetUp() override {
        set_key("VXFAMCODE", "6");
        set_key("VXSIZCODE", "3");
        set_key("VXCOLCODE", "3");
        for (const char* k : {"VX17773", "VXPOMATPRT", "VXLOGGING"}) set_key(k, nullptr);
        for (const char* t : {"st/stock.m", "op/opdet.m", "op/opprdsiz.m", "op/opprdcol.m"}) clear_table(t);
        put_row("st/stock.m", stock("W1", "SHIRT1", "Shirt"));
        put_row("st/stock.m", stock("W1", "PLAIN", "Plain product"));
        put_row("op/opprdcol.m", code("RED", "0001", "Red"));
        put_row("op/opprdsiz.m", code("S", "0001", "Small"));
        put_row("op/opprdsiz.m", code("M", "0002", "Medium"));
        put_row("op/opprdsiz.m", code("L", "0003", "Large"));
    }

    // The order G1: three sizes of one shirt in red at 10.00 (one size the
    // size table lacks), the small one again at 12.00, and a plain line.
    invoice_run_context order() {
        auto shirt = [](int n, const char* product, double qty, double price, double cost) {
            opdet_row l = goods("G1", n, "W1", product, qty, qty * price, cost);
            l.net_price = price;
            l.vat_rate = 17.5;
            l.sell_despatched_qty = qty;
            l.sell_net_price = price;
            return l;
        };
        put_row("op/opdet.m", shirt(1, "SHIRT1M  RED", 2, 10, 4));
        put_row("op/opdet.m", shirt(2, "SHIRT1S  RED", 1, 10, 7));
        put_row("op/opdet.m", shirt(3, "SHIRT1X  RED", 4, 10, 4));
        put_row("op/opdet.m", shirt(4, "SHIRT1S  RED", 5, 12, 4));
        put_row("op/opdet.m", goods("G1", 5, "W1", "PLAIN", 1, 3));
        return context_for(header("G1"), "SI/0000007");
    }
};

TEST_F(SizeGrid, FamilyLinesMergeIntoGridLines) {
    invoice_run_context ctx = order();
    ASSERT_EQ(invp_grid_build(ctx), -1);
    EXPECT_EQ(ctx.invp_line_source, 1);
    EXPECT_EQ(ctx.lines_to_print, 3) << "two grid lines and the plain line";

    std::vector<opdet_row> grid;
    while (invp_grid_next_line(ctx)) grid.push_back(ctx.order_line);
    EXPECT_EQ(ctx.invp_line_source, 2) << "the order's own lines follow the grid";
    ASSERT_EQ(grid.size(), 2u) << "one grid line per price";
    const opdet_row& g = grid[0];
    EXPECT_STREQ(g.product, "SHIRT1");
    EXPECT_STREQ(g.description, "line's own Red");
    EXPECT_DOUBLE_EQ(g.despatched_qty, 7);
    EXPECT_DOUBLE_EQ(g.net_value, 70);
    EXPECT_DOUBLE_EQ(g.unit_cost, (2 * 4 + 1 * 7 + 4 * 4) / 7.0) << "cost weighted by the quantities";
    EXPECT_DOUBLE_EQ(g.sell_net_price, 10);
    EXPECT_DOUBLE_EQ(grid[1].net_price, 12);
    EXPECT_DOUBLE_EQ(grid[1].despatched_qty, 5);

    for (int n = 1; n <= 5; ++n) {
        ctx.order_line = goods("G1", n, "W1", "", 0, 0);
        EXPECT_EQ(invp_grid_member(ctx), n <= 4 ? -1 : 0) << n;
    }
    invp_grid_release(ctx);
    EXPECT_EQ(invp_grid_member(ctx), 0);
}

TEST_F(SizeGrid, AnOrderWithoutFamiliesHasNoGrid) {
    put_row("op/opdet.m", goods("G2", 1, "W1", "PLAIN", 1, 3));
    put_row("op/opdet.m", goods("G2", 2, "W1", "SHIRT9S  RED", 1, 3));  // no record of its family
    invoice_run_context ctx = context_for(header("G2"), "SI/0000008");
    EXPECT_EQ(invp_grid_build(ctx), 0);
    EXPECT_EQ(ctx.invp_line_source, 2);
    EXPECT_EQ(ctx.lines_to_print, 2);
    EXPECT_EQ(invp_grid_next_line(ctx), 0);
    ctx.order_line = goods("G2", 2, "W1", "", 0, 0);
    EXPECT_EQ(invp_grid_member(ctx), 0);
}

TEST_F(SizeGrid, SizesPrintWithTheUnknownSizeFirst) {
    for (int columns : {10, 2}) {
        const child_result run = in_process([&] {
            const fixture_print_forms forms(sizes_form(columns));
            invoice_run_context ctx = order();
            ASSERT_GT(spoolopn(13, "grid"), 0);
            ASSERT_EQ(useprint("print_form3"), 0);
            ASSERT_EQ(invp_grid_build(ctx), -1);
            while (invp_grid_next_line(ctx)) invp_grid_print_sizes(ctx);
            // A line outside the grid prints no sizes.
            ctx.order_line = goods("G1", 5, "W1", "PLAIN", 1, 3);
            invp_grid_print_sizes(ctx);
            spoolcl();
        });
        ASSERT_EQ(run.status, 0) << run.transcript;
        const auto lines = printed_lines();
        if (columns == 10) {
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0], "RED Red ********** 4.00 Small 1.00 Medium 2.00");
            EXPECT_EQ(lines[1], "RED Red Small 5.00");
        } else {
            ASSERT_EQ(lines.size(), 3u) << "more sizes than columns: a further block";
            EXPECT_EQ(lines[0], "RED Red ********** 4.00 Small 1.00");
            EXPECT_EQ(lines[1], "RED Red Medium 2.00");
            EXPECT_EQ(lines[2], "RED Red Small 5.00");
        }
    }
}

int page_tail_double(invoice_run_context&) {
    printtxt("page_tail");
    printpg();
    return 0;
}

TEST_F(SizeGrid, AFullPageIsContinuedAndTheBlockPrintedAgain) {
    const child_result run = in_process([&] {
        const fixture_print_forms forms(sizes_form(1, 3));
        invoice_run_context ctx = order();
        ctx.units.page_tail = page_tail_double;
        ASSERT_GT(spoolopn(13, "grid"), 0);
        ASSERT_EQ(useprint("print_form3"), 0);
        ASSERT_EQ(invp_grid_build(ctx), -1);
        while (invp_grid_next_line(ctx)) invp_grid_print_sizes(ctx);
        spoolcl();
    });
    ASSERT_EQ(run.status, 0) << run.transcript;
    const std::vector<std::string> expected = {"RED Red ********** 4.00", "RED Red Small 1.00", "--- continued ---",
                                               "RED Red Medium 2.00", "RED Red Small 5.00"};
    EXPECT_EQ(printed_lines(), expected);
}

TEST_F(SizeGrid, MemoRowsMatchTheGridLineByFamilyAndColour) {
    invoice_run_context ctx = order();
    // Without a grid line a memo row matches by its order line key.
    char memo[204] = {};
    std::memcpy(memo, "W1SHIRT1M  RED", 14);
    std::memcpy(memo + 48, "G1           1", 14);
    ctx.order_line = goods("G1", 1, "W1", "SHIRT1M  RED", 2, 20);
    EXPECT_EQ(invp_grid_batch_match(ctx, memo), -1);
    std::memcpy(memo + 48, "G1           2", 14);
    EXPECT_EQ(invp_grid_batch_match(ctx, memo), 0);

    ASSERT_EQ(invp_grid_build(ctx), -1);
    ASSERT_EQ(invp_grid_next_line(ctx), -1);
    struct Case {
        const char* row;
        int expected;
    } cases[] = {
        {"W1SHIRT1L  RED", -1},  // another size of the family and colour
        {"W2SHIRT1S  RED", -1},  // the warehouse is not compared
        {"W1SHIRT1S  BLU", 0},
        {"W1SHIRT2S  RED", 0},
    };
    for (const Case& c : cases) {
        std::memcpy(memo, c.row, 14);
        EXPECT_EQ(invp_grid_batch_match(ctx, memo), c.expected) << c.row;
    }
}

}  // namespace
