// The works calendar on a temporary company: lead times counted back over
// production and delivery days, across the turn of the year, with years
// missing, in the layout of the back end the company lies on.
#include "common/screens/testing/same_process.h"
#include "common/works/works_calendar/works_calendar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "common/screens/testing/common_test_support.h"
#include "common/works/works_calendar/week_dates.h"
#include "platform/base/dates.h"
#include "records/testing/second_company.h"
#include "tables/works_calendar.h"

namespace {

using common_test::in_process;

const auto* env = temp_company();
constexpr const char* kTable = "mr/mrcals.m";

// Production days Monday to Friday, delivery days Tuesday and Friday.
int marks(long day) {
    const int wd = weekday(day);
    return (wd >= 1 && wd <= 5 ? 2 : 0) | (wd == 2 || wd == 5 ? 1 : 0);
}

// Writes the calendar year in the layout of the company's back end.
void put_year(int year) {
    mrcals_row row{};
    std::snprintf(row.year_key, sizeof row.year_key, "%4d%-10s", year, "");
    char* table = reinterpret_cast<char*>(&row) + 58;
    for (long day = daynum(year, 1, 1); day < daynum(year + 1, 1, 1); ++day) {
        int y = 0, month = 0, dom = 0;
        dayparts(day, y, month, dom);
        const int m = marks(day);
        if (Ansisql()) {
            // Columns after the month's last day hold another character.
            char* text = table + (month - 1) * 32;
            if (dom == 1) std::memset(text, '-', 32);
            text[dom - 1] = "NRPB"[m];
        } else {
            const int32_t value = m;
            std::memcpy(table + (day - daynum(year, 1, 1)) * 4, &value, 4);
        }
    }
    common_test::put_row(kTable, row);
}

void drop_year(int year) {
    const int h = dbi_open(kTable, 1, 0, 1);
    ASSERT_GE(h, 0);
    char key[16];
    std::snprintf(key, sizeof key, "%4d%-10s", year, "");
    if (dbi_read(h, DBI_EQUAL, key, 1, 1, nullptr, 0) >= 0) dbi_erase(h, 0);
    dbi_close(h, 0);
}

struct WorksCalendar : ::testing::Test {
    void SetUp() override {
        common_test::clear_table(kTable);
        common_test::set_key("MRVERSION", "1");
        for (int year : {2024, 2025, 2026}) put_year(year);
    }
};

struct skip_case {
    const char* mode;
    long due;
    long lead;
    int control;
    long result;
    long day_after;
};

void expect_skips(const std::vector<skip_case>& cases) {
    for (const auto& c : cases) {
        long day = c.due;
        EXPECT_EQ(datconv4(mr_calendar_skip(c.mode, &day, c.lead, c.control, "mr")), datconv4(c.result))
            << c.mode << " " << datconv4(c.due) << " lead " << c.lead;
        EXPECT_EQ(datconv4(day), datconv4(c.day_after)) << c.mode << " " << datconv4(c.due) << " lead " << c.lead;
    }
}

TEST_F(WorksCalendar, LeadTimesCountProductionOrDeliveryDays) {
    const long monday = daynum(2025, 3, 10), saturday = daynum(2025, 3, 15), sunday = daynum(2025, 3, 16);
    const auto r = in_process(
        [&] {
            expect_skips({
                {"M", monday, 2, 1, daynum(2025, 3, 6), monday},         // the Thursday before
                {"M", saturday, 0, 1, daynum(2025, 3, 14), saturday},    // the Friday
                {"M", monday, 0, 1, monday, monday},
                {"D", sunday, 3, 1, sunday - 5, sunday - 2},             // from the Friday
                {"D", daynum(2025, 3, 11), 3, 1, daynum(2025, 3, 8), daynum(2025, 3, 11)},
                // Across 1 January into the row of 2024 (a leap year).
                {"M", daynum(2025, 1, 2), 5, 1, daynum(2024, 12, 26), daynum(2025, 1, 2)},
                {"D", daynum(2025, 1, 1), 2, 1, daynum(2024, 12, 29), daynum(2024, 12, 31)},
                {"M", daynum(2024, 3, 4), 3, 1, daynum(2024, 2, 28), daynum(2024, 3, 4)},
                // Without calendar control, plain days.
                {"M", monday, 2, 0, monday - 2, monday},
                {"M", 3, 5, 0, 0, 3},
                {"M", 0, 2, 1, 0, 0},
            });
            long day = monday;
            EXPECT_EQ(mr_calendar_skip("X", &day, 2, 1, "mr"), monday);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP type_error"), std::string::npos) << r.transcript;
}

TEST_F(WorksCalendar, AMissingYearFallsBackToPlainDays) {
    drop_year(2024);
    const auto r = in_process([] {
        expect_skips({
            {"M", daynum(2025, 1, 2), 5, 1, daynum(2024, 12, 28), daynum(2025, 1, 2)},
            {"D", daynum(2025, 1, 1), 2, 1, daynum(2024, 12, 30), daynum(2025, 1, 1)},
            {"M", daynum(2024, 6, 3), 1, 1, daynum(2024, 6, 2), daynum(2024, 6, 3)},
            // The year on file still counts after a walk that failed.
            {"M", daynum(2025, 3, 10), 2, 1, daynum(2025, 3, 6), daynum(2025, 3, 10)},
        });
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// The year held and the planning generation are the company's: a second
// company without the year walks plain days, with generation 2 plain days
// too, and the first company opened again walks its calendar.
TEST_F(WorksCalendar, TheCalendarIsOfTheCompanyOpen) {
    const long monday = daynum(2025, 3, 10);
    const auto skip = [&] {
        long day = monday;
        return datconv4(mr_calendar_skip("M", &day, 2, 1, "mr"));
    };
    const std::string calendar = datconv4(daynum(2025, 3, 6)), plain = datconv4(monday - 2);
    EXPECT_EQ(skip(), calendar);
    open_second_company("t2");
    common_test::clear_table(kTable);
    common_test::set_key("MRVERSION", "1");
    ASSERT_EQ(db_company_open("t2"), 0) << dbi_errmsg();
    EXPECT_EQ(skip(), plain) << "the year is not on file in t2";
    put_year(2025);
    common_test::set_key("MRVERSION", "2");
    ASSERT_EQ(db_company_open("t2"), 0) << dbi_errmsg();
    EXPECT_EQ(skip(), plain) << "t2 plans in generation 2";
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    EXPECT_EQ(skip(), calendar);
}

TEST_F(WorksCalendar, WithoutPlanningGenerationOneDaysArePlain) {
    common_test::set_key("MRVERSION", "2");
    const auto r = in_process([] {
        const long monday = daynum(2025, 3, 10);
        expect_skips({{"M", monday, 2, 1, monday - 2, monday}, {"D", monday + 6, 3, 1, monday + 3, monday + 6}});
        int report = 1;
        EXPECT_EQ(mr_working_days_between("M", monday, monday + 7, 1, "mr", &report), 7);
        EXPECT_EQ(mr_days_to_next_r_day(monday, 1, "mr"), 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(WorksCalendar, WorkingDaysBetweenCountProductionDaysAcrossTheYear) {
    drop_year(2023);
    const auto r = in_process(
        [] {
            int report = 1;
            // 30 and 31 December, 1, 2, 3 and 6 January.
            EXPECT_EQ(mr_working_days_between("M", daynum(2024, 12, 27), daynum(2025, 1, 6), 1, "mr", &report), 6);
            EXPECT_EQ(mr_working_days_between("M", daynum(2025, 1, 6), daynum(2024, 12, 27), 1, "mr", &report), 6);
            EXPECT_EQ(mr_working_days_between("M", daynum(2025, 1, 6), daynum(2025, 1, 6), 1, "mr", &report), 0);
            EXPECT_EQ(report, 1);
            // 2023 is not on file: the days between.
            EXPECT_EQ(mr_working_days_between("M", daynum(2023, 12, 29), daynum(2024, 1, 3), 1, "mr", &report), 5);
            // 2027 is not on file: reported, and 0.
            EXPECT_EQ(mr_working_days_between("M", daynum(2026, 12, 1), daynum(2027, 1, 5), 1, "mr", &report), 0);
            EXPECT_EQ(report, 0);
            report = -1;
            EXPECT_EQ(mr_working_days_between("M", daynum(2026, 12, 1), daynum(2027, 1, 5), 1, "mr", &report), 0);
            EXPECT_EQ(report, 0);
            EXPECT_EQ(mr_working_days_between("D", daynum(2025, 1, 1), daynum(2025, 1, 6), 1, "mr", &report), 0);
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP calendar_missing (\"2027\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("calendar_missing", r.transcript.find("calendar_missing") + 20), std::string::npos)
        << "reported once only: " << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP type_error"), std::string::npos) << r.transcript;
}

TEST_F(WorksCalendar, DaysToTheNextDeliveryDay) {
    const auto r = in_process([] {
        struct {
            long day, days;
        } cases[] = {
            {daynum(2025, 3, 12), 2},   // Wednesday to Friday
            {daynum(2025, 3, 11), 0},   // a Tuesday
            {daynum(2025, 3, 15), 3},   // Saturday to Tuesday
            {daynum(2025, 12, 31), 2},  // into 2026
            {daynum(2026, 2, 28), 3},   // over the end of February
            {daynum(2026, 12, 26), 3},  // Saturday to Tuesday
            {daynum(2026, 12, 30), 0},  // the Friday lies in 2027, not on file
        };
        for (const auto& c : cases) EXPECT_EQ(mr_days_to_next_r_day(c.day, 1, "mr"), c.days) << datconv4(c.day);
        EXPECT_EQ(mr_days_to_next_r_day(daynum(2025, 3, 12), 0, "mr"), 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

}  // namespace
