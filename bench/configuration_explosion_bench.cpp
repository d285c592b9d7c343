// A configuration exploded onto a sales order at scale: configurations of
// 1,000 and 2,000 product lines over as many stocked products, each typed
// once on a new order of its own and exploded in one line pass (every line
// priced, allocated from its stock record under lock, completed and
// written, totals and header kept up to date) as line entry does after the
// clerk has confirmed the quantities. The ratio of the two is printed after
// the runs (the target is at most 2.2, and 1,000 lines within a second).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "bench/line_entry_support.h"
#include "bench/order_bench_support.h"
#include "bench/order_write_support.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen_state.h"
#include "sales/configurations/config_order_lines.h"
#include "sales/line_entry/line_step.h"
#include "tables/configurations.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

constexpr int PRODUCTS = 2000;

std::string order_of(int lines) { return "K" + std::to_string(lines); }
std::string config_of(int lines) { return "CFG" + std::to_string(lines); }

std::string product_of(int n) {
    char p[16];
    std::snprintf(p, sizeof p, "P%04d", n % PRODUCTS);
    return p;
}

// The configuration of lines product lines of 2 units each over products
// 0 to lines - 1.
void configuration_write(int lines) {
    const std::string code = config_of(lines);
    ophdcon_row h{};
    field_set(h.code, code);
    field_set(h.description, "Benchmark configuration");
    field_set(h.decimal_places, "0");
    bench_row_write("op/ophdcon.m", &h, sizeof h);
    const dbi_handle d(dbi_open("op/opdtcon.m", 1, 0, 1));
    if (!d.ok()) std::abort();
    dbi_beginx();
    for (int n = 1; n <= lines; ++n) {
        opdtcon_row l{};
        char key[sizeof l.line_key + 8];
        std::snprintf(key, sizeof key, "%-20.20s%04d", code.c_str(), n);
        field_set(l.line_key, key);
        l.line_type = 'P';
        field_set(l.warehouse, "01");
        field_set(l.product, product_of(n - 1));
        field_set(l.short_desc, "Part");
        l.quantity = 2;
        if (dbi_write(d.get(), &l, sizeof l, 0) < 0) std::abort();
    }
    dbi_commitx();
}

bench_timing order(int lines) {
    const std::string number = order_of(lines);
    bench_line_context c;
    order_entry_context& context = c.context;
    static line_entry_work work;
    static product_work product;

    const bench_clock clock;
    dbi_beginx();
    if (ophead_read(c.handles.header, number.c_str(), 1, c.header, c.header_x) != 1) std::abort();
    work = line_entry_work{};
    product = product_work{};
    if (opdet_new_line(work.line, work.line_x, number.c_str(), 1, "EA") != 0) std::abort();
    field_set(work.line.product, config_of(lines));
    if (config_exists(context, work) != -1) std::abort();
    if (config_header_lock(context, work, product) != 1) std::abort();
    config_quantities_set(1, 1);
    if (config_explode(context, work, product) != STEP_FINISHED) std::abort();
    if (ophead_rewrite(c.handles.header, c.header, c.header_x) != 1) std::abort();
    if (dbi_commitx() < 0) std::abort();
    const bench_timing taken = clock.taken();
    if (c.line_count != lines) {
        std::fprintf(stderr, "%d of %d lines written\n", c.line_count, lines);
        std::abort();
    }
    return taken;
}

std::string root;
std::map<int, bench_timing> taken;  // lines -> the last run's timing

void company() {
    if (!root.empty()) return;
    root = bench_company_make("configuration", false);
    const std::string script = root + "/script";
    std::ofstream(script) << "";
    screen_configure(script, "/dev/null");
    bench_stock_run();
    bench_stock_write(PRODUCTS, product_of, [](stock_row& s) {
        field_set(s.description, "Stocked product");
        field_set(s.unit_code, "EA");
        s.price = 4.50;
    });
    for (const int lines : {1000, 2000}) {
        configuration_write(lines);
        bench_order_write(order_of(lines), 0, [](ophead_row& h) {
            field_set(h.customer, "CUST1");
            field_set(h.status, "5");
        }, [](opdet_row&, int) {});
    }
}

void BM_ExplodeConfiguration(benchmark::State& state) {
    company();
    bench_order_runs(state, taken, order);
}
BENCHMARK(BM_ExplodeConfiguration)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_lines_main(argc, argv, root, taken); }
