/*
 * Checks the trace pop-ups on a scripted screen: answers come from a key file, and what was shown
 * is read back from a transcript. The fixture writes a calendar row before each of its tests; the
 * test then calls answer, which forces the trace on, makes a read or calls FileTrace directly, and
 * looks for lines in the transcript. The tests of POP_FILE run in child processes, because the
 * switch is cached for the life of a process.
 */
#include "records/access/file_trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen_scripted.h"
#include "platform/screen/screen_state.h"
#include "records/access/record_access.h"
#include "records/access/record_hooks.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/temp_company.h"

namespace {

// Set when the program starts, before the tests run; the key scripts and transcripts are also
// written under its root.
TempCompanyEnvironment* const trace_company = temp_company();

constexpr int kCalendar = 296;  // cecaldr.m, 63-byte rows

// The trace is forced on for one test, its pop-ups answered from keys; the
// transcript is read back.
class FileTraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char row[63];
        std::memset(row, ' ', sizeof row);
        // MAIN padded to ten places and six digits make the 16 characters, copied without a
        // terminator. The zero goes into the byte after them, and the other 46 bytes stay blank.
        std::memcpy(row, "MAIN      202601", 16);
        row[16] = '\0';
        dbi_write(FileOpen(kCalendar, 2), row, 63, 0);
    }
    void TearDown() override {
        // The forced switch belongs to the process and not to the fixture, so left on it would
        // bring pop-ups into later tests.
        FileTraceForce(0);
        screen_configure_forget();  // the tests that follow choose their driver afresh
    }
    void answer(const std::string& keys) {
        // Counts over all tests of the process, so that each script has a pair of files of its
        // own: trace1.keys with trace1.out, then trace2.
        static int n = 0;
        const std::string base = trace_company->root().string() + "/trace" + std::to_string(++n);
        transcript_ = base + ".out";
        std::ofstream(base + ".keys") << keys;
        screen_configure(base + ".keys", transcript_);
        // Forced on last, when the screen already has its script; the row written in SetUp is
        // therefore not traced.
        FileTraceForce(1);
    }
    std::string shown() const {
        std::ifstream in(transcript_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int popups() const {
        const std::string text = shown();
        int n = 0;
        // Each pop-up leaves the word POPLIST in the transcript; the search goes on one character
        // after each hit.
        for (size_t at = text.find("POPLIST"); at != std::string::npos; at = text.find("POPLIST", at + 1)) ++n;
        return n;
    }
    // The text must run to the end of its line: "Status 0 (NOERROR)" is not found where "  Row 63"
    // follows.
    bool has(const std::string& line) const { return shown().find("| " + line + "\n") != std::string::npos; }

    std::string transcript_;
};

TEST_F(FileTraceTest, AReadShowsItsTableModeKeyAndStatus) {
    answer("F9\n");
    const int handle = FileOpen(kCalendar, 1);
    char key[RECORD_KEY_MAX + 1] = "MAIN      202601";
    char row[63];
    // Neither value is the 9 of the scripted answer, so a pop-up that left its own key behind
    // would fail the checks below.
    fnkey = 7;
    gotkey = 6;
    EXPECT_EQ(FileRead(kCalendar, 1, 'D', 1, key, 0, row, 0), 1);
    EXPECT_EQ(errcode, 0);
    EXPECT_EQ(fnkey, 7);
    EXPECT_EQ(gotkey, 6);
    EXPECT_TRUE(has("Read  cecaldr.m (296)  Handle " + std::to_string(handle))) << shown();
    EXPECT_TRUE(has("Mode D  Index 1  Lock 0 (NOLOCK)"));
    EXPECT_TRUE(has("Key >MAIN      202601<"));
    EXPECT_TRUE(has("Status 0 (NOERROR)  Row 63"));
    EXPECT_NE(shown().find("F9 Continue"), std::string::npos);
    EXPECT_NE(shown().find("F8 Row history"), std::string::npos);
}

// Both reads fail, with one F9 for each. The mode D read still shows its key, the mode N read does
// not.
TEST_F(FileTraceTest, KeysOfFailedReadsOnlyForEqualReads) {
    answer("F9\nF9\n");
    char key[RECORD_KEY_MAX + 1] = "MAIN      209999";
    char row[63];
    EXPECT_EQ(FileRead(kCalendar, 1, 'D', 1, key, 0, row, 0), 0);
    EXPECT_EQ(errcode, MISSING);
    EXPECT_TRUE(has("Key >MAIN      209999<"));
    // The row length is shown although nothing was read, since a row buffer was passed; F8 also
    // needs a status of 0 or more.
    EXPECT_TRUE(has("Status -2 (MISSING)  Row 63"));
    EXPECT_EQ(shown().find("F8 Row history"), std::string::npos);
    std::strcpy(key, "ZZZZ");
    EXPECT_EQ(FileRead(kCalendar, 1, 'N', 1, key, 0, row, 0), 0);
    EXPECT_EQ(errcode, ENDFILE);
    EXPECT_FALSE(has("Key >ZZZZ<"));
    EXPECT_TRUE(has("Status -4 (ENDFILE)  Row 63"));
}

TEST_F(FileTraceTest, ALongKeyGoesOnTwoLines) {
    answer("F9\n");
    const std::string key = std::string(70, 'k') + "12345";
    errcode = 0;
    // Called directly, so handle 9 need not be open: the trace only prints it.
    FileTrace('F', kCalendar, 9, 'D', 2, key.c_str(), 0, nullptr, 0);
    EXPECT_TRUE(has("FindKey  cecaldr.m (296)  Handle 9"));
    EXPECT_TRUE(has("Mode D  Index 2"));
    EXPECT_TRUE(has("Key >" + std::string(70, 'k') + "<"));
    EXPECT_TRUE(has(">12345<"));
    EXPECT_TRUE(has("Status 0 (NOERROR)"));
}

TEST_F(FileTraceTest, NoRowNoRowHistory) {
    answer("F9\nF9\n");
    errcode = 0;
    FileTrace('D', kCalendar, 4, 0, 0, nullptr, 0, nullptr, 0);
    EXPECT_TRUE(has("Delete  cecaldr.m (296)  Handle 4"));
    EXPECT_EQ(shown().find("F8 Row history"), std::string::npos);
    // A clear-down names the table only.
    FileTrace('G', kCalendar, 4, 0, 0, nullptr, 0, nullptr, 0);
    EXPECT_TRUE(has("Begin clear  cecaldr.m (296)"));
}

TEST_F(FileTraceTest, ShowsTheStatusItIsGivenAndLeavesErrcodeAlone) {
    answer("F9\n");
    errcode = 7;
    // The status passed differs from errcode on purpose: the pop-up must tell the argument and
    // leave the global at 7.
    FileTrace('D', kCalendar, 4, 0, 0, nullptr, 0, nullptr, ENDFILE);
    EXPECT_TRUE(has("Status -4 (ENDFILE)"));
    EXPECT_EQ(errcode, 7);
}

TEST_F(FileTraceTest, F8ShowsTheRowsAuditEnquiryThenTheTraceAgain) {
    // F8 opens the enquiry, F1 leaves it and F9 answers the trace that comes back, which makes two
    // trace pop-ups.
    answer("F8\nF1\nF9\n");
    char key[RECORD_KEY_MAX + 1] = "MAIN      202601";
    char row[63];
    EXPECT_EQ(FileRead(kCalendar, 1, 'D', 1, key, 0, row, 0), 1);
    EXPECT_EQ(popups(), 2);
    EXPECT_NE(shown().find("FORM Arow_head"), std::string::npos) << shown();
    EXPECT_NE(shown().find("table_name = \"ce_fin_calendar\""), std::string::npos) << shown();
}

TEST_F(FileTraceTest, F4StopsTheTraceForTheRestOfTheRun) {
    // One answer serves two reads, as the second must show nothing. F4 also leaves trace at 0 for
    // this process; the other fixture tests do not mind, because they force the trace on.
    answer("F4\n");
    char key[RECORD_KEY_MAX + 1] = "MAIN      202601";
    char row[63];
    FileRead(kCalendar, 1, 'D', 1, key, 0, row, 0);
    FileRead(kCalendar, 1, 'D', 1, key, 0, row, 0);
    EXPECT_EQ(popups(), 1);
    // A negative argument only asks, so this sees the value F4 left.
    EXPECT_EQ(FileTraceForce(-1), 0);
    EXPECT_FALSE(FileTraceOn(-1));
}

// POP_FILE=1 alone (nothing forced) shows the trace of an ordinary read;
// F5 in the pop-up ends the program normally. Each case runs in a child
// so that the switch is read afresh.
TEST(FileTraceSwitch, PopFileShowsTheTraceAndF5EndsTheProgram) {
    // In this style the child starts the test program anew, so trace is -1 there whatever earlier
    // tests did in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto read_calendar = [] {
        char row[63];
        std::memset(row, ' ', sizeof row);
        std::memcpy(row, "MAIN      202602", 16);
        row[16] = '\0';
        dbi_write(FileOpen(kCalendar, 2), row, 63, 0);
        char key[RECORD_KEY_MAX + 1] = "MAIN      202602";
        FileRead(kCalendar, 1, 'D', 1, key, 0, row, 0);
    };
    // The child can report only through its exit code: 3 when both lines were shown and the read
    // succeeded, 4 otherwise. errcode is copied before the finish handlers run, so that they
    // cannot change the verdict.
    EXPECT_EXIT(
        {
            setenv("POP_FILE", "1", 1);
            const std::string shown = screen_scripted("F9\nF9\n", read_calendar);
            const bool traced = shown.find("| Read  cecaldr.m (296)  Handle ") != std::string::npos &&
                                shown.find("| Key >MAIN      202602<") != std::string::npos;
            const int status = errcode;
            run_finish_handlers();
            std::exit(traced && status == 0 ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
    // The program's end is seen by a finish handler of the test's own,
    // which runs first and leaves at once.
    EXPECT_EXIT(
        {
            setenv("POP_FILE", "1", 1);
            screen_scripted("F5\n", [&] {
                // Code 7 can come only from this handler; if F5 did not end the program, the child
                // would go on to the exit with 4.
                onfinish(1, [] { std::exit(7); });
                read_calendar();
            });
            std::exit(4);
        },
        ::testing::ExitedWithCode(7), "");
}

// The value must be 1 exactly, apart from trailing blanks: "11" leaves the trace off, "1  "
// switches it on.
TEST(FileTraceSwitch, OnlyPopFileOneSwitchesTheTraceOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* value;
        int on;
    } cases[] = {{nullptr, 0}, {"", 0}, {"2", 0}, {"11", 0}, {"1", 1}, {"1  ", 1}};
    for (const auto& c : cases) {
        // Off is told as 2 and not 0, so that a child that simply ended normally is not taken for
        // one with the trace off.
        EXPECT_EXIT(
            {
                if (c.value)
                    setenv("POP_FILE", c.value, 1);
                else
                    unsetenv("POP_FILE");
                std::exit(FileTraceOn(-1) ? 1 : 2);
            },
            ::testing::ExitedWithCode(c.on ? 1 : 2), "")
            << (c.value ? c.value : "(unset)");
    }
}

}  // namespace
