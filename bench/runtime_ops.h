// What the database benchmarks share: the table of 10000 rows of 200 bytes
// with a unique 10-byte key, the four operations timed on the runtime
// (equal read, next read, write, locked read with rewrite), and the end of
// the run that prints the ratio runtime / direct per operation. Each
// benchmark adds its direct side (BM_Direct_<operation>) and its set-up.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/db/dbi.h"

namespace runtime_ops {

constexpr int rows = 10000;
constexpr int reclen = 200;

// The runtime's handle on the table "bench.t" of the current company.
inline int table = -1;
inline long next_key = rows;

inline void key_of(long n, char* out) { std::snprintf(out, 11, "K%09ld", n); }

inline void make_row(long n, char* row) {
    std::memset(row, 0, reclen);
    key_of(n, row);
    std::snprintf(row + 20, 40, "row %ld", n);
}

// Creates bench.t in the current company and fills it in one transaction.
inline void fill() {
    dbi_create("bench.t", 0, reclen, -1, 1, {{0, 10}});
    table = dbi_open("bench.t", 1, 0, 1);
    char row[reclen];
    dbi_beginx();
    for (long n = 0; n < rows; ++n) {
        make_row(n, row);
        dbi_write(table, row, reclen, 0);
    }
    dbi_commitx();
}

inline void BM_Runtime_EqualRead(benchmark::State& state) {
    char key[16], row[reclen];
    long n = 0;
    for (auto _ : state) {
        key_of((n = (n + 7919) % rows), key);
        if (dbi_read(table, DBI_EQUAL, key, 1, 0, row, reclen) != 0) state.SkipWithError("read failed");
    }
}
BENCHMARK(BM_Runtime_EqualRead);

inline void BM_Runtime_NextRead(benchmark::State& state) {
    char key[16], row[reclen];
    dbi_read(table, DBI_FIRST, key, 1, 0, row, reclen);
    for (auto _ : state) {
        if (dbi_read(table, DBI_NEXT, key, 1, 0, row, reclen) != 0) dbi_read(table, DBI_FIRST, key, 1, 0, row, reclen);
    }
}
BENCHMARK(BM_Runtime_NextRead);

inline void BM_Runtime_Write(benchmark::State& state) {
    char row[reclen];
    for (auto _ : state) {
        make_row(next_key++, row);
        if (dbi_write(table, row, reclen, 0) != 0) state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_Runtime_Write);

inline void BM_Runtime_LockedReadRewrite(benchmark::State& state) {
    char key[16], row[reclen];
    long n = 0;
    for (auto _ : state) {
        key_of((n = (n + 7919) % rows), key);
        if (dbi_read(table, DBI_EQUAL, key, 1, 1, row, reclen) != 0) state.SkipWithError("read failed");
        row[30]++;
        if (dbi_rewrt(table, row, reclen, 1) != 0) state.SkipWithError("rewrite failed");
    }
}
BENCHMARK(BM_Runtime_LockedReadRewrite);

// Prints the runs as usual and keeps each one's time per iteration.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

// Runs the benchmarks and prints the ratio runtime / direct of each
// operation; direct names the direct side in the heading. The time per
// iteration of each benchmark, by name.
inline std::map<std::string, double> run_and_compare(const char* direct) {
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nruntime / %s (target: at most 2)\n", direct);
    for (const char* op : {"EqualRead", "NextRead", "Write", "LockedReadRewrite"}) {
        const auto ours = reporter.times.find(std::string("BM_Runtime_") + op);
        const auto theirs = reporter.times.find(std::string("BM_Direct_") + op);
        if (ours == reporter.times.end() || theirs == reporter.times.end() || theirs->second <= 0) continue;
        std::printf("  %-18s %5.2f\n", op, ours->second / theirs->second);
    }
    return reporter.times;
}

}  // namespace runtime_ops
