/*
 * Checks the string routines on small literal inputs, with buffers local to each test. Two tests
 * walk a table of cases and print the inputs of a case that fails; the others reuse a small buffer
 * from call to call, so a result must also replace what the call before left.
 */
#include "platform/base/strings.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Strings, ScompPadsWithBlanks) {
    struct Case {
        std::string_view a, b;
        int sign;
    } cases[] = {
        {"ABC", "ABC   ", 0},   {"ABC", "ABD", -1},  {"ABD", "ABC", 1},
        {"AB", "AB\0ZZ", 0},    {"", "   ", 0},      {"A", "", 1},
        {"\xff", "z", 1},       {"ab ", "ab!", -1},
    };
    for (const Case& c : cases) {
        int r = _scomp(c.a, c.b);
        // Only the sign of the result is promised, so it is reduced to -1, 0 or 1 before
        // comparing.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(Strings, CopiesAndJoinsNeverOverrun) {
    char buf[6];
    // Filled without a NUL, so the first result must bring its own terminator.
    std::memset(buf, 'x', sizeof buf);
    // Eight characters remain from start 2, but six bytes hold five and the NUL.
    EXPECT_STREQ(s_cpsubstr(buf, sizeof buf, "ABCDEFGHIJ", 2, 20), "CDEFG");
    EXPECT_STREQ(s_cpsubstr(buf, sizeof buf, "ABC", 1, 1), "B");
    EXPECT_STREQ(s_cpsubstr(buf, sizeof buf, "ABC", 9, 2), "");
    EXPECT_STREQ(s_joinstr(buf, sizeof buf, {"ab", "cd", "efgh"}), "abcde");
    char s[] = "abc  ";
    EXPECT_STREQ(s_rspace(s), "abc");
    char u[] = "ab1z";
    EXPECT_STREQ(s_upcase(u), "AB1Z");
    EXPECT_EQ(upcase("mixed Case"), "MIXED CASE");
    EXPECT_EQ(rtrim("x  \0\0"), "x");
    EXPECT_EQ(trim("  x y "), "x y");
}

TEST(Strings, FixedWidthFields) {
    char f[5];
    field_set(f, "TOOLONG");
    EXPECT_EQ(field_text(f), "TOOL");
    field_set(f, "ab");
    EXPECT_EQ(field_text(f), "ab");
    EXPECT_EQ(f[4], '\0');
    char p[4];
    field_pad(p, sizeof p, "a");
    // field_pad writes no NUL, so the view is given its length.
    EXPECT_EQ(std::string_view(p, 4), "a   ");
    EXPECT_EQ(field_text(p, 4), "a   ");
    EXPECT_EQ(HighChar(), '\xff');
}

// A code written blank-padded (as rows of the company tool are) and the
// same code NUL-padded (as a field typed on a screen is) are one code; a
// longer code that starts the same is another.
TEST(Strings, CodeFieldsCompareAsTheirKeys) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"LAMP                ", "LAMP", true}, {"LAMP", "LAMP", true},   {"01", "01", true},
        {"  ", "", true},                       {"LAMP", "LAMPS", false}, {"LAMP  ", "LAMB", false},
    };
    for (const Case& c : cases) {
        // Zeroed, so the bytes after the copied code are its NUL padding.
        char a[21] = {}, b[21] = {};
        std::memcpy(a, c.a, std::strlen(c.a));
        std::memcpy(b, c.b, std::strlen(c.b));
        EXPECT_EQ(field_same(a, b), c.same) << "[" << c.a << "] [" << c.b << "]";
        EXPECT_EQ(field_same(b, a), c.same) << "[" << c.b << "] [" << c.a << "]";
    }
}
