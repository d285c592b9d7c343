// The picking list of a large order, created with batches shown and
// printed as a detail list: every line allocated from its product's queue
// layer, one row per allocation, the header stamped, the list printed
// with its batch details, the run log written. One product and one queue
// layer per line; an order of 1,000 lines and one of 2,000 (on products
// of their own), their ratio printed after the runs (the target is at
// most 2.2, and 1,000 lines within a second).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "bench/order_bench_support.h"
#include "bench/order_write_support.h"
#include "common/orders/order_records/order_records.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_state.h"
#include "records/catalogue/catalogue.h"
#include "sales/picking/picking_internal.h"
#include "tables/order_picking.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

namespace {

constexpr int PRODUCTS = 3000;  // 0-999 for the order of 1,000 lines, 1000-2999 for the other

std::string order_of(int lines) { return "PK" + std::to_string(lines); }

std::string product_of(int n) {
    char p[16];
    std::snprintf(p, sizeof p, "P%04d", n);
    return p;
}

// The first product of the order of lines lines.
int first_product(int lines) { return lines == 1000 ? 0 : 1000; }

int open_table(const char* path) {
    int handle = -1;
    AOpen(path, nullptr, 0, &handle, 1, 0);
    if (handle < 0) std::abort();
    return handle;
}

// A queue layer of 10 free units for every product, in bin "B" and the
// product's number.
void layers_write() {
    const dbi_handle h(dbi_open("st/stque.m", 1, 0, 1));
    if (!h.ok()) std::abort();
    dbi_beginx();
    for (int p = 0; p < PRODUCTS; ++p) {
        char key[STOCK_KEY_LENGTH + 1];
        stock_key(key, "01", product_of(p));
        stque_row q{};
        std::memcpy(q.stock_key, key, 22);
        field_set(q.sequence, "000001");
        field_set(q.bin, "B" + std::to_string(p));
        q.passed[0] = 'Y';
        char expiry[40];
        std::snprintf(expiry, sizeof expiry, "%.22s999999000001", key);
        field_set(q.expiry_key, expiry);
        q.quantity = q.free_quantity = 10;
        q.unit_cost = 2;
        if (dbi_write(h.get(), &q, sizeof q, 0) < 0) std::abort();
    }
    dbi_commitx();
}

std::string root;
std::map<int, bench_timing> taken;  // lines -> the last run's timing
int list_number = 0;  // the last list number taken

bench_timing create(int lines) {
    static oppick_run r;
    r = oppick_run{};
    const app_context_scope app("op", "op_pick_list", 10);
    r.s.stock = st_settings();
    std::snprintf(r.s.qty_format, sizeof r.s.qty_format, "%%-20.%df", r.s.stock.qty_dp);
    r.h.header = open_table("op/ophead.m");
    r.h.line = open_table("op/opdet.m");
    r.h.stock = open_table("st/stock.m");
    r.h.pick = open_table("op/oppick.m");
    r.h.service = open_table("op/opserv.m");
    r.h.queue = open_table("st/stque.m");
    r.h.alloc = open_table("st/stalloc.m");
    const dbi_handle tables[] = {dbi_handle(r.h.header), dbi_handle(r.h.line),    dbi_handle(r.h.stock),
                                 dbi_handle(r.h.pick),   dbi_handle(r.h.service), dbi_handle(r.h.queue),
                                 dbi_handle(r.h.alloc)};
    r.action = 'c';
    r.mode = 'b';
    r.show_batches = 'y';
    r.print_list = 'd';
    r.print_despatch = 'n';
    r.run_number = 1;
    const std::string list = std::to_string(1000000 + ++list_number % 1000000).substr(1);
    std::memcpy(r.list_no, list.c_str(), 7);
    std::snprintf(r.batch[0], sizeof r.batch[0], "%s", order_of(lines).c_str());
    r.batch_count = 1;

    const bench_clock clock;
    dbi_beginx();
    if (oppick_do_create(r) != 0) std::abort();
    if (dbi_commitx() < 0) std::abort();
    const bench_timing t = clock.taken();
    if (r.row_count != lines) {
        std::fprintf(stderr, "%ld rows for %d lines\n", r.row_count, lines);
        std::abort();
    }
    return t;
}

void company() {
    if (!root.empty()) return;
    root = bench_company_make("picking", true);
    bench_stock_run();
    bench_stock_write(PRODUCTS, product_of, [](stock_row& s) {
        field_set(s.description, "Stocked product");
        field_set(s.unit_code, "EA");
    });
    layers_write();
    {
        slcust_row c{};
        field_set(c.customer, "CUST1");
        const dbi_handle h(dbi_open("sl/slcust.m", 1, 0, 1));
        if (!h.ok() || dbi_write(h.get(), &c, sizeof c, 0) < 0) std::abort();
    }
    for (const int lines : {1000, 2000})
        bench_order_write(order_of(lines), lines, [](ophead_row& h) {
            field_set(h.customer, "CUST1");
            field_set(h.status, "5");
            field_set(h.date_required, "01/03/26");
        }, [lines](opdet_row& line, int n) {
            field_set(line.product, product_of(first_product(lines) + n - 1));
            field_set(line.description, "Stocked product");
            field_set(line.unit, "EA");
            field_set(line.stock_reference, "B1");
            line.ordered_qty = line.sell_ordered_qty = 2;
            line.allocated_qty = line.sell_allocated_qty = 2;
        });
    const std::string script = root + "/script.txt";
    std::ofstream(script) << "";
    screen_configure(script, root + "/transcript.txt");
}

void BM_PickingListCreateAndPrint(benchmark::State& state) {
    company();
    bench_order_runs(state, taken, create);
}
BENCHMARK(BM_PickingListCreateAndPrint)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_main(argc, argv, root, [] { bench_ratio_print(taken, "create and print: "); });
}
