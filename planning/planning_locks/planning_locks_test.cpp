// The planning locks on a temporary company: shared holds counted and
// released, an exclusive request waiting on the pop-up, the test of a
// shared hold, a release that is not ours, the finish handler, and the
// process number cut to five digits.
#include "planning/planning_locks/planning_locks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/holder_process.h"
#include "platform/base/process.h"
#include "platform/db/dbi.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// The 30 characters of the lock's value ("<missing>" without a row).
std::string lock_value(const char* name = "MRLOCK") {
    const dbi_handle table(dbi_open("sysdir.m", 0, 0, 0));
    char row[96] = {};
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", name);
    if (dbi_read(table.get(), DBI_EQUAL, key, 1, 0, row, sizeof row) < 0) return "<missing>";
    std::string v(row + 12, 30);
    for (char& c : v)
        if (c == '\0') c = ' ';
    return v;
}

int as(long process, const char* request, const char* user = "ann", const char* device = "/dev/tty01") {
    mr_lock_set_holder(process, user, device);
    return mr_lock(request, "mr", "roll");
}

class PlanningLocks : public ::testing::Test {
protected:
    void SetUp() override {
        set_key("MRLOCK", nullptr);
    }
};

TEST_F(PlanningLocks, SharedHoldsAreCountedAndReleasedOneByOne) {
    std::string first, second, one_left, none;
    in_child([&] {
        EXPECT_EQ(as(123, "LOCK"), 0);
        first = lock_value();
        EXPECT_EQ(as(456, "LOCK", "bob", "/dev/tty02"), 0);
        second = lock_value();
        EXPECT_EQ(as(456, "UNLOCK"), 0);
        one_left = lock_value();
        EXPECT_EQ(as(123, "UNLOCK"), 0);
        none = lock_value();
        std::FILE* f = std::fopen((company->root() / "locks.txt").c_str(), "w");
        std::fprintf(f, "%s|%s|%s|%s", first.c_str(), second.c_str(), one_left.c_str(), none.c_str());
        std::fclose(f);
    });
    EXPECT_EQ(slurp(company->root() / "locks.txt"), "00123 001 ann     /dev/tty01  |00456 002 " + std::string(20, ' ') +
                                                         "|00456 001 " + std::string(20, ' ') + "|" +
                                                         std::string(30, ' '));
}

TEST_F(PlanningLocks, AnExclusiveRequestWaitsOnThePopUpWhileShared) {
    const child_result r = in_child(
        [] {
            setprog("vstr_mrroll");
            EXPECT_EQ(as(123, "LOCK"), 0);
            EXPECT_EQ(as(456, "LOCK"), 0);
            // Key 7 finds it still shared and asks again; key 1 gives up.
            EXPECT_EQ(as(789, "ME"), -1);
            EXPECT_EQ(lock_value().substr(0, 10), "00456 002 ");
            // A test of a shared hold lets the caller go on without a word.
            EXPECT_EQ(as(789, "TEST"), 0);
            as(1, "UNLOCK");
            as(2, "UNLOCK");
            EXPECT_EQ(as(789, "ME", "cy", "tty9"), 0);
            EXPECT_EQ(lock_value(), "00789 MRP cy      tty9        ");
            as(789, "UNLOCK");
        },
        "F7\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    size_t at = 0, pops = 0;
    while ((at = r.transcript.find("| Planning is in use by vstr_mrroll\n", at)) != std::string::npos) ++pops, ++at;
    EXPECT_EQ(pops, 2u) << r.transcript;
    // The sharers' names are not kept: no user is named.
    EXPECT_EQ(r.transcript.find("| User "), std::string::npos) << r.transcript;
}

TEST_F(PlanningLocks, AnotherProcessesExclusiveHoldIsNotReleased) {
    const child_result r = in_child(
        [] {
            EXPECT_EQ(as(111, "ME", "ann", "tty01"), 0);
            const std::string held = lock_value();
            EXPECT_EQ(as(222, "UNLOCK", "bob", "tty02"), 0);
            EXPECT_EQ(lock_value(), held);
            EXPECT_EQ(mr_lock_release(), -1);
            // The test of an exclusive hold asks; F9 goes on.
            EXPECT_EQ(as(222, "TEST"), 0);
            as(111, "UNLOCK");
            EXPECT_EQ(lock_value(), std::string(30, ' '));
        },
        "ENTER\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("locked_by"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("F9 Go on\"\nPOPLIST\n  | Planning is in use by \n  | User ann on tty01"),
              std::string::npos)
        << r.transcript;
}

TEST_F(PlanningLocks, TheFinishHandlerGivesUpAShareAndLongProcessNumbersAreCut) {
    in_child([] {
        EXPECT_EQ(as(123456, "LOCK"), 0);
        EXPECT_EQ(lock_value().substr(0, 10), "23456 001 ");
        as(99, "LOCK");
    });
    // The second share ended with the program.
    EXPECT_EQ(lock_value().substr(0, 10), "00099 001 ");
    in_child([] { as(5, "UNLOCK"); });
    EXPECT_EQ(lock_value(), std::string(30, ' '));
}

// The run log of a child, kept in a file of the company.
std::string run_log_path() { return (company->root() / "runlog.txt").string(); }
void log_to_file(std::string_view line) { std::ofstream(run_log_path(), std::ios::app) << line << '\n'; }

// A planning program at another terminal holds the lock; killed (or cut
// off) it leaves its stamp, which the next taker takes over and says so
// in the run log, while a program still running keeps it.
TEST_F(PlanningLocks, AStampLeftByAKilledProgramIsTakenOverALiveOneRefuses) {
    const struct {
        const char* what;
        const char* held;   // the holder's request
        bool killed;
        const char* asked;  // the taker's request
    } cases[] = {
        {"a killed run, a run asks", "ME", true, "ME"},
        {"a running run, a run asks", "ME", false, "ME"},
        {"a killed sharer, a run asks", "LOCK", true, "ME"},
        {"a running sharer, a run asks", "LOCK", false, "ME"},
        {"a killed run, a sharer asks", "ME", true, "LOCK"},
        {"a running run, a sharer asks", "ME", false, "LOCK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_key("MRLOCK", nullptr);
        std::remove(run_log_path().c_str());
        holder_process holder("t1", [&] { return mr_lock(c.held, "mr", "roll") == 0; });
        ASSERT_TRUE(holder.held());
        const std::string stamp = lock_value();
        if (c.killed) holder.kill_now();
        const bool shared = std::strcmp(c.asked, "LOCK") == 0;
        const child_result r = in_child(
            [&] {
                set_runlog_sink(log_to_file);
                // The stock roll takes the lock under a module of its own.
                mr_lock_set_holder(789, "cy", "tty9");
                EXPECT_EQ(mr_lock(c.asked, c.killed ? "st" : "mr", "roll"), c.killed ? 0 : -1);
                const std::string taken = shared ? "00789 001 cy      tty9        " : "00789 MRP cy      tty9        ";
                EXPECT_EQ(lock_value(), c.killed ? taken : stamp);
            },
            "F1\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(r.transcript.find("Planning is in use") == std::string::npos, c.killed) << r.transcript;
        const std::string log = slurp(run_log_path());
        EXPECT_EQ(log.find("MRLOCK was held by a program that has ended (" + std::string(rtrim(stamp)) +
                           "): taken over") != std::string::npos,
                  c.killed)
            << log;
        // The taker's end gave back what it took; the live holder's stamp stays.
        EXPECT_EQ(lock_value(), c.killed ? std::string(30, ' ') : stamp);
    }
}

// A test of the lock asks nothing of a clerk when the run that holds it
// was killed; while the run goes on it asks.
TEST_F(PlanningLocks, ATestPassesAStampLeftByAKilledRun) {
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed" : "running");
        set_key("MRLOCK", nullptr);
        holder_process holder("t1", [] { return mr_lock("ME", "mr", "roll") == 0; });
        ASSERT_TRUE(holder.held());
        if (killed) holder.kill_now();
        const child_result r = in_child([&] { EXPECT_EQ(as(789, "TEST"), killed ? 0 : -1); }, "F1\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(r.transcript.find("Planning is in use") == std::string::npos, killed) << r.transcript;
    }
}

TEST_F(PlanningLocks, AnUnknownActionEndsTheProgram) {
    const child_result r = in_child([] { as(1, "MX"); });
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(lock_value(), "<missing>");
}

}  // namespace
