#include "platform/report/link.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/base/build_paths.h"
#include "platform/base/env.h"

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
    for (const std::string& dir : {env_text("VESTRA_BIN"), std::string(VESTRA_PROGRAM_DIR)}) {
        if (!dir.empty() && executable(dir + "/" + program)) return dir + "/" + program;
    }
    std::string path = env_text("PATH");
    if (path.empty()) path = "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t colon = path.find(':', start);
        if (colon == std::string::npos) colon = path.size();
        const std::string dir = colon > start ? path.substr(start, colon - start) : std::string(".");
        if (executable(dir + "/" + program)) return dir + "/" + program;
        start = colon + 1;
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
