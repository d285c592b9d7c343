// Report parameter prompts on a temporary company: the time and duration
// tests, the stored forms of the values, and the prompt screens run
// through the script driver.
#include "common/screens/report_prompts/report_prompts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "tables/stock.h"

namespace {

using common_test::in_process;

// Initialised at namespace scope, so the temporary company is set up before the test bodies run.
const auto* env = temp_company();

// The keys of the pop-ups of a transcript, in order.
std::vector<std::string> popups(const std::string& transcript) {
    // The key ends at the first blank or line end after "POPUP ", so "POPUP invalid_duration
    // (...)" gives just "invalid_duration" and the arguments of the message are dropped.
    std::vector<std::string> out;
    size_t at = 0;
    while ((at = transcript.find("POPUP ", at)) != std::string::npos) {
        // Steps over the six characters of "POPUP ", so the next search goes on behind this hit
        // and the loop comes to an end.
        at += 6;
        const size_t end = transcript.find_first_of(" \n", at);
        // With no blank or line end left, end is npos and substr takes the rest of the transcript.
        out.push_back(transcript.substr(at, end - at));
    }
    return out;
}

// Builds a parameter whose name also serves as its prompt. Everything not set here stays zero, so
// there is no list of valid values unless a test adds one, and value is cut to the size of its
// buffer.
qmx_param param(char type, const char* name, const char* default_value = "", const char* value = "") {
    qmx_param p{};
    p.type = type;
    p.name = name;
    p.prompt = name;
    p.default_value = default_value;
    std::snprintf(p.value, sizeof p.value, "%s", value);
    return p;
}

// A unit is held to its range only when a larger unit stands before it: "25h" and "90s" pass
// alone, while "1d 24h" and "1m 90s" are refused. A repeated unit, a number without a unit and an
// empty text are all plain invalid_duration.
TEST(ReportPrompts, DurationsAndTimesAreTestedWithTheirOwnFaults) {
    const struct {
        const char* text;
        bool duration;  // else a time of day
        const char* fault;  // null: accepted
    } cases[] = {
        {"1d 24h", true, "bad_days_and_hours"},
        {"25h", true, nullptr},
        {"1d 1440m", true, "bad_days_and_mins"},
        {"1d 86400s", true, "bad_days_and_secs"},
        {"2h 60m", true, "bad_hours_and_mins"},
        {"2h 3600s", true, "bad_hours_and_secs"},
        {"90s", true, nullptr},
        {"1m 90s", true, "bad_mins_and_secs"},
        {"1d2h30m", true, nullptr},
        {"2 hours 30 minutes", true, nullptr},
        {"1 d 2", true, "invalid_duration"},
        {"1x", true, "invalid_duration"},
        {"", true, "invalid_duration"},
        {"1h 2h", true, "invalid_duration"},
        {"1d 1h 1m 1s 1d", true, "invalid_duration"},
        {"2147483647s", true, "duration_too_big"},
        {"99999999999999999999d", true, "duration_too_big"},
        {"24:00", false, "invalid_hours"},
        {"9:30", false, "invalid_time"},
        {"09:30", false, nullptr},
        {"23:59:59", false, nullptr},
        {"12:60", false, "invalid_minutes"},
        {"12:00:60", false, "invalid_seconds"},
        {"12-00", false, "invalid_time"},
        {"", false, "invalid_time"},
    };
    // Each refused case shows one pop-up that waits for a key, so the script holds one ENTER for
    // each of them. A new case with a fault is counted here without further change.
    std::string script;
    std::vector<std::string> expected;
    for (const auto& c : cases)
        if (c.fault) {
            script += "ENTER\n";
            expected.emplace_back(c.fault);
        }
    const auto r = in_process(
        [&] {
            for (const auto& c : cases) {
                // The tests return -1 for an accepted text and 0 for a refused one, so the result
                // is compared with the exact number.
                const int ok = c.duration ? qmx_check_duration(c.text) : qmx_check_time(c.text);
                EXPECT_EQ(ok, c.fault ? 0 : -1) << c.text;
            }
        },
        script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    // Compares the whole list in order, so an extra pop-up from an accepted text fails the test as
    // well.
    EXPECT_EQ(popups(r.transcript), expected) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP invalid_duration (\"d\", \"h\", \"m\", \"s\")"), std::string::npos)
        << r.transcript;
}

// The stored form runs from the largest unit to the smallest without blanks, while the shown form
// keeps the order of entry: "30m 2h" is stored as "2h30m" but shown as "30m 2h". Both come to 2 *
// 3600 + 30 * 60 = 9000 seconds.
TEST(ReportPrompts, DurationsAreStoredAndShownInTheirOwnForms) {
    const struct {
        const char* entered;
        const char* stored;
        const char* shown;
        long seconds;
    } cases[] = {
        {"30m 2h", "2h30m", "30m 2h", 9000},
        {"2 hours 30 minutes", "2h30m", "2h 30m", 9000},
        {"1d2h30m", "1d2h30m", "1d 2h 30m", 95400},
        {"1 day 5 seconds", "1d5s", "1d 5s", 86405},
        {"90s", "90s", "90s", 90},
    };
    for (const auto& c : cases) {
        char out[81];
        qmx_duration_normalise(c.entered, out, sizeof out);
        EXPECT_STREQ(out, c.stored) << c.entered;
        qmx_duration_display(c.entered, out, sizeof out);
        EXPECT_STREQ(out, c.shown) << c.entered;
        EXPECT_EQ(qmx_duration_seconds(c.entered), c.seconds) << c.entered;
    }
}

// An empty value takes the default. A row of nines stands for an open upper bound and becomes the
// largest value of the type, 2147483646 for 'I'; numbers beyond the limits are pulled back to
// them. The long 'F' and 'M' figures are the double nearest to 1e36, printed in full. A date that
// does not exist, such as 31/02/24, ends as 1/1/1800 just like an empty one.
TEST(ReportPrompts, AcceptedValuesTakeTheFormsTheReportsRead) {
    const std::string nines(30, '9');
    const std::string highs(30, HighChar());
    const struct {
        char type;
        const char* default_value;
        const char* value;
        std::string stored;
    } cases[] = {
        {'I', nines.c_str(), "", "2147483646"},
        {'I', nines.c_str(), "12", "12"},
        {'I', "", "", "0"},
        {'I', "", "99999999999", "2147483646"},
        {'I', "", "-99999999999", "-2147483646"},
        {'F', nines.c_str(), "", "1000000000000000042420637374017961984.000000"},
        {'M', "", "", "0.000000"},
        {'M', "", "-2000000000000000000000000000000000000000", "-1000000000000000042420637374017961984.000000"},
        {'F', "", "2.5", "2.5"},
        {'S', highs.c_str(), "", std::string(80, HighChar())},
        {'S', "", "", std::string(80, ' ')},
        {'C', "", "", std::string(80, ' ')},
        {'D', "", "", "1/1/1800"},
        {'D', "", "31/02/24", "1/1/1800"},
        {'D', "", "1/2/24", "01/02/2024"},
        {'E', "", "30m 2h", "2h30m"},
        {'E', "", "", ""},
        {'T', "", "", ""},
    };
    for (const auto& c : cases) {
        qmx_param p = param(c.type, "p", c.default_value, c.value);
        qmx_param_normalise(1, &p);
        // Compared as whole strings, because the trailing blanks that fill 'S' and 'C' values to
        // 80 characters are part of the stored form.
        EXPECT_EQ(std::string(p.value), c.stored) << c.type << " " << c.value;
    }
}

// The 2 handed in is the fallback for a blank number_of_dp or a null row. Line type "S" gives 0
// even though the product says 3, and an empty line type counts as a product line.
TEST(ReportPrompts, QuantityDecimalsComeFromTheProductUnlessTheLineIsAService) {
    stock_row own{};
    field_set(own.number_of_dp, "3");
    stock_row blank{};
    field_set(blank.number_of_dp, " ");
    const struct {
        const stock_row* row;
        const char* line_type;
        int decimals;
    } cases[] = {{&own, "P", 3}, {&blank, "P", 2}, {nullptr, "P", 2}, {&own, "S", 0}, {&own, "", 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(qty_decimals(c.row, 2, c.line_type), c.decimals) << c.line_type;
        EXPECT_EQ(std::string(qty_field_format(c.row, 2, c.line_type)), "N20." + std::to_string(c.decimals));
        EXPECT_EQ(std::string(qty_print_format(c.row, 2, c.line_type)), "%20." + std::to_string(c.decimals) + "f");
    }
}

// ---------------------------------------------------------------- the screens

TEST(ReportPrompts, TheDefaultFormShowsOpenBoundsBlankAndStoresTheLargestValue) {
    const std::string nines(30, '9');
    const auto r = in_process(
        [&] {
            qmx_param p[] = {param('I', "_param_upto", nines.c_str()), param('E', "_param_wait", "2 hours 30 minutes"),
                             param('D', "_param_from", "1/2/24")};
            // The null form name selects the default form, whose fields count from 1: p[0] is
            // shown as values[1].
            EXPECT_EQ(qmx_param_entry("op", "order_entry", 3, nullptr, p, "R12", "B7"), 0);
            EXPECT_STREQ(p[0].value, "2147483646");
            EXPECT_STREQ(p[1].value, "2h30m");
            EXPECT_STREQ(p[2].value, "01/02/2024");
        },
        "F9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("values[1] = \"\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("values[2] = \"2h 30m\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("report_no = \"R12\""), std::string::npos) << r.transcript;
}

// Each F9 reports one fault only, and the cursor then stands on the faulty field. On the first F9
// both 24:00 and EAST are wrong, yet only invalid_hours appears; EAST is told at the fourth F9,
// once time and count pass.
TEST(ReportPrompts, WrongValuesAreToldAndReadAgainUntilTheyPass) {
    const char* const branches[] = {"NORTH", "SOUTH"};
    const auto r = in_process(
        [&] {
            qmx_param p[] = {param('T', "at"), param('I', "count"), param('C', "branch")};
            p[2].valid_count = 2;
            p[2].valid_values = branches;
            EXPECT_EQ(qmx_param_entry("op", "order_entry", 3, nullptr, p, nullptr, nullptr), 0);
            EXPECT_STREQ(p[0].value, "09:30");
            EXPECT_STREQ(p[1].value, "12");
            // Character values are filled up with blanks, so they are trimmed before the
            // comparison.
            EXPECT_EQ(std::string(rtrim(p[2].value)), "SOUTH");
        },
        // 24:00, then 9:30, then a count of 1.5, then a branch not in the
        // list; F2 on the branch pages on to the second value and takes it.
        "=24:00\nTAB\n=12.\nTAB\n=EAST\nF9\nENTER\n=9:30\nF9\nENTER\n=09:30\nTAB\n=1.5\nF9\nENTER\n"
        "=12\nF9\nENTER\nF2\nDOWN\nF9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(popups(r.transcript),
              (std::vector<std::string>{"invalid_hours", "invalid_time", "invalid_integer", "bad_value"}))
        << r.transcript;
    EXPECT_NE(r.transcript.find("MENU at 2: SOUTH"), std::string::npos) << r.transcript;
}

// Leaving returns 1 and skips the normalising, but the typed text is already in value. A caller
// must therefore test the result before it uses the parameters.
TEST(ReportPrompts, LeavingWithF1KeepsNothing) {
    const auto r = in_process(
        [] {
            qmx_param p[] = {param('D', "from", "", "")};
            EXPECT_EQ(qmx_param_entry("op", "order_entry", 1, nullptr, p, nullptr, nullptr), 1);
            EXPECT_STREQ(p[0].value, "1/2/24") << "not normalised";
            // With no parameters the call returns 0 at once; the script has no keys left for a
            // screen.
            EXPECT_EQ(qmx_param_entry("op", "order_entry", 0, nullptr, p, nullptr, nullptr), 0);
        },
        "=1/2/24\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST(ReportPrompts, AReportsOwnFormTakesTheParametersByName) {
    const auto r = in_process(
        [] {
            // The search form of the text maintenance has one field "string".
            qmx_param p[] = {param('T', "_param_string")};
            // The parameter "_param_string" fills the field "string": the name without its
            // "_param_" prefix picks the field.
            EXPECT_EQ(qmx_param_entry("sy", "xtext_maintenance", 1, "search", p, nullptr, nullptr), 0);
            EXPECT_STREQ(p[0].value, "08:15");
            // A form that is not there returns 1, the same result as leaving with F1.
            EXPECT_EQ(qmx_param_entry("sy", "xtext_maintenance", 1, "no_such_form", p, nullptr, nullptr), 1);
        },
        "=8:15\nF9\nENTER\n=08:15\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(popups(r.transcript), (std::vector<std::string>{"invalid_time"})) << r.transcript;
    EXPECT_NE(r.transcript.find("READ search.string"), std::string::npos) << r.transcript;
}

}  // namespace
