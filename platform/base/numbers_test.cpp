#include "platform/base/numbers.h"
#include "platform/base/decimal_exact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>

TEST(Numbers, PellroundRoundsHalvesAwayFromZero) {
    struct Case {
        double v;
        int dec;
        double want;
    } cases[] = {
        {2.5, 0, 3},         {-2.5, 0, -3},       {3.5, 0, 4},        {0.125, 2, 0.13},
        {-0.125, 2, -0.13},  {2.675, 2, 2.68},    {1.005, 2, 1.01},   {-1.005, 2, -1.01},
        {1.004999, 2, 1.0},  {1234.5, 0, 1235},   {0.0000000005, 9, 0.000000001},
        {125, -1, 130},      {-0.4, 0, 0},        {19.999, 2, 20.0},  {0.285, 2, 0.29},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(pellround(c.v, c.dec, 0), c.want) << c.v << " at " << c.dec;
    EXPECT_FALSE(std::signbit(pellround(-0.4, 0, 0)));
}

TEST(Numbers, PellroundOtherModesAndNonFinite) {
    EXPECT_DOUBLE_EQ(pellround(2.01, 1, 1), 2.1);
    EXPECT_DOUBLE_EQ(pellround(-2.01, 1, 1), -2.1);
    EXPECT_DOUBLE_EQ(pellround(2.09, 1, 2), 2.0);
    EXPECT_DOUBLE_EQ(pellround(std::numeric_limits<double>::quiet_NaN(), 2, 0), 0);
    EXPECT_DOUBLE_EQ(pellround(std::numeric_limits<double>::infinity(), 2, 0), 0);
}

// Each value is rounded as its shortest decimal text reads, exactly (no
// tolerance: one unit in the last place off is a fault here).
TEST(Numbers, PellroundAgreesWithDecimalRoundingOfTheShortestText) {
    struct Case {
        double v;
        int dec;
        int mode;
        double want;
    } cases[] = {
        // Ties of the decimal text, held just under or over by the double.
        {2.675, 2, 0, 2.68},
        {1.005, 2, 0, 1.01},
        {0.125, 2, 0, 0.13},
        {-1.005, 2, 0, -1.01},
        {-2.675, 2, 0, -2.68},
        {0.5, 0, 0, 1},
        {0.05, 0, 0, 0},
        {999.995, 2, 0, 1000},
        // A product that lands next to a tie is the tie it stands for, and
        // one that lands next to an exact value is that value.
        {3 * 1.115, 2, 0, 3.35},
        {0.1 + 0.2, 2, 1, 0.3},
        {0.1 + 0.2, 1, 2, 0.3},
        {4 * 1.115, 2, 0, 4.46},
        // Away from zero: an exact value stays, anything beyond goes up.
        {1, 0, 1, 1},
        {0.1, 1, 1, 0.1},
        {100, 2, 1, 100},
        {-100, 2, 1, -100},
        {2.675, 3, 1, 2.675},
        {1e12, 2, 1, 1e12},
        {2.01, 1, 1, 2.1},
        {-2.01, 1, 1, -2.1},
        {0.001, 1, 1, 0.1},
        {9.91, 1, 1, 10},
        // Truncation keeps what the text holds.
        {0.29, 2, 2, 0.29},
        {-0.29, 2, 2, -0.29},
        {4.35, 1, 2, 4.3},
        {6e12, 2, 2, 6e12},
        // Large values: an already rounded value never changes, and a text
        // below a tie is not pushed over it.
        {1e12, 6, 0, 1e12},
        {6e12, 2, 0, 6e12},
        {1171846079.774999, 2, 0, 1171846079.77},
        {1171846079.775, 2, 0, 1171846079.78},
        {999999999999.99, 2, 0, 999999999999.99},
        {999999999999.995, 2, 0, 1000000000000},
        {1000000000000.005, 2, 0, 1000000000000.01},
        {1000000000000.0044, 2, 0, 1000000000000},
        {-1000000000000.005, 2, 0, -1000000000000.01},
        {123456789012345.6, 0, 0, 123456789012346},
        {4503599627370495.5, 0, 0, 4503599627370496},
        // Next to an exact value, but not it: the neighbour rounds to it.
        {1.0000000000000002, 2, 0, 1},
        {0.30000000000000004, 2, 1, 0.3},
        {19.989999999999998, 2, 1, 19.99},
        {2.6749999999999998, 2, 2, 2.67},
        {1e300, 2, 0, 1e300},
        {-123456.78, 2, 1, -123456.78},
        {0.000001, 6, 1, 0.000001},
        {0.0000005, 6, 0, 0.000001},
        {900719925474099.1, 1, 0, 900719925474099.1},
        {9007199254740993.0, 0, 1, 9007199254740992.0},
        // Negative decimal counts come out as exact powers of ten.
        {50201.49, -5, 0, 100000},
        {50201.49, -2, 0, 50200},
        {149.99, -2, 0, 100},
        {150, -2, 0, 200},
        {-150, -2, 0, -200},
        {1, -3, 1, 1000},
        {1999, -3, 2, 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pellround(c.v, c.dec, c.mode), c.want) << std::setprecision(17) << c.v << " at " << c.dec
                                                          << " in mode " << c.mode;
    for (int mode : {0, 1, 2}) {
        EXPECT_FALSE(std::signbit(pellround(-0.0, 2, mode)));
        EXPECT_FALSE(std::signbit(pellround(-0.001, 2, mode == 1 ? 0 : mode)));
    }
}

TEST(Numbers, AmountsEqualAtNineDecimals) {
    EXPECT_TRUE(amounts_equal(0.1 + 0.2, 0.3));
    EXPECT_TRUE(amounts_equal(100.0000000004, 100.0));
    EXPECT_FALSE(amounts_equal(100.000000001, 100.0));
    EXPECT_FALSE(amounts_equal(-0.01, 0.0));
}

TEST(Numbers, NumchkValidatesAgainstDecimals) {
    struct Case {
        const char* text;
        int dec;
        int status;
        double value;
    } cases[] = {
        {"12.34", 2, 0, 12.34}, {" -5 ", 2, 0, -5},  {"", 2, 0, 0},     {"+7.", 0, 0, 7},
        {"12.345", 2, -2, 0},   {"1.5", 0, -2, 0},   {"abc", 2, -1, 0}, {"1.2.3", 2, -1, 0},
        {"-", 2, -1, 0},        {"1e5", 2, -1, 0},   {"12.345", -1, 0, 12.345},
    };
    for (const Case& c : cases) {
        double v = -99;
        EXPECT_EQ(numchk(c.text, c.dec, &v), c.status) << c.text;
        if (c.status == 0) { EXPECT_DOUBLE_EQ(v, c.value) << c.text; }
    }
    EXPECT_DOUBLE_EQ(numval("42.5"), 42.5);
    EXPECT_DOUBLE_EQ(numval("x"), 0);
}

TEST(Numbers, EncnumWritesRoundedText) {
    EXPECT_EQ(encnum(2.675, 2), "2.68");
    EXPECT_EQ(encnum(-0.001, 2), "0.00");
    EXPECT_EQ(encnum(10, 0), "10");
    EXPECT_EQ(encnum(-1.5, 0), "-2");
}

// The exact value of a chain of typed decimals rounds as that decimal
// does, where the double product or quotient lands beside a tie.
TEST(Numbers, PellroundExactRoundsTheExactDecimalOfAChain) {
    struct Case {
        double v;
        decimal_step steps[2];
        int count;
        int dec;
        int mode;
        double want;
    } cases[] = {
        {0.018, {{'/', 0.4}}, 1, 2, 0, 0.05},            // 0.045
        {50, {{'*', 0.1425}}, 1, 2, 0, 7.13},            // 7.125
        {8225.9, {{'*', 1.15}}, 1, 2, 0, 9459.79},       // 9459.785
        {-8225.9, {{'*', 1.15}}, 1, 2, 0, -9459.79},     // away from zero
        {100, {{'/', 3}}, 1, 2, 0, 33.33},
        {200, {{'/', 3}}, 1, 2, 0, 66.67},
        {100, {{'*', 2}, {'/', 4}}, 2, 2, 0, 50},
        {100, {{'/', 3}}, 1, 2, 1, 33.34},               // away from zero
        {200, {{'/', 3}}, 1, 2, 2, 66.66},               // truncated
        {12.5, {{'*', 1}}, 1, 0, 0, 13},
        {12.5, {{'*', 1}}, 1, 0, 2, 12},
        {1234.5, {{'*', 1}}, 1, -2, 0, 1200},
        {1e-300, {{'*', 1e-300}}, 1, 2, 0, 0},
        {1e300, {{'*', 1e300}}, 1, 2, 0, 0},            // beyond a double: 0, never infinity
        {5, {{'/', 0}}, 1, 2, 0, 0},                     // a zero divisor gives 0
        {0, {{'*', 3}}, 1, 2, 0, 0},
        {9459.785, {{'/', 1.15}}, 1, 3, 0, 8225.9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pellround_exact(c.v, c.steps, c.count, c.dec, c.mode), c.want)
            << c.v << " " << c.steps[0].op << c.steps[0].by << " at " << c.dec << " mode " << c.mode;
    const decimal_step nan_step{'*', std::numeric_limits<double>::quiet_NaN()};
    EXPECT_EQ(pellround_exact(1, &nan_step, 1, 2), 0);
    const decimal_step by_one{'*', 1};
    EXPECT_FALSE(std::signbit(pellround_exact(-0.001, &by_one, 1, 2)));
}
