/*
 * Writes lines to the run log from the test process and from forked children, then reads the file
 * back and compares its text. The stamp, the user and the program name in the expected lines are
 * not set here: the tests rely on the fixture for them.
 */
#include "platform/print/runlog.h"

#include <sys/wait.h>

#include <sstream>

#include "platform/print/print_fixture.h"

namespace {

using RunLog = PrintFixture;

TEST_F(RunLog, PrintlogWritesDateTimeUserAndProgram) {
    printlog("Order ORD1 not spooled");
    // A text with a line break becomes two entries, each with the full prefix.
    printlog("two\nlines");
    // With an empty program name the column shows "-", padded so that the text still starts in the
    // same place.
    setprog("");
    printlog("no program");
    EXPECT_EQ(read(log_file()),
              "05/01/26 10:30:00 tester   vstr_test    Order ORD1 not spooled\n"
              "05/01/26 10:30:00 tester   vstr_test    two\n"
              "05/01/26 10:30:00 tester   vstr_test    lines\n"
              "05/01/26 10:30:00 tester   -            no program\n");
}

TEST_F(RunLog, WithoutACompanyTheLogLiesAtTheRoot) {
    unsetenv("VESTRA_COMPANY");
    printlog("early");
    EXPECT_NE(read(root_ + "/companies/log/system.log").find("early"), std::string::npos);
}

TEST_F(RunLog, RuntimeLinesLandInTheRunLog) {
    runlog_write("from the runtime");
    EXPECT_NE(read(log_file()).find("vstr_test    from the runtime"), std::string::npos);
}

TEST_F(RunLog, LinesOfProgramsRunningAtOnceNeverMix) {
    const int kids = 4, each = 200;
    for (int k = 0; k < kids; ++k) {
        if (fork() == 0) {
            const std::string text(100, static_cast<char>('a' + k));
            for (int i = 0; i < each; ++i) printlog(text);
            // _exit keeps the child from running on into the rest of the test or flushing stdio
            // buffers it inherited.
            _exit(0);
        }
    }
    for (int k = 0; k < kids; ++k) wait(nullptr);
    std::istringstream in(read(log_file()));
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        // Each child writes one letter 100 times, so a line torn by another process shows a second
        // letter in its tail.
        const std::string tail = line.substr(line.size() - 100);
        EXPECT_EQ(tail, std::string(100, tail[0])) << line;
    }
    // 4 children with 200 lines each make 800; a smaller count means that a write was lost.
    EXPECT_EQ(lines, kids * each);
}

}  // namespace
