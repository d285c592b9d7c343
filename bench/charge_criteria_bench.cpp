// One criteria text decided over a large order: a condition on the lines'
// type (true only on the last line, so that every line is tried) and a sum
// of the line values, on the seeded entity-join map and token tables. An
// order of 1,000 lines and one of 2,000, their ratio printed after the
// runs (the target is at most 2.2, and 1,000 lines within a second).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "bench/order_bench_support.h"
#include "bench/order_write_support.h"
#include "platform/base/strings.h"
#include "sales/charges/calculation_block.h"
#include "sales/charges/criteria_solving.h"
#include "sales/charges/engine_caches.h"
#include "sales/charges/engine_lists.h"
#include "tables/sales_orders.h"

namespace {

constexpr const char* CRITERIA = "001_LINETYPE==\"S\" && 002_LINEVALUE_SUM>0";

std::string order_of(int lines) { return "CG" + std::to_string(lines); }

void fill(int lines) {
    bench_order_write(
        order_of(lines), lines, [](ophead_row& h) { field_set(h.customer, "CUST1"); },
        [lines](opdet_row& l, int n) {
            field_set(l.line_type, n == lines ? "S" : "P");
            field_set(l.product, "P1");
            l.ordered_qty = 1;
            l.net_price = l.list_price = 10;
            l.net_value = 10;
        });
}

bench_timing order(int lines) {
    CGCacheList(2, nullptr);
    std::memset(&cgglob, 0, sizeof cgglob);
    std::snprintf(cgglob.option_name, sizeof cgglob.option_name, "op_order_entry");
    std::snprintf(cgglob.calculation_entity, sizeof cgglob.calculation_entity, "sop_order_header");
    std::snprintf(cgglob.entity_key, sizeof cgglob.entity_key, "%s", order_of(lines).c_str());
    CGEntityList* entities = CGEntityListNew();
    cgglob.entity_list = entities;
    CGCacheList(0, nullptr);
    const bench_clock clock;
    int result = 0;
    if (!SolveCriteria(CRITERIA, &result) || !result) {
        std::fprintf(stderr, "the criteria did not hold on %d lines\n", lines);
        std::exit(1);
    }
    const bench_timing t = clock.taken();
    CGCacheList(2, nullptr);
    CGEntityListFree(entities);
    return t;
}

std::string root;
std::map<int, bench_timing> taken;

void company() {
    if (!root.empty()) return;
    root = bench_company_make("charges", false);
    fill(1000);
    fill(2000);
}

void BM_CriteriaOverAnOrder(benchmark::State& state) {
    company();
    bench_order_runs(state, taken, order);
}
BENCHMARK(BM_CriteriaOverAnOrder)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_main(argc, argv, root, [] { bench_ratio_print(taken); });
}
