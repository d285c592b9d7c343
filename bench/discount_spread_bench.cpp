// The spread of an order discount at invoicing on an order of many lines:
// one order-level entry whose charge code is marked for spreading, shared
// out over every line of the order (all discountable product lines), each
// line read with lock, lowered by its share and rewritten, the entry then
// replaced by the lines' own. An order of 1,000 lines and one of 2,000,
// their ratio printed after the runs (the target is at most 2.2, and
// 1,000 lines within a second).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "bench/order_bench_support.h"
#include "bench/order_write_support.h"
#include "common/orders/order_discounts/order_discounts.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/charge_repository.h"
#include "tables/charge_schemes.h"
#include "tables/sales_orders.h"

namespace {

std::string order_of(int lines) { return "D" + std::to_string(lines); }

// The order of lines lines of 2 x 10.00 and its order-level entry of
// 100.00 under the spread charge code.
void fill(int lines) {
    const std::string number = order_of(lines);
    bench_order_write(
        number, lines, [](ophead_row& h) { field_set(h.customer, "CUST1"); },
        [](opdet_row& l, int n) {
            char product[16];
            std::snprintf(product, sizeof product, "P%02d", n % 20);
            field_set(l.product, product);
            l.ordered_qty = l.sell_ordered_qty = l.despatched_qty = l.sell_despatched_qty = 2;
            l.list_price = l.sell_list_price = l.net_price = l.sell_net_price = 10;
            l.net_value = 20;
        });
    char entity[20];
    std::snprintf(entity, sizeof entity, "%-10.10s~~~~", number.c_str());
    cgrepos_row e{};
    std::snprintf(e.repos_key1, sizeof e.repos_key1, "%s", CGRepKey('Y', "DISC", "OPORD", entity, "0001"));
    std::snprintf(e.repos_key2, sizeof e.repos_key2, "%s", CGRepPeriodKey("2026", "01", "SD10", "0001", "SD100001"));
    std::snprintf(e.repos_key3, sizeof e.repos_key3, "%s", CGEntityKey("OPORD", entity, "SD10"));
    e.lineord[0] = 'O';
    e.trancurrval = e.basecurrval = e.chg_value = 100;
    bench_row_write("ce/cgrepos.m", &e, sizeof e);
}

bench_timing spread(int lines) {
    const std::string number = order_of(lines);
    ophead_row h{};
    ophead_x hx{};
    if (ophead_read(-1, number.c_str(), 0, h, hx) != 1) std::abort();
    const dbi_handle opdet(dbi_open("op/opdet.m", 1, 0, 1));
    if (!opdet.ok()) std::abort();
    const bench_clock clock;
    dbi_beginx();
    if (opdsc_invoice_discounts(h, opdet.get()) != 0) {
        std::fprintf(stderr, "the spread failed (%d)\n", errcode);
        std::exit(1);
    }
    dbi_commitx();
    const bench_timing t = clock.taken();
    // Every line took its share: 100.00 over the order, nothing left over.
    if (std::fabs(h.order_discount - 100) > 1e-6) {
        std::fprintf(stderr, "%.6f spread instead of 100\n", h.order_discount);
        std::exit(1);
    }
    return t;
}

std::string root;
std::map<int, bench_timing> taken;  // lines -> the last run's timing

void company() {
    if (!root.empty()) return;
    root = bench_company_make("discount-spread", false);
    cgchcode_row code{};
    std::snprintf(code.code_key, sizeof code.code_key, "SD100001");
    code.split_discount[0] = 'y';
    bench_row_write("ce/cgchcode.m", &code, sizeof code);
    fill(1000);
    fill(2000);
}

void BM_OrderDiscountSpread(benchmark::State& state) {
    company();
    bench_order_runs(state, taken, spread);
}
BENCHMARK(BM_OrderDiscountSpread)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_lines_main(argc, argv, root, taken); }
