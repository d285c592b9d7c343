// The stock issue of an order in a run without pop-ups: the one-unit lines
// of an order issued one by one (a sale per line, each in its own
// transaction with its stock record read with lock, as despatch does) from
// one product with as many one-unit FIFO layers, half of them allocated to
// the first half of the lines. An order of 1,000 lines and one of 2,000,
// their ratio printed after the runs (the target is at most 2.2, and 1,000
// lines within a second).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>

#include "common/stock_issue/stock_issue.h"
#include "common/stock_record/stock_record.h"
#include "common/stock_settings/stock_settings.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

std::string product_of(int lines) { return "B" + std::to_string(lines); }

std::string stock_key_of(int lines) {
    char key[32];
    std::snprintf(key, sizeof key, "01%-20.20s", product_of(lines).c_str());
    return key;
}

// The line reference of line n (from 1) of the order of lines lines.
std::string line_text(int lines, int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%06d%04d", lines, n);
    return text;
}

// The product of the order: its stock record, its layers and the
// allocations of the first half of the lines.
void fill(int lines) {
    const std::string key = stock_key_of(lines);
    const int stock = dbi_open("st/stock.m", 1, 0, 1);
    const int queue = dbi_open("st/stque.m", 1, 0, 1);
    const int alloc = dbi_open("st/stalloc.m", 1, 0, 1);
    if (stock < 0 || queue < 0 || alloc < 0) std::abort();
    dbi_beginx();
    stock_row s{};
    stock_record_clear(s);
    stock_row_key_set(s, key);
    field_set(s.number_of_dp, "0");
    s.units = lines;
    s.allocated_qty = lines / 2;
    if (dbi_write(stock, &s, sizeof s, 0) < 0) std::abort();
    for (int n = 0; n < lines; ++n) {
        stque_row q{};
        std::memcpy(q.stock_key, key.data(), 22);
        std::snprintf(q.sequence, sizeof q.sequence, "%06d", n);
        q.passed[0] = 'Y';
        q.quantity = 1;
        q.unit_cost = 2;
        const bool allocated = n < lines / 2;
        q.free_quantity = allocated ? 0 : 1;
        if (dbi_write(queue, &q, sizeof q, 0) < 0) std::abort();
        if (allocated) {
            stalloc_row a{};
            char k[48];
            std::snprintf(k, sizeof k, "%.22s%06dS%-14.14s", key.c_str(), n, line_text(lines, n + 1).c_str());
            std::memcpy(&a, k, 43);
            a.alloc_qty = 1;
            if (dbi_write(alloc, &a, sizeof a, 0) < 0) std::abort();
        }
    }
    dbi_commitx();
    for (int h : {stock, queue, alloc}) dbi_close(h, 0);
}

struct timing {
    double wall = 0;  // seconds
    double cpu = 0;   // seconds of processor time of this process
};

// Issues the lines of the order; what it took.
timing order(int lines) {
    const std::string key = stock_key_of(lines);
    const std::string date = datconv(today());
    const int handle = dbi_open("st/stock.m", 1, 0, 1);
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpu_start = std::clock();
    for (int n = 1; n <= lines; ++n) {
        dbi_beginx();
        stock_row s{};
        char k[32];
        std::snprintf(k, sizeof k, "%s", key.c_str());
        if (dbi_read(handle, DBI_EQUAL, k, 1, 1, &s, sizeof s) < 0) std::abort();
        char mode[4] = "op";
        char batch[9] = "";
        int failure = 0;
        const std::string ref = line_text(lines, n);
        const double issued = fifo_issue('S', mode, handle, s, 1, date.c_str(), "CUST01", ref.c_str(), "sale",
                                         "Sale", "", batch, "", &failure, "");
        if (issued != 1) {
            std::fprintf(stderr, "line %d: %g instead of 1\n", n, issued);
            std::exit(1);
        }
        dbi_commitx();
    }
    const timing t{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                   static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC};
    dbi_close(handle, 0);
    return t;
}

std::string root;
std::map<int, timing> taken;  // lines -> the last run's timing

// The company with both products, made once for every run.
void company() {
    if (!root.empty()) return;
    char tmpl[] = "/tmp/vestra-issue-bench-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    root = tmpl;
    setenv("VESTRA_ROOT", tmpl, 1);
    setenv("SLEEP", "1", 1);
    if (db_company_create("bench", "Benchmark") < 0 || db_company_open("bench") < 0) {
        std::fprintf(stderr, "%s\n", dbi_errmsg());
        std::abort();
    }
    st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr);
    st_settings().run_mode = 2;
    fill(1000);
    fill(2000);
}

void BM_IssueOrder(benchmark::State& state) {
    company();
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const timing t = order(lines);
        state.SetIterationTime(t.wall);
        state.counters["processor_s"] = t.cpu;
        taken[lines] = t;
    }
}
BENCHMARK(BM_IssueOrder)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (taken.count(1000) && taken.count(2000)) {
        const timing small = taken[1000], large = taken[2000];
        // Processor time beside the elapsed time: on a loaded machine the
        // elapsed time mostly measures the wait for a processor.
        std::printf("ratio 2000 / 1000 lines: %.2f (processor %.2f; target at most 2.2, 1000 lines within 1 s)\n",
                    large.wall / small.wall, large.cpu / small.cpu);
    }
    dbi_shutdown();
    if (!root.empty()) std::filesystem::remove_all(root);
    return 0;
}
