// Test support of stock record maintenance: a company of its own in a
// fresh root (with a financial calendar, a warehouse or two and the keys
// the program reads), runs of the real vestras bundle on it, scripted or
// in a tmux pane, and its stock records and system log read back.
#pragma once
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/stock/stock_record/stock_record.h"
#include "platform/screen/test_programs.h"

struct stkcr_run {
    int status = -1;  // exit status, -1 when the program did not exit normally
    std::string transcript;
    std::string err;
    std::string log;  // what the run added to the system log
};

class stkcr_company {
public:
    // Creates company "sm" with warehouses 01 (Main) and 02 (North), the
    // stock period 01 of 2024 in a calendar of months, and opens it here.
    stkcr_company();
    // The same company with its tables on the PostgreSQL server of
    // VESTRA_PG when postgres is set (the caller skips without a server).
    explicit stkcr_company(bool postgres);
    ~stkcr_company();
    stkcr_company(const stkcr_company&) = delete;
    stkcr_company& operator=(const stkcr_company&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    // Sets a system key (null removes it).
    void set_key(const char* name, const char* value) const;
    // The installed projects (DA codes).
    void set_projects(std::initializer_list<const char*> codes) const;
    void add_warehouse(const char* code, const char* description) const;
    // Writes a stock record: a cleared record of the key, changed by edit.
    void add_stock(const char* warehouse, const char* product,
                   const std::function<void(stock_row&, stock_x&)>& edit = nullptr) const;
    // The stock record of the key, when there is one.
    std::optional<stock_row> stock(const char* warehouse, const char* product) const;
    // Writes a row into a table by path (relative to the company).
    void put_row(const char* path, const void* row, int length) const;
    // True when the table at path has a row of the key (key 1).
    bool has_row(const char* path, const char* key) const;

    // Runs "vestras vstr_stkcr <params>" under the script (a key or "=text"
    // a line), with the test clock 15/01/24 10:00:00.
    stkcr_run run(const std::vector<std::string>& params, const std::string& script) const;
    // The same for another program of the bundle.
    stkcr_run run_entry(const char* entry, const std::vector<std::string>& params, const std::string& script) const;
    // Runs st_stock_maint(params...) in a child process of the test with
    // the script, after setup (which registers the hooks a test needs);
    // the program's own end ends the child.
    stkcr_run run_here(const std::vector<std::string>& params, const std::string& script,
                       const std::function<void()>& setup = nullptr) const;
    // Runs body in a child process on the company, the screen under the
    // script; the child fails when an expectation inside it failed.
    stkcr_run child(const std::function<void()>& body, const std::string& script) const;
    // Runs body while another process holds the lock of the row of key in
    // the table at path.
    void with_row_locked(const char* path, const char* key, const std::function<void()>& body) const;
    // The environment of a run, as NAME=value settings.
    std::vector<std::string> environment() const;
    // The whole system log of the company.
    std::string system_log() const;
    // The text of the company's newest spool job, "" when none.
    std::string newest_spool() const;

private:
    std::filesystem::path dir_;
};

// Tests that run on both back ends: the parameter "sqlite" or "pg" (the
// latter skipped without a PostgreSQL server), with pg() to hand to the
// company; instantiate with STKCR_BACKEND_TESTS(fixture).
class stkcr_backend_test : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override;
    bool pg() const { return GetParam() == "pg"; }
};
#define STKCR_BACKEND_TESTS(fixture)                                                  \
    INSTANTIATE_TEST_SUITE_P(Backends, fixture, ::testing::Values("sqlite", "pg"), \
                             [](const ::testing::TestParamInfo<std::string>& i) { return i.param; })

// Tests of two clerks at once, on both back ends: a company of the
// parameter's back end, a tmux for the first clerk (skipped without one),
// and the idle check file that the programs of the test append to.
class stkcr_clerks_test : public stkcr_backend_test {
protected:
    void SetUp() override;
    // The environment of the programs: the company's, with the idle check.
    std::vector<std::string> environment() const;
    // The second clerk's run of vestras args under script: his exit status,
    // -1 when he has not ended within ten seconds (he is then killed).
    int second_clerk(const std::vector<std::string>& args, const std::string& script) const;
    // What the second clerk's run showed and wrote to its errors.
    std::string second_output() const;
    std::unique_ptr<stkcr_company> co_;
    std::string tmux_;
    std::filesystem::path check_;
};

// The path of the vestras bundle under test.
std::string stkcr_bundle_path();
// n copies of a script line ("TAB\n").
std::string repeat(const std::string& line, int n);
// The number of times text occurs in s.
int count_of(const std::string& s, const std::string& text);
