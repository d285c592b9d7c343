// Test support of the screen runtime's tests: a private data folder with
// the test bundle's forms and texts, and runs of the test bundle.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/screen/test_programs.h"

struct bundle_run {
    int status = -1;  // exit status, -1 when it did not exit normally
    std::string transcript;
    std::string err;
};

class screen_test_home {
public:
    screen_test_home();
    ~screen_test_home();
    const std::filesystem::path& dir() const { return dir_; }
    std::string home() const { return (dir_ / "home").string(); }
    // Runs the test bundle with args; script is the script's text (none
    // when empty). extra: more environment settings "NAME=value".
    bundle_run run(const std::vector<std::string>& args, const std::string& script,
                   const std::vector<std::string>& extra = {}) const;
    // Creates company "co1" in the test's root and opens it in this
    // process; later runs of the bundle work in it.
    void make_company();

private:
    std::filesystem::path dir_;
    bool company_ = false;
    // The environment make_company replaced (name, value; no value: unset),
    // put back at the end.
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_environment_;
};

// Path of the test bundle program.
std::string test_bundle_path();
