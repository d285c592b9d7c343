/*
 * Spawns programs for the tests, either directly or inside a tmux server on a private socket, and
 * collects their results as an exit status and files. The run functions build on start_program and
 * fold a wait status into one int, where -1 stands for everything but a normal exit. Screen
 * captures, keys and resizing each run one tmux command, whose standard output lands in tmux.out
 * of dir_, so calls on one folder must not overlap. A pane needs start before the calls that
 * address session "t", and its shell reports the program's end through the status file.
 */
#include "platform/screen/test_programs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/base/build_paths.h"

extern char** environ;

int start_program(std::vector<std::string> args, std::vector<std::string> env, const std::filesystem::path& err) {
    std::vector<char*> argv, envp;
    // The pointers lead into the strings of args and env, so both vectors must stay unchanged
    // until posix_spawn has returned. args must not be empty, and args[0] must be a path, since
    // posix_spawn does not search PATH.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    // Only input and error output are redirected; standard output stays that of the test. O_TRUNC
    // keeps an earlier run's errors out of this one's.
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&fa);
    return started ? pid : -1;
}

int run_program(std::vector<std::string> args, std::vector<std::string> env, const std::filesystem::path& err) {
    const int pid = start_program(std::move(args), std::move(env), err);
    if (pid < 0) return -1;
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

int run_program_within(std::vector<std::string> args, std::vector<std::string> env, const std::filesystem::path& err,
                       int seconds) {
    const int pid = start_program(std::move(args), std::move(env), err);
    if (pid < 0) return -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int st = 0;
    while (std::chrono::steady_clock::now() < end) {
        // With WNOHANG, waitpid gives 0 while the program runs and its pid once it has ended. That
        // call also reaps it, so the pid must not be used afterwards.
        if (waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A program that ends during the last 50 ms sleep also comes here and counts as late. The
    // second waitpid blocks until the kill has taken effect, so no zombie is left behind.
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
    return -1;
}

int run_second_clerk(std::vector<std::string> args, std::vector<std::string> env, const std::filesystem::path& dir,
                     const std::string& script, int seconds) {
    const std::filesystem::path script_path = dir / "second_script.txt";
    // The temporary stream closes at the end of this statement, so the script is completely
    // written before the program starts and reads it.
    std::ofstream(script_path) << script;
    env.push_back("VESTRA_SCRIPT=" + script_path.string());
    env.push_back("VESTRA_TRANSCRIPT=" + (dir / "second_transcript.txt").string());
    return run_program_within(std::move(args), std::move(env), dir / "second_stderr.txt", seconds);
}

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

terminal_pane::terminal_pane(std::string tmux, std::filesystem::path dir) : tmux_(std::move(tmux)), dir_(std::move(dir)) {}

terminal_pane::~terminal_pane() { tmux({"kill-server"}); }

std::string terminal_pane::find_tmux() {
    const char* path = std::getenv("PATH");
    const std::string p = path ? path : "/usr/bin:/bin";
    // An empty part of PATH means the current directory: "/a::/b" tries /a/tmux, ./tmux and
    // /b/tmux. The test is <= so that a colon at the very end still yields its empty last part.
    for (size_t start = 0; start <= p.size();) {
        const size_t colon = p.find(':', start);
        const std::string dir = p.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/tmux";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return "";
}

int terminal_pane::tmux(const std::vector<std::string>& args, std::string* out) const {
    // -u: the pane's text is UTF-8, whatever the test's own locale.
    std::vector<std::string> a{tmux_, "-u", "-S", (dir_ / "tmux.sock").string()};
    a.insert(a.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    const std::string capture = (dir_ / "tmux.out").string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // If the spawn fails, st stays -1. Its low seven bits are then all set, which WIFEXITED does
    // not take for a normal exit, so the result is -1.
    int st = -1;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) waitpid(pid, &st, 0);
    posix_spawn_file_actions_destroy(&fa);
    if (out) *out = read_file(capture);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

bool terminal_pane::start(const std::vector<std::string>& env, const std::vector<std::string>& args) const {
    // A status left in the folder by a pane before (the same test run again)
    // would read as this program's end before it has begun.
    std::error_code ec;
    std::filesystem::remove(dir_ / "status", ec);
    // The tmux server inherits the test's whole environment, so env -i clears it and the program
    // sees just the settings added here. The single quotes keep blanks and $ from the shell; the
    // quoted texts must hold no single quote themselves.
    std::string cmd = "env -i";
    for (const std::string& e : env)
        if (e.rfind("VESTRA_", 0) == 0 || e.rfind("PATH=", 0) == 0) cmd += " '" + e + "'";
    cmd += " TERM=screen";
    for (const std::string& a : args) cmd += " '" + a + "'";
    // The sleep keeps the pane open after the program's end, so that its last screen can still be
    // captured. program_pid relies on this command's name to tell it from the program.
    cmd += "; echo exit=$? > '" + (dir_ / "status").string() + "'; sleep 30";
    return tmux({"new-session", "-d", "-x", "80", "-y", "24", "-s", "t", cmd}) == 0;
}

std::string terminal_pane::screen() const {
    std::string s;
    tmux({"capture-pane", "-p", "-t", "t"}, &s);
    return s;
}

std::string terminal_pane::screen_with_attributes() const {
    std::string s;
    tmux({"capture-pane", "-e", "-p", "-t", "t"}, &s);
    return s;
}

bool terminal_pane::wait_for(const std::string& text) const {
    for (int i = 0; i < 200; ++i) {
        // The pane's lines are separated by newlines in the capture, so a text that runs over two
        // lines is not found.
        if (screen().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A name that tmux knows, such as "Enter", becomes that key; type passes -l so that the same word
// is sent letter by letter.
void terminal_pane::keys(const std::vector<std::string>& names) const {
    std::vector<std::string> a{"send-keys", "-t", "t"};
    a.insert(a.end(), names.begin(), names.end());
    tmux(a);
}

// "--" ends tmux's options, so that a text beginning with '-' (a negative
// quantity) is typed rather than taken for one.
void terminal_pane::type(const std::string& text) const { tmux({"send-keys", "-t", "t", "-l", "--", text}); }

void terminal_pane::resize(int cols, int lines) const {
    tmux({"resize-window", "-t", "t", "-x", std::to_string(cols), "-y", std::to_string(lines)});
}

std::string terminal_pane::status() const {
    for (int i = 0; i < 200; ++i) {
        const std::string s = read_file(dir_ / "status");
        // The shell creates the file before echo writes to it, so an empty file means not yet
        // ended, just as a missing one does.
        if (!s.empty()) return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
}

int terminal_pane::program_pid() const {
    std::string out;
    if (tmux({"list-panes", "-t", "t", "-F", "#{pane_pid}"}, &out) != 0) return -1;
    const long shell = std::atol(out.c_str());
    if (shell <= 0) return -1;
    // The shell of the pane runs the program as its child.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process may end between the listing and this read; the text is then empty, no ')' is
        // found and the entry is skipped.
        const std::string stat = read_file(entry.path() / "stat");
        // The command name stands in brackets and may itself hold blanks or brackets, so parsing
        // begins after the last one: "812 (a) b) S 800" gives state S and parent 800.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        long parent = 0;
        char state = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &parent) != 2) continue;
        if (parent != shell) continue;
        const std::string command = read_file(entry.path() / "comm");
        // Once the program has ended, the shell's child is the closing sleep of start, which must
        // not pass for the program.
        if (command.rfind("sleep", 0) == 0) continue;
        return std::atoi(name.c_str());
    }
    return -1;
}

std::vector<std::string> program_environment(const std::filesystem::path& root, const std::string& company) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        // Outside VESTRA_ settings are dropped unless they begin with one of the three prefixes:
        // VESTRA_PGHOST stays, VESTRA_SCRIPT goes. Dropping them first leaves the values added
        // below as the sole ones of their names, as getenv would otherwise find an inherited one
        // first.
        if (v.rfind("VESTRA_", 0) != 0 || v.rfind("VESTRA_PG", 0) == 0 || v.rfind("VESTRA_BACKEND", 0) == 0 ||
            v.rfind("VESTRA_IDLE_CHECK=", 0) == 0)
            env.push_back(v);
    }
    const char* home = std::getenv("VESTRA_HOME");
    env.push_back(std::string("VESTRA_HOME=") + (home ? home : build_source_dir()));
    env.push_back("VESTRA_ROOT=" + root.string());
    env.push_back("VESTRA_COMPANY=" + company);
    env.push_back("VESTRA_TODAY=20240115");
    env.push_back("VESTRA_TIME=10:00:00");
    env.push_back("VESTRA_USER=clerk");
    return env;
}
