// Size by colour grids on a temporary company: the summary lines of the
// acknowledgement and of the notes, the grid rows printed through a print
// form, and the work tables gone after each order.
#include "sales/size_grids/size_grids.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/screens/testing/same_process.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "records/testing/second_company.h"
#include "sales/document_print/document_print_test_support.h"
#include "sales/document_print/engine_lines.h"
#include "tables/edition.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using namespace document_print_test;

// Runs with the file's other static initialisers, so the temporary company is in place before
// gtest starts a test.
const auto* env = temp_company();

// Copies exactly two bytes into the warehouse field, so the warehouse argument must have at least
// two characters. The remaining fields stay zero from the initialiser.
stock_row stock(const char* warehouse, const char* product, const char* description) {
    stock_row r{};
    std::memcpy(r.warehouse, warehouse, 2);
    field_set(r.product, product);
    field_set(r.description, description);
    return r;
}

// One row shape serves two tables: the tests put its result into op/opprdsiz.m for sizes and into
// op/opprdcol.m for colours. For a size the sequence decides its place in the grid, and two codes
// with the same sequence land in one column.
opprdsiz_row code(const char* code, const char* sequence, const char* description) {
    opprdsiz_row r{};
    field_set(r.code, code);
    field_set(r.sequence, sequence);
    field_set(r.description, description);
    return r;
}

// A goods line of a family product: warehouse, product, quantities
// (ordered, allocated, despatched), price and VAT rate; value = qty * price.
opdet_row goods(const char* order, int number, const char* warehouse, const char* product, double qty,
                double price, double vat = 20.0, double allocated = 0, double despatched = 0) {
    // The price and the despatched quantity go in through line(); the assignments below add what
    // the grid groups and counts by.
    opdet_row l = line(order, number, ' ', price, despatched);
    field_set(l.warehouse, warehouse);
    field_set(l.product, product);
    // A marker text: the tests expect "Shirt" or "Shirt Red" in the summary line, so a grid that
    // carried the order line's own description over would show up at once.
    field_set(l.description, "line's own");
    l.ordered_qty = qty;
    l.allocated_qty = allocated;
    l.vat_rate = vat;
    // Left unrounded on purpose of the totals: 1 at 10.004 gives 10.004, which the grouping test
    // finds again in the sum of its group.
    l.net_value = qty * price;
    l.sell_ordered_qty = qty;
    return l;
}

// What a summary line says, for comparing.
struct summary {
    // Texts are held with trailing blanks removed, so expected values can be written without
    // padding.
    std::string key;
    std::string product;
    std::string description;
    double qty = 0, value = 0;
};

// Reads the summary table to its end, which turns the grid state from 1 to 2. It therefore gives
// the lines once per build and has to be called before the grid is dropped.
std::vector<summary> summaries(sizecol_grid* grid) {
    std::vector<summary> out;
    opdet_row image{};
    char key[SIZECOL_KEY_LENGTH + 1];
    while (sizecol_grid_next(grid, &image, key) == 1)
        out.push_back({std::string(rtrim(key)), std::string(rtrim(field_text(image.product))),
                       std::string(rtrim(field_text(image.description))), image.ordered_qty, image.net_value});
    return out;
}

// The size table of the grid as "description=quantity" per summary key.
std::map<std::string, std::vector<std::string>> sizes_of(const sizecol_grid* grid) {
    // Reads the size table through the grid's open handle, so it needs a built grid. The vector
    // under a key keeps the order in which the rows are read, and tests that compare the vectors
    // check the column order with it.
    std::map<std::string, std::vector<std::string>> out;
    // The parts of a size row used here are the summary key in bytes 0 to 49, the heading in bytes
    // 56 to 67 and the quantity as a double in bytes 68 to 75, which makes 76 bytes.
    char row[76];
    char key[64];
    // The first read positions on the first row; the mode then changes to DBI_NEXT, without which
    // the loop would read the same row again and not end. A negative status ends it.
    int mode = DBI_FIRST;
    while (dbi_read(grid->size, mode, key, 1, 0, row, sizeof row) >= 0) {
        mode = DBI_NEXT;
        double q;
        // Copied bytewise because offset 68 in a character buffer is not suitably aligned for
        // reading a double in place.
        std::memcpy(&q, row + 68, sizeof q);
        char text[64];
        // %g drops needless decimals, so a heading "Small" with quantity 2.0 becomes "Small=2".
        std::snprintf(text, sizeof text, "%s=%g", std::string(rtrim(field_text(row + 56, 12))).c_str(), q);
        out[std::string(rtrim(std::string_view(row, 50)))].push_back(text);
    }
    return out;
}

// An answer other than 1 from dbi_exists counts as absent.
bool exists(const char* path) { return dbi_exists(path) == 1; }

// Gives each test the same settings, products, colours and sizes; a test then adds its own order
// lines and overrides settings before it starts a run.
class SizeGrids : public ::testing::Test {
protected:
    void SetUp() override {
        // The three lengths split a product code from the left: with 6, 3 and 3, "SHIRT1S  RED" is
        // family "SHIRT1", size "S  " and colour "RED". Product codes in the tests are padded to
        // fit, as in "SHIRT1LL RED".
        set_key("VXFAMCODE", "6");
        set_key("VXSIZCODE", "3");
        set_key("VXCOLCODE", "3");
        // No decimals in quantities, so the printed cells read "100" and "1", as the print tests
        // expect.
        set_key("STQTYDEC", "0");
        // Without a value the setting does not count as "NO", so notes keep the price in their key
        // until a test sets it.
        set_key("VXDESPVAL", nullptr);
        for (const char* k : {"VX17773", "VXPOMATPRT", "VXLOGGING"}) set_key(k, nullptr);
        // Rows of an earlier test would otherwise be gathered too: two tests use the order number
        // G1, for example.
        for (const char* t : {"st/stock.m", "op/opdet.m", "op/opprdsiz.m", "op/opprdcol.m"}) clear_table(t);
        put_row("st/stock.m", stock("W1", "SHIRT1", "Shirt"));
        put_row("st/stock.m", stock("W2", "SHIRT1", "Shirt"));
        // PLAIN has a stock record of its own but no size and colour part in its code, so its
        // lines are expected to stay outside the grid.
        put_row("st/stock.m", stock("W1", "PLAIN", "Plain product"));
        put_row("op/opprdcol.m", code("RED", "0001", "Red"));
        put_row("op/opprdsiz.m", code("S", "0001", "Small"));
        put_row("op/opprdsiz.m", code("M", "0002", "Medium"));
        put_row("op/opprdsiz.m", code("L", "0003", "Large"));
        put_row("op/opprdsiz.m", code("LL", "0003", "Long L"));  // shares the column of L
    }
};

// A build that gathers nothing still succeeds: the three work tables are made, stay empty and have
// to be dropped like those of a filled grid.
TEST_F(SizeGrids, OrderWithoutFamilyLinesLeavesEveryLineOrdinary) {
    put_row("op/opdet.m", goods("N1", 1, "W1", "PLAIN", 2, 5));
    put_row("op/opdet.m", goods("N1", 2, "W1", "SHIRT9S  RED", 1, 5));  // family without its own record
    EXPECT_EQ(in_process([] {
                  const int opdet = open_table("op/opdet.m"), st = open_table("st/stock.m");
                  const ophead_row h = header("N1");
                  ASSERT_EQ(opack_sizecol_build(opdet, st, h.order_number), 0) << dbi_errmsg();
                  sizecol_grid* g = opack_sizecol_grid();
                  EXPECT_EQ(g->state, 1);
                  // Copied into strings so that the names can still be tested after the drop,
                  // whatever it does to the grid's path buffers.
                  const std::string paths[] = {g->summary_path, g->member_path, g->size_path};
                  for (const std::string& p : paths) EXPECT_TRUE(exists(p.c_str())) << p;
                  // The acknowledgement's summary table name begins with "CA", while the notes'
                  // begins with "DA", which keeps the work tables of the two grids apart.
                  EXPECT_NE(paths[0].find("/CA"), std::string::npos) << paths[0];
                  EXPECT_TRUE(summaries(g).empty());
                  EXPECT_EQ(g->state, 2) << "the summary table ends at once";
                  for (const char* k : {"N1           1", "N1           2"}) EXPECT_EQ(opack_sizecol_member(k), 0) << k;
                  sizecol_grid_drop(g);
                  for (const std::string& p : paths) EXPECT_FALSE(exists(p.c_str())) << p;
              }).status,
              0);
}

// The code lengths are the company's: one opened anew with a family code
// of five gathers its own lines, and the test company its own again.
TEST_F(SizeGrids, ACompanyOpenedAnewSplitsItsCodesByItsOwnLengths) {
    // Builds and reads the grid of order G1 in the company named. The result is filled by
    // reference inside the callback and returned after the run has ended, with the work tables
    // already dropped.
    const auto gathered = [](const char* company) {
        std::vector<summary> got;
        in_process(
            [&] {
                const int opdet = open_table("op/opdet.m"), st = open_table("st/stock.m");
                EXPECT_EQ(opack_sizecol_build(opdet, st, "G1"), 0) << dbi_errmsg();
                got = summaries(opack_sizecol_grid());
                sizecol_grid_drop(opack_sizecol_grid());
            },
            "", company);
        return got;
    };
    // Written before the second company is opened, so this line belongs to t1. It has to survive
    // the changes below, as the last run reads it again.
    put_row("op/opdet.m", goods("G1", 1, "W1", "SHIRT1S  RED", 2, 10));
    std::vector<summary> first = gathered("t1");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].product, "SHIRT1");
    // From here on settings, cleared tables and new rows belong to t2.
    open_second_company("t2");
    // With five, "COAT1S  RED" splits into "COAT1", "S  " and "RED". If the six of t1 were still
    // in force the family would be "COAT1S", which has no stock record, and no summary line would
    // come.
    set_key("VXFAMCODE", "5");
    set_key("VXSIZCODE", "3");
    set_key("VXCOLCODE", "3");
    set_key("STQTYDEC", "0");
    for (const char* t : {"st/stock.m", "op/opdet.m", "op/opprdsiz.m", "op/opprdcol.m"}) clear_table(t);
    put_row("st/stock.m", stock("W1", "COAT1", "Coat"));
    put_row("op/opprdcol.m", code("RED", "0001", "Red"));
    put_row("op/opprdsiz.m", code("S", "0001", "Small"));
    put_row("op/opdet.m", goods("G1", 1, "W1", "COAT1S  RED", 2, 10));
    const std::vector<summary> second = gathered("t2");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].product, "COAT1");
    EXPECT_EQ(second[0].description, "Coat Red");
    // Going back checks the other direction: with the five of t2 still in force "SHIRT1S  RED"
    // would give the family "SHIRT", which is not in stock.
    first = gathered("t1");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].product, "SHIRT1");
}

TEST_F(SizeGrids, LinesGatherIntoOneSummaryLinePerWarehouseColourPriceAndRate) {
    struct Line {
        int number;
        const char* warehouse;
        const char* product;
        double qty, price, vat;
    } lines[] = {
        {1, "W1", "SHIRT1S  RED", 2, 10, 20},    // group A
        {2, "W1", "SHIRT1M  RED", 3, 10, 20},    // group A
        {3, "W1", "SHIRT1L  RED", 1, 10.004, 20},  // group A: equal to 2 decimals
        {4, "W1", "SHIRT1S  RED", 4, 12, 20},    // another price
        {5, "W1", "SHIRT1S  RED", 5, 10, 5},     // another VAT rate
        {6, "W2", "SHIRT1S  RED", 6, 10, 20},    // another warehouse
        {7, "W1", "PLAIN", 7, 10, 20},           // not a family product
        {8, "W1", "SHIRT1XL BLU", 1, 10, 20},    // unknown size and colour
    };
    for (const Line& l : lines) put_row("op/opdet.m", goods("G1", l.number, l.warehouse, l.product, l.qty, l.price, l.vat));
    put_row("op/opdet.m", goods("G2", 1, "W1", "SHIRT1S  RED", 9, 10));  // another order
    EXPECT_EQ(in_process([] {
                  const int opdet = open_table("op/opdet.m"), st = open_table("st/stock.m");
                  // Only the first ten characters, "G1" and eight blanks, are the order number;
                  // the text behind them must not disturb the build.
                  ASSERT_EQ(opack_sizecol_build(opdet, st, "G1        rest of the header"), 0) << dbi_errmsg();
                  sizecol_grid* g = opack_sizecol_grid();
                  const std::vector<summary> got = summaries(g);
                  // The lines come in key order, not in order of entry: BLU before RED, and rate
                  // 5.00 before 20.00 because its padding blank sorts before the 2. BLU has no
                  // colour record, so its description is the family's alone. Group A adds up to 2
                  // + 3 + 1 = 6 and 20 + 30 + 10.004 = 60.004.
                  struct Want {
                      const char* key;
                      const char* description;
                      double qty, value;
                  } want[] = {
                      {"W1SHIRT1BLU              10.00       20.00", "Shirt", 1, 10},
                      {"W1SHIRT1RED              10.00        5.00", "Shirt Red", 5, 50},
                      {"W1SHIRT1RED              10.00       20.00", "Shirt Red", 6, 60.004},
                      {"W1SHIRT1RED              12.00       20.00", "Shirt Red", 4, 48},
                      {"W2SHIRT1RED              10.00       20.00", "Shirt Red", 6, 60},
                  };
                  // Must stop the test on a difference, because the loop below indexes want by the
                  // size of got.
                  ASSERT_EQ(got.size(), std::size(want));
                  for (size_t i = 0; i < got.size(); ++i) {
                      EXPECT_EQ(got[i].key, want[i].key) << i;
                      EXPECT_EQ(got[i].product, "SHIRT1") << i;
                      EXPECT_EQ(got[i].description, want[i].description) << i;
                      EXPECT_DOUBLE_EQ(got[i].qty, want[i].qty) << i;
                      // Compared with a tolerance since 10.004 has no exact binary form and the
                      // value is a sum.
                      EXPECT_NEAR(got[i].value, want[i].value, 1e-9) << i;
                  }
                  for (int n = 1; n <= 8; ++n) {
                      char key[16];
                      std::snprintf(key, sizeof key, "%-10.10s%4d", "G1", n);
                      EXPECT_EQ(opack_sizecol_member(key), n == 7 ? 0 : -1) << n;
                  }
                  EXPECT_EQ(opack_sizecol_member("G2           1"), 0);
                  // Sizes in the order of their sequence; an unknown size first
                  // with stars; L and LL share the column of sequence 0003.
                  const auto sizes = sizes_of(g);
                  EXPECT_EQ(sizes.at("W1SHIRT1RED              10.00       20.00"),
                            (std::vector<std::string>{"Small=2", "Medium=3", "Large=1"}));
                  EXPECT_EQ(sizes.at("W1SHIRT1BLU              10.00       20.00"),
                            (std::vector<std::string>{"**********=1"}));
                  sizecol_grid_drop(g);
              }).status,
              0);
}

TEST_F(SizeGrids, NotesCountTheirOwnQuantityAndMayIgnoreThePrice) {
    // Ordered, allocated and despatched quantities differ on purpose, 5, 4 and 3 on this line, so
    // the expected size cell tells which of them was counted.
    put_row("op/opdet.m", goods("D1", 1, "W1", "SHIRT1S  RED", 5, 10, 20, 4, 3));
    put_row("op/opdet.m", goods("D1", 2, "W1", "SHIRT1L  RED", 5, 12, 20, 2, 1));
    put_row("op/opdet.m", goods("D1", 3, "W1", "SHIRT1LL RED", 5, 12, 20, 2, 1));
    put_row("op/opdet.m", goods("D1", 4, "W1", "PLAIN", 1, 12, 20, 1, 1));
    // A ship note counts despatched quantities, so Large is 1 + 1 = 2 from L and LL; a despatch
    // note counts allocated ones, 2 + 2 = 4. With "NO" the price is written as 0.00 in the key and
    // the groups at 10 and 12 become one.
    struct Case {
        int kind;
        const char* despval;
        std::map<std::string, std::vector<std::string>> sizes;
    } cases[] = {
        {3, nullptr,
         {{"W1SHIRT1RED              10.00       20.00", {"Small=3"}},
          {"W1SHIRT1RED              12.00       20.00", {"Large=2"}}}},
        {1, "YES",
         {{"W1SHIRT1RED              10.00       20.00", {"Small=4"}},
          {"W1SHIRT1RED              12.00       20.00", {"Large=4"}}}},
        {3, "NO", {{"W1SHIRT1RED               0.00       20.00", {"Small=3", "Large=2"}}}},
    };
    for (const Case& c : cases) {
        // Set before the run, because the grid settles whether the price is in its key when it is
        // started, which happens inside the build here.
        set_key("VXDESPVAL", c.despval);
        EXPECT_EQ(in_process([&c] {
                      const int opdet = open_table("op/opdet.m"), st = open_table("st/stock.m");
                      ASSERT_EQ(opdprint_sizecol_build(opdet, st, c.kind, "D1"), 0) << dbi_errmsg();
                      sizecol_grid* g = opdprint_sizecol_grid();
                      EXPECT_NE(std::string(g->summary_path).find("DA"), std::string::npos);
                      EXPECT_EQ(sizes_of(g), c.sizes);
                      const std::vector<summary> got = summaries(g);
                      // Also guards got.back() below, which needs at least one summary line.
                      ASSERT_EQ(got.size(), c.sizes.size());
                      // The engine's own membership test reads the member table.
                      for (int n = 1; n <= 4; ++n) {
                          char key[16];
                          std::snprintf(key, sizeof key, "%-10.10s%4d", "D1", n);
                          EXPECT_EQ(opdprint_grid_line(key), n != 4) << n;
                      }
                      char key[SIZECOL_KEY_LENGTH + 1];
                      ASSERT_TRUE(sizecol_grid_key_of_line(g, "D1           2", key));
                      EXPECT_EQ(std::string(rtrim(key)), got.back().key);
                      const std::string paths[] = {g->summary_path, g->member_path, g->size_path};
                      opdprint_sizecol_drop();
                      for (const std::string& p : paths) EXPECT_FALSE(exists(p.c_str())) << p;
                      EXPECT_FALSE(opdprint_grid_line("D1           1")) << "no member table after the note";
                  }).status,
                  0)
            << c.kind << " " << (c.despval ? c.despval : "-");
    }
}

// The print form of the grid rows: ten size columns of 7 characters.
const char* grid_form =
    "[]\n"
    "form grid_test page 4\n"
    "section head\n"
    "|== page {$page} ==\n"
    "section sizes lines 2\n"
    "|{colour_code} {colour_desc} {size[1]    }{size[2]}{size[3]}{size[4]}{size[5]}{size[6]}{size[7]}{size[8]}{size[9]}{size[10]}\n"
    "|                       {>size_qty[1]}{>size_qty[2]}{>size_qty[3]}{>size_qty[4]}{>size_qty[5]}{>size_qty[6]}{>size_qty[7]}{>size_qty[8]}{>size_qty[9]}{>size_qty[10]}\n";

// The words of each non-blank line of a printed text.
std::vector<std::vector<std::string>> words_by_line(const std::string& text) {
    // Splits at white space and leaves blank lines out, so a comparison covers the words and their
    // order but not their print positions.
    std::vector<std::vector<std::string>> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (!w.empty()) out.push_back(w);
    }
    return out;
}

// The context is the test's page counter. The page is turned first and the head printed after it,
// so the head leads the new page; sizecol_grid_print then prints the refused row again below it.
void page_head(void* pages) {
    ++*static_cast<int*>(pages);
    printpg();
    printtxt("head");
}

// Fourteen known sizes and one unknown make 15 headings, which ten columns break into rows of 10
// and 5. Equal warehouse, colour, price and VAT rate keep the lines in one summary line.
TEST_F(SizeGrids, FourteenSizesPrintInTwoRowsLedByTheColour) {
    // The fixture's sizes use sequences 0001 to 0003 and would share columns with the first three
    // sizes made here.
    clear_table("op/opprdsiz.m");
    for (int i = 1; i <= 14; ++i) {
        char c[8], seq[8], d[16];
        std::snprintf(c, sizeof c, "%02d", i);
        std::snprintf(seq, sizeof seq, "%04d", i);
        std::snprintf(d, sizeof d, "Sz%02d", i);
        put_row("op/opprdsiz.m", code(c, seq, d));
        char product[16];
        // Pads the two-digit code to the size length of 3: for i = 7 the product is "SHIRT107
        // RED". The quantity is i as well, so a quantity under the wrong heading is noticed.
        std::snprintf(product, sizeof product, "SHIRT1%-3.3sRED", c);
        put_row("op/opdet.m", goods("P1", i, "W1", product, i, 10));
    }
    put_row("op/opdet.m", goods("P1", 15, "W1", "SHIRT1?? RED", 100, 10));  // unknown size
    // With the run's page break the second row follows the new page head;
    // without one it still comes whole, on the runtime's new page.
    for (bool with_head : {true, false}) {
        const child_result r = in_process([with_head] {
            // Has to come before sizecol_grid_start, which takes the number of columns from this
            // form, and stay alive until the printing is done.
            const fixture_print_forms forms(grid_form);
            const int opdet = open_table("op/opdet.m"), st = open_table("st/stock.m");
            // The grid keeps a pointer to this configuration, so it is declared before the grid
            // and lives as long.
            vestra_code_config config{};
            sizecol_load_config(&config);
            sizecol_grid grid;
            sizecol_grid_start(&grid, &config, SIZECOL_ACKNOWLEDGEMENT, "grid_test");
            EXPECT_EQ(grid.columns, 10);
            ASSERT_EQ(sizecol_grid_build(&grid, opdet, st, "P1"), 0);
            opdet_row image{};
            char key[SIZECOL_KEY_LENGTH + 1];
            ASSERT_EQ(sizecol_grid_next(&grid, &image, key), 1);
            ASSERT_GE(spoolopn(11, "grid"), 0);
            useprint("grid_test");
            // Takes the first of the page's four lines, which the page arithmetic of this test
            // depends on.
            printtxt("head");
            int pages = 0;
            // The row printed again after the page break counts once, so the answer is 2 with and
            // without the callback.
            EXPECT_EQ(sizecol_grid_print(&grid, key, with_head ? page_head : nullptr, &pages), 2);
            // The head takes one line and the first grid row two, leaving one of four; the second
            // row needs two. Without a callback the counter stays 0 because page_head is not
            // called.
            EXPECT_EQ(pages, with_head ? 1 : 0) << "the second row did not fit on the first page";
            spoolcl();
            sizecol_grid_drop(&grid);
        });
        ASSERT_EQ(r.status, 0);
        std::vector<std::vector<std::string>> want = {
            {"==", "page", "1", "=="},
            {"RED", "Red", "**********", "Sz01", "Sz02", "Sz03", "Sz04", "Sz05", "Sz06", "Sz07", "Sz08", "Sz09"},
            {"100", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
            {"==", "page", "2", "=="},
            {"RED", "Red", "Sz10", "Sz11", "Sz12", "Sz13", "Sz14"},
            {"10", "11", "12", "13", "14"},
        };
        // Without page_head nothing prints the head section on the second page, so its line, at
        // index 3, is not expected.
        if (!with_head) want.erase(want.begin() + 3);
        const std::string text = newest_spool_text();
        EXPECT_EQ(words_by_line(text), want) << text;
    }
}

// The forms cover the four outcomes: 4 occurrences give 4 columns, 12 are cut to 10, a field
// without an occurrence gives 1, and a form name that is not found gives 10.
TEST_F(SizeGrids, ColumnsFollowTheSizeFieldOfTheForm) {
    struct Case {
        const char* form;
        int columns;
    } cases[] = {
        {"[]\nform cols_test\nsection sizes\n|{size[1]}{size[2]}{size[3]}{size[4]}\n", 4},
        {"[]\nform cols_test\nsection sizes\n|{size[1]}{size[2]}{size[3]}{size[4]}{size[5]}{size[6]}"
         "{size[7]}{size[8]}{size[9]}{size[10]}{size[11]}{size[12]}\n",
         10},
        {"[]\nform cols_test\nsection sizes\n|{size}\n", 1},
        {"[]\nform other_form\nsection sizes\n|{size[1]}\n", 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(in_process([&c] {
                      const fixture_print_forms forms(c.form);
                      vestra_code_config config{};
                      sizecol_load_config(&config);
                      sizecol_grid grid;
                      // Starting the grid is enough to settle the columns; no work table is made,
                      // so there is nothing to drop.
                      sizecol_grid_start(&grid, &config, SIZECOL_DESPATCH_NOTE, "cols_test");
                      EXPECT_EQ(grid.columns, c.columns);
                  }).status,
                  0)
            << c.form;
}

TEST_F(SizeGrids, NoteGridPrintsUnderItsLineAndWithoutStockHandle) {
    put_row("op/opdet.m", goods("S1", 1, "W1", "SHIRT1S  RED", 5, 10, 20, 4, 3));
    put_row("op/opdet.m", goods("S1", 2, "W1", "SHIRT1M  RED", 5, 10, 20, 2, 1));
    put_row("op/opdet.m", goods("S1", 3, "W1", "PLAIN", 1, 12, 20, 1, 1));
    const child_result r = in_process([] {
        const fixture_print_forms forms(grid_form);
        const int opdet = open_table("op/opdet.m");
        vestra_code_config config{};
        sizecol_load_config(&config);
        // Started here so that the build keeps the form "grid_test" instead of starting the grid
        // on the ship note's own form.
        sizecol_grid_start(opdprint_sizecol_grid(), &config, SIZECOL_SHIP_NOTE, "grid_test");
        ASSERT_EQ(opdprint_sizecol_build(opdet, -1, 3, "S1"), 0);
        opdet_row image{};
        ASSERT_EQ(sizecol_grid_next(opdprint_sizecol_grid(), &image, nullptr), 1);
        EXPECT_EQ(rtrim(field_text(image.description)), "Shirt Red") << "the family's own description";
        // A ship note adds up despatched quantities: 3 + 1 = 4.
        EXPECT_DOUBLE_EQ(image.despatched_qty, 4);
        ASSERT_GE(spoolopn(10, "grid"), 0);
        useprint("grid_test");
        opdet_row found{};
        EXPECT_EQ(opdprint_sizecol_summary(image.line_key, &found), -1) << "the group's first line";
        // Compares the whole row, since both ways of reading a summary line must give the same
        // stored image.
        EXPECT_EQ(std::memcmp(&found, &image, sizeof found), 0);
        for (const char* other : {"S1           2", "S1           3", "S2           1"})
            EXPECT_EQ(opdprint_sizecol_summary(other, &found), 0) << other;
        EXPECT_EQ(opdprint_sizecol_print("S1           3", nullptr, nullptr), 0) << "not in the grid";
        EXPECT_EQ(opdprint_sizecol_print(image.line_key, nullptr, nullptr), 1);
        spoolcl();
        opdprint_sizecol_drop();
    });
    ASSERT_EQ(r.status, 0);
    const std::vector<std::vector<std::string>> want = {{"RED", "Red", "Small", "Medium"}, {"3", "1"}};
    const std::string text = newest_spool_text();
    EXPECT_EQ(words_by_line(text), want) << text;
}

TEST_F(SizeGrids, WorkTablesThatCannotBeMadeLeaveEveryLineOrdinary) {
    put_row("op/opdet.m", goods("F1", 1, "W1", "SHIRT1S  RED", 5, 10));
    EXPECT_EQ(in_process([] {
                  const int opdet = open_table("op/opdet.m");
                  vestra_code_config config{};
                  sizecol_load_config(&config);
                  // Replaced after loading, and before the grid is started on this configuration,
                  // so that creating the first work table fails.
                  std::snprintf(config.work_directory, sizeof config.work_directory, "%s", "/proc/no-such-dir");
                  sizecol_grid_start(opdprint_sizecol_grid(), &config, SIZECOL_DESPATCH_NOTE, "");
                  EXPECT_LT(opdprint_sizecol_build(opdet, -1, 1, "F1"), 0);
                  EXPECT_FALSE(opdprint_grid_line("F1           1"));
                  EXPECT_EQ(opdprint_sizecol_grid()->state, 2);
                  // The failed build has left the state at 2, so no row is delivered and a null
                  // line can be passed.
                  EXPECT_EQ(sizecol_grid_next(opdprint_sizecol_grid(), nullptr, nullptr), 0);
                  opdprint_sizecol_drop();
              }).status,
              0);
}

// Family, size and colour take 16, 2 and 2 characters. The full keys would end in 20.00 and 20.05;
// the limit of 50 characters cuts both after "20.", so the two lines share one group with quantity
// 1 + 2 = 3.
TEST_F(SizeGrids, LongFamilyCodeCutsTheKeyInsideTheVatRate) {
    set_key("VXFAMCODE", "16");
    set_key("VXSIZCODE", "2");
    set_key("VXCOLCODE", "2");
    put_row("st/stock.m", stock("W1", "LONGFAMILYCODE16", "Long"));
    put_row("op/opprdcol.m", code("RD", "0001", "Red"));
    put_row("op/opdet.m", goods("L1", 1, "W1", "LONGFAMILYCODE16S RD", 1, 10, 20.00));
    put_row("op/opdet.m", goods("L1", 2, "W1", "LONGFAMILYCODE16S RD", 2, 10, 20.05));
    EXPECT_EQ(in_process([] {
                  const int opdet = open_table("op/opdet.m"), st = open_table("st/stock.m");
                  ASSERT_EQ(opack_sizecol_build(opdet, st, "L1"), 0);
                  const std::vector<summary> got = summaries(opack_sizecol_grid());
                  ASSERT_EQ(got.size(), 1u);
                  EXPECT_EQ(got[0].key, "W1LONGFAMILYCODE16RD               10.00       20.");
                  EXPECT_DOUBLE_EQ(got[0].qty, 3);
                  sizecol_grid_drop(opack_sizecol_grid());
              }).status,
              0);
}

// The work tables are made and dropped inside the caller's transaction. An abort undoes the drop
// as well, so the tables have to be dropped once more, by the next build or by the finish
// handlers.
TEST_F(SizeGrids, GridLivesInsideTheCallersTransaction) {
    put_row("op/opdet.m", goods("T1", 1, "W1", "SHIRT1S  RED", 5, 10, 20, 4, 3));
    put_row("op/opdet.m", goods("T2", 1, "W1", "SHIRT1M  RED", 5, 10, 20, 4, 3));
    // How the call ends, and what comes after an aborted one: the next
    // order's grid, or the end of the program.
    enum class after { commit, next_order, program_end };
    for (after a : {after::commit, after::next_order, after::program_end})
        EXPECT_EQ(in_process([a] {
                      const int opdet = open_table("op/opdet.m");
                      std::string paths[3];
                      {
                          dbi_transaction tx;
                          ASSERT_GE(tx.status(), 0);
                          // Note kind 4 is not 3, so this is built as a despatch note.
                          ASSERT_EQ(opdprint_sizecol_build(opdet, -1, 4, "T1"), 0) << dbi_errmsg();
                          EXPECT_TRUE(opdprint_grid_line("T1           1"));
                          EXPECT_EQ(summaries(opdprint_sizecol_grid()).size(), 1u);
                          sizecol_grid* g = opdprint_sizecol_grid();
                          // Noted while the grid is still built, for the check after the
                          // transaction has ended and another order may have been built.
                          paths[0] = g->summary_path, paths[1] = g->member_path, paths[2] = g->size_path;
                          opdprint_sizecol_drop();
                          // In the other two cases the transaction leaves its scope without a
                          // commit and is aborted.
                          if (a == after::commit) {
                              EXPECT_GE(tx.commit(), 0) << dbi_errmsg();
                          }
                      }
                      if (a == after::next_order) {
                          ASSERT_EQ(opdprint_sizecol_build(opdet, -1, 4, "T2"), 0);
                          EXPECT_TRUE(opdprint_grid_line("T2           1"));
                          opdprint_sizecol_drop();
                      }
                      // Runs what is registered for the end of a program, so the check below sees
                      // the state a finished program leaves behind.
                      if (a == after::program_end) run_finish_handlers();
                      for (const std::string& p : paths) EXPECT_FALSE(exists(p.c_str())) << p;
                  }).status,
                  0)
            << static_cast<int>(a);
}

}  // namespace
