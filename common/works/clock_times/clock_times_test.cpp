// Clock times, durations and moments: texts to minutes and back, and
// moments moved over midnight.
#include "common/screens/testing/same_process.h"
#include "common/works/clock_times/clock_times.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/screens/testing/common_test_support.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"

namespace {

// Initialised with the file's other globals, so temp_company() has run before the first test body
// starts.
const auto* env = temp_company();

// Bare digits split as HHMM: "930" is 9 * 60 + 30 = 570, while "960" fails because its last two
// digits give minute 60. "2400" and "24:00" both fail on the hour, although minutes_to_clock can
// show 1440 as "24:00". Blank text is valid and yields -1, so a caller has to tell "no time" from
// an error by the return value.
TEST(ClockTimes, TextsParseToMinutesAfterMidnight) {
    struct {
        const char* text;
        int valid;
        int minutes;
    } cases[] = {
        {"930", -1, 570},  {"5", -1, 5},      {"23:59", -1, 1439}, {"12:", -1, 720},  {"", -1, -1},
        {"   ", -1, -1},   {" 9:30 ", -1, 570}, {":30", -1, 30},   {"0000", -1, 0},   {"24:00", 0, 0},
        {"2400", 0, 0},    {"1:60", 0, 0},    {"9.30", 0, 0},     {"1:2:3", 0, 0},   {"960", 0, 0},
        {"99999999999999", 0, 0},
    };
    for (const auto& c : cases) {
        // -99 is a value no parse yields, -1 being taken by blank text, so a rejected text that
        // still wrote its output would show up.
        int minutes = -99;
        EXPECT_EQ(time_parse_minutes(c.text, &minutes), c.valid) << '"' << c.text << '"';
        EXPECT_EQ(minutes, c.valid ? c.minutes : -99) << '"' << c.text << '"';
    }
}

// 1500 is 1440 + 60, hence "01:00*", which takes six characters and a NUL; in 6 bytes the field
// becomes five stars. 1440 itself carries no mark, the next day starting at 1441. -1 is the blank
// time and succeeds, whereas -30 and -90 are shown as "00:00" with result 0.
TEST(ClockTimes, MinutesShowAsHoursAndMinutesWithTheNextDayMarked) {
    struct {
        int minutes;
        int length;
        const char* text;
        int result;
    } cases[] = {
        {570, 6, "09:30", -1},  {-1, 6, "     ", -1},  {1500, 6, "*****", 0}, {1500, 7, "01:00*", -1},
        {1440, 6, "24:00", -1}, {1441, 7, "00:01*", -1}, {1441, 6, "*****", 0}, {-30, 6, "00:00", 0},
        {-90, 6, "00:00", 0},   {570, 5, "****", 0},     {-1, 5, "****", 0},   {570, 2, "*", 0},
        {570, 1, "", 0},
    };
    for (const auto& c : cases) {
        char buffer[16];
        // The fill makes a write past the field visible, and leaves no NUL in the buffer, so the
        // string comparison also depends on the call ending its text itself.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(minutes_to_clock(buffer, c.minutes, c.length), c.result) << c.minutes << " in " << c.length;
        EXPECT_STREQ(buffer, c.text) << c.minutes << " in " << c.length;
        // Nothing beyond the field is touched.
        EXPECT_EQ(buffer[c.length], 'x') << c.minutes << " in " << c.length;
    }
    // Length 0 has its own check because nothing is written then, not even a NUL, and the
    // unterminated buffer of the loop could not be compared as a string.
    char untouched[4] = "abc";
    EXPECT_EQ(minutes_to_clock(untouched, 570, 0), 0);
    EXPECT_STREQ(untouched, "abc");
}

// Minutes add to the hours without a limit: "1h75m" is 60 + 75 = 135. An 'm' may stand before its
// digits, but an 'h' after an 'm' or a repeated letter is refused. Empty text is a valid 0 here,
// unlike the -1 of a clock time. When shown, "-1h 5m" is six characters and so needs 7 bytes; with
// 6 the field is filled with five stars.
TEST(ClockTimes, DurationsParseAndShow) {
    struct {
        const char* text;
        int valid;
        int minutes;
    } parsed[] = {
        {"1h75m", -1, 135}, {"90", -1, 90},  {"1h30m", -1, 90}, {"2H", -1, 120}, {" 1 h 5 ", -1, 65},
        {"m30", -1, 30},    {"", -1, 0},     {"1h2h", 0, 0},    {"30m1h", 0, 0}, {"1m2m", 0, 0},
        {"1h-5m", 0, 0},    {"1.5h", 0, 0},
    };
    for (const auto& c : parsed) {
        int minutes = -99;
        EXPECT_EQ(duration_parse_minutes(c.text, &minutes), c.valid) << '"' << c.text << '"';
        EXPECT_EQ(minutes, c.valid ? c.minutes : -99) << '"' << c.text << '"';
    }
    struct {
        int minutes;
        int length;
        const char* text;
        int result;
    } shown[] = {
        {65, 10, "1h 5m", -1}, {-65, 10, "-1h 5m", -1}, {135, 10, "2h15m", -1}, {0, 10, "0h 0m", -1},
        {-65, 7, "-1h 5m", -1}, {-65, 6, "*****", 0}, {6000, 7, "******", 0}, {6000, 8, "100h 0m", -1},
    };
    for (const auto& c : shown) {
        char buffer[16];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(minutes_to_duration(buffer, c.minutes, c.length), c.result) << c.minutes << " in " << c.length;
        EXPECT_STREQ(buffer, c.text) << c.minutes << " in " << c.length;
        EXPECT_EQ(buffer[c.length], 'x');
    }
}

// Subtracting 60 from 10/30 gives minute -30, so one day is borrowed: 9/1410. Subtracting 1470
// lands on exactly -1440, which must become 9/0 and not 9/1440 or 8/0. A negative delta to the
// subtraction carries forwards: 100 + 1400 = 1500 is 11/60. The addition does not borrow, so 10/30
// plus -60 stays on day 10 with minute -30.
TEST(ClockTimes, MomentsMoveOverMidnight) {
    struct {
        bool add;
        long day;
        int minute, delta;
        long day_out;
        int minute_out;
    } cases[] = {
        {false, 10, 30, 60, 9, 1410}, {true, 10, 1430, 20, 11, 10},  {false, 10, 30, 0, 10, 30},
        {true, 10, 30, 0, 10, 30},    {false, 10, 0, 2880, 8, 0},    {false, 10, 100, -1400, 11, 60},
        {true, 10, 0, 4320, 13, 0},   {true, 10, 30, -60, 10, -30},  {false, 10, 30, 1470, 9, 0},
    };
    for (const auto& c : cases) {
        long day = -1;
        int minute = -1;
        const int r = c.add ? day_minutes_add(c.day, c.minute, c.delta, &day, &minute)
                            : day_minutes_subtract(c.day, c.minute, c.delta, &day, &minute);
        EXPECT_EQ(r, 1);
        EXPECT_EQ(day, c.day_out) << (c.add ? "add " : "subtract ") << c.delta << " from " << c.day << "/" << c.minute;
        EXPECT_EQ(minute, c.minute_out) << (c.add ? "add " : "subtract ") << c.delta;
    }
    // Whole days count 1440 each and the minute difference is added: day 9 minute 1410 to day 10
    // minute 30 is 1440 - 1380 = 60, and day 12 back to day 10 minute 60 is -2880 + 60 = -2820.
    EXPECT_EQ(day_minutes_between(10, 100, 10, 40), -60);
    EXPECT_EQ(day_minutes_between(9, 1410, 10, 30), 60);
    EXPECT_EQ(day_minutes_between(12, 0, 10, 60), -2820);
}

// Fields declared by number on a real form: the counter numbers them from
// 1 on, the read fills the first, and the one declared through field
// access shows its value at once.
TEST(ClockTimes, NumberedFieldListsBindFieldsOfTheForm) {
    const auto r = common_test::in_process(
        [] {
            app_context_scope context("ws", "description_pages", 10);
            ASSERT_EQ(openform("extra_description"), 0);
            // Each buffer is one byte longer than its field type, 20 and 50 characters plus the
            // NUL. The text in line has to be there before access_list_add, which shows it during
            // the call.
            char page[21] = "", line[51] = "shown at once";
            int counter = 0;
            EXPECT_EQ(field_list_add(&counter, "page_number", 0, field_ref(page, sizeof page), "S20"), 1);
            EXPECT_EQ(access_list_add(&counter, "description", 1, field_ref(line, sizeof line), "S50"), 2);
            EXPECT_EQ(counter, 2);
            EXPECT_EQ(getfieldno("page_number"), 1);
            EXPECT_EQ(getfieldno("description", 1), 2);
            // The script's first line supplies the text and its F9 ends the read, which is the 9
            // expected here; the remaining ENTER is left for the pop-up below.
            EXPECT_EQ(newget(1, 0), 9);
            EXPECT_STREQ(page, "typed");
            EXPECT_STREQ(line, "shown at once");
            EXPECT_EQ(popup_by_key("no_more_pages"), KEY_ENTER_KEY);
            closform("extra_description");
        },
        "=typed\nF9\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string& t = r.transcript;
    // The script types only "typed", so this text can reach the transcript only from the bound
    // buffer.
    EXPECT_NE(t.find("shown at once"), std::string::npos) << t;
    EXPECT_NE(t.find("POPUP no_more_pages"), std::string::npos) << t;
}

}  // namespace
