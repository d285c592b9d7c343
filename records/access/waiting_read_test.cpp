#include "records/access/waiting_read.h"
#include "records/access/giving_way.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/ways_given.h"
#include "platform/print/runlog.h"
#include "platform/screen/screen_state.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/temp_company.h"

namespace {

TempCompanyEnvironment* const company = temp_company();

constexpr int kCalendar = 296;

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text of a message up to its first argument, or from its skip-th word.
std::string first_words(const char* key, int skip = 0) {
    std::string t = fmsg(key, "\x01", "\x01");
    for (int i = 0; i < skip; ++i) t = t.substr(t.find(' ') + 1);
    return t.substr(0, t.find('\x01'));
}

// The pop-ups of this program are answered from a script; each test
// appends the keys it needs and reads what the transcript gained.
class WaitingRead : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = company->root().string();
        std::ofstream(dir_ + "/keys.txt") << "";
    }
    void SetUp() override {
        char row[63];
        std::memset(row, ' ', sizeof row);
        std::memcpy(row, "MAIN      202601", 16);
        row[16] = '\0';
        const int h = FileOpen(kCalendar, 2);
        ASSERT_GE(h, 0) << dbi_errmsg();
        dbi_write(h, row, 63, 0);
    }
    // The tests that follow choose their screen driver afresh.
    void TearDown() override { screen_configure_forget(); }
    // Starts the script driver with these keys for the pop-ups to come.
    void answer(const std::string& keys) {
        static int n = 0;
        const std::string script = dir_ + "/script" + std::to_string(++n) + ".txt";
        transcript_ = dir_ + "/transcript" + std::to_string(n) + ".txt";
        std::ofstream(script) << keys;
        screen_configure(script, transcript_);
    }
    std::string shown() { return slurp(transcript_); }

    // Runs body with the calendar row of MAIN 2026 01 locked by another process.
    template <class F>
    void with_row_locked(F body) {
        int ready[2], done[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(done), 0);
        const pid_t holder = fork();
        if (holder == 0) {
            close(ready[0]);
            close(done[1]);
            dbi_close(-1, 0);
            char key[RECORD_KEY_MAX + 1] = "MAIN      202601";
            char row[63];
            FileRead(kCalendar, 2, 'D', 1, key, 1, row, 0);
                const char c = errcode >= 0 ? 'y' : 'n';
            if (write(ready[1], &c, 1) != 1) _exit(2);
            char w;
            (void)!read(done[0], &w, 1);  // returns when the test closes its end
            _exit(0);
        }
        close(ready[1]);
        close(done[0]);
        char c = 0;
        const bool locked = read(ready[0], &c, 1) == 1 && c == 'y';
        close(ready[0]);
        if (locked) body();
        close(done[1]);  // lets the holder go
        int status = 0;
        waitpid(holder, &status, 0);
        ASSERT_TRUE(locked) << "the holder could not lock the row (exit " << WEXITSTATUS(status) << ")";
    }

    static std::string dir_;
    std::string transcript_;
};
std::string WaitingRead::dir_;

TEST_F(WaitingRead, BlankKeyAcceptedWithoutReading) {
    char key[RECORD_KEY_MAX + 1] = "   ";
    char row[63];
    errcode = -99;
    EXPECT_EQ(FileReadKey(kCalendar, 1, key, row, nullptr, 0, -1), 1);
    EXPECT_EQ(errcode, 0);
}

TEST_F(WaitingRead, MissingRowIsShownAndReported) {
    answer("ENTER\n");
    char key[RECORD_KEY_MAX + 1] = "NONE      202601";
    char row[63];
    EXPECT_EQ(FileReadKey(kCalendar, 1, key, row, nullptr, -1, 0), 0);
    EXPECT_EQ(errcode, MISSING);
    EXPECT_NE(shown().find(first_words("file_row_missing", 2)), std::string::npos) << shown();
}

// A missing row is named by its table's caption; a table without one by
// its name, never by the caption's message key.
TEST_F(WaitingRead, AMissingRowIsNamedByItsTable) {
    struct missing_case {
        int file;
        const char* key;
        std::string shown;
    };
    const missing_case cases[] = {
        {18, "ZZZ9", "Customer ZZZ9 does not exist"},
        {kCalendar, "NONE      202601", std::string("Row of ") + FileName(kCalendar) + " NONE"},
    };
    for (const missing_case& k : cases) {
        SCOPED_TRACE(k.key);
        answer("ENTER\n");
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", k.key);
        std::vector<char> row(4096);
        EXPECT_EQ(FileReadKey(k.file, 1, key, row.data(), nullptr, -1, 0), 0);
        EXPECT_NE(shown().find(k.shown), std::string::npos) << shown();
        EXPECT_EQ(shown().find("file_key_"), std::string::npos) << shown();
    }
}

TEST_F(WaitingRead, LockedRowGivesUpAtOnceOrAfterTellingTheUser) {
    // One script per process: Enter for the message, then F9 (retry) and
    // F1 (abandon) for the question.
    answer("ENTER\nF9\nF1\n");
    auto count = [](const std::string& t) {
        size_t n = 0;
        const std::string text = first_words("file_row_in_use", 2);
        for (size_t at = t.find(text); at != std::string::npos; at = t.find(text, at + 1))
            ++n;
        return n;
    };
    with_row_locked([&] {
        char key[RECORD_KEY_MAX + 1] = "MAIN      202601";
        char row[63];
        EXPECT_EQ(FileReadRetry(kCalendar, 2, key, row, nullptr, 0, 0), 0);
        EXPECT_EQ(errcode, LOCKED);
        EXPECT_EQ(count(shown()), 0u);

        EXPECT_EQ(FileReadRetry(kCalendar, 2, key, row, nullptr, 3, 0), 0);
        EXPECT_EQ(errcode, LOCKED);
        EXPECT_EQ(count(shown()), 1u) << shown();

        EXPECT_EQ(FileReadRetry(kCalendar, 2, key, row, nullptr, 1, 0), 0);
        EXPECT_EQ(errcode, LOCKED);
        EXPECT_EQ(count(shown()), 3u) << shown();
    });
}

// Another process that locks the calendar row and lets go of it after ms
// milliseconds: its pid once it holds the row, -1 when it could not lock it.
static pid_t row_held_for(int ms) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        dbi_close(-1, 0);
        char key[RECORD_KEY_MAX + 1] = "MAIN      202601";
        char row[63];
        FileRead(kCalendar, 2, 'D', 1, key, 1, row, 0);
        const char c = errcode >= 0 ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        usleep(static_cast<useconds_t>(ms) * 1000);
        _exit(0);
    }
    close(ready[1]);
    char c = 0;
    const bool held = read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
    if (held) return holder;
    waitpid(holder, nullptr, 0);
    return -1;
}

TEST_F(WaitingRead, RunWithoutUserLogsTheLockAndGivesUp) {
    const std::string log = runlog_path();
    const size_t before = slurp(log).size();
    with_row_locked([&] {
        char key[RECORD_KEY_MAX + 1] = "MAIN      202601";
        char row[63];
        EXPECT_EQ(FileReadRetry(kCalendar, 2, key, row, nullptr, 4, 0), 0);
        EXPECT_EQ(errcode, LOCKED);
    });
    const std::string added = slurp(log).substr(before);
    EXPECT_NE(added.find(first_words("log_lock")), std::string::npos) << added;
    EXPECT_NE(added.find(first_words("file_row_locked", 2)), std::string::npos) << added;
}

TEST_F(WaitingRead, LockReleasedWhileWaiting) {
    // The holder lets go after a moment; the read then succeeds and the
    // release is logged.
    unsetenv("SLEEP");
    const std::string log = runlog_path();
    const size_t before = slurp(log).size();
    const pid_t holder = row_held_for(1500);
    ASSERT_GT(holder, 0);
    char key[RECORD_KEY_MAX + 1] = "MAIN      202601";
    char row[63];
    EXPECT_EQ(FileReadRetry(kCalendar, 2, key, row, nullptr, 4, 0), 1);
    waitpid(holder, nullptr, 0);
    setenv("SLEEP", "1", 1);
    dbi_unlock(FileOpen(kCalendar, 2), 0);
    const std::string added = slurp(log).substr(before);
    EXPECT_NE(added.find(first_words("log_lock_released")), std::string::npos) << added;
}

// The queued wait on a row another process holds: each policy decides at
// its bound as the paced wait does (a run gives up with its log line, a
// clerk refuses or goes on, a clerk's waiting is no run's), and the row
// stays with its holder.
TEST_F(WaitingRead, QueuedWaitDecidesAtTheBound) {
    if (isatty(0)) GTEST_SKIP() << "a terminal is a clerk: the runs without one cannot be shown";
    setenv("SLEEP", "1", 1);
    const int testing_before = _testing;
    struct queued_case {
        const char* name;
        bool clerk;
        int bound;
        bool clerk_waits;
        int asks_granted;  // -1: no ask
        int give_ups;
        int asks;
    };
    const queued_case cases[] = {
        {"run gives up after its bound", false, 3, false, -1, 1, 0},
        {"clerk refuses at the bound", true, 3, false, 0, 0, 1},
        {"clerk goes on once, then refuses", true, 2, false, 1, 0, 2},
        {"a run does not wait as a clerk would", false, 2, true, -1, 1, 0},
        {"no clerk to ask", false, 2, false, 5, 1, 0},
    };
    with_row_locked([&] {
        const int h = FileOpen(kCalendar, 2);
        for (const queued_case& c : cases) {
            _testing = c.clerk ? 1 : 0;
            int give_ups = 0, asks = 0;
            row_lock_policy policy;
            policy.bound = c.bound;
            policy.clerk_waits = c.clerk_waits;
            if (c.asks_granted >= 0) policy.ask = [&] { return asks++ < c.asks_granted; };
            policy.give_up = [&] { ++give_ups; };
            char key[RECORD_KEY_MAX + 1] = "MAIN      202601";
            char row[63];
            EXPECT_EQ(wait_for_row_lock(h, DBI_EQUAL, key, 1, row, sizeof row, policy), LOCKED) << c.name;
            EXPECT_EQ(errcode, LOCKED) << c.name;
            EXPECT_EQ(give_ups, c.give_ups) << c.name;
            EXPECT_EQ(asks, c.asks) << c.name;
        }
    });
    _testing = testing_before;
}

// A queued wait takes the row once its holder lets go, and holds it.
TEST_F(WaitingRead, QueuedWaitTakesTheRowItsHolderLetsGo) {
    setenv("SLEEP", "1", 1);
    const pid_t holder = row_held_for(300);
    ASSERT_GT(holder, 0);
    const int h = FileOpen(kCalendar, 2);
    row_lock_policy policy;
    policy.bound = 100000;  // far beyond the holder's time
    int give_ups = 0;
    policy.give_up = [&] { ++give_ups; };
    char key[RECORD_KEY_MAX + 1] = "MAIN      202601";
    char row[63] = {};
    EXPECT_EQ(wait_for_row_lock(h, DBI_EQUAL, key, 1, row, sizeof row, policy), 0);
    EXPECT_EQ(std::string(row, 16), "MAIN      202601");
    EXPECT_EQ(give_ups, 0);
    waitpid(holder, nullptr, 0);
    // This process holds the row now: another try to lock it elsewhere
    // finds it locked.
    const pid_t other = fork();
    if (other == 0) {
        dbi_close(-1, 0);
        char k[RECORD_KEY_MAX + 1] = "MAIN      202601";
        char r[63];
        FileRead(kCalendar, 2, 'D', 1, k, 1, r, 0);
        _exit(errcode == LOCKED ? 0 : 1);
    }
    int status = -1;
    waitpid(other, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    dbi_unlock(h, 0);
}

// A clerk's wait in line whose first try waits a moment takes a row let
// go within that moment without his being asked; without the first wait
// he is asked at once.
TEST_F(WaitingRead, AFirstWaitInLineTakesARowLetGoWithoutAsking) {
    struct wait_case {
        const char* name;
        int first_wait_ms;
        bool asked;
    };
    for (const wait_case& c : {wait_case{"a first wait of two seconds", 2000, false},
                               wait_case{"no first wait", 0, true}}) {
        const pid_t holder = row_held_for(300);
        ASSERT_GT(holder, 0) << c.name;
        const int h = FileOpen(kCalendar, 2);
        int asked = 0;
        row_lock_policy policy;
        policy.clerk = [] { return true; };
        policy.pace = [&] {
            ++asked;
            usleep(400 * 1000);  // the clerk reads the pop-up; the holder lets go meanwhile
            return true;
        };
        policy.first_wait_ms = c.first_wait_ms;
        char key[RECORD_KEY_MAX + 1] = "MAIN      202601";
        char row[63] = {};
        EXPECT_EQ(wait_for_row_lock(h, DBI_EQUAL, key, 1, row, sizeof row, policy), 0) << c.name;
        EXPECT_EQ(asked > 0, c.asked) << c.name;
        dbi_unlock(h, 0);
        waitpid(holder, nullptr, 0);
    }
}

// A clerk paces a wait by answering its pop-up: one pop-up a try, no
// bound; a run without a clerk is never shown one and gives up at the
// bound.
TEST_F(WaitingRead, APopUpPacesTheClerksWait) {
    if (isatty(0)) GTEST_SKIP() << "a terminal is a clerk: the runs without one cannot be shown";
    setenv("SLEEP", "1", 1);
    const int testing_before = _testing;
    answer("ENTER\nENTER\nENTER\n");
    for (const bool clerk : {true, false}) {
        _testing = clerk ? 1 : 0;
        int reads = 0, give_ups = 0;
        row_lock_policy policy;
        policy.bound = 2;
        policy.popup = "record_in_use";
        policy.popup_text = "MAIN";
        policy.give_up = [&] { ++give_ups; };
        const int result = wait_for_row_lock([&] { return errcode = reads++ < 3 ? LOCKED : 0; }, policy);
        EXPECT_EQ(result, clerk ? 0 : LOCKED) << clerk;
        EXPECT_EQ(reads, clerk ? 4 : 2) << clerk;
        EXPECT_EQ(give_ups, clerk ? 0 : 1) << clerk;
    }
    _testing = testing_before;
    size_t shown_popups = 0;
    const std::string t = shown();
    for (size_t at = t.find("POPUP record_in_use"); at != std::string::npos; at = t.find("POPUP record_in_use", at + 1))
        ++shown_popups;
    EXPECT_EQ(shown_popups, 3u) << t;
}

// A told wait shows its message with its text to a clerk at every try and,
// in a run without one, gives up on a row another process holds with that
// message and text in the run log, the text read where the caller keeps it.
TEST_F(WaitingRead, AToldWaitShowsOrLogsItsMessageWithItsText) {
    if (isatty(0)) GTEST_SKIP() << "a terminal is a clerk: the runs without one cannot be shown";
    setenv("SLEEP", "1", 1);
    const int testing_before = _testing;
    answer("ENTER\nENTER\n");
    _testing = 1;
    const std::string text = "MAIN 2026";
    int reads = 0;
    EXPECT_EQ(wait_for_row_lock([&] { return errcode = reads++ < 2 ? LOCKED : 0; },
                                row_lock_told("record_in_use", text)),
              0);
    EXPECT_EQ(reads, 3);
    _testing = 0;
    const std::string log = runlog_path();
    const size_t before = slurp(log).size();
    with_row_locked([&] {
        const std::string shown = "MAIN 202601";
        const int status = wait_for_row_lock(
            [&] {
                char key[RECORD_KEY_MAX + 1] = "MAIN      202601";
                char row[63];
                FileRead(kCalendar, 2, 'D', 1, key, 1, row, 0);
                return errcode;
            },
            row_lock_told("record_in_use", shown));
        EXPECT_EQ(status, LOCKED);
        EXPECT_EQ(errcode, LOCKED);
    });
    _testing = testing_before;
    const std::string t = shown();
    size_t popups = 0;
    for (size_t at = t.find("POPUP record_in_use"); at != std::string::npos; at = t.find("POPUP record_in_use", at + 1))
        ++popups;
    EXPECT_EQ(popups, 2u) << t;
    const std::string added = slurp(log).substr(before);
    EXPECT_NE(added.find(fmsg("record_in_use", "MAIN 202601")), std::string::npos) << added;
}

// One wait for a locked row, driven by a read that finds the row locked a
// given number of times. SLEEP is set, so the tries follow each other at
// once; _testing stands for a clerk at the terminal.
TEST(RowLockWait, PoliciesDecideAtTheBound) {
    if (isatty(0)) GTEST_SKIP() << "a terminal is a clerk: the runs without one cannot be shown";
    setenv("SLEEP", "1", 1);
    const int testing_before = _testing;
    struct wait_case {
        const char* name;
        int locked_tries;  // reads that find the row locked before it is free
        bool clerk;
        int bound;
        bool clerk_waits;
        int asks_granted;  // -1: no ask; otherwise ask answers true this often
        int result;
        int reads;
        int give_ups;
        int asks;
    };
    const wait_case cases[] = {
        {"free at once", 0, false, ROW_LOCK_TRIES, false, -1, 0, 1, 0, 0},
        {"freed before the bound", 3, false, ROW_LOCK_TRIES, false, -1, 0, 4, 0, 0},
        {"run gives up at the bound", 1000, false, ROW_LOCK_TRIES, false, -1, LOCKED, 60, 1, 0},
        {"clerk does not wait unless told", 1000, true, ROW_LOCK_TRIES, false, -1, LOCKED, 60, 1, 0},
        {"a longer bound", 1000, false, ROW_LOCK_TRIES + 1, false, -1, LOCKED, 61, 1, 0},
        {"clerk waits past the bound", 130, true, ROW_LOCK_TRIES, true, -1, 0, 131, 0, 0},
        {"run without a clerk does not wait", 130, false, ROW_LOCK_TRIES, true, -1, LOCKED, 60, 1, 0},
        {"clerk asked at each bound", 1000, true, ROW_LOCK_TRIES, false, 1, LOCKED, 120, 0, 2},
        {"asked clerk goes on until free", 100, true, ROW_LOCK_TRIES, false, 5, 0, 101, 0, 1},
        {"no clerk to ask", 1000, false, ROW_LOCK_TRIES, false, 5, LOCKED, 60, 1, 0},
    };
    for (const wait_case& c : cases) {
        _testing = c.clerk ? 1 : 0;
        int reads = 0, give_ups = 0, asks = 0, waits = 0;
        row_lock_policy policy;
        policy.waiting = [&] { ++waits; };
        policy.bound = c.bound;
        policy.clerk_waits = c.clerk_waits;
        if (c.asks_granted >= 0) policy.ask = [&] { return asks++ < c.asks_granted; };
        policy.give_up = [&] { ++give_ups; };
        errcode = 99;
        const int result = wait_for_row_lock([&] { return errcode = reads++ < c.locked_tries ? LOCKED : 0; }, policy);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(errcode, c.result) << c.name;
        EXPECT_EQ(reads, c.reads) << c.name;
        EXPECT_EQ(give_ups, c.give_ups) << c.name;
        EXPECT_EQ(asks, c.asks) << c.name;
        // What the run waits for is shown at every try that found the row
        // held, also at the one after which it gives up.
        EXPECT_EQ(waits, c.reads - (c.result == 0 ? 1 : 0)) << c.name;
    }
    _testing = testing_before;
}

// A pop-up of the caller's own paces the clerk's tries as the named one
// does, and the clerk who answers it to leave ends the wait at once, with
// no run-log line; whether a clerk is present may be the run's own
// judgement rather than the terminal's.
TEST(RowLockWait, ACallersPopUpPacesTheClerkWhoMayLeave) {
    if (isatty(0)) GTEST_SKIP() << "a terminal is a clerk: the runs without one cannot be shown";
    setenv("SLEEP", "1", 1);
    const int testing_before = _testing;
    struct pace_case {
        const char* name;
        bool terminal;     // _testing: a clerk at the terminal
        int clerk;         // -1: the terminal decides; else the run's own answer
        int paces_granted; // the pop-up answers "again" this often, then "leave"
        int result;
        int reads;
        int paces;
        int give_ups;
    };
    const pace_case cases[] = {
        {"clerk tries again until free", true, -1, 1000, 0, 6, 5, 0},
        {"clerk leaves at the third", true, -1, 2, LOCKED, 3, 3, 0},
        {"no clerk: the bound", false, -1, 1000, LOCKED, 4, 0, 1},
        {"the run says it has no clerk", true, 0, 1000, LOCKED, 4, 0, 1},
        {"the run says it has one", false, 1, 2, LOCKED, 3, 3, 0},
    };
    for (const pace_case& c : cases) {
        _testing = c.terminal ? 1 : 0;
        int reads = 0, paces = 0, give_ups = 0;
        row_lock_policy policy;
        policy.bound = 4;
        policy.popup = "record_in_use";  // the caller's own pop-up goes first
        policy.pace = [&] { return paces++ < c.paces_granted; };
        if (c.clerk >= 0) policy.clerk = [&] { return c.clerk == 1; };
        policy.give_up = [&] { ++give_ups; };
        const int result = wait_for_row_lock([&] { return errcode = reads++ < 5 ? LOCKED : 0; }, policy);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(reads, c.reads) << c.name;
        EXPECT_EQ(paces, c.paces) << c.name;
        EXPECT_EQ(give_ups, c.give_ups) << c.name;
    }
    _testing = testing_before;
}

// A take whose store gives way is run again a pause later, about a minute
// of tries at most; a take that stops giving way ends the turns with its
// own answer, and one that never does ends with ROW_GIVEN_WAY and LOCKED.
TEST(RowLockWait, ATakeThatGivesWayIsRunAgainToTheBound) {
    setenv("SLEEP", "1", 1);
    const struct {
        int given_ways;
        int answer;
        int takes;
        int result;
    } cases[] = {
        {0, 0, 1, 0},
        {3, 0, 4, 0},
        {3, -1, 4, -1},
        {1000, 0, ROW_LOCK_TRIES, ROW_GIVEN_WAY},
    };
    for (const auto& c : cases) {
        int takes = 0;
        errcode = 0;
        const int result = take_giving_way([&] { return takes++ < c.given_ways ? ROW_GIVEN_WAY : c.answer; });
        EXPECT_EQ(result, c.result) << c.given_ways;
        EXPECT_EQ(takes, c.takes) << c.given_ways;
        if (result == ROW_GIVEN_WAY) {
            EXPECT_EQ(errcode, LOCKED);
        }
    }
}

// A unit of work is run again from its start while it answers
// ROW_GIVEN_WAY, a pause apart and to the bound; any other answer ends
// the turns, a failure that the store did not give way for at once.
// Inside a caller's transaction the unit runs once, its way given left to
// the caller.
TEST(RowLockWait, AUnitThatGivesWayIsRunAgainToTheBound) {
    setenv("SLEEP", "1", 1);
    const struct {
        const char* name;
        bool enclosed;
        int given_ways;
        int answer;
        int runs;
        int result;
    } cases[] = {
        {"done at once", false, 0, 0, 1, 0},
        {"a failure of its own", false, 0, -1, 1, -1},
        {"given way, then done", false, 3, 5, 4, 5},
        {"given way, then failed", false, 2, -1, 3, -1},
        {"never let go", false, 1000, 0, ROW_LOCK_TRIES, ROW_GIVEN_WAY},
        {"in a caller's transaction", true, 1000, 0, 1, ROW_GIVEN_WAY},
    };
    for (const auto& c : cases) {
        int runs = 0;
        errcode = 0;
        if (c.enclosed) {
            ASSERT_EQ(dbi_beginx(), 0);
        }
        const int result = work_giving_way([&] { return runs++ < c.given_ways ? ROW_GIVEN_WAY : c.answer; });
        const int left = errcode;
        if (c.enclosed) dbi_abortx();
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(runs, c.runs) << c.name;
        if (result == ROW_GIVEN_WAY) {
            EXPECT_EQ(left, LOCKED) << c.name;
        }
    }
}

// Another writer holds the store's write while it waits for a row the
// unit holds: the unit's write is answered LOCKED, and the unit, which
// only knows that it failed, takes its transaction back and gives its row
// back. It is run again once the other has gone first, and its write is
// kept once.
TEST_F(WaitingRead, AUnitWhoseWriteTheStoreGaveWayForIsRunAgainWhole) {
    db_backend backend = db_backend::native;
    if (db_backend_default(backend) && backend == db_backend::postgres)
        GTEST_SKIP() << "the server's writers wait for rows, never for one another";
    setenv("SLEEP", "1", 1);
    const int h = FileOpen(kCalendar, 2);
    ASSERT_GE(h, 0) << dbi_errmsg();
    char row[63];
    const auto key_of = [](const char* period) {
        std::string k = "MAIN      ";
        return k + period;
    };
    for (const char* period : {"209701", "209801"}) {
        std::string k = key_of(period);
        if (dbi_read(h, DBI_EQUAL, k.data(), 1, 1, row, sizeof row) >= 0) dbi_erase(h, 0);
    }
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    dbi_shutdown();
    std::fflush(nullptr);
    const pid_t other = fork();
    if (other == 0) {
        close(ready[0]);
        close(go[1]);
        db_company_open("t1");
        const int oh = FileOpen(kCalendar, 2);
        char own[63];
        std::memset(own, ' ', sizeof own);
        std::memcpy(own, key_of("209701").c_str(), 16);
        own[16] = '\0';
        std::memcpy(own + 17, "MAIN      20970101", 18);  // its start date, a unique key
        if (oh < 0 || dbi_beginx() < 0 || dbi_write(oh, own, sizeof own, 0) < 0) {
            std::fprintf(stderr, "other writer: %d %d %s\n", oh, errcode, dbi_errmsg());
            _exit(2);
        }
        if (write(ready[1], "y", 1) != 1) _exit(3);
        // The unit holds its row by now.
        char g = 0;
        if (read(go[0], &g, 1) != 1) _exit(6);
        std::string k = key_of("202601");
        char got[63];
        if (dbi_read_wait(oh, DBI_EQUAL, k.data(), 1, got, sizeof got, 20000) < 0) _exit(4);
        if (dbi_commitx() < 0) _exit(5);
        dbi_unlock(oh, 0);
        _exit(0);
    }
    close(ready[1]);
    close(go[0]);
    char c = 0;
    const bool started = read(ready[0], &c, 1) == 1;
    close(ready[0]);
    db_company_open("t1");
    const int mine = FileOpen(kCalendar, 2);
    std::string held = key_of("202601");
    const bool holding = mine >= 0 && dbi_read(mine, DBI_EQUAL, held.data(), 1, 1, row, sizeof row) >= 0;
    const bool told = write(go[1], "y", 1) == 1;
    close(go[1]);
    if (!started || !holding || !told) {
        int status = 0;
        waitpid(other, &status, 0);
        FAIL() << "the other writer could not begin (exit " << WEXITSTATUS(status) << ") or the row was not held";
    }

    int runs = 0;
    const unsigned long ways = dbi_ways_given();
    const int result = work_giving_way([&] {
        ++runs;
        dbi_transaction transaction;
        std::string k = key_of("202601");
        char own[63];
        if (dbi_read_wait(mine, DBI_EQUAL, k.data(), 1, own, sizeof own, 20000) < 0) return -1;
        std::memset(own, ' ', sizeof own);
        std::memcpy(own, key_of("209801").c_str(), 16);
        own[16] = '\0';
        std::memcpy(own + 17, "MAIN      20980101", 18);
        if (dbi_write(mine, own, sizeof own, 0) < 0) {
            transaction.abort();
            dbi_unlock(mine, 0);
            return -1;
        }
        const int committed = transaction.commit();
        dbi_unlock(mine, 0);
        return committed;
    });
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(result, 0) << errcode << " " << dbi_errmsg();
    EXPECT_GE(runs, 2);
    EXPECT_GT(dbi_ways_given(), ways);
    for (const char* period : {"209701", "209801"}) {
        std::string k = key_of(period);
        EXPECT_GE(dbi_read(mine, DBI_EQUAL, k.data(), 1, 0, row, sizeof row), 0) << period;
    }
}

TEST(RowMessages, MessageKeysOfTables) {
    EXPECT_STREQ(FileMsgKey(8, ""), "file_stock.m");
    EXPECT_STREQ(FileMsgKey(8, "key"), "file_key_stock.m");
    EXPECT_STREQ(FileMsgKey(44, "key"), "file_key_ophead.m");
    EXPECT_STREQ(FileMsgKey(1029, "key"), "file_key_slcsttp.m");
    EXPECT_STREQ(FileMsgKey(1029, ""), "file_slcsttp.m");
}

}  // namespace
