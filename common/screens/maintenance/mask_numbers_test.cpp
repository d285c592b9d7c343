// Numbering by format mask: the next number of a counter under its mask,
// numbers already on file passed over, an exhausted series, and two
// processes taking numbers of one series at once.
#include "common/screens/maintenance/mask_numbers.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/catalogue/system_keys.h"
#include "records/services/services_test_support.h"

namespace {

// Gives each test a company m1 of its own, whose system keys and tables the test then fills.
class MaskNumbers : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("m1");
    }
};

TEST_F(MaskNumbers, NextNumberUnderTheMask) {
    // A carry runs leftwards through the counted positions: in AZ99 both nines turn to 0, Z turns
    // to A and carries, and A becomes B, giving BA00. Lower case letters stay lower case. A mask
    // longer than the number counts only the positions the number has, so "####" over "9" has one
    // digit to turn.
    const struct {
        const char* mask;     // null: no mask key (the default "######")
        const char* letters;  // null: no letters key
        const char* last;
        const char* next;
    } cases[] = {
        {nullptr, nullptr, "000099", "000100"},
        {"######", nullptr, "999999", "000000"},  // the series wraps
        {"@@##", nullptr, "AZ99", "BA00"},
        {"@@##", nullptr, "az99", "ba00"},
        {"PO####", nullptr, "PO0009", "PO0010"},  // P and O are not counted
        {"####", nullptr, "9", "0"},              // the carry out of the number is lost
        {"XX99", "X9", "AZ99", "BA00"},           // letters of the site's own
        {"   ", nullptr, "000007", "000008"},     // a blank mask is no mask
    };
    int n = 0;
    for (const auto& c : cases) {
        // A counter name for each case, TSTLAST1 onwards, keeps the stored results apart.
        const std::string counter = "TSTLAST" + std::to_string(++n);
        set_key("m1", counter.c_str(), c.last);
        // Mask and letters keys share their names across the cases, so both are set on every
        // round, null included; otherwise a mask from an earlier case would still apply.
        set_key("m1", "TSTFMT", c.mask);
        set_key("m1", "TSTCHR", c.letters);
        const child_run run = in_process([&] {
            open_company("m1");
            char number[32] = {};
            note("taken", mask_next_number(counter.c_str(), "TSTFMT", "TSTCHR", number, MASK_NO_TABLE));
            note("number", number);
            // Read back from the key, to show that the number handed out and the counter agree.
            note("stored", syskey_value(counter.c_str()));
        });
        ASSERT_EQ(run.status, 0) << run.out << run.transcript;
        EXPECT_EQ(child_value(run.out, "taken"), "1") << c.last;
        EXPECT_EQ(child_value(run.out, "number"), c.next) << c.last;
        EXPECT_EQ(child_value(run.out, "stored"), c.next) << c.last;
    }
}

TEST_F(MaskNumbers, RequisitionsOnFileArePassedOver) {
    // Project DA0651 turns on the shared switch, which makes the function open poreq.m by itself.
    set_projects("m1", {"DA0651"});
    set_key("m1", "POLASTREQ", "000010");
    // poreq.m rows: status, requisitioner, then the number under key 1.
    std::string row(595, '\0');
    // The number fills ten bytes from offset 9, padded with blanks, and the eleventh byte is the
    // terminator.
    std::snprintf(row.data() + 9, 11, "%-10.10s", "000011");
    put_rows("m1", "po/poreq.m", {row});
    const child_run run = in_process([] {
        open_company("m1");
        char number[32] = {};
        // The 0 is not used as a handle: under the shared switch any choice but the two constants
        // is replaced by poreq.m. No POREQFMT is set, so "######" counts 000010 to 000011, finds
        // that on file and goes on to 000012.
        note("taken", mask_next_number("POLASTREQ", "POREQFMT", nullptr, number, 0));
        note("number", number);
        note("stored", syskey_value("POLASTREQ"));
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "taken"), "1");
    EXPECT_EQ(child_value(run.out, "number"), "000012");
    EXPECT_EQ(child_value(run.out, "stored"), "000012");
}

TEST_F(MaskNumbers, AnExhaustedSeriesKeepsItsCounter) {
    set_projects("m1", {"DA0651"});
    set_key("m1", "POLASTREQ", "8");
    set_key("m1", "POREQFMT", "#");
    std::vector<std::string> rows;
    for (char d = '0'; d <= '9'; ++d) {
        // Leaves 8 out of the table, so the counter's own value is free there and still not handed
        // out: the step stops on coming back to its start without looking it up.
        if (d == '8') continue;
        std::string row(595, '\0');
        // One digit and nine blanks, the same ten-byte layout as a longer number.
        std::snprintf(row.data() + 9, 11, "%-10c", d);
        rows.push_back(row);
    }
    put_rows("m1", "po/poreq.m", rows);
    const child_run run = in_process(
        [] {
            open_company("m1");
            // A known text shows that the buffer is left alone when no number is taken.
            char number[32] = "untouched";
            note("taken", mask_next_number("POLASTREQ", "POREQFMT", nullptr, number, 0));
            note("number", number);
            note("stored", syskey_value("POLASTREQ"));
            // No key of this name exists, so the call ends before any counting and without a
            // popup. The one ENTER given as input answers the popup of the exhausted series.
            note("missing", mask_next_number("POLASTNONE", nullptr, nullptr, number, MASK_NO_TABLE));
        },
        "ENTER\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "taken"), "0");
    EXPECT_EQ(child_value(run.out, "number"), "untouched");
    EXPECT_EQ(child_value(run.out, "stored"), "8");
    EXPECT_EQ(child_value(run.out, "missing"), "0");
    // One message, for the exhausted series; the missing counter is silent.
    EXPECT_EQ(count_lines(run.transcript, "POPUP"), 1) << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP no_more_numbers (\"POLASTREQ\")"), std::string::npos) << run.transcript;
}

// No table is checked here, so only the lock on the counter row keeps the two series of numbers
// apart.
TEST_F(MaskNumbers, TwoProcessesNeverTakeOneNumber) {
    set_key("m1", "TSTLAST", "000000");
    constexpr int kEach = 25;
    const std::string dir = root_.string();
    // The database is closed before the fork so that the children do not share its open files, and
    // the output buffers are flushed so that buffered text is not copied into them.
    dbi_shutdown();
    std::fflush(nullptr);
    pid_t pids[2];
    for (int p = 0; p < 2; ++p) {
        pids[p] = fork();
        if (pids[p] == 0) {
            open_company("m1");
            std::ofstream out(dir + "/taken" + std::to_string(p));
            int got = 0;
            // At most 250 tries for 25 numbers, so a child that keeps failing ends with status 1
            // instead of looping forever.
            for (int tries = 0; got < kEach && tries < 10 * kEach; ++tries) {
                char number[32] = {};
                if (mask_next_number("TSTLAST", nullptr, nullptr, number, MASK_NO_TABLE) == 1) {
                    out << number << "\n";
                    ++got;
                }
            }
            // _exit runs no destructors, so the stream must be closed here or its buffered numbers
            // would be lost.
            out.close();
            _exit(got == kEach ? 0 : 1);
        }
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The set drops duplicates while lines counts every number written; both reach 50 only if no
    // number was taken twice.
    std::set<std::string> numbers;
    int lines = 0;
    for (int p = 0; p < 2; ++p) {
        std::ifstream in(dir + "/taken" + std::to_string(p));
        for (std::string line; std::getline(in, line); ++lines) numbers.insert(line);
    }
    EXPECT_EQ(lines, 2 * kEach);
    EXPECT_EQ(numbers.size(), static_cast<size_t>(2 * kEach));
    // Fifty different numbers counted up from 000000 with 000050 as the highest leave no gap. Text
    // order equals number order because all have six digits.
    EXPECT_EQ(*numbers.rbegin(), "000050");
    const child_run run = in_process([] {
        open_company("m1");
        note("stored", syskey_value("TSTLAST"));
    });
    EXPECT_EQ(child_value(run.out, "stored"), "000050");
}

TEST_F(MaskNumbers, ACounterHeldTooLongTakesNoNumberInARunWithoutAUser) {
    set_key("m1", "TSTLAST", "000007");
    // The holder reports on ready that it has the row, and waits on done until it may let go.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    dbi_shutdown();
    std::fflush(nullptr);
    const pid_t holder = fork();
    if (holder == 0) {
        open_company("m1");
        const int h = dbi_open("sysdir.m", 1, 0, 1);
        char key[16] = "TSTLAST";
        // Sends y only when the row was found; an n would mean there is nothing to hold and the
        // test would prove nothing.
        const char c = dbi_read(h, DBI_EQUAL, key, 1, 1, nullptr, 0) >= 0 ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        char w;
        (void)!read(done[0], &w, 1);
        // The holder reaches this exit only after the read above returns, so the row stays held
        // for the whole attempt of the other process.
        _exit(0);
    }
    char c = 0;
    // Blocks until the holder has answered, since a run started earlier could take the number
    // before the row is held.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    // This run waits out the full time limit, which makes the test take about a minute.
    const child_run run = in_process([] {
        open_company("m1");
        char number[32] = "untouched";
        note("taken", mask_next_number("TSTLAST", nullptr, nullptr, number, MASK_NO_TABLE));
        note("number", number);
    });
    (void)!write(done[1], "x", 1);
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_EQ(child_value(run.out, "taken"), "0") << run.out;
    EXPECT_EQ(child_value(run.out, "number"), "untouched");
    // The run log names the key; no series is taken for exhausted.
    EXPECT_NE(run.out.find("TSTLAST"), std::string::npos) << run.out;
    EXPECT_EQ(run.transcript.find("no_more_numbers"), std::string::npos) << run.transcript;
    // Read only after the holder has ended, so the lock cannot disturb the check that the counter
    // was not advanced.
    const child_run after = in_process([] {
        open_company("m1");
        note("stored", syskey_value("TSTLAST"));
    });
    EXPECT_EQ(child_value(after.out, "stored"), "000007");
}

}  // namespace
