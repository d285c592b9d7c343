/*
 * Runs one table of periods and expected answers against a calendar written for the temporary
 * company, with PRPERIOD set to 2401.
 */
#include "common/projects/resource_journal/resource_posting_period.h"

#include <gtest/gtest.h>

#include <string>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/screens/testing/common_test_support.h"

namespace {

using common_test::set_key;

TempCompanyEnvironment* const company = temp_company();

TEST(ResourcePostingPeriod, EarlierPeriodsPostInTheCurrentOne) {
    currency_test::write_calendar("t1");
    set_key("PRPERIOD", "2401");
    struct period_case {
        const char* period;
        const char* answer;
    };
    // 2403 comes twice in a row, so its second call takes the kept answer; 9950 has no start in
    // the calendar.
    for (const period_case c : {period_case{"", "2401"}, period_case{"2312", "2401"}, period_case{"2401", "2401"},
                                period_case{"2403", "2403"}, period_case{"2403", "2403"}, period_case{"9950", ""}}) {
        EXPECT_EQ(std::string(rl_posting_period(c.period)), c.answer) << "period " << c.period;
    }
}

}  // namespace
