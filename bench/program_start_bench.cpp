// The start of a program: sales order entry started on the demonstration
// company under the scripted driver and ended at once (F1 at the order
// number), as a clerk starts it many times a day; the goal is 50 ms. Beside
// it the loads that a start pays for: the table definitions and the message
// catalogue, each from the build's pack and from the loose files of a copy
// of the data folder (what a start pays when the pack does not match).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/build_paths.h"
#include "platform/base/env.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/db/table_defs.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string root;        // the companies of the benchmark
std::string loose_home;  // a copy of the data home that no pack matches
std::string script;      // F1

// Runs a program of the build with the environment given added; its exit
// status, or -1 when it could not be started.
int run(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) {
    std::vector<std::string> env_text = extra_env;
    for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
    std::vector<char*> args, envs;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const auto& e : env_text) envs.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envs.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int st = posix_spawn(&pid, args[0], &quiet, nullptr, args.data(), envs.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (st != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool prepare() {
    root = temp_folder_make("vestra-start-bench");
    if (root.empty()) return false;
    script = root + "/exit.script";
    std::ofstream(script) << "F1\n";
    loose_home = root + "/home";
    fs::create_directories(loose_home);
    fs::copy(data_path(""), loose_home + "/data", fs::copy_options::recursive);
    // The demonstration company, made by its own script through the programs.
    const int st = run({"/bin/bash", std::string(build_source_dir()) + "/tools/demo-company", build_binary_dir(), "demo"},
                       {"VESTRA_ROOT=" + root});
    if (st != 0) std::fprintf(stderr, "the demonstration company could not be made (status %d)\n", st);
    return st == 0;
}

void BM_order_entry_start(benchmark::State& state) {
    const std::vector<std::string> argv = {build_program_path("bundles/vestrad"), "--script", script, "vstr_opord",
                                           ""};
    std::vector<std::string> env = {"VESTRA_ROOT=" + root, "VESTRA_COMPANY=demo"};
    if (state.range(0) == 0) env.push_back("VESTRA_HOME=" + loose_home);
    for (auto _ : state)
        if (run(argv, env) != 0) state.SkipWithError("the program did not end normally");
    state.SetLabel(state.range(0) ? "packed data" : "loose data files");
}
BENCHMARK(BM_order_entry_start)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_table_definitions_load(benchmark::State& state) {
    const std::string dir = state.range(0) ? data_path("tables") : loose_home + "/data/tables";
    for (auto _ : state) benchmark::DoNotOptimize(table_defs_load_dir(dir).tables.size());
    state.SetLabel(state.range(0) ? "packed data" : "loose data files");
}
BENCHMARK(BM_table_definitions_load)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_message_catalogue_load(benchmark::State& state) {
    if (state.range(0) == 0) setenv("VESTRA_HOME", loose_home.c_str(), 1);
    for (auto _ : state) {
        msg_reload();
        benchmark::DoNotOptimize(fmsg("form_file_bad", "x"));
    }
    unsetenv("VESTRA_HOME");
    msg_reload();
    state.SetLabel(state.range(0) ? "packed data" : "loose data files");
}
BENCHMARK(BM_message_catalogue_load)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!prepare()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
