// The currency of a contract: the factor a contract cost is turned into
// the base currency with, how EXCHROUND rounds it, and a fixed contract
// rate taking its place.
#include "common/purchasing/contracts/contract_currency.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_records.h"
#include "common/ledgers/currencies/currency_test_support.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

class ContractCurrency : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("VESTRA_TODAY", "20240315", 1);
        currency_test::write_classic("t1");
        const struct {
            const char* second;
            const char* op;
            double rate;
        } pairs[] = {{"USD", "*", 1.25}, {"SEK", "/", 10.5}, {"EUR", "*", 3}, {"GBP", "*", 1}};
        for (const auto& p : pairs) {
            currency_rec def{};
            const std::string key = currency_test::def_key("GBP", 24, p.second, "SP");
            std::memcpy(&def, key.data(), 10);
            field_set(def.operator_, p.op);
            field_set(def.frequency, "S");
            def.decimals = 2;
            currency_test::write_row("t1", "cencur.m", &def, sizeof def);
            cerate_row rate{};
            const std::string rk = currency_test::rate_key({"GBP", p.second, "SP", 24, "01/03/24", "", p.rate});
            std::memcpy(&rate, rk.data(), 20);
            rate.rate = p.rate;
            currency_test::write_row("t1", "cerate.m", &rate, sizeof rate);
        }
        for (const auto& [k, v] : {std::pair{"PLYEAR", "24"}, {"PLCURRTYPE", "SP"}, {"BASECURR", "GBP"},
                                    {"PLPERIOD", "03"}, {"LOCALDEC", "2"}, {"STVALDEC", "2"}})
            set_key(k, v);
    }
};

TEST_F(ContractCurrency, TheFactorIsTheRateOrItsReciprocalRoundedUnderExchround) {
    struct factor_case {
        const char* currency;
        const char* exchround;
        double factor;
        double cost_of_ten;  // at the cost decimals (STVALDEC 2)
    };
    const std::vector<factor_case> cases = {
        {"USD", nullptr, 0.8, 8},          // "*" 1.25: its reciprocal
        {"SEK", nullptr, 10.5, 105},       // "/" stays
        {"EUR", nullptr, 0.333333, 3.33},  // rounded to 6 decimals
        {"EUR", "NO", 1.0 / 3, 3.33},      // unrounded
        {"", nullptr, 1, 10},              // no currency of his own: the base currency
    };
    for (const factor_case& c : cases) {
        SCOPED_TRACE(std::string(c.currency) + (c.exchround ? " NO" : ""));
        set_key("EXCHROUND", c.exchround);
        contract_header h{};
        contract_header_terms t{};
        h.create_date = 1;
        ASSERT_TRUE(posched_currency_setup("", c.currency, t, h, true));
        EXPECT_DOUBLE_EQ(posched_currency_factor(), c.factor);
        EXPECT_DOUBLE_EQ(posched_cost_convert(10, h, t), c.cost_of_ten);
        // A fixed rate of the contract takes the factor's place.
        t.contract_rate = 2;
        EXPECT_DOUBLE_EQ(posched_cost_convert(10, h, t), 20);
    }
    set_key("EXCHROUND", nullptr);
}

}  // namespace
