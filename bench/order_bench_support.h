// What the benchmarks of an order of 1,000 lines against one of 2,000
// share: the clocks of a run, the company they make in a temporary root,
// system keys and stock settings of a run without pop-ups, the loop of a
// benchmark and the main that prints the ratio of the two orders.
#pragma once
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <type_traits>

#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"

// What a run took.
struct bench_timing {
    double wall = 0;  // seconds
    double cpu = 0;   // seconds of processor time of the process that ran it
};

// Started on construction; taken() is the elapsed and processor time since.
class bench_clock {
public:
    bench_timing taken() const {
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(),
                static_cast<double>(std::clock() - cpu_start_) / CLOCKS_PER_SEC};
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::clock_t cpu_start_ = std::clock();
};

// Makes a new root /tmp/vestra-<name>-bench-XXXXXX, points VESTRA_ROOT at
// it (and SLEEP at 1 when quick_waits), creates company "bench" there and
// opens it. The root's path; a failure ends the program.
inline std::string bench_company_make(const char* name, bool quick_waits) {
    std::string tmpl = std::string("/tmp/vestra-") + name + "-bench-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    setenv("VESTRA_ROOT", tmpl.c_str(), 1);
    if (quick_waits) setenv("SLEEP", "1", 1);
    if (db_company_create("bench", "Benchmark") < 0 || db_company_open("bench") < 0) {
        std::fprintf(stderr, "%s\n", dbi_errmsg());
        std::abort();
    }
    return tmpl;
}

// Writes a row into the table at path of the open company; a failure
// ends the program.
inline void bench_row_write(const char* path, const void* row, int length) {
    const dbi_handle h(dbi_open(path, 1, 0, 1));
    if (!h.ok() || dbi_write(h.get(), row, length, 0) < 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", path, dbi_errmsg());
        std::exit(1);
    }
}

// Sets a system key of the open company, adding it when missing; a
// failure ends the program.
inline void bench_key_set(const char* name, const char* value) {
    const dbi_handle h(dbi_open("sysdir.m", 1, 0, 1));
    if (!h.ok()) std::abort();
    sysdir_rec row{};
    char key[64] = {};
    std::snprintf(key, sizeof key, "%s", name);
    const bool found = dbi_read(h.get(), DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0;
    field_set(row.key, name);
    field_set(row.value, value);
    if ((found ? dbi_rewrt(h.get(), &row, sizeof row, 0) : dbi_write(h.get(), &row, sizeof row, 0)) < 0) std::abort();
}

// Loads the stock settings of the open company for a run without pop-ups.
inline void bench_stock_run() {
    st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr);
    st_settings().run_mode = 2;
}

// The loop of a benchmark whose argument is the lines of the order: runs
// order(lines), reports its elapsed time as the iteration's and its
// processor time as a counter, and keeps the timing in taken[lines].
inline void bench_order_runs(benchmark::State& state, std::map<int, bench_timing>& taken,
                             const std::function<bench_timing(int)>& order) {
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const bench_timing t = order(lines);
        state.SetIterationTime(t.wall);
        state.counters["processor_s"] = t.cpu;
        taken[lines] = t;
    }
}

// Runs step in a process of its own, so that the switches and keys a
// process reads once are read afresh for each run, and hands back the
// timing step returns. step exits the child with a status other than 0
// when it fails; then, or when no timing comes back, the benchmark ends
// with a message naming what.
// The timing is any plain value step returns (one step's, or a table of
// several).
template <class Step>
auto bench_in_child(const char* what, Step step) -> decltype(step()) {
    using timing = decltype(step());
    static_assert(std::is_trivially_copyable_v<timing>, "a timing crosses the pipe as bytes");
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) std::abort();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        const timing t = step();
        if (write(pipe_fds[1], &t, sizeof t) != sizeof t) _exit(1);
        dbi_shutdown();
        _exit(0);
    }
    close(pipe_fds[1]);
    timing t{};
    const bool got = read(pipe_fds[0], &t, sizeof t) == sizeof t;
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the %s process failed (%d)\n", what, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        std::exit(1);
    }
    return t;
}

// The best elapsed and processor times of three runs of run(lines), so that
// a busy machine does not decide the ratio.
inline bench_timing bench_best_of_three(const std::function<bench_timing(int)>& run, int lines) {
    bench_timing best = run(lines);
    for (int i = 0; i < 2; ++i) {
        const bench_timing t = run(lines);
        if (t.wall < best.wall) best.wall = t.wall;
        if (t.cpu < best.cpu) best.cpu = t.cpu;
    }
    return best;
}

// Prints the line comparing the order of 2,000 lines with the one of
// 1,000 after prefix, when both ran.
inline void bench_ratio_print(std::map<int, bench_timing>& runs, const std::string& prefix = "") {
    if (!runs.count(1000) || !runs.count(2000)) return;
    const bench_timing small = runs[1000], large = runs[2000];
    // Processor time beside the elapsed time: on a loaded machine the
    // elapsed time mostly measures the wait for a processor.
    std::printf("%sratio 2000 / 1000 lines: %.2f (processor %.2f; target at most 2.2, 1000 lines within 1 s)\n",
                prefix.c_str(), large.wall / small.wall, large.cpu / small.cpu);
}

// Runs the benchmarks named on the command line, then report(), then
// closes the database and removes root (when one was made). The exit
// status of the program.
inline int bench_main(int argc, char** argv, const std::string& root, const std::function<void()>& report) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    report();
    dbi_shutdown();
    if (!root.empty()) std::filesystem::remove_all(root);
    return 0;
}

// bench_main for a benchmark of orders of 1,000 and 2,000 lines whose
// timings stand in taken: the report is the time of 1,000 lines and the
// ratio of the two.
inline int bench_lines_main(int argc, char** argv, const std::string& root, std::map<int, bench_timing>& taken) {
    return bench_main(argc, argv, root, [&taken] {
        if (!taken.count(1000) || !taken.count(2000)) return;
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "1000 lines %.3f s, ", taken[1000].wall);
        bench_ratio_print(taken, prefix);
    });
}
