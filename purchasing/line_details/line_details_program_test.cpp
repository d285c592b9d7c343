// A product line entered through vestrap under the script driver: the row
// accepted, the product replaced by its successor, the details in their
// three phases, the line saved with its on-order quantity and coding.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "purchasing/order_entry/po_entry_test_support.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/nominal.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"

namespace {


bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

stock_row stock_of(const char* product) {
    stock_row row{};
    char key[40];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", product);
    const int h = FileOpen(STOCK_FILE, 1);
    if (h >= 0) dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    return row;
}

TEST(PoLineDetailsProgram, SupersededProductEnteredThroughTheDetails) {
    poord_company co;
    co.set_key("ST_INSTAL", "YES");
    co.set_key("NLCODESTR", "4");
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.add_stock("01", "P1", "");
    co.add_stock("01", "P2", "");
    co.add_order("000125", "S001");
    {
        // P1 is superseded by P2 (no date: at once).
        char key[40];
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", "P1");
        const int h = FileOpen(STOCK_FILE, 1);
        stock_row p1{};
        ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 1, &p1, sizeof p1), 0);
        stock_super_set(p1, "01P2");
        ASSERT_GE(dbi_rewrt(h, &p1, sizeof p1, 0), 0);
        const int n = dbi_open("nl/nlmast.m", 1, 0, 1);
        ASSERT_GE(n, 0);
        nlmast_row m{};
        field_set(m.nominal_code, "4000");
        m.direct_posting = 'Y';
        ASSERT_GE(dbi_write(n, &m, sizeof m, 0), 0);
        dbi_close(n, 0);
    }
    const poord_result r = co.run(
        "=000125\nF9\nF9\nF9\nF9\n"
        // the row: warehouse 01, product P1; its successor taken
        "=01\nENTER\n=P1\nF9\nF9\n"
        // the details: a quantity of 6
        "=6\nF9\n"
        // the price as it is, then the account
        "F9\nENTER\n=4000\nF9\n"
        // leave the lines, finish, leave the program
        "F1\nF9\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "Product 01P1 is superseded by 01P2")) << r.transcript;
    const std::vector<podet_row> lines = co.lines("000125");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    EXPECT_EQ(row_text(lines[0].product), "P2");
    EXPECT_DOUBLE_EQ(lines[0].tran_order_qty, 6);
    EXPECT_DOUBLE_EQ(lines[0].qty_ordered, 6);
    EXPECT_DOUBLE_EQ(stock_of("P2").on_order_qty, 6);
    EXPECT_DOUBLE_EQ(stock_of("P1").on_order_qty, 0);
    ponlcode_row code{};
    const int h = dbi_open("po/ponlcode.m", 0, 0, 0);
    ASSERT_GE(dbi_read(h, DBI_FIRST, nullptr, 1, 0, &code, sizeof code), 0) << r.transcript;
    dbi_close(h, 0);
    EXPECT_EQ(row_text(code.account), "4000");
}

}  // namespace
