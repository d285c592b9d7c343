// A test's own list of the waits with a write transaction open: the
// programs and children it starts meanwhile append their lines to file.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace common_test {

// An empty file of the test's own for the list: in the tests' temporary
// folder, named after stem and this process.
inline std::string idle_check_file(const std::string& stem) {
    const std::string file = ::testing::TempDir() + stem + "-" + std::to_string(getpid());
    std::remove(file.c_str());
    return file;
}

// Sets VESTRA_IDLE_CHECK to file for the scope (the waits of the runs it
// starts are listed there), then gives back the setting a whole run of
// the tests may have made.
class idle_check_scope {
public:
    explicit idle_check_scope(const std::string& file) {
        const char* was = std::getenv("VESTRA_IDLE_CHECK");
        had_ = was != nullptr;
        if (was) was_ = was;
        setenv("VESTRA_IDLE_CHECK", file.c_str(), 1);
    }
    ~idle_check_scope() {
        if (had_) setenv("VESTRA_IDLE_CHECK", was_.c_str(), 1);
        else unsetenv("VESTRA_IDLE_CHECK");
    }
    idle_check_scope(const idle_check_scope&) = delete;
    idle_check_scope& operator=(const idle_check_scope&) = delete;

private:
    bool had_ = false;
    std::string was_;
};

}  // namespace common_test
