/*
 * Checks the commitment settings against a temporary company by setting system keys and comparing
 * what the routines return, open or write. Most tests walk a table of cases, and each case starts
 * from cleared keys so that nothing carries over from the one before. Checks that depend on state
 * kept by the process, such as the commitment point or open tables, run inside in_process or after
 * an explicit company open. The stamp test needs no keys and works on a plain buffer.
 */
#include "common/purchasing/commitments/commitments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/db/dbi.h"
#include "records/testing/second_company.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

using key_values = std::vector<std::pair<const char*, const char*>>;

// Clears the eight keys these tests vary before setting the given ones, so a case lists just what
// it needs. A key outside this list, such as NLFILESDD, keeps its value between calls.
void keys(const key_values& values) {
    for (const char* k : {"POCOMMST", "NL_INSTAL", "NLCOMMCURR", "NLCOMMGRS", "PR_INSTAL", "VL_INSTAL",
                          "POPLMULTI", "PRPERIOD"})
        set_key(k, nullptr);
    for (const auto& [name, value] : values) set_key(name, value);
}

TEST(Commitments, ModeAndPointFromTheKeys) {
    struct mode_case {
        key_values keys;
        int mode;
        int point;
    };
    // The fourth and fifth keyed cases show where the two answers part: NL_INSTAL not "YES" makes
    // the mode 0 but leaves the point at 4 or 5. "PORDER" is the reverse, with mode 6 and point 0.
    const mode_case cases[] = {
        {{}, 0, 0},
        {{{"POCOMMST", "PORDER"}, {"NL_INSTAL", "YES"}}, 6, 0},
        {{{"POCOMMST", "NLCODE"}, {"NL_INSTAL", "YES"}}, 4, 4},
        {{{"POCOMMST", "FINAL"}, {"NL_INSTAL", "YES"}}, 5, 5},
        {{{"POCOMMST", "NLCODE"}, {"NL_INSTAL", ""}}, 0, 4},
        {{{"POCOMMST", "FINAL"}, {"NL_INSTAL", "NO"}}, 0, 5},
        {{{"POCOMMST", "OTHER"}, {"NL_INSTAL", "YES"}}, 0, 0},
        {{{"POCOMMST", ""}, {"NL_INSTAL", "YES"}}, 0, 0},
    };
    for (const mode_case& c : cases) {
        // The pointer difference gives the index of the case, which names it in a failure message.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        keys(c.keys);
        EXPECT_EQ(ponlcom_mode(), c.mode);
        EXPECT_EQ(ponlcom_commit_point(), c.point);
    }
}

TEST(Commitments, StatusChangesCrossThePointEitherWay) {
    struct cross_case {
        const char* point;
        std::vector<std::pair<std::string, int>> changes;  // old, new status; crosses
    };
    // Changes may skip statuses: "25" crosses under NLCODE because 2 lies below the point 4 and 5
    // above it, and "52" crosses FINAL on the way back.
    const cross_case cases[] = {
        {"PORDER", {{"34", 0}, {"45", 0}, {"05", 0}}},
        {"NLCODE", {{"34", 1}, {"45", 0}, {"43", 1}, {"25", 1}, {"12", 0}}},
        {"FINAL", {{"35", 1}, {"45", 1}, {"52", 1}, {"43", 0}, {"34", 0}}},
    };
    for (const cross_case& c : cases) {
        SCOPED_TRACE(c.point);
        // Blank NL_INSTAL: no mode, but the point still steers the crossings.
        keys({{"POCOMMST", c.point}});
        // The point is kept after its first read, so the later cases can hold only if it is read
        // again within their own run.
        EXPECT_EQ(in_process([&] {
                      for (const auto& [change, crosses] : c.changes)
                          EXPECT_EQ(ponlcom_status_crosses(change[0], change[1]), crosses) << change;
                  }).status,
                  0);
    }
}

// The point is the company's: one opened anew crosses at its own, and the
// test company's is read again when it is opened after the other.
TEST(Commitments, StatusChangesCrossThePointOfTheCompanyOpen) {
    keys({{"POCOMMST", "NLCODE"}});
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    EXPECT_EQ(ponlcom_status_crosses('3', '4'), 1);
    open_second_company("t2");
    // Set while t2 is the company being prepared; t1 keeps its "NLCODE", which the last
    // expectation relies on.
    set_key("POCOMMST", "FINAL");
    ASSERT_EQ(db_company_open("t2"), 0) << dbi_errmsg();
    // Under FINAL the step from 3 to 4 stays below the point 5. A point still kept from t1 would
    // give 1 here.
    EXPECT_EQ(ponlcom_status_crosses('3', '4'), 0);
    EXPECT_EQ(ponlcom_status_crosses('4', '5'), 1);
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    EXPECT_EQ(ponlcom_status_crosses('3', '4'), 1);
    // Leaves t1 without these keys for the tests that follow.
    keys({});
}

TEST(Commitments, TablesOpenedFollowTheTerms) {
    struct open_case {
        key_values keys;
        std::vector<const char*> projects;
        bool current;
        bool gross;
    };
    const open_case cases[] = {
        {{}, {}, true, false},  // without the selectable terms: current terms by path
        {{}, {"DA0585"}, false, false},
        {{{"NLCOMMCURR", "YES"}}, {"DA0585"}, true, false},
        {{{"NLCOMMGRS", "YES"}}, {"DA0585"}, false, true},
        {{{"NLCOMMCURR", "YES"}, {"NLCOMMGRS", "YES"}}, {"DA0585"}, true, true},
    };
    for (const open_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        keys(c.keys);
        set_key("NLFILESDD", "nl");
        // Cleared first, so that a case without projects does not inherit DA0585 from the one
        // before.
        set_projects(std::initializer_list<const char*>{});
        if (!c.projects.empty()) set_projects({c.projects[0]});
        EXPECT_EQ(in_process([&] {
                      char header[600] = "R";
                      // -7 is neither a usable handle nor the -1 of a failed open, so finding it
                      // afterwards proves that the routine did not touch the variable.
                      int current = -7, vote = -7, gross = -7;
                      ponlcom_open_tables(header, &current, &vote, &gross);
                      // VL_INSTAL is cleared in these cases, and the vote handle is then set to -1
                      // rather than left at -7.
                      EXPECT_EQ(vote, -1);
                      EXPECT_EQ(current >= 0, c.current) << current;
                      EXPECT_EQ(gross >= 0, c.gross) << gross;
                      if (!c.current) { EXPECT_EQ(current, -7); }
                      if (!c.gross) { EXPECT_EQ(gross, -7); }
                  }).status,
                  0);
    }
    set_projects(std::initializer_list<const char*>{});
}

TEST(Commitments, PeriodTakesALaterProjectPeriod) {
    struct period_case {
        key_values keys;
        const char* period;
    };
    // Against the settings' "2403", a project period wins just when it starts later: "2405" does,
    // while "2401" and the equal "2403" do not. With PR_INSTAL "NO" even "2405" is ignored.
    const period_case cases[] = {
        {{}, "2403"},
        {{{"PR_INSTAL", "YES"}, {"PRPERIOD", "2405"}}, "2405"},
        {{{"PR_INSTAL", "YES"}, {"PRPERIOD", "2401"}}, "2403"},
        {{{"PR_INSTAL", "YES"}, {"PRPERIOD", "2403"}}, "2403"},
        {{{"PR_INSTAL", "NO"}, {"PRPERIOD", "2405"}}, "2403"},
    };
    for (const period_case& c : cases) {
        SCOPED_TRACE(c.period);
        keys(c.keys);
        // A static local, so the calendar is written on the first pass of the loop and not again.
        static const bool calendar = (currency_test::write_calendar("t1"), true);
        (void)calendar;
        EXPECT_EQ(in_process([&] {
                      po_settings settings{};
                      settings.po_year = 24;
                      settings.po_period = 3;
                      char period[5] = {};
                      ponlcom_period(&settings, period);
                      EXPECT_STREQ(period, c.period);
                  }).status,
                  0);
    }
}

TEST(Commitments, StampMarksDateAndUser) {
    char header[595] = {};
    // The filler makes a stray write visible, as in the check of offset 406 just before the user
    // field.
    std::memset(header, 'x', sizeof header);
    ponlcom_stamp_header(header, "CLERK");
    int day = 0;
    std::memcpy(&day, header + 550, sizeof day);
    EXPECT_EQ(day, static_cast<int>(today()));
    // Comparing as a string works because the stamp ends the eight characters with a terminator.
    EXPECT_STREQ(header + 407, "CLERK   ");
    EXPECT_EQ(header[406], 'x');
}

}  // namespace
