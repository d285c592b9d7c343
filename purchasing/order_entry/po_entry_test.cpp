// Purchase order entry run whole through the vestrap bundle under the
// script driver: numbering, the order held, statuses, the header screens
// and the finish, with the rows they leave read back.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/strings.h"
#include "purchasing/order_entry/po_entry_test_support.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// From the number screen: a new order by F6 for supplier, the address
// entry and the extra header accepted, the lines' stand-in answered, the
// finish key, then F1 on the number.
std::string new_order(const std::string& supplier, const std::string& finish_key = "F9") {
    return "F6\nTAB\nTAB\n=" + supplier + "\nF9\n=2 Quay Road\nF9\nF9\nENTER\n" + finish_key + "\nF1\n";
}

// An existing order opened and accepted as it is up to the finish key.
std::string amend_order(const std::string& number, const std::string& finish_key = "F9") {
    return "=" + number + "\nF9\nF9\nF9\nF9\nENTER\n" + finish_key + "\nF1\n";
}

}  // namespace

TEST(PoEntry, NewOrderTakesTheNextFreeNumberAndIsWrittenWaiting) {
    poord_company co;
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    co.add_order("000124", "S001");
    const poord_result r = co.run(new_order("S001"));
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "HEADER \"Purchase order entry\" \"Z9/6.314.1.22\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "order_no = \"000125\"")) << r.transcript;
    // The number stands in the key's value padded with blanks.
    EXPECT_EQ(co.key("POLASTORD"), "000125" + std::string(24, ' '));
    const auto h = co.order("000125");
    ASSERT_TRUE(h.has_value()) << r.transcript;
    EXPECT_EQ(h->status[0], ' ');
    EXPECT_EQ(h->hold[0], ' ');
    EXPECT_EQ(row_text(h->order_date), "15/01/24");
    EXPECT_EQ(row_text(h->required_date), "15/01/24");
    EXPECT_EQ(row_text(h->supplier_no), "S001");
    EXPECT_EQ(row_text(h->order_alpha), "ACME");
    EXPECT_EQ(std::string(h->order_no, 10), "000125    ");
    EXPECT_EQ(row_text(h->address_1), "2 Quay Road");
    EXPECT_EQ(row_text(h->currency_code), "");
    EXPECT_DOUBLE_EQ(h->exchange_rate, 1);
}
