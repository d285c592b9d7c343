/*
 * Runs the text routines over small tables and buffers, with -1 standing for yes and 0 for no. The
 * routines that change a text work in place, so those tests copy each literal into a local array
 * first.
 */
#include "records/lists/text_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(TextFields, Blank) {
    EXPECT_EQ(text_is_blank(""), -1);
    EXPECT_EQ(text_is_blank("   "), -1);
    EXPECT_EQ(text_is_blank(nullptr), -1);
    EXPECT_EQ(text_is_blank("  x "), 0);
    // Only the space character counts as blank; a tab does not.
    EXPECT_EQ(text_is_blank("\t"), 0);
}

TEST(TextFields, RightTrim) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"abc   ", "abc"}, {"a b ", "a b"}, {"abc", "abc"}, {"   ", "   "}, {"", ""}, {" x", " x"}};
    for (const auto& c : cases) {
        char buf[16];
        std::strcpy(buf, c.in);
        EXPECT_STREQ(text_rtrim(buf), c.out) << '"' << c.in << '"';
    }
}

TEST(TextFields, Pad) {
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    std::strcpy(buf, "ab");
    // Size counts the NUL: five characters, then the NUL at index 5, so index 6 keeps its '#'.
    EXPECT_STREQ(text_pad(buf, 6), "ab   ");
    EXPECT_EQ(buf[6], '#');
    std::strcpy(buf, "abcdefg");
    EXPECT_STREQ(text_pad(buf, 4), "abc");  // cut at size - 1
    // With size 1 there is room for the NUL alone.
    EXPECT_STREQ(text_pad(buf, 1), "");
    std::strcpy(buf, "xy");
    EXPECT_STREQ(text_pad(buf, 0), "xy");
}

// The number is scaled by the power of ten and must then be whole: 1.234 with 2 decimals gives
// 123.4 and fails, while 1.23 gives 123 within rounding.
TEST(TextFields, DecimalsOk) {
    struct {
        const char* text;
        int decimals;
        int result;
    } cases[] = {
        {"0", 0, -1},        {"0.000", 0, -1},    {"", 2, -1},        {"12", 0, -1},
        {"12.5", 0, 0},      {"12.5", 1, -1},     {"1.23", 2, -1},    {"1.234", 2, 0},
        {"-4.56", 2, -1},    {"-4.567", 2, 0},    {"0.07", 2, -1},    {"1.005", 2, 0},
        {"1234567.89", 2, -1}, {"  2.50  ", 1, -1}, {"0.1", 0, 0},     {"99999999.999", 3, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text_decimals_ok(c.text, c.decimals), c.result) << c.text << " " << c.decimals;
}
