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

#include "bench/runtime_ops.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"

namespace {

using namespace runtime_ops;

// Temporary directory that holds the direct side's database file. setup() fills it in and
// teardown() deletes it with everything below it.
std::string root;
// The one connection shared by the BM_Direct_ functions. It is open only between setup() and
// teardown(), and each function finalizes its own statements, since sqlite3_close refuses to close
// while any remain.
sqlite3* direct = nullptr;

// Compiles sql on the shared connection, so direct must be open. A failure ends the program, so
// callers use the result unchecked; they own it and must finalize it.
sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(direct, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) std::abort();
    return s;
}

void setup() {
    char tmpl[] = "/tmp/vestra-db-bench-XXXXXX";
    // mkdtemp writes the generated name over the X's, which is why tmpl is a writable array and
    // not a pointer to a literal.
    if (!mkdtemp(tmpl)) std::abort();
    root = tmpl;
    setenv("VESTRA_ROOT", root.c_str(), 1);
    if (db_company_create("bench", "Benchmark") < 0 || db_company_open("bench") < 0) {
        std::fprintf(stderr, "%s\n", dbi_errmsg());
        std::abort();
    }
    fill();
    char row[reclen];

    sqlite3_open((root + "/direct.db").c_str(), &direct);
    // In WAL mode with synchronous=NORMAL a commit does not sync the log to disk, so the write
    // timings contain no sync per row.
    sqlite3_exec(direct,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE t(id INTEGER PRIMARY KEY, r BLOB NOT NULL, k BLOB NOT NULL);"
                 "CREATE UNIQUE INDEX tk ON t(k);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = prepare("INSERT INTO t(r, k) VALUES(?1, ?2)");
    // One transaction for the whole load; otherwise each insert would commit by itself.
    sqlite3_exec(direct, "BEGIN", nullptr, nullptr, nullptr);
    for (long n = 0; n < rows; ++n) {
        make_row(n, row);
        // SQLITE_STATIC makes SQLite keep the pointer without copying, so row may change only
        // after the step that uses it.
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
    // The error_code overload reports a failed removal without throwing.
    std::filesystem::remove_all(root, ec);
}

// ---------------------------------------------------------------- equal read

void BM_Direct_EqualRead(benchmark::State& state) {
    sqlite3_stmt* s = prepare("SELECT id, r FROM t WHERE k = ?1");
    char key[16], row[reclen];
    long n = 0;
    for (auto _ : state) {
        // 7919 shares no factor with 10000, so the sequence 7919, 5838, 3757 and so on visits
        // every key once before repeating, in scattered order.
        key_of((n = (n + 7919) % rows), key);
        sqlite3_bind_blob(s, 1, key, 10, SQLITE_STATIC);
        if (sqlite3_step(s) != SQLITE_ROW) state.SkipWithError("read failed");
        // The blob pointer dies with the reset below, so the copy comes first.
        std::memcpy(row, sqlite3_column_blob(s, 1), reclen);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
}
BENCHMARK(BM_Direct_EqualRead);

// ---------------------------------------------------------------- next read

// The direct side steps one open statement through the table: the cheapest
// scan SQLite offers.
void BM_Direct_NextRead(benchmark::State& state) {
    sqlite3_stmt* s = prepare("SELECT id, r, k FROM t ORDER BY k");
    char key[16], row[reclen];
    for (auto _ : state) {
        // Past the last row the statement is reset and stepped again, so the scan wraps round to
        // the lowest key.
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

void BM_Direct_Write(benchmark::State& state) {
    sqlite3_stmt* s = prepare("INSERT INTO t(r, k) VALUES(?1, ?2)");
    char row[reclen];
    // Static because the library may call this function several times with growing iteration
    // counts; restarting would repeat keys and break the unique index. It begins at 1,000,000,
    // beyond the loaded rows 0 to 9999.
    static long n = 100 * rows;
    for (auto _ : state) {
        make_row(n++, row);
        sqlite3_bind_blob(s, 1, row, reclen, SQLITE_STATIC);
        sqlite3_bind_blob(s, 2, row, 10, SQLITE_STATIC);
        // With no BEGIN, each insert is a transaction of its own, and its commit is part of the
        // time.
        if (sqlite3_step(s) != SQLITE_DONE) state.SkipWithError("write failed");
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
}
BENCHMARK(BM_Direct_Write);

// ---------------------------------------------------------------- locked read and rewrite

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
        // Byte 30 lies outside the 10-byte key, so the data changes while the key stays the same.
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

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    setup();
    run_and_compare("direct SQLite");
    teardown();
    return 0;
}
