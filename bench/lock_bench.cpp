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
// saying so. There the increments of one row and the transfers among 100
// are also run by pgbench, in the same shape (16 connections; the rows
// locked with advisory locks, read, rewritten, committed, let go), and the
// ratio of its commits per second to ours is printed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/pgbench_side.h"
#include "platform/base/env.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/lock_stress.h"
#include "platform/db/pg_store.h"

namespace {

// pgbench's script for the work, "" for a work it is not compared on.
std::string pgbench_script(stress_work w) {
    switch (w) {
        case stress_work::increments:
            return "BEGIN;\n"
                   "SELECT pg_advisory_lock(1);\n"
                   "SELECT v FROM c WHERE id = 1;\n"
                   "UPDATE c SET v = v + 1 WHERE id = 1;\n"
                   "COMMIT;\n"
                   "SELECT pg_advisory_unlock(1);\n";
        case stress_work::transfers_100_in_order:
            // Locked in order: pgbench would end a connection that met a
            // deadlock.
            return "\\set a random(1, 100)\n"
                   "\\set d random(1, 99)\n"
                   "\\set b CASE WHEN :d >= :a THEN :d + 1 ELSE :d END\n"
                   "\\set lo least(:a, :b)\n"
                   "\\set hi greatest(:a, :b)\n"
                   "BEGIN;\n"
                   "SELECT pg_advisory_lock(:lo);\n"
                   "SELECT pg_advisory_lock(:hi);\n"
                   "SELECT v FROM c WHERE id IN (:a, :b);\n"
                   "UPDATE c SET v = v - 1 WHERE id = :a;\n"
                   "UPDATE c SET v = v + 1 WHERE id = :b;\n"
                   "COMMIT;\n"
                   "SELECT pg_advisory_unlock(:lo), pg_advisory_unlock(:hi);\n";
        default: return "";
    }
}

// Prints the ratio of pgbench's commits per second on the work's shape to
// ours.
void compare_with_pgbench(stress_work w, double ours) {
    const std::string script = pgbench_script(w);
    if (script.empty() || ours <= 0) return;
    std::string why;
    const double tps = pgbench_side::tps(
        "CREATE TABLE c(id int PRIMARY KEY, v bigint NOT NULL);"
        " INSERT INTO c SELECT n, 1000000 FROM generate_series(1, 100) n;",
        script, 16, 5, why);
    if (tps <= 0) {
        std::printf("         pgbench: not measured (%s)\n", why.c_str());
        return;
    }
    std::printf("         pgbench %8.1f commits/s on the same shape: pgbench / runtime %5.2f (target: at most %s)\n",
                tps, tps / ours, w == stress_work::increments ? "3" : "1.5");
}

// Operations per process of each work.
int operations_of(stress_work w) {
    switch (w) {
        case stress_work::increments: return 2000;
        case stress_work::transfers_2: return 2000;
        case stress_work::transfers_100:
        case stress_work::transfers_100_in_order: return 1000;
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
    if (backend == db_backend::postgres) compare_with_pgbench(work, r.seconds > 0 ? r.commits / r.seconds : 0);
    if (st < 0 || r.errors > 0 || r.given_up > 0)
        state.SkipWithError(("failed: " + (r.broken.empty() ? std::string("errors or operations given up") : r.broken)).c_str());
    dbi_shutdown();
    pg_stores_drop_under(root);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

BENCHMARK(BM_ManyClerks)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5, 6}})
    ->ArgNames({"pg", "work"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
