// Costing of requisition lines: discounts, price-per codes, the cost taken
// from a stock record and the recomputation of the dependent costs.
#include "common/purchasing/requisitions/requisition_costing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "tables/requisitions.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

TEST(RequisitionCosting, Discounts) {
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
    EXPECT_DOUBLE_EQ(poreq_special_net(80, 70, 5, "V", 1, "*"), 75);
}

TEST(RequisitionCosting, PricePerCodesScaleOnlyWhenInUse) {
    set_key("POPERCODE", "Y");
    EXPECT_EQ(in_child([] {
                  EXPECT_EQ(poreq_price_per("100"), 100);
                  EXPECT_DOUBLE_EQ(0.0125 * poreq_price_per("100"), 1.25);
                  EXPECT_EQ(poreq_price_per("0"), 1);
                  EXPECT_EQ(poreq_price_per("10A"), 1);
                  EXPECT_EQ(poreq_price_per(""), 1);
              }).status,
              0);
    set_key("POPERCODE", "N");
    EXPECT_EQ(in_child([] { EXPECT_EQ(poreq_price_per("100"), 1); }).status, 0);
    set_key("POPERCODE", nullptr);
}

TEST(RequisitionCosting, TheCostTypeChoosesTheStockCost) {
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
        EXPECT_EQ(in_child([&] {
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
    EXPECT_EQ(in_child([] {
                  poreqd_row l = costed_line();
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
                  f.foreign_cost = 50;
                  f.net_foreign_cost = 44;
                  f.net_st_foreign_cost = 4.4;
                  f.stock_unit_fcost = 7.77;
                  poreq_line_recost(f, 2.0, 2, 0);
                  EXPECT_DOUBLE_EQ(f.unit_cost, 25);
                  EXPECT_DOUBLE_EQ(f.net_unit_cost, 22);
                  EXPECT_DOUBLE_EQ(f.net_st_unit_cost, 2.2);
                  EXPECT_DOUBLE_EQ(f.stock_unit_fcost, 7.77);
                  EXPECT_DOUBLE_EQ(f.total_cost, 66);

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
    EXPECT_EQ(in_child([] {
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
                  l.discount = 12.5;
                  poreq_discount_text(st, pu, l, 0);
                  EXPECT_EQ(trim(pu), "12.5%");
                  EXPECT_STREQ(st, pu);
                  l.discount_type[0] = ' ';
                  l.net_foreign_cost = 0;
                  poreq_discount_text(st, pu, l, 0);
                  EXPECT_EQ(trim(pu), "Free of charge");
                  poreq_discount_text(st, pu, l, 1);
                  EXPECT_EQ(trim(pu), "");
              }).status,
              0);
    set_key("STVALDEC", nullptr);
}

}  // namespace
