// The size and colour matrix on a temporary company: a family of colours
// by sizes loaded, paged, typed into and turned into order lines. Each
// case runs in a child process under a script of its own.
#include "sales/matrix/matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_totals/order_totals.h"
#include "common/orders/order_values/order_values.h"
#include "common/screens/edition/edition_config.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/order_line_test_support.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/build_paths.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/screen_state.h"
#include "platform/screen/test_programs.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include <tuple>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include "sales/matrix/matrix_state.h"
#include "sales/matrix/matrix_test_support.h"
#include "tables/edition.h"
#include "tables/prices.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;
using order_line_test::order_line_blocks;
using namespace matrix_test;

TempCompanyEnvironment* const company = temp_company();

constexpr int ORDER = OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER;
constexpr int STANDARD = OPMODE_ORDER_ENTRY | OPMODE_STANDARD;
constexpr int QUOTATION = OPMODE_ORDER_ENTRY | OPMODE_QUOTATION;
constexpr int INVOICE = OPMODE_DIRECT | OPMODE_INVOICE;
constexpr int CREDIT = OPMODE_DIRECT | OPMODE_CREDIT;

std::string code_of(char letter, int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%c%c", letter, static_cast<char>('A' + n));
    return text;
}

std::string colour(int n) { return code_of('C', n); }  // CA, CB, ...
std::string size(int n) { return code_of('S', n); }    // SA, SB, ...

vestra_code_config edition() {
    vestra_code_config config{};
    sizecol_load_config(&config);
    return config;
}

template <class Row>
void put_code(const char* path, const std::string& code, int sequence, const std::string& description) {
    Row row{};
    field_set(row.code, code);
    char seq[8];
    std::snprintf(seq, sizeof seq, "%04d", sequence);
    field_set(row.sequence, seq);
    field_set(row.description, description);
    put_row(path, row);
}

void put_stock(const std::string& product, double physical, const char* decimals = "0", double allocated = 0) {
    stock_row r = stock_test::widget_record(stock_test::item(product.c_str()).c_str(), 'N', decimals);
    r.units = physical;
    r.allocated_qty = allocated;
    field_set(r.unit_code, "EA");
    r.price = 5;
    put_row("st/stock.m", r);
}

// Family FAM of 12 colours by 8 sizes, each member with 4 free; family
// DEC of one member kept with 3 decimals.
class Matrix : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        set_key("VXFAMCODE", "3");
        set_key("VXSIZCODE", "2");
        set_key("VXCOLCODE", "2");
        const vestra_code_config config = edition();
        for (int c = 0; c < 12; ++c)
            put_code<opprdcol_row>(config.colour_table_path, colour(c), c + 1, "Colour " + colour(c));
        for (int s = 0; s < 8; ++s) put_code<opprdsiz_row>(config.size_table_path, size(s), s + 1, "Size " + size(s));
        put_stock("FAM", 0);
        for (int c = 0; c < 12; ++c)
            for (int s = 0; s < 8; ++s) put_stock("FAM" + size(s) + colour(c), 4);
        // A longer code of the same size and colour, and a colour not on file.
        put_stock("FAMSACAX", 50);
        put_stock("FAMSAZZ", 50);
        put_stock("DEC", 0, "3");
        put_stock("DECSACA", 9, "3");
    }
};

std::string seq(const char (&s)[5]) { return std::string(field_text(s)); }

TEST_F(Matrix, PagesColoursByTenAndSizesBySixAndWraps) {
    const child_result r = in_process([] {
        family_pass p("M1", ORDER, "FAM");
        const vestra_code_config config = edition();
        ASSERT_EQ(matrix_begin(p.context, p.work, p.product, config), 0);
        matrix_state& s = matrix_now();
        // One cell per size and colour: the longer code and the colour
        // without a code row add none.
        EXPECT_EQ(s.cells.count, 96);
        opmatrix_show_window(1, 1);
        EXPECT_EQ(seq(s.vert_seq[0]), "0001");
        EXPECT_EQ(seq(s.vert_seq[9]), "0010");
        EXPECT_EQ(seq(s.horiz_seq[5]), "0006");
        opmatrix_show_window(0, 1);  // F6: colours 11 and 12, then blank rows
        EXPECT_EQ(seq(s.vert_seq[0]), "0011");
        EXPECT_EQ(seq(s.vert_seq[1]), "0012");
        EXPECT_EQ(seq(s.vert_seq[2]), "");
        EXPECT_EQ(s.vert_shown, 2);
        opmatrix_show_window(0, 1);  // F6 again wraps
        EXPECT_EQ(seq(s.vert_seq[0]), "0001");
        opmatrix_show_window(0, -1);  // F7 on the first window stays
        EXPECT_EQ(seq(s.vert_seq[0]), "0001");
        EXPECT_EQ(seq(s.vert_seq[9]), "0010");
        opmatrix_show_window(1, 0);  // F3: sizes 7 and 8
        EXPECT_EQ(seq(s.horiz_seq[0]), "0007");
        EXPECT_EQ(seq(s.horiz_seq[1]), "0008");
        EXPECT_EQ(seq(s.horiz_seq[2]), "");
        opmatrix_show_window(-1, 0);  // F2 back to sizes 1 to 6
        EXPECT_EQ(seq(s.horiz_seq[0]), "0001");
        opmatrix_show_window(1, 0);
        opmatrix_show_window(1, 0);  // F3 after the last sizes wraps
        EXPECT_EQ(seq(s.horiz_seq[0]), "0001");
        // Every cell of the window takes input in an order.
        EXPECT_EQ(s.input_fields, 60);
        matrix_end();
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(Matrix, ReadsEachCellWithTheUnitsDecimals) {
    struct {
        const char* family;
        int mode;
        const char* text;
        const char* message;  // null: accepted
        double stored;
    } cases[] = {
        {"FAM", ORDER, "3", nullptr, 3},
        {"FAM", ORDER, "-1", "invalid_matrix_qty", 0},
        {"FAM", ORDER, "x", "invalid_matrix_qty", 0},
        {"FAM", ORDER, "2.5", "invalid_matrix_qty", 0},
        {"DEC", ORDER, "2.125", nullptr, 2.125},
        {"DEC", ORDER, "2.1255", "invalid_matrix_qty", 0},
        {"FAM", INVOICE, "10", "matrix_qty_unavail", 0},
        {"FAM", INVOICE, "4", nullptr, 4},
    };
    for (const auto& c : cases) {
        const child_result r = in_process(
            [&c] {
                family_pass p("M2", c.mode, c.family);
                ASSERT_EQ(matrix_begin(p.context, p.work, p.product, edition()), 0);
                matrix_state& s = matrix_now();
                opmatrix_show_window(1, 1);
                std::snprintf(s.texts[0][0], sizeof s.texts[0][0], "%s", c.text);
                // A cell after the bad one keeps nothing of the pass.
                std::snprintf(s.texts[0][1], sizeof s.texts[0][1], "%s", "1");
                const int valid = opmatrix_validate_window(p.context, p.work, p.product);
                EXPECT_EQ(valid, c.message ? 0 : -1);
                matrix_cell cell{};
                ASSERT_TRUE(matrix_find_cell(s.vert_seq[0], s.horiz_seq[0], &cell));
                EXPECT_DOUBLE_EQ(+(cell.quantity), c.stored);
                EXPECT_DOUBLE_EQ(s.total, c.message ? 0 : c.stored + (s.horiz_seq[1][0] ? 1 : 0));
                if (c.message) { EXPECT_EQ(s.resume_field, 1); }
                matrix_end();
            },
            "ENTER\n");
        EXPECT_EQ(r.status, 0) << c.family << " " << c.text << "\n" << r.transcript;
        if (c.message)
            EXPECT_NE(r.transcript.find(std::string("POPUP ") + c.message + " (\"" + c.text + "\""), std::string::npos)
                << c.text << "\n" << r.transcript;
        else
            EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << c.text << "\n" << r.transcript;
    }
}

TEST_F(Matrix, AnInvoiceOffersOnlyCellsWithFreeStock) {
    put_stock("FAMSBCA", 0);
    const child_result r = in_process([] {
        family_pass p("M3", INVOICE, "FAM");
        ASSERT_EQ(matrix_begin(p.context, p.work, p.product, edition()), 0);
        matrix_state& s = matrix_now();
        opmatrix_show_window(1, 1);
        EXPECT_EQ(s.input_fields, 59);
        // The first input field is the cell at colour 1, size 1; the second
        // skips size 2, which has nothing free.
        EXPECT_EQ(s.field_horiz[2], 2);
        matrix_end();
    });
    put_stock("FAMSBCA", 4);
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// A size and colour that is made shows its free stock, none as 0 (as the
// family enquiry shows it); a size and colour that is not made stays blank.
TEST_F(Matrix, NoFreeStockShowsAsNoughtAndACellNotMadeStaysBlank) {
    put_stock("GRD", 0);
    put_stock("GRDSACA", 0);
    put_stock("GRDSBCA", 3);
    put_stock("GRDSCCB", 5);
    const child_result r = in_process([] {
        family_pass p("M9", ORDER, "GRD");
        ASSERT_EQ(matrix_begin(p.context, p.work, p.product, edition()), 0);
        opmatrix_show_window(1, 1);
        // Element h * 10 + v + 1 of size h and colour v.
        const struct {
            int element;
            const char* shown;
        } cells[] = {{1, "0"}, {11, "3"}, {22, "5"}, {21, ""}, {2, ""}, {12, ""}};
        open_form* form = find_open_form("matrix");
        ASSERT_NE(form, nullptr);
        const int field = form->def->find("free_qty");
        ASSERT_GE(field, 0);
        for (const auto& c : cells)
            EXPECT_EQ(trim(form->values[field][c.element].text), c.shown) << c.element;
        matrix_end();
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
}

int lines_of(const char* order) {
    int n = 0;
    opdet_row row{};
    opdet_x x{};
    for (int after = 0; opdet_next(-1, order, after, row, x); after = opdet_line_number(row)) ++n;
    return n;
}

TEST_F(Matrix, RefusesARowThatHoldsALineAndLeavingWritesNothing) {
    const child_result r = in_process(
        [] {
            family_pass p("M4", ORDER, "FAM");
            p.work.read_row = -1;
            EXPECT_EQ(opmatrix_enter(p.context, p.work, p.product, edition()), -1);
            p.work.read_row = 0;
            // Typed, then F1: nothing is written.
            EXPECT_EQ(opmatrix_enter(p.context, p.work, p.product, edition()), -1);
            // F9 with nothing typed: accepted, nothing written.
            EXPECT_EQ(opmatrix_enter(p.context, p.work, p.product, edition()), 0);
        },
        "ENTER\n=5\nF1\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP matrix_not_allowed"), std::string::npos) << r.transcript;
    EXPECT_EQ(lines_of("M4"), 0);
}

// The total follows the cells as the clerk leaves each one: a quantity
// counts at once, a text that is no quantity counts nothing until it is
// corrected, and the cells of another window stay counted.
TEST_F(Matrix, TheTotalFollowsTheCellsAsTheyAreTyped) {
    const child_result r = in_process(
        [] {
            family_pass p("M9", ORDER, "FAM");
            EXPECT_EQ(opmatrix_enter(p.context, p.work, p.product, edition()), -1);
        },
        "=2\nTAB\n=3\nTAB\n=x\nTAB\nUP\n=4\nTAB\nF6\n=1\nTAB\nF1\n");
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
    // On the next colours the first window's 9 stand, and the new cell adds.
    EXPECT_NE(r.transcript.find(total("10"), r.transcript.find("KEY F6")), std::string::npos) << r.transcript;
    EXPECT_EQ(lines_of("M9"), 0);
}

// The family's description stands whole in the left column, over two
// rows of its width: broken at a blank where the words fit, else at the
// width.
TEST_F(Matrix, TheFamilyDescriptionIsShownWhole) {
    struct desc_case {
        const char* description;
        const char* first;
        const char* second;
    };
    const desc_case cases[] = {{"Summer dress", "Summer", "dress"},
                               {"Dress", "Dress", ""},
                               {"Knitted jumper, wool", "Knitted jum", "per, wool"},
                               {"Twentycharacterslong", "Twentychara", "cterslong"}};
    const auto describe = [](const char* description) {
        stock_row r = stock_test::widget_record(stock_test::item("FAM").c_str(), 'N', "0");
        field_set(r.unit_code, "EA");
        r.price = 5;
        field_set(r.description, description);
        put_row("st/stock.m", r);
    };
    for (const desc_case& c : cases) {
        describe(c.description);
        const child_result r = in_process(
            [] {
                family_pass p("M10", ORDER, "FAM");
                EXPECT_EQ(opmatrix_enter(p.context, p.work, p.product, edition()), -1);
            },
            "F1\n");
        ASSERT_EQ(r.status, 0) << r.transcript;
        // A blank row is not in the transcript.
        EXPECT_NE(r.transcript.find("  family_desc[1] = \"" + std::string(c.first) + "\"\n"), std::string::npos)
            << c.description << "\n" << r.transcript;
        const size_t second = r.transcript.find("  family_desc[2] = \"" + std::string(c.second) + "\"\n");
        if (*c.second)
            EXPECT_NE(second, std::string::npos) << c.description << "\n" << r.transcript;
        else
            EXPECT_EQ(r.transcript.find("  family_desc[2]"), std::string::npos) << c.description << "\n" << r.transcript;
    }
    describe("Widget");
}

TEST_F(Matrix, AFormulaThatDoesNotParseEndsTheProgram) {
    set_key("STCALCFQTY", "P*A");
    const child_result r = in_child([] {
        family_pass p("M5", ORDER, "FAM");
        matrix_begin(p.context, p.work, p.product, edition());
        ADD_FAILURE() << "the program went on";
    });
    set_key("STCALCFQTY", nullptr);
    EXPECT_NE(r.status, 0);
}

TEST_F(Matrix, FreeQuantityFollowsTheFormula) {
    const child_result r = in_process([] {
        family_pass p("M6", ORDER, "FAM");
        ASSERT_EQ(matrix_begin(p.context, p.work, p.product, edition()), 0);
        stock_row row{};
        row.units = 10;
        row.allocated_qty = 3;
        row.uninspected = 2;
        EXPECT_DOUBLE_EQ(opmatrix_free_qty(row), 7);
        row.traceability[0] = 'F';
        EXPECT_DOUBLE_EQ(opmatrix_free_qty(row), 5);
        row.allocated_qty = 30;
        EXPECT_DOUBLE_EQ(opmatrix_free_qty(row), 0);
        matrix_end();
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// Types quantities into cells (colour index, size index, quantity) of
// the first window and creates the lines in one transaction.
int create(creating_pass& p, std::initializer_list<std::tuple<int, int, const char*>> cells) {
    if (matrix_begin(p.context, p.work, p.product, edition()) != 0) return -1;
    matrix_state& s = matrix_now();
    opmatrix_show_window(1, 1);
    for (const auto& [c, z, text] : cells) std::snprintf(s.texts[c][z], sizeof s.texts[c][z], "%s", text);
    EXPECT_EQ(opmatrix_validate_window(p.context, p.work, p.product), -1);
    dbi_beginx();
    opmatrix_create_lines(p.context, p.work, p.product);
    dbi_commitx();
    matrix_end();
    return 0;
}

std::vector<opdet_row> lines_on_file(const char* order) {
    std::vector<opdet_row> out;
    opdet_row row{};
    opdet_x x{};
    for (int after = 0; opdet_next(-1, order, after, row, x); after = opdet_line_number(row)) out.push_back(row);
    return out;
}

TEST_F(Matrix, ACellBecomesALineAllocatedAsFarAsStockIsFree) {
    const struct {
        const char* order;
        int mode;
        char status;
        const char* no_allocation;  // VXOPALLOC
        double allocated;
        const char* state;
        int back_orders;
        double stock_allocated;  // of the member's stock record afterwards
    } cases[] = {
        {"N1", ORDER, '5', nullptr, 4, "B", 1, 4},
        {"N2", ORDER, '5', "NO", 0, "B", 1, 0},
        {"N3", STANDARD, '5', nullptr, 0, "", 0, 0},
        {"N4", QUOTATION, '5', nullptr, 0, "", 0, 0},
        {"N5", ORDER, '1', nullptr, 0, "", 0, 0},
        // A credit note takes the whole quantity back, whatever is free.
        {"N8", CREDIT, '5', nullptr, 10, "D", 0, 0},
    };
    for (const auto& c : cases) {
        put_stock("FAMSACA", 4);
        set_key("VXOPALLOC", c.no_allocation);
        const child_result r = in_process(
            [&c] {
                creating_pass p(c.order, c.mode, c.status);
                ASSERT_EQ(create(p, {{0, 0, "10"}}), 0);
                EXPECT_EQ(p.back_orders, c.back_orders);
            },
            enters(40));
        set_key("VXOPALLOC", nullptr);
        ASSERT_EQ(r.status, 0) << c.order << "\n" << r.transcript;
        const std::vector<opdet_row> lines = lines_on_file(c.order);
        ASSERT_EQ(lines.size(), 1u) << c.order << "\n" << r.transcript;
        const opdet_row& l = lines[0];
        EXPECT_EQ(std::string(rtrim(field_text(l.product))), "FAMSACA") << c.order;
        EXPECT_DOUBLE_EQ(double(l.ordered_qty), 10) << c.order;
        EXPECT_DOUBLE_EQ(double(l.allocated_qty), c.allocated) << c.order;
        EXPECT_EQ(std::string(rtrim(field_text(l.line_state))), c.state) << c.order;
        EXPECT_DOUBLE_EQ(double(l.despatched_qty), c.mode == CREDIT ? 10 : 0) << c.order;
        EXPECT_DOUBLE_EQ(stock_test::stored("FAMSACA").allocated_qty, c.stock_allocated) << c.order;
        // The line is priced as the member sells: ten at 5.00.
        EXPECT_DOUBLE_EQ(double(l.net_price), 5) << c.order;
        EXPECT_DOUBLE_EQ(std::fabs(double(l.net_value)), 50) << c.order;
    }
}

TEST_F(Matrix, CellsBecomeLinesInCellOrderAndAPassedOverCellLeavesNoLine) {
    put_stock("FAMSACA", 4);
    put_stock("FAMSBCA", 4);
    put_stock("FAMSACB", 4);
    // Each line is stored before the next cell tells what it cannot take:
    // no wait of the clerk's holds the company's writes.
    child_result r;
    const std::string held = waits_with_writes_held([&] {
        r = in_process(
            [] {
                creating_pass p("N6", INVOICE, '5');
                ASSERT_EQ(matrix_begin(p.context, p.work, p.product, edition()), 0);
                matrix_state& s = matrix_now();
                opmatrix_show_window(1, 1);
                std::snprintf(s.texts[0][0], sizeof s.texts[0][0], "2");
                std::snprintf(s.texts[0][1], sizeof s.texts[0][1], "3");
                std::snprintf(s.texts[1][0], sizeof s.texts[1][0], "1");
                EXPECT_EQ(opmatrix_validate_window(p.context, p.work, p.product), -1);
                // Another user takes the middle cell's stock before the lines
                // are made.
                put_stock("FAMSBCA", 1);
                dbi_beginx();
                opmatrix_create_lines(p.context, p.work, p.product);
                dbi_commitx();
                matrix_end();
            },
            enters(40));
    });
    put_stock("FAMSBCA", 4);
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(held, "") << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP matrix_qty_unavail"), std::string::npos) << r.transcript;
    const std::vector<opdet_row> lines = lines_on_file("N6");
    ASSERT_EQ(lines.size(), 2u) << r.transcript;
    EXPECT_EQ(std::string(rtrim(field_text(lines[0].product))), "FAMSACA");
    EXPECT_EQ(std::string(rtrim(field_text(lines[1].product))), "FAMSACB");
    EXPECT_EQ(opdet_line_number(lines[1]), opdet_line_number(lines[0]) + 1);
    // No stock row of the family is left locked.
    const child_result other = in_process([] {
        const int h = FileOpen(STOCK_FILE, 2);
        for (const char* product : {"FAMSACA", "FAMSBCA", "FAMSACB"}) {
            char key[64];
            std::snprintf(key, sizeof key, "%s", stock_test::item(product).c_str());
            stock_row row{};
            EXPECT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &row, sizeof row), 0) << product;
        }
    });
    EXPECT_EQ(other.status, 0);
}

TEST_F(Matrix, AClerkPagesTypesLooksAtFreeStockAndCreatesTheLines) {
    for (const char* product : {"FAMSACA", "FAMSBCA", "FAMSACK"}) put_stock(product, 4);
    const child_result r = in_process(
        [] {
            creating_pass p("N7", ORDER, '5');
            EXPECT_EQ(opmatrix_enter(p.context, p.work, p.product, edition()), 0);
            // The row of the line screen is empty again for the next line.
            EXPECT_EQ(std::string(rtrim(field_text(p.work.line.product))), "");
        },
        // Colour 1: 2 of size 1, 3 of size 2; F6 to colours 11 and 12: 1 of
        // colour 11, size 1; F8 shows the free stock until F9; F9 makes the
        // lines.
        "=2\nTAB\n=3\nF6\n=1\nF8\nF9\nF9\n" + enters(20));
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("F6 Next colours"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("vert_names[1] = \"Colour CK\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("F9 Continue"), std::string::npos) << r.transcript;
    const std::vector<opdet_row> lines = lines_on_file("N7");
    ASSERT_EQ(lines.size(), 3u) << r.transcript;
    const struct {
        const char* product;
        double qty;
    } expected[] = {{"FAMSACA", 2}, {"FAMSBCA", 3}, {"FAMSACK", 1}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(std::string(rtrim(field_text(lines[i].product))), expected[i].product) << i;
        EXPECT_DOUBLE_EQ(+(lines[i].ordered_qty), expected[i].qty) << i;
        EXPECT_DOUBLE_EQ(+(lines[i].allocated_qty), expected[i].qty) << i;
    }
}

TEST_F(Matrix, AnInvoiceLineTakesNoMoreThanIsPhysicallyFree) {
    // Free by the site's formula is the physical stock alone; what the line
    // may take is physical less allocated.
    set_key("STCALCFQTY", "P");
    put_stock("FAMSACA", 4, "0", 3);  // 1 left
    put_stock("FAMSBCA", 4, "0", 4);  // none left
    child_result r;
    const std::string held = waits_with_writes_held([&] {
        r = in_process(
            [] {
                creating_pass p("N10", INVOICE, '5');
                ASSERT_EQ(create(p, {{0, 0, "3"}, {0, 1, "2"}}), 0);
            },
            enters(10));
    });
    EXPECT_EQ(held, "") << "the second cell's refusal was told with the first line's writes held";
    set_key("STCALCFQTY", nullptr);
    put_stock("FAMSACA", 4);
    put_stock("FAMSBCA", 4);
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP req_qty_reduced"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP no_stock (\"01\", \"FAMSBCA\")"), std::string::npos) << r.transcript;
    const std::vector<opdet_row> lines = lines_on_file("N10");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    EXPECT_EQ(std::string(rtrim(field_text(lines[0].product))), "FAMSACA");
    EXPECT_DOUBLE_EQ(double(lines[0].ordered_qty), 1);
    EXPECT_DOUBLE_EQ(double(lines[0].despatched_qty), 1);
    EXPECT_EQ(std::string(field_text(lines[0].line_state)), "D");
}

TEST_F(Matrix, AMemberHeldByAnotherUserIsAskedForAgainAtTheClerksPace) {
    put_stock("FAMSACA", 4);
    child_result r;
    with_row_locked("st/stock.m", stock_test::item("FAMSACA").c_str(), [&r] {
        r = in_child(
            [] {
                creating_pass p("N9", ORDER, '5');
                create(p, {{0, 0, "1"}});
                ADD_FAILURE() << "the lines were made past a held row";
            },
            "ENTER\nENTER\n");
    });
    // Each try shows the pop-up with the key and waits for the clerk; the
    // script ends while the third one waits.
    size_t popups = 0;
    for (size_t at = r.transcript.find("POPUP record_locked (\"01FAMSACA"); at != std::string::npos;
         at = r.transcript.find("POPUP record_locked (\"01FAMSACA", at + 1))
        ++popups;
    EXPECT_EQ(popups, 3u) << r.transcript;
    EXPECT_NE(r.transcript.find("SCRIPT ENDED while waiting for POPUP record_locked"), std::string::npos)
        << r.transcript;
    EXPECT_TRUE(lines_on_file("N9").empty());
}

TEST_F(Matrix, AFamilyByAlphaCodeTakesItsMembersFromTheirAlphaCodes) {
    const auto with_alpha = [](const char* product, const char* alpha, const char* warehouse = "01") {
        stock_row r = stock_test::widget_record(stock_test::item(product).c_str(), 'N', "0");
        std::memcpy(r.warehouse, warehouse, 2);
        field_set(r.alpha_code, alpha);
        r.units = 7;
        put_row("st/stock.m", r);
    };
    with_alpha("DRESS", "ALF");
    with_alpha("DRESS-RED-S", "ALFSACA");
    with_alpha("DRESS-RED-M", "ALFSBCA");
    with_alpha("DRESS-BLUE", "ALFSACB", "02");  // another warehouse
    with_alpha("ALF", "ALFSACC");               // no longer than a family
    set_key("VX17773", "YES");
    const child_result r = in_process([] {
        family_pass p("M8", ORDER, "DRESS");
        ASSERT_EQ(matrix_begin(p.context, p.work, p.product, edition()), 0);
        matrix_state& s = matrix_now();
        EXPECT_EQ(s.cells.count, 2);
        opmatrix_show_window(1, 1);
        matrix_cell cell{};
        ASSERT_TRUE(matrix_find_cell(s.vert_seq[0], s.horiz_seq[1], &cell));
        EXPECT_EQ(std::string(rtrim(field_text(cell.stock_key))), "01DRESS-RED-M");
        EXPECT_DOUBLE_EQ(double(cell.free_qty), 7);
        matrix_end();
    });
    set_key("VX17773", nullptr);
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(Matrix, APortfolioOrderTakesOnlyTheMembersOnItsPriceList) {
    for (const char* product : {"FAMSACA", "FAMSBCA"}) {
        oplist_row row{};
        field_pad(row.list_code, sizeof row.list_code, "L1");
        field_pad(row.product, sizeof row.product, product);
        field_pad(row.sequence, sizeof row.sequence, "");
        field_pad(row.customer, sizeof row.customer, "");
        row.price = 9;
        put_row("op/oplist.m", row);
    }
    const child_result r = in_process(
        [] {
            family_pass p("M9", ORDER, "FAM");
            p.context.price_list_mandatory = -1;
            field_set(p.header.price_list, "L1");
            ASSERT_EQ(matrix_begin(p.context, p.work, p.product, edition()), 0);
            EXPECT_EQ(matrix_now().cells.count, 2);
            matrix_end();
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("not available on portfolio"), std::string::npos) << r.transcript;
}

// The company's environment for a run of the real bundle, with the
// customer C001 of the orders.
std::vector<std::string> order_environment() {
    slcust_row customer{};
    field_set(customer.customer, "C001");
    field_set(customer.alpha, "SMITH");
    customer.credit_limit = -2;
    put_row("sl/slcust.m", customer);
    set_key("OPTRANCO1", "NO");
    return program_environment(company->root(), "t1");
}

// The order number the number screen drew with F6.
std::string drawn_order(const std::string& shown) {
    const size_t at = shown.find("order_number = \"", shown.find("KEY F6"));
    if (at == std::string::npos) return "";
    const size_t from = at + std::strlen("order_number = \"");
    return std::string(rtrim(shown.substr(from, shown.find('"', from) - from)));
}

void expect_two_family_lines(const std::string& order, const std::string& shown) {
    const std::vector<opdet_row> lines = lines_on_file(order.c_str());
    ASSERT_EQ(lines.size(), 2u) << order << "\n" << shown;
    EXPECT_EQ(std::string(rtrim(field_text(lines[0].product))), "FAMSACA");
    EXPECT_DOUBLE_EQ(double(lines[0].ordered_qty), 2);
    EXPECT_EQ(std::string(rtrim(field_text(lines[1].product))), "FAMSBCA");
    EXPECT_DOUBLE_EQ(double(lines[1].ordered_qty), 3);
}

// The whole program: a clerk enters a new order and orders the family
// through the grid from the line screen.
TEST_F(Matrix, OrderEntryHandsAFamilyCodeToTheGrid) {
    for (const char* product : {"FAMSACA", "FAMSBCA"}) put_stock(product, 4);
    std::vector<std::string> env = order_environment();
    const auto dir = company->root();
    const std::string script = (dir / "whole.script").string();
    const std::string transcript = (dir / "whole.transcript").string();
    std::ofstream(script) << "F6\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\n"
                             "=01\nTAB\n=FAM\nF9\n"
                             "=2\nTAB\n=3\nF9\n"
                             "F1\nF9\nF1\n";
    env.push_back("VESTRA_SCRIPT=" + script);
    env.push_back("VESTRA_TRANSCRIPT=" + transcript);
    const int status = run_program({VESTRAD_BIN, "vstr_opord", ""}, env, dir / "whole.err");
    const std::string shown = read_file(transcript);
    ASSERT_EQ(status, 0) << shown << read_file(dir / "whole.err");
    EXPECT_NE(shown.find("FORM matrix"), std::string::npos) << shown;
    const std::string order = drawn_order(shown);
    ASSERT_FALSE(order.empty()) << shown;
    expect_two_family_lines(order, shown);
    // The rows of the line screen show them.
    EXPECT_NE(shown.find("product[2] = \"FAMSBCA"), std::string::npos) << shown;
}

// The same at a clerk's terminal: the grid fits the 80 by 24 screen.
TEST_F(Matrix, AClerkOrdersAFamilyAtTheTerminal) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    for (const char* product : {"FAMSACA", "FAMSBCA"}) put_stock(product, 4);
    const std::vector<std::string> env = order_environment();
    // The orders of the suite's company before the clerk's.
    auto order_numbers = [] {
        std::vector<std::string> numbers;
        ophead_row row{};
        const int h = dbi_open("op/ophead.m", 0, 0, 0);
        for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &row, sizeof row) >= 0;
             mode = DBI_NEXT)
            numbers.emplace_back(rtrim(field_text(row.order_number)));
        if (h >= 0) dbi_close(h, 0);
        return numbers;
    };
    const std::vector<std::string> before = order_numbers();
    const auto dir = company->root() / "pane";
    std::filesystem::create_directories(dir);
    terminal_pane pane(tmux, dir);
    ASSERT_TRUE(pane.start(env, {VESTRAD_BIN, "vstr_opord", ""}));
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.keys({"F6"});
    ASSERT_TRUE(pane.wait_for("Customer")) << pane.screen();
    pane.keys({"Tab", "Tab", "Tab", "Tab"});
    pane.type("C001");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Deliver to")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Territory")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Line Wh Product")) << pane.screen();
    pane.type("01");
    pane.keys({"Tab"});
    pane.type("FAM");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F9 Create the lines")) << pane.screen();
    ASSERT_TRUE(pane.wait_for("Colour CJ")) << pane.screen();
    const std::string grid = pane.screen();
    EXPECT_NE(grid.find("Size SF"), std::string::npos) << grid;
    EXPECT_NE(grid.find("Free stock"), std::string::npos) << grid;
    pane.type("2");
    pane.keys({"Tab"});
    // The total under "Total" follows the cells as they are left.
    ASSERT_TRUE(pane.wait_for("\n         2 ")) << pane.screen();
    pane.type("3");
    pane.keys({"Tab"});
    ASSERT_TRUE(pane.wait_for("\n         5 ")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("FAMSBCA")) << pane.screen();
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("F9 Accept")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    // The clerk's order, the one the company did not have before, holds
    // the two lines.
    std::vector<std::string> added;
    for (const std::string& number : order_numbers())
        if (std::find(before.begin(), before.end(), number) == before.end()) added.push_back(number);
    ASSERT_EQ(added.size(), 1u) << pane.screen();
    expect_two_family_lines(added[0], pane.screen());
}

}  // namespace
