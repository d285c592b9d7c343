// Costing of requisition lines: discounts, price-per codes, the cost taken
// from a stock record and the recomputation of the dependent costs.
#include "common/purchasing/requisitions/requisition_costing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_test_support.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/purchasing.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

// Initialised with the file's globals, so the tests share one company environment: a key set by
// one test is still there for the next unless it is cleared.
TempCompanyEnvironment* const company = temp_company();

// Calls the costing directly after opening the company itself, where the later tests go through
// in_process once their keys are set.
TEST(RequisitionCosting, Discounts) {
    // Costs round to the company's value decimals, as a program starts with
    // them (another test may have left the key out).
    set_key("STVALDEC", "2");
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    // 12.5% of 80 is 10, leaving 70; type "0" gives 0 whatever the discount. "S" leaves 80
    // unchanged here, because this function is given no special price to put in its place.
    const struct {
        double amount;
        double discount;
        const char* type;
        double net;
    } cases[] = {
        {80, 12.5, "%", 70}, {80, 5, "V", 75}, {80, 50, "0", 0}, {80, 50, " ", 80}, {80, 50, "S", 80}, {80, 0, "%", 80},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(poreq_discount_apply(c.amount, c.discount, c.type), c.net) << c.type << " " << c.discount;
    // For any type but "S" the net stock cost plays no part: 80 - 5 = 75, and the 70 is ignored.
    EXPECT_DOUBLE_EQ(poreq_special_net(80, 70, 5, "V", 1, "*"), 75);
    // A special price is per stock unit: a box of 12 at 5.00 a piece.
    EXPECT_DOUBLE_EQ(poreq_special_net(80, 5, 0, "S", 12, "*"), 60);
    // With "/" the factor divides: 5 / 4 = 1.25. The cost of 80 does not enter into either special
    // price.
    EXPECT_DOUBLE_EQ(poreq_special_net(80, 5, 0, "S", 4, "/"), 1.25);
}

TEST(RequisitionCosting, PricePerCodesScaleOnlyWhenInUse) {
    // The key has to be set before in_process runs the checks, as the multiplier depends on it.
    set_key("POPERCODE", "Y");
    EXPECT_EQ(in_process([] {
                  EXPECT_EQ(poreq_price_per("100"), 100);
                  // A unit cost of 0.0125 is shown as 1.25 per 100, which is what the multiplier
                  // is for.
                  EXPECT_DOUBLE_EQ(0.0125 * poreq_price_per("100"), 1.25);
                  EXPECT_EQ(poreq_price_per("0"), 1);
                  // A letter rules out the whole code; the leading digits are not taken as 10.
                  EXPECT_EQ(poreq_price_per("10A"), 1);
                  EXPECT_EQ(poreq_price_per(""), 1);
              }).status,
              0);
    // The same code that gave 100 now gives 1, so the setting decides before the code is looked
    // at.
    set_key("POPERCODE", "N");
    EXPECT_EQ(in_process([] { EXPECT_EQ(poreq_price_per("100"), 1); }).status, 0);
    set_key("POPERCODE", nullptr);
}

TEST(RequisitionCosting, TheCostTypeChoosesTheStockCost) {
    // The costs are 1, 2 and the third, so the result tells which field was taken. "E" with a
    // third cost of 0 follows STCOSTTYPE; with 3 it takes the third cost and STCOSTTYPE no longer
    // matters. "X" stands for the letters that have no case of their own.
    const struct {
        const char* po_type;
        const char* st_type;
        double third;
        double cost;
    } cases[] = {
        {"E", "S", 0, 1.0}, {"E", "C", 0, 2.0}, {"E", "S", 3, 3.0}, {"C", "S", 3, 2.0},
        {"L", "S", 3, 2.0}, {"S", "C", 3, 1.0}, {"X", "S", 3, 3.0},
    };
    for (const auto& c : cases) {
        set_key("POCOSTTYPE", c.po_type);
        set_key("STCOSTTYPE", c.st_type);
        EXPECT_EQ(in_process([&] {
                      stock_row s{};
                      s.standard_cost = 1;
                      s.current_cost = 2;
                      s.expected_cost = c.third;
                      EXPECT_DOUBLE_EQ(poreq_stock_cost(s), c.cost) << c.po_type << c.st_type << c.third;
                  }).status,
                  0);
    }
    set_key("POCOSTTYPE", nullptr);
    set_key("STCOSTTYPE", nullptr);
}

// A line whose local costs agree with each other: 10 stock units to the purchase unit, so a net 18
// is 1.8 per stock unit. The foreign costs stay 0, so a value found there afterwards came from the
// recosting.
poreqd_row costed_line() {
    poreqd_row l{};
    l.line_type[0] = 'P';
    l.stqtydp[0] = '2';
    l.qtydp[0] = '2';
    l.unit_conv[0] = '*';
    l.unit_factor = 10;
    l.quantity = 3;
    l.unit_cost = 20;
    l.net_unit_cost = 18;
    l.net_st_unit_cost = 1.8;
    return l;
}

TEST(RequisitionCosting, RecostingDerivesStockUnitsTotalsAndForeignCosts) {
    set_key("STVALDEC", "4");
    set_key("LOCALDEC", "2");
    EXPECT_EQ(in_process([] {
                  poreqd_row l = costed_line();
                  // From local at rate 2: quantity 3 x 10 = 30 stock units, cost 20 x 2 = 40
                  // foreign, 20 / 10 = 2 per stock unit, and total 18 x 3 = 54 local or 108
                  // foreign. Totals use the net cost, not the gross.
                  poreq_line_recost(l, 2.0, 2, 1);
                  EXPECT_DOUBLE_EQ(l.stock_quantity, 30);
                  EXPECT_DOUBLE_EQ(l.foreign_cost, 40);
                  EXPECT_DOUBLE_EQ(l.stock_unit_cost, 2);
                  EXPECT_DOUBLE_EQ(l.stock_unit_fcost, 4);
                  EXPECT_DOUBLE_EQ(l.net_st_foreign_cost, 3.6);
                  EXPECT_DOUBLE_EQ(l.net_foreign_cost, 36);
                  EXPECT_DOUBLE_EQ(l.total_cost, 54);
                  EXPECT_DOUBLE_EQ(l.total_fcost, 108);
                  EXPECT_DOUBLE_EQ(poreq_line_value(l), 54);

                  // From foreign: the local costs follow, the foreign stock-unit cost stays.
                  poreqd_row f = l;
                  // The foreign costs are moved away from what the first pass left, so the local
                  // ones must change: 50 / 2 = 25, 44 / 2 = 22, 4.4 / 2 = 2.2, and the total 22 x
                  // 3 = 66.
                  f.foreign_cost = 50;
                  f.net_foreign_cost = 44;
                  f.net_st_foreign_cost = 4.4;
                  // Deliberately not 50 / 10 = 5, so that deriving this cost again would show.
                  f.stock_unit_fcost = 7.77;
                  poreq_line_recost(f, 2.0, 2, 0);
                  EXPECT_DOUBLE_EQ(f.unit_cost, 25);
                  EXPECT_DOUBLE_EQ(f.net_unit_cost, 22);
                  EXPECT_DOUBLE_EQ(f.net_st_unit_cost, 2.2);
                  EXPECT_DOUBLE_EQ(f.stock_unit_fcost, 7.77);
                  EXPECT_DOUBLE_EQ(f.total_cost, 66);

                  // The costs stay above 0 here; the quantity alone has to bring the totals down
                  // to 0.
                  poreqd_row none = costed_line();
                  none.quantity = 0;
                  poreq_line_recost(none, 2.0, 2, 1);
                  EXPECT_DOUBLE_EQ(none.stock_quantity, 0);
                  EXPECT_DOUBLE_EQ(none.total_cost, 0);
                  EXPECT_DOUBLE_EQ(none.total_fcost, 0);
              }).status,
              0);
    set_key("STVALDEC", nullptr);
    set_key("LOCALDEC", nullptr);
}

TEST(RequisitionCosting, DiscountTexts) {
    set_key("STVALDEC", "2");
    EXPECT_EQ(in_process([] {
                  // For "V" the texts are the foreign cost less the net one, 40 - 36 = 4.00 and 4
                  // - 3.6 = 0.40. The line's own discount is still 0, so it cannot be their
                  // source.
                  poreqd_row l = costed_line();
                  char st[21];
                  char pu[21];
                  l.discount_type[0] = 'V';
                  l.foreign_cost = 40;
                  l.net_foreign_cost = 36;
                  l.stock_unit_fcost = 4;
                  l.net_st_foreign_cost = 3.6;
                  poreq_discount_text(st, pu, l, 0);
                  EXPECT_EQ(trim(pu), "4.00");
                  EXPECT_EQ(trim(st), "0.40");
                  l.discount_type[0] = '%';
                  // The costs still differ by 10%, so "12.5%" shows that a percentage is taken
                  // from the discount field. It is the same for both units.
                  l.discount = 12.5;
                  poreq_discount_text(st, pu, l, 0);
                  EXPECT_EQ(trim(pu), "12.5%");
                  EXPECT_STREQ(st, pu);
                  l.discount_type[0] = ' ';
                  // With no discount type, a net cost of 0 against a cost of 40 reads as free of
                  // charge; a non-zero flag leaves that text out.
                  l.net_foreign_cost = 0;
                  poreq_discount_text(st, pu, l, 0);
                  EXPECT_EQ(trim(pu), "Free of charge");
                  poreq_discount_text(st, pu, l, 1);
                  EXPECT_EQ(trim(pu), "");
              }).status,
              0);
    set_key("STVALDEC", nullptr);
}

// Under kept rates the requisition keeps the rate of its currency against
// the base currency as the rate record gives it (an amount in the base
// currency, operator and rate, gives the amount in the requisition's):
// costs go from local to foreign that way and back the other, rounded to
// the cost decimals, not to whole units.
class KeptRateCosting : public ::testing::Test {
protected:
    // Fixes today to the day the headers below are made and writes the currency tables before any
    // test of the suite looks up a rate.
    static void SetUpTestSuite() {
        setenv("VESTRA_TODAY", "20240315", 1);
        currency_test::write_classic("t1");
        for (const auto& [k, v] : {std::pair{"BASECURR", "GBP"}, {"PLYEAR", "24"}, {"PLCURRTYPE", "SP"},
                                    {"PLPERIOD", "03"}, {"STVALDEC", "4"}, {"LOCALDEC", "2"}})
            set_key(k, v);
        install_projects({"DA0659"});
    }
    // Empties the project list and the keys again, so that tests outside this fixture cost without
    // kept rates.
    static void TearDownTestSuite() {
        install_projects({});
        for (const char* k : {"BASECURR", "PLYEAR", "PLCURRTYPE", "PLPERIOD", "STVALDEC", "LOCALDEC"})
            set_key(k, nullptr);
    }
};

poreq_row kept_rate_header(const char* currency) {
    poreq_row h{};
    field_set(h.currency_code, currency);
    // A rate of 1 would leave costs as they are, so a converted amount can only come from the kept
    // rate.
    h.currency_rate = 1;
    h.create_date = static_cast<int32_t>(datchk("15/03/24"));
    return h;
}

poreq_x kept_rates(double rate, const char* op) {
    poreq_x x{};
    x.exrate1 = rate;
    field_set(x.exop1, op);
    return x;
}

TEST_F(KeptRateCosting, CostsConvertThroughTheKeptRateBothWays) {
    // The operator is applied from local to foreign and reversed on the way back. 20.1234 x 1.15 =
    // 23.14191 rounds to 23.1419, which divided by 1.15 gives 20.1234 again. With "/", 1 / 0.0053
    // gives 188.6792, and 1000 x 0.0053 gives 5.3.
    const struct {
        const char* currency;
        double rate;
        const char* op;
        double local;     // unit_cost from local ...
        double foreign;   // ... gives foreign_cost
        double back;      // foreign_cost from foreign ...
        double local_of;  // ... gives unit_cost
    } cases[] = {
        {"EUR", 1.15, "*", 20.1234, 23.1419, 23.1419, 20.1234},
        {"EUR", 2, "*", 10.5, 21, 21, 10.5},  // the kept rate, not the table's
        {"USD", 0.8, "/", 10, 12.5, 12.5, 10},
        {"JPY", 0.0053, "/", 1, 188.6792, 1000, 5.3},
        {"USD", 1.25, "*", 0.3333, 0.4166, 0.4166, 0.3333},
    };
    EXPECT_EQ(in_process([&] {
                  for (const auto& c : cases) {
                      SCOPED_TRACE(std::string(c.currency) + " " + c.op + std::to_string(c.rate));
                      const poreq_row h = kept_rate_header(c.currency);
                      // Must come before the recosting, which is not handed the kept rate but uses
                      // the record set up last; each case replaces the one before.
                      poreq_rates_setup(h, kept_rates(c.rate, c.op));
                      poreqd_row l = costed_line();
                      l.unit_cost = l.net_unit_cost = c.local;
                      l.net_st_unit_cost = c.local / 10;
                      poreq_line_recost(l, h.currency_rate, 2, 1);
                      // The tolerance is far below the fourth decimal, so the rounding to STVALDEC
                      // is checked too.
                      EXPECT_NEAR(l.foreign_cost, c.foreign, 1e-9);
                      EXPECT_NEAR(l.net_foreign_cost, c.foreign, 1e-9);
                      poreqd_row f = costed_line();
                      f.foreign_cost = f.net_foreign_cost = c.back;
                      poreq_line_recost(f, h.currency_rate, 2, 0);
                      EXPECT_NEAR(f.unit_cost, c.local_of, 1e-9);
                      EXPECT_NEAR(f.net_unit_cost, c.local_of, 1e-9);
                      EXPECT_NEAR(poreq_local_of(c.back, h.currency_rate), c.local_of, 1e-9);
                  }
              }).status,
              0);
}

// The rate a requisition keeps is the one its supplier's currency has now:
// a cost in local currency becomes that rate's amount in the currency.
TEST_F(KeptRateCosting, TheRateKeptFromTheSupplierCurrencyCostsTheLine) {
    EXPECT_EQ(in_process([] {
                  rate_record rate{};
                  ASSERT_EQ(currency_rate_for_company("", "EUR", &rate, nullptr), 1);
                  // A rate of 1 would let the test pass without any conversion, so the table's
                  // rate must be above it.
                  ASSERT_GT(rate.rate, 1);
                  const poreq_row h = kept_rate_header("EUR");
                  poreq_rates_setup(h, kept_rates(rate.rate, rate.op));
                  poreqd_row l = costed_line();
                  l.unit_cost = 100;
                  poreq_line_recost(l, h.currency_rate, 2, 1);
                  EXPECT_NEAR(l.foreign_cost, 100 * rate.rate, 1e-9) << rate.op;
              }).status,
              0);
}

}  // namespace
