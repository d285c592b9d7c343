// The release of a back-ordered order whose every line has a stock record
// of its own with free stock: each line is read with its stock record
// locked, allocated and both rewritten, the whole order in one
// transaction, as the release of stopped orders does it. An order of 1,000
// lines and one of 2,000, their ratio printed after the runs (the target
// is at most 2.2, and 1,000 lines within a second).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "bench/order_bench_support.h"
#include "bench/order_write_support.h"
#include "common/orders/order_records/order_records.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "sales/order_release/order_release.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

std::string order_of(int lines) { return "R" + std::to_string(lines); }

// Line n of the order of lines lines has a product of its own.
std::string product_of(int lines, int n) {
    char p[24];
    std::snprintf(p, sizeof p, "L%d-%05d", lines, n);
    return p;
}

void fill(int lines) {
    bench_order_write(
        order_of(lines), lines,
        [](ophead_row& h) {
            field_set(h.customer, "CUST1");
            field_set(h.status, "4");
        },
        [lines](opdet_row& l, int n) {
            field_set(l.product, product_of(lines, n));
            field_set(l.line_state, "B");
            l.ordered_qty = l.sell_ordered_qty = 1 + n % 3;
        });
    bench_stock_write(
        lines + 1, [lines](int p) { return product_of(lines, p); }, [](stock_row& s) { s.back_order_qty = 3; });
}

bench_timing order(int lines) {
    release_run run;
    op_release_settings(run.s);
    run.a.interact[0] = 'n';
    run.header = FileOpen(OPHEAD_FILE, 2);
    run.line = FileOpen(OPDET_FILE, 2);
    run.stock = FileOpen(STOCK_FILE, 2);
    ophead_row header{};
    ophead_x hx{};
    if (ophead_read(run.header, order_of(lines).c_str(), 1, header, hx) != 1) std::abort();
    const bench_clock clock;
    dbi_transaction tx;
    const release_lines_result r = op_release_lines(run, header, false);
    if (!r.ok || r.back_order_lines != 0 || tx.commit() < 0) std::abort();
    return clock.taken();
}

std::string root;
std::map<int, bench_timing> taken;  // lines -> the last run's timing

void company() {
    if (!root.empty()) return;
    root = bench_company_make("orderrelease", true);
    bench_key_set("OPBACKORD", "YES");
    bench_key_set("STQTYDEC", "0");
    bench_key_set("OPRELLOCK", "0");
    bench_stock_run();
    fill(1000);
    fill(2000);
}

void BM_ReleaseBackOrder(benchmark::State& state) {
    company();
    bench_order_runs(state, taken, order);
}
BENCHMARK(BM_ReleaseBackOrder)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_lines_main(argc, argv, root, taken); }
