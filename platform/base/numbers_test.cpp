#include "platform/base/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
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
        if (c.status == 0) EXPECT_DOUBLE_EQ(v, c.value) << c.text;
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
