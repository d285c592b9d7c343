#include "platform/base/process.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

int order_seen = 0;
int first_ran = 0, second_ran = 0;
void first_handler() { first_ran = ++order_seen; }
void second_handler() { second_ran = ++order_seen; }

TEST(Process, FinishHandlersRunOnceInReverseOrder) {
    onfinish(1, first_handler);
    onfinish(1, second_handler);
    run_finish_handlers();
    EXPECT_EQ(second_ran, 1);
    EXPECT_EQ(first_ran, 2);
    run_finish_handlers();
    EXPECT_EQ(order_seen, 2);
}

void say_goodbye() { std::fputs("handler ran\n", stderr); }

TEST(ProcessDeathTest, AborterrEndsWithNonZeroStatusAndTheText) {
    EXPECT_EXIT(
        {
            onfinish(1, say_goodbye);
            aborterr("Cannot open stock.m");
        },
        ::testing::ExitedWithCode(1), "handler ran\nCannot open stock.m");
    EXPECT_EXIT(finish(0), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(finish(3), ::testing::ExitedWithCode(3), "");
}

TEST(Process, TempFoldersGoWithTheProcessThatMadeThem) {
    namespace fs = std::filesystem;
    // A process that made one and ends through finish leaves nothing; a
    // forked child that ends does not take its parent's.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t maker = fork();
    if (maker == 0) {
        const std::string mine = temp_folder_make("vestra-tf");
        std::ofstream(mine + "/a") << "x";
        if (fork() == 0) std::exit(0);  // runs the exit handlers of the child only
        wait(nullptr);
        const bool kept = fs::exists(mine + "/a");
        (void)!write(fds[1], kept ? mine.c_str() : "gone", kept ? mine.size() : 4);
        close(fds[1]);
        finish(0);
    }
    close(fds[1]);
    char path[512] = {};
    (void)!read(fds[0], path, sizeof path - 1);
    close(fds[0]);
    int status = 0;
    waitpid(maker, &status, 0);
    ASSERT_STRNE(path, "gone") << "the child took its parent's folder";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(path)) << path;

    const std::string now = temp_folder_make("vestra-tf");
    ASSERT_TRUE(fs::is_directory(now));
    temp_folder_remove(now);
    EXPECT_FALSE(fs::exists(now));
}

TEST(Process, UniquenoIsUniqueAcrossProcesses) {
    auto root = std::filesystem::temp_directory_path() / ("vestra-uq-" + std::to_string(getpid()));
    setenv("VESTRA_ROOT", root.c_str(), 1);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int kids = 4, each = 50;
    for (int k = 0; k < kids; ++k) {
        if (fork() == 0) {
            close(fds[0]);
            for (int i = 0; i < each; ++i) {
                long v = uniqueno();
                if (write(fds[1], &v, sizeof v) != sizeof v) _exit(1);
            }
            _exit(0);
        }
    }
    close(fds[1]);
    std::set<long> seen;
    long v;
    int count = 0;
    while (read(fds[0], &v, sizeof v) == sizeof v) {
        seen.insert(v);
        ++count;
        EXPECT_GT(v, 0);
        EXPECT_LE(v, 999999);
    }
    while (wait(nullptr) > 0) {
    }
    EXPECT_EQ(count, kids * each);
    EXPECT_EQ(seen.size(), static_cast<size_t>(kids * each));
    long s1 = seqno(), s2 = seqno();
    EXPECT_GT(s1, 0);
    EXPECT_EQ(s2, s1 + 1);
    std::filesystem::remove_all(root);
    unsetenv("VESTRA_ROOT");
}

// A relative root is taken from the folder the program is in when it first
// asks, and stays there when the program changes folder.
TEST(Process, ARelativeRootIsTakenFromTheCurrentFolderOnce) {
    namespace fs = std::filesystem;
    const fs::path before = fs::current_path();
    const std::string dir = temp_folder_make("vestra-root");
    ASSERT_FALSE(dir.empty());
    fs::current_path(dir);
    const struct {
        const char* given;
        std::string want;
    } cases[] = {
        {"demo", dir + "/demo"},
        {"demo/", dir + "/demo"},
        {"./a/../demo", dir + "/demo"},
        {"/abs/root", "/abs/root"},
    };
    for (const auto& c : cases) {
        setenv("VESTRA_ROOT", c.given, 1);
        EXPECT_EQ(vestra_root(), c.want) << c.given;
        EXPECT_EQ(std::string(getenv("VESTRA_ROOT")), c.want) << c.given;
    }
    setenv("VESTRA_ROOT", "demo", 1);
    EXPECT_EQ(vestra_root(), dir + "/demo");
    fs::current_path("/");
    EXPECT_EQ(vestra_root(), dir + "/demo");
    fs::current_path(before);
    unsetenv("VESTRA_ROOT");
    temp_folder_remove(dir);
}

// The login as the system gives it, cut to the user's width.
std::string own_login() {
    std::string name;
    if (passwd* pw = getpwuid(getuid())) name = pw->pw_name;
    if (name.size() > 8) name.resize(8);
    return name;
}

// A folder that is there and is not the test's own: another user's where
// the test may give it away, else the file system's root.
std::string foreign_folder(const std::string& inside) {
    if (getuid() != 0) return "/";
    const std::string dir = inside + "/foreign";
    std::filesystem::create_directories(dir);
    EXPECT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    return dir;
}

TEST(Process, VestraUserNamesTheUserOnlyInCompaniesOfTheProcessOwnUser) {
    const std::string dir = temp_folder_make("vestra-user");
    ASSERT_FALSE(dir.empty());
    std::filesystem::create_directories(dir + "/root/co1");
    const std::string foreign = foreign_folder(dir);
    // Where the test can give a folder away, a company of another user in
    // the test's own root.
    if (getuid() == 0) std::filesystem::rename(foreign_folder(dir + "/root"), dir + "/root/co2");
    struct user_case {
        std::string root;
        const char* company;  // null: unset
        bool named;           // VESTRA_USER is taken
    };
    const user_case cases[] = {
        {dir + "/root", "co1", true},
        {dir + "/root", nullptr, true},
        {dir + "/root", "new", true},  // a company not made yet
        {foreign, "co1", false},
        {dir + "/missing", "co1", true},  // a root not made yet: this process makes it its own
        {dir + "/root", "../root/co1", false},
        {dir + "/root", getuid() == 0 ? "co2" : "..", false},
    };
    setenv("VESTRA_USER", "averylongname", 1);
    for (const user_case& c : cases) {
        setenv("VESTRA_ROOT", c.root.c_str(), 1);
        if (c.company) setenv("VESTRA_COMPANY", c.company, 1);
        else unsetenv("VESTRA_COMPANY");
        EXPECT_EQ(user_may_be_named(), c.named) << c.root << " " << (c.company ? c.company : "-");
        EXPECT_EQ(ch_getuser(), c.named ? "averylon" : own_login()) << c.root << " " << (c.company ? c.company : "-");
    }
    // The answer is asked for every row a run stamps, so it is kept; but a
    // company not made yet when first asked is looked at again once it is
    // there, whoever made it.
    if (getuid() == 0) {
        setenv("VESTRA_ROOT", (dir + "/root").c_str(), 1);
        setenv("VESTRA_COMPANY", "late", 1);
        EXPECT_TRUE(user_may_be_named());
        std::filesystem::rename(foreign_folder(dir + "/root"), dir + "/root/late");
        EXPECT_FALSE(user_may_be_named());
        EXPECT_EQ(ch_getuser(), own_login());
    }
    // Without the variable the user is the login, wherever the companies are.
    unsetenv("VESTRA_USER");
    setenv("VESTRA_ROOT", (dir + "/root").c_str(), 1);
    EXPECT_EQ(ch_getuser(), own_login());
    unsetenv("VESTRA_ROOT");
    unsetenv("VESTRA_COMPANY");
    temp_folder_remove(dir);
}

TEST(Process, ProgramAndAllocator) {
    setprog("vstr_opord");
    EXPECT_EQ(getprog(), "vstr_opord");
    void* p = dy_calloc(4, 8);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<char*>(p)[31], 0);
    dy_free(p);
}

}  // namespace
