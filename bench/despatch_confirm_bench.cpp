// Despatch confirmation of a large order without screens (mode "N"):
// every line of the order, each with one stock queue layer allocated to
// it, issued through the stock queue, costed and rewritten, one short
// transaction a line. An order of 1,000 lines and one of 2,000, their
// ratio printed after the runs (the target is at most 2.2, and 1,000 lines
// within a second).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "bench/order_bench_support.h"
#include "common/orders/order_records/order_records.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/catalogue/catalogue.h"
#include "sales/despatch/despatch_lines.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

std::string order_of(int lines) { return "BN" + std::to_string(lines); }

std::string stock_key_of(int lines) {
    char key[32];
    std::snprintf(key, sizeof key, "01%-20.20s", ("DC" + std::to_string(lines)).c_str());
    return key;
}

int open_or_end(const char* path) {
    int handle = -1;
    if (AOpen(path, nullptr, 0, &handle, 1, 0) < 0) std::abort();
    return handle;
}

// The order of lines lines (status '6'), its product's stock record, one
// layer a line and each layer allocated to its line.
void fill(int lines) {
    const std::string key = stock_key_of(lines);
    const std::string order = order_of(lines);
    const dbi_handle stock(open_or_end("st/stock.m"));
    const dbi_handle queue(open_or_end("st/stque.m"));
    const dbi_handle alloc(open_or_end("st/stalloc.m"));
    const dbi_handle header(open_or_end("op/ophead.m"));
    const dbi_handle line(open_or_end("op/opdet.m"));
    dbi_beginx();
    stock_row s{};
    stock_record_clear(s);
    stock_row_key_set(s, key);
    field_set(s.number_of_dp, "0");
    s.units = 2 * lines;
    s.allocated_qty = 2 * lines;
    if (dbi_write(stock.get(), &s, sizeof s, 0) < 0) std::abort();
    ophead_row h{};
    ophead_x hx{};
    std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", order.c_str());
    field_set(h.customer, "C1");
    field_set(h.address1, "Bench Trading");
    field_set(h.date_entered, "01/12/26");
    field_set(h.date_despatched, "18/12/26");
    h.status[0] = '6';
    if (!ophead_write(header.get(), h, hx)) std::abort();
    for (int n = 1; n <= lines; ++n) {
        char k[64];
        stque_row q{};
        std::memcpy(q.stock_key, key.data(), 22);
        std::snprintf(q.sequence, sizeof q.sequence, "%06d", n);
        std::snprintf(k, sizeof k, "%.22s999999%06d", key.c_str(), n);
        field_set(q.expiry_key, k);
        q.passed[0] = 'Y';
        q.quantity = 2;
        q.free_quantity = 0;
        q.unit_cost = 1.25;
        if (dbi_write(queue.get(), &q, sizeof q, 0) < 0) std::abort();
        // The allocation of the layer to line n: layer key and line key.
        stalloc_row a{};
        std::snprintf(k, sizeof k, "%.22s%06dS%-10.10s%4d", key.c_str(), n, order.c_str(), n);
        std::memcpy(&a, k, 43);
        a.alloc_qty = 2;
        if (dbi_write(alloc.get(), &a, sizeof a, 0) < 0) std::abort();
        opdet_row l{};
        opdet_x x{};
        if (opdet_new_line(l, x, order.c_str(), n, "EACH") < 0) std::abort();
        l.line_type[0] = 'P';
        field_set(l.warehouse, "01");
        field_set(l.product, key.substr(2));
        field_set(l.label_type, "L");
        l.ordered_qty = l.allocated_qty = l.sell_ordered_qty = l.sell_allocated_qty = 2;
        l.net_price = l.sell_net_price = 4.5;
        if (!opdet_write(line.get(), l, x)) std::abort();
    }
    dbi_commitx();
}

// Confirms the order of lines lines in mode "N"; what it took.
bench_timing confirm(int lines) {
    const std::string order = order_of(lines);
    opdent_line_run run;
    opdent_line_settings_load(run);
    bench_stock_run();
    run.mode = OPDENT_MODE_UNATTENDED;
    run.memo_number = 1;
    ophead_row header{};
    ophead_x header_x{};
    run.header_handle = open_or_end("op/ophead.m");
    run.line_handle = open_or_end("op/opdet.m");
    run.stock_handle = open_or_end("st/stock.m");
    const dbi_handle tables[] = {dbi_handle(run.header_handle), dbi_handle(run.line_handle),
                                 dbi_handle(run.stock_handle)};
    if (!ophead_read(run.header_handle, order.c_str(), 1, header, header_x)) std::abort();
    run.header = &header;
    run.header_x = &header_x;
    const bench_clock clock;
    const int despatched = opdent_despatch_all(run);
    const bench_timing t = clock.taken();
    if (despatched != lines || run.lines_despatched != lines) {
        std::fprintf(stderr, "%d lines despatched instead of %d\n", despatched, lines);
        std::exit(1);
    }
    return t;
}

std::string root;
std::map<int, bench_timing> taken;  // lines -> the last run's timing

// The company with both orders, made once for every run.
void company() {
    if (!root.empty()) return;
    root = bench_company_make("despatch", true);
    for (const auto& [name, value] : {std::pair{"ST_INSTAL", "YES"}, std::pair{"STLIFOFIFO", "FIFO"},
                                      std::pair{"STQTYDEC", "0"}, std::pair{"STVALDEC", "2"},
                                      std::pair{"LOCALDEC", "2"}})
        bench_key_set(name, value);
    setapp("op", "despatch_confirm", 10);
    fill(1000);
    fill(2000);
}

void BM_ConfirmOrder(benchmark::State& state) {
    company();
    bench_order_runs(state, taken, confirm);
}
BENCHMARK(BM_ConfirmOrder)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_main(argc, argv, root, [] { bench_ratio_print(taken); });
}
