// Test support of size and colour code maintenance: a company of its own
// in a fresh root, runs of the real vestrad bundle on it (scripted, or in
// a tmux pane as a clerk at a terminal), and its code tables and spool
// read back.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen/test_programs.h"
#include "sales/sizcol/sizcol.h"

struct sizcol_run {
    int status = -1;  // exit status, -1 when the program did not exit normally
    std::string transcript;
    std::string err;
};

class sizcol_company {
public:
    // Creates company "sz" in a fresh root and opens it in this process;
    // sizes are size_length and colours colour_length characters long, with
    // families of 6 (size_length 0 keeps a new company's lengths), and F6 is
    // offered (VXGENCODE YES) when generate is set.
    explicit sizcol_company(int size_length = 3, int colour_length = 3, bool generate = true);
    ~sizcol_company();
    sizcol_company(const sizcol_company&) = delete;
    sizcol_company& operator=(const sizcol_company&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    // Sets a system key of the company (adds it when missing).
    void set_key(const char* name, const char* value);
    // Adds a row to the sizes ('S') or the colours ('C').
    void add(char kind, const char* code, const char* sequence, const char* description = "",
             const char* long_description = "");
    // The rows of the kind's table in code order; one row by its code.
    std::vector<sizcol_row> rows(char kind) const;
    std::optional<sizcol_row> row(char kind, const char* code) const;

    // Runs "vestrad vstr_sizcol <parameter>" under the script (one line a
    // key or "=text"), with the test clock 15/01/24 10:00:00.
    sizcol_run run(const std::string& parameter, const std::string& script) const;
    // The same with the script, transcript and error output of its own
    // (files named after name), so that several runs may go at once.
    sizcol_run run_in(const std::string& parameter, const std::string& script, const std::string& name) const;
    // The environment of a run, as NAME=value settings.
    std::vector<std::string> environment() const;
    // The text of the newest spool job of the company, "" when none.
    std::string last_spool_job() const;

private:
    std::filesystem::path dir_;
};

// The path of the vestrad bundle under test.
std::string sizcol_bundle_path();
// Reads a whole file ("" when it cannot).
// The text of a fixed-width field without its trailing blanks.
std::string sizcol_text(const char* field, size_t width);
template <size_t N>
std::string sizcol_text(const char (&field)[N]) {
    return sizcol_text(field, N);
}
