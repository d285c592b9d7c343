// The discount entries of a line and of an order after a despatch, on a
// temporary company: percentage and amount entries scale, what rounding
// leaves goes to the last entry, free-of-charge entries keep their values,
// an order's entries follow its goods value.
#include "sales/despatch/despatch_discounts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "common/screens/charge_repository/charge_repository.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/db/dbi.h"
#include "tables/charge_repository.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;

const auto* env = temp_company();

// A discount entry of the entity (a line key, or order + "~~~~").
void entry(const char* entity, int sequence, const char* type, const char* calculation, double value,
           double order_value = 0) {
    cgrepos_row r{};
    std::snprintf(r.repos_key1, sizeof r.repos_key1, "%s", CGRepKey('Y', "DISC", "OPORD", entity, CGRepSeqText(sequence)));
    std::snprintf(r.repos_key3, sizeof r.repos_key3, "%s", CGEntityKey("OPORD", entity, "SC01"));
    std::snprintf(r.chg_type, sizeof r.chg_type, "%s", type);
    std::snprintf(r.ratequal, sizeof r.ratequal, "%s", calculation);
    std::snprintf(r.rateval, sizeof r.rateval, "%20.6f", 5.0);
    r.baseval = 100;
    r.basecurrval = 10;
    r.trancurrval = value;
    r.chg_value = order_value;
    put_row("ce/cgrepos.m", r);
}

// The entries as sequence -> value.
std::map<int, double> values() {
    std::map<int, double> out;
    const int h = dbi_open("ce/cgrepos.m", 1, 0, 0);
    if (h < 0) return out;
    char key[128] = {};
    cgrepos_row r{};
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0) {
        double v = 0;
        std::memcpy(&v, &r.trancurrval, sizeof v);
        out[std::atoi(std::string(r.repos_key1 + 50, 4).c_str())] = v;
    }
    dbi_close(h, 0);
    return out;
}

std::map<int, double> order_values() {
    std::map<int, double> out;
    const int h = dbi_open("ce/cgrepos.m", 1, 0, 0);
    if (h < 0) return out;
    char key[128] = {};
    cgrepos_row r{};
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0) {
        double v = 0;
        std::memcpy(&v, &r.chg_value, sizeof v);
        out[std::atoi(std::string(r.repos_key1 + 50, 4).c_str())] = v;
    }
    dbi_close(h, 0);
    return out;
}

opdet_row line_of(double ordered, double despatched, double list_price) {
    opdet_row l{};
    std::snprintf(l.line_key, sizeof l.line_key, "%-10.10s%4d", "O1", 1);
    l.ordered_qty = ordered;
    l.despatched_qty = despatched;
    l.list_price = list_price;
    l.net_value = ordered * list_price;
    return l;
}

class DespatchDiscounts : public ::testing::Test {
protected:
    void SetUp() override { clear_table("ce/cgrepos.m"); }
    static constexpr const char* LINE = "O1           1";
};

// A line of 10 with a 20 percentage entry confirmed for 4 keeps 8; a free
// entry keeps its value.
TEST_F(DespatchDiscounts, PercentageEntryFollowsTheQuantity) {
    entry(LINE, 1, "PCT", "PERCENTAGE", 20);
    entry(LINE, 2, "FOC", "PERCENTAGE", 7);
    const child_result r = in_process([] {
        // list price 2: the target 4 x 2 = 8 leaves nothing to add.
        EXPECT_TRUE(opdent_rescale_line_discounts(line_of(4, 0, 2), LINE, 0, 1, 2, 10));
    }, "", "t1", false);
    ASSERT_EQ(r.status, 0) << r.transcript;
    const auto v = values();
    EXPECT_DOUBLE_EQ(v.at(1), 8);
    EXPECT_DOUBLE_EQ(v.at(2), 7) << "a free entry is never rescaled";
}

// An amount entry of a line despatched 0 (call type 2) is erased.
TEST_F(DespatchDiscounts, AmountEntryOfALineDespatchedNothingGoes) {
    entry(LINE, 1, "AMT", "AMOUNT", 20);
    const child_result r = in_process([] {
        EXPECT_TRUE(opdent_rescale_line_discounts(line_of(10, 0, 2), LINE, 0, 2, 2, 10));
    }, "", "t1", false);
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(values().empty());
}

// Three entries whose rescaled values fall 0.01 short of new quantity x
// list price: the last takes the 0.01.
TEST_F(DespatchDiscounts, RoundingShortfallGoesToTheLastEntry) {
    for (int i = 1; i <= 3; ++i) entry(LINE, i, "PCT", "PERCENTAGE", 10);
    const child_result r = in_process([] {
        // 10 x 1/3 = 3.33 each, 9.99 against 1 x 10.00.
        EXPECT_TRUE(opdent_rescale_line_discounts(line_of(1, 0, 10), LINE, 0, 1, 2, 3));
    }, "", "t1", false);
    ASSERT_EQ(r.status, 0) << r.transcript;
    const auto v = values();
    EXPECT_DOUBLE_EQ(v.at(1), 3.33);
    EXPECT_DOUBLE_EQ(v.at(2), 3.33);
    EXPECT_NEAR(v.at(3), 3.34, 1e-9);
}

// An order's entries scale by the despatched share of its goods value and
// give the order's new discount; nothing despatched erases them.
TEST_F(DespatchDiscounts, OrderEntriesFollowTheGoodsValue) {
    entry("O1        ~~~~", 1, "PCT", "PERCENTAGE", 10, 10);
    entry("O1        ~~~~", 2, "FOC", "PERCENTAGE", 3, 3);
    const child_result half = in_process([] {
        EXPECT_DOUBLE_EQ(opdent_rescale_order_discounts(50, 100, "O1"), -5);
    }, "", "t1", false);
    ASSERT_EQ(half.status, 0) << half.transcript;
    auto v = order_values();
    EXPECT_DOUBLE_EQ(v.at(1), 5);
    EXPECT_DOUBLE_EQ(v.at(2), 3);
    const child_result none = in_process([] {
        EXPECT_DOUBLE_EQ(opdent_rescale_order_discounts(0, 50, "O1"), 0);
    }, "", "t1", false);
    ASSERT_EQ(none.status, 0) << none.transcript;
    v = order_values();
    EXPECT_EQ(v.count(1), 0u);
    EXPECT_EQ(v.count(2), 1u) << "the free entry stays";
}

}  // namespace
