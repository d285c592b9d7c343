/*
 * Tests how t_link finds a program, hands over its arguments and reports its end, using the small
 * helper at ARGV_DUMP that writes down what it was given. The last tests start qmx by its bare
 * name, as a caller would, and look for its job in the spool. t_link waits for the program, so
 * files and spool jobs are complete when it returns and can be read at once.
 */
#include "platform/report/link.h"

#include <filesystem>
#include <vector>

#include "platform/print/print_fixture.h"
#include "platform/print/spool.h"
#include "platform/base/build_paths.h"

namespace {

using Link = PrintFixture;

TEST_F(Link, ArgumentsPassUnchangedNeverThroughAShell) {
    const std::string out = root_ + "/args";
    // A shell would alter nearly all of these: it would split at blanks, expand $HOME and *, run
    // `uname` or drop the empty word.
    const std::vector<std::string> args = {
        "two words", "it's", "say \"hi\"", "$HOME", "*", "a;b|c&d", "", " lead and trail ", "back\\slash", "line\nbreak",
        "`uname`"};
    std::vector<std::string> argv = {ARGV_DUMP, out};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_EQ(t_link(argv), 0);
    std::string expected;
    // The length in front shows empty arguments and inner line breaks plainly: "two words" is
    // expected as "9:two words" and "" as "0:".
    for (const std::string& a : args) expected += std::to_string(a.size()) + ":" + a + "\n";
    EXPECT_EQ(read(out), expected);
}

TEST_F(Link, TheStatusOfTheProgramComesBack) {
    // "-" only fills the place of the output file; the helper acts on --exit and --signal before
    // it opens one.
    EXPECT_EQ(t_link({ARGV_DUMP, "-", "--exit", "7"}), 7);
    EXPECT_EQ(t_link({ARGV_DUMP, "-", "--signal"}), 128 + 15);
    EXPECT_EQ(t_link({"/no/such/program"}), -1);
    EXPECT_EQ(t_link({"no-such-program-anywhere"}), -1);
    EXPECT_EQ(t_link({}), -1);
    // The explicit length of 10 keeps the NUL and what follows it in the string; without it the
    // text would end after "nul".
    EXPECT_EQ(t_link({ARGV_DUMP, std::string("nul\0inside", 10)}), -1);
}

// A bare name is the system's own program: found in the programs' own
// folder, never on PATH (nor its empty step, the current folder) nor in a
// folder the environment names, where a clerk could put a program of his.
TEST_F(Link, ABareNameIsNeverLookedForOnPath) {
    namespace fs = std::filesystem;
    const fs::path own = fs::path(root_) / "own";
    fs::create_directories(own);
    // Both links lead to a program that runs, so a search in this folder would succeed and be
    // noticed.
    fs::create_symlink(ARGV_DUMP, own / "vestra-probe");
    fs::create_symlink(ARGV_DUMP, own / "qmx");
    const std::string path = getenv("PATH") ? getenv("PATH") : "";
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process. It is moved here so that an empty step in
    // PATH would reach the links, and is put back after the loop.
    fs::current_path(own);
    for (const std::string& p : {own.string(), std::string(":") + path, own.string() + ":" + path}) {
        setenv("PATH", p.c_str(), 1);
        setenv("VESTRA_BIN", own.c_str(), 1);
        EXPECT_EQ(t_link_resolve("vestra-probe"), "") << p;
        EXPECT_EQ(t_link({"vestra-probe", "-"}), -1) << p;
        // qmx does exist among the system's programs, so the test is that the link here is not
        // chosen, not that nothing is found.
        EXPECT_NE(t_link_resolve("qmx"), (own / "qmx").string()) << p;
    }
    fs::current_path(before);
    setenv("PATH", path.c_str(), 1);
    unsetenv("VESTRA_BIN");
    EXPECT_EQ(t_link({"true"}), -1);  // a system program only by its path
    EXPECT_EQ(t_link({"/bin/true"}), 0);
    // The programs' own folder: where the build put them.
    const std::string dump = fs::path(ARGV_DUMP).filename().string();
    EXPECT_EQ(t_link_resolve(dump), fs::path(ARGV_DUMP).string());
}

// The report runtime started as the interface's error report starts it.
TEST_F(Link, TheReportRuntimeListsItsReportInTheSpool) {
    // The copy goes into the test's own home, so the file under real_home_ is only read.
    std::filesystem::copy_file(real_home_ + "/data/print/report.prt", home_ + "/data/print/report.prt");
    const std::vector<std::string> words = {
        "report_type=E", "start_tran_range=T0001", "end_tran_range=T0099", "start_date_range=31/12/1899",
        "end_date_range=31/12/2199", "background=N"};
    // The definition named after -i does not exist, yet the run ends with 0: qmx notes that in the
    // listing and still prints the parameters.
    std::vector<std::string> argv = {"qmx", "-n", "-x", "-i", "/master/rw/rwieencm", "-m", "ie",
                                     "-a", "ie_error_report", "ie_error_report"};
    argv.insert(argv.end(), words.begin(), words.end());
    ASSERT_EQ(t_link(argv, 0), 0);
    const std::vector<spool_info> jobs = spool_list(spool_dir());
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].program, "qmx");
    EXPECT_EQ(jobs[0].title, "Report ie_error_report");
    EXPECT_EQ(jobs[0].state, "closed");
    const std::string text = read(spool_dir() + "/" + jobs[0].file);
    EXPECT_EQ(text.rfind("Report ie_error_report", 0), 0u) << text;
    EXPECT_NE(text.find("ie       ie_error_report        05/01/26   10:30:00   page 1"), std::string::npos) << text;
    EXPECT_NE(text.find("start_date_range          31/12/1899\n"), std::string::npos) << text;
    EXPECT_NE(text.find("report definition /master/rw/rwieencm not found"), std::string::npos) << text;
    // The count is that of the name=value words, six here; options and the report name are not in
    // it.
    EXPECT_NE(text.find("       6 parameters, listed for tester"), std::string::npos) << text;
}

TEST_F(Link, TheReportRuntimeRefusesABadCommandLine) {
    // The four lines fail in turn on a word without '=', an option lacking its value, an unknown
    // option and an empty parameter name. qmx checks all this before it opens a job, so the spool
    // stays empty.
    EXPECT_EQ(t_link({"qmx", "-n", "rep", "not a parameter"}), 2);
    EXPECT_EQ(t_link({"qmx", "-i"}), 2);
    EXPECT_EQ(t_link({"qmx", "-q", "rep"}), 2);
    EXPECT_EQ(t_link({"qmx", "rep", "=value"}), 2);
    EXPECT_TRUE(spool_list(spool_dir()).empty());
    // Only the name is checked, so an empty value is accepted.
    EXPECT_EQ(t_link({"qmx", "rep", "empty="}), 0);
}

}  // namespace
