// Years, days of the year and week-years of day numbers, and block arrays.
#include "common/works/works_calendar/week_dates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/base/dates.h"

namespace {

TEST(WeekDates, YearAndDayOfYearAreThoseOfTheDateInEveryTimeZone) {
    for (const char* zone : {"UTC", "America/Los_Angeles", "Pacific/Kiritimati"}) {
        setenv("TZ", zone, 1);
        tzset();
        EXPECT_EQ(year_of_day(daynum(2024, 1, 1)), 2024) << zone;
        EXPECT_EQ(day_of_year(daynum(2024, 1, 1)), 0) << zone;
        EXPECT_EQ(year_of_day(daynum(2023, 12, 31)), 2023) << zone;
        EXPECT_EQ(day_of_year(daynum(2024, 12, 31)), 365) << zone;
        EXPECT_EQ(day_of_year(daynum(2023, 12, 31)), 364) << zone;
    }
    unsetenv("TZ");
    tzset();
    EXPECT_EQ(year_of_day(0), 0);
    // The year of 10 February 2025 less the day of the year of 5 January.
    EXPECT_EQ(year_of_offset_day(daynum(2025, 1, 5), daynum(2025, 1, 3)), 2024);
    EXPECT_EQ(year_of_offset_day(daynum(2025, 1, 5), daynum(2025, 2, 10)), 2025);
}

TEST(WeekDates, LeapYearsFollowTheGregorianRule) {
    struct {
        int year, leap;
    } cases[] = {{1900, 0}, {2000, 1}, {2023, 0}, {2024, 1}, {2100, 0}, {2400, 1}, {1996, 1}};
    for (const auto& c : cases) EXPECT_EQ(leap_year(c.year), c.leap) << c.year;
}

// The first day of the week-year.
long year_start(long start_day, int year) { return week_end_day(start_day, 0, year) + 1; }

TEST(WeekDates, WeekYearsStayWithinAWeekOfTheStartDaysDate) {
    // Start days in January, on 29 February and later in the year; every
    // week-year begins within a week of the start day's date in its year,
    // and ends the day before the next one begins.
    struct {
        int month, dom;
    } anchors[] = {{1, 1}, {1, 6}, {2, 29}, {3, 1}, {10, 15}, {12, 31}};
    for (const auto& a : anchors) {
        const long start = daynum(2024, a.month, a.dom);
        for (int year = 1990; year <= 2060; ++year) {
            // A start day of 29 February has its date on the 28th in other years.
            const int dom = (a.month == 2 && a.dom == 29 && year != 2024) ? 28 : a.dom;
            const long apart = year_start(start, year) - daynum(year, a.month, dom);
            EXPECT_LT(std::labs(apart), 7) << a.dom << "/" << a.month << " in " << year;
            const int weeks = week_year_weeks(start, year);
            EXPECT_TRUE(weeks == 52 || weeks == 53) << year;
            EXPECT_EQ(week_end_day(start, weeks, year) + 1, year_start(start, year + 1))
                << a.dom << "/" << a.month << " in " << year;
        }
    }
}

TEST(WeekDates, TheLeapDayBetweenTheAnniversariesCounts) {
    // From Monday 1 January 2024 the week-years drift a day a year ahead of
    // the calendar; the 29 February of 2028 makes that year's the 53rd week.
    const long start = daynum(2024, 1, 1);
    const int expected[] = {52, 52, 52, 52, 53, 52};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(week_year_weeks(start, 2024 + i), expected[i]) << 2024 + i;
    EXPECT_EQ(year_start(start, 2029), daynum(2029, 1, 1));
    EXPECT_EQ(year_start(start, 2025), daynum(2024, 12, 30));
    EXPECT_EQ(year_start(start, 2023), daynum(2023, 1, 2));
}

TEST(WeekDates, WeeksOfDaysAndLastDaysOfWeeks) {
    const long start = daynum(2024, 1, 1);
    struct {
        long day;
        int week, year;
    } cases[] = {
        {start, 1, 2024},
        {start - 30, 1, 2024},
        {start + 6, 1, 2024},
        {start + 7, 2, 2024},
        {daynum(2024, 12, 29), 52, 2024},
        {daynum(2024, 12, 30), 1, 2025},
        {daynum(2028, 12, 31), 53, 2028},
        {daynum(2029, 1, 1), 1, 2029},
    };
    for (const auto& c : cases) {
        int week = 0, year = 0;
        week_and_year(start, c.day, &week, &year);
        EXPECT_EQ(week, c.week) << datconv4(c.day);
        EXPECT_EQ(year, c.year) << datconv4(c.day);
    }
    for (int year = 2024; year <= 2030; ++year)
        for (int week : {1, 26, week_year_weeks(start, year)}) {
            int w = 0, y = 0;
            week_and_year(start, week_end_day(start, week, year), &w, &y);
            EXPECT_EQ(w, week) << year;
            EXPECT_EQ(y, year);
        }
    EXPECT_EQ(week_end_day(start, 1, 2024), start + 6);
    EXPECT_EQ(week_last_day(start, start), start + 6);
    EXPECT_EQ(week_last_day(start, start + 13), start + 13);
    EXPECT_EQ(week_last_day(start, start + 14), start + 20);
    // Days before the start day fall in the weeks before it.
    EXPECT_EQ(week_last_day(start, start - 1), start - 1);
    EXPECT_EQ(week_last_day(start, start - 7), start - 1);
    EXPECT_EQ(week_last_day(start, start - 8), start - 8);
}

TEST(WeekDates, BlockArraysHoldZeroedBlocksAndGrow) {
    char** blocks = block_array_new(3, 10);
    ASSERT_NE(blocks, nullptr);
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 10; ++b) ASSERT_EQ(blocks[i][b], 0);
    std::snprintf(blocks[2], 10, "kept");
    char** grown = block_array_grow(blocks, 3, 2, 10);
    ASSERT_NE(grown, nullptr);
    EXPECT_STREQ(grown[2], "kept");
    for (int i = 3; i < 5; ++i)
        for (int b = 0; b < 10; ++b) EXPECT_EQ(grown[i][b], 0);
    EXPECT_EQ(block_array_free(grown, 5), -1);
    EXPECT_EQ(block_array_free(nullptr, 0), -1);
}

}  // namespace
