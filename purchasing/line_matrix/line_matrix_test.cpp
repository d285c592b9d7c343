// The size and colour grid of purchase order lines on a temporary company:
// a family of 12 colours by 8 sizes paged, typed into under the script
// driver and turned into order lines; the enquiry's view of an order.
#include "purchasing/line_matrix/line_matrix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/screens/edition/edition_config.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/build_paths.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "purchasing/line_matrix/line_matrix_internal.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/edition.h"
#include "tables/nominal.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

std::string code_of(char letter, int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%c%c", letter, static_cast<char>('A' + n));
    return text;
}
std::string colour(int n) { return code_of('C', n); }  // CA, CB, ...
std::string size(int n) { return code_of('S', n); }    // SA, SB, ...

vestra_code_config edition(const char* program = "poord") {
    vestra_code_config config{};
    sizecol_load_config(&config);
    std::snprintf(config.program_name, sizeof config.program_name, "%s", program);
    return config;
}

template <class Row>
void put_code(const char* path, const std::string& code, int sequence, const std::string& description) {
    Row row{};
    field_set(row.code, code);
    char seq[8];
    std::snprintf(seq, sizeof seq, "%d", sequence);
    field_set(row.sequence, seq);
    field_set(row.description, description);
    put_row(path, row);
}

void put_stock(const std::string& product, const char* decimals = "0", double back_order = 0) {
    stock_row r = stock_test::widget_record(stock_test::item(product.c_str()).c_str(), 'N', decimals);
    field_set(r.unit_code, "EA");
    r.back_order_qty = back_order;
    put_row("st/stock.m", r);
}

stock_row stock_of(const std::string& product) {
    stock_row r{};
    const int h = dbi_open("st/stock.m", 0, 0, 0);
    char key[64];
    std::snprintf(key, sizeof key, "%s", stock_test::item(product.c_str()).c_str());
    EXPECT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &r, sizeof r), 0) << product;
    dbi_close(h, 0);
    return r;
}

pohead_row header(const char* number) {
    pohead_row h{};
    field_set(h.order_no, number);
    field_set(h.supplier_no, "SUPA");
    field_set(h.required_date, "20/03/24");
    h.exchange_rate = 1;
    return h;
}

void put_line(const char* number, int n, const std::string& product, double qty, char type = 'P') {
    podet_row l{};
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s%4d", number, n);
    std::memcpy(l.order_no, key, 14);
    l.line_type[0] = type;
    field_set(l.warehouse, "01");
    field_set(l.product, product);
    l.qty_ordered = l.tran_order_qty = qty;
    put_row("po/podet.m", l);
}

std::vector<podet_row> lines_of(const char* number) {
    std::vector<podet_row> out;
    const int h = dbi_open("po/podet.m", 0, 0, 0);
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s", number);
    dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    podet_row l{};
    const std::string order(key, 10);
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &l, sizeof l) >= 0 && std::strncmp(l.order_no, order.c_str(), 10) == 0)
        out.push_back(l);
    dbi_close(h, 0);
    return out;
}

std::string text(const char* field, size_t n) { return std::string(rtrim(std::string_view(field, n))); }

// Family FAM of 12 colours by 8 sizes; a product whose colour has no code
// row; family DEC of one product kept with 3 decimals.
class LineMatrix : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        set_key("VXFAMCODE", "3");
        set_key("VXSIZCODE", "2");
        set_key("VXCOLCODE", "2");
        set_key("STQTYDEC", "0");
        const vestra_code_config config = edition();
        for (int c = 0; c < 12; ++c)
            put_code<opprdcol_row>(config.colour_table_path, colour(c), c + 1, "Colour " + colour(c));
        for (int s = 0; s < 8; ++s) put_code<opprdsiz_row>(config.size_table_path, size(s), s + 1, "Size " + size(s));
        put_stock("FAM");
        for (int c = 0; c < 12; ++c)
            for (int s = 0; s < 8; ++s) put_stock("FAM" + size(s) + colour(c), "0", c == 0 && s == 2 ? 7 : 0);
        put_stock("FAMSAZZ");  // colour ZZ is not on file
        put_stock("DEC", "3");
        put_stock("DECSACA", "3");
    }
};

std::string seq(const char (&s)[5]) { return std::string(trim(std::string_view(s, std::strlen(s)))); }

// The window over 12 colours and 8 sizes: forward past the last page shows
// the first, back from the first stays, and a page shows only its rows.
TEST_F(LineMatrix, PagesTenColoursAndSixSizes) {
    const child_result r = in_process([] {
        setapp("po", "po_entry", 1);
        pomatrix_state s;
        ASSERT_EQ(pomatrix_begin(s, edition(), "01", "FAM", false), 0);
        std::snprintf(s.colour_start, sizeof s.colour_start, "C");
        std::snprintf(s.size_start, sizeof s.size_start, "S");
        pomatrix_show_page(s, 1, 1);
        EXPECT_EQ(seq(s.colour_seq[0]), "1");
        EXPECT_EQ(seq(s.colour_seq[9]), "10");
        EXPECT_EQ(seq(s.size_seq[5]), "6");
        EXPECT_EQ(s.input_cells, 60);
        pomatrix_show_page(s, 0, 1);  // F6: colours 11 and 12, the rest blank
        EXPECT_EQ(seq(s.colour_seq[0]), "11");
        EXPECT_EQ(seq(s.colour_seq[1]), "12");
        EXPECT_EQ(seq(s.colour_seq[2]), "");
        EXPECT_EQ(s.colour_last, 1);
        flushscr();
        EXPECT_EQ(s.input_cells, 12);
        pomatrix_show_page(s, 0, 1);  // F6 again: the first page
        EXPECT_EQ(seq(s.colour_seq[0]), "1");
        pomatrix_show_page(s, 0, 1);
        pomatrix_show_page(s, 0, -1);  // F7 from 11-12: 1-10
        EXPECT_EQ(seq(s.colour_seq[0]), "1");
        EXPECT_EQ(seq(s.colour_seq[9]), "10");
        pomatrix_show_page(s, 0, -1);  // F7 on the first page stays
        EXPECT_EQ(seq(s.colour_seq[0]), "1");
        pomatrix_show_page(s, 1, 0);  // F3: sizes 7 and 8
        EXPECT_EQ(seq(s.size_seq[0]), "7");
        EXPECT_EQ(seq(s.size_seq[1]), "8");
        EXPECT_EQ(seq(s.size_seq[2]), "");
        EXPECT_EQ(s.input_cells, 20);
        pomatrix_show_page(s, 1, 0);  // F3 again: sizes 1-6
        EXPECT_EQ(seq(s.size_seq[0]), "1");
        pomatrix_show_page(s, 1, 0);
        pomatrix_show_page(s, -1, 0);  // F2 from 7-8: 1-6
        EXPECT_EQ(seq(s.size_seq[0]), "1");
        EXPECT_EQ(seq(s.size_seq[5]), "6");
        pomatrix_show_page(s, -1, 0);  // F2 on the first page stays
        EXPECT_EQ(seq(s.size_seq[0]), "1");
        pomatrix_end(s);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The names of a page are on the form; the colour without a code row
    // shows nowhere.
    EXPECT_NE(r.transcript.find("Colour CL"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("ZZ"), std::string::npos);
}

// A family unknown or without products of a known size and colour is
// refused before the grid.
TEST_F(LineMatrix, FamilyWithoutProductsIsRefused) {
    const child_result r = in_process(
        [] {
            setapp("po", "po_entry", 1);
            const pohead_row h = header("000300");
            const int line = dbi_open("po/podet.m", 1, 0, 1);
            EXPECT_EQ(pomatrix_enter(h, edition(), line, "01", "XYZ"), -1);
            dbi_close(line, 0);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP matrix_no_items"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("No items in matrix"), std::string::npos) << r.transcript;
}

// Typed quantities are read at the family's own decimals; a bad text stops
// the page at its cell, with the cells before it stored.
TEST_F(LineMatrix, QuantitiesAreCheckedAtTheFamilysDecimals) {
    struct quantity_case {
        const char* family;
        const char* typed;
        bool refused;
        double stored;
    };
    const quantity_case cases[] = {
        {"FAM", "-1", true, 0},     {"FAM", "x", true, 0},      {"FAM", "2.5", true, 0},
        {"FAM", "4", false, 4},     {"DEC", "1.125", false, 1.125}, {"DEC", "1.1255", true, 0},
    };
    for (const auto& c : cases) {
        const child_result r = in_process(
            [&c] {
                setapp("po", "po_entry", 1);
                pomatrix_state s;
                ASSERT_EQ(pomatrix_begin(s, edition(), "01", c.family, false), 0);
                std::snprintf(s.colour_start, sizeof s.colour_start, "C");
                std::snprintf(s.size_start, sizeof s.size_start, "S");
                pomatrix_show_page(s, 1, 1);
                // A later cell: stored only when the first one passes.
                const int last = s.input_cells;
                std::snprintf(s.texts[0][0], sizeof s.texts[0][0], "%s", c.typed);
                if (last > 1) std::snprintf(s.texts[s.cell_row[last]][s.cell_col[last]], 12, "%s", "1");
                EXPECT_EQ(pomatrix_store_page(s), c.refused ? 0 : 1);
                EXPECT_DOUBLE_EQ(s.total, c.refused ? 0 : c.stored + (last > 1 ? 1 : 0));
                if (c.refused) {
                    EXPECT_EQ(s.resume_cell, 1);
                }
                pomatrix_end(s);
            },
            "ENTER\n");
        EXPECT_EQ(r.status, 0) << c.family << " " << c.typed << "\n" << r.transcript;
        const std::string popup = std::string("POPUP matrix_invalid_qty (\"") + c.typed + "\")";
        if (c.refused) {
            EXPECT_NE(r.transcript.find(popup), std::string::npos) << c.typed << "\n" << r.transcript;
        } else {
            EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << c.typed << "\n" << r.transcript;
        }
    }
}

// The whole grid under the script: -1 is refused and the page stays; F1
// after quantities on two pages, or F9 with a total of 0, write nothing.
TEST_F(LineMatrix, AbandonedOrEmptyGridWritesNothing) {
    const stock_row before = stock_of("FAMSACA");
    struct end_case {
        const char* script;
        int result;
    };
    const end_case cases[] = {
        // -1 in cell 1 and F6: refused, still the first page; F1.
        {"=-1\nF6\nENTER\n=5\nF6\n=3\nF1\n", -1},
        // 5 on page one, 3 on the colours 11-12, then F1.
        {"=5\nF6\n=3\nF1\n", -1},
        // F9 on an untouched grid.
        {"F9\n", 0},
    };
    for (const auto& c : cases) {
        const child_result r = in_process(
            [&c] {
                setapp("po", "po_entry", 1);
                const pohead_row h = header("000301");
                const int line = dbi_open("po/podet.m", 1, 0, 1);
                ASSERT_EQ(dbi_beginx(), 0);
                EXPECT_EQ(pomatrix_enter(h, edition(), line, "01", "FAM"), c.result);
                dbi_commitx();
                dbi_close(line, 0);
            },
            c.script);
        EXPECT_EQ(r.status, 0) << c.script << "\n" << r.transcript;
        EXPECT_TRUE(lines_of("000301").empty()) << c.script;
        EXPECT_DOUBLE_EQ(stock_of("FAMSACA").on_order_qty, before.on_order_qty);
        if (std::string(c.script).rfind("=-1", 0) == 0) {
            EXPECT_NE(r.transcript.find("POPUP matrix_invalid_qty (\"-1\")"), std::string::npos) << r.transcript;
            EXPECT_NE(r.transcript.find("Invalid Quantity -1"), std::string::npos) << r.transcript;
            // The page stays: the refused cell is read again with its text,
            // before any other colour is shown.
            const size_t again = r.transcript.find("READ matrix.quantities[1] = \"-1\"");
            EXPECT_NE(again, std::string::npos) << r.transcript;
            EXPECT_LT(again, r.transcript.find("Colour CK")) << r.transcript;
        }
    }
}

// The total follows the cells as the clerk leaves each one, at a
// terminal of 80 by 24: a quantity counts at once, a text that is no
// quantity counts nothing until it is corrected, and the cells of another
// page stay counted.
TEST_F(LineMatrix, TheTotalFollowsTheCellsAsTheyAreTyped) {
    const child_result r = in_process(
        [] {
            setapp("po", "po_entry", 1);
            const pohead_row h = header("000302");
            const int line = dbi_open("po/podet.m", 1, 0, 1);
            EXPECT_EQ(pomatrix_enter(h, edition(), line, "01", "FAM"), -1);
            dbi_close(line, 0);
        },
        "SIZE 80x24\n=2\nTAB\n=3\nTAB\n=x\nTAB\nUP\n=4\nTAB\nF6\n=1\nTAB\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    auto total = [](const char* q) {
        char text[16];
        std::snprintf(text, sizeof text, "%10s", q);
        return std::string("  total_qty = \"") + text + "\"\n";
    };
    size_t at = 0;
    // Before any function key: 2, then 5, still 5 with "x", 9 once it is 4.
    for (const char* q : {"2", "5", "9"}) {
        const size_t next = r.transcript.find(total(q), at);
        ASSERT_NE(next, std::string::npos) << q << "\n" << r.transcript.substr(at);
        at = next + 1;
    }
    EXPECT_LT(at, r.transcript.find("KEY F6")) << r.transcript;
    // On the next colours the first page's 9 stand, and the new cell adds.
    EXPECT_NE(r.transcript.find(total("10"), r.transcript.find("KEY F6")), std::string::npos) << r.transcript;
    EXPECT_TRUE(lines_of("000302").empty());
}

// An order whose last line is 7: 3 in the third size of the first colour
// and 5 in the first size of the second colour give lines 8 and 9 in colour
// then size order, each product's on-order raised, each line committed.
TEST_F(LineMatrix, CellsBecomeCommittedLinesAfterTheLastLine) {
    put_line("000125", 7, "OTHER", 1);
    put_line("000126", 1, "OTHER", 1);  // the next order's line is not the last
    const double c1 = stock_of("FAMSCCA").on_order_qty;
    const double c2 = stock_of("FAMSACB").on_order_qty;
    // Cells in row-major order: colour 1 sizes 1-6 are cells 1-6, colour 2
    // starts at cell 7. Cell 3 takes 3; cell 7 takes 5.
    const std::string script = "ENTER\nENTER\n=3\nENTER\nENTER\nENTER\nENTER\n=5\nF9\n";
    const child_result r = in_process(
        [] {
            setapp("po", "po_entry", 1);
            const pohead_row h = header("000125");
            const int line = dbi_open("po/podet.m", 1, 0, 1);
            ASSERT_EQ(dbi_beginx(), 0);
            EXPECT_EQ(pomatrix_enter(h, edition(), line, "01", "FAM"), 0);
            // Each line was committed on its own: dropping the caller's
            // transaction keeps them.
            dbi_abortx();
            dbi_close(line, 0);
        },
        script);
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::vector<podet_row> lines = lines_of("000125");
    std::string listed;
    for (const auto& l : lines) listed += std::string(l.order_no, 14) + "/" + text(l.product, sizeof l.product) + " ";
    ASSERT_EQ(lines.size(), 3u) << listed;
    EXPECT_EQ(std::string(lines[1].order_line_no, 4), "   8");
    EXPECT_EQ(text(lines[1].product, sizeof lines[1].product), "FAMSCCA");
    EXPECT_DOUBLE_EQ(lines[1].qty_ordered, 3);
    EXPECT_DOUBLE_EQ(lines[1].tran_order_qty, 3);
    EXPECT_DOUBLE_EQ(lines[1].orig_qty, 3);
    EXPECT_EQ(std::string(lines[2].order_line_no, 4), "   9");
    EXPECT_EQ(text(lines[2].product, sizeof lines[2].product), "FAMSACB");
    EXPECT_DOUBLE_EQ(lines[2].qty_ordered, 5);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(lines[i].line_type[0], 'P');
        EXPECT_EQ(lines[i].new_rec_this_run[0], 'Y');
        EXPECT_EQ(lines[i].log_inv_by_qty[0], 'Y');
        EXPECT_EQ(text(lines[i].unit_code, sizeof lines[i].unit_code), "EA");
        EXPECT_EQ(lines[i].unit_operand[0], '*');
        EXPECT_DOUBLE_EQ(lines[i].unit_factor, 1);
        EXPECT_EQ(text(lines[i].date_required, sizeof lines[i].date_required), "20/03/24");
    }
    EXPECT_DOUBLE_EQ(stock_of("FAMSCCA").on_order_qty, c1 + 3);
    EXPECT_DOUBLE_EQ(stock_of("FAMSACB").on_order_qty, c2 + 5);
    EXPECT_EQ(lines_of("000126").size(), 1u);
}

// A family kept with 3 decimals on a site of whole units: the line and
// the on-order quantity keep the typed 1.125.
TEST_F(LineMatrix, LineKeepsTheProductsDecimals) {
    const double before = stock_of("DECSACA").on_order_qty;
    const child_result r = in_process(
        [] {
            setapp("po", "po_entry", 1);
            const pohead_row h = header("000131");
            const int line = dbi_open("po/podet.m", 1, 0, 1);
            EXPECT_EQ(pomatrix_enter(h, edition(), line, "01", "DEC"), 0);
            dbi_close(line, 0);
        },
        "=1.125\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::vector<podet_row> lines = lines_of("000131");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    EXPECT_EQ(std::string(lines[0].order_line_no, 4), "   1");
    EXPECT_DOUBLE_EQ(lines[0].tran_order_qty, 1.125);
    EXPECT_DOUBLE_EQ(lines[0].qty_ordered, 1.125);
    EXPECT_DOUBLE_EQ(stock_of("DECSACA").on_order_qty, before + 1.125);
}

// The order's last possible line is taken: the grid says so and writes
// no line past it.
TEST_F(LineMatrix, NoLineNumberAfter9999) {
    put_line("000127", 9999, "OTHER", 1);
    const double before = stock_of("FAMSACA").on_order_qty;
    const child_result r = in_process(
        [] {
            setapp("po", "po_entry", 1);
            const pohead_row h = header("000127");
            const int line = dbi_open("po/podet.m", 1, 0, 1);
            ASSERT_EQ(dbi_beginx(), 0);
            EXPECT_EQ(pomatrix_enter(h, edition(), line, "01", "FAM"), 0);
            dbi_commitx();
            dbi_close(line, 0);
        },
        "=2\nF9\nENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("** NO LINES AVAILABLE ON ORDER **"), std::string::npos) << r.transcript;
    EXPECT_EQ(lines_of("000127").size(), 1u);
    EXPECT_DOUBLE_EQ(stock_of("FAMSACA").on_order_qty, before);
}

// With VX17773 the family, sizes and colours stand in the alpha code: the
// typed code finds the family's row, the grid holds the products of the
// warehouse whose alpha codes begin with its alpha family; an unknown code
// is refused with "prod_inval".
TEST_F(LineMatrix, FamilyByAlphaCode) {
    const auto with_alpha = [](const char* product, const char* alpha, const char* warehouse = "01") {
        char key[STOCK_KEY_LENGTH + 1];
        stock_key(key, warehouse, product);
        stock_row r = stock_test::widget_record(key, 'N', "0");
        field_set(r.alpha_code, alpha);
        put_row("st/stock.m", r);
    };
    with_alpha("ZZZ", "ALP");
    with_alpha("ZZZ001", "ALPSACA");
    with_alpha("ZZZ002", "ALPSBCA");
    with_alpha("ZZZ003", "ALPSCCA", "02");  // another warehouse
    with_alpha("ZZZ004", "ALPSAZZ");        // colour not on file
    set_key("VX17773", "YES");
    const child_result r = in_process(
        [] {
            setapp("po", "po_entry", 1);
            const vestra_code_config config = edition();
            ASSERT_NE(config.family_from_alpha, 0);
            pomatrix_state s;
            ASSERT_EQ(pomatrix_begin(s, config, "01", "ZZZ", false), 0);
            EXPECT_EQ(std::string(s.family), "ALP");
            std::snprintf(s.colour_start, sizeof s.colour_start, "C");
            std::snprintf(s.size_start, sizeof s.size_start, "S");
            pomatrix_show_page(s, 1, 1);
            EXPECT_EQ(s.input_cells, 2);
            EXPECT_EQ(seq(s.size_seq[1]), "2");
            EXPECT_EQ(seq(s.size_seq[2]), "");
            EXPECT_EQ(seq(s.colour_seq[1]), "");
            pomatrix_end(s);
            pomatrix_state unknown;
            EXPECT_EQ(pomatrix_begin(unknown, config, "01", "QQQ", false), -1);
        },
        "ENTER\n");
    set_key("VX17773", nullptr);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP prod_inval (\"QQQ\")"), std::string::npos) << r.transcript;
}

// A product row held by another user: each answer to "Product ... Locked"
// reads it again and nothing is written meanwhile; once free, the line is
// written.
TEST_F(LineMatrix, HeldProductIsWaitedForByThePopUp) {
    const double before = stock_of("FAMSACA").on_order_qty;
    const auto grid = [] {
        setapp("po", "po_entry", 1);
        const pohead_row h = header("000130");
        const int line = dbi_open("po/podet.m", 1, 0, 1);
        ASSERT_EQ(dbi_beginx(), 0);
        EXPECT_EQ(pomatrix_enter(h, edition(), line, "01", "FAM"), 0);
        dbi_commitx();
        dbi_close(line, 0);
    };
    // The clerk is left at the pop-up when the script ends: that ends his
    // program, so this run has a process of its own.
    child_result held;
    with_row_locked("st/stock.m", stock_test::item("FAMSACA").c_str(),
                    [&] { held = in_child(grid, "=2\nF9\nENTER\nENTER\n"); });
    size_t popups = 0;
    for (size_t at = held.transcript.find("POPUP matrix_product_locked (\"01FAMSACA\")"); at != std::string::npos;
         at = held.transcript.find("POPUP matrix_product_locked", at + 1))
        ++popups;
    EXPECT_GE(popups, 2u) << held.transcript;
    EXPECT_TRUE(lines_of("000130").empty());
    EXPECT_DOUBLE_EQ(stock_of("FAMSACA").on_order_qty, before);
    const child_result freed = in_process(grid, "=2\nF9\n");
    EXPECT_EQ(freed.status, 0) << freed.transcript;
    ASSERT_EQ(lines_of("000130").size(), 1u) << freed.transcript;
    EXPECT_DOUBLE_EQ(stock_of("FAMSACA").on_order_qty, before + 2);
}

// The enquiry's view: the first line of a product gives its cell, a second
// line of the same product is reported once, and nothing is written.
TEST_F(LineMatrix, ViewShowsTheOrderAndWritesNothing) {
    put_line("000128", 1, "FAMSACA", 4);
    put_line("000128", 2, "FAMSACA", 6);
    put_line("000128", 3, "FAMSBCA", 2);
    put_line("000128", 4, "FAMSBCA", 2, 'C');  // a comment line is not a product line
    const double before = stock_of("FAMSACA").on_order_qty;
    const child_result r = in_process(
        [] {
            setapp("po", "po_entry", 1);
            const pohead_row h = header("000128");
            const int line = dbi_open("po/podet.m", 0, 0, 0);
            EXPECT_EQ(pomatrix_enter(h, edition("poenq"), line, "01", "FAM"), 0);
            dbi_close(line, 0);
        },
        "ENTER\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    const size_t first = r.transcript.find("POPUP matrix_duplicates");
    ASSERT_NE(first, std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("POPUP matrix_duplicates", first + 1), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("quantities[1] = \"         4\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("quantities[11] = \"         2\""), std::string::npos) << r.transcript;
    EXPECT_EQ(lines_of("000128").size(), 4u);
    EXPECT_DOUBLE_EQ(stock_of("FAMSACA").on_order_qty, before);
}

// F8 shows each product's back orders over the cells until F9; the typed
// texts come back afterwards.
TEST_F(LineMatrix, BackOrdersOverTheCells) {
    const child_result r = in_process(
        [] {
            setapp("po", "po_entry", 1);
            const pohead_row h = header("000129");
            const int line = dbi_open("po/podet.m", 1, 0, 1);
            EXPECT_EQ(pomatrix_enter(h, edition(), line, "01", "FAM"), -1);
            dbi_close(line, 0);
        },
        "F8\nF9\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    // Colour 1, size 3: element 2 * 10 + 0 + 1.
    EXPECT_NE(r.transcript.find("quantities[21] = \"         7\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("F9 Continue"), std::string::npos) << r.transcript;
}

}  // namespace

// ---------------------------------------------------------------- in order entry

#include "purchasing/order_entry/po_entry_test_support.h"

namespace {

// A company of its own for vestrap: stock installed, supplier S001, order
// 000125 with line 7 on file, family FAM of two colours by two sizes.
struct matrix_company : poord_company {
    matrix_company() {
        set_key("ST_INSTAL", "YES");
        set_key("VXFAMCODE", "3");
        set_key("VXSIZCODE", "2");
        set_key("VXCOLCODE", "2");
        add_supplier("S001", "ACME", "1 Mill Lane");
        add_order("000125", "S001");
        add_line("000125", 7, 1, 5, "20/01/24", 0, "OTHER");
        vestra_code_config config{};
        sizecol_load_config(&config);
        for (int c = 0; c < 2; ++c) put_code<opprdcol_row>(config.colour_table_path, colour(c), c + 1, colour(c));
        for (int s = 0; s < 2; ++s) put_code<opprdsiz_row>(config.size_table_path, size(s), s + 1, size(s));
        add_stock("01", "FAM", "");
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 2; ++s) add_stock("01", ("FAM" + size(s) + colour(c)).c_str(), "");
        // The account the grid's lines are coded to.
        set_key("NLCODESTR", "4");
        const int n = dbi_open("nl/nlmast.m", 1, 0, 1);
        nlmast_row account{};
        field_set(account.nominal_code, "4000");
        account.direct_posting = 'Y';
        EXPECT_GE(dbi_write(n, &account, sizeof account, 0), 0);
        dbi_close(n, 0);
    }
    double on_order(const std::string& product) const {
        char path[128] = {};
        buildpath(path, "STFILESDD", "stock.m");
        const int h = dbi_open(path, 0, 0, 0);
        char key[64];
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", product.c_str());
        stock_row r{};
        const int status = dbi_read(h, DBI_EQUAL, key, 1, 0, &r, sizeof r);
        dbi_close(h, 0);
        return status >= 0 ? r.on_order_qty : -1;
    }
};

}  // namespace

// A family code typed on the line list opens the grid; cells 2 (colour 1,
// size 2) and 3 (colour 2, size 1) become lines 8 and 9 through the
// order's line save, each product's on-order raised, each asked its price
// and account first as a keyed line is.
TEST(LineMatrixEntry, FamilyCodeOnTheLineListBecomesLines) {
    matrix_company co;
    const poord_result r = co.run(
        "=000125\nF9\nF9\nF9\nF9\nF7\n=01\nENTER\n=FAM\nF9\nENTER\n=3\nENTER\n=5\nF9\nENTER\n=4000\nF9\nF9\nF1\nF9\nF1\n", "",
        "matrix", true);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("FORM matrix"), std::string::npos) << r.transcript;
    const std::vector<podet_row> lines = co.lines("000125");
    ASSERT_EQ(lines.size(), 3u) << r.transcript;
    EXPECT_EQ(std::string(lines[1].order_line_no, 4), "   8");
    EXPECT_EQ(row_text(lines[1].product), "FAMSBCA");
    EXPECT_DOUBLE_EQ(lines[1].qty_ordered, 3);
    EXPECT_EQ(std::string(lines[2].order_line_no, 4), "   9");
    EXPECT_EQ(row_text(lines[2].product), "FAMSACB");
    EXPECT_DOUBLE_EQ(lines[2].qty_ordered, 5);
    EXPECT_EQ(lines[2].new_rec_this_run[0], 'Y');
    EXPECT_DOUBLE_EQ(co.on_order("FAMSBCA"), 3);
    EXPECT_DOUBLE_EQ(co.on_order("FAMSACB"), 5);
    EXPECT_DOUBLE_EQ(co.on_order("FAMSACA"), 0);
    // Both lines are coded: the account typed for the first, offered to
    // the second.
    for (const char* line : {"   8", "   9"}) {
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "O%-10.10s%4.4s%8s000000", "000125", line, "");
        ponlcode_row coding{};
        ASSERT_TRUE(FileRead(PONL_FILE, 1, 'D', 1, key, 0, &coding, 0)) << line << r.transcript;
        EXPECT_EQ(row_text(coding.account), "4000") << line;
    }
}

// At the terminal: order 000125 taken, its header screens passed and
// family FAM typed on the line list; the grid on the screen.
static void grid_of_order_125(const terminal_pane& pane) {
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.type("000125");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F10 Print")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F4 Delivery address")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Analysis 1")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F1 Leave lines")) << pane.screen();
    pane.keys({"F7"});
    pane.type("01");
    pane.keys({"Enter"});
    pane.type("FAM");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F8 Back orders")) << pane.screen();
}

// The grid's quantities accepted (F9): each line is asked its price and
// account, the second offered the account of the first; the line list on
// the screen again.
static void grid_lines_priced(const terminal_pane& pane) {
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("FAMSBCA")) << pane.screen();
    ASSERT_TRUE(pane.wait_for("F9 Accept")) << pane.screen();
    pane.keys({"Enter"});
    pane.type("4000");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("FAMSACB")) << pane.screen();
    ASSERT_TRUE(pane.wait_for("F9 Accept")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F1 Leave lines")) << pane.screen();
}

// The same at a clerk's 80 by 24 terminal: once the grid is accepted the
// line list is on the screen again with the grid's lines, not the line
// details form the grid leaves open.
TEST(LineMatrixEntry, TheLineListIsBackOnTheScreenAfterTheGrid) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    matrix_company co;
    const auto dir = co.dir() / "pane";
    std::filesystem::create_directories(dir);
    terminal_pane pane(tmux, dir);
    ASSERT_TRUE(pane.start(co.environment(), {std::string(VESTRAP_BIN), "vstr_poord", "-"}));
    grid_of_order_125(pane);
    if (HasFatalFailure()) return;
    pane.keys({"Enter"});
    pane.type("3");
    pane.keys({"Enter"});
    pane.type("5");
    grid_lines_priced(pane);
    if (HasFatalFailure()) return;
    const std::string list = pane.screen();
    EXPECT_NE(list.find("FAMSBCA"), std::string::npos) << list;
    EXPECT_NE(list.find("OTHER"), std::string::npos) << list;
    EXPECT_NE(list.find("F1 Leave lines"), std::string::npos) << list;
    EXPECT_EQ(list.find("Long text"), std::string::npos) << list;
    // Without POMAXVAL the order of any value is held at the finish.
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("maximum order value")) << pane.screen();
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n");
    EXPECT_EQ(co.lines("000125").size(), 3u);
}

// Two clerks at grids at once: while the first sits on the grid of order
// 000125, a second enters the grid of order 000126 and saves its lines at
// once. The grid's work tables commit by themselves, and no program waits
// for its clerk with the work store or the company's writes held.
TEST(LineMatrixEntry, ASecondClerksGridSavesWhileTheFirstSitsOnItsGrid) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    matrix_company co;
    co.add_order("000126", "S001");
    const std::filesystem::path check = co.dir() / "idle_check.txt";
    std::vector<std::string> env = co.environment();
    env.push_back("VESTRA_IDLE_CHECK=" + check.string());
    const auto dir = co.dir() / "pane";
    std::filesystem::create_directories(dir);
    terminal_pane pane(tmux, dir);
    ASSERT_TRUE(pane.start(env, {std::string(VESTRAP_BIN), "vstr_poord", "-"}));
    grid_of_order_125(pane);
    if (HasFatalFailure()) return;
    pane.keys({"Enter"});
    pane.type("3");

    const std::filesystem::path script = co.dir() / "second_script.txt";
    const std::filesystem::path transcript = co.dir() / "second_transcript.txt";
    std::ofstream(script) << "=000126\nF9\nF9\nF9\nF9\nF7\n=01\nENTER\n=FAM\nF9\nENTER\n=4\nF9\nENTER\n=4000\nF9\n"
                             "F1\nF1\nF1\n";
    std::vector<std::string> second = env;
    second.push_back("VESTRA_SCRIPT=" + script.string());
    second.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    EXPECT_EQ(run_program_within({std::string(VESTRAP_BIN), "vstr_poord", "-"}, second,
                                 co.dir() / "second_stderr.txt", 10),
              0)
        << read_file(transcript) << read_file(co.dir() / "second_stderr.txt");
    const std::vector<podet_row> theirs = co.lines("000126");
    ASSERT_EQ(theirs.size(), 1u) << read_file(transcript);
    EXPECT_EQ(row_text(theirs[0].product), "FAMSBCA");
    EXPECT_DOUBLE_EQ(theirs[0].qty_ordered, 4);

    // The first clerk's grid goes on as it would alone.
    pane.keys({"Enter"});
    pane.type("5");
    grid_lines_priced(pane);
    if (HasFatalFailure()) return;
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("maximum order value")) << pane.screen();
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n");
    EXPECT_EQ(co.lines("000125").size(), 3u);
    EXPECT_DOUBLE_EQ(co.on_order("FAMSBCA"), 7);
    EXPECT_EQ(read_file(check), "") << "a clerk's wait held the company's writes or the work store";
}
