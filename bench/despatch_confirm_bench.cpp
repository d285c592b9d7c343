// Despatch confirmation of a large order without screens (mode "N"):
// every line of the order, each with one stock queue layer allocated to
// it, issued through the stock queue, costed and rewritten, one short
// transaction a line. An order of 1,000 lines and one of 2,000, their
// ratio printed after the runs (the target is at most 2.2, and 1,000 lines
// within a second).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "bench/despatch_bench_support.h"
#include "bench/order_bench_support.h"
#include "common/orders/order_records/order_records.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/catalogue/catalogue.h"
#include "sales/despatch/despatch_lines.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

std::string order_of(int lines) { return "BN" + std::to_string(lines); }

std::string stock_key_of(int lines) { return despatch_bench_stock_key("DC" + std::to_string(lines)); }

// The order of lines lines (status '6'), its product's stock record, one
// layer a line and each layer allocated to its line.
void fill(int lines) {
    const std::string key = stock_key_of(lines);
    const std::string order = order_of(lines);
    const dbi_handle stock(despatch_bench_open("st/stock.m"));
    const dbi_handle header(despatch_bench_open("op/ophead.m"));
    const despatch_bench_tables tables;
    dbi_beginx();
    despatch_bench_stock(stock.get(), key, 2 * lines);
    despatch_bench_header(header.get(), order);
    for (int n = 1; n <= lines; ++n) despatch_bench_line(tables, key, n, order, n);
    dbi_commitx();
}

// Confirms the order of lines lines in mode "N"; what it took.
bench_timing confirm(int lines) {
    const std::string order = order_of(lines);
    opdent_line_run run;
    opdent_line_settings_load(run);
    bench_stock_run();
    run.mode = OPDENT_MODE_UNATTENDED;
    run.memo_number = 1;
    ophead_row header{};
    ophead_x header_x{};
    run.header_handle = despatch_bench_open("op/ophead.m");
    run.line_handle = despatch_bench_open("op/opdet.m");
    run.stock_handle = despatch_bench_open("st/stock.m");
    const dbi_handle tables[] = {dbi_handle(run.header_handle), dbi_handle(run.line_handle),
                                 dbi_handle(run.stock_handle)};
    if (!ophead_read(run.header_handle, order.c_str(), 1, header, header_x)) std::abort();
    run.header = &header;
    run.header_x = &header_x;
    const bench_clock clock;
    const int despatched = opdent_despatch_all(run);
    const bench_timing t = clock.taken();
    if (despatched != lines || run.lines_despatched != lines) {
        std::fprintf(stderr, "%d lines despatched instead of %d\n", despatched, lines);
        std::exit(1);
    }
    return t;
}

std::string root;
std::map<int, bench_timing> taken;  // lines -> the last run's timing

// The company with both orders, made once for every run.
void company() {
    if (!root.empty()) return;
    root = bench_company_make("despatch", true);
    despatch_bench_keys();
    setapp("op", "despatch_confirm", 10);
    fill(1000);
    fill(2000);
}

void BM_ConfirmOrder(benchmark::State& state) {
    company();
    bench_order_runs(state, taken, confirm);
}
BENCHMARK(BM_ConfirmOrder)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_main(argc, argv, root, [] { bench_ratio_print(taken); });
}
