// The orders-raised print on a temporary company: an empty run, the
// lines of a works order and of a purchase order line with its action,
// and a kind it does not know.
#include "common/screens/testing/same_process.h"
#include "common/works_orders/orders_print/orders_raised_print.h"

#include <gtest/gtest.h>

#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "tables/purchase_orders.h"
#include "tables/works_orders.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

}  // namespace

TEST(OrdersRaisedPrint, AnEmptyRunPrintsTheTitleAndNoOrders) {
    EXPECT_EQ(in_process([] {
                  int spool = -1;
                  const int status = mr_orders_print_open(&spool, "mr_orders_run");
                  // The status of the open is checked and then handed to the close, which prints
                  // the count only when it is not negative.
                  EXPECT_EQ(status, 0);
                  EXPECT_EQ(mr_orders_print_close(spool, status, "mr_orders_run"), 0);
              }, "", "t1", false).status,
              0);
    const std::string text = newest_spool_text();
    EXPECT_NE(text.find("Orders raised"), std::string::npos) << text;
    EXPECT_NE(text.find("Orders raised: 0"), std::string::npos) << text;
}

TEST(OrdersRaisedPrint, EachOrderIsALineWithItsAction) {
    EXPECT_EQ(in_process([] {
                  int spool = -1;
                  const int status = mr_orders_print_open(&spool, "mr_orders_run");
                  // The works order has no action, so an empty string is passed. With one decimal
                  // its quantity of 5 must appear as "5.0".
                  bmwoh_row w{};
                  field_set(w.order_number, "000125    ");
                  field_set(w.warehouse, "01");
                  field_set(w.product, "ASSY");
                  field_set(w.description, "Assembled shirt");
                  field_set(w.quantity_decimals, "1");
                  field_set(w.date_required, "15/04/26");
                  w.quantity_required = 5;
                  EXPECT_EQ(mr_order_print_line('W', &w, nullptr, "mr_orders_run", "", nullptr), 0);
                  // No purchase order header is put on file for PO0042. The line must still be
                  // printed and counted, only without an order date.
                  podet_row p{};
                  field_set(p.order_no, "PO0042");
                  field_set(p.order_line_no, "001");
                  field_set(p.product, "CLOTH");
                  field_set(p.trans_unit_dp, "0");
                  field_set(p.unit_code, "BOX");
                  // 12 boxes of a dozen: the line's own quantity is printed.
                  p.qty_ordered = 144;
                  // The line's own quantity is 12 and the quantity in qty_ordered is 144. The
                  // checks below want the first on the print and the second nowhere in it.
                  p.tran_order_qty = 12;
                  EXPECT_EQ(mr_order_print_line('P', nullptr, &p, "mr_orders_run", "N", nullptr), 0);
                  mr_orders_print_close(spool, status, "mr_orders_run");
              }, "", "t1", false).status,
              0);
    const std::string text = newest_spool_text();
    EXPECT_NE(text.find("000125"), std::string::npos) << text;
    EXPECT_NE(text.find("5.0"), std::string::npos) << text;
    EXPECT_NE(text.find("15/04/26"), std::string::npos) << text;
    EXPECT_NE(text.find("NEW"), std::string::npos) << text;
    // The order number and the line number are printed as one text without a gap.
    EXPECT_NE(text.find("PO0042001"), std::string::npos) << text;
    // The space after 12 matters: the works order number 000125 also contains "12" and would
    // satisfy a search without it.
    EXPECT_NE(text.find("12 "), std::string::npos) << text;
    EXPECT_EQ(text.find("144"), std::string::npos) << text;
    EXPECT_NE(text.find("Orders raised: 2"), std::string::npos) << text;
    EXPECT_STREQ(mr_action_text('U'), "UPLIFT");
    EXPECT_STREQ(mr_action_text('Z'), "");
}

// The call is expected to end its program, so it runs in a child and the test looks at the status.
// No print is open here, which shows that the kind is checked first.
TEST(OrdersRaisedPrint, AnUnknownKindEndsTheProgram) {
    const child_result r = in_child([] {
        mr_order_print_line('X', nullptr, nullptr, "mr_orders_run", "", nullptr);
        // Reached only if the call returns. Status 0 would then tell the test that the unknown
        // kind was accepted.
        std::_Exit(0);
    }, "", "t1", false);
    EXPECT_NE(r.status, 0);
}
