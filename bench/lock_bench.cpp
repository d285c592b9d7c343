// Many clerks at once, in full: 16 real processes on one company doing
// locked increments of one row, transfers between 2 rows and among 100,
// and numbering with half the processes numbering before they write and
// half after; and, asking for a row again after a pause as the programs
// do, writes followed by a locked increment beside increments followed by
// a write, and the same numbering. On the runtime's own store and on
// PostgreSQL. Each run
// prints its commits per second and the longest time one operation took
// from its first try to its commit, and fails when an invariant broke or
// an operation was given up.
//
// PostgreSQL is the server of VESTRA_PG; without one its runs are skipped,
// saying so.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/env.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/lock_stress.h"
#include "platform/db/pg_store.h"

namespace {

// Operations per process of each work.
int operations_of(stress_work w) {
    switch (w) {
        case stress_work::increments: return 2000;
        case stress_work::transfers_2: return 2000;
        case stress_work::transfers_100: return 1000;
        case stress_work::numbering: return 100;
        case stress_work::write_then_lock: return 200;
        case stress_work::numbering_in_place: return 100;
    }
    return 100;
}

void BM_ManyClerks(benchmark::State& state) {
    const auto backend = state.range(0) == 0 ? db_backend::native : db_backend::postgres;
    const auto work = static_cast<stress_work>(state.range(1));
    if (backend == db_backend::postgres) {
        std::string why;
        if (env_text("VESTRA_PG").empty()) {
            state.SkipWithError("no PostgreSQL server given: set VESTRA_PG");
            return;
        }
        if (!pg_server_reachable(why)) {
            state.SkipWithError(("cannot reach the server of VESTRA_PG: " + why).c_str());
            return;
        }
    }
    char tmpl[] = "/tmp/vestra-lock-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string root = tmpl;
    setenv("VESTRA_ROOT", root.c_str(), 1);
    setenv("VESTRA_COMPANY", "bench", 1);
    if (db_company_create_on("bench", "Benchmark", backend, "") < 0 || db_company_open("bench") < 0) {
        state.SkipWithError(dbi_errmsg());
        return;
    }
    stress_options o;
    o.work = work;
    o.operations = operations_of(work);
    stress_result r;
    int st = 0;
    for (auto _ : state) st = stress_run(o, r);
    state.counters["commits_per_s"] = r.seconds > 0 ? r.commits / r.seconds : 0;
    state.counters["longest_wait_ms"] = r.longest_ms;
    state.counters["locked_answers"] = static_cast<double>(r.locked);
    std::printf("%-8s %-26s %6ld commits in %7.2f s: %8.1f commits/s, longest wait %6.0f ms, %ld LOCKED answers\n",
                backend == db_backend::native ? "native" : "pg", stress_work_name(work), r.commits, r.seconds,
                r.seconds > 0 ? r.commits / r.seconds : 0, r.longest_ms, r.locked);
    if (st < 0 || r.errors > 0 || r.given_up > 0)
        state.SkipWithError(("failed: " + (r.broken.empty() ? std::string("errors or operations given up") : r.broken)).c_str());
    dbi_shutdown();
    pg_stores_drop_under(root);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

BENCHMARK(BM_ManyClerks)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5}})
    ->ArgNames({"pg", "work"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
