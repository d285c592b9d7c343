// Running one test of this test program again in a program of its own,
// for what a process settles once (the table definitions of a data home,
// the extension tables of the projects installed).
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// Runs this test program again for the one test named, in a process of
// its own with variable set to "1" (so that what a process settles once,
// such as the extension tables of the projects installed, is settled anew
// for the test): whether it passed.
inline bool passes_in_fresh_program(const char* test, const char* variable) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string filter = std::string("--gtest_filter=") + test;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv(variable, "1", 1);
        execl(self.c_str(), self.c_str(), filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
