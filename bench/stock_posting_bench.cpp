// The posting of stock movements on an order of many lines, in a run
// without pop-ups: the receipts of a purchase order of 1,000 lines (each
// its own product) and of one of 2,000 lines, each receipt valued and its
// stock and contra lines written, committed on its own as a receipt line
// of the purchase receipt is. Once on a site that posts to stnlmov.m and
// once with project DA0403, where the lines become numbered stgltr.m rows.
// The ratio of the two orders is printed after the runs (the target is at
// most 2.2, and 1,000 lines within a second).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/order_bench_support.h"
#include "common/stock/stock_posting/stock_posting.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "tables/stock.h"

namespace {

std::string root;
std::map<std::string, std::map<int, bench_timing>> taken;  // site -> lines -> timing

void company() {
    if (!root.empty()) return;
    root = bench_company_make("posting", true);
    bench_key_set("STNLMOVTYP", "N");
    bench_key_set("STNLBSACC", "1000-000");
    bench_key_set("STNLPORACC", "2000-000");
    bench_key_set("STMOVPOST", "NO");
    dbi_shutdown();
}

// Posts the receipts of an order of lines lines.
bench_timing order(int lines) {
    const bench_clock clock;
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
    return clock.taken();
}

// Runs the order in a process of its own (the installed projects are
// read once per process), with the projects of the site.
bench_timing order_on_site(int lines, const char* projects) {
    company();
    std::ofstream(std::filesystem::path(root) / "bench" / "projects") << projects;
    return bench_in_child("posting", [lines] {
        if (db_company_open("bench") < 0) _exit(1);
        st_settings().run_mode = 2;
        // Empty tables, made and opened before the clock starts.
        for (const char* t : {"st/stnlmov.m", "st/stgltr.m"}) dbi_drop(t, 1, 0);
        order(20);
        return order(lines);
    });
}

void run(benchmark::State& state, const char* site, const char* projects) {
    bench_order_runs(state, taken[site], [projects](int lines) { return order_on_site(lines, projects); });
}

void BM_PostReceipts_stnlmov(benchmark::State& state) { run(state, "stnlmov.m", ""); }
void BM_PostReceipts_stgltr(benchmark::State& state) { run(state, "stgltr.m", "DA0403\n"); }
BENCHMARK(BM_PostReceipts_stnlmov)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostReceipts_stgltr)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_main(argc, argv, root, [] {
        for (auto& [site, runs] : taken) {
            if (!runs.count(1000) || !runs.count(2000)) continue;
            char prefix[128];
            std::snprintf(prefix, sizeof prefix, "%s: 1000 lines %.3f s, ", site.c_str(), runs[1000].wall);
            bench_ratio_print(runs, prefix);
        }
    });
}
