// Line entry's completion of an order's product lines, one line a pass as
// the clerk enters them: each pass begins a transaction, allocates the line
// from its product's stock record by rule A (reading and rewriting the
// record under lock), completes it (service cost, margin, the line row
// written, totals and header status brought up to date) and commits. One
// customer, 1,000 stocked products; an order of 1,000 lines and one of
// 2,000 (each product twice), their ratio printed after the runs (the
// target is at most 2.2, and 1,000 lines within a second).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "bench/line_entry_support.h"
#include "bench/order_bench_support.h"
#include "bench/order_write_support.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_stock/order_stock.h"
#include "common/orders/order_totals/order_totals.h"
#include "common/orders/order_values/order_values.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_save/line_save.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

constexpr int PRODUCTS = 1000;

std::string order_of(int lines) { return "L" + std::to_string(lines); }

std::string product_of(int n) {
    char p[16];
    std::snprintf(p, sizeof p, "P%04d", n % PRODUCTS);
    return p;
}

bench_timing order(int lines) {
    const std::string number = order_of(lines);
    bench_line_context c;
    order_handles& handles = c.handles;
    ophead_row& header = c.header;
    ophead_x& header_x = c.header_x;
    order_entry_context& context = c.context;
    static line_entry_work work;
    static product_work product;

    const bench_clock clock;
    for (int n = 1; n <= lines; ++n) {
        dbi_beginx();
        if (ophead_read(handles.header, number.c_str(), 1, header, header_x) != 1) std::abort();
        work = line_entry_work{};
        product = product_work{};
        opdet_row& line = work.line;
        if (opdet_new_line(line, work.line_x, number.c_str(), n, "EA") != 0) std::abort();
        field_set(line.line_type, "P");
        field_set(line.warehouse, "01");
        field_set(line.product, product_of(n));
        line.ordered_qty = line.sell_ordered_qty = 2;
        line.list_price = line.net_price = line.sell_net_price = 4.50;
        line.net_value = 9.00;
        line.unit_cost = 2.25;
        int back = -1;
        oi_line_stock_allocate(line, product.stock, "A", "", handles.stock, -1, 0, nullptr, 0, 0, &back, nullptr, 0);
        if (back != 0) std::abort();
        std::snprintf(product.stock_key, sizeof product.stock_key, "01%-20.20s", product_of(n).c_str());
        product.kind = LINE_KIND_PRODUCT;
        work.last_line = n - 1;
        if (opdet_complete_order_line(context, work, product) != STEP_FINISHED) std::abort();
        if (ophead_rewrite(handles.header, header, header_x) != 1) std::abort();
        if (dbi_commitx() < 0) std::abort();
    }
    const bench_timing taken = clock.taken();
    if (c.line_count != lines || c.totals.value < 9.00 * lines - 1e-6 || c.totals.value > 9.00 * lines + 1e-6) std::abort();
    return taken;
}

std::string root;
std::map<int, bench_timing> taken;  // lines -> the last run's timing

void company() {
    if (!root.empty()) return;
    root = bench_company_make("linesave", false);
    bench_stock_run();
    bench_stock_write(PRODUCTS, product_of, [](stock_row& s) { field_set(s.description, "Stocked product"); });
    for (const int lines : {1000, 2000})
        bench_order_write(order_of(lines), 0, [](ophead_row& h) {
            field_set(h.customer, "CUST1");
            field_set(h.status, "5");
        }, [](opdet_row&, int) {});
}

void BM_CompleteAndSaveLines(benchmark::State& state) {
    company();
    bench_order_runs(state, taken, order);
}
BENCHMARK(BM_CompleteAndSaveLines)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_main(argc, argv, root, [] { bench_ratio_print(taken); });
}
