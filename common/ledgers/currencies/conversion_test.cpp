/*
 * Checks currency conversion from the set-up of a rate record to the rounded amount. The
 * Conversion tests run once with the classic tables and once with the currency pair tables, and
 * expect equal amounts but each family's own failure codes. They select a company, set up a
 * conversion and then examine the shared last record, copying it where an amount is to be
 * converted. The ApplyRate tests build records by hand and need no tables; one of them compares
 * the rounding with an oracle in whole-number arithmetic. The remaining tests cover failure
 * reports and the rules for decimals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_test_support.h"
#include "platform/base/strings.h"
#include "platform/print/runlog.h"
#include "platform/screen/screen_scripted.h"
#include "platform/screen/screen_state.h"

namespace {

using namespace currency_test;

// Initialised at namespace scope, so environment() is called before the tests run and not by one
// of them.
const auto* const env = environment();

// One conversion with its outcome in either family. In a failing case both codes are set and the
// amount and operator are not compared, which is why they are 0 and empty.
struct lookup_case {
    const char* name;
    const char* target;
    const char* source;
    const char* type;
    const char* year;
    const char* period;
    const char* date;
    double amount;
    int classic_code;  // failure code with the classic tables
    int pair_code;     // with the currency pair tables
    double expected;   // the amount converted at 2 (JPY 0) decimals
    const char* op;    // operator of the first leg
};

// The same rates in both families: every case must give the same amount,
// and a failure the code of its family.
const lookup_case lookup_cases[] = {
    {"same currency", "GBP", "GBP", "SP", "24", "", "10/03/24", 100, 0, 0, 100, "*"},
    {"multiply on the rate's date", "EUR", "GBP", "SP", "24", "", "10/03/24", 100, 0, 0, 117, "*"},
    {"rounded to the target's decimals", "EUR", "GBP", "SP", "24", "", "10/03/24", 10.01, 0, 0, 11.71, "*"},
    {"earlier dated rate, never the later one", "EUR", "GBP", "SP", "24", "", "15/03/24", 100, 0, 0, 117, "*"},
    {"a later date takes its own rate", "EUR", "GBP", "SP", "24", "", "25/03/24", 100, 0, 0, 120, "*"},
    {"earlier rate of an earlier year", "EUR", "GBP", "SP", "24", "", "05/01/24", 100, 0, 0, 113, "*"},
    {"divide, to a currency without decimals", "JPY", "GBP", "SP", "24", "", "10/03/24", 1.23, 0, 0, 232, "/"},
    {"definition stored the other way round", "GBP", "USD", "SP", "24", "", "10/03/24", 125, 0, 0, 100, "/"},
    {"through the cross currency", "CHF", "GBP", "SP", "24", "", "10/03/24", 100, 0, 0, 111.15, "*"},
    {"direct before the cross date", "CHF", "GBP", "SP", "23", "", "20/12/23", 100, 0, 0, 105, "*"},
    {"rate per year", "EUR", "GBP", "YR", "24", "", "10/03/24", 100, 0, 0, 116, "*"},
    {"rate per period from an earlier period", "EUR", "GBP", "MO", "24", "05", "10/03/24", 100, 0, 0, 114, "*"},
    {"missing target", "XYZ", "GBP", "SP", "24", "", "10/03/24", 100, 1, 1, 0, ""},
    {"missing source", "EUR", "XYZ", "SP", "24", "", "10/03/24", 100, 2, 2, 0, ""},
    {"no definition", "EUR", "USD", "SP", "24", "", "10/03/24", 100, 3, 10, 0, ""},
    {"no rate of that year per year", "EUR", "GBP", "YR", "25", "", "10/03/24", 100, 4, 4, 0, ""},
    {"no dated rate before the date", "EUR", "GBP", "SP", "23", "", "01/12/23", 100, 4, 4, 0, ""},
    {"no rate of the per-period type before", "EUR", "GBP", "MO", "24", "02", "10/03/24", 100, 4, 4, 0, ""},
    {"no definition from source to cross", "GBP", "SEK", "SP", "24", "", "10/03/24", 100, 5, 12, 0, ""},
    {"no rate from the cross currency to target", "SEK", "GBP", "SP", "24", "", "10/03/24", 100, 7, 14, 0, ""},
    {"no such currency type", "EUR", "GBP", "ZZ", "24", "", "10/03/24", 100, 3, 9, 0, ""},
};

class Conversion : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { use_company(GetParam()); }
    // Goes back to the classic company, so a test that follows does not inherit the pair tables or
    // an empty company.
    void TearDown() override { use_company(kClassic); }
    bool pairs() const { return std::string(GetParam()) == kPairs; }
};

TEST_P(Conversion, LookedUpRatesGiveTheSameAmountsInBothFamilies) {
    for (const lookup_case& c : lookup_cases) {
        // Adds the case's name to failure output, since all cases run through the same few checks.
        SCOPED_TRACE(c.name);
        const int code = curr_convert(c.target, c.source, c.type, c.year, c.period, 0, nullptr, 0, nullptr, c.date,
                                      "", 0, 0);
        EXPECT_EQ(code, pairs() ? c.pair_code : c.classic_code);
        // A copy, because curr_apply_rate takes a record it may change and curr_last_rate gives a
        // const reference.
        rate_record r = curr_last_rate();
        if (code == 0) {
            // Rule -1 rounds to the decimals of the target, so this also checks that the set-up
            // read them: 10.01 GBP at 1.17 are 11.7117 and must come out as 11.71.
            EXPECT_NEAR(curr_apply_rate(c.amount, &r, -1), c.expected, 1e-9);
            EXPECT_EQ(std::string(r.op), c.op);
            EXPECT_STREQ(r.message, "");
        } else {
            // A failed set-up leaves its text, and its stand-in rate
            // converts nothing.
            EXPECT_STRNE(r.message, "");
            EXPECT_EQ(curr_apply_rate(c.amount, &r, -1), 0);
        }
    }
}

// CHF from GBP on this date goes through EUR, so the record has to hold two rates and the facts of
// two pairs. Only the leg between EUR and CHF is fixed.
TEST_P(Conversion, TheRecordCarriesThePairFacts) {
    ASSERT_EQ(curr_convert("CHF", "GBP", "SP", "24", "", 0, nullptr, 0, nullptr, "10/03/24", "", 0, 0), 0);
    const rate_record& r = curr_last_rate();
    EXPECT_STREQ(r.cross_currency, "EUR");
    // The unary plus hands the check a plain value instead of a reference to the record's field.
    EXPECT_DOUBLE_EQ(+r.rate, 1.17);
    EXPECT_DOUBLE_EQ(+r.cross_rate, 0.95);
    EXPECT_STREQ(r.cross_op, "*");
    EXPECT_EQ(+r.digits, 4);
    EXPECT_STREQ(r.fixed, "N");
    EXPECT_EQ(+r.cross_digits, 4);
    EXPECT_STREQ(r.cross_fixed, "Y");
    EXPECT_EQ(+r.target_decimals, 2);
    // Same currency: rate 1, digits 1, fixed, also with rates given.
    ASSERT_EQ(curr_convert_with_rates("EUR", "EUR", 3, "/", 0, "", "10/03/24", "", 0, 0), 0);
    // The rate 3 with "/" given above must have no effect between equal currencies.
    EXPECT_DOUBLE_EQ(+curr_last_rate().rate, 1);
    EXPECT_STREQ(curr_last_rate().op, "*");
    EXPECT_EQ(+curr_last_rate().digits, 1);
    EXPECT_STREQ(curr_last_rate().fixed, "Y");
    // A missing target is reported before the same-currency test.
    EXPECT_EQ(curr_convert_with_rates("XYZ", "XYZ", 1, "*", 0, "", "10/03/24", "", 0, 0), 1);
}

// Given rates have to be used unchanged while the cross currency and the fixed indicators still
// come from the tables.
TEST_P(Conversion, GivenRatesTakeThePairsFactsOnly) {
    ASSERT_EQ(curr_convert_with_rates("CHF", "GBP", 2, "*", 4, "/", "10/03/24", "", 0, 0), 0);
    rate_record r = curr_last_rate();
    // 100 * 2 / 4 is 50, which shows that both given legs are applied, each with its own operator.
    EXPECT_DOUBLE_EQ(curr_apply_rate(100, &r, 2), 50.00);
    EXPECT_STREQ(r.cross_currency, "EUR");
    EXPECT_STREQ(r.cross_fixed, "Y");
    // A pair that does not exist fails without a type in its text.
    EXPECT_EQ(curr_convert_with_rates("EUR", "USD", 2, "*", 0, "", "10/03/24", "", 0, 0), pairs() ? 10 : 3);
    // The failed record keeps the rate the caller gave, unlike a failed lookup, which leaves 1.
    EXPECT_DOUBLE_EQ(+curr_last_rate().rate, 2);
}

TEST_P(Conversion, AnotherCompanysTablesAreReadAndClosedAgain) {
    // From a company without currencies, convert with the tables of the
    // company that has them; afterwards the own tables are read again.
    use_company(pairs() ? kEmptyPairs : kEmptyClassic);
    // The second round shows that the tables can be borrowed again after a success and after a
    // failure, so both must have closed them.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(curr_convert("EUR", "GBP", "SP", "24", "", 0, nullptr, 0, nullptr, "10/03/24", GetParam(), 0, 0), 0);
        EXPECT_DOUBLE_EQ(+curr_last_rate().rate, 1.17);
        // A failure while the other company's tables are open; they have to be closed on this path
        // as well.
        EXPECT_EQ(curr_convert("EUR", "USD", "SP", "24", "", 0, nullptr, 0, nullptr, "10/03/24", GetParam(), 0, 0),
                  pairs() ? 10 : 3);
        // The current company has no currencies, so code 1 for the target proves that its own
        // tables are being read again.
        EXPECT_EQ(curr_convert("EUR", "GBP", "SP", "24", "", 0, nullptr, 0, nullptr, "10/03/24", "", 0, 0), 1);
    }
}

TEST_P(Conversion, DatedRatesBelongToTheFinancialYearOfTheirDate) {
    // The first case passes year 24 but must get 1.13, the rate of the year its date falls in, not
    // the 1.17 a lookup in year 24 gives. The second also shows that a longer year is cut to two
    // characters.
    struct {
        const char* type;
        const char* year;
        const char* date;
        double rate;
    } cases[] = {
        {"SP", "24", "10/03/24", 1.13},    // financial year 2023 runs to March 2024
        {"SP", "2499", "10/03/26", 1.20},  // outside the calendar: the year given
        {"YR", "24", "10/03/24", 1.16},    // not dated: the year given
    };
    for (const auto& c : cases) {
        ASSERT_EQ(curr_convert_by_type("EUR", "GBP", c.type, c.year, "", c.date, "", 0, 0), 0) << c.date;
        EXPECT_DOUBLE_EQ(+curr_last_rate().rate, c.rate) << c.date;
    }
}

TEST_P(Conversion, PairAnswers) {
    EXPECT_STREQ(curr_pair_operator("EUR", "GBP"), "*");
    EXPECT_STREQ(curr_pair_operator("GBP", "EUR"), "/");
    // A pair that is not set up in either order has no operator, which is given as an empty text.
    EXPECT_STREQ(curr_pair_operator("EUR", "USD"), "");
    EXPECT_STREQ(curr_pair_cross_at("CHF", "GBP", "31/12/23"), "");
    // The cross date itself already counts: direct on 31/12/23, through EUR from 01/01/24.
    EXPECT_STREQ(curr_pair_cross_at("CHF", "GBP", "01/01/24"), "EUR");
    EXPECT_EQ(curr_pair_digits("GBP", "EUR"), 4);
    EXPECT_STREQ(curr_pair_fixed_at("EUR", "CHF", "31/12/23"), "N");
    EXPECT_STREQ(curr_pair_fixed_at("EUR", "CHF", "02/01/24"), "Y");
    // Through the euro: fixed only when both legs are.
    EXPECT_STREQ(curr_pair_fixed("CHF", "GBP", "02/01/24"), "N");
    EXPECT_STREQ(curr_pair_fixed("GBP", "GBP", "02/01/24"), "Y");
    // The effective rate of the two legs, and the leg a user may change.
    ASSERT_EQ(curr_convert("CHF", "GBP", "SP", "24", "", 0, nullptr, 0, nullptr, "10/03/24", "", 0, 0), 0);
    const rate_record& r = curr_last_rate();
    // 1.17 * 0.95 is 1.1115; the pair's operator is "*", so the product is not inverted.
    EXPECT_DOUBLE_EQ(curr_effective_rate(&r), 1.1115);
    EXPECT_STREQ(curr_rate_operator(&r), "*");
    // The EUR leg from GBP is not fixed and the leg to CHF is, so the first rate is the one a user
    // may change.
    EXPECT_DOUBLE_EQ(curr_variable_rate(&r), 1.17);
    EXPECT_STREQ(curr_variable_rate_operator(&r), "*");
    EXPECT_EQ(curr_variable_rate_digits(&r), 4);
    // The leg has 4 digits, and the text shows four significant ones: 1.17 with a zero added.
    EXPECT_STREQ(curr_variable_rate_text(&r), "1.170");
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, Conversion, ::testing::Values(kClassic, kPairs),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             // This becomes the suffix of the test names, which may hold only
                             // letters and digits, so company names are not used directly.
                             return std::string(i.param) == kClassic ? "Classic" : "Pairs";
                         });

TEST(ConversionFailure, IsShownOnceAndLoggedAndStillReturned) {
    use_company(kClassic);
    // The scripted ENTER answers the pop-up, and the screen output is returned as text to be
    // searched.
    const std::string shown = screen_scripted("ENTER\n", [&] {
        // A yearly rate that does not exist for year 25, with both pop-up and log requested.
        EXPECT_EQ(curr_convert("EUR", "GBP", "YR", "25", "", 0, nullptr, 0, nullptr, "10/03/24", "", 1, 1), 4);
    });
    EXPECT_NE(shown.find("POPUP no_rate_source_targ"), std::string::npos) << shown;
    // Searches again just behind the first pop-up: a second one would mean the failure was
    // reported twice.
    EXPECT_EQ(shown.find("POPUP", shown.find("POPUP") + 1), std::string::npos) << shown;
    EXPECT_STREQ(curr_last_rate().message, "No exchange rate from GBP to EUR for type YR, year 25");
    EXPECT_NE(slurp(runlog_path()).find("Currency conversion failed: No exchange rate from GBP to EUR"),
              std::string::npos);
    // Without pop-up and log the failure still reaches the run log.
    EXPECT_EQ(curr_convert("XYZ", "GBP", "SP", "24", "", 0, nullptr, 0, nullptr, "10/03/24", "", 0, 0), 1);
    // This set-up asked for neither pop-up nor log, so the text can be in the run log only because
    // a failure without a pop-up is logged anyway.
    EXPECT_NE(slurp(runlog_path()).find("Currency XYZ does not exist"), std::string::npos);
    // The reset record: rate 1 '*', local decimals, not fixed.
    const rate_record& r = curr_last_rate();
    EXPECT_DOUBLE_EQ(+r.rate, 1);
    EXPECT_STREQ(r.op, "*");
    EXPECT_EQ(+r.target_decimals, 2);
    EXPECT_STREQ(r.fixed, "N");
}

// Makes a record without any table. Both currencies and their decimals are filled because
// curr_apply_rate gives 0 when one is missing, and the message stays blank for the same reason.
rate_record record(double rate, const char* op, double cross, const char* cross_op) {
    rate_record r{};
    field_set(r.target, "EUR");
    field_set(r.source, "GBP");
    r.target_decimals = r.source_decimals = 2;
    r.rate = rate;
    field_set(r.op, op);
    r.cross_rate = cross;
    field_set(r.cross_op, cross_op);
    return r;
}

TEST(ApplyRate, ComputesLeftToRightAndRounds) {
    // With 100 as the amount, the four pairs of operators on 2 and 4 give four different results:
    // 100 * 2 / 4 is 50, 100 * 2 * 4 is 800, 100 / 2 * 4 is 200 and 100 / 2 / 4 is 12.5. Rule -5
    // leaves the quotient by 3 unrounded.
    struct {
        double rate;
        const char* op;
        double cross;
        const char* cross_op;
        int rule;
        double expected;
    } cases[] = {
        {2, "*", 4, "/", 2, 50.00}, {2, "*", 4, "*", 2, 800},   {2, "/", 4, "*", 2, 200},  {2, "/", 4, "/", 2, 12.5},
        {3, "/", 0, "", 2, 33.33},  {3, "/", 0, "", -5, 100.0 / 3}, {3, "/", 0, "", 0, 33}, {3, "/", 0, "", -1, 33.33},
        // Unusable records give 0.
        {2, "+", 0, "", 2, 0},      {-1, "*", 0, "", 2, 0},     {2, "*", -1, "*", 2, 0},  {2, "*", 4, "", 2, 0},
    };
    for (const auto& c : cases) {
        rate_record r = record(c.rate, c.op, c.cross, c.cross_op);
        EXPECT_DOUBLE_EQ(curr_apply_rate(100, &r, c.rule), c.expected) << c.rate << c.op << c.cross << c.cross_op;
    }
    rate_record blank_source = record(2, "*", 0, "");
    // The record was usable until its source was blanked, so the 0 below comes from that field
    // alone.
    field_set(blank_source.source, "");
    EXPECT_EQ(curr_apply_rate(100, &blank_source, 2), 0);
    // A rate of 0 counts as 1 and is set so in the caller's record.
    rate_record zero = record(0, "*", 0, "");
    // At a rate of 1 only the rounding is left: 12.345 is a tie and goes up to 12.35.
    EXPECT_EQ(curr_apply_rate(12.345, &zero, 2), 12.35);
    EXPECT_EQ(+zero.rate, 1);
}

TEST(ApplyRate, TheInverseGivesTheAmountBack) {
    for (const rate_record& r : {record(1.17, "*", 0, ""), record(0.0053, "/", 0, ""), record(1.17, "*", 0.95, "/")}) {
        // The inverse needs the untouched record, while the forward conversion needs one it may
        // write to.
        rate_record forward = r;
        // Rule -5 switches rounding off, so the way back must return 250 but for floating point
        // error. The second check rounds both ways to 2 decimals and therefore allows a cent.
        const double converted = curr_apply_rate(250, &forward, -5);
        EXPECT_NEAR(curr_apply_rate_inverse(converted, &r, -5), 250, 1e-9);
        EXPECT_NEAR(curr_apply_rate_inverse(curr_apply_rate(250, &forward, 2), &r, 2), 250, 0.01);
    }
}

// ---------------------------------------------------------------- exact decimal oracle

// A typed decimal: units / 10^places, held exactly.
struct typed_decimal {
    long long units;
    int places;
    // Goes through text so that the result is the double a typed number would give: 18 with 3
    // places becomes "0.018". With no places one zero is written, so 50 becomes "50.0".
    double value() const {
        // A long long holds at most 18 places.
        const int shown = std::clamp(places, 1, 18);
        char text[48];
        std::snprintf(text, sizeof text, "%lld.%0*lld", units / pow10(places), shown,
                      places > 0 ? units % pow10(places) : 0LL);
        return std::strtod(text, nullptr);
    }
    static long long pow10(int n) {
        long long p = 1;
        while (n-- > 0) p *= 10;
        return p;
    }
};

// The oracle: the amount multiplied or divided by each rate as exact
// fractions of integers, rounded half away from zero at decimals; the
// decimal text of the result read as a double.
double oracle(typed_decimal amount, const std::vector<std::pair<char, typed_decimal>>& steps, int decimals) {
    // Numerator and denominator stay whole numbers until the last step. The sweep's largest
    // products, around 10 to the power 20, do not fit a long long but fit 128 bits.
    __int128 num = amount.units, den = typed_decimal::pow10(amount.places);
    for (const auto& [op, rate] : steps) {
        if (op == '*') {
            num *= rate.units;
            den *= typed_decimal::pow10(rate.places);
        } else {
            num *= typed_decimal::pow10(rate.places);
            den *= rate.units;
        }
    }
    const __int128 scaled = num * typed_decimal::pow10(decimals);
    // Adding half the denominator before dividing rounds a tie up. For 0.018 / 0.4 at 2 decimals,
    // num is 180 and den 4000, scaled is 18000, and (36000 + 4000) / 8000 gives 5 units, or 0.05.
    const __int128 units = (2 * scaled + den) / (2 * den);  // half up, all positive
    std::string text;
    // std::to_string has no version for 128 bits, so the digits are taken off one by one. The test
    // for empty text makes zero come out as "0".
    for (__int128 rest = units; rest > 0 || text.empty(); rest /= 10) text.insert(text.begin(), char('0' + rest % 10));
    text += "e-" + std::to_string(decimals);
    return std::strtod(text.c_str(), nullptr);
}

char swapped(char op) { return op == '*' ? '/' : '*'; }

// Conversions whose exact result is a decimal tie round it away from zero,
// forwards and backwards, with one rate or through a cross rate.
TEST(ApplyRate, TiesRoundAsTheirExactDecimalValue) {
    // One tie with its expected amount written out; inverse means that the record is applied
    // backwards, so the operator turns round.
    struct named {
        const char* what;
        typed_decimal amount;
        typed_decimal rate;
        char op;
        bool inverse;
        double expected;
    };
    const named cases[] = {
        {"0.018 / 0.4 is 0.045", {18, 3}, {4, 1}, '/', false, 0.05},
        {"50 at 0.1425, back: 7.125", {50, 0}, {1425, 4}, '/', true, 7.13},
        {"8,225.900 at 1.15 is 9,459.785", {8225900, 3}, {115, 2}, '*', false, 9459.79},
    };
    for (const named& c : cases) {
        rate_record r = record(c.rate.value(), c.op == '*' ? "*" : "/", 0, "");
        const double got = c.inverse ? curr_apply_rate_inverse(c.amount.value(), &r, 2)
                                     : curr_apply_rate(c.amount.value(), &r, 2);
        EXPECT_EQ(got, c.expected) << c.what;
        // The oracle has to agree with the written amount too, which checks the oracle itself
        // before the sweep relies on it.
        EXPECT_EQ(got, oracle(c.amount, {{c.inverse ? swapped(c.op) : c.op, c.rate}}, 2)) << c.what;
    }
    // The sweep: amounts of up to three decimals, rates of up to five
    // significant digits and five decimals, one leg or two, every operator,
    // both directions, two or three decimals in the target.
    unsigned long long seed = 76;
    auto next = [&seed](unsigned long long bound) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // Uses the upper bits, because the low bits of such a generator repeat in short cycles.
        return (seed >> 33) % bound;
    };
    int ties = 0;
    for (int i = 0; i < 60000; ++i) {
        const typed_decimal amount{static_cast<long long>(next(100000000)), static_cast<int>(next(4))};
        // Rates start at 1 unit, never 0: a zero rate would divide by zero in the oracle and be
        // replaced by 1 in the record.
        const typed_decimal rate{static_cast<long long>(1 + next(99999)), static_cast<int>(next(6))};
        const typed_decimal cross{static_cast<long long>(1 + next(9999)), static_cast<int>(next(5))};
        const char op = next(2) ? '*' : '/', cross_op = next(2) ? '*' : '/';
        // About one conversion in four has a cross rate and about half go backwards.
        const bool two_legs = next(4) == 0, inverse = next(2) == 1;
        const int decimals = next(3) == 0 ? 3 : 2;
        rate_record r = record(rate.value(), op == '*' ? "*" : "/", two_legs ? cross.value() : 0,
                               two_legs ? (cross_op == '*' ? "*" : "/") : "");
        // Both sides get the same decimals, since the inverse swaps them and rule -1 rounds to the
        // target's.
        r.target_decimals = r.source_decimals = decimals;
        // The oracle does not know about inverse records, so for the way back it is given the
        // operators already turned round.
        std::vector<std::pair<char, typed_decimal>> steps{{inverse ? swapped(op) : op, rate}};
        if (two_legs) steps.push_back({inverse ? swapped(cross_op) : cross_op, cross});
        const double expected = oracle(amount, steps, decimals);
        const double got = inverse ? curr_apply_rate_inverse(amount.value(), &r, -1)
                                   : curr_apply_rate(amount.value(), &r, -1);
        // Compares for equality without a tolerance, as both sides should be the double nearest to
        // the same decimal. It stops at the first difference, and the message holds what is needed
        // to repeat it.
        ASSERT_EQ(got, expected) << amount.value() << (inverse ? " back " : " ") << op << rate.value()
                                 << (two_legs ? std::string(1, cross_op) + std::to_string(cross.value()) : "")
                                 << " at " << decimals;
        // A tie: the unit after the last decimal is exactly a half.
        __int128 num = amount.units, den = typed_decimal::pow10(amount.places);
        for (const auto& [o, v] : steps) {
            num *= o == '*' ? v.units : typed_decimal::pow10(v.places);
            den *= o == '*' ? typed_decimal::pow10(v.places) : v.units;
        }
        // Looks one decimal further than the target: for 0.045 at 2 decimals the value times 1000
        // is exactly 45 and ends in 5. A remainder would mean more digits follow, and thus no tie.
        if ((num * typed_decimal::pow10(decimals + 1)) % den == 0 &&
            (num * typed_decimal::pow10(decimals + 1) / den) % 10 == 5)
            ++ties;
    }
    // Guards the sweep itself: without enough ties among the drawn values it would pass without
    // testing them.
    EXPECT_GT(ties, 300) << "the sweep must meet ties to test them";
}

// A rate set up for a pair of the company converts a tie as the oracle
// does.
TEST_P(Conversion, GivenRatesConvertTiesAsTheirExactValue) {
    // Unlike the hand-made records above, this one comes out of curr_convert_with_rates, so its
    // decimals are those the company's tables hold.
    ASSERT_EQ(curr_convert_with_rates("EUR", "GBP", 1.15, "*", 0, "", "10/03/24", "", 0, 0), 0);
    rate_record r = curr_last_rate();
    EXPECT_EQ(curr_apply_rate(8225.9, &r, 2), 9459.79);
    // 8225.9 * 1.15 is exactly 9459.785, so at 3 decimals the way back must give the starting
    // amount.
    EXPECT_EQ(curr_apply_rate_inverse(9459.785, &r, 3), 8225.9);
    ASSERT_EQ(curr_convert_with_rates("EUR", "GBP", 0.4, "/", 0, "", "10/03/24", "", 0, 0), 0);
    r = curr_last_rate();
    EXPECT_EQ(curr_apply_rate(0.018, &r, 2), 0.05);
    EXPECT_EQ(curr_apply_rate_inverse(0.1125, &r, 2), 0.05) << "0.1125 x 0.4 is 0.045";
}

TEST(DecimalsRule, RulesAndTheirDecimals) {
    use_company(kClassic);
    // Set to 4 so that it differs from the currency's 0 decimals: the result shows which of the
    // two a rule used. One of the next two keys is YES and the other NO, so rules -3 and -4 must
    // take different sources.
    set_key(kClassic, "STVALDEC", "4");
    set_key(kClassic, "OPCURECDEC", "YES");
    set_key(kClassic, "POCURECDEC", "NO");
    struct {
        int rule;
        int expected;
    } cases[] = {{3, 3}, {0, 0}, {-1, 0}, {-2, 4}, {-3, 0}, {-4, 4}, {-5, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(curr_decimals_rule_of(c.rule, 0), c.expected) << c.rule;
        // The same expectations through the currency code: JPY has 0 decimals, the number passed
        // directly one line earlier.
        EXPECT_EQ(curr_decimals_rule("JPY", c.rule), c.expected) << c.rule;
    }
    // A rule that does not round still needs a width to print in, and gets 9 decimals.
    EXPECT_STREQ(curr_amount_format("EUR", -5), "%20.9f");
    EXPECT_STREQ(curr_amount_format("EUR", -1), "%20.2f");
    EXPECT_STREQ(curr_amount_picture("JPY", -1), "N20.0");
    EXPECT_STREQ(curr_amount_picture("JPY", -7), "N20.");
    // The 4 was only for this test, so the key is left at 2 for tests that run later.
    set_key(kClassic, "STVALDEC", "2");
}

}  // namespace
