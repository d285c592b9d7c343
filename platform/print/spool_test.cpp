/*
 * Tests the spool functions directly, then runs the vestra-spool command as a separate process and
 * checks its messages, page output and exit status. The command sees the test's settings through
 * the environment it inherits and the files under root_, but not through globals such as _wdname.
 * Tests that change _wdname must therefore put it back themselves, and those of the command steer
 * it with setenv and folders.
 */
#include "platform/print/spool.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/print/print_fixture.h"
#include "platform/base/build_paths.h"

namespace {

using Spool = PrintFixture;

TEST_F(Spool, PlainNames) {
    for (const char* good : {"acme", "a-b_c", "x.y", "A1"}) EXPECT_TRUE(spool_plain_name(good, 10)) << good;
    // "toolongname" has 11 characters, one more than the limit of 10.
    for (const char* bad : {"", ".", "..", "a/b", "../x", "a b", "x.y.z", "toolongname"})
        EXPECT_FALSE(spool_plain_name(bad, 10)) << bad;
}

TEST_F(Spool, TheCompanyComesFromTheRuntimeThenTheEnvironment) {
    EXPECT_EQ(spool_company(), "acme");
    std::snprintf(_wdname, sizeof _wdname, "beta");
    EXPECT_EQ(spool_company(), "beta");
    EXPECT_EQ(::spool_dir(), root_ + "/companies/beta/spool");
    // The company from the environment does not step in here: a _wdname that is set but not a
    // plain name means no company at all.
    std::snprintf(_wdname, sizeof _wdname, "../x");
    EXPECT_EQ(spool_company(), "");
    EXPECT_EQ(::spool_dir(), "");
    // _wdname is a global of the test process, so it is blanked for the tests that follow.
    _wdname[0] = '\0';
}

TEST_F(Spool, AJobOfADeadProcessIsUnfinished) {
    const std::string dir = ::spool_dir();
    spool_info info;
    std::FILE* f = spool_create(dir, "vstr_x", info);
    ASSERT_NE(f, nullptr);
    // The stream belongs to the caller once spool_create has returned it.
    std::fclose(f);
    EXPECT_EQ(info.file, ([&] {
                  char n[40];
                  std::snprintf(n, sizeof n, "%06ld-vstr_x.txt", info.job);
                  return std::string(n);
              })());
    info.pid = 0;
    const pid_t kid = fork();
    if (kid == 0) _exit(0);
    // The child must be waited for: until then its process entry remains and kill would still find
    // it.
    waitpid(kid, nullptr, 0);
    // The state is still "open" from spool_create, so "unfinished" below can only come from the
    // check of the process.
    info.pid = kid;  // gone now
    info.title = "line one\nline two";
    ASSERT_TRUE(spool_write_info(dir, info));
    spool_info back;
    ASSERT_TRUE(spool_find(dir, info.job, back));
    EXPECT_EQ(back.state, "unfinished");
    EXPECT_EQ(back.title, "line one line two");
    EXPECT_EQ(back.created, "05/01/26 10:30:00");
    spool_info odd;
    // The slashes and dots make this no plain name, so the file is named with "job" and stays
    // inside dir.
    f = spool_create(dir, "../../etc/passwd", odd);
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_NE(odd.file.find("-job.txt"), std::string::npos);
}

// Joins the error output to the standard output, so a message is found on whichever stream it
// came; the exit status is dropped.
std::string run(const std::string& args) {
    std::string out;
    FILE* p = popen((std::string(VESTRA_SPOOL_BIN) + " " + args + " 2>&1").c_str(), "r");
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p)) out += buf;
    if (p) pclose(p);
    return out;
}

// The command's output and exit status, run in the folder dir ("" for the
// test's own).
struct command_result {
    std::string out;
    int status;
};
command_result run_in(const std::string& dir, const std::string& args) {
    std::string line = std::string(VESTRA_SPOOL_BIN) + " " + args + " 2>&1";
    // The cd happens in the shell that popen starts, so the test's own current folder does not
    // move.
    if (!dir.empty()) line = "cd '" + dir + "' && " + line;
    command_result r{"", -1};
    FILE* p = popen(line.c_str(), "r");
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p)) r.out += buf;
    if (p) {
        // pclose returns a wait status that has to be decoded; -1 stands for a command that did
        // not exit normally or could not be started.
        const int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    return r;
}

TEST_F(Spool, ACompanyThatIsNotUnderTheRootIsAnErrorNamingTheRoot) {
    const std::string root = root_ + "/companies";
    // The folder of acme does not exist yet, which the command must report instead of an empty
    // spool.
    command_result r = run_in("", "list");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("There is no company acme under " + root), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("No spool jobs"), std::string::npos) << r.out;
    r = run_in("", "show 1");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("under " + root), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(root + "/acme")) << "the command made the company's folder";

    // Once the company is there, an empty spool is said as such; a root
    // given relative to the current folder is taken from it.
    std::filesystem::create_directories(root + "/acme");
    r = run_in("", "list");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("No spool jobs for company acme"), std::string::npos) << r.out;
    // With a relative root the folder of the call decides: from root_ it leads to the companies
    // made above, from root_/home to a place that is not there. The message must name the full
    // path that was tried.
    setenv("VESTRA_ROOT", "companies", 1);
    r = run_in(root_, "list");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("No spool jobs for company acme"), std::string::npos) << r.out;
    r = run_in(root_ + "/home", "list");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("under " + root_ + "/home/companies"), std::string::npos) << r.out;
}

TEST_F(Spool, TheSpoolCommandListsAndShowsJobs) {
    std::filesystem::create_directories(root_ + "/companies/acme");
    EXPECT_NE(run("list").find("No spool jobs for company acme"), std::string::npos);
    // The form holds two lines a page, so the third printfld returns -1 with nothing printed.
    // After printpg the same value is printed again, which puts "three" alone on page 2.
    forms("form f page 2\nsection s\n|{x    }\n");
    const int h = spoolopn(2, "Picking lists");
    useprint("f");
    for (const char* x : {"one", "two", "three"}) {
        if (printfld("s", "x", x) == -1) {
            printpg();
            printfld("s", "x", x);
        }
    }
    spoolcl();
    // No argument at all means the same as "list".
    const std::string listing = run("");
    EXPECT_NE(listing.find("closed"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Picking lists"), std::string::npos) << listing;
    char number[16];
    // The handle that spoolopn returned is also the job number the command takes.
    std::snprintf(number, sizeof number, "%d", h);
    EXPECT_EQ(run(std::string("show ") + number), "one\ntwo\n-------- page 2 --------\nthree\n");
    EXPECT_EQ(run(std::string("show ") + number + " 2"), "three\n");
    EXPECT_NE(run(std::string("show ") + number + " 3").find("has 2 pages"), std::string::npos);
    EXPECT_NE(run("show 999999").find("No spool job 999999"), std::string::npos);
    // A job whose text does not end its last line still shows as whole
    // lines: the page mark and the prompt after it start lines of their own.
    {
        std::string file = run("path " + std::string(number));
        // The command ends the path with a new line, which must go before the text can serve as a
        // file name.
        file.erase(file.find_last_not_of('\n') + 1);
        // The form feed opens a third page, whose text has no new line at its end.
        std::ofstream(file, std::ios::app) << "\fno end";
    }
    EXPECT_EQ(run(std::string("show ") + number),
              "one\ntwo\n-------- page 2 --------\nthree\n-------- page 3 --------\nno end\n");
    EXPECT_EQ(run(std::string("show ") + number + " 3"), "no end\n");
    EXPECT_NE(run("path " + std::string(number)).find(spool_dir()), std::string::npos);
    EXPECT_NE(run("frobnicate").find("usage: vestra-spool"), std::string::npos);
    unsetenv("VESTRA_COMPANY");
    EXPECT_NE(run("list").find("Set VESTRA_COMPANY"), std::string::npos);
}

}  // namespace
