/*
 * Checks the calendar functions against the calendars that test_financial_calendar puts into a
 * temporary company. Tables of cases call a function with outputs preset to known text, so a miss
 * is also seen to leave them alone. The tests share the company's rows and system keys, and the
 * code under test keeps a last answer, its keys and the INTPHASE switch between calls. A test that
 * changes one of these therefore restores or resets it where later steps depend on it.
 */
#include "records/catalogue/calendar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/catalogue_test_support.h"
#include "records/services/record_services.h"
#include "records/testing/temp_company.h"

namespace {

TempCompanyEnvironment* const company = temp_company();

// The calendars of test_financial_calendar().
class Calendar : public ::testing::Test {
protected:
    // Runs once for the whole fixture and not before each test, so a test that empties or alters
    // the calendar must put it back itself.
    static void SetUpTestSuite() { test_financial_calendar(); }
};

TEST_F(Calendar, PeriodOfADateAcrossTheYearEnd) {
    struct {
        const char* date;
        int answer;
        const char* period;
        const char* year;
    } cases[] = {
        {"01/04/23", -1, "01", "23"},  // the first day of a period: the equal read
        {"15/05/23", -1, "02", "23"},  // inside a period
        {"31/12/23", -1, "09", "23"},
        {"01/01/24", -1, "10", "23"},  // the calendar year ends, the financial year goes on
        {"31/03/24", -1, "12", "23"},
        {"01/04/24", -1, "01", "24"},
        {"28/02/25", -1, "11", "24"},
        {"15/03/25", 0, "", ""},   // after the start of the last period: no following row
        {"31/03/23", 0, "", ""},   // before the first period: the row before is another calendar's
        {"", 0, "", ""},
        {"31/02/24", 0, "", ""},
    };
    for (const auto& c : cases) {
        // Fresh empty outputs for each case: the empty texts expected with answer 0 prove that
        // nothing was written.
        char period[3] = "", year[3] = "";
        EXPECT_EQ(cal_period_of(c.date, period, year), c.answer) << c.date;
        EXPECT_STREQ(period, c.period) << c.date;
        EXPECT_STREQ(year, c.year) << c.date;
    }
    char period[3] = "", year[3] = "";
    // The date lies before the default calendar's first period, so an answer shows that the given
    // code is used.
    EXPECT_EQ(cal_period_of_date("15/03/22", period, year, "ALT"), -1);
    EXPECT_STREQ(period, "01");
    EXPECT_STREQ(year, "22");
    // The same date was just answered for ALT. Getting 0 here shows that the calendar code is part
    // of the remembered question.
    EXPECT_EQ(cal_period_of_date("15/03/22", period, year, "NOSUCH"), 0);
}

TEST_F(Calendar, RepeatedDateIsAnsweredWithoutReading) {
    char period[3], year[3];
    // Puts this date into the remembered answer, which the first lookup after the emptying relies
    // on.
    ASSERT_EQ(cal_period_of("20/06/23", period, year), -1);
    // The calendar goes away behind the lookup's back.
    const int h = FileOpen(296, 1);
    ASSERT_GE(h, 0);
    // The rows are kept so that the tests after this one find the calendar again.
    const std::vector<std::string> kept = test_rows("ce/cecaldr.m", 63);
    test_empty_table("ce/cecaldr.m");
    EXPECT_EQ(cal_period_of("20/06/23", period, year), -1);
    EXPECT_STREQ(period, "03");
    // One day later lies in the same period but is a different question, so it has to be read and
    // finds the table empty.
    EXPECT_EQ(cal_period_of("21/06/23", period, year), 0);
    test_put_rows("ce/cecaldr.m", kept);
}

TEST_F(Calendar, StartsEndsLastAndNextPeriods) {
    struct {
        const char *period, *year;
        int answer;
        const char* start;
    } starts[] = {
        {"01", "23", -1, "01/04/23"}, {"10", "23", -1, "01/01/24"}, {"12", "24", -1, "01/03/25"},
        {"13", "23", -1, "01/04/24"},  // beyond the year's last: the next year's first
        {"14", "23", -1, "01/05/24"}, {"13", "24", 0, ""}, {"01", "22", 0, ""}, {"00", "23", 0, ""},
    };
    // The three refusals end in different places. 13 of 24 rolls to 01 of 25, which has no row; 01
    // of 22 fails at once, as no year up to 22 has a last period; 00 of 23 passes the loop and
    // then finds no row.
    for (const auto& s : starts) {
        char start[9] = "";
        EXPECT_EQ(cal_period_start_dflt(s.period, s.year, start), s.answer) << s.period << "/" << s.year;
        EXPECT_STREQ(start, s.start) << s.period << "/" << s.year;
    }

    struct {
        const char* year;
        int answer;
        const char* last;
    } lasts[] = {{"23", -1, "12"}, {"24", -1, "12"}, {"26", -1, "12"}, {"21", 0, ""}};
    // Year 26 has no rows and answers with the last period of 24, while 21 has nothing before it
    // to fall back on.
    for (const auto& l : lasts) {
        char last[3] = "";
        EXPECT_EQ(cal_last_period_dflt(l.year, last), l.answer) << l.year;
        EXPECT_STREQ(last, l.last) << l.year;
    }
    char last[3] = "";
    EXPECT_EQ(cal_last_period("22", last, "ALT"), -1);
    EXPECT_STREQ(last, "02");

    struct {
        const char *period, *year;
        int answer;
        const char *next_year, *next_period;
    } nexts[] = {{"05", "23", -1, "23", "06"}, {"12", "23", -1, "24", "01"}, {"12", "24", 0, "", ""}};
    for (const auto& n : nexts) {
        char y[3] = "", p[3] = "";
        EXPECT_EQ(cal_next_period_dflt(n.period, n.year, y, p), n.answer) << n.period << "/" << n.year;
        EXPECT_STREQ(y, n.next_year);
        EXPECT_STREQ(p, n.next_period);
    }

    // The end of a period is asked on an open handle only, and that form does not replace a blank
    // code by the default, so MAIN is named.
    const int h = FileOpen(296, 1);
    char end[9] = "";
    EXPECT_EQ(cal_period_end_h("12", "23", end, "MAIN", h), -1);
    EXPECT_STREQ(end, "31/03/24");
    EXPECT_EQ(cal_period_end_h("02", "24", end, "MAIN", h), -1);
    EXPECT_STREQ(end, "31/05/24");
    EXPECT_EQ(cal_period_end_h("12", "24", end, "MAIN", h), 0);  // no following period
    EXPECT_EQ(cal_period_end_h("13", "23", end, "MAIN", h), 0);  // no such period

    // With SLYEAR at 24, period 02 is the one that starts on 01/05/24; ALT has no such period.
    test_put_key("SLYEAR", "24");
    char start[9] = "";
    EXPECT_EQ(cal_module_period_start("02", start, "SL"), -1);
    EXPECT_STREQ(start, "01/05/24");
    EXPECT_EQ(cal_module_period_start_cal("02", start, "ALT", "SL"), 0);
}

TEST_F(Calendar, DatesOfAModulesCurrentPeriod) {
    // With INTPHASE 4 the runtime's own answer (a period is a month); the
    // switch is worked out once, so it is forgotten before and after, as at
    // a program's start.
    test_put_key("OPPERIOD", "12");
    test_put_key("OPYEAR", "23");
    {
        const char* before = std::getenv("INTPHASE");
        // The value is copied because setenv may change the storage that getenv returned.
        // Afterwards the pointer only tells whether the variable was set.
        const std::string kept = before ? before : "";
        setenv("INTPHASE", "4", 1);
        intphase_forget_kept();
        char period[3] = "", start[9] = "", end[9] = "";
        long start_day = 0, end_day = 0;
        cal_getper(-1, "OP", period, start, end, &start_day, &end_day);
        // Period 12 is December here; below, the same period and year come from the calendar and
        // give March 2024.
        EXPECT_STREQ(start, "01/12/23");
        EXPECT_STREQ(end, "31/12/23");
        if (before) setenv("INTPHASE", kept.c_str(), 1);
        else unsetenv("INTPHASE");
        intphase_forget_kept();
    }

    test_put_key("OPYEAR", nullptr);
    test_put_key("SLYEAR", "23");  // the order module falls back on the sales ledger's year
    char period[3] = "", start[9] = "", end[9] = "";
    long start_day = 0, end_day = 0;
    EXPECT_EQ(cal_getper(-1, "OP", period, start, end, &start_day, &end_day), 0);
    EXPECT_STREQ(period, "12");
    EXPECT_STREQ(start, "01/03/24");
    EXPECT_STREQ(end, "31/03/24");
    // March has 31 days, and both day numbers belong to the period, so they differ by 30.
    EXPECT_EQ(end_day - start_day, 30);

    // A year that no key gives ends the program.
    EXPECT_NE(test_in_child([] {
                  dbi_close(-1, 0);
                  test_put_key("OPYEAR", nullptr);
                  test_put_key("SLYEAR", nullptr);
                  char period[3], start[9], end[9];
                  cal_getper(-1, "OP", period, start, end, nullptr, nullptr);
                  return 0;
              }),
              0);
    // The child removed this key from the company's data, which the parent shares.
    test_put_key("SLYEAR", "23");
    // A current period that has no following one in the calendar.
    test_put_key("OPYEAR", "24");
    EXPECT_NE(test_in_child([] {
                  dbi_close(-1, 0);
                  char period[3], start[9], end[9];
                  cal_getper(-1, "OP", period, start, end, nullptr, nullptr);
                  return 0;
              }),
              0);
}

TEST_F(Calendar, BrowseOfThePeriods) {
    // One key for each browse below: F9 chooses in the first, F1 leaves the second.
    test_popups shown("F9\nF1\n");
    char period[5] = "2305";
    EXPECT_TRUE(cal_browse("MAIN", period));
    // The browse opens on the period given, so F9 on that line returns the same text.
    EXPECT_STREQ(period, "2305");
    const std::string text = shown.shown();
    EXPECT_NE(text.find("202305"), std::string::npos) << text;
    EXPECT_NE(text.find("01/08/2023"), std::string::npos) << text;  // dates shown with four-digit years
    EXPECT_EQ(text.find("202304"), std::string::npos) << text;      // the browse starts at the period given
    // Four blanks count as no starting period, and leaving without F9 must keep them as they are.
    std::snprintf(period, sizeof period, "    ");
    EXPECT_FALSE(cal_browse("MAIN", period));
    EXPECT_STREQ(period, "    ");
    // The work table is gone again.
    EXPECT_EQ(dbi_intrans(), 0);
}

TEST(CalendarTexts, DateKeysAndTime) {
    struct {
        const char* date;
        // The years 70 and 69 lie on the two sides of the century window, 1970 and 2069. Each date
        // must also survive the way back.
        const char* key;
    } cases[] = {{"15/03/24", "20240315"}, {"01/01/70", "19700101"}, {"31/12/69", "20691231"}};
    for (const auto& c : cases) {
        char key[9], back[9];
        cal_date_key(c.date, key);
        EXPECT_STREQ(key, c.key);
        cal_key_date(back, key);
        EXPECT_STREQ(back, c.date);
    }
    char out[16];
    // The literal is split after the NUL, since in one piece the digits that follow would be read
    // as part of the octal escape.
    const char row[] = "202403\0" "20240315EXTRA1";
    EXPECT_EQ(cal_date_format(out, sizeof out, row), 0);
    EXPECT_STREQ(out, "15/03/2024");

    setenv("VESTRA_TIME", "13:45:07", 1);
    char now[9];
    time_now_text(now);
    EXPECT_STREQ(now, "13:45:07");

    // Filled beforehand to show that a missing key leaves its output alone while the other key is
    // still read.
    char directory[32] = "kept", calendar[32] = "kept";
    test_put_key("FINPERCAL", nullptr);
    EXPECT_EQ(cal_load_keys(directory, calendar), 0);
    EXPECT_STREQ(directory, "ce");
    EXPECT_STREQ(calendar, "kept");
    // Puts the default calendar back, which also makes both keys readable for the second call.
    test_put_key("FINPERCAL", "MAIN");
    EXPECT_EQ(cal_load_keys(directory, calendar), -1);
    EXPECT_STREQ(calendar, "MAIN");
}

}  // namespace
