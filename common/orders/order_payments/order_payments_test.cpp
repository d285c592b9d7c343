// Order payment rows and contract payment rows on a temporary company:
// copying an order's terms to a back order, the header of a new order taken
// from the customer, and the contract rows' rewrite and next read.
#include "common/orders/order_payments/order_payments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/orders/payment_terms/payment_tables.h"
#include "common/orders/payment_terms/payment_test_support.h"
#include "common/orders/payment_terms/payterms.h"
#include "common/orders/order_payments/contract_payments.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "tables/payment_terms.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

using common_test::in_process;
using common_test::put_row;

// Set up during static initialisation, so the company is there before the first test runs.
const auto* env = temp_company();

// Reads the table directly through the database layer, not through the functions under test, and
// gives each row as sequence and terms, such as "001:30". A table that cannot be opened gives an
// empty list.
std::vector<std::string> rows_of(const char* order) {
    std::vector<std::string> out;
    const int h = dbi_open("op/oplttrm.m", 0, 0, 0);
    if (h < 0) return out;
    char key[32] = {}, want[32] = {};
    // The blanks up to ten columns matter: without them the comparison below could not tell ORD1
    // from ORD1B.
    std::snprintf(want, sizeof want, "%-10.10s", order);
    std::memcpy(key, want, sizeof key);
    // Only sets the position; the loop starts with the row that follows in key order.
    dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    oplttrm_row r{};
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0 && std::memcmp(r.order_number, want, 10) == 0)
        out.push_back(std::string(r.sequence) + ":" + r.terms);
    dbi_close(h, 0);
    return out;
}

// Each test starts with no project switched on and with empty order tables, so rows of an earlier
// test cannot satisfy a later one. A test that needs projects sets them itself.
struct OrderPayments : ::testing::Test {
    void SetUp() override {
        common_test::set_projects({});
        common_test::clear_table("op/oplttrm.m");
        common_test::clear_table("op/ophead.m");
    }
};

TEST_F(OrderPayments, ABackOrderGetsTheSameTermsAndTheOrderKeepsItsOwn) {
    const auto r = in_process([] {
        ASSERT_GE(oplttrm_file(CM_OPEN, 1), 0);
        for (const char* t : {"001", "002", "003"}) {
            paydet_record d{};
            std::snprintf(d.term_no, sizeof d.term_no, "%s", t);
            // The terms follow from the number: "001" gives 30, "002" gives 60 and "003" gives 90,
            // so a row copied under the wrong number would show.
            std::snprintf(d.terms, sizeof d.terms, "%d", std::atoi(t) * 30);
            d.apportion = 33;
            ASSERT_TRUE(op_paydet_write("ORD1", &d));
        }
        // Closed on purpose before the copy, which then has to open and close the file itself.
        oplttrm_file(CM_CLOSE, 0);
        EXPECT_EQ(op_paydet_copy("ORD1", "ORD1B"), -1);
        // The copy returns -1 in any case, so errcode is what tells success from a failed write.
        EXPECT_GE(errcode, 0);
    });
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> three{"001:30", "002:60", "003:90"};
    EXPECT_EQ(rows_of("ORD1"), three);
    // The same list for both orders proves that the rows were copied with their numbers and that
    // the source lost none.
    EXPECT_EQ(rows_of("ORD1B"), three);
}

TEST_F(OrderPayments, ANewOrderTakesItsHeaderFromTheCustomer) {
    // One method with a single term of 30 days, from which the page of the new order is built.
    payment_test::put_sl_method("CH", 1);
    payment_test::put_sl_term("CH", "001", "30", 100, "Thirty days");
    // The order is not on file: F9 on the header and F9 on the rebuilt page.
    const auto r = in_process(
        [] {
            // The order and its extension start empty, so whatever the checks below find in them
            // was put there by op_paydet_entry.
            ophead_row order{};
            ophead_x order_x{};
            slcust_row customer{};
            slcust_x customer_x{};
            std::snprintf(customer.pay_method, sizeof customer.pay_method, "CH");
            std::snprintf(customer.terms_class, sizeof customer.terms_class, "CLASS1");
            std::snprintf(customer.sales_type, sizeof customer.sales_type, "S1");
            std::snprintf(customer.due_day1, sizeof customer.due_day1, "05");
            customer.min_letter_amount = 25;
            // This flag makes op_paydet_entry tell the terms screen that the order is
            // consolidated, which the warning checked at the end depends on.
            std::snprintf(order.consol_flag, sizeof order.consol_flag, "O");
            EXPECT_EQ(op_paydet_entry("NEW1", &order, &customer, &order_x, &customer_x), -1);
            payterms_header h{};
            // Read back through the get function, so the test covers the whole way from customer
            // to header to order and back.
            op_paydet_header_get(&h, &order, &order_x, 1);
            EXPECT_STREQ(h.method, "CH");
            EXPECT_STREQ(h.terms_class, "CLASS1");
            EXPECT_STREQ(h.due_days[0], "05");
            // The plus hands the macro a plain value instead of a reference to the field.
            EXPECT_EQ(+h.minimum_amount, 25);
        },
        "F9\n=45\nF9\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The changed page of a consolidated order warns.
    EXPECT_NE(r.transcript.find("POPUP consol_warning"), std::string::npos) << r.transcript;
    // The 45 typed on the page has replaced the 30 of the method's term.
    EXPECT_EQ(rows_of("NEW1"), (std::vector<std::string>{"001:45"}));
}

TEST(ContractPayments, AnUnchangedRewriteWritesNothingAndNextStopsAtTheContract) {
    common_test::clear_table("sb/sbcservp.m");
    const auto r = in_process([] {
        ASSERT_GE(sbcservp_file(CM_OPEN, 1), 0);
        payterms_header h{};
        std::snprintf(h.method, sizeof h.method, "CH");
        // Two contracts with two terms each: in key order C2's rows come right after C1's, which
        // the next read needs.
        for (const char* contract : {"C1", "C2"})
            for (const char* t : {"001", "002"}) {
                paydet_record d{};
                std::snprintf(d.term_no, sizeof d.term_no, "%s", t);
                std::snprintf(d.terms, sizeof d.terms, "30");
                ASSERT_TRUE(sbpay_write(contract, &h, &d));
            }
        payterms_header got{};
        paydet_record d{};
        // This places the file on the last row of C1, so the next row in the table is the first of
        // C2.
        ASSERT_TRUE(sbpay_read('D', "C1", "002", 0, &got, &d));
        EXPECT_STREQ(got.method, "CH");
        EXPECT_EQ(sbpay_read('N', "C1", "", 0, &got, &d), 0);  // C2's rows follow
        // An unchanged row: nothing written, the stored row as it was.
        sbcservp_row row{};
        std::snprintf(row.contract, sizeof row.contract, "%-29.29s", "C1");
        std::memcpy(row.detail, "001", 4);
        char key[40];
        // The contract takes 30 columns of the key and the detail number follows directly, 33
        // characters in all.
        std::snprintf(key, sizeof key, "%-30.30s001", "C1");
        // Fills the row with exactly the stored bytes, so the rewrite below has no difference to
        // find.
        ASSERT_GE(dbi_read(sbcservp_file(CM_HANDLE, 0), DBI_EQUAL, key, 1, 0, &row, sizeof row), 0);
        EXPECT_TRUE(sbpay_action(&row, '2'));
        EXPECT_EQ(errcode, 0);
        // The file is closed here, so sbpay_delete starts without an open handle of the caller.
        sbcservp_file(CM_CLOSE, 0);
        EXPECT_EQ(sbpay_delete("C1"), 1);
        ASSERT_GE(sbcservp_file(CM_OPEN, 1), 0);
        EXPECT_EQ(sbpay_read('D', "C1", "001", 0, &got, &d), 0);
        // The delete must end at the contract: C2 still has its first row.
        EXPECT_TRUE(sbpay_read('D', "C2", "001", 0, &got, &d));
        sbcservp_file(CM_CLOSE, 0);
    });
    EXPECT_EQ(r.status, 0);
}

// With the letters module and rate records, an order's rows built from
// its terms take the fixed amounts back from the customer's currency at
// the rate of the order's date.
TEST_F(OrderPayments, FixedAmountsOfRebuiltTermsAreConverted) {
    // All three are needed, since op_paydet_create looks up the customer's currency only when each
    // of them is on.
    common_test::set_projects({"DA0417", "DA0659", "DA0766"});
    common_test::clear_table("op/oplttrc.m");
    common_test::clear_table("cm/cmpayt.m");
    currency_test::write_classic("t1");
    common_test::set_key("BASECURR", "GBP");
    common_test::set_key("SLCURRTYPE", "SP");
    common_test::set_key("SLYEAR", "24");
    common_test::set_key("SLPERIOD", "03");
    slcust_row customer{};
    std::snprintf(customer.customer, sizeof customer.customer, "C1");
    std::snprintf(customer.currency, sizeof customer.currency, "EUR");
    put_row("sl/slcust.m", customer);
    cmpayt_row t{};
    // Copied without a closing zero; the rest of each field is zero from the initialisation of t.
    std::memcpy(t.category, "BILL", 4);
    std::memcpy(t.terms_class, "CLASS1  ", 8);
    std::memcpy(t.sales_type, "S1", 2);
    std::snprintf(t.sequence, sizeof t.sequence, "001");
    std::snprintf(t.terms, sizeof t.terms, "30");
    // An amount in the customer's EUR. The expected 100 follows from a rate of 1.15: 115 / 1.15 =
    // 100.
    t.amount = 115;
    std::snprintf(t.balance_ind, sizeof t.balance_ind, "X");  // only 'B' is taken
    std::snprintf(t.payment_type, sizeof t.payment_type, "LC");
    std::snprintf(t.status, sizeof t.status, "A");
    put_row("cm/cmpayt.m", t);
    const auto r = in_process([] {
        ophead_row order{};
        ophead_x order_x{};
        std::snprintf(order.customer, sizeof order.customer, "C1");
        // The price date is filled, so it is the date of the rate; the empty date entered is not
        // asked for.
        std::snprintf(order.price_date, sizeof order.price_date, "05/03/24");
        payterms_header h{};
        std::snprintf(h.method, sizeof h.method, "BILL");
        std::snprintf(h.terms_class, sizeof h.terms_class, "CLASS1");
        std::snprintf(h.sales_type, sizeof h.sales_type, "S1");
        // With DA0417 on the method goes into the extension. The order's own method column has
        // three bytes and could not hold "BILL".
        op_paydet_header_put(&order, &order_x, &h, 1, 0);
        ASSERT_GE(oplttrm_file(CM_OPEN, 1), 0);
        EXPECT_EQ(op_paydet_create(&order, "ORD5", &order_x), 1);
        paydet_record d{};
        ASSERT_TRUE(op_paydet_read('D', "ORD5", "001", 0, &d));
        // The amount comes out of a conversion in floating point, so it is compared with a small
        // tolerance.
        EXPECT_NEAR(+d.amount, 100.0, 1e-9);
        EXPECT_STREQ(d.balance_ind, "");
        EXPECT_STREQ(d.payment_type, "LC");
        oplttrm_file(CM_CLOSE, 0);
    });
    EXPECT_EQ(r.status, 0);
}

// For an invoice the customer's values replace the order's; the terms code
// only when asked.
TEST_F(OrderPayments, TheInvoiceTakesTheCustomersValuesAndItsCodeOnlyWhenAsked) {
    const auto r = in_process([] {
        slcust_row customer{};
        slcust_x customer_x{};
        std::snprintf(customer.pay_method, sizeof customer.pay_method, "BT");
        std::snprintf(customer.terms_class, sizeof customer.terms_class, "NEWCLASS");
        std::snprintf(customer.due_day2, sizeof customer.due_day2, "15");
        std::snprintf(customer.charge_ind, sizeof customer.charge_ind, "I");
        customer.min_letter_amount = 50;
        // Both values run on a fresh order, so the second pass cannot profit from what the first
        // one stored.
        for (int with_code : {0, 1}) {
            ophead_row order{};
            ophead_x order_x{};
            payterms_header h{};
            std::snprintf(h.method, sizeof h.method, "CH");
            std::snprintf(h.terms_class, sizeof h.terms_class, "CLASS1");
            // The customer row brings no description, so this text has to survive the overlay.
            std::snprintf(h.description, sizeof h.description, "Kept");
            op_paydet_header_put(&order, &order_x, &h, 1, 1);
            EXPECT_EQ(op_paydet_to_invoice(&order, &customer, &order_x, &customer_x, with_code), -1);
            payterms_header got{};
            op_paydet_header_get(&got, &order, &order_x, 1);
            EXPECT_STREQ(got.method, with_code ? "BT" : "CH");
            // The class moves together with the method: either both come from the customer or both
            // stay.
            EXPECT_STREQ(got.terms_class, with_code ? "NEWCLASS" : "CLASS1");
            // Due day 2 of the customer is the second entry, at index 1.
            EXPECT_STREQ(got.due_days[1], "15");
            EXPECT_EQ(+got.minimum_amount, 50);
            // No project is on here, so op_paydet_to_invoice writes the charge indicator back as
            // well.
            EXPECT_EQ(got.charge[0], 'I');
            EXPECT_STREQ(got.description, "Kept");
        }
        slpaym_row method{};
        method.instalments = 3;
        // Starts with other text, so a call that left the field alone would be noticed.
        char field[4] = "x";
        op_paydet_term_field(&method, field);
        EXPECT_STREQ(field, "003");
        method.instalments = 0;
        op_paydet_term_field(&method, field);
        EXPECT_STREQ(field, "   ");
    });
    EXPECT_EQ(r.status, 0);
}

}  // namespace
