#include "platform/report/link.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/base/build_paths.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/db/company.h"

extern char** environ;

#ifndef VESTRA_PROGRAM_DIR
#define VESTRA_PROGRAM_DIR ""
#endif

namespace {

bool executable(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string t_link_resolve(const std::string& program) {
    if (program.empty()) return {};
    if (program.find('/') != std::string::npos) return executable(program) ? program : std::string();
    // A bare name is the system's own program: never looked for on PATH
    // (whose empty step is the current folder) nor in a folder the
    // environment names, so that nothing a clerk can set starts in its
    // place.
    std::vector<std::string> dirs;
    {
        const int saved = errcode;
        int missing = 1;
        const std::string key = syskey("VXPROGPATH", SYSKEY_TRIM, nullptr, &missing);
        errcode = saved;
        if (!missing && !key.empty()) dirs.push_back(buildpath("VXPROGPATH", ""));
    }
    dirs.emplace_back(VESTRA_PROGRAM_DIR);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        const std::string exe(self, static_cast<size_t>(n));
        dirs.push_back(exe.substr(0, exe.find_last_of('/')));
    }
    for (const std::string& dir : dirs) {
        if (!dir.empty() && executable(dir + "/" + program)) return dir + "/" + program;
    }
    return {};
}

int t_link(const std::vector<std::string>& argv, int) {
    if (argv.empty()) return -1;
    for (const std::string& a : argv)
        if (a.find('\0') != std::string::npos) return -1;
    const std::string program = t_link_resolve(argv[0]);
    if (program.empty()) return -1;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::fflush(nullptr);  // what the caller wrote comes before the program's output
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}
