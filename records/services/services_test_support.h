// Test support of the record services' tests: a temporary root with
// companies made through the real database runtime, system keys and the
// installed-project list of a company, and runs in a child process.
//
// The feature switches and the narrative-code caches keep their answers
// for the life of the process, as in a program run. A run of a test's
// calls starts with them as a program starts, whatever ran before: with
// them forgotten, in this process (in_process) or in a child (in_child)
// where the body needs a process of its own.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes a data home of the test's own: every data folder of the source
    // tree, with the extra files (path below data/ and text) added; sets
    // VESTRA_HOME to it. Call before make_company.
    void use_test_home(const std::vector<std::pair<std::string, std::string>>& extra_files);
    // Creates the company (a plain name) in the temporary root.
    void make_company(const std::string& name);
    // Opens the company in the current process (in a child).
    static void open_company(const std::string& name);
    // Writes the company's installed-project list.
    void set_projects(const std::string& company, std::initializer_list<const char*> codes);
    void set_projects(const std::string& company, const std::vector<std::string>& codes);
    // Sets a system key of the company (value null removes it).
    void set_key(const std::string& company, const char* name, const char* value);
    // Writes rows into a table of the company (path relative to the
    // company directory).
    void put_rows(const std::string& company, const char* table, const std::vector<std::string>& rows);

    struct child_run {
        int status = -1;          // exit status; -1 when it did not exit
        std::string out;          // what the child wrote with note()
        std::string transcript;   // the screen transcript
    };
    // How a child is to end: clean (status 0, else the test fails), or
    // with a status the caller checks itself (a fatal end, say).
    enum class child_end { clean, checked_by_caller };
    // Runs body in a child process with the script's keys (one a line)
    // for the screen. The child exits 0 when body returns, 1 when an
    // expectation failed in it. An expectation that failed in the child
    // fails the test here, however the child ended; so does a status other
    // than 0 unless end says the caller checks it.
    child_run in_child(const std::function<void()>& body, const std::string& script = "",
                       child_end end = child_end::clean);
    // Runs body in this process as in_child runs it in a child, for a body
    // that needs no process of its own (it neither ends the program nor
    // needs its finish handlers, holds no lock for another process): what
    // the process keeps for its life (the switches' answers, the narrative
    // codes, the screen's forms and allowed keys) is forgotten first, as at
    // a program's start, and every handle of the body is closed afterwards,
    // its transaction aborted. What the body notes is the run's out; its
    // status is 1 when an expectation failed in it.
    child_run in_process(const std::function<void()>& body, const std::string& script = "");
    // From inside a child: appends a line to what the parent receives.
    static void note(const std::string& line);
    static void note(const std::string& name, long value) { note(name + "=" + std::to_string(value)); }
    static void note(const std::string& name, const std::string& value) { note(name + "=" + value); }
    static void note(const std::string& name, const char* value) { note(name + "=" + std::string(value)); }

    std::filesystem::path root_;
    // The environment the test replaced (name, value; no value: unset),
    // put back at its end.
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_environment_;
};

// "name=value" lines of a child's output as pairs, in order.
std::vector<std::pair<std::string, std::string>> child_lines(const std::string& out);
// The value noted under name ("" when none).
std::string child_value(const std::string& out, const std::string& name);
// Number of lines of text that contain what.
int count_lines(const std::string& text, const std::string& what);
