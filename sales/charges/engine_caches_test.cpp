// The rule cache and filters, the token-value cache and the criteria
// loader, over rules saved on a temporary company.
#include "sales/charges/engine_caches.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sales/charges/charge_test_rows.h"
#include "sales/charges/expression_elements.h"
#include "sales/charges/scheme_tables.h"

namespace {

using namespace charge_test;

// Called during static initialisation, before a suite runs, so the rules below go to a temporary
// company; the pointer itself is not read here.
TempCompanyEnvironment* const company = temp_company();

// A null list gives an empty text, so a text that must be found also shows that a list came back.
std::string criteria_of_rules(const CGRuleList* rules) {
    std::string all;
    if (rules)
        for (const CGRuleEntry& e : *rules) all += "[" + e.criteria + "]";
    return all;
}

class Filters : public ::testing::Test {
protected:
    // Each rule tests one thing, so its absence can be put down to one filter. The first joins C1
    // and C2 with "||", so customer C2 matches only through the second value.
    static void SetUpTestSuite() {
        ASSERT_EQ(cg_save_rule("FA", 1, "0001", "two customers", 'C', "001_CUSTOMER==\"C1\"||001_CUSTOMER==\"C2\""), 0);
        ASSERT_EQ(cg_save_rule("FA", 2, "0002", "everyone", 'C', "001_LINETYPE==\"P\""), 0);
        ASSERT_EQ(cg_save_rule("FA", 3, "0003", "late", 'C', "001_PRICINGDATE>\"01/06/26\""), 0);
        ASSERT_EQ(cg_save_rule("FA", 4, "0004", "one product", 'C', "001_PRODUCT==\"P1\""), 0);
    }
    // The caches outlast a test: a list filtered for C1 earlier would otherwise be reused for C1
    // here.
    void SetUp() override {
        unsetenv("CGCACHE");
        CGFreeRuleCaches();
    }
    void TearDown() override {
        unsetenv("CGFILTER");
        CGFreeRuleCaches();
    }
};

TEST_F(Filters, TheCustomerFilterKeepsTheRulesThatCanApply) {
    setenv("CGFILTER", "Y", 1);
    const struct {
        const char* customer;
        bool first_rule;
    } cases[] = {{"C2", true}, {"C3", false}};
    for (const auto& c : cases) {
        CGFilterCustomer(c.customer, "", "01/01/26");
        // Needed after each customer filter, because CGRuleSource returns the product list, which
        // is built from the customer's.
        CGFilterProduct("", "", "");
        const std::string kept = criteria_of_rules(CGRuleSource());
        EXPECT_EQ(kept.find("\"C2\"") != std::string::npos, c.first_rule) << c.customer << kept;
        EXPECT_NE(kept.find("LINETYPE"), std::string::npos) << "a rule without a customer stays";
        EXPECT_NE(kept.find("PRODUCT"), std::string::npos) << "an empty product keeps every rule";
    }
    // The customer is still C3 from the last round; only the product list is rebuilt, and the rule
    // for P1 fails against P2.
    CGFilterProduct("W1", "P2", "");
    EXPECT_EQ(criteria_of_rules(CGRuleSource()).find("PRODUCT"), std::string::npos);
}

TEST_F(Filters, ThePricingDateCountsOnlyWithD) {
    for (const char* setting : {"Y", "D"}) {
        // Both rounds filter C1, and a repeated customer keeps its list; without this the D round
        // would see the list built under Y.
        CGFreeRuleCaches();
        setenv("CGFILTER", setting, 1);
        CGFilterCustomer("C1", "", "01/01/26");
        CGFilterProduct("", "", "");
        const bool kept = criteria_of_rules(CGRuleSource()).find("PRICINGDATE") != std::string::npos;
        // The rule wants a date after 1 June and the pricing date is 1 January, so Y keeps it and
        // D drops it.
        EXPECT_EQ(kept, std::string(setting) == "Y") << setting;
    }
}

TEST_F(Filters, TheSameCustomerAgainReusesItsList) {
    setenv("CGFILTER", "Y", 1);
    CGFilterCustomer("C1", "", "01/01/26");
    EXPECT_EQ(CGFilteredCustomer(), "C1");
    // Saved after C1's list was built and the only rule holding "X", so it tells a rebuilt list
    // from a reused one.
    ASSERT_EQ(cg_save_rule("FB", 1, "0001", "new", 'C', "001_LINETYPE==\"X\""), 0);
    CGFilterCustomer("C1", "", "01/01/26");
    CGFilterProduct("", "", "");
    EXPECT_EQ(criteria_of_rules(CGRuleSource()).find("\"X\""), std::string::npos) << "not rebuilt";
    CGFilterCustomer("C2", "", "01/01/26");
    CGFilterProduct("", "", "");
    EXPECT_NE(criteria_of_rules(CGRuleSource()).find("\"X\""), std::string::npos) << "rebuilt for a new customer";
}

TEST_F(Filters, WithOnlyTheCacheTheRulesComeFromIt) {
    setenv("CGCACHE", "Y", 1);
    CGLoadRuleCache();
    ASSERT_NE(CGRuleSource(), nullptr);
    EXPECT_NE(criteria_of_rules(CGRuleSource()).find("LINETYPE"), std::string::npos);
    // Loading leaves a loaded cache alone, so the old one has to go before the unset variable can
    // take effect.
    CGFreeRuleCaches();
    unsetenv("CGCACHE");
    CGLoadRuleCache();
    EXPECT_EQ(CGRuleSource(), nullptr) << "no cache: the rules are read each time";
}

TEST(CriteriaTexts, LinesAreJoinedInOrder) {
    std::string long_text(150, 'A');
    long_text += "==\"B\"";
    // 150 letters plus the five characters of =="B" make 155, stored as two lines.
    ASSERT_EQ(cg_replace_criteria('G', "JOIN", long_text), 2);
    std::string text = "old";
    ASSERT_TRUE(CGLoadCriteria(text, "GJOIN"));
    EXPECT_EQ(text, long_text);
    EXPECT_FALSE(CGLoadCriteria(text, "GNONE"));
    EXPECT_EQ(text, "");
}

TEST(TokenValues, NumbersChangeOnlyBeyondSixDecimals) {
    CGCacheList(2, nullptr);
    CGToken t;
    t.text = "001_LINEVALUE";
    t.value = cg_number(1.0);
    CGCacheTokenValue(t, "sop_order_header");
    // The change of 0.0000001 is below six decimals, so the cached value stays 1.0 and no second
    // entry appears.
    t.value = cg_number(1.0000001);
    CGCacheTokenValue(t, "sop_order_header");
    const CGTokenList* cached = CGCachedTokens("sop_order_header");
    ASSERT_NE(cached, nullptr);
    ASSERT_EQ(cached->tokens.size(), 1u);
    EXPECT_EQ(cached->tokens[0].text, "LINEVALUE") << "the group prefix is left off";
    EXPECT_DOUBLE_EQ(cached->tokens[0].value.v.n, 1.0);
    t.value = cg_text("abc");
    CGCacheTokenValue(t, "sop_order_header");
    EXPECT_STREQ(CGCachedTokens("sop_order_header")->tokens[0].value.v.s, "abc");
    CGCacheList(4, "sop_order_header");
    EXPECT_EQ(CGCachedTokens("sop_order_header"), nullptr);
    EXPECT_EQ(CGCacheList(2, nullptr), nullptr);
}

}  // namespace
