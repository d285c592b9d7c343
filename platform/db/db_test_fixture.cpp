/*
 * Sets up a throwaway installation for each database test and drives a second process against it.
 * SetUp puts the location, company and back end into the environment, which a helper started
 * afterwards inherits, so both processes work on the same data. Commands and answers travel as
 * lines over two pipes, and each command sent needs its answer read in turn.
 */
#include "platform/db/db_test_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <chrono>
#include <thread>

#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "platform/base/build_paths.h"

void DbTest::SetUp() {
    if (on_pg()) {
        // Both statics are set once per test process, and the probe's initializer fills the
        // reason, so it must be declared first.
        static std::string why;
        static const bool reachable = pg_server_reachable(why);
        if (!reachable)
            GTEST_SKIP() << "no PostgreSQL server (" << why
                         << "): set VESTRA_PG to a connection string, or run the tests with ./setup test";
    }
    char tmpl[] = "/tmp/vestra-db-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    setenv("VESTRA_ROOT", root.c_str(), 1);
    setenv("VESTRA_COMPANY", "co1", 1);
    setenv("VESTRA_BACKEND", on_pg() ? "pg" : "sqlite", 1);
    ASSERT_EQ(db_company_create("co1", "Test company"), 0) << dbi_errmsg();
    ASSERT_EQ(db_company_open("co1"), 0) << dbi_errmsg();
}

void DbTest::TearDown() {
    // Runs even after a skipped SetUp, where root is still empty and nothing else needs removing.
    // Stores are shut down before their files go.
    dbi_shutdown();
    if (root.empty()) return;
    pg_stores_drop_under(root);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

bool soon(const std::function<bool()>& cond) {
    for (int i = 0; i < 200; ++i) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look after the 200th pause, so a condition met during it still counts.
    return cond();
}

void DbTest::make_table(const char* name) {
    ASSERT_EQ(dbi_create(name, 0, 40, -1, 1, {{0, 10}, {10, 5}}), 0) << dbi_errmsg();
}

std::string DbTest::row(const char* k1, const char* k2, const char* data) {
    // Unused bytes stay NUL: key "abc" fills bytes 0-2 and leaves 3-9 zero. Data is cut at 19
    // bytes, so byte 39 is always NUL.
    std::string r(40, '\0');
    std::memcpy(&r[0], k1, std::min<size_t>(std::strlen(k1), 10));
    std::memcpy(&r[10], k2, std::min<size_t>(std::strlen(k2), 5));
    std::memcpy(&r[20], data, std::min<size_t>(std::strlen(data), 19));
    return r;
}

int DbTest::put(const char* table, const char* k1, const char* k2, const char* data) {
    const dbi_handle h(dbi_open(table, 1, 0, 1));
    if (!h.ok()) return h.get();
    const std::string r = row(k1, k2, data);
    return dbi_write(h.get(), r.data(), 40, 0);
}

int DbTest::count(const char* table) {
    const dbi_handle h(dbi_open(table, 0, 0, 0));
    if (!h.ok()) return h.get();
    int n = 0;
    while (dbi_read(h.get(), DBI_NEXT, nullptr, 1, 0, nullptr, 0) == 0) ++n;
    return n;
}

helper_process::helper_process() {
    int down[2], up[2];
    // Close-on-exec, so that a later helper holds no end of this one's
    // pipes and this one sees the end of its input when it is ended.
    if (pipe2(down, O_CLOEXEC) != 0 || pipe2(up, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        // The copies made by dup2 don't carry close-on-exec, so input and output survive execl
        // while the original pipe ends close.
        dup2(down[0], 0);
        dup2(up[1], 1);
        close(down[1]);
        close(up[0]);
        execl(DB_TEST_HELPER, DB_TEST_HELPER, static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit keeps the child from running the test program's exit
        // handlers.
        _exit(127);
    }
    // Without closing this copy of the write end below, answer() would never see end of input
    // after the helper dies.
    close(down[0]);
    close(up[1]);
    to_ = down[1];
    from_ = up[0];
}

helper_process::~helper_process() {
    if (pid_ > 0) {
        close(to_);  // the helper ends at the end of its input
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (from_ >= 0) close(from_);
}

std::string helper_process::ask(const std::string& command) {
    send(command);
    return answer();
}

void helper_process::send(const std::string& command) {
    const std::string line = command + "\n";
    if (write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return;
}

std::string helper_process::answer() {
    std::string answer;
    char c;
    while (read(from_, &c, 1) == 1 && c != '\n') answer += c;
    return answer;
}

void helper_process::kill_hard() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    // Keeps the destructor from waiting or closing to_ again; from_ stays open until then.
    pid_ = -1;
    close(to_);
}

int helper_process::end_signal() {
    if (pid_ <= 0) return 0;
    close(to_);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // Any plain exit gives 0, whatever its code; death by SIGKILL gives 9.
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}
