// The database runtime next to the same operations written directly against
// SQLite with prepared statements, in the same run: equal read, next read,
// write, and locked read with rewrite. Both sides use a table of 10000 rows
// of 200 bytes with a unique 10-byte key, in WAL mode with the same
// settings. After the run the ratio runtime / direct is printed per
// operation; the target is at most 2.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "platform/db/company.h"
#include "platform/db/dbi.h"

namespace {

constexpr int rows = 10000;
constexpr int reclen = 200;

std::string root;
int table = -1;
sqlite3* direct = nullptr;
long next_key = rows;

void key_of(long n, char* out) { std::snprintf(out, 11, "K%09ld", n); }

void make_row(long n, char* row) {
    std::memset(row, 0, reclen);
    key_of(n, row);
    std::snprintf(row + 20, 40, "row %ld", n);
}

sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(direct, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) std::abort();
    return s;
}

void setup() {
    char tmpl[] = "/tmp/vestra-db-bench-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    root = tmpl;
    setenv("VESTRA_ROOT", root.c_str(), 1);
    if (db_company_create("bench", "Benchmark") < 0 || db_company_open("bench") < 0) {
        std::fprintf(stderr, "%s\n", dbi_errmsg());
        std::abort();
    }
    dbi_create("bench.t", 0, reclen, -1, 1, {{0, 10}});
    table = dbi_open("bench.t", 1, 0, 1);
    char row[reclen];
    dbi_beginx();
    for (long n = 0; n < rows; ++n) {
        make_row(n, row);
        dbi_write(table, row, reclen, 0);
    }
    dbi_commitx();

    sqlite3_open((root + "/direct.db").c_str(), &direct);
    sqlite3_exec(direct,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE t(id INTEGER PRIMARY KEY, r BLOB NOT NULL, k BLOB NOT NULL);"
                 "CREATE UNIQUE INDEX tk ON t(k);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = prepare("INSERT INTO t(r, k) VALUES(?1, ?2)");
    sqlite3_exec(direct, "BEGIN", nullptr, nullptr, nullptr);
    for (long n = 0; n < rows; ++n) {
        make_row(n, row);
        sqlite3_bind_blob(ins, 1, row, reclen, SQLITE_STATIC);
        sqlite3_bind_blob(ins, 2, row, 10, SQLITE_STATIC);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_exec(direct, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(ins);
}

void teardown() {
    dbi_shutdown();
    sqlite3_close(direct);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

// ---------------------------------------------------------------- equal read

void BM_Runtime_EqualRead(benchmark::State& state) {
    char key[16], row[reclen];
    long n = 0;
    for (auto _ : state) {
        key_of((n = (n + 7919) % rows), key);
        if (dbi_read(table, DBI_EQUAL, key, 1, 0, row, reclen) != 0) state.SkipWithError("read failed");
    }
}
BENCHMARK(BM_Runtime_EqualRead);

void BM_Direct_EqualRead(benchmark::State& state) {
    sqlite3_stmt* s = prepare("SELECT id, r FROM t WHERE k = ?1");
    char key[16], row[reclen];
    long n = 0;
    for (auto _ : state) {
        key_of((n = (n + 7919) % rows), key);
        sqlite3_bind_blob(s, 1, key, 10, SQLITE_STATIC);
        if (sqlite3_step(s) != SQLITE_ROW) state.SkipWithError("read failed");
        std::memcpy(row, sqlite3_column_blob(s, 1), reclen);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
}
BENCHMARK(BM_Direct_EqualRead);

// ---------------------------------------------------------------- next read

void BM_Runtime_NextRead(benchmark::State& state) {
    char key[16], row[reclen];
    dbi_read(table, DBI_FIRST, key, 1, 0, row, reclen);
    for (auto _ : state) {
        if (dbi_read(table, DBI_NEXT, key, 1, 0, row, reclen) != 0) dbi_read(table, DBI_FIRST, key, 1, 0, row, reclen);
    }
}
BENCHMARK(BM_Runtime_NextRead);

// The direct side steps one open statement through the table: the cheapest
// scan SQLite offers.
void BM_Direct_NextRead(benchmark::State& state) {
    sqlite3_stmt* s = prepare("SELECT id, r, k FROM t ORDER BY k");
    char key[16], row[reclen];
    for (auto _ : state) {
        if (sqlite3_step(s) != SQLITE_ROW) {
            sqlite3_reset(s);
            sqlite3_step(s);
        }
        std::memcpy(row, sqlite3_column_blob(s, 1), reclen);
        std::memcpy(key, sqlite3_column_blob(s, 2), 10);
    }
    sqlite3_finalize(s);
}
BENCHMARK(BM_Direct_NextRead);

// ---------------------------------------------------------------- write

void BM_Runtime_Write(benchmark::State& state) {
    char row[reclen];
    for (auto _ : state) {
        make_row(next_key++, row);
        if (dbi_write(table, row, reclen, 0) != 0) state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_Runtime_Write);

void BM_Direct_Write(benchmark::State& state) {
    sqlite3_stmt* s = prepare("INSERT INTO t(r, k) VALUES(?1, ?2)");
    char row[reclen];
    static long n = 100 * rows;
    for (auto _ : state) {
        make_row(n++, row);
        sqlite3_bind_blob(s, 1, row, reclen, SQLITE_STATIC);
        sqlite3_bind_blob(s, 2, row, 10, SQLITE_STATIC);
        if (sqlite3_step(s) != SQLITE_DONE) state.SkipWithError("write failed");
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
}
BENCHMARK(BM_Direct_Write);

// ---------------------------------------------------------------- locked read and rewrite

void BM_Runtime_LockedReadRewrite(benchmark::State& state) {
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

void BM_Direct_LockedReadRewrite(benchmark::State& state) {
    sqlite3_stmt* sel = prepare("SELECT id, r FROM t WHERE k = ?1");
    sqlite3_stmt* upd = prepare("UPDATE t SET r = ?1, k = ?2 WHERE id = ?3");
    char key[16], row[reclen];
    long n = 0;
    for (auto _ : state) {
        key_of((n = (n + 7919) % rows), key);
        sqlite3_bind_blob(sel, 1, key, 10, SQLITE_STATIC);
        if (sqlite3_step(sel) != SQLITE_ROW) state.SkipWithError("read failed");
        const sqlite3_int64 id = sqlite3_column_int64(sel, 0);
        std::memcpy(row, sqlite3_column_blob(sel, 1), reclen);
        sqlite3_reset(sel);
        row[30]++;
        sqlite3_bind_blob(upd, 1, row, reclen, SQLITE_STATIC);
        sqlite3_bind_blob(upd, 2, row, 10, SQLITE_STATIC);
        sqlite3_bind_int64(upd, 3, id);
        if (sqlite3_step(upd) != SQLITE_DONE) state.SkipWithError("rewrite failed");
        sqlite3_reset(upd);
    }
    sqlite3_finalize(sel);
    sqlite3_finalize(upd);
}
BENCHMARK(BM_Direct_LockedReadRewrite);

// Prints the runs as usual and keeps each one's time per iteration.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    setup();
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nruntime / direct SQLite (target: at most 2)\n");
    for (const char* op : {"EqualRead", "NextRead", "Write", "LockedReadRewrite"}) {
        const auto ours = reporter.times.find(std::string("BM_Runtime_") + op);
        const auto theirs = reporter.times.find(std::string("BM_Direct_") + op);
        if (ours == reporter.times.end() || theirs == reporter.times.end() || theirs->second <= 0) continue;
        std::printf("  %-18s %5.2f\n", op, ours->second / theirs->second);
    }
    teardown();
    return 0;
}
