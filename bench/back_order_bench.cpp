// The back-order run from order entry over a large order: half of its
// lines are allocated and stay, the other half are back-ordered and move
// to the back order (each erased on the original and written on the new
// order), the discount split and the comment line written, all in one
// transaction committed after the header's rewrite. One customer, 1,000
// stocked products; an order of 1,000 lines and one of 2,000, their ratio
// printed after the runs (the target is at most 2.2, and 1,000 lines
// within a second), and the caller's commit after each apart.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "bench/order_bench_support.h"
#include "bench/order_write_support.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "sales/back_orders/back_orders.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

constexpr int PRODUCTS = 1000;

std::string order_of(int lines) { return "B" + std::to_string(lines); }

std::string product_of(int n) {
    char p[16];
    std::snprintf(p, sizeof p, "P%04d", n % PRODUCTS);
    return p;
}

// Line n: 2 ordered at 4.50; odd lines allocated, even lines back-ordered.
void line_fill(opdet_row& line, int n) {
    field_set(line.product, product_of(n));
    line.ordered_qty = line.sell_ordered_qty = 2;
    line.list_price = line.net_price = line.sell_list_price = line.sell_net_price = 4.50;
    line.net_value = 9.00;
    if (n % 2) {
        line.allocated_qty = line.sell_allocated_qty = 2;
    } else {
        field_set(line.line_state, "B");
    }
}

std::map<int, bench_timing> committed;  // lines -> the caller's commit after the run

bench_timing order(int lines) {
    const std::string number = order_of(lines);
    const int header_handle = FileOpen(OPHEAD_FILE, 2);
    const int line_handle = FileOpen(OPDET_FILE, 2);
    ophead_row header{};
    ophead_x header_x{};
    opheadl_row legal{};
    char back_number[11] = "";
    const char* current = number.c_str();
    double back_value = 0;

    const bench_clock clock;
    dbi_beginx();
    if (ophead_read(header_handle, number.c_str(), 1, header, header_x) != 1) std::abort();
    if (opback_create(&header, header_handle, line_handle, 2, OPBACK_ORDER_ENTRY, &back_value, 0, &legal, 0, 0,
                      back_number, OPBACK_MAKE, &current, &header_x, 0, -1, -1, nullptr) != -1)
        std::abort();
    if (ophead_rewrite(header_handle, header, header_x) != 1) std::abort();
    // The run works in its caller's transaction: its time is the time to
    // the caller's commit, which is shown apart.
    const bench_timing taken = clock.taken();
    const bench_clock commit_clock;
    if (dbi_commitx() < 0) std::abort();
    committed[lines] = commit_clock.taken();
    // Half the lines moved, at 9.00 each, and half the discount with them.
    const double moved = 9.00 * (lines / 2);
    if (back_value < moved - 1e-6 || back_value > moved + 1e-6) std::abort();
    if (header.order_discount < 50.0 - 1e-6 || header.order_discount > 50.0 + 1e-6) std::abort();
    return taken;
}

// The EC trade statistics of a moved line belong to a service of another
// area that this build does not carry: the benchmark stands in for it with
// one that has nothing to keep.
int no_ec_statistics(const char*, const opdet_row*, const ophead_row*, const decimals_block*, int) { return 1; }

std::string root;
std::map<int, bench_timing> taken;      // lines -> the last run's timing


void company() {
    if (!root.empty()) return;
    root = bench_company_make("backorder", true);
    bench_key_set("OPBKORDLIM", "9");
    bench_stock_run();
    op_set_ec_line_stats(no_ec_statistics);
    bench_stock_write(PRODUCTS, product_of, [](stock_row& s) { field_set(s.description, "Stocked product"); });
    for (const int lines : {1000, 2000})
        bench_order_write(order_of(lines), lines, [](ophead_row& h) {
            field_set(h.customer, "CUST1");
            field_set(h.status, "5");
            h.order_discount = 100.0;
        }, line_fill);
}

void BM_BackOrderRun(benchmark::State& state) {
    company();
    bench_order_runs(state, taken, order);
}
BENCHMARK(BM_BackOrderRun)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_main(argc, argv, root, [] {
        bench_ratio_print(taken, "the run: ");
        for (const auto& [lines, t] : committed)
            std::printf("the caller's commit after %d lines: %.1f ms (processor %.1f ms)\n", lines, t.wall * 1000,
                        t.cpu * 1000);
    });
}
