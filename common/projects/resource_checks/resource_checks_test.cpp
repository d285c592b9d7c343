/*
 * Exercises the code-in-use checks, the deletion check built on them, and the weekday and calendar
 * functions against real table rows. The put_ helpers each write one row with the columns a test
 * cares about, and the fixture empties the tables before each test. Code that may open a popup or
 * write to the run log runs inside in_process, which takes scripted key presses and returns a
 * status and a transcript. The tests then look for the popups in that transcript, so the script
 * must supply one ENTER for each popup expected.
 */
#include "common/projects/resource_checks/resource_checks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>
#include <functional>
#include <string>

#include "common/projects/project_posting/nominal_masks.h"
#include "common/screens/startup/startup.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "tables/resource.h"
#include "tables/resource_ledger.h"

namespace {

using common_test::child_result;
using common_test::clear_table;
using common_test::in_process;
using common_test::put_row;
using common_test::set_key;

// Set during static initialisation, so before any test body runs; the tests do not use the pointer
// itself.
TempCompanyEnvironment* const company = temp_company();

// Columns not named here stay zero from the initialiser. An empty status leaves the timesheet
// without one, which rlth_code_used treats like a held timesheet.
void put_timesheet(const char* key, const char* status, const char* group, const char* unit, const char* analysis,
                   const char* period_table) {
    rlth_row r{};
    field_set(r.key1, key);
    field_set(r.status, status);
    field_set(r.group_code, group);
    field_set(r.unit, unit);
    field_set(r.code_a, analysis);
    field_set(r.period_table, period_table);
    put_row("rl/rlth.m", r);
}

// The two key parts are filled to their full width, so the line number stands at a fixed place and
// the ten-character prefix of rltd_code_used finds the row.
void put_timesheet_line(const char* timesheet, const char* line, const char* unit, const char* analysis,
                        const char* period_table) {
    rltd_row r{};
    field_pad(r.timesheet, sizeof r.timesheet, timesheet);
    field_pad(r.line, sizeof r.line, line);
    field_set(r.unit, unit);
    field_set(r.code_a, analysis);
    field_set(r.period_table, period_table);
    put_row("rl/rltd.m", r);
}

// The argument c lands in code_c, the column rlrs_code_used searches for a group (kind 6).
void put_resource(const char* code, const char* a, const char* b, const char* c, const char* unit,
                  const char* period_table) {
    rlrs_row r{};
    field_set(r.code, code);
    field_set(r.code_a, a);
    field_set(r.code_b, b);
    field_set(r.code_c, c);
    field_set(r.unit, unit);
    field_set(r.period_table, period_table);
    put_row("rl/rlrs.m", r);
}

void put_type(const char* code, const char* a, const char* b, const char* group, const char* unit) {
    rlrt_row r{};
    field_set(r.code, code);
    field_set(r.code_a, a);
    field_set(r.code_b, b);
    field_set(r.group_code, group);
    field_set(r.unit, unit);
    put_row("rl/rlrt.m", r);
}

// Only table, group and unit vary; the rest is fixed filler that completes the row, and no check
// here looks at the rate.
void put_rate(const char* table, const char* group, const char* unit) {
    rlrr_row r{};
    field_pad(r.rate_table, sizeof r.rate_table, table);
    field_pad(r.rate_key, sizeof r.rate_key, "STANDARD");
    field_pad(r.group_code, sizeof r.group_code, group);
    field_pad(r.unit, sizeof r.unit, unit);
    field_pad(r.start, sizeof r.start, "240101");
    field_pad(r.sequence, sizeof r.sequence, "001");
    r.rate = 12.5;
    put_row("rl/rlrr.m", r);
}

// An integration group whose selectors are given by field (1 to 9).
void put_group(const char* code, const char* selectors) {
    rlig_row r{};
    field_set(r.code, code);
    // Selectors are written to every second byte from selector1 on, so this relies on nine
    // two-byte members in a row. A blank becomes a zero byte. With "   112  3" fields 4 and 5 get
    // '1', field 6 gets '2' and field 9 gets '3'.
    char* first = reinterpret_cast<char*>(&r) + offsetof(rlig_row, selector1);
    for (int i = 0; i < 9 && selectors[i]; ++i) first[2 * i] = selectors[i] == ' ' ? '\0' : selectors[i];
    field_set(r.pattern1, "XXXX");
    put_row("rl/rlig.m", r);
}

// Integration, digit and value1 are the parts rlid_code_used joins into its key prefix, so they
// are filled to full width. The checks do not read code.
void put_detail(const char* group, char digit, const char* value1, const char* value2, const char* code) {
    rlid_row r{};
    field_pad(r.integration, sizeof r.integration, group);
    r.digit = digit;
    field_pad(r.value1, sizeof r.value1, value1);
    field_pad(r.value2, sizeof r.value2, value2);
    field_set(r.code, code);
    put_row("rl/rlid.m", r);
}

// The key is class_code followed by period, which the tests write as one text such as "CAL
// JAN". The days are given separately from the two dates because rl_calendar_check looks only at
// days and rl_date_in_ranges only at the dates.
void put_calendar(const char* class_code, const char* period, const char* first, const char* last, int days) {
    rlcl_row r{};
    field_pad(r.class_code, sizeof r.class_code, class_code);
    field_pad(r.period, sizeof r.period, period);
    field_pad(r.period_table, sizeof r.period_table, class_code);
    field_pad(r.start, sizeof r.start, "000000");
    field_set(r.first_date, first);
    field_set(r.last_date, last);
    r.days = days;
    put_row("rl/rlcl.m", r);
}

// The checks scan whole tables, so a row left by an earlier test could produce a hit of its own;
// emptying the eight tables first makes each test depend on its own rows alone.
class ResourceChecks : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"rl/rlth.m", "rl/rltd.m", "rl/rlrs.m", "rl/rlrt.m", "rl/rlrr.m", "rl/rlig.m",
                              "rl/rlid.m", "rl/rlcl.m"})
            clear_table(t);
    }
};

std::string run_log;
// Serves as the run log sink, keeping each line in run_log so that a test can search it
// afterwards.
void keep_line(std::string_view line) { run_log.append(line).append("\n"); }

// Each check finds the code only in the columns of its kind; a timesheet
// counts only while held or without status, its lines only for kinds other
// than 6; the integration details take the first or the second value as
// the selectors give them.
TEST_F(ResourceChecks, EachTableFindsTheCodeInTheColumnsOfItsKind) {
    put_timesheet("T1", "H", "G6", "U8", "A3", "P5");
    put_timesheet("T2", "C", "GX", "", "", "");  // closed
    put_timesheet_line("T2", "1", "UD", "AD", "PD");
    // T3 holds no code in its own columns, so a hit under it can come only from its line.
    put_timesheet("T3", "", "", "", "", "");
    put_timesheet_line("T3", "1", "Q6", "AB3", "");
    put_resource("R1", "RA", "RB", "RC", "RU", "RP");
    put_type("TT1", "TA", "TB", "TG", "TU");
    put_rate("RT01", "RRG", "RRU");
    // Selector text: fields 1-4, 9, 5-8. Field 4 and field 5 use pattern 1
    // (the second value for position 5), field 6 pattern 2, field 9
    // pattern 3 (position 4).
    put_group("IG01", "   112  3");
    put_detail("IG01", '1', "V3", "V5", "4000");
    put_detail("IG01", '2', "V6", "", "5000");
    put_detail("IG01", '3', "V9", "", "6000");

    using check_fn = std::function<int(const char*, int)>;
    const check_fn timesheets = rlth_code_used;
    // Asks for the lines of the closed timesheet directly, past the status test that
    // rlth_code_used applies.
    const check_fn lines_of_t2 = [](const char* c, int k) { return rltd_code_used("T2", c, k); };
    const check_fn details = rlid_code_used;
    const check_fn resources = rlrs_code_used;
    const check_fn types = rlrt_code_used;
    const check_fn rates = rlrr_code_used;
    // For the details check the kind column carries a position in the selector text, not a kind of
    // code.
    const struct {
        const char* name;
        const check_fn* check;
        const char* code;
        int kind;
        int used;
    } cases[] = {
        {"timesheet group", &timesheets, "G6", 6, 1},
        {"timesheet unit", &timesheets, "U8", 8, 1},
        {"timesheet analysis", &timesheets, "A3", 3, 1},
        {"timesheet period table", &timesheets, "P5", 5, 1},
        {"the wrong kind", &timesheets, "A3", 5, 0},
        {"a kind no timesheet holds", &timesheets, "A3", 4, 0},
        {"a closed timesheet's own column", &timesheets, "GX", 6, 0},
        {"only in the lines of a closed timesheet", &timesheets, "AD", 3, 0},
        {"in the line of a timesheet without status", &timesheets, "AB3", 3, 1},
        {"a line's unit is no group", &timesheets, "Q6", 6, 0},
        {"a line's unit", &timesheets, "Q6", 8, 1},
        {"the lines themselves know no status", &lines_of_t2, "AD", 3, 1},
        {"a line's period table", &lines_of_t2, "PD", 5, 1},
        {"first value of pattern 1", &details, "V3", 3, 1},
        {"second value of pattern 1", &details, "V5", 5, 1},
        {"a first value is not a second", &details, "V3", 5, 0},
        {"a second value is not a first", &details, "V5", 3, 0},
        {"pattern 2", &details, "V6", 6, 1},
        {"the ninth field stands fifth", &details, "V9", 4, 1},
        {"no pattern at the position", &details, "V6", 8, 0},
        {"resource code_a", &resources, "RA", 3, 1},
        {"resource code_b", &resources, "RB", 3, 1},
        {"resource group", &resources, "RC", 6, 1},
        {"resource unit", &resources, "RU", 8, 1},
        {"resource period table", &resources, "RP", 5, 1},
        {"a group is no analysis code", &resources, "RC", 3, 0},
        {"type code_b", &types, "TB", 3, 1},
        {"type group", &types, "TG", 6, 1},
        {"type unit", &types, "TU", 8, 1},
        {"a type's group is no unit", &types, "TG", 8, 0},
        {"rate group", &rates, "RRG", 6, 1},
        {"rate unit", &rates, "RRU", 8, 1},
        {"a rate's unit is no analysis code", &rates, "RRU", 3, 0},
    };
    // Each case expected to hit opens one popup, and each popup takes one ENTER; the misses open
    // none.
    std::string script;
    for (const auto& c : cases)
        if (c.used) script += "ENTER\n";
    const child_result run = in_process(
        [&] {
            for (const auto& c : cases) EXPECT_EQ((*c.check)(c.code, c.kind), c.used) << c.name;
        },
        script);
    EXPECT_EQ(run.status, 0) << run.transcript;
    const std::string& t = run.transcript;
    EXPECT_NE(t.find("POPUP code_exists (\"the timesheets\", \"T1\")"), std::string::npos) << t;
    // The key shown is the timesheet filled to ten characters with the line number directly behind
    // it.
    EXPECT_NE(t.find("POPUP code_exists (\"the timesheet lines\", \"T3        1\")"), std::string::npos) << t;
    EXPECT_NE(t.find("POPUP code_exists (\"the integration details\", \"IG01\")"), std::string::npos) << t;
    EXPECT_NE(t.find("POPUP code_exists (\"the resources\", \"R1\")"), std::string::npos) << t;
    EXPECT_EQ(t.find("UNUSED"), std::string::npos) << t;
}

// With the bundles' checks in place the deletion check stops at the first
// table that uses the code; a code used only by a closed timesheet may go.
TEST_F(ResourceChecks, TheDeletionCheckStopsAtTheFirstTableUsingTheCode) {
    // OLD stands only in a line of a closed timesheet, while RA stands in both a resource and a
    // type, so a search that went on after the first hit would open a second popup.
    put_timesheet("T2", "C", "", "", "", "");
    put_timesheet_line("T2", "1", "", "OLD", "");
    put_resource("R1", "RA", "", "", "", "");
    put_type("TT1", "RA", "", "", "");
    set_key("RLCHECKDEL", "YES");
    const child_result run = in_process(
        [] {
            bundle_common_hooks();
            EXPECT_EQ(rl_delete_allowed("RA", 3), 0);
            EXPECT_EQ(rl_delete_allowed("OLD", 3), 1);
            EXPECT_EQ(rl_delete_allowed("NEW", 6), 1);
        },
        "ENTER\n");
    // Takes the setting away again so that it does not carry over into other tests.
    set_key("RLCHECKDEL", nullptr);
    EXPECT_EQ(run.status, 0) << run.transcript;
    const std::string& t = run.transcript;
    const size_t first = t.find("POPUP code_exists");
    ASSERT_NE(first, std::string::npos) << t;
    EXPECT_NE(t.find("the resources", first), std::string::npos) << t;
    // Searching from one character past the first popup shows that no second one followed.
    EXPECT_EQ(t.find("POPUP code_exists", first + 1), std::string::npos) << "the types are not searched\n" << t;
    EXPECT_EQ(t.find("rl_check_unavailable"), std::string::npos) << t;
}

TEST_F(ResourceChecks, WeekdaysCalendarsAndDateRanges) {
    char row[64];
    // Blanks are no flags, so only the seven bytes set below count; the last of them is at 58,
    // within the 64.
    std::memset(row, ' ', sizeof row);
    // Days 0-6 at 46, 48, ...: Monday '1', Wednesday '2', Friday '1', Sunday '3'.
    const char flags[7] = {'1', ' ', '2', ' ', '1', ' ', '3'};
    for (int d = 0; d < 7; ++d) row[46 + 2 * d] = flags[d];
    // Starts from -1, a value the function does not write, so an output it left alone would show.
    int out[6] = {-1, -1, -1, -1, -1, -1};
    // Day 0 sets out[0] to 10 and out[3] to 0, then day 4 replaces them with 20 and 4. Day 2 gives
    // 10 and 2 for the second digit, day 6 gives 20 and 6 for the third.
    rl_weekday_flags(row, out);
    EXPECT_EQ(std::vector<int>(out, out + 6), (std::vector<int>{20, 10, 20, 4, 2, 6}))
        << "a later day overrides; the fifth and seventh count 20";

    put_calendar("CAL", "JAN", "01/01/24", "31/01/24", 31);
    put_calendar("CAL", "FEB", "01/02/24", "29/02/24", 29);
    put_calendar("CAL", "JUN", "01/06/24", "30/06/24", 30);
    const child_result run = in_process([] {
        set_runlog_sink(keep_line);
        const struct {
            const char* calendar;
            int length, minimum, answer, state;
        } calendars[] = {
            {"", 40, 0, -1, 0},                 // no calendar: nothing to check
            {"CAL       JAN", 31, 10, -1, 0},    // its length reaches 31
            {"CAL       FEB", 31, 10, 0, 0},     // 29 days are too few
            {"CAL       FEB", 5, 10, 0, 0},      // below the minimum: not read
            {"CAL       MAR", 31, 10, 0, 4},     // not on file
        };
        for (const auto& c : calendars) {
            // Reset for each case, so the 4 for a calendar not on file cannot be left over from
            // the case before.
            int state = 0;
            EXPECT_EQ(rl_calendar_check(c.calendar, &state, c.length, c.minimum), c.answer) << c.calendar;
            EXPECT_EQ(state, c.state) << c.calendar;
        }
        EXPECT_NE(run_log.find("CAL       MAR"), std::string::npos) << run_log;

        // The first range runs from 01/01/24 to 29/02/24, the second has no start and is passed
        // over, and the third is open from 01/06/24 on.
        const char* const ranges[6] = {"CAL       JAN", "CAL       FEB", "", "", "CAL       JUN", ""};
        // 01/01/24 tests that the first day counts, 01/03/24 falls in the gap before June, and
        // 15/09/25 is reached only through the open range.
        const struct {
            const char* date;
            int answer;
        } dates[] = {{"15/02/24", -1}, {"01/01/24", -1}, {"01/03/24", 0}, {"31/12/23", 0}, {"15/09/25", -1}};
        for (const auto& d : dates) EXPECT_EQ(rl_date_in_ranges(d.date, ranges), d.answer) << d.date;
        // Removes the sink, so later log lines no longer go to run_log.
        set_runlog_sink(nullptr);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
}

}  // namespace
