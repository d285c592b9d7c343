// A purchase order of 1,000 lines next to one of 2,000: the order's
// currency changes (every line's costs converted and rewritten), then the
// delivery location rows of its lines are rebuilt, as order entry does
// when an amended order changes supplier and is finished, and the order's
// location rows are rebuilt for another location. After the runs the ratio
// of the two times is printed; the target is at most 2.2, each run within a
// second.
#include <benchmark/benchmark.h>

#include "bench/ratio_bench_main.h"
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen_state.h"
#include "purchasing/line_costs/line_costs.h"
#include "purchasing/order_locations/order_locations.h"
#include "purchasing/order_locations/side_records.h"
#include "tables/purchase_orders.h"

namespace {

int companies = 0;

// A company of its own holding the order with n lines (and a smaller
// order before and after it), made in one transaction.
void make_company(int n) {
    const std::string code = "po" + std::to_string(++companies);
    if (db_company_create(code.c_str(), "Purchase order benchmark") < 0 || db_company_open(code.c_str()) < 0) {
        std::fprintf(stderr, "%s\n", dbi_errmsg());
        std::abort();
    }
    const dbi_handle lines(dbi_open("po/podet.m", 1, 0, 1));
    dbi_beginx();
    for (const auto& [order, count] : {std::pair{"000100", 50}, {"000200", n}, {"000300", 50}})
        for (int i = 1; i <= count; ++i) {
            podet_row l{};
            char key[32];
            std::snprintf(key, sizeof key, "%-10.10s%4d", order, i);
            std::memcpy(l.order_no, key, 14);
            field_set(l.line_type, "P");
            field_set(l.unit_operand, "*");
            l.unit_factor = 1;
            l.tran_order_qty = i % 7 + 1;
            l.local_expect_cost = 2 + i % 5;
            l.tran_exp_cost = l.local_expect_cost;
            l.foreign_exp_cost = l.local_expect_cost * 0.8;
            l.tran_exp_fcost = l.foreign_exp_cost;
            l.list_cost_stock_u = l.list_cost_tran_u = l.list_cost_price_u = l.foreign_exp_cost;
            dbi_write(lines.get(), &l, sizeof l, 0);
        }
    dbi_commitx();
}

void BM_OrderCurrencyAndLocations(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        make_company(n);
        setapp("po", "po_entry", 10);
        pohead_row head{};
        field_set(head.order_no, "000200");
        field_set(head.currency_code, "USD");
        head.exchange_rate = 1.6;
        state.ResumeTiming();
        const int converted = poord_lines_currency_change(head, 0.8);
        const int located = poord_location_xref_rebuild("000200", "DOCK");
        const int rebuilt = poloc_order_rebuild("000200", "STORE");
        state.PauseTiming();
        if (converted != n || located != n || rebuilt != n) state.SkipWithError("not every line was done");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OrderCurrencyAndLocations)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
    return ratio_bench_main(argc, argv,
                            {"vestra-poorder-bench", "20240315", "BM_OrderCurrencyAndLocations/1000/iterations:1",
                             "BM_OrderCurrencyAndLocations/2000/iterations:1",
                             "2,000 lines / 1,000 lines (target: at most 2.2, each within 1000 ms)"});
}
