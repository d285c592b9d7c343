/*
 * Supplies the fixture for service tests: a temporary root folder, companies with their rows, keys
 * and projects, and scripted runs of a test body. A body runs either in a forked child or inside
 * the test process; in both cases its notes and log lines pass through one function, which picks
 * the string or the pipe that leads back to the result. SetUp saves the environment and TearDown
 * puts it back. The helpers that fill tables close the database layer when done, so the body that
 * follows opens its company anew.
 */
#include "records/services/services_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "platform/screen/screen_state.h"
#include "records/testing/process_start.h"

namespace {

// Set in the child after the fork; in the test process itself it stays -1.
int child_fd = -1;
// What an in-process run noted, while one runs.
std::string* noted_here = nullptr;

void write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // write may take only part of the text, so the loop carries on from what was taken. An
        // error ends it without a report.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void to_parent(const std::string& line) {
    // A run in the test process comes before the pipe. Outside both kinds of run the line is
    // dropped.
    if (noted_here) noted_here->append(line + "\n");
    else if (child_fd >= 0) write_all(child_fd, line + "\n");
}

void runlog_to_parent(std::string_view line) { to_parent("LOG " + std::string(line)); }

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

void ServicesTest::SetUp() {
    root_ = temp_folder_make("vestra-svc");
    kept_environment_.clear();
    for (const char* name :
         {"VESTRA_HOME", "VESTRA_ROOT", "VESTRA_COMPANY", "VESTRA_USER", "SLEEP", "VESTRA_SCRIPT", "VESTRA_TRANSCRIPT"}) {
        const char* value = std::getenv(name);
        // An unset variable is kept as no value, so that TearDown removes it again instead of
        // leaving it set to empty text.
        kept_environment_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("VESTRA_ROOT", root_.c_str(), 1);
    setenv("SLEEP", "1", 1);
    // Script settings from the surrounding environment must not steer the test.
    unsetenv("VESTRA_SCRIPT");
    unsetenv("VESTRA_TRANSCRIPT");
}

void ServicesTest::TearDown() {
    // The database layer is closed before its schemas and folders are taken away.
    dbi_shutdown();
    // The companies' schemas on a PostgreSQL server outlive their folders.
    pg_stores_drop_under(root_.string());
    std::optional<std::string> company;
    for (const auto& [name, value] : kept_environment_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
        if (name == "VESTRA_COMPANY") company = value;
    }
    // Comes after the environment is restored, because use_test_home may have loaded messages from
    // a home that is about to be removed.
    msg_reload();
    // The company the program had open before the test is open again.
    if (company && !db_company_dir(*company).empty()) db_company_open(company->c_str());
    temp_folder_remove(root_.string());
}

namespace {

// Links every entry of source into target, except along the paths of the
// test's own files: there real folders are made, so that writing one of
// those files never reaches the shared data of the build.
void mirror_data(const std::filesystem::path& source, const std::filesystem::path& target,
                 const std::vector<std::filesystem::path>& own) {
    namespace fs = std::filesystem;
    // Works level by level: for an own path a/b.txt the folder a is made for real and mirrored in
    // turn, and inside it b.txt is left out.
    fs::create_directories(target);
    std::set<std::string> own_folders, own_files;
    for (const fs::path& p : own)
        (std::next(p.begin()) == p.end() ? own_files : own_folders).insert(p.begin()->string());
    for (const fs::directory_entry& e : fs::directory_iterator(source)) {
        const std::string name = e.path().filename().string();
        // Left out altogether, not linked, so that the caller's write creates a new file instead
        // of following a link to the shared one.
        if (own_files.count(name)) continue;
        if (own_folders.count(name) && e.is_directory()) {
            std::vector<fs::path> inner;
            for (const fs::path& p : own)
                if (p.begin()->string() == name) inner.push_back(p.lexically_relative(name));
            mirror_data(e.path(), target / name, inner);
        } else if (e.is_directory()) {
            fs::create_directory_symlink(e.path(), target / name);
        } else {
            fs::create_symlink(e.path(), target / name);
        }
    }
}

}  // namespace

void ServicesTest::use_test_home(const std::vector<std::pair<std::string, std::string>>& extra_files) {
    namespace fs = std::filesystem;
    const fs::path data = root_ / "home" / "data";
    std::vector<fs::path> own;
    for (const auto& [path, text] : extra_files) own.emplace_back(path);
    // vestra_home must still name the former home here, so the variable is changed only after the
    // mirror and the extra files are in place.
    mirror_data(fs::path(vestra_home()) / "data", data, own);
    for (const auto& [path, text] : extra_files) {
        // An extra file may lie in a folder that the source does not have.
        fs::create_directories((data / path).parent_path());
        std::ofstream out(data / path);
        out << text;
    }
    setenv("VESTRA_HOME", (root_ / "home").c_str(), 1);
    msg_reload();
}

void ServicesTest::make_company(const std::string& name) {
    // Closing the layer afterwards leaves no company open, so a test calls open_company in its
    // body.
    ASSERT_EQ(db_company_create(name.c_str(), "Test company"), 0) << dbi_errmsg();
    dbi_shutdown();
}

void ServicesTest::open_company(const std::string& name) {
    setenv("VESTRA_COMPANY", name.c_str(), 1);
    db_company_open(name.c_str());
}

void ServicesTest::set_projects(const std::string& company, std::initializer_list<const char*> codes) {
    set_projects(company, std::vector<std::string>(codes.begin(), codes.end()));
}

void ServicesTest::set_projects(const std::string& company, const std::vector<std::string>& codes) {
    // Opening the file this way empties it, so each call replaces the earlier list of projects
    // instead of adding to it.
    std::ofstream out(root_ / company / "projects");
    out << "# installed projects\n";
    for (const std::string& c : codes) out << c << "\n";
}

// A null value erases the key, and erasing one that is not there does nothing. Any other value
// rewrites the row found or writes a new one.
void ServicesTest::set_key(const std::string& company, const char* name, const char* value) {
    ASSERT_EQ(db_company_open(company.c_str()), 0) << dbi_errmsg();
    dbi_handle table(dbi_open("sysdir.m", 1, 0, 1));
    const int h = table.get();
    ASSERT_GE(h, 0) << dbi_errmsg();
    sysdir_rec row{};
    char key[64] = {};
    std::snprintf(key, sizeof key, "%s", name);
    const bool found = dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0;
    if (!value) {
        if (found) {
            EXPECT_GE(dbi_erase(h, 0), 0) << dbi_errmsg();
        }
    } else {
        field_set(row.key, name);
        field_set(row.value, value);
        if (found) {
            EXPECT_GE(dbi_rewrt(h, &row, sizeof row, 0), 0) << dbi_errmsg();
        } else {
            EXPECT_GE(dbi_write(h, &row, sizeof row, 0), 0) << dbi_errmsg();
        }
    }
    // The table handle is given back before the layer it belongs to is shut down.
    table.reset();
    dbi_shutdown();
}

// Adds the rows to those already in the table. A row's length is that of its string, so the
// builders must return the full record size.
void ServicesTest::put_rows(const std::string& company, const char* table, const std::vector<std::string>& rows) {
    ASSERT_EQ(db_company_open(company.c_str()), 0) << dbi_errmsg();
    dbi_handle rows_table(dbi_open(table, 1, 0, 1));
    const int h = rows_table.get();
    ASSERT_GE(h, 0) << dbi_errmsg();
    // A failed write is reported with the table's name and the remaining rows are still tried.
    for (const std::string& r : rows)
        EXPECT_GE(dbi_write(h, r.data(), static_cast<int>(r.size()), 0), 0) << table << ": " << dbi_errmsg();
    rows_table.reset();
    dbi_shutdown();
}

namespace {

// The start of a line the child sends for each expectation that failed in
// it; such lines are taken out of what the parent receives.
constexpr const char* kChildFailed = "\x01child failed: ";

// Sends the parent each failure of the child as it happens, so that it
// reaches the parent however the child ends (a fatal end's own status too).
class failures_to_parent : public ::testing::EmptyTestEventListener {
public:
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (!result.failed()) return;
        // Remembered for the child's exit status, which turns to 1 even if the body ends normally.
        failed = true;
        std::string where = result.file_name() ? result.file_name() : "?";
        where += ":" + std::to_string(result.line_number()) + ": " + result.summary();
        // The parent splits what it receives into lines, so a summary of several lines is joined
        // into one to keep its marker.
        for (char& c : where)
            if (c == '\n') c = ' ';
        to_parent(kChildFailed + where);
    }
    bool failed = false;
};

}  // namespace

ServicesTest::child_run ServicesTest::in_child(const std::function<void()>& body, const std::string& script,
                                               child_end end) {
    // Numbers the script and transcript files, so several runs in one test do not overwrite each
    // other.
    static int runs = 0;
    ++runs;
    const std::filesystem::path script_path = root_ / ("script-" + std::to_string(runs));
    const std::filesystem::path transcript_path = root_ / ("transcript-" + std::to_string(runs));
    {
        std::ofstream s(script_path);
        s << script;
    }
    int fds[2];
    child_run run;
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return run;
    }
    // The child must not share an open database connection with the parent. Flushing next keeps
    // buffered output from being written by both processes.
    dbi_shutdown();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        child_fd = fds[1];
        // The parent may have run bodies in process before: the child
        // starts as a program starts all the same.
        forget_process_kept();
        screen_state_forget();
        // Kept for the child's life: the listeners of a forked test program
        // are its own, and the child ends by _exit.
        auto* failures = new failures_to_parent;
        ::testing::UnitTest::GetInstance()->listeners().Append(failures);
        setenv("VESTRA_SCRIPT", script_path.c_str(), 1);
        setenv("VESTRA_TRANSCRIPT", transcript_path.c_str(), 1);
        set_runlog_sink(runlog_to_parent);
        body();
        // _exit runs no exit handlers and flushes no streams, so both are done by hand before it.
        run_finish_handlers();
        std::fflush(nullptr);
        _exit(failures->failed ? 1 : 0);
    }
    // Without this the parent would itself hold the writing end open and its read loop would not
    // come to an end.
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    std::string received;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    // Waits only after the pipe is drained; a child with more output than the pipe holds would
    // otherwise block while the parent waits for it.
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and is given -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.transcript = read_file(transcript_path);
    std::istringstream lines(received);
    std::string failures;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(kChildFailed, 0) == 0)
            failures += line.substr(std::strlen(kChildFailed)) + "\n";
        else
            run.out += line + "\n";
    }
    // Failures sent by the child explain its status, so the status is reported by itself only when
    // none came, and not when the caller expects an unclean end.
    if (!failures.empty()) ADD_FAILURE() << "expectations failed in the child:\n" << failures;
    else if (end == child_end::clean && run.status != 0)
        ADD_FAILURE() << "the child ended with status " << run.status << "\n" << run.out;
    return run;
}

// Runs the body without a fork, so state that a new process would not have must be cleared before
// it and the sinks taken away after it. An exception from the body would pass by that clearing up.
ServicesTest::child_run ServicesTest::in_process(const std::function<void()>& body, const std::string& script) {
    static int runs = 0;
    ++runs;
    const std::filesystem::path script_path = root_ / ("script-here-" + std::to_string(runs));
    const std::filesystem::path transcript_path = root_ / ("transcript-here-" + std::to_string(runs));
    {
        std::ofstream s(script_path);
        s << script;
    }
    child_run run;
    // HasFailure covers the whole test so far, so the status turns to 1 only when the first
    // failure appears during this run.
    const bool failed_before = ::testing::Test::HasFailure();
    const int testing_before = _testing;
    dbi_shutdown();
    forget_process_kept();
    screen_state_forget();
    screen_configure(script_path.string(), transcript_path.string());
    // As in a child, the process is under the script only once its screen
    // starts: a body that never shows anything runs without a user.
    _testing = testing_before;
    set_runlog_sink(runlog_to_parent);
    noted_here = &run.out;
    body();
    // The pointer leads into the local result, so it must be cleared before that is returned.
    noted_here = nullptr;
    set_runlog_sink(nullptr);
    screen_configure_forget();
    _testing = testing_before;
    dbi_shutdown();
    run.status = ::testing::Test::HasFailure() && !failed_before ? 1 : 0;
    run.transcript = read_file(transcript_path);
    return run;
}

void ServicesTest::note(const std::string& line) { to_parent(line); }

std::vector<std::pair<std::string, std::string>> child_lines(const std::string& out) {
    std::vector<std::pair<std::string, std::string>> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first equals sign, so ref=A=B gives ref and A=B. A line without one, as a
        // log line may be, becomes a name with an empty value.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) lines.emplace_back(line, "");
        else lines.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return lines;
}

// The first line of that name wins. A missing name and an empty value give the same answer.
std::string child_value(const std::string& out, const std::string& name) {
    for (const auto& [k, v] : child_lines(out))
        if (k == name) return v;
    return "";
}

// Counts lines, not occurrences: a line that holds the text twice adds one.
int count_lines(const std::string& text, const std::string& what) {
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (line.find(what) != std::string::npos) ++n;
    return n;
}
