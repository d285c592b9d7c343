// Period units on a temporary company: dates moved on by units, the period
// holding a date, times of day, and the checks and pop-ups of a typed
// quantity and unit, run through the screen driver.
#include "common/ledgers/period_units/period_units.h"

#include <gtest/gtest.h>

#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"

namespace {

using common_test::in_process;

// Initialised at namespace scope, so the temporary company is set up before gtest runs the first
// test.
const auto* env = temp_company();

long d(const char* text) { return datchk(text); }

// Results are compared as datconv text, so a wrong day reads as a date in the failure. A year
// inside the two-digit window prints with slashes and one outside it as eight digits: 15/12/69 is
// 2069, and a month later comes out as 15012070.
TEST(PeriodUnits, DatesMoveByUnitsAndMonthEndsFallBack) {
    struct {
        const char* from;
        int count;
        const char* unit;
        const char* expected;  // "" for no date
    } cases[] = {
        {"31/01/05", 1, "003", "28/02/05"},
        {"31/03/05", 1, "003", "30/04/05"},
        {"29/02/04", 1, "004", "28/02/05"},
        {"15/11/05", 3, "003", "15/02/06"},
        {"15/02/06", -3, "003", "15/11/05"},
        {"10/06/99", 1, "004", "10/06/00"},   // the two-digit year wraps
        {"10/01/00", -1, "003", "10/12/99"},  // and back
        {"15/12/69", 1, "003", "15012070"},   // past the window, in its century
        {"31/01/2075", 1, "003", "28022075"},
        {"10/06/1965", 10, "004", "10/06/75"},
        {"01/01/05", 10, "001", "11/01/05"},
        {"01/01/05", 2, "002", "15/01/05"},
        {"01/01/05", 0, "009", "01/01/05"},   // no count: the date stays
        {"01/01/05", 1, "009", ""},
        {"01/01/05", 1, "000", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(datconv(period_add(d(c.from), c.count, c.unit)), c.expected) << c.from << " + " << c.count << c.unit;
    EXPECT_EQ(period_add(0, 1, "001"), 0);
}

TEST(PeriodUnits, DatesFromDayMonthYear) {
    EXPECT_EQ(datconv(date_from_dmy(31, 4, 5)), "30/04/05");
    EXPECT_EQ(datconv(date_from_dmy(30, 2, 5)), "28/02/05");
    EXPECT_EQ(datconv(date_from_dmy(31, 2, 4)), "29/02/04");
    EXPECT_EQ(date_from_dmy(32, 1, 5), 0);
    // Day 10 is not above 28, so the search ends after its first try instead of looking for a day
    // that suits month 13.
    EXPECT_EQ(date_from_dmy(10, 13, 5), 0);
    EXPECT_EQ(date_from_dmy(0, 1, 5), 0);
}

TEST(PeriodUnits, TimesOfDayInSeconds) {
    // Covers a text without separators, one with points in place of colons and an empty one. 09:30
    // is 9 * 3600 + 30 * 60 = 34200, and 23.59.59 is the last second of a day.
    struct {
        const char* text;
        long seconds;
    } cases[] = {{"09:30", 34200}, {"093015", 34215}, {"09:30:15", 34215}, {"23.59.59", 86399}, {"00:00", 0},
                 {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(time_of_day_secs(c.text), c.seconds) << c.text;
}

TEST(PeriodUnits, ThePeriodHoldingADate) {
    struct {
        const char* date;
        const char* start;
        // Units per period. Two weeks from 01/01/05 give periods starting on 01/01, 15/01 and
        // 29/01, so 20/01/05 falls in the second, with 1 whole period before it. A length of 0
        // does not move on and gives 4.
        int length;
        const char* unit;
        // Only the product moves the start: with 1 and 1 and unit "003" the first period begins on
        // 01/02/05, so 15/02/05 has 0 whole periods before it and 15/01/05 comes too early, result
        // 3.
        int offset_count, offset_length;
        int result;
        const char* first;
        const char* last;
        int whole;
    } cases[] = {
        {"15/03/05", "01/01/05", 1, "003", 0, 0, 0, "01/03/05", "31/03/05", 2},
        {"01/01/05", "01/01/05", 1, "003", 0, 0, 0, "01/01/05", "31/01/05", 0},
        {"31/01/05", "01/01/05", 1, "003", 0, 0, 0, "01/01/05", "31/01/05", 0},
        {"20/01/05", "01/01/05", 2, "002", 0, 0, 0, "15/01/05", "28/01/05", 1},
        {"10/06/05", "31/01/05", 1, "003", 0, 0, 0, "31/05/05", "29/06/05", 4},  // month ends do not drift
        {"15/02/05", "01/01/05", 1, "003", 1, 1, 0, "01/02/05", "28/02/05", 0},  // moved on by an offset
        {"15/01/05", "01/01/05", 1, "003", 1, 1, 3, "", "", 0},
        {"", "01/01/05", 1, "003", 0, 0, 1, "", "", 0},
        {"15/01/05", "", 1, "003", 0, 0, 2, "", "", 0},
        {"15/01/05", "01/01/05", 0, "003", 0, 0, 4, "", "", 0},  // periods that do not advance
        {"15/01/05", "01/01/05", 1, "000", 0, 0, 4, "", "", 0},
    };
    for (const auto& c : cases) {
        long first = -1, last = -1;
        int whole = -1;
        EXPECT_EQ(period_find(d(c.date), d(c.start), c.length, c.unit, c.offset_count, c.offset_length, &first, &last,
                              &whole),
                  c.result)
            << c.date;
        // period_find writes its outputs only with result 0, so the other rows have no dates to
        // compare.
        if (c.result != 0) continue;
        EXPECT_EQ(datconv(first), c.first) << c.date;
        EXPECT_EQ(datconv(last), c.last) << c.date;
        EXPECT_EQ(whole, c.whole) << c.date;
    }
}

TEST(PeriodUnits, TypedUnitsAndQuantities) {
    // The key script closes the pop-ups, one ENTER for each: three from the parse calls below and
    // seven from the faulty rows of the table. A change in the number of pop-ups needs the same
    // change in the script.
    const auto r = in_process([] {
        EXPECT_STREQ(period_unit_text("003"), "Months");
        EXPECT_STREQ(period_unit_text("005"), "");
        char code[4] = "xx";
        EXPECT_EQ(period_unit_parse("unit", "weeks", code, 0), -1);
        EXPECT_STREQ(code, "002");
        EXPECT_EQ(period_unit_parse("unit", "", code, PERIOD_BLANK_OK), -1);
        EXPECT_STREQ(code, "");
        EXPECT_EQ(period_unit_parse("unit", "Unlimited", code, PERIOD_UNLIMITED_OK), -1);
        EXPECT_STREQ(code, "000");
        EXPECT_EQ(period_unit_parse("unit", "Unlimited", code, 0), 0);    // "unlim_unit"
        EXPECT_EQ(period_unit_parse("unit", "", code, 0), 0);             // "blank_unit"
        EXPECT_EQ(period_unit_parse("unit", "fortnights", code, 0), 0);   // "invalid_unit"
        EXPECT_EQ(period_unit_parse("unit", "fortnights", code, PERIOD_QUIET), 0);  // no pop-up
        struct {
            const char* qty;
            const char* unit;
            int flags;
            // 0 for an accepted pair. The test opens no form with fields "qty" and "unit", so
            // field_number falls back and each fault answers 1, whichever field it belongs to.
            int field;
            double value;
        } cases[] = {
            {"3", "Months", 0, 0, 3},
            {"3", "Unlimited", PERIOD_UNLIMITED_OK, 1, 0},  // "unit_qty_not_blank"
            {"", "Unlimited", PERIOD_UNLIMITED_OK, 0, 0},
            {"", "", 0, 1, 0},                              // "period+unit_blank"
            {"", "Days", 0, 1, 0},                          // "unit_qty_blank"
            {"1.5", "Days", 0, 1, 0},                       // "unit_qty_not_an_int"
            {"0", "Days", 0, 1, 0},                         // "unit_qty_zero"
            {"0", "Days", PERIOD_ZERO_OK, 0, 0},
            {"-2", "Days", 0, 1, 0},                        // "unit_qty_negative"
            {"-2", "Days", PERIOD_NEGATIVE_OK, 0, -2},
            {"abc", "Days", 0, 1, 0},
        };
        for (const auto& c : cases) {
            // A start value that no row expects, so an accepted pair whose quantity was not stored
            // fails the comparison.
            double value = 99;
            EXPECT_EQ(period_unit_get("qty", "unit", c.qty, &value, c.unit, code, c.flags), c.field) << c.qty << c.unit;
            if (c.field == 0) {
                EXPECT_EQ(value, c.value) << c.qty << c.unit;
            }
        }
    }, std::string("ENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n"));
    EXPECT_EQ(r.status, 0) << r.transcript;
    for (const char* key : {"unlim_unit", "blank_unit", "invalid_unit", "unit_qty_not_blank", "period+unit_blank",
                            "unit_qty_blank", "unit_qty_not_an_int", "unit_qty_zero", "unit_qty_negative"})
        EXPECT_NE(r.transcript.find(std::string("POPUP ") + key), std::string::npos) << key << r.transcript;
    EXPECT_NE(r.transcript.find("Days, Weeks, Months, Years"), std::string::npos) << r.transcript;
}

TEST(PeriodUnits, AnEndDateAgainstTheStartAndPeriod) {
    // An empty end takes the end of the period; a wrong one is re-entered,
    // overwritten or the period cleared, as the clerk chooses.
    struct {
        const char* end;
        const char* unit;
        const char* key;
        // F3 answers 1 because the test binds neither field name to a form: the search for the
        // period field finds nothing and field_number falls back.
        int result;
        // F5 keeps the typed 15/02/05 and blanks the unit; F7 puts in the expected end, which is
        // empty for the unlimited unit.
        const char* end_after;
        const char* unit_after;
        const char* popup;  // a part of the text asking, "" for none
    } cases[] = {
        {"", "003", "", 0, "31/01/05", "003", ""},
        {"31/01/05", "003", "", 0, "31/01/05", "003", ""},
        {"15/02/05", "003", "F7", 0, "31/01/05", "003", "it ends on 31/01/05"},
        {"15/02/05", "003", "F5", 0, "15/02/05", "", "it ends on 31/01/05"},
        {"15/02/05", "003", "F3", 1, "15/02/05", "003", "it ends on 31/01/05"},
        {"", "000", "", 0, "", "000", ""},
        {"15/02/05", "000", "F7", 0, "", "000", "has no end date"},
    };
    for (const auto& c : cases) {
        const std::string script = *c.key ? std::string(c.key) + "\n" : "";
        // One run for each row, so the search for POPLIST below sees the output of that row alone.
        const auto r = in_process([&c] {
            long end = datchk(c.end);
            double qty = std::string(c.unit) == "000" ? 0 : 1;
            // A writable copy, because F5 sets its first byte to the terminator.
            char unit[4];
            std::snprintf(unit, sizeof unit, "%s", c.unit);
            EXPECT_EQ(period_end_check("period", "end_date", datchk("01/01/05"), &end, &qty, unit), c.result);
            EXPECT_EQ(datconv(end), c.end_after);
            EXPECT_STREQ(unit, c.unit_after);
        }, script);
        EXPECT_EQ(r.status, 0) << c.end << c.unit << c.key << r.transcript;
        if (*c.popup) {
            EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << r.transcript;
        } else {
            EXPECT_EQ(r.transcript.find("POPLIST"), std::string::npos) << r.transcript;
        }
    }
}

TEST(PeriodUnits, AUnitChosenFromTheList) {
    struct {
        // Whether the list starts with the unlimited text, which shifts the rows: F9 on row 1
        // gives "000" with it and "001" without.
        int unlimited;
        // Each DOWN goes one row further, so three of them from row 1 reach row 4, which is index
        // 0 + 4 - 1 = 3.
        const char* script;
        int result;
        const char* code;
    } cases[] = {
        {1, "F9\n", -1, "000"},
        {0, "F9\n", -1, "001"},
        {1, "DOWN\nDOWN\nDOWN\nF9\n", -1, "003"},
        {0, "DOWN\nF1\n", 0, "xyz"},
    };
    for (const auto& c : cases) {
        const auto r = in_process([&c] {
            // Matches no unit, so the list starts at row 1, and it must still be there when F1
            // leaves the list.
            char code[4] = "xyz";
            EXPECT_EQ(period_unit_choose(code, c.unlimited), c.result);
            EXPECT_STREQ(code, c.code);
        }, c.script);
        EXPECT_EQ(r.status, 0) << c.script << r.transcript;
    }
}

}  // namespace
