// Test support of the common services' tests: rows, system keys and the
// installed projects of the temporary company, runs in a child process
// (the services keep switches and system keys they read for the rest of
// the process, as a program run does), and a row held locked by another
// process.
#pragma once
#include <unistd.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/build_paths.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen_state.h"
#include "platform/screen/test_programs.h"
#include "records/catalogue/catalogue.h"
#include "records/lists/amounts_in_words.h"
#include "records/services/using.h"
#include "records/testing/fresh_program.h"
#include "records/testing/temp_company.h"

extern "C" char** environ;

namespace common_test {

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text of the newest spool job of the company, "" when there is none.
inline std::string newest_spool_text() {
    std::filesystem::path newest;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(temp_company()->root() / "t1" / "spool", ec)) {
        if (e.path().extension() != ".txt") continue;
        if (newest.empty() || std::atol(e.path().filename().c_str()) > std::atol(newest.filename().c_str()))
            newest = e.path();
    }
    return newest.empty() ? "" : slurp(newest);
}

// Sets a system key of the current company (null removes it).
inline void set_key(const char* name, const char* value) {
    const dbi_handle table(dbi_open("sysdir.m", 1, 0, 1));
    const int h = table.get();
    ASSERT_GE(h, 0) << dbi_errmsg();
    sysdir_rec row{};
    char key[64] = {};
    std::snprintf(key, sizeof key, "%s", name);
    const bool found = dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0;
    int status = 0;
    if (!value) {
        if (found) status = dbi_erase(h, 0);
    } else {
        field_set(row.key, name);
        field_set(row.value, value);
        status = found ? dbi_rewrt(h, &row, sizeof row, 0) : dbi_write(h, &row, sizeof row, 0);
    }
    EXPECT_GE(status, 0) << name << ": " << dbi_errmsg();
}

// The value of a system key of the current company, blanks cut, or
// "<missing>" when the key is not there.
inline std::string key_value(const char* name) {
    const dbi_handle table(dbi_open("sysdir.m", 0, 0, 0));
    const int h = table.get();
    sysdir_rec row{};
    char key[64] = {};
    std::snprintf(key, sizeof key, "%s", name);
    const bool found = h >= 0 && dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    return found ? std::string(rtrim(field_text(row.value, sizeof row.value))) : "<missing>";
}

// Writes a row into the table at path (relative to the company), replacing
// the row of the same first key.
template <class Row>
void put_row(const char* path, const Row& row) {
    const dbi_handle table(dbi_open(path, 1, 0, 1));
    const int h = table.get();
    ASSERT_GE(h, 0) << path << ": " << dbi_errmsg();
    if (dbi_write(h, &row, sizeof row, 0) == DUPLICATE) {
        char key[256] = {};
        std::memcpy(key, &row, sizeof row < sizeof key - 1 ? sizeof row : sizeof key - 1);
        // The key is the row's leading bytes for every table written here.
        if (dbi_read(h, DBI_EQUAL, key, 1, 1, nullptr, 0) >= 0) dbi_rewrt(h, &row, sizeof row, 0);
    }
    EXPECT_GE(errcode, 0) << path << ": " << dbi_errmsg();
}

// Empties the table at path.
inline void clear_table(const char* path) {
    // The open makes the table when it is missing; it is closed again
    // before the drop.
    { const dbi_handle made(dbi_open(path, 1, 0, 1)); }
    dbi_drop(path, 1, 0);
}

// Every row of every table the company has (the work directory's apart),
// by path, "<none>" for a table it has not: what a run that writes nothing
// leaves as it was. A table its store has not made yet is not made for the
// picture.
inline std::map<std::string, std::string> tables_picture() {
    std::map<std::string, std::string> out;
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(build_source_dir()) / "data" / "tables";
    std::vector<std::string> rows;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".tbl") continue;
        std::ifstream in(e.path());
        std::string text;
        while (std::getline(in, text)) {
            std::istringstream words(text);
            std::string word, name, view, length, dirkey;
            if (!(words >> word) || word != "table") continue;
            if (!(words >> name >> view >> length >> dirkey)) continue;
            if (dirkey == "WORKDD") continue;
            char path[256];
            buildpath(path, dirkey.c_str(), name.c_str());
            // A folder key the company has not gives no path.
            if (path[0] == '\0') continue;
            const int st = dbi_all_rows(path, rows);
            std::string& picture = out[path];
            if (st == MISSING) {
                picture = "<none>";
                continue;
            }
            EXPECT_GE(st, 0) << path << ": " << dbi_errmsg();
            for (const std::string& row : rows) picture.append(row).push_back('\n');
        }
    }
    return out;
}

// What this process kept of the installed projects (the extension
// columns of each file and the switches' answers) is forgotten, so that it
// answers from the list as it now stands, as a program started now would.
inline void see_projects() { forget_process_kept(); }

// The installed projects of the company (t1 unless named), seen at once by
// this process, by a child it starts afterwards and by a process already
// running.
inline void set_projects(std::initializer_list<const char*> codes, const char* company = "t1") {
    {
        std::ofstream out(temp_company()->root() / company / "projects");
        for (const char* c : codes) out << c << "\n";
    }
    see_projects();
}

// One word of the company's own language for amounts in words: its
// number (or fixed letter), type, first operation and operand, and text.
struct local_word {
    const char *number, *type, *op, *operand, *word;
};
// The words of the company's own language (LOClang.m of the master
// folder), the table emptied first.
inline void put_local_words(std::initializer_list<local_word> words) {
    std::string path = _mdpath;
    if (path.back() != '/') path += '/';
    path += "LOClang.m";
    const dbi_handle table(dbi_genopen(path.c_str(), "lang_words", 1, 0, 1));
    const int h = table.get();
    ASSERT_GE(h, 0) << dbi_errmsg();
    lang_word_row old;
    char key[16] = {};
    for (int mode = DBI_FIRST; dbi_read(h, mode, key, 1, 0, &old, sizeof old) >= 0; mode = DBI_NEXT) dbi_erase(h, 0);
    for (const local_word& x : words) {
        lang_word_row row{};
        std::snprintf(row.number, sizeof row.number, "%s", x.number);
        std::snprintf(row.type, sizeof row.type, "%s", x.type);
        std::snprintf(row.first_op1, sizeof row.first_op1, "%s", x.op);
        std::snprintf(row.first_operand1, sizeof row.first_operand1, "%s", x.operand);
        std::snprintf(row.word, sizeof row.word, "%s", x.word);
        ASSERT_GE(dbi_write(h, &row, sizeof row, 0), 0) << dbi_errmsg();
    }
}

// The installed projects of t1, seen at once by this process and by a
// child it starts afterwards.
inline void install_projects(std::initializer_list<const char*> codes) { set_projects(codes); }

struct child_result {
    int status = -1;          // exit status, -1 when the child did not exit
    std::string transcript;   // what the screen showed (with a script)
};

// Runs body in a child process that starts with the company (t1 unless
// named) opened afresh and, when script is given, the screen under the
// script driver; this process has the company open again afterwards. The
// child fails (status 1) when an expectation inside it failed; a finish()
// of the body ends it with the body's own status. With screen false the
// child runs as a run without a user: no script, no terminal.
inline child_result in_child(const std::function<void()>& body, const std::string& script = "",
                             const char* company = "t1", bool screen = true) {
    static int runs = 0;
    ++runs;
    const auto dir = temp_company()->root();
    const std::string tag = std::to_string(getpid()) + "-" + std::to_string(runs);
    const std::string script_path = (dir / ("script-" + tag)).string();
    const std::string transcript_path = (dir / ("transcript-" + tag)).string();
    std::ofstream(script_path) << script;
    dbi_shutdown();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        db_company_open(company);
        if (screen) screen_configure(script_path, transcript_path);
        body();
        const int failed = ::testing::Test::HasFailure() ? 1 : 0;
        run_finish_handlers();
        std::fflush(nullptr);
        _exit(failed);
    }
    child_result r;
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.transcript = slurp(transcript_path);
    db_company_open(company);
    return r;
}

// Runs body(p) for p = 0 .. processes-1 in as many child processes at once,
// each with the company opened afresh; a child ends with the status body
// answers (after its finish handlers). Expects every child to end with 0;
// the company is opened again here afterwards.
inline void at_once(int processes, const std::function<int(int)>& body) {
    dbi_shutdown();
    std::fflush(nullptr);
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t pid = fork();
        if (pid == 0) {
            db_company_open("t1");
            const int status = body(p);
            run_finish_handlers();
            std::fflush(nullptr);
            _exit(status);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << pid << " status " << status;
    }
    db_company_open("t1");
}

// Starts this test program in the pane, running only the test named by
// filter, as a clerk's terminal would run it: the company root goes in the
// variable root_var (the test reads it there and works on this company),
// with this process's VESTRA_ settings but its root, and PATH. False when
// the pane could not be made.
inline bool pane_run_self(const terminal_pane& pane, const char* root_var, const std::filesystem::path& root,
                          const std::string& filter) {
    std::vector<std::string> vars{std::string(root_var) + "=" + root.string()};
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if ((v.rfind("VESTRA_", 0) == 0 && v.rfind("VESTRA_ROOT=", 0) != 0) || v.rfind("PATH=", 0) == 0)
            vars.push_back(v);
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    return pane.start(vars, {self, "--gtest_filter=" + filter});
}

// Runs body while a child process keeps what take got hold of in company
// (take answers whether it did); the child lets go once body has run, and
// has let go when this returns.
inline void with_child_holding(const char* company, const std::function<bool()>& take,
                               const std::function<void()>& body, const std::string& what) {
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    dbi_shutdown();
    const pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        close(done[1]);
        db_company_open(company);
        const char c = take() ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        char w;
        (void)!read(done[0], &w, 1);
        // Let go before ending: on PostgreSQL a hold left to the end of the
        // process is released by the server only once it notices the
        // session gone, after the wait below has returned, and the caller
        // would find the table or row still held.
        dbi_shutdown();
        _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    char c = 0;
    const bool held = read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
    db_company_open(company);
    if (held) body();
    close(done[1]);
    waitpid(holder, nullptr, 0);
    ASSERT_TRUE(held) << "the holder could not " << what;
}

// Runs body while another process holds the lock of the row with key in
// the table at path of company (reopened in this process afterwards).
inline void with_row_locked(const char* path, const char* key, const std::function<void()>& body,
                            const char* company = "t1") {
    with_child_holding(company, [&] {
        char k[256] = {};
        std::snprintf(k, sizeof k, "%s", key);
        const int h = dbi_open(path, 1, 0, 1);
        return h >= 0 && dbi_read(h, DBI_EQUAL, k, 1, 1, nullptr, 0) >= 0;
    }, body, "lock the row");
}

// Runs body while another process holds the lock of the row with key in
// the table at path of company for about ms milliseconds from the start of
// body, then lets it go (the lock ends with that process): body finds the
// row held at first and free later. The company is reopened in this
// process before body runs.
inline void with_row_locked_briefly(const char* path, const char* key, int ms, const std::function<void()>& body,
                                    const char* company = "t1") {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    dbi_shutdown();
    std::fflush(nullptr);
    const pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        db_company_open(company);
        char k[256] = {};
        std::snprintf(k, sizeof k, "%s", key);
        const int h = dbi_open(path, 1, 0, 1);
        const char c = h >= 0 && dbi_read(h, DBI_EQUAL, k, 1, 1, nullptr, 0) >= 0 ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        usleep(static_cast<useconds_t>(ms) * 1000);
        _exit(0);
    }
    close(ready[1]);
    char c = 0;
    const bool held = read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
    db_company_open(company);
    if (held) body();
    waitpid(holder, nullptr, 0);
    ASSERT_TRUE(held) << "the holder could not lock the row";
}

// True when the companies of this run are on the database server.
inline bool stores_on_server() {
    db_backend backend = db_backend::native;
    return db_backend_default(backend) && backend == db_backend::postgres;
}

// Runs body while another writer holds the store: in one transaction it
// rewrites the system key busy, then, about 300 ms after body starts,
// waits in line for the row of system key waited (which body has read with
// lock by then), stores value in it and commits. On SQLite the store of
// waited that body makes meanwhile is answered LOCKED at once: the two
// would wait for each other. On the server the other writer waits for
// body's row instead. Expects the other writer to have done all of it.
inline void with_writer_waiting_for_key(const char* busy, const char* waited, const char* value,
                                        const std::function<void()>& body, const char* company = "t1") {
    set_key(busy, "000001");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    dbi_shutdown();
    std::fflush(nullptr);
    const pid_t other = fork();
    if (other == 0) {
        close(ready[0]);
        db_company_open(company);
        const int h = dbi_open("sysdir.m", 1, 0, 1);
        sysdir_rec row{};
        char key[64] = {};
        std::snprintf(key, sizeof key, "%s", busy);
        if (h < 0 || dbi_beginx() < 0 || dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row) < 0) _exit(2);
        field_set(row.value, "000002");
        if (dbi_rewrt(h, &row, sizeof row, 0) < 0) _exit(3);
        if (write(ready[1], "y", 1) != 1) _exit(4);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::snprintf(key, sizeof key, "%s", waited);
        if (dbi_read_wait(h, DBI_EQUAL, key, 1, &row, sizeof row, 10000) < 0) _exit(5);
        field_set(row.value, value);
        if (dbi_rewrt(h, &row, sizeof row, 0) < 0 || dbi_commitx() < 0) _exit(6);
        dbi_unlock(h, 0);
        _exit(0);
    }
    close(ready[1]);
    char c = 0;
    const bool started = read(ready[0], &c, 1) == 1;
    close(ready[0]);
    db_company_open(company);
    if (started) body();
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_TRUE(started && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other writer ended " << status;
}

// Runs body while another process holds the table at path of company for
// itself alone (opened exclusively), so that this process cannot open it.
inline void with_table_held(const char* path, const std::function<void()>& body, const char* company = "t1") {
    with_child_holding(company, [&] { return dbi_open(path, DBI_EXCLUSIVE, 0, 1) >= 0; }, body,
                       std::string("open ") + path + " for itself");
}

using ::passes_in_fresh_program;  // records/testing/fresh_program.h

}  // namespace common_test
