// The order totals on an order of many lines, in a run without pop-ups:
// 20 products in 10 discount groups, each group with quantity-break rows;
// each run rebuilds the totals from the lines and reprices every group by
// its combined quantity (reading, rewriting and unlocking every line
// twice, each rewrite committing on its own). An order of 1,000 lines and
// one of 2,000, their ratio printed after the runs (the target is at most
// 2.2, and 1,000 lines within a second).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "bench/order_bench_support.h"
#include "bench/order_write_support.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_totals/order_totals.h"
#include "common/orders/order_values/order_values.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/prices.h"
#include "tables/sales_orders.h"

namespace {

constexpr int PRODUCTS = 20;
constexpr int GROUPS = 10;

std::string order_of(int lines) { return "B" + std::to_string(lines); }

// Writes the order of lines lines and, once, the break rows of the groups.
void fill(int lines) {
    bench_order_write(
        order_of(lines), lines,
        [](ophead_row& h) {
            field_set(h.customer, "CUST1");
            field_set(h.discount_code, "CD");
            field_set(h.price_list, "L1");
        },
        [](opdet_row& l, int n) {
            char product[16], group[16];
            std::snprintf(product, sizeof product, "P%02d", n % PRODUCTS);
            std::snprintf(group, sizeof group, "G%02d", n % GROUPS);
            field_set(l.product, product);
            field_set(l.discount_group, group);
            l.ordered_qty = l.sell_ordered_qty = l.allocated_qty = l.sell_allocated_qty = 1 + n % 3;
            l.list_price = l.sell_list_price = l.net_price = l.sell_net_price = 10;
            l.net_value = 10 * l.ordered_qty;
            l.sell_unit_cost = 6;
            l.unit_weight = 0.25;
        });
}

void fill_breaks() {
    const dbi_handle h(dbi_open("op/opdscnt.m", 1, 0, 1));
    if (!h.ok()) std::abort();
    for (int g = 0; g < GROUPS; ++g) {
        opdscnt_row r{};
        char group[16];
        std::snprintf(group, sizeof group, "G%02d", g);
        std::snprintf(r.discount_key, sizeof r.discount_key, "CD  /%-8.8s/L1 ", group);
        r.discount_type = '4';
        r.threshold_1 = 10;
        r.break_value_1 = -5;
        r.threshold_2 = 100;
        r.break_value_2 = -10;
        r.threshold_3 = 300;
        r.break_value_3 = -12.5;
        if (dbi_write(h.get(), &r, sizeof r, 0) < 0) std::abort();
    }
}

bench_timing order(int lines) {
    const std::string number = order_of(lines);
    ophead_row h{};
    ophead_x hx{};
    if (ophead_read(-1, number.c_str(), 0, h, hx) != 1) std::abort();
    order_decimal_formats f{};
    f.value_dp = 2;
    f.qty_dp = 2;
    f.currency_dp = 2;
    std::snprintf(f.currency_format, sizeof f.currency_format, "%%20.2f");
    const bench_clock clock;
    order_totals t;
    order_line_counts counts;
    if (oi_calc_order_totals(0x10, h, t, f, -1, counts, -1, -1, nullptr) != 1 || counts.lines != lines) std::abort();
    const int repriced = oi_quantity_break_reprice(t, h, -1, -1, -1, 2);
    if (repriced != lines) {
        std::fprintf(stderr, "%d lines repriced instead of %d\n", repriced, lines);
        std::exit(1);
    }
    return clock.taken();
}

std::string root;
std::map<int, bench_timing> taken;  // lines -> the last run's timing

void company() {
    if (!root.empty()) return;
    root = bench_company_make("totals", false);
    bench_stock_run();
    fill_breaks();
    fill(1000);
    fill(2000);
}

void BM_TotalsAndQuantityBreaks(benchmark::State& state) {
    company();
    bench_order_runs(state, taken, order);
}
BENCHMARK(BM_TotalsAndQuantityBreaks)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_main(argc, argv, root, [] { bench_ratio_print(taken); });
}
