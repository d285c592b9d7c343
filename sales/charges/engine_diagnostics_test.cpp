/*
 * Checks the trace switch, the error policy, the unquoting and the block tracking of the charge
 * engine. Cases that depend on process-wide state run in a child process, which sets the
 * environment first, calls the engine and is then judged by its exit status, its transcript or the
 * files it wrote. That order matters, because the trace switch and error level keep their first
 * answer. The temporary company supplies the system key, the run log and a place for the trace
 * output.
 */
#include "sales/charges/engine_diagnostics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/print/runlog.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// The switches are settled once per process: each case runs in a child.
TEST(EngineDiagnostics, OnlyYSwitchesTheTraceOn) {
    const struct {
        const char* value;  // null: unset
        int enabled;
    } cases[] = {{"Y", -1}, {"YES", 0}, {"y", 0}, {"", 0}, {nullptr, 0}};
    for (const auto& c : cases) {
        const child_result r = in_child([&c] {
            if (c.value) setenv("RAZEVUDIDIZI", c.value, 1);
            else unsetenv("RAZEVUDIDIZI");
            EXPECT_EQ(CGDebugEnabled(), c.enabled) << (c.value ? c.value : "(unset)");
            // The variable now says the opposite, so an unchanged answer can only come from the
            // stored switch.
            setenv("RAZEVUDIDIZI", c.enabled ? "N" : "Y", 1);
            EXPECT_EQ(CGDebugEnabled(), c.enabled) << "settled at the first question";
        });
        EXPECT_EQ(r.status, 0) << (c.value ? c.value : "(unset)");
    }
}

TEST(EngineDiagnostics, TheTraceShowsTokenValuesOnTheErrorStream) {
    const std::string path = (company->root() / "trace.txt").string();
    const child_result r = in_child([&path] {
        setenv("RAZEVUDIDIZI", "Y", 1);
        // Redirected inside the child, so the parent's own error stream is unaffected.
        ASSERT_NE(std::freopen(path.c_str(), "w", stderr), nullptr);
        DisplayTokenValue(cg_bool(-1), "A");
        DisplayTokenValue(cg_number(2.5), "B");
        DisplayTokenValue(cg_error(-14), "C");
        // The %s in the data must come out unchanged, which shows that values are passed as
        // arguments and not as the format.
        DisplayTokenValue(cg_text("X%sY"), "D");
        // The text is turned into a date number here and back by the trace, so the same 02/03/27
        // is expected.
        DisplayTokenValue(cg_date(static_cast<int32_t>(datchk("02/03/27"))), "E");
        CGValue odd;
        odd.type = 'Q';
        DisplayTokenValue(odd, "F");
        // Pushes out what the stream may still buffer before the parent reads the file.
        std::fflush(stderr);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(slurp(path), "DisplayTokenValue: BOOLEAN: A : TRUE\n"
                           "DisplayTokenValue: NUMERIC: B : 2.500000\n"
                           "DisplayTokenValue: ERROR: C : -14\n"
                           "DisplayTokenValue: STRING: D : X%sY\n"
                           "DisplayTokenValue: DATE: E : 02/03/27\n"
                           "DisplayTokenValue: UNKNOWN TYPE: F : ????\n");
}

TEST(EngineDiagnostics, TheErrorPolicyFollowsCGERROR) {
    const struct {
        const char* value;  // null: no key
        int level;
    } cases[] = {{"ABANDON", 2}, {"WARNING", 1}, {"NONE", 0}, {"abc", 0}, {"", 0}, {nullptr, 0}};
    for (const auto& c : cases) {
        set_key("CGERROR", c.value);
        // The log grows from round to round, so its earlier length is cut off below to leave only
        // this round's report.
        const std::string log_before = slurp(runlog_path());
        const child_result r = in_child(
            [&c] {
                // An arbitrary non-zero status, so that a reset by the key read would show.
                errcode = 7;
                EXPECT_EQ(CGErrorLevel(), c.level);
                EXPECT_EQ(errcode, 7) << "the key read leaves the status";
                CGReportError("charge engine fault 100%s");
                // Status 5 is the mark that the report returned: levels 0 and 1 get here, while
                // ABANDON must end with another status.
                std::_Exit(5);  // reached unless the report ended the program
            },
            "ENTER\n");
        const std::string logged = slurp(runlog_path()).substr(log_before.size());
        const std::string name = c.value ? c.value : "(none)";
        EXPECT_NE(logged.find("charge engine fault 100%s"), std::string::npos) << name;
        // The pop-up belongs to level 1 alone; at level 2 the text reaches the log but must not
        // show in the transcript.
        EXPECT_EQ(r.transcript.find("charge engine fault") != std::string::npos, c.level == 1) << name;
        if (c.level == 2) {
            EXPECT_NE(r.status, 5) << "ABANDON ends the program at the report";
        } else {
            EXPECT_EQ(r.status, 5) << name;
        }
    }
    // Removes the key so that later cases do not inherit the last policy.
    set_key("CGERROR", nullptr);
}

TEST(EngineDiagnostics, UnquoteStripsOneLeadingQuoteAndCutsAtTheNext) {
    const struct {
        const char* text;
        const char* result;
    } cases[] = {{"\"AB\"", "AB"}, {"\"A\"B\"", "A"}, {"AB", "AB"}, {"A\"B", "A"}, {"\"", ""}, {"", ""}};
    for (const auto& c : cases) {
        // The text is edited in place, so each literal is first copied to a writable buffer.
        char text[16] = {};
        std::snprintf(text, sizeof text, "%s", c.text);
        EXPECT_STREQ(CGUnquote(text), c.result) << c.text;
    }
}

TEST(EngineMemory, WithoutCGMEMFREETheSweepReleasesNothing) {
    const child_result r = in_child([] {
        unsetenv("CGMEMFREE");
        CGStartMemTracking();
        char* block = static_cast<char*>(CGCalloc(4, 8));
        ASSERT_NE(block, nullptr);
        // 4 times 8 is 32 bytes, so index 31 is the last one.
        EXPECT_EQ(block[31], 0) << "zeroed";
        // With no record started the sweep returns at once, and the block stays valid for the
        // write that follows.
        CGFreeAll();
        std::memset(block, 'x', 32);  // still the caller's
        EXPECT_EQ(CGTrackedCount(), 0);
        CGFree(block);
        CGStopMemTracking();
    });
    EXPECT_EQ(r.status, 0);
}

TEST(EngineMemory, TrackedBlocksFollowReallocationAndGoInOneSweep) {
    const child_result r = in_child([] {
        setenv("CGMEMFREE", "Y", 1);
        void* untracked = CGCalloc(1, 16);  // taken before tracking: a long-lived block
        CGStartMemTracking();
        void* a = CGCalloc(1, 16);
        void* b = CGCalloc(1, 16);
        void* fence = CGCalloc(1, 16);  // keeps b from growing in place
        EXPECT_EQ(CGTrackedCount(), 3);
        void* moved = CGRealloc(b, 1 << 20);
        ASSERT_NE(moved, nullptr);
        // The old entry is erased and one for the new address added, so the count stays at 3.
        EXPECT_EQ(CGTrackedCount(), 3) << "one entry for the block, wherever it went";
        EXPECT_EQ(CGTrackedSize(moved), 1 << 20);
        // The block may still be resized in place; its old address is then the recorded one and
        // must not be expected to be unknown.
        if (moved != b) {
            EXPECT_EQ(CGTrackedSize(b), -1);
        }
        CGFree(a);
        EXPECT_EQ(CGTrackedCount(), 2);
        EXPECT_EQ(CGTrackedSize(untracked), -1);
        // Two blocks are left, the resized one and the fence; both are released here and so are
        // not freed again below.
        CGFreeAll();
        EXPECT_EQ(CGTrackedCount(), 0);
        (void)fence;
        // Never recorded, so the sweep passed it by and it has to be freed by hand.
        CGFree(untracked);
        CGStopMemTracking();
    });
    EXPECT_EQ(r.status, 0);
}

}  // namespace
