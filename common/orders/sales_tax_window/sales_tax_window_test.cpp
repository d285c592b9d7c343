// The sales-tax details window on a temporary company: taxable amounts by
// code with exempt products, the order discount spread over them, the
// threshold and the minimum tax, a code missing from the tax codes, and
// which window a customer gets.
#include "common/orders/sales_tax_window/sales_tax_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/sales_tax_window.h"

namespace {

using namespace common_test;

// Set up during static initialisation, so the company is there before SetUpTestSuite writes its
// first key or row.
const auto* env = temp_company();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void tax_code(const char* code, const char* description, double threshold, double rate, double minimum) {
    cestax_row row{};
    field_set(row.code, code);
    field_set(row.description, description);
    row.threshold = threshold;
    row.rate = rate;
    row.minimum = minimum;
    put_row("ce/cestax.m", row);
}

// Builds the key by hand: the code padded to 3 bytes, then the product padded to 20. "T2" and
// "EXEMPT" become "T2 EXEMPT" followed by 14 blanks.
void exemption(const char* code, const char* product) {
    cestaxe_row row{};
    char key[32];
    std::snprintf(key, sizeof key, "%-3.3s%-20.20s", code, product);
    // Copies 23 bytes without the closing NUL, so both key parts must lie at the very start of the
    // row.
    std::memcpy(&row, key, 23);
    put_row("ce/cestaxe.m", row);
}

// Writes the customer with its sales tax codes (inside a run, where the
// extension table is installed).
void customer(const char* code, const char* currency, const char* c1, const char* c2, const char* c3) {
    slcust_row row{};
    field_set(row.customer, code);
    field_set(row.currency, currency);
    slcust_x x{};
    // The three codes share one field in slots of 4 bytes, at offsets 0, 4 and 8. An empty
    // argument leaves its slot without a code.
    field_set(x.stax_code, 4, c1);
    field_set(x.stax_code + 4, 4, c2);
    field_set(x.stax_code + 8, 4, c3);
    FXMarkColumns(18, -1);
    char key[16] = {};
    std::snprintf(key, sizeof key, "%s", code);
    // Written afresh in every run.
    if (FileRead(18, 2, 'D', 1, key, 1, nullptr, 0)) FileErasex(18, 2, -1, key, 1);
    FXMarkColumns(18, -1);
    // A failed ASSERT_TRUE returns from this function only; the calling test body goes on with the
    // failure recorded.
    ASSERT_TRUE(FileWritex(18, 2, -1, &row, &x, 0, sizeof row, sizeof x)) << errcode;
}

struct order_line {
    char type;
    const char* product;
    double value;
};

// Empties the table first, so it holds the lines of one order at a time and a case cannot pick up
// lines of the one before.
void order_lines(const char* order, const std::vector<order_line>& lines) {
    clear_table("op/opdet.m");
    int number = 0;
    for (const order_line& l : lines) {
        opdet_row row{};
        char key[32];
        // The order takes 10 bytes and the line number, counted from 1, is right-aligned in the
        // next 4. These 14 bytes are copied without the NUL.
        std::snprintf(key, sizeof key, "%-10.10s%4d", order, ++number);
        std::memcpy(row.line_key, key, 14);
        row.line_type[0] = l.type;
        field_set(row.product, l.product);
        row.net_value = l.value;
        put_row("op/opdet.m", row);
    }
}

ophead_row header_of(const char* order, const char* customer, double discount) {
    ophead_row h{};
    field_set(h.order_number, order);
    field_set(h.customer, customer);
    h.order_discount = discount;
    return h;
}

// The tax codes and the exemption are written once and shared by the tests, which write customers
// and order lines themselves where they need them. A test that changes the projects has to put
// DA0460 back, because no step between tests does it.
class SalesTaxWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        set_projects({"DA0460"});
        set_key("LOCALDEC", "2");
        set_key("BASECURR", "GBP");
        set_key("VALIDCURR", "");
        // T1 and T2 tax everything, T3 above a threshold of 100 with a
        // minimum tax of 5.
        tax_code("T1", "State tax", 0, 10, 0);
        tax_code("T2", "County tax", 0, 4, 0);
        // Only the part above 100 is taxed: on 800 the tax is 10 % of 700, so 70. A result under 5
        // becomes 0 and is not raised to 5.
        tax_code("T3", "City tax", 100, 10, 5);
        exemption("T2", "EXEMPT");
    }
    static void TearDownTestSuite() { set_projects({}); }
};

TEST_F(SalesTaxWindow, TaxesByCodeAfterExemptionDiscountThresholdAndMinimum) {
    struct tax_case {
        const char* what;
        std::vector<order_line> lines;
        double discount;
        // In the first case T1 taxes 800, T2 only the 300 that is not exempt, and T3 the 700 above
        // its threshold. The discount turns 500 into 450, which gives 45, 18 and 10 % of 350. On
        // 149.90, T2 works out at 5.996 and 6 is expected, so amounts are rounded to two decimals.
        double tax[3];
    };
    // Every order also has a comment line and a bundle line, which never count.
    const std::vector<tax_case> cases = {
        {"exempt from code 2 only adds to codes 1 and 3", {{'S', "EXEMPT", 500}, {'S', "PLAIN", 300}}, 0, {80, 12, 70}},
        {"a discount of -50 on 500 lowers every taxable amount by 10 %", {{'S', "PLAIN", 500}}, -50, {45, 18, 35}},
        {"at the threshold the tax is 0", {{'S', "PLAIN", 100}}, 0, {10, 4, 0}},
        {"below the threshold the tax is 0", {{'S', "PLAIN", 60}}, 0, {6, 2.4, 0}},
        {"4.99 against a minimum of 5 is 0", {{'S', "PLAIN", 149.9}}, 0, {14.99, 6, 0}},
        {"an order without lines has no tax", {}, -20, {0, 0, 0}},
    };
    const auto r = in_process([&] {
        customer("C1", "GBP", "T1", "T2", "T3");
        for (const tax_case& c : cases) {
            std::vector<order_line> lines = c.lines;
            // If these two lines counted, the first case would have 2199 taxable instead of 800,
            // and T1 would no longer be 80.
            lines.push_back({'C', "NOTE", 999});
            lines.push_back({'b', "BUNDLE", 400});
            order_lines("ORD1", lines);
            const ophead_row h = header_of("ORD1", "C1", c.discount);
            ophead_x x{};
            // Starts from wrong codes and a wrong amount, so the checks below pass only if the
            // window overwrites them. Without the 123, the case without lines would find its zero
            // for T1 already in place.
            std::memset(x.stax_code, 'X', sizeof x.stax_code);
            stax_amount_put(&x, 0, 123);
            tax_details_window(&h, &x, 0);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(std::string(field_text(x.stax_code + 4 * k, 4)), "T" + std::to_string(k + 1)) << c.what;
                EXPECT_NEAR(stax_amount_get(&x, k), c.tax[k], 1e-9) << c.what << ", code " << k + 1;
            }
        }
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "FORM")) << "mode 0 shows nothing\n" << r.transcript;
}

// One block serves all three customers, so each call has to clear or replace what is left in it
// from before.
TEST_F(SalesTaxWindow, CustomerWithoutCodesOrMissingCodes) {
    const auto r = in_process([&] {
        order_lines("ORD2", {{'S', "PLAIN", 1000}});
        // No codes: the block is cleared and nothing is shown.
        customer("C2", "", "", "", "");
        ophead_row h = header_of("ORD2", "C2", 0);
        ophead_x x{};
        field_set(x.stax_code, 4, "OLD");
        stax_amount_put(&x, 0, 55);
        // Mode 1 does show a form for a customer with codes, as the next test checks, so the
        // absence of a form here comes from the empty codes.
        tax_details_window(&h, &x, 1);
        EXPECT_EQ(std::string(field_text(x.stax_code, 4)), "");
        EXPECT_EQ(stax_amount_get(&x, 0), 0);
        // A customer that cannot be read: the same.
        h = header_of("ORD2", "NOBODY", 0);
        // The call before cleared this code. Without putting it back, the check would pass even if
        // an unreadable customer left the block alone.
        field_set(x.stax_code, 4, "OLD");
        tax_details_window(&h, &x, 1);
        EXPECT_EQ(std::string(field_text(x.stax_code, 4)), "");
        // A code not on file stays with tax 0 after its pop-up; the others are taxed.
        customer("C3", "", "T1", "ZZ", "");
        h = header_of("ORD2", "C3", 0);
        // Mode 0 shows no form but still pops up a missing code, which the single ENTER of the
        // script answers. ZZ keeps the second slot, so T1 stays in the first with 10 % of 1000.
        tax_details_window(&h, &x, 0);
        EXPECT_EQ(std::string(field_text(x.stax_code + 4, 4)), "ZZ");
        EXPECT_EQ(stax_amount_get(&x, 1), 0);
        EXPECT_NEAR(stax_amount_get(&x, 0), 100, 1e-9);
        EXPECT_EQ(std::string(field_text(x.stax_code + 8, 4)), "");
    }, "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP missing_stax_details (\"ZZ\")")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "FORM")) << r.transcript;
}

// The customer's currency decides which form appears: GBP equals BASECURR, so it is
// tax_detail_display although DA0525 is on.
TEST_F(SalesTaxWindow, BaseCurrencyCustomerGetsTheOneCurrencyWindow) {
    // The foreign option is on, but the customer trades in the base currency.
    set_projects({"DA0460", "DA0525"});
    const auto r = in_process([&] {
        order_lines("ORD3", {{'S', "EXEMPT", 500}, {'S', "PLAIN", 300}});
        customer("C4", "GBP", "T1", "T2", "");
        const ophead_row h = header_of("ORD3", "C4", 0);
        ophead_x x{};
        tax_details_window(&h, &x, 1);
        EXPECT_NEAR(stax_amount_get(&x, 0), 80, 1e-9);
        EXPECT_NEAR(stax_amount_get(&x, 1), 12, 1e-9);
    }, "ENTER\n");
    // Put back before the checks, so the next test starts from the suite's projects whatever they
    // find.
    set_projects({"DA0460"});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "FORM tax_detail_display")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "FORM tax_details ")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "T1   State tax                   800.00       80.00")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "T2   County tax                  300.00       12.00")) << r.transcript;
}

// No order lines are written and the block is filled by hand, so the figures shown can come only
// from the block. DA0525 is off here, yet the form is tax_details with both currencies.
TEST_F(SalesTaxWindow, StoredFiguresShowWithoutTaxableAmounts) {
    const auto r = in_process([&] {
        const ophead_row h = header_of("ORD4", "C1", 0);
        ophead_x x{};
        field_set(x.stax_code, 4, "T1");
        // QQ is not one of the suite's tax codes. The script has one ENTER for its pop-up and one
        // for the form.
        field_set(x.stax_code + 4, 4, "QQ");
        stax_amount_put(&x, 0, 12.5);
        stax_amountf_put(&x, 0, 25);
        tax_details_stored(&h, &x);
    }, "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "FORM tax_details")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP missing_stax_details (\"QQ\")")) << r.transcript;
    // Form rows count from 1 and the block's amounts from 0, so amount 0 appears in row 1.
    EXPECT_TRUE(has(r.transcript, "tax_amount[1] = \"       12.50\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "tax_amountf[1] = \"       25.00\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "inv_amount[1]")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "SCRIPT ENDED")) << r.transcript;
}

TEST_F(SalesTaxWindow, ForeignCustomerGetsBothCurrencies) {
    // The euro and its rates against the pound; rates of the financial
    // year of 15/03/24 (2023): the euro at 1.13 '*'.
    currency_test::write_classic("t1");
    currency_test::write_calendar("t1");
    set_key("SLCURRTYPE", "SP");
    set_key("SLYEAR", "24");
    set_key("SLPERIOD", "12");
    set_key("EXCHROUND", "");
    set_projects({"DA0460", "DA0525"});
    const auto r = in_process([&] {
        // Fixes today's date for the run; the rate depends on the date, so the expected figures
        // would otherwise change with the day.
        setenv("VESTRA_TODAY", "20240315", 1);
        order_lines("ORD5", {{'S', "PLAIN", 500}});
        customer("C5", "EUR", "T1", "T3", "");
        const ophead_row h = header_of("ORD5", "C5", 0);
        ophead_x x{};
        // The result is euros for one pound: 1 / 1.13 rounded to six decimals. The tolerance is
        // finer than that rounding, so an unrounded 0.88495575 would fail.
        EXPECT_NEAR(tax_exchange_rate("EUR"), 0.884956, 1e-9);
        tax_details_window(&h, &x, 1);
        // T1: 10 % of 500 in euros, 56.50 in pounds. T3: the threshold of
        // 100 pounds is 88.50 euros: 41.15 euros of tax, 46.50 pounds.
        EXPECT_NEAR(stax_amountf_get(&x, 0), 50, 1e-9);
        EXPECT_NEAR(stax_amount_get(&x, 0), 56.5, 1e-9);
        // In euros, 500 less 88.50 leaves 411.50, and 10 % of that is 41.15. Divided by 0.884956
        // it gives 46.50 pounds.
        EXPECT_NEAR(stax_amountf_get(&x, 1), 41.15, 1e-9);
        EXPECT_NEAR(stax_amount_get(&x, 1), 46.5, 1e-9);
        // A currency without rates is taken at 1:1 after its pop-up.
        EXPECT_EQ(tax_exchange_rate("SEK"), 1);
        // Mode 2 shows the stored figures only.
        x = ophead_x{};
        field_set(x.stax_code, 4, "T1");
        // The order would give 56.50 and 50 for T1, so 7 and 8 show that mode 2 does not
        // recalculate.
        stax_amount_put(&x, 0, 7);
        stax_amountf_put(&x, 0, 8);
        tax_details_window(&h, &x, 2);
        EXPECT_EQ(stax_amount_get(&x, 0), 7);
    }, "ENTER\nENTER\nENTER\n");
    set_projects({"DA0460"});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "FORM tax_details (ce/cetaxfns)")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "inv_amountf[1] = \"      500.00\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "inv_amount[1] = \"      565.00\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "tax_amountf[2] = \"       41.15\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP rate_missing (\"SP\", \"SEK\", \"GBP\")\n  | No exchange rate today (rate type SP) for currency SEK against GBP"))
        << r.transcript;
    // Only the second form can show 8.00 here, since the first had 50.00 in this row. The three
    // ENTERs answer the two forms and the pop-up for SEK.
    EXPECT_TRUE(has(r.transcript, "tax_amountf[1] = \"        8.00\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "FORM tax_detail_display")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "SCRIPT ENDED")) << r.transcript;
}

}  // namespace
