/*
 * Pins down the date texts, the two-digit year window, the day numbers and the test clock. Most
 * conversions are checked by going there and back, with a few fixed dates to anchor the count
 * itself. The clock test sets environment variables of the whole process and takes them away again
 * at its end.
 */
#include "platform/base/dates.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/base/globals.h"

TEST(Dates, DatchkReadsTheAcceptedForms) {
    struct Case {
        const char* text;
        int y, m, d;
    } cases[] = {
        {"16/12/26", 2026, 12, 16},  {"16/12/2026", 2026, 12, 16}, {"1/2/03", 2003, 2, 1},
        {"161226", 2026, 12, 16},    {"16122026", 2026, 12, 16},   {"31/12/69", 2069, 12, 31},
        {"01/01/70", 1970, 1, 1},    {"29/02/2000", 2000, 2, 29},  {" 05/06/99 ", 1999, 6, 5},
        {"1/1/1800", 1800, 1, 1},    {"16.12.26", 2026, 12, 16},
    };
    for (const Case& c : cases) {
        long d = datchk(c.text);
        // datchk and daynum are both negative for a date that does not exist, so the equality
        // below would also hold for two failures; this test rules that out.
        ASSERT_GT(d, 0) << c.text;
        EXPECT_EQ(d, daynum(c.y, c.m, c.d)) << c.text;
    }
    EXPECT_EQ(daynum(1800, 1, 1), 1);
}

TEST(Dates, DatchkBlankIsZeroAndInvalidIsNegative) {
    EXPECT_EQ(datchk(""), 0);
    EXPECT_EQ(datchk("        "), 0);
    // Covers days and months that do not exist, a year before the first day number, years of one
    // or three digits, missing parts, trailing text and mixed separators.
    for (const char* bad : {"31/02/26", "29/02/1900", "00/01/26", "12/13/26", "ab/cd/ef", "1/1/1799",
                            "16/12", "16/12/2", "16/12/202", "1612", "16/12/26x", "16-12/26"}) {
        EXPECT_LT(datchk(bad), 0) << bad;
        EXPECT_EQ(valdat(bad), -1) << bad;
    }
    EXPECT_EQ(valdat(""), -1);
}

TEST(Dates, DatconvRoundTripsAcrossYearsAndLeapDays) {
    // Steps of 37 days move through different months and days of the month without visiting each
    // day.
    for (long d = daynum(1968, 1, 1); d < daynum(2072, 1, 1); d += 37) {
        const std::string t4 = datconv4(d);
        EXPECT_EQ(datchk(t4), d) << t4;
    }
    EXPECT_EQ(datconv(daynum(2024, 2, 29)), "29/02/24");
    EXPECT_EQ(datconv4(daynum(2024, 2, 29)), "29/02/2024");
    EXPECT_EQ(datconv(datchk("31/12/26") + 1), "01/01/27");
    EXPECT_EQ(datconv(0), "");
    EXPECT_EQ(datconv(-5), "");
}

// The cases stand on both sides of the window's edges: 1969 and 2070 need four digits, 1970 and
// 2069 do not.
TEST(Dates, DatconvKeepsTheCenturyOfYearsOutsideTheWindow) {
    struct {
        int year, month, day;
        const char* text;
    } cases[] = {
        {1970, 1, 1, "01/01/70"},  {2069, 12, 31, "31/12/69"}, {2070, 1, 1, "01012070"},
        {2075, 12, 31, "31122075"}, {1969, 12, 31, "31121969"}, {1850, 6, 5, "05061850"},
    };
    for (const auto& c : cases) {
        const long day = daynum(c.year, c.month, c.day);
        EXPECT_EQ(datconv(day), c.text) << c.year;
        EXPECT_EQ(datchk(datconv(day)), day) << c.text;
    }
    // Runs through both text forms, as the range reaches beyond the window at each end.
    for (long d = daynum(1800, 1, 1); d < daynum(2200, 1, 1); d += 97) EXPECT_EQ(datchk(datconv(d)), d) << datconv(d);
}

TEST(Dates, FixyearUsesOneWindow) {
    EXPECT_EQ(fixyear(0), 2000);
    EXPECT_EQ(fixyear(69), 2069);
    EXPECT_EQ(fixyear(70), 1970);
    EXPECT_EQ(fixyear(99), 1999);
    EXPECT_EQ(fixyear(2026), 2026);
}

TEST(Dates, WeekdayOfKnownDates) {
    EXPECT_EQ(weekday(daynum(2026, 12, 16)), 3);  // a Wednesday
    EXPECT_EQ(weekday(daynum(2000, 1, 1)), 6);    // a Saturday
}

TEST(Dates, TestClockFixesToday) {
    setenv("VESTRA_TODAY", "20261216", 1);
    setenv("VESTRA_TIME", "09:05:07", 1);
    // sysdate and systime change through this call, whereas today() and eff_time() below read the
    // clock themselves.
    gettime();
    EXPECT_STREQ(sysdate, "16/12/26");
    EXPECT_STREQ(systime, "09:05:07");
    EXPECT_EQ(today(), daynum(2026, 12, 16));
    EXPECT_EQ(systimn(eff_time()), 9 * 3600 + 5 * 60 + 7);
    // The second accepted form of the test day; it takes effect at the next today() without
    // another gettime().
    setenv("VESTRA_TODAY", "31/01/2027", 1);
    EXPECT_EQ(today(), daynum(2027, 1, 31));
    // Without this, later tests in the same process would still see the fixed clock.
    unsetenv("VESTRA_TODAY");
    unsetenv("VESTRA_TIME");
}

TEST(Dates, NumtimFormatsSecondsOfTheDay) {
    EXPECT_EQ(numtim(3723, ":99"), "01:02:03");
    EXPECT_EQ(numtim(3723, ":"), "01:02");
    EXPECT_EQ(numtim(86399, ".99"), "23.59.59");
    // The three whole days drop out and 5 seconds remain.
    EXPECT_EQ(systimn(86400L * 3 + 5), 5);
}
