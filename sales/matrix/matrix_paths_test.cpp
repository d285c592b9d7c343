// The size and colour matrix where it turns away from the plain path: a
// family or a member replaced by its successor, the key line while the
// grid is prepared, and a line whose completion refuses it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_totals/order_totals.h"
#include "common/screens/edition/edition_config.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/order_line_test_support.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/line_entry/line_entry.h"
#include "sales/matrix/matrix.h"
#include "sales/matrix/matrix_state.h"
#include "sales/matrix/matrix_test_support.h"
#include "tables/edition.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;
using order_line_test::order_line_blocks;
using namespace matrix_test;

TempCompanyEnvironment* const company = temp_company();

constexpr int ORDER = OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER;

vestra_code_config edition() {
    vestra_code_config config{};
    sizecol_load_config(&config);
    return config;
}

template <class Row>
void put_code(const char* path, const char* code, int sequence) {
    Row row{};
    field_set(row.code, code);
    char text[8];
    std::snprintf(text, sizeof text, "%04d", sequence);
    field_set(row.sequence, text);
    field_set(row.description, std::string("Code ") + code);
    put_row(path, row);
}

// A product of warehouse 01 with free stock, replaced by successor when
// one is named.
void put_stock(const char* product, double physical, const char* successor = "") {
    stock_row r = stock_test::widget_record(stock_test::item(product).c_str(), 'N', "0");
    r.units = physical;
    field_set(r.unit_code, "EA");
    r.price = 5;
    if (successor[0]) stock_super_set(r, stock_test::item(successor));
    put_row("st/stock.m", r);
}

// Families of three characters, sizes SA, SB and colours CA, CB:
// OLD is replaced by family NEW; BAD by a single product; GON by a
// product not on file; in family MEM the member MEMSACA is replaced by
// its sister MEMSBCB and MEMSBCA by a product not on file.
class MatrixPaths : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        set_key("VXFAMCODE", "3");
        set_key("VXSIZCODE", "2");
        set_key("VXCOLCODE", "2");
        const vestra_code_config config = edition();
        put_code<opprdcol_row>(config.colour_table_path, "CA", 1);
        put_code<opprdcol_row>(config.colour_table_path, "CB", 2);
        put_code<opprdsiz_row>(config.size_table_path, "SA", 1);
        put_code<opprdsiz_row>(config.size_table_path, "SB", 2);
        put_stock("OLD", 0, "NEW");
        put_stock("OLDSACA", 4);
        put_stock("NEW", 0);
        put_stock("NEWSACA", 4);
        put_stock("NEWSBCB", 4);
        put_stock("BAD", 0, "NEWSACA");
        put_stock("GON", 0, "XYZ");
        put_stock("MEM", 0);
        put_stock("MEMSACA", 4, "MEMSBCB");
        put_stock("MEMSBCA", 4, "XYZ");
        put_stock("MEMSBCB", 4);
    }
    void SetUp() override { set_key("VXSTSUP", "YES"); }
    void TearDown() override { set_key("VXSTSUP", nullptr); }
};

// The stock keys of the cells loaded, in cell order.
std::vector<std::string> cell_products() {
    std::vector<std::string> out;
    matrix_state& s = matrix_now();
    matrix_cell cell{};
    for (int more = ll_read(&s.cells, 'F', 0, nullptr, &cell); more; more = ll_read(&s.cells, 'N', 0, nullptr, &cell))
        out.emplace_back(rtrim(std::string_view(cell.stock_key + 2, 20)));
    return out;
}

TEST_F(MatrixPaths, AFamilyTakenOverBySuccessorShowsTheSuccessorsMembers) {
    const child_result r = in_process(
        [] {
            family_pass p("S1", ORDER, "OLD");
            ASSERT_EQ(matrix_begin(p.context, p.work, p.product, edition()), 0);
            EXPECT_STREQ(matrix_now().family, "NEW");
            EXPECT_EQ(cell_products(), (std::vector<std::string>{"NEWSACA", "NEWSBCB"}));
            matrix_end();
        },
        "F9\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPLIST"), std::string::npos) << r.transcript;
    // While the grid is prepared the key line says so.
    EXPECT_NE(r.transcript.find("Setting up the size and colour grid"), std::string::npos) << r.transcript;
}

TEST_F(MatrixPaths, AFamilyWhoseSuccessorIsMissingOrNoFamilyIsRefused) {
    const struct {
        const char* family;
        const char* said;
    } cases[] = {
        {"BAD", "Supersession not a product family"},
        {"GON", "missing_super"},
    };
    for (const auto& c : cases) {
        const child_result r = in_process(
            [&c] {
                family_pass p("S2", ORDER, c.family);
                const int answer = matrix_begin(p.context, p.work, p.product, edition());
                // A successor that is missing ends the walk on the family
                // itself, which has no members of its own.
                EXPECT_EQ(answer, -1) << c.family;
            },
            "F9\nENTER\nENTER\nENTER\n");
        ASSERT_EQ(r.status, 0) << c.family << "\n" << r.transcript;
        EXPECT_NE(r.transcript.find(c.said), std::string::npos) << c.family << "\n" << r.transcript;
    }
}

TEST_F(MatrixPaths, AMemberIsShownByItsSuccessorAndKeepsItsOwnCellWhenTheSuccessorIsNotOnFile) {
    set_key("OPSUPERMAN", "AUTO");
    const child_result r = in_process(
        [] {
            family_pass p("S3", ORDER, "MEM");
            ASSERT_EQ(matrix_begin(p.context, p.work, p.product, edition()), 0);
            // MEMSACA stands as MEMSBCB (MEMSBCB itself falls on the same
            // cell and is dropped); the walk of MEMSBCA stops at the
            // successor that is not on file, so MEMSBCA stays.
            EXPECT_EQ(cell_products(), (std::vector<std::string>{"MEMSBCA", "MEMSBCB"}));
            matrix_end();
        },
        "ENTER\nENTER\nENTER\nENTER\n");
    set_key("OPSUPERMAN", nullptr);
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("missing_super"), std::string::npos) << r.transcript;
}

std::vector<opdet_row> lines_on_file(const char* order) {
    std::vector<opdet_row> out;
    opdet_row row{};
    opdet_x x{};
    for (int after = 0; opdet_next(-1, order, after, row, x); after = opdet_line_number(row)) out.push_back(row);
    return out;
}

TEST_F(MatrixPaths, ALineWhoseCompletionRefusesLeavesNothingAndTheOthersStand) {
    // Another user's line already holds number 2 of the order: the second
    // cell's line cannot be stored under it.
    opdet_row taken{};
    opdet_x taken_x{};
    opdet_new_line(taken, taken_x, "R1", 2, "EA");
    field_set(taken.warehouse, "01");
    field_set(taken.product, "OTHER");
    ASSERT_GE(opdet_write(-1, taken, taken_x), 0);
    put_stock("NEWSACA", 4);
    put_stock("NEWSBCB", 4);
    // The refusal is told once what the line's take-up wrote is given back
    // and stored: no wait of the clerk's holds the company's writes.
    child_result r;
    const std::string held = waits_with_writes_held([&] {
        r = in_process(
            [] {
                creating_pass p("R1", ORDER, '5', "NEW");
                ASSERT_EQ(matrix_begin(p.context, p.work, p.product, edition()), 0);
                matrix_state& s = matrix_now();
                opmatrix_show_window(1, 1);
                std::snprintf(s.texts[0][0], sizeof s.texts[0][0], "2");
                std::snprintf(s.texts[1][1], sizeof s.texts[1][1], "3");
                EXPECT_EQ(opmatrix_validate_window(p.context, p.work, p.product), -1);
                dbi_beginx();
                opmatrix_create_lines(p.context, p.work, p.product);
                EXPECT_GE(dbi_commitx(), 0);
                matrix_end();
                // Only the stored line counts in the order.
                EXPECT_EQ(p.line_count, 1);
                EXPECT_DOUBLE_EQ(p.totals.allocated, 2);
            },
            enters(40));
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(held, "") << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP line_write_failed"), std::string::npos) << r.transcript;
    const std::vector<opdet_row> lines = lines_on_file("R1");
    ASSERT_EQ(lines.size(), 2u) << r.transcript;
    EXPECT_EQ(std::string(rtrim(field_text(lines[0].product))), "NEWSACA");
    EXPECT_DOUBLE_EQ(double(lines[0].allocated_qty), 2);
    EXPECT_EQ(std::string(rtrim(field_text(lines[1].product))), "OTHER");
    // The refused line allocated nothing and holds no lock.
    EXPECT_DOUBLE_EQ(stock_test::stored("NEWSACA").allocated_qty, 2);
    EXPECT_DOUBLE_EQ(stock_test::stored("NEWSBCB").allocated_qty, 0);
    const child_result other = in_process([] {
        const int h = FileOpen(STOCK_FILE, 2);
        char key[64];
        std::snprintf(key, sizeof key, "%s", stock_test::item("NEWSBCB").c_str());
        stock_row row{};
        EXPECT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &row, sizeof row), 0);
    });
    EXPECT_EQ(other.status, 0) << other.transcript << r.transcript;
}

}  // namespace
