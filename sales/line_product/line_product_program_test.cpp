// Rows of an order typed on the real line screen of sales order entry, run
// through the bundle under the script driver: the kind each row takes and
// the line it leaves on file.
#include <gtest/gtest.h>

#include <string>

#include <cstring>

#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "sales/order_entry/order_entry_test_support.h"
#include "tables/common_browses.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/vat.h"

namespace {

// The stored line of the order; false when there is none.
bool stored_line(const char* order, int number, opdet_row& row) {
    opdet_x x{};
    return opdet_read(-1, order, number, 0, row, x) != 0;
}

TEST(LineKindsOnTheScreen, ACommentRowOfAnOrderIsStoredAsACommentLine) {
    opord_company co;
    co.set_key("ST_INSTAL", "YES");
    co.add_customer({"C001", "SMITH"});
    co.add_warehouse("W1");
    co.add_order("E1", '5', "C001");
    std::string script = "=E1\nF9\nF9\nF9\nF9\n";                 // the order, both header forms
    script += "=d\nF9\n";                                         // a comment row
    script += "=Deliver before noon\nF9\n";                       // its comment
    script += "F1\nF1\n";                                         // out of the lines and the program
    const opord_run_result r = co.run("", script);
    opdet_row line{};
    ASSERT_TRUE(stored_line("E1", 1, line)) << r.transcript;
    EXPECT_EQ(line.line_type[0], 'C');
}

TEST(LineKindsOnTheScreen, AProductRowAllocatesNoMoreThanIsFree) {
    opord_company co;
    co.set_key("ST_INSTAL", "YES");
    co.set_key("OPBACKORD", "YES");
    co.add_customer({"C001", "SMITH"});
    co.add_warehouse("W1");
    co.add_order("E2", '5', "C001");
    stock_row s{};
    stock_record_clear(s);
    std::memcpy(s.warehouse, "W1", 2);
    field_set(s.product, "SHIRT");
    field_set(s.description, "Shirt");
    field_set(s.unit_code, "EA");
    field_set(s.number_of_dp, "0");
    field_set(s.vat_type, "1");
    s.units = 6;
    s.price = 12.5;
    common_test::put_row("st/stock.m", s);
    cevat_row vat{};
    field_set(vat.vat_code, "1");
    common_test::put_row("ce/cevat.m", vat);
    std::string script = "=E2\nF9\nF9\nF9\nF9\n";
    script += "=W1\nTAB\n=SHIRT\nF9\n";  // a product row
    script += "=10\nTAB\n=8\nF9\nF9\n";  // 10 ordered, 8 of the 6 free allocated: refused
    script += "=6\nF9\n";                  // the allocation read again: 6 allocated, on to the price
    script += "F1\nF1\nF1\nF9\nF1\n";     // back, abandon the line, leave, accept, exit
    const opord_run_result r = co.run("", script);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    const size_t refused = r.transcript.find("POPUP insufficient_stock");
    ASSERT_NE(refused, std::string::npos) << r.transcript;
    // The refusal names the allocation: it is the field read again.
    EXPECT_EQ(r.transcript.find("READ details.", refused), r.transcript.find("READ details.all_quantity", refused))
        << r.transcript;
    EXPECT_NE(r.transcript.find("TYPE \"6\"", refused), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("READ details.list_price = \"12.50\"", refused), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("POPUP insufficient_stock", refused + 1), std::string::npos) << r.transcript;
    opdet_row line{};
    EXPECT_FALSE(stored_line("E2", 1, line)) << "an abandoned line is not stored";
}

// A service code typed with the warehouse left blank makes a service line,
// whether the clerk leaves the field as it is, types blanks into it or
// empties it.
TEST(LineKindsOnTheScreen, AServiceCodeWithABlankWarehouseIsStoredAsAServiceLine) {
    const struct {
        const char* what;
        const char* warehouse_keys;
    } cases[] = {
        {"left as it is", "TAB\n"},
        {"two blanks typed", "=  \nTAB\n"},
        {"emptied", "=\nTAB\n"},
    };
    for (const auto& c : cases) {
        opord_company co;
        co.set_key("ST_INSTAL", "YES");
        co.set_key("NL_INSTAL", "NO");  // the service's codes are not posted here
        co.add_customer({"C001", "SMITH"});
        co.add_warehouse("W1");
        co.add_order("E3", '5', "C001");
        opserv_row service{};
        field_set(service.service, "DELIVERY");
        field_set(service.description, "Delivery");
        field_set(service.unit, "EA");
        field_set(service.vat_code, "1");
        service.price = 7.5;
        common_test::put_row("op/opserv.m", service);
        cevat_row vat{};
        field_set(vat.vat_code, "1");
        common_test::put_row("ce/cevat.m", vat);
        std::string script = "=E3\nF9\nF9\nF9\nF9\n";            // the order, both header forms
        script += c.warehouse_keys;                              // the warehouse
        script += "=DELIVERY\nF9\n";                             // the service on the row
        script += "F9\n=1\nF9\nF9\nF9\n";                        // its details, quantity and prices
        script += "F1\nF9\nF1\n";                                // leave the lines, accept, exit
        const opord_run_result r = co.run("", script);
        EXPECT_EQ(r.transcript.find("POPUP prod_not_on_file"), std::string::npos) << c.what << r.transcript;
        opdet_row line{};
        ASSERT_TRUE(stored_line("E3", 1, line)) << c.what << r.transcript;
        EXPECT_EQ(line.line_type[0], 'S') << c.what;
        EXPECT_EQ(std::string(rtrim(field_text(line.product))), "DELIVERY") << c.what;
        EXPECT_TRUE(trim(field_text(line.warehouse)).empty()) << c.what;
    }
}

}  // namespace
