#include "common/stock/serial_numbers/serial_numbers.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/holder_process.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();


class SerialNumbers : public ::testing::Test {
protected:
    void SetUp() override {
        set_key("STSNFORMAT", "AA###");
        set_key("STSNNEXT", "XY009");
        set_key("STSNLOCK", nullptr);
    }
};

TEST_F(SerialNumbers, OneNumberIsTheCounterAndTheCounterMovesOn) {
    struct next_case {
        const char* format;  // null: the key is missing
        const char* counter;
        int result;
        const char* serial;
        const char* stored;
    } cases[] = {
        {"AA###", "XY009", 0, "XY009", "XY010"},
        {"AA###", "XY999", 0, "XY999", "XZ000"},
        {"AA###", "XY0A9", 2, "", "XY0A9"},  // a letter at a digit position
        {"AA###", "XY09", 2, "", "XY09"},    // too short for the mask
        {"AA###", "", 2, "", ""},            // blank: does not fit the mask either
        {"", "", 1, "", ""},                 // a blank serial
        {"", "ANY-7", 0, "ANY-7", "ANY-8"},  // no mask: any counter
        {nullptr, "XY009", 1, "", "XY009"},
    };
    for (const next_case& c : cases) {
        set_key("STSNFORMAT", c.format);
        set_key("STSNNEXT", c.counter);
        const child_result r = in_child([&c] {
            char mask[SERIAL_SIZE] = {}, counter[SERIAL_SIZE] = {}, serial[SERIAL_SIZE] = {};
            EXPECT_EQ(serial_next_number(mask, "A#", counter, serial), c.result) << c.counter;
            EXPECT_EQ(std::string(rtrim(serial)), c.serial) << c.counter;
        });
        EXPECT_EQ(r.status, 0) << c.counter << r.transcript;
        EXPECT_EQ(key_value("STSNNEXT"), c.stored) << c.counter;
    }
}

TEST_F(SerialNumbers, ABlockIsTheNumbersAfterTheCounterAndReloadsWhenUsedUp) {
    const child_result r = in_child([] {
        EXPECT_EQ(serial_list_load(5, "A#"), 1);
        EXPECT_EQ(key_value("STSNNEXT"), "XY014");
        std::vector<std::string> got;
        char serial[SERIAL_SIZE];
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(serial_list_next(i == 0, serial, 2, "A#"), 0);
            got.push_back(std::string(rtrim(serial)));
        }
        EXPECT_EQ(got, (std::vector<std::string>{"XY010", "XY011", "XY012", "XY013", "XY014", "XY015", "XY016"}));
        EXPECT_EQ(key_value("STSNNEXT"), "XY016");
        serial_list_free();
    });
    EXPECT_EQ(r.status, 0);
}

TEST_F(SerialNumbers, ABlockFromACounterThatDoesNotFitGivesNothing) {
    set_key("STSNNEXT", "XY0A9");
    const child_result r = in_child([] {
        EXPECT_EQ(serial_list_load(3, "A#"), 0);
        char serial[SERIAL_SIZE];
        EXPECT_EQ(serial_list_next(1, serial, 3, "A#"), 1);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(key_value("STSNNEXT"), "XY0A9");
}

TEST_F(SerialNumbers, TwoProcessesNeverGetTheSameNumber) {
    constexpr int EACH = 25;
    unsetenv("SLEEP");
    std::vector<std::string> files;
    for (int p = 0; p < 2; ++p) files.push_back((company->root() / ("serials-" + std::to_string(p))).string());
    at_once(2, [&](int p) {
        std::ofstream out(files[p]);
        for (int i = 0; i < EACH; ++i) {
            char mask[SERIAL_SIZE], counter[SERIAL_SIZE], serial[SERIAL_SIZE] = {};
            if (serial_next_number(mask, "A#", counter, serial) != 0) return 2;
            out << rtrim(serial) << "\n";
        }
        return 0;
    });
    setenv("SLEEP", "1", 1);
    std::set<std::string> seen;
    int count = 0;
    for (const std::string& f : files) {
        std::ifstream in(f);
        for (std::string line; std::getline(in, line);) {
            ++count;
            EXPECT_TRUE(seen.insert(line).second) << line << " given twice";
        }
    }
    EXPECT_EQ(count, 2 * EACH);
    EXPECT_EQ(key_value("STSNNEXT"), "XY059");
}

// ---------------------------------------------------------------- the lock

// Another process takes the lock first and lets go of it after a moment:
// the lock is waited for in line, then blanked.
TEST_F(SerialNumbers, TakingTheLockWaitsUntilItIsFree) {
    setenv("SLEEP", "1", 1);
    at_once(2, [](int p) {
        if (p == 1) {
            if (serial_lock(1) != 1) return 2;
            usleep(300 * 1000);
            return serial_lock(0) == 1 ? 0 : 3;
        }
        usleep(100 * 1000);
        if (serial_lock(1) != 1) return 4;
        char holder[40];
        std::snprintf(holder, sizeof holder, "%05d %-8.8s", static_cast<int>(getpid()), ch_getuser().c_str());
        if (key_value("STSNLOCK").substr(0, 14) != std::string(holder).substr(0, 14)) return 5;
        if (serial_lock(0) != 1) return 6;
        return key_value("STSNLOCK").empty() ? 0 : 7;  // released: blank, and the row kept
    });
    EXPECT_EQ(key_value("STSNLOCK"), "");
}

// The run log of a child, kept in a file of the company.
std::string run_log_path() { return (company->root() / "runlog.txt").string(); }
void log_to_file(std::string_view line) { std::ofstream(run_log_path(), std::ios::app) << line << '\n'; }

// The lock held at another terminal: a clerk waits and may give up after
// each minute while that program runs; once it was killed (or lost its
// line) its stamp is taken over at once and told in the run log.
TEST_F(SerialNumbers, TheLockOfAKilledHolderIsTakenOverALiveOneIsWaitedFor) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "holder killed" : "holder running");
        set_key("STSNLOCK", nullptr);
        std::remove(run_log_path().c_str());
        holder_process holder("t1", [] { return serial_lock(1) == 1; });
        ASSERT_TRUE(holder.held());
        const std::string stamp = key_value("STSNLOCK");
        ASSERT_NE(stamp, "");
        if (killed) holder.kill_now();
        const child_result r = in_child(
            [killed] {
                setenv("SLEEP", "1", 1);
                set_runlog_sink(log_to_file);
                EXPECT_EQ(serial_lock(1), killed ? 1 : 0);
                char own[16];
                std::snprintf(own, sizeof own, "%05d", static_cast<int>(getpid()));
                if (killed) {
                    EXPECT_EQ(key_value("STSNLOCK").substr(0, 5), std::string(own).substr(0, 5));
                }
            },
            "F1\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(r.transcript.find(stamp.substr(0, 14)) == std::string::npos, killed) << r.transcript;
        EXPECT_EQ(slurp(run_log_path()).find("The serial number lock was held by " + stamp +
                                             ", which has ended: taken over") != std::string::npos,
                  killed)
            << slurp(run_log_path());
        // The taker let go at its end; the running holder keeps its stamp.
        EXPECT_EQ(key_value("STSNLOCK"), killed ? "" : stamp);
    }
}

TEST_F(SerialNumbers, TheLockIsMadeWhenItHasNoRowYet) {
    const child_result r = in_child([] {
        EXPECT_EQ(serial_lock(1), 1);
        EXPECT_NE(key_value("STSNLOCK"), "");
        EXPECT_EQ(serial_lock(0), 1);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(key_value("STSNLOCK"), "");
}

TEST_F(SerialNumbers, TheLockIsReleasedAtEveryEnd) {
    for (const bool fatal : {false, true}) {
        set_key("STSNLOCK", "");
        const child_result r = in_child([fatal] {
            EXPECT_EQ(serial_lock(1), 1);
            dbi_beginx();  // a transaction the program leaves open, with a write
            set_key("TSTOPEN", "written");
            if (fatal) aborterr("the program fails");
            finish(0);
        });
        EXPECT_EQ(r.status, fatal ? 1 : 0);
        EXPECT_EQ(key_value("STSNLOCK"), "") << (fatal ? "fatal end" : "normal end");
    }
}

}  // namespace
