// Bulk confirmation as a clerk runs it (vestrad vstr_opdent B under the
// script driver): 20 orders of 50 lines over 100 products, each line with
// its own stock queue layer allocated to it, listed on the bulk form and
// despatched in full; then 40 such orders. The elapsed time of the whole
// program run (start, list entry, despatch, end), the processor time of
// the program, and their ratio printed after the runs (the target is at
// most 2.2, and 1,000 lines within a second).
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "bench/despatch_bench_support.h"
#include "bench/order_bench_support.h"
#include "common/orders/order_records/order_records.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/build_paths.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/test_programs.h"
#include "records/catalogue/catalogue.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

constexpr int LINES = 50;
constexpr int PRODUCTS = 100;

std::string order_of(char set, int n) {
    char number[16];
    std::snprintf(number, sizeof number, "%c%03d", set, n);
    return number;
}
std::string stock_key_of(int product) { return despatch_bench_stock_key("BULK" + std::to_string(product)); }

// The products: each holds what the orders of both sets allocate.
void products(int lines_per_product) {
    const dbi_handle stock(despatch_bench_open("st/stock.m"));
    dbi_beginx();
    for (int p = 0; p < PRODUCTS; ++p) despatch_bench_stock(stock.get(), stock_key_of(p), 2 * lines_per_product);
    dbi_commitx();
}

// Orders 1 to count of set (status '6'), LINES lines each over the
// products, each line with a layer of its own allocated to it.
void orders(char set, int count) {
    const despatch_bench_tables tables;
    const dbi_handle header(despatch_bench_open("op/ophead.m"));
    static int layer = 0;
    dbi_beginx();
    for (int o = 1; o <= count; ++o) {
        const std::string order = order_of(set, o);
        despatch_bench_header(header.get(), order);
        for (int n = 1; n <= LINES; ++n)
            despatch_bench_line(tables, stock_key_of((o * LINES + n) % PRODUCTS), ++layer, order, n);
    }
    dbi_commitx();
}

std::string root;
std::map<int, bench_timing> taken;  // lines -> the last run's timing

double children_cpu() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Lists the orders of the set on the bulk form and despatches them.
bench_timing despatch(int lines) {
    const int count = lines / LINES;
    const char set = count == 20 ? 'A' : 'B';
    std::string script;
    for (int o = 1; o <= count; ++o) script += "=" + order_of(set, o) + "\nENTER\nF9\n";
    script += "F1\nF9\n";
    const std::filesystem::path dir(root);
    const std::string tag(1, set);
    std::ofstream(dir / ("bulk-script-" + tag)) << script;
    std::vector<std::string> env = program_environment(dir, "bench");
    env.push_back("VESTRA_SCRIPT=" + (dir / ("bulk-script-" + tag)).string());
    env.push_back("VESTRA_TRANSCRIPT=" + (dir / ("bulk-transcript-" + tag)).string());
    const double cpu_before = children_cpu();
    const bench_clock clock;
    const int status = run_program({build_program_path("bundles/vestrad"), "vstr_opdent", "B"}, env,
                                   dir / ("bulk-stderr-" + tag));
    bench_timing t = clock.taken();
    t.cpu = children_cpu() - cpu_before;
    // Every order of the set is despatched.
    ophead_row h{};
    ophead_x hx{};
    const dbi_handle header(despatch_bench_open("op/ophead.m"));
    for (int o = 1; o <= count; ++o)
        if (status != 0 || !ophead_read(header.get(), order_of(set, o).c_str(), 0, h, hx) || h.status[0] != '7') {
            std::fprintf(stderr, "order %s was not despatched (status %d); see %s\n", order_of(set, o).c_str(),
                         status, (dir / ("bulk-transcript-" + tag)).c_str());
            std::exit(1);
        }
    return t;
}

// The company with both sets, made once for every run.
void company() {
    if (!root.empty()) return;
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/vestra-bulk-bench-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    root = tmpl;
    setenv("VESTRA_ROOT", root.c_str(), 1);
    setenv("SLEEP", "1", 1);
    if (!std::getenv("VESTRA_HOME")) setenv("VESTRA_HOME", build_source_dir(), 1);
    if (db_company_create("bench", "Benchmark") < 0 || db_company_open("bench") < 0) {
        std::fprintf(stderr, "%s\n", dbi_errmsg());
        std::abort();
    }
    despatch_bench_keys();
    slcust_row c{};
    std::snprintf(c.customer, sizeof c.customer, "%-8.8s", "C1");
    std::snprintf(c.name, sizeof c.name, "Bench Trading");
    c.credit_limit = -2;
    bench_row_write("sl/slcust.m", &c, sizeof c);
    products(60 * LINES / PRODUCTS);
    orders('A', 20);
    orders('B', 40);
}

void BM_BulkDespatch(benchmark::State& state) {
    company();
    bench_order_runs(state, taken, despatch);
}
BENCHMARK(BM_BulkDespatch)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_main(argc, argv, root, [] { bench_ratio_print(taken); });
}
