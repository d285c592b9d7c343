// Back-to-back purchase orders per supplier on a large sales order, in a
// run without pop-ups: one supplier, 1,000 stock records; an order of
// 1,000 product lines (one per product) and one of 2,000 (each product
// twice) each become one purchase order of as many lines, every line
// linked to its sales line and every product's quantity on order raised.
// Their ratio is printed after the runs (the target is at most 2.2, and
// 1,000 lines within a second).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "bench/order_bench_support.h"
#include "bench/order_write_support.h"
#include "common/purchasing/back_to_back/b2b_orders.h"
#include "common/orders/order_records/order_records.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/common_browses.h"
#include "tables/purchase_orders.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

constexpr int PRODUCTS = 1000;

std::string order_of(int lines) { return "BB" + std::to_string(lines); }

std::string product_of(int n) {
    char product[16];
    std::snprintf(product, sizeof product, "P%04d", n % PRODUCTS);
    return product;
}

void fill_supplier_and_stock() {
    const dbi_handle suppliers(dbi_open("pl/plsupp.m", 1, 0, 1));
    if (!suppliers.ok()) std::abort();
    plsupp_row s{};
    field_set(s.supplier, "SUPP1");
    field_set(s.alpha, "SUPP1");
    field_set(s.name, "The one supplier");
    field_set(s.currency, "GBP");
    if (dbi_write(suppliers.get(), &s, sizeof s, 0) < 0) std::abort();
    const dbi_handle stock(dbi_open("st/stock.m", 1, 0, 1));
    if (!stock.ok()) std::abort();
    dbi_beginx();
    for (int n = 0; n < PRODUCTS; ++n) {
        stock_row r{};
        stock_row_key_set(r, "01", product_of(n));
        field_set(r.unit_code, "EA");
        field_set(r.prefered_supplier, "SUPP1");
        if (dbi_write(stock.get(), &r, sizeof r, 0) < 0) std::abort();
    }
    dbi_commitx();
}

void fill(int lines) {
    bench_order_write(
        order_of(lines), lines, [](ophead_row& h) { field_set(h.date_required, "31/01/27"); },
        [](opdet_row& l, int n) {
            field_set(l.product, product_of(n));
            field_set(l.supplier_code, "SUPP1");
            l.ordered_qty = l.sell_ordered_qty = 1 + n % 3;
            l.unit_factor = 1;
            field_set(l.unit_operator, "*");
        });
}

bench_timing order(int lines) {
    ophead_row h{};
    ophead_x hx{};
    if (ophead_read(-1, order_of(lines).c_str(), 0, h, hx) != 1) std::abort();
    const bench_clock clock;
    const int raised = b2b_create_pos(h, "N");
    const bench_timing t = clock.taken();
    if (raised != 1) {
        std::fprintf(stderr, "%d purchase orders raised instead of 1\n", raised);
        std::exit(1);
    }
    return t;
}

std::string root;
std::map<int, bench_timing> taken;  // lines -> the last run's timing

void company() {
    if (!root.empty()) return;
    root = bench_company_make("b2b", true);
    bench_stock_run();
    bench_key_set("POLASTORD", "000000");
    bench_key_set("STSUPPSEL", "P");
    fill_supplier_and_stock();
    fill(1000);
    fill(2000);
}

void BM_BackToBackPerSupplier(benchmark::State& state) {
    company();
    bench_order_runs(state, taken, order);
}
BENCHMARK(BM_BackToBackPerSupplier)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_main(argc, argv, root, [] { bench_ratio_print(taken); });
}
