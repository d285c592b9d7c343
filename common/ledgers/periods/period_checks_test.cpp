/*
 * Runs the range check, the dates dialog and the batch period check with scripted keystrokes, and
 * compares their results, filled fields and the pop-ups named in the captured screen text. A
 * global environment first stores two settings in sysdir.m and fills the calendar table with 24
 * period rows. The periods and dates typed in the tests are chosen against those rows, so a change
 * to the calendar can change what the tests should expect.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "common/ledgers/periods/period_checks.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/screen_scripted.h"
#include "platform/screen/screen_state.h"
#include "records/testing/temp_company.h"

namespace {

const auto* const company = temp_company();

// Inserts or replaces one sysdir.m row. An existing row is read into row first, so the rewrite
// changes its key and value and keeps its other columns.
void set_key(const char* name, const char* value) {
    const int h = dbi_open("sysdir.m", 1, 0, 1);
    ASSERT_GE(h, 0);
    sysdir_rec row{};
    char key[16] = {};
    field_set(key, name);
    const bool exists = dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0;
    field_set(row.key, sizeof row.key, name);
    field_set(row.value, value);
    EXPECT_EQ(exists ? dbi_rewrt(h, &row, sizeof row, 0) : dbi_write(h, &row, sizeof row, 0), 0);
    dbi_close(h, 0);
}

// Financial years 2023 and 2024, each from April to March in 12 periods.
class Calendar : public ::testing::Environment {
public:
    void SetUp() override {
        set_key("FINPERCAL", "MAIN");
        set_key("LASTPERIOD", "12");
        const int h = dbi_open("ce/cecaldr.m", 1, 0, 1);
        ASSERT_GE(h, 0) << dbi_errmsg();
        for (int year : {2023, 2024})
            for (int p = 1; p <= 12; ++p) {
                char row[63] = {};
                char text[64];
                // The first 16 bytes are the calendar name padded to ten, the year and the period;
                // the name is repeated at 17 and the start date follows at 27.
                std::snprintf(text, sizeof text, "%-10.10s%04d%02d", "MAIN", year, p);
                std::memcpy(row, text, 16);
                std::memcpy(row + 17, text, 10);
                // Period 1 gives (1 + 2) % 12 + 1 = 4, April; period 9 gives December; period 10
                // gives 12 % 12 + 1 = 1, January, which is why the calendar year steps up from
                // period 10.
                std::snprintf(text, sizeof text, "%04d%02d01", p <= 9 ? year : year + 1, (p + 2) % 12 + 1);
                std::memcpy(row + 27, text, 8);
                ASSERT_EQ(dbi_write(h, row, sizeof row, 0), 0);
            }
        dbi_close(h, 0);
    }
};
// googletest takes ownership of the Calendar object and runs its SetUp before the first test, so
// it must not be deleted here.
const auto* const calendar = ::testing::AddGlobalTestEnvironment(new Calendar);

TEST(PeriodRange, TypedRangesAndTheirFaults) {
    struct {
        const char *from_period, *from_year, *to_period, *to_year;
        int result;
        const char* popup;
        const char *from_out, *to_out;
    } cases[] = {
        {"9", "23", "", "", 0, "", "202309", ""},
        {"01", "23", "12", "24", 0, "", "202301", "202412"},
        {"5", "", "", "", 1, "err_from_year_per", "", ""},
        {"", "", "", "24", 3, "err_to_year_per", "", ""},
        {"13", "23", "", "", 2, "invalid_per", "202313", ""},
        {"0", "23", "", "", 2, "invalid_per", "202300", ""},
        {"01", "23", "13", "24", 4, "invalid_per", "202301", "202413"},
        {"06", "24", "03", "24", 1, "invalid_per_range", "202406", "202403"},
        // Rewritten as two digits; no calendar year 2007 to check against.
        {"9", "7", "", "", 2, "invalid_per", "200709", ""},
    };
    for (const auto& c : cases) {
        // The out texts start as "x", so where they are compared, a call that leaves one unwritten
        // fails even if an empty text is expected.
        char fp[3], fy[3], tp[3], ty[3], fo[7] = "x", to[7] = "x";
        field_set(fp, c.from_period);
        field_set(fy, c.from_year);
        field_set(tp, c.to_period);
        field_set(ty, c.to_year);
        int result = -1;
        const std::string shown =
            screen_scripted(*c.popup ? "ENTER\n" : "", [&] { result = period_range_check(fp, fy, fo, tp, ty, to); });
        EXPECT_EQ(result, c.result) << c.from_period << "/" << c.from_year << " " << c.to_period << "/" << c.to_year;
        if (*c.popup) {
            EXPECT_NE(shown.find(std::string("POPUP ") + c.popup), std::string::npos) << shown;
        }
        if (c.result != 1 && c.result != 3) {
            EXPECT_STREQ(fo, c.from_out);
            EXPECT_STREQ(to, c.to_out);
        }
    }
    // One digit grows to two in place, so these buffers need three bytes even when "9" is passed.
    char fp[3] = "9", fy[3] = "7", fo[7], tp[3] = "", ty[3] = "", to[7];
    screen_scripted("ENTER\n", [&] { period_range_check(fp, fy, fo, tp, ty, to); });
    EXPECT_STREQ(fp, "09");
    EXPECT_STREQ(fy, "07");
}

class DatesDialog : public ::testing::Test {
protected:
    void SetUp() override { setapp("ce", "batch_dates", 10); }
    // Plays keys into the dialog for a ledger standing at period 03 of year 24, June 2024 in the
    // calendar above; the next period is 04, July.
    int run(const std::string& keys, batch_dates& r, std::string* shown = nullptr, const char* old_period = "03") {
        int result = 0;
        const std::string s = screen_scripted(keys, [&] {
            result = dates_dialog(&r, old_period, "24", "01/06/24", "30/06/24", "NL");
        });
        if (shown) *shown = s;
        return result;
    }
};

// With change N the period 17 and year 00 pass although the calendar has neither, and the typed n
// comes back as N.
TEST_F(DatesDialog, NoChangeIsAcceptedWithoutFurtherChecks) {
    batch_dates r{};
    EXPECT_EQ(run("=n\nENTER\n=17\nENTER\n=00\nF9\n", r), -1);
    EXPECT_STREQ(r.change, "N");
    EXPECT_EQ(r.period_number, 17);
}

// The good date, 02/07/24, lies in period 04, which starts on 1 July 2024, and so agrees with the
// typed 04 and 24. The first F9 after it brings the confirmation and the second accepts.
TEST_F(DatesDialog, EachFaultSendsTheClerkBackToItsField) {
    batch_dates r{};
    std::string shown;
    // Blank change, a period above 18, period 0 with a change, a year of
    // letters, a date outside the calendar, then a good date confirmed.
    const int result = run(
        "F9\nENTER\n"
        "=N\nENTER\n=19\nF9\nENTER\n"
        "UP\n=Y\nENTER\n=0\nF9\nENTER\n"
        "=04\nENTER\n=xx\nF9\nENTER\n"
        "=24\nENTER\n=01/01/30\nF9\nENTER\n"
        "=02/07/24\nF9\nF9\n",
        r, &shown);
    EXPECT_EQ(result, -1) << shown;
    for (const char* popup : {"invalid_yesno", "invalid_period", "invalid_year", "invalid_eff_date"})
        EXPECT_NE(shown.find(std::string("POPUP ") + popup), std::string::npos) << popup << "\n" << shown;
    EXPECT_NE(shown.find("posted in period 04 of year 24"), std::string::npos) << shown;
    EXPECT_STREQ(r.eff_period, "04");
    EXPECT_STREQ(r.eff_year, "24");
    EXPECT_EQ(r.year_full, 2024);
}

TEST_F(DatesDialog, AbortingTheConfirmationReturnsToTheFields) {
    batch_dates r{};
    EXPECT_EQ(run("=Y\nENTER\n=04\nENTER\n=24\nENTER\n=02/07/24\nF9\nF1\nF1\n", r), 0);
}

// After period 12 of year 24 the check accepts 01 of 25 and refuses 02 of 25, which would skip a
// period.
TEST(BatchPeriod, TheNextPeriodAfterTheYearEnd) {
    batch_dates r{};
    field_set(r.eff_period, "01");
    field_set(r.eff_year, "25");
    int result = 0;
    screen_scripted("ENTER\n", [&] { result = batch_period_check(&r, "NL", "24", "12"); });
    EXPECT_EQ(result, -1);
    field_set(r.eff_period, "02");
    const std::string shown = screen_scripted("ENTER\n", [&] { result = batch_period_check(&r, "NL", "24", "12"); });
    EXPECT_EQ(result, 0);
    EXPECT_NE(shown.find("POPUP allowed_range"), std::string::npos) << shown;
    // After year 99 comes year 00.
    field_set(r.eff_period, "01");
    field_set(r.eff_year, "00");
    screen_scripted("ENTER\nENTER\n", [&] { result = batch_period_check(&r, "NL", "99", "12"); });
    EXPECT_EQ(result, -1);
}

}  // namespace
