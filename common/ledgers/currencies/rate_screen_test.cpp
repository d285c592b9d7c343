/*
 * Pins down how exchange rates are shown, checked and entered. The text and check tests call their
 * function directly, while the screen tests let curr_convert find a rate, copy the record with
 * curr_last_rate and then drive curr_rate_screen with scripted keys. What the user saw is judged
 * from the transcript, what was stored from the record copy.
 */
#include "common/ledgers/currencies/rate_screen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_test_support.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/screen_scripted.h"
#include "platform/screen/screen_state.h"

namespace {

using namespace currency_test;

const auto* const env = environment();

TEST(RateText, CutAfterTheSignificantDigits) {
    char text[21];
    curr_rate_text(text, 1.25, 0);
    EXPECT_STREQ(text, "1.250000000         ");
    // Trailing zeros count as digits, and the blank padding goes with the cut: 1, 2, 5 and 0 make
    // four.
    curr_rate_text(text, 1.25, 4);
    EXPECT_STREQ(text, "1.250");
    // Zeros before the first non-zero digit do not count, so 1, 2 and 5 are the three digits.
    curr_rate_text(text, 0.0125, 3);
    EXPECT_STREQ(text, "0.0125");
    // Never short of the whole part.
    curr_rate_text(text, 1234.5, 2);
    EXPECT_STREQ(text, "1234");
}

// Zero is exempt from the digit count: "0" with 4 digits gives 2, or 0 when zero is allowed, but
// not 3. An empty text counts as zero, and a trailing letter as in "1.5x" makes the text no
// number. The rates given for failing rows are not compared.
TEST(RateCheck, TextsAndTheirResults) {
    struct {
        const char* text;
        int digits;
        int zero_allowed;
        int result;
        double rate;
    } cases[] = {
        {"1.500", 4, 0, 0, 1.5}, {"1.5", 4, 0, 3, 0},   {"0.0125", 3, 0, 0, 0.0125}, {"1.2500", 5, 0, 0, 1.25},
        {"12", 0, 0, 0, 12},     {"0", 4, 0, 2, 0},     {"0", 4, 1, 0, 0},           {"abc", 4, 0, 1, 0},
        {"1.5x", 0, 0, 1, 0},    {"", 4, 0, 2, 0},
    };
    for (const auto& c : cases) {
        // An unlikely value, so that a change of errcode by the check shows up below.
        errcode = -77;
        double rate = -1;
        EXPECT_EQ(curr_rate_check(c.text, &rate, c.digits, 0, c.zero_allowed), c.result) << c.text;
        if (c.result == 0) {
            EXPECT_DOUBLE_EQ(rate, c.rate) << c.text;
        }
        EXPECT_EQ(errcode, -77);
    }
}

class RateScreen : public ::testing::Test {
protected:
    void SetUp() override { use_company(kClassic); }
    // Runs the screen over the record under a script; the transcript.
    std::string run(rate_record& r, int entry, const std::string& keys, int* result) {
        return screen_scripted(keys, [&] { *result = curr_rate_screen(&r, entry); });
    }
};

TEST_F(RateScreen, FixedRatesAreOnlyShown) {
    ASSERT_EQ(curr_convert("CHF", "GBP", "SP", "24", "", 0, nullptr, 0, nullptr, "10/03/24", "", 0, 0), 0);
    rate_record r = curr_last_rate();
    // Entry is requested, so the indicator alone must keep the rate from being read.
    field_set(r.fixed, "Y");
    int result = 0;
    const std::string shown = run(r, 1, "F9\n", &result);
    EXPECT_EQ(result, -1);
    EXPECT_NE(shown.find("FORM exchange_rates (ce/currency)"), std::string::npos) << shown;
    EXPECT_NE(shown.find("exchange_rate1 = \"1.170\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("exchange_rate2 = \"0.9500\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("cross_currency_desc = \"Euro\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("F9 Continue"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("READ"), std::string::npos) << shown;
}

TEST_F(RateScreen, AnUnfixedRateIsEnteredAndChecked) {
    ASSERT_EQ(curr_convert("EUR", "GBP", "SP", "24", "", 0, nullptr, 0, nullptr, "10/03/24", "", 0, 0), 0);
    rate_record r = curr_last_rate();
    int result = 0;
    // 1.5 has too few digits for the pair (4), 0 is refused, 1.500 passes.
    const std::string shown = run(r, 1, "=1.5\nF9\nENTER\n=0\nF9\nENTER\n=1.500\nF9\n", &result);
    EXPECT_EQ(result, -1);
    EXPECT_DOUBLE_EQ(+r.rate, 1.5);
    EXPECT_NE(shown.find("POPUP wrong_rate_digits (\"4\")"), std::string::npos) << shown;
    EXPECT_NE(shown.find("POPUP enter_rate"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("READ exchange_rates.exchange_rate2"), std::string::npos) << shown;
}

TEST_F(RateScreen, AbandoningLeavesTheRecordAlone) {
    ASSERT_EQ(curr_convert("EUR", "GBP", "SP", "24", "", 0, nullptr, 0, nullptr, "10/03/24", "", 0, 0), 0);
    rate_record r = curr_last_rate();
    int result = -1;
    // 2.000 has the four digits this pair wants, so it is F1 and not the check that keeps it out.
    run(r, 1, "=2.000\nF1\n", &result);
    EXPECT_EQ(result, 0);
    EXPECT_DOUBLE_EQ(+r.rate, 1.17);
    // Without the entry flag the screen only shows the rates.
    run(r, 0, "F9\n", &result);
    EXPECT_EQ(result, -1);
}

TEST_F(RateScreen, RatesEnteredAfterAFailedSetUpMakeTheRecordUsable) {
    ASSERT_EQ(curr_convert("EUR", "GBP", "YR", "25", "", 0, nullptr, 0, nullptr, "10/03/24", "", 0, 0), 4);
    rate_record r = curr_last_rate();
    EXPECT_EQ(curr_apply_rate(100, &r, 2), 0);
    int result = 0;
    // Three digits pass here, though the same pair demanded four above: that count is not enforced
    // after the failed set-up.
    run(r, 1, "=1.16\nF9\n", &result);
    EXPECT_EQ(result, -1);
    EXPECT_DOUBLE_EQ(curr_apply_rate(100, &r, 2), 116);
}

}  // namespace
