/*
 * Checks the year window, period order, date texts and the batch date change with fixed inputs,
 * many of them on either side of the turn of the century, where comparing two-digit years directly
 * would give the wrong order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "records/periods/ledger_periods.h"

namespace {

TEST(Years, TwoDigitYearsAndTheirSums) {
    EXPECT_EQ(year_fix(7), 2007);
    EXPECT_EQ(year_fix(69), 2069);
    EXPECT_EQ(year_fix(70), 1970);
    EXPECT_EQ(year_fix(1999), 1999);
    EXPECT_EQ(year_mod100(-3, 1), 98);
    EXPECT_EQ(year_mod100(99, 1), 0);
    EXPECT_EQ(year_mod100(0, -1), 99);
    EXPECT_EQ(year_mod100(5, 3), 8);
    // The sum is -999, so ten centuries are added in one step, which leaves 0 + 1.
    EXPECT_EQ(year_mod100(-1000, 1), 1);
}

TEST(Periods, ComparedAsFourDigitYears) {
    struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"2401", "2312", 1}, {"2312", "2401", -1}, {"2403", "2403", 0}, {"9912", "0001", -1},
        {"", "", -1},        {"", "2401", -1},     {"2401", "", -1},    {"  ", "0001", -1},
    };
    for (const auto& c : cases) {
        const int r = period_compare(c.a, c.b);
        // Only the sign is compared, because period_compare promises negative, 0 or positive and
        // no particular size.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
    }
    EXPECT_STREQ(period_yyyypp("0709"), "200709");
    EXPECT_STREQ(period_yyyypp("9912"), "199912");
}

TEST(Dates, OrderWeekdayAndTexts) {
    EXPECT_EQ(date_order("01/03/24", "02/03/24"), -1);
    EXPECT_EQ(date_order("02/03/24", "02/03/24"), 0);
    // Year 00 is 2000 and 99 is 1999, so the first date is the later one.
    EXPECT_EQ(date_order("01/01/00", "31/12/99"), 1);
    // The formula in day_of_week must agree with the runtime's own weekday, including on a leap
    // day and at both ends of a century.
    for (const char* d : {"01/01/00", "15/03/24", "31/12/99", "29/02/24"})
        EXPECT_EQ(day_of_week(d), weekday(datchk(d))) << d;
    EXPECT_EQ(day_of_week("15/03/24"), 5);  // a Friday
    char out[64];
    date_with_month_name(out, sizeof out, "05/03/24");
    EXPECT_STREQ(out, "05 March 24");
    date_with_month_name(out, sizeof out, "25/12/99");
    EXPECT_STREQ(out, "25 December 99");
    char ymd[9];
    date_yyyymmdd(ymd, "05/03/24");
    EXPECT_STREQ(ymd, "20240305");
    date_yyyymmdd(ymd, "31/12/85");
    EXPECT_STREQ(ymd, "19851231");
}

// The record's new period is 04 of 2024. The year decides first: period 12 of 2023 is replaced
// although 12 is above 4, and period 01 of 2025 is kept although 1 is below it. The same period,
// 04 of 2024, is replaced too.
TEST(BatchDates, AppliedOnlyOverAnEarlierPeriod) {
    batch_dates r{};
    field_set(r.eff_period, "04");
    field_set(r.eff_year, "24");
    field_set(r.new_date, "02/04/24");
    r.period_number = 4;
    r.year_number = 24;
    r.year_full = 2024;
    struct {
        const char* period;
        const char* year;
        int result;
    } cases[] = {{"03", "2024", -1}, {"04", "2024", -1}, {"05", "2024", 0}, {"12", "2023", -1}, {"01", "2025", 0}};
    for (const auto& c : cases) {
        // Set anew for each case, since a successful call overwrites all three texts.
        char period[3], year[5], date[9] = "01/01/24";
        field_set(period, c.period);
        field_set(year, c.year);
        EXPECT_EQ(batch_dates_apply(date, period, year, &r), c.result) << c.period << c.year;
        if (c.result) {
            EXPECT_STREQ(period, "04");
            // The record holds "24"; the caller gets the full year.
            EXPECT_STREQ(year, "2024");
            EXPECT_STREQ(date, "02/04/24");
        } else {
            EXPECT_STREQ(period, c.period);
            EXPECT_STREQ(date, "01/01/24");
        }
    }
}

}  // namespace
