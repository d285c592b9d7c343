/*
 * Builds a throwaway company under a temporary root and drives the stock record program against
 * it, either as a separate program or in a forked child of the test. The constructor points the
 * environment at the new root before it creates and opens the company; the helpers then write and
 * read rows through the database layer. run_entry, run_here and child share one path: write the
 * script, note the system log, shut the database down, run, reopen the company, and gather the
 * transcript and the log's growth. The fixtures skip a test whose server or tmux is absent.
 */
#include "stock/stock_maint/stock_maint_test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "platform/print/runlog.h"
#include "platform/screen/screen_state.h"
#include "stock/stock_maint/stock_maint.h"
#include "tables/calendar.h"
#include "tables/common_browses.h"
#include <sys/wait.h>
#include "platform/base/build_paths.h"


namespace fs = std::filesystem;

std::string stkcr_bundle_path() { return VESTRAS_BIN; }

std::string repeat(const std::string& line, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line;
    return s;
}

// The search resumes one character after each hit, so overlapping matches count: "aa" occurs twice
// in "aaa".
int count_of(const std::string& s, const std::string& text) {
    int n = 0;
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
}

stkcr_company::stkcr_company() : stkcr_company(false) {}

// The order matters: the root and company must be in the environment before the company is
// created, and the company must be open before set_key, put_row and add_warehouse can reach its
// tables.
stkcr_company::stkcr_company(bool postgres) {
    std::string pattern = (fs::temp_directory_path() / "vestra-stkcr-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable, zero-terminated copy of
    // the pattern.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    dir_ = mkdtemp(buf.data());
    // A home that the caller has set is kept, while the root and company are overwritten for each
    // new company.
    if (!std::getenv("VESTRA_HOME")) setenv("VESTRA_HOME", build_source_dir(), 1);
    setenv("VESTRA_ROOT", dir_.c_str(), 1);
    setenv("VESTRA_COMPANY", "sm", 1);
    EXPECT_EQ(postgres ? db_company_create_on("sm", "Stock record tests", db_backend::postgres, "")
                       : db_company_create("sm", "Stock record tests"),
              0)
        << dbi_errmsg();
    EXPECT_EQ(db_company_open("sm"), 0) << dbi_errmsg();
    set_key("STYEAR", "24");
    set_key("STPERIOD", "01");
    set_key("VXFAMCODE", "6");
    set_key("VXSIZCODE", "3");
    set_key("VXCOLCODE", "3");
    // A calendar of months for 2024 and the first of 2025.
    for (int year = 2024; year <= 2025; ++year)
        for (int month = 1; month <= (year == 2024 ? 12 : 1); ++month) {
            // The row is laid out as text: ten blanks and then year and month, 16 bytes without a
            // terminator, so January 2024 is ten blanks followed by "202401". The second key adds
            // the day "01" and is 18 bytes long. The loops write twelve rows for 2024 and one for
            // 2025.
            cecaldr_row row{};
            char text[64];
            std::snprintf(text, sizeof text, "%-10s%04d%02d", "", year, month);
            std::memcpy(&row, text, 16);
            std::snprintf(text, sizeof text, "%-10s%04d%02d01", "", year, month);
            std::memcpy(row.calendar2, text, 18);
            put_row("ce/cecaldr.m", &row, sizeof row);
        }
    add_warehouse("01", "Main");
    add_warehouse("02", "North");
}

stkcr_company::~stkcr_company() {
    // The database is shut down before its stores and files are removed from under it.
    dbi_shutdown();
    pg_stores_drop_under(dir_.string());
    // The error_code form of remove_all reports a file system failure here instead of throwing out
    // of a destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

// Finds the key first and then erases, rewrites or writes its row, so setting a key twice replaces
// the value. Removing a key that does not exist does nothing.
void stkcr_company::set_key(const char* name, const char* value) const {
    const dbi_handle h(dbi_open("sysdir.m", 1, 0, 1));
    ASSERT_GE(h.get(), 0) << dbi_errmsg();
    sysdir_rec row{};
    char key[16] = {};
    std::snprintf(key, sizeof key, "%s", name);
    const bool found = dbi_read(h.get(), DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0;
    if (!value) {
        if (found) dbi_erase(h.get(), 0);
    } else {
        // The row read above is cleared first, so nothing of an old, longer value remains behind
        // the new one.
        row = sysdir_rec{};
        field_set(row.key, name);
        field_set(row.value, value);
        EXPECT_GE(found ? dbi_rewrt(h.get(), &row, sizeof row, 0) : dbi_write(h.get(), &row, sizeof row, 0), 0)
            << name;
    }
}

// Opening the stream truncates the file, so each call replaces the whole list, and an empty list
// leaves an empty file.
void stkcr_company::set_projects(std::initializer_list<const char*> codes) const {
    std::ofstream out(dir_ / "sm" / "projects");
    for (const char* c : codes) out << c << "\n";
}

void stkcr_company::add_warehouse(const char* code, const char* description) const {
    // The row starts zeroed. The code takes two bytes, blank-padded, and the description starts at
    // offset 4 and is cut to 21 characters.
    char row[669] = {};
    std::snprintf(row, 3, "%-2.2s", code);
    std::snprintf(row + 4, 22, "%s", description);
    put_row("st/stkwh.m", row, sizeof row);
}

void stkcr_company::put_row(const char* path, const void* row, int length) const {
    const dbi_handle h(dbi_open(path, 1, 0, 1));
    ASSERT_GE(h.get(), 0) << path << ": " << dbi_errmsg();
    EXPECT_GE(dbi_write(h.get(), row, length, 0), 0) << path << ": " << dbi_errmsg();
}

bool stkcr_company::has_row(const char* path, const char* key) const {
    const dbi_handle h(dbi_open(path, 0, 0, 0));
    // A table that cannot be opened counts as having no such row, so a false answer does not prove
    // that the table exists.
    if (!h.ok()) return false;
    char k[128] = {};
    std::snprintf(k, sizeof k, "%s", key);
    const bool found = dbi_read(h.get(), DBI_EQUAL, k, 1, 0, nullptr, 0) >= 0;
    return found;
}

void stkcr_company::add_stock(const char* warehouse, const char* product,
                              const std::function<void(stock_row&, stock_x&)>& edit) const {
    // The key and a description equal to the product code are set before edit runs, so edit may
    // replace either of them.
    stock_row row{};
    stock_record_clear(row);
    stock_row_key_set(row, warehouse, product);
    std::snprintf(row.description, sizeof row.description, "%s", product);
    stock_x x{};
    if (edit) edit(row, x);
    put_row("st/stock.m", &row, sizeof row);
}

std::optional<stock_row> stkcr_company::stock(const char* warehouse, const char* product) const {
    const dbi_handle h(dbi_open("st/stock.m", 0, 0, 0));
    if (!h.ok()) return std::nullopt;
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, warehouse, product);
    stock_row row{};
    const int st = dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row);
    // An empty result stands both for a missing record and for a table that could not be opened.
    if (st < 0) return std::nullopt;
    return row;
}

std::vector<std::string> stkcr_company::environment() const {
    return program_environment(dir_, "sm");
}

std::string stkcr_company::system_log() const { return read_file(dir_ / "sm" / "log" / "system.log"); }

stkcr_run stkcr_company::run(const std::vector<std::string>& params, const std::string& script) const {
    return run_entry("vstr_stkcr", params, script);
}

stkcr_run stkcr_company::run_entry(const char* entry, const std::vector<std::string>& params,
                                   const std::string& script) const {
    // The counter is shared by all companies of the test process, so no two runs use the same
    // script, transcript or error file.
    static int runs = 0;
    const std::string tag = std::to_string(++runs);
    const fs::path script_path = dir_ / ("script-" + tag + ".txt");
    const fs::path transcript = dir_ / ("transcript-" + tag + ".txt");
    const fs::path err = dir_ / ("stderr-" + tag + ".txt");
    std::ofstream(script_path) << script;
    std::vector<std::string> env = environment();
    env.push_back("VESTRA_SCRIPT=" + script_path.string());
    env.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    std::vector<std::string> args{stkcr_bundle_path(), entry};
    args.insert(args.end(), params.begin(), params.end());
    const std::string before = system_log();
    // The test closes its own database connection before the program starts and opens the company
    // again afterwards, so that later reads by the test work.
    dbi_shutdown();
    stkcr_run r;
    r.status = run_program(args, env, err);
    db_company_open("sm");
    r.transcript = read_file(transcript);
    r.err = read_file(err);
    const std::string after = system_log();
    // The run's share is what lies beyond the earlier length: 120 bytes before and 150 after give
    // the last 30. A log that has become shorter is returned whole.
    r.log = after.size() >= before.size() ? after.substr(before.size()) : after;
    return r;
}

// Unlike run_entry this calls the program's function directly in a fork of the test, so hooks
// registered by setup stay in the child. The err member is left empty, since errors go to the
// test's own stderr.
stkcr_run stkcr_company::run_here(const std::vector<std::string>& params, const std::string& script,
                                  const std::function<void()>& setup) const {
    static int runs = 0;
    const std::string tag = "here-" + std::to_string(++runs);
    const fs::path script_path = dir_ / ("script-" + tag + ".txt");
    const fs::path transcript = dir_ / ("transcript-" + tag + ".txt");
    std::ofstream(script_path) << script;
    const std::string before = system_log();
    dbi_shutdown();
    // Buffered output is written before the fork, otherwise parent and child would each print the
    // same text.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("VESTRA_TODAY", "20240115", 1);
        setenv("VESTRA_TIME", "10:00:00", 1);
        setenv("VESTRA_USER", "clerk", 1);
        db_company_open("sm");
        screen_configure(script_path.string(), transcript.string());
        if (setup) setup();
        std::vector<std::string> p(params);
        // Missing parameters become empty strings and those after the sixth are dropped, so the
        // six indexes below are valid.
        p.resize(6);
        const int result = st_stock_maint(p[0].c_str(), p[1].c_str(), p[2].c_str(), p[3].c_str(), p[4].c_str(),
                                          p[5].c_str());
        // _exit runs no exit handlers and flushes no streams, so both are done by hand first. A
        // nonzero result becomes exit status 3.
        run_finish_handlers();
        std::fflush(nullptr);
        _exit(result == 0 ? 0 : 3);
    }
    stkcr_run r;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal leaves the status at -1.
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    db_company_open("sm");
    r.transcript = read_file(transcript);
    const std::string after = system_log();
    r.log = after.size() >= before.size() ? after.substr(before.size()) : after;
    return r;
}

void stkcr_company::with_row_locked(const char* path, const char* key, const std::function<void()>& body) const {
    common_test::with_row_locked(path, key, body, "sm");
}

stkcr_run stkcr_company::child(const std::function<void()>& body, const std::string& script) const {
    static int runs = 0;
    const std::string tag = "child-" + std::to_string(++runs);
    const fs::path script_path = dir_ / ("script-" + tag + ".txt");
    const fs::path transcript = dir_ / ("transcript-" + tag + ".txt");
    std::ofstream(script_path) << script;
    const std::string before = system_log();
    dbi_shutdown();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("VESTRA_TODAY", "20240115", 1);
        setenv("VESTRA_TIME", "10:00:00", 1);
        db_company_open("sm");
        screen_configure(script_path.string(), transcript.string());
        // The fork copies the test's earlier failures into the child, so they are noted here and
        // not charged to body.
        const bool failed_before = ::testing::Test::HasFailure();
        body();
        const int failed = !failed_before && ::testing::Test::HasFailure() ? 1 : 0;
        run_finish_handlers();
        std::fflush(nullptr);
        _exit(failed);
    }
    stkcr_run r;
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    db_company_open("sm");
    r.transcript = read_file(transcript);
    const std::string after = system_log();
    r.log = after.size() >= before.size() ? after.substr(before.size()) : after;
    return r;
}

// Newest means the highest number at the start of the file name, not the latest file time:
// "12.txt" wins over "9.txt". The parent directory must be named spool, which keeps the script and
// transcript files in the root out of the choice.
std::string stkcr_company::newest_spool() const {
    fs::path newest;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir_, ec)) {
        if (e.path().extension() != ".txt" || e.path().parent_path().filename() != "spool") continue;
        if (newest.empty() || std::atol(e.path().filename().c_str()) > std::atol(newest.filename().c_str()))
            newest = e.path();
    }
    return newest.empty() ? "" : read_file(newest);
}

void stkcr_backend_test::SetUp() {
    std::string why;
    if (GetParam() == "pg" && (!std::getenv("VESTRA_PG") || !pg_server_reachable(why)))
        GTEST_SKIP() << "no PostgreSQL server: set VESTRA_PG, or run the tests with ./setup test";
}

void stkcr_clerks_test::SetUp() {
    stkcr_backend_test::SetUp();
    // The skip in the base method returns from that method alone, so it has to be tested here
    // before a company is created.
    if (IsSkipped()) return;
    tmux_ = terminal_pane::find_tmux();
    if (tmux_.empty()) GTEST_SKIP() << "tmux is not installed";
    co_ = std::make_unique<stkcr_company>(pg());
    check_ = co_->dir() / "idle_check.txt";
}

std::vector<std::string> stkcr_clerks_test::environment() const {
    std::vector<std::string> env = co_->environment();
    env.push_back("VESTRA_IDLE_CHECK=" + check_.string());
    return env;
}

// The first of args must be the program's entry name, because only the bundle path is put in front
// of them.
int stkcr_clerks_test::second_clerk(const std::vector<std::string>& args, const std::string& script) const {
    std::vector<std::string> command{stkcr_bundle_path()};
    command.insert(command.end(), args.begin(), args.end());
    return run_second_clerk(command, environment(), co_->dir(), script, 10);
}

std::string stkcr_clerks_test::second_output() const {
    return read_file(co_->dir() / "second_transcript.txt") + read_file(co_->dir() / "second_stderr.txt");
}
