/*
 * Checks the sequence key routines against real sysdir.m rows of a temporary company, from
 * counting in memory up to two processes competing for one key. The fixture turns the pop-ups on
 * before a test and clears TSTSEQ and TSTFMT after it. Tests put a stored value, call a routine,
 * and compare the answer, the buffer and the value then kept, because a refusal must leave the key
 * as it was. Several tests run their calls on one key in sequence, so a later expected number
 * depends on the earlier calls.
 */
#include "records/catalogue/sequence_keys.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/catalogue/catalogue_test_support.h"
#include "records/testing/process_start.h"
#include "records/testing/temp_company.h"
#include "records/testing/without_clerk.h"

namespace {

// Set up during static initialization, before any test runs. Its root() gives the place for the
// projects file and the number files below.
TempCompanyEnvironment* const company = temp_company();

// position and count go straight to seq_increment, with position counted from 1; answer tells the
// class of the last character changed.
struct counting_case {
    const char* before;
    int position;
    int count;
    const char* after;
    int answer;
};

TEST(SequenceCounting, CountsEachClassWithCarryAndWrap) {
    const counting_case cases[] = {
        {"000123", 1, 6, "000124", -1},
        {"A9", 1, 2, "B0", -1},
        {"Z9", 1, 2, "A0", -1},
        {"99", 1, 2, "00", -1},           // wraps in place, no position added
        {"12  ", 1, 4, "13  ", -1},       // blanks are passed over
        {"az", 1, 2, "ba", 1},            // ended on a lower-case letter
        {"b-z", 1, 3, "c-a", 1},          // the carry passes the dash
        {"9z", 1, 2, "0a", -1},           // full carry: the last change was a digit
        {"    ", 1, 4, "    ", 0},        // nothing to count
        {"AB0009", 3, 4, "AB0010", -1},   // only the positions asked
        {"AB9999", 3, 4, "AB0000", -1},   // the letters before are not touched
        {"INV999", 4, 3, "INV000", -1},
    };
    for (const counting_case& c : cases) {
        // seq_increment writes in place, so the literal is copied into a writable array first.
        char text[32];
        std::snprintf(text, sizeof text, "%s", c.before);
        EXPECT_EQ(seq_increment(text, c.position, c.count), c.answer) << c.before;
        EXPECT_STREQ(text, c.after) << c.before;
    }
}

TEST(SequenceCounting, FormatPositions) {
    struct {
        const char* format;
        int position, length;
    } cases[] = {{"AB####", 3, 4}, {"INV######", 4, 6}, {"#A##", 1, 1}, {"ABC", 4, 0}, {"", 1, 0}};
    for (const auto& c : cases) {
        // Starting at -1, a value no case expects, shows an output that was never set.
        int position = -1, length = -1;
        seqfmt_digits(c.format, &position, &length);
        EXPECT_EQ(position, c.position) << c.format;
        EXPECT_EQ(length, c.length) << c.format;
    }
}

class SequenceKeys : public ::testing::Test {
protected:
    // A test that silences the pop-ups and fails before turning them back on would otherwise
    // change the results of the next one.
    void SetUp() override { seqkey_msgs(2, 0); }
    void TearDown() override {
        for (const char* k : {"TSTSEQ", "TSTFMT"}) test_put_key(k, nullptr);
    }
};

TEST_F(SequenceKeys, NextNumberIsStoredPaddedToTheWidth) {
    struct {
        const char* stored;
        int width;
        const char* number;
        int answer;
    } cases[] = {
        {"000099", 6, "000100", -1},
        {"99", 2, "00", -1},            // the series wraps
        {"12", 6, "13    ", -1},        // blank-padded, and stored so
        {"aa", 2, "ab", 1},
        {"", 4, "", 0},                 // nothing to count: nothing stored
    };
    for (const auto& c : cases) {
        test_put_key("TSTSEQ", c.stored);
        // The old text proves that a refusal empties the buffer. For the empty value, four blanks
        // are padded and passed over, the answer is 0, and neither the buffer nor the key may show
        // a number.
        char buffer[32] = "previous";
        EXPECT_EQ(seqkey_next("TSTSEQ", buffer, c.width), c.answer) << c.stored;
        EXPECT_STREQ(buffer, c.number) << c.stored;
        EXPECT_EQ(test_key_value("TSTSEQ"), c.answer ? c.number : c.stored) << c.stored;
    }
}

TEST_F(SequenceKeys, RefusalsTakeNothingAndAnswerNoNumber) {
    // One ENTER for each pop-up expected: one for the long value and one for the missing key. The
    // silenced calls further down need none.
    test_popups shown("ENTER\nENTER\n");
    char buffer[32] = "previous";
    // A value longer than the width: refused, and not as a success.
    test_put_key("TSTSEQ", "1234567");
    EXPECT_EQ(seqkey_next("TSTSEQ", buffer, 6), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(test_key_value("TSTSEQ"), "1234567");
    EXPECT_EQ(shown.count("key_too_long"), 1) << shown.shown();

    std::snprintf(buffer, sizeof buffer, "previous");
    EXPECT_EQ(seqkey_next("TSTNOSUCH", buffer, 6), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(errcode, MISSING);
    EXPECT_EQ(shown.count("key_not_found"), 1) << shown.shown();

    // Silenced: the same answers without pop-ups.
    EXPECT_EQ(seqkey_msgs(1, 0), 0);
    EXPECT_EQ(seqkey_next("TSTNOSUCH", buffer, 6), 0);
    EXPECT_EQ(seqkey_next("TSTSEQ", buffer, 6), 0);
    // Still the two pop-ups from before the switch was turned off.
    EXPECT_EQ(shown.count("key_not_found") + shown.count("key_too_long"), 2);
    // Operation 0 only reads the switch; the next line turns it on again.
    EXPECT_EQ(seqkey_msgs(0, 0), 0);
    EXPECT_EQ(seqkey_msgs(2, 0), 1);

    // The row is not left locked by a refusal.
    EXPECT_EQ(test_in_child([] {
                  // Whether a lock was left behind is asked from another process, with a handle of
                  // its own instead of one inherited from this process. The child answers 0 when
                  // its read with lock succeeds.
                  dbi_close(-1, 0);
                  char key[13] = "TSTSEQ";
                  const int h = dbi_open("sysdir.m", 1, 0, 1);
                  return dbi_read(h, DBI_EQUAL, key, 1, 1, nullptr, 0) >= 0 ? 0 : 1;
              }),
              0);
}

TEST_F(SequenceKeys, FormatCountsOnlyItsPositions) {
    test_popups shown("ENTER\nENTER\nENTER\n");
    char buffer[32];
    test_put_key("TSTFMT", "AB####");
    test_put_key("TSTSEQ", "AB0009");
    EXPECT_EQ(seqkey_next_fmt("TSTSEQ", "TSTFMT", buffer, 6), -1);
    EXPECT_STREQ(buffer, "AB0010");
    EXPECT_EQ(test_key_value("TSTSEQ"), "AB0010");

    // The letters outside the format stay even when the digits wrap.
    test_put_key("TSTSEQ", "AB9999");
    EXPECT_EQ(seqkey_next_fmt("TSTSEQ", "TSTFMT", buffer, 6), -1);
    EXPECT_STREQ(buffer, "AB0000");

    // A format without '#' counts nothing.
    test_put_key("TSTFMT", "ABCDEF");
    // The run of '#' has length 0, so no position is counted and the rewrite is never reached; the
    // key keeps "AB0000" from the wrap above.
    EXPECT_EQ(seqkey_next_fmt("TSTSEQ", "TSTFMT", buffer, 6), 0);
    EXPECT_EQ(test_key_value("TSTSEQ"), "AB0000");

    // A format longer than the width, a missing format, a missing key.
    test_put_key("TSTFMT", "AB#####");
    // Seven characters of format against a width of 6.
    EXPECT_EQ(seqkey_next_fmt("TSTSEQ", "TSTFMT", buffer, 6), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(shown.count("format_too_long"), 1);
    EXPECT_EQ(seqkey_next_fmt("TSTSEQ", "TSTNOFMT", buffer, 6), 0);
    EXPECT_EQ(seqkey_next_fmt("TSTNOSUCH", "TSTFMT", buffer, 6), 0);
    // A missing format and a missing key end in the same branch with the same message, so the
    // count is two.
    EXPECT_EQ(shown.count("seq_key_not_found"), 2) << shown.shown();
    EXPECT_EQ(test_key_value("TSTSEQ"), "AB0000");
}

// The cases run on one key without a reset, so each starts from the number the one before kept.
// After n = 3 the key holds "000013", and the next take gives "000014". An n of 0 or -2 is raised
// to 1, so first and kept are equal there.
TEST_F(SequenceKeys, ReservingABlock) {
    char buffer[32];
    test_put_key("TSTFMT", "######");
    struct {
        int n;
        const char* first;
        const char* kept;
    } cases[] = {{3, "000011", "000013"}, {1, "000014", "000014"}, {0, "000015", "000015"}, {-2, "000016", "000016"}};
    test_put_key("TSTSEQ", "000010");
    for (const auto& c : cases) {
        EXPECT_EQ(seqkey_next_fmt_n("TSTSEQ", "TSTFMT", buffer, 6, c.n), -1) << c.n;
        EXPECT_STREQ(buffer, c.first) << c.n;
        EXPECT_EQ(test_key_value("TSTSEQ"), c.kept) << c.n;
    }
}

TEST_F(SequenceKeys, NumberAfterAGivenOne) {
    test_popups shown("ENTER\nENTER\n");
    // Filled beforehand, since seqkey_incr_fmt promises to leave out alone when it answers 0.
    char out[32] = "untouched";
    test_put_key("TSTFMT", "AB####");
    EXPECT_EQ(seqkey_incr_fmt("AB0099", "TSTFMT", out, 6), -1);
    EXPECT_STREQ(out, "AB0100");
    // "AB" is padded to "AB    ", and positions 3 to 6 are blanks, so nothing changes and out
    // still shows the earlier "AB0100".
    EXPECT_EQ(seqkey_incr_fmt("AB", "TSTFMT", out, 6), 0);  // only blanks to count
    EXPECT_STREQ(out, "AB0100");
    EXPECT_EQ(seqkey_incr_fmt("AB0099", "TSTNOFMT", out, 6), 0);
    EXPECT_EQ(shown.count("system_key_missing"), 1);
    EXPECT_EQ(seqkey_incr_fmt("AB0099", "TSTFMT", out, 5), 0);
    EXPECT_EQ(shown.count("format_too_long"), 1);
}

TEST_F(SequenceKeys, OwnHandleForms) {
    char buffer[32];
    test_put_key("TSTFMT", "X#####");
    test_put_key("TSTSEQ", "X00041");
    EXPECT_EQ(seqkey_next_fmt_tx("TSTSEQ", "TSTFMT", buffer, 6), -1);
    EXPECT_STREQ(buffer, "X00042");
    EXPECT_EQ(test_key_value("TSTSEQ"), "X00042");

    {
        test_popups shown("ENTER\n");
        EXPECT_EQ(seqkey_next_fmt_tx("TSTNOSUCH", "TSTFMT", buffer, 6), 0);
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(shown.count("seq_key_not_found"), 1);
    }

    // The plain counter of the first width characters, no terminator added.
    test_put_key("TSTSEQ", "0000000099");
    char out[12];
    // The filler makes each written byte visible: after a take at width 10 the eleventh character
    // must still be '#'.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(seqkey_next_value("TSTSEQ", out, 10), 1);
    // Built with a length, because out has no terminator to stop at.
    EXPECT_EQ(std::string(out, 11), "0000000100#");
    EXPECT_EQ(test_key_value("TSTSEQ"), "0000000100");
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(seqkey_next_value("TSTNOSUCH", out, 10), 0);
    // A failed take fills the width with NUL, so the filler is gone as well.
    EXPECT_EQ(out[0], '\0');
    // Successful and refused takes alike must have closed the transaction they began.
    EXPECT_EQ(dbi_intrans(), 0);
}

// NLGROUPNO runs from 7 to 11 through the test, and a ledger that does not post must not use up a
// number. The order of the calls therefore fixes the expected texts.
TEST_F(SequenceKeys, NominalGroupNumbers) {
    test_put_key("NLGROUPNO", "0000000007");
    test_put_key("NL_INSTAL", "NO");
    EXPECT_STREQ(nl_group_next("pl"), "UNDEFGROUP");
    EXPECT_EQ(test_key_value("NLGROUPNO"), "0000000007");
    // NL_INSTAL is still "NO" here; a blank ledger never asks for it, while "xx" on the next line
    // does.
    EXPECT_STREQ(nl_group_next(""), "0000000008");  // a blank ledger always posts
    EXPECT_STREQ(nl_group_next("xx"), "UNDEFGROUP");

    test_put_key("NL_INSTAL", "YES");
    test_put_key("SLNLPOST", "YES");
    test_put_key("PLNLPOST", "NO");
    EXPECT_STREQ(nl_group_next("sl"), "0000000009");
    EXPECT_STREQ(nl_group_next("pl"), "UNDEFGROUP");
    EXPECT_STREQ(nl_group_next("cb"), "UNDEFGROUP");  // CBNLPOST missing
    EXPECT_STREQ(nl_group_next("st"), "0000000010");  // any other ledger posts
    EXPECT_EQ(test_key_value("NLGROUPNO"), "0000000010");

    // Through the deferred-update numbering when that project is installed.
    const std::string projects = (company->root() / "t1" / "projects").string();
    std::ofstream(projects) << "DA0651\n";
    // Called after each change of the projects file, so that the next nl_group_next does not go by
    // an answer kept from before.
    forget_process_kept();
    EXPECT_STREQ(nl_group_next("sl"), "0000000011");
    std::filesystem::remove(projects);
    forget_process_kept();
    EXPECT_EQ(test_key_value("NLGROUPNO"), "0000000011");
    // TearDown clears just the two TST keys, so the keys put by this test are dealt with here,
    // with NL_INSTAL left at "YES".
    test_put_key("NLGROUPNO", nullptr);
    test_put_key("SLNLPOST", nullptr);
    test_put_key("PLNLPOST", nullptr);
    test_put_key("NL_INSTAL", "YES");
}

// A row held by another process: a run without a user gives up after its
// tries, takes nothing and says so in the run log.
TEST_F(SequenceKeys, RowHeldByAnotherProcess) {
    test_put_key("TSTFMT", "######");
    test_put_key("TSTSEQ", "000005");
    const std::string log = runlog_path();
    // The log may already hold text from earlier tests; from this size on, only what the test adds
    // is searched.
    const size_t before = std::filesystem::exists(log) ? std::filesystem::file_size(log) : 0;
    int taken = -1;
    ASSERT_TRUE(test_with_row_locked(nullptr, "sysdir.m", "TSTSEQ", [&] {
        // Without a user the waits end by themselves; otherwise the takes could go on waiting for
        // a row that is held throughout this body.
        const without_clerk nobody;
        char buffer[32] = "previous";
        // Set to 0 inside the body, so -1 would mean that it never ran. Each of the four takers
        // adds 1 when it answers 0 and gives an empty number, hence the 4 expected below.
        taken = 0;
        taken += seqkey_next("TSTSEQ", buffer, 6) == 0 && buffer[0] == '\0';
        taken += seqkey_next_fmt("TSTSEQ", "TSTFMT", buffer, 6) == 0 && buffer[0] == '\0';
        taken += seqkey_next_fmt_tx("TSTSEQ", "TSTFMT", buffer, 6) == 0 && buffer[0] == '\0';
        char out[7] = "xxxxxx";
        taken += seqkey_next_value("TSTSEQ", out, 6) == 0 && out[0] == '\0';
    }));
    EXPECT_EQ(taken, 4);
    EXPECT_EQ(test_key_value("TSTSEQ"), "000005");
    std::ifstream in(log);
    std::stringstream all;
    all << in.rdbuf();
    const std::string added = all.str().substr(before);
    EXPECT_NE(added.find("TSTSEQ"), std::string::npos) << added;
}

// Two processes take numbers from one key at the same time: under the row
// lock no number is given twice and none is lost. A take that gives up on
// a busy row answers 0 and the taker asks again.
TEST_F(SequenceKeys, TwoProcessesNeverShareANumber) {
    using taker = int (*)(char*);
    struct {
        const char* name;
        taker take;
    } routines[] = {
        {"seqkey_next", [](char* b) { return seqkey_next("TSTSEQ", b, 6); }},
        {"seqkey_next_fmt", [](char* b) { return seqkey_next_fmt("TSTSEQ", "TSTFMT", b, 6); }},
        {"seqkey_next_fmt_tx", [](char* b) { return seqkey_next_fmt_tx("TSTSEQ", "TSTFMT", b, 6); }},
        {"seqkey_next_value",
         [](char* b) {
             const int r = seqkey_next_value("TSTSEQ", b, 6);
             // seqkey_next_value adds no terminator, and the buffer is written out as a C string
             // afterwards.
             b[6] = '\0';
             return r;
         }},
    };
    constexpr int kEach = 40;
    for (const auto& r : routines) {
        test_put_key("TSTFMT", "######");
        test_put_key("TSTSEQ", "000000");
        // One file for each routine and process, so that the children never write to the same
        // stream and the parent can read both lists afterwards.
        const std::string out_base = company->root().string() + "/numbers-" + r.name;
        pid_t pids[2];
        for (int p = 0; p < 2; ++p) {
            pids[p] = fork();
            if (pids[p] == 0) {
                // The child drops the handles that came over with fork and works on ones it opens
                // itself, so that the two really compete for the lock.
                dbi_close(-1, 0);
                std::ofstream out(out_base + std::to_string(p));
                int got = 0;
                // The limit on tries ends a child that cannot get its 40 numbers; it then exits
                // with 1 instead of keeping the parent waiting.
                for (int tries = 0; got < kEach && tries < 100000; ++tries) {
                    char buffer[32] = {};
                    if (r.take(buffer) != 0) {
                        out << buffer << "\n";
                        ++got;
                    }
                }
                // _exit runs no destructors, so numbers still buffered in the stream would be lost
                // without this close.
                out.close();
                _exit(got == kEach ? 0 : 1);
            }
        }
        for (pid_t pid : pids) {
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << r.name;
        }
        std::set<int> numbers;
        int lines = 0;
        for (int p = 0; p < 2; ++p) {
            std::ifstream in(out_base + std::to_string(p));
            std::string line;
            while (std::getline(in, line)) {
                ++lines;
                numbers.insert(std::stoi(line));
            }
        }
        // lines counts every number written and the set only distinct ones, so a number given
        // twice makes the set smaller. With 80 distinct numbers, a lowest of 1 and a highest of 80
        // leave no room for a gap.
        EXPECT_EQ(lines, 2 * kEach) << r.name;
        EXPECT_EQ(numbers.size(), static_cast<size_t>(2 * kEach)) << r.name << ": a number was given twice";
        EXPECT_EQ(*numbers.begin(), 1) << r.name;
        EXPECT_EQ(*numbers.rbegin(), 2 * kEach) << r.name;
        char last[8];
        std::snprintf(last, sizeof last, "%06d", 2 * kEach);
        // The key must end on the last number taken, "000080", which shows that no rewrite was
        // lost or overwritten by an older value.
        EXPECT_EQ(test_key_value("TSTSEQ"), last) << r.name;
    }
}

}  // namespace
