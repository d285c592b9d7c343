// The frame of the benchmarks that set a run of n against one of 2n, each
// on companies of its own: a root made for the program under the
// temporary directory, the day fixed, a screen under an empty script for
// work that shows its progress, the two runs' times kept as they are
// reported and their ratio printed after them, and the root removed again
// (the PostgreSQL schemas under it too).
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "platform/screen/screen_state.h"

struct ratio_bench {
    const char* root_prefix;  // of the root's folder name
    const char* today;        // VESTRA_TODAY of the runs
    const char* small_run;    // the reported names of the two runs
    const char* large_run;
    const char* ratio_text;   // printed before the ratio
};

// Prints the runs as usual and keeps each one's time.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

// Runs the program's benchmarks in the frame; root (when given) holds the
// root's path for the benchmarks while they run.
inline int ratio_bench_main(int argc, char** argv, const ratio_bench& b, std::string* root = nullptr) {
    benchmark::Initialize(&argc, argv);
    std::string folder = (std::filesystem::temp_directory_path() / (std::string(b.root_prefix) + "-XXXXXX")).string();
    if (!mkdtemp(folder.data())) std::abort();
    if (root) *root = folder;
    setenv("VESTRA_ROOT", folder.c_str(), 1);
    setenv("VESTRA_TODAY", b.today, 1);
    const std::string script = folder + "/script";
    std::ofstream(script) << "";
    screen_configure(script, "/dev/null");
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto small = reporter.times.find(b.small_run);
    const auto large = reporter.times.find(b.large_run);
    if (small != reporter.times.end() && large != reporter.times.end() && small->second > 0)
        std::printf("\n%s  %5.2f\n", b.ratio_text, large->second / small->second);
    dbi_shutdown();
    pg_stores_drop_under(folder);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
