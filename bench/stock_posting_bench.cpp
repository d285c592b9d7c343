// The posting of stock movements on an order of many lines, in a run
// without pop-ups: the receipts of a purchase order of 1,000 lines (each
// its own product) and of one of 2,000 lines, each receipt valued and its
// stock and contra lines written, committed on its own as a receipt line
// of the purchase receipt is. Once on a site that posts to stnlmov.m and
// once with project DA0403, where the lines become numbered stgltr.m rows.
// The ratio of the two orders is printed after the runs (the target is at
// most 2.2, and 1,000 lines within a second).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "common/stock_posting/stock_posting.h"
#include "common/stock_settings/stock_settings.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "tables/stock.h"

namespace {

struct timing {
    double wall = 0;  // seconds
    double cpu = 0;   // seconds of processor time of the posting process
};

std::string root;
std::map<std::string, std::map<int, timing>> taken;  // site -> lines -> timing

void key_set(const char* name, const char* value) {
    const int h = dbi_open("sysdir.m", 1, 0, 1);
    if (h < 0) std::abort();
    sysdir_rec row{};
    char key[64] = {};
    std::snprintf(key, sizeof key, "%s", name);
    const bool found = dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0;
    field_set(row.key, name);
    field_set(row.value, value);
    if ((found ? dbi_rewrt(h, &row, sizeof row, 0) : dbi_write(h, &row, sizeof row, 0)) < 0) std::abort();
    dbi_close(h, 0);
}

void company() {
    if (!root.empty()) return;
    char tmpl[] = "/tmp/vestra-posting-bench-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    root = tmpl;
    setenv("VESTRA_ROOT", tmpl, 1);
    setenv("SLEEP", "1", 1);
    if (db_company_create("bench", "Benchmark") < 0 || db_company_open("bench") < 0) {
        std::fprintf(stderr, "%s\n", dbi_errmsg());
        std::abort();
    }
    key_set("STNLMOVTYP", "N");
    key_set("STNLBSACC", "1000-000");
    key_set("STNLPORACC", "2000-000");
    key_set("STMOVPOST", "NO");
    dbi_shutdown();
}

// Posts the receipts of an order of lines lines.
timing order(int lines) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpu_start = std::clock();
    for (int n = 0; n < lines; ++n) {
        stock_row stock{};
        std::memcpy(stock.warehouse, "01", 2);
        char product[16];
        std::snprintf(product, sizeof product, "P%07d", n);
        field_set(stock.product, product);
        movement_block block;
        block.value_dp = 2;
        block.value = 10 + n % 97;
        std::snprintf(block.order_number, sizeof block.order_number, "PO%08d", lines % 100000000);
        std::snprintf(block.order_line, sizeof block.order_line, "%04d", (n + 1) % 10000);
        stock_movement_post('G', "po", stock, "GRN000001", "Receipt of the order", "05/03/24", 0, block, "", 0);
    }
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC};
}

// Runs the order in a process of its own (the installed projects are
// read once per process), with the projects of the site.
timing order_on_site(int lines, const char* projects) {
    company();
    std::ofstream(std::filesystem::path(root) / "bench" / "projects") << projects;
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) std::abort();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        if (db_company_open("bench") < 0) _exit(1);
        st_settings().run_mode = 2;
        // Empty tables, made and opened before the clock starts.
        for (const char* t : {"st/stnlmov.m", "st/stgltr.m"}) dbi_drop(t, 1, 0);
        order(20);
        const timing t = order(lines);
        if (write(pipe_fds[1], &t, sizeof t) != sizeof t) _exit(1);
        dbi_shutdown();
        _exit(0);
    }
    close(pipe_fds[1]);
    timing t;
    const bool got = read(pipe_fds[0], &t, sizeof t) == sizeof t;
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the posting process failed\n");
        std::exit(1);
    }
    return t;
}

void run(benchmark::State& state, const char* site, const char* projects) {
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const timing t = order_on_site(lines, projects);
        state.SetIterationTime(t.wall);
        state.counters["processor_s"] = t.cpu;
        taken[site][lines] = t;
    }
}

void BM_PostReceipts_stnlmov(benchmark::State& state) { run(state, "stnlmov.m", ""); }
void BM_PostReceipts_stgltr(benchmark::State& state) { run(state, "stgltr.m", "DA0403\n"); }
BENCHMARK(BM_PostReceipts_stnlmov)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostReceipts_stgltr)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto& [site, runs] : taken) {
        if (!runs.count(1000) || !runs.count(2000)) continue;
        const timing small = runs[1000], large = runs[2000];
        // Processor time beside the elapsed time: on a loaded machine the
        // elapsed time mostly measures the wait for a processor.
        std::printf("%s: 1000 lines %.3f s, ratio 2000 / 1000 lines: %.2f (processor %.2f; target at most 2.2, "
                    "1000 lines within 1 s)\n",
                    site.c_str(), small.wall, large.wall / small.wall, large.cpu / small.cpu);
    }
    if (!root.empty()) std::filesystem::remove_all(root);
    return 0;
}
