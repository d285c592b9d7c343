#include "platform/print/field_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

TEST(FieldFormat, TextFormats) {
    char buf[6] = {'A', 'B', 'C', 'D', 'E', 'F'};  // a full fixed-width field, no NUL
    const struct {
        std::string_view text, format, printed;
    } cases[] = {
        {"hello", "", "hello"},        {"hello world", "S5", "hello"}, {"abc", "U3", "ABC"},
        {"ABC", "L2", "ab"},           {"05/01/26", "-D8", "05/01/26"}, {"abc", "%-6.2s", "ab    "},
        {"12.5", "N8.2", "   12.50"},  {"12.5", "%-8.1f", "12.5    "}, {"7", "%03d", "007"},
        {"x", "%n", "x"},              {"x", "%s%s", "x"},              {"x", "%*d", "x"},
        {"abc", "S", "abc"},           {"abc", "bogus!", "abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(print_format_text(c.text, c.format), c.printed) << c.format;
    EXPECT_EQ(print_format_value(field_ref(buf, sizeof buf), ""), "ABCDEF");
    EXPECT_EQ(print_format_value(field_ref(buf, sizeof buf), "S3"), "ABC");
}

TEST(FieldFormat, NumbersTakeTheKindOfTheConversion) {
    double d = 1234.567;
    int i = -42;
    long l = 7000000000L;
    EXPECT_EQ(print_format_value(&d, ""), "1234.567");
    EXPECT_EQ(print_format_value(&d, "12.2"), "     1234.57");
    EXPECT_EQ(print_format_value(&d, "-N10.1"), "1234.6    ");
    EXPECT_EQ(print_format_value(&d, "%d"), "1235");
    EXPECT_EQ(print_format_value(&d, "%-15.*f"), "1234.567");  // not a safe conversion: as it is
    EXPECT_EQ(print_format_value(&i, "%5d"), "  -42");
    EXPECT_EQ(print_format_value(&i, "%.2f"), "-42.00");
    EXPECT_EQ(print_format_value(&i, "S2"), "-4");
    EXPECT_EQ(print_format_value(&l, "%ld"), "7000000000");
    double bad = std::nan("");
    double inf = HUGE_VAL;
    EXPECT_EQ(print_format_value(&bad, ""), "");
    EXPECT_EQ(print_format_value(&inf, "%8.2f"), "        ");
    EXPECT_EQ(print_format_value(&bad, "10.2"), "          ");
}

// A number in a printf conversion of its own kind is exactly what printf
// writes for it: ties, signs, negative zero, widths it overflows, every
// flag.
TEST(FieldFormat, RealConversionsAreWhatPrintfWrites) {
    const double values[] = {0.0, -0.0, 0.125, -0.125, 2.675, 1.005, -0.001, 19.999, 1234567.891, -98765.4321, 1e22};
    const char* const formats[] = {"%f", "%.0f", "%.2f", "%12.2f", "%-20.3f", "%20.5f", "%3.1f", "%-1.4f",
                                   "%+8.2f", "%08.2f", "% .1f", "%e", "%10.3g"};
    for (double v : values)
        for (const char* f : formats) {
            char want[128];
            std::snprintf(want, sizeof want, f, v);
            EXPECT_EQ(print_format_value(&v, f), want) << f << " of " << v;
        }
}

}  // namespace
