// The stock issue of an order in a run without pop-ups: the one-unit lines
// of an order issued one by one (a sale per line, each in its own
// transaction with its stock record read with lock, as despatch does) from
// one product with as many one-unit FIFO layers, half of them allocated to
// the first half of the lines. An order of 1,000 lines and one of 2,000,
// their ratio printed after the runs (the target is at most 2.2, and 1,000
// lines within a second).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "bench/order_bench_support.h"
#include "common/stock/stock_issue/stock_issue.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

std::string product_of(int lines) { return "B" + std::to_string(lines); }

std::string stock_key_of(int lines) {
    char key[32];
    std::snprintf(key, sizeof key, "01%-20.20s", product_of(lines).c_str());
    return key;
}

// The line reference of line n (from 1) of the order of lines lines.
std::string line_text(int lines, int n) {
    char text[32];
    std::snprintf(text, sizeof text, "%06d%04d", lines, n);
    return text;
}

// The product of the order: its stock record, its layers and the
// allocations of the first half of the lines.
void fill(int lines) {
    const std::string key = stock_key_of(lines);
    const dbi_handle stock(dbi_open("st/stock.m", 1, 0, 1));
    const dbi_handle queue(dbi_open("st/stque.m", 1, 0, 1));
    const dbi_handle alloc(dbi_open("st/stalloc.m", 1, 0, 1));
    if (!stock.ok() || !queue.ok() || !alloc.ok()) std::abort();
    dbi_beginx();
    stock_row s{};
    stock_record_clear(s);
    stock_row_key_set(s, key);
    field_set(s.number_of_dp, "0");
    s.units = lines;
    s.allocated_qty = lines / 2;
    if (dbi_write(stock.get(), &s, sizeof s, 0) < 0) std::abort();
    for (int n = 0; n < lines; ++n) {
        stque_row q{};
        std::memcpy(q.stock_key, key.data(), 22);
        std::snprintf(q.sequence, sizeof q.sequence, "%06d", n);
        q.passed[0] = 'Y';
        q.quantity = 1;
        q.unit_cost = 2;
        const bool allocated = n < lines / 2;
        q.free_quantity = allocated ? 0 : 1;
        if (dbi_write(queue.get(), &q, sizeof q, 0) < 0) std::abort();
        if (allocated) {
            stalloc_row a{};
            char k[48];
            std::snprintf(k, sizeof k, "%.22s%06dS%-14.14s", key.c_str(), n, line_text(lines, n + 1).c_str());
            std::memcpy(&a, k, 43);
            a.alloc_qty = 1;
            if (dbi_write(alloc.get(), &a, sizeof a, 0) < 0) std::abort();
        }
    }
    dbi_commitx();
}

// Issues the lines of the order; what it took.
bench_timing order(int lines) {
    const std::string key = stock_key_of(lines);
    const std::string date = datconv(today());
    const dbi_handle handle(dbi_open("st/stock.m", 1, 0, 1));
    const bench_clock clock;
    for (int n = 1; n <= lines; ++n) {
        dbi_beginx();
        stock_row s{};
        char k[32];
        std::snprintf(k, sizeof k, "%s", key.c_str());
        if (dbi_read(handle.get(), DBI_EQUAL, k, 1, 1, &s, sizeof s) < 0) std::abort();
        char mode[4] = "op";
        char batch[9] = "";
        int failure = 0;
        const std::string ref = line_text(lines, n);
        stock_movement move;
        const double issued = fifo_issue('S', mode, handle.get(), s, 1, date.c_str(), "CUST01", ref.c_str(), "sale",
                                         "Sale", "", batch, "", &failure, "", move);
        if (issued != 1) {
            std::fprintf(stderr, "line %d: %g instead of 1\n", n, issued);
            std::exit(1);
        }
        dbi_commitx();
    }
    const bench_timing t = clock.taken();
    return t;
}

std::string root;
std::map<int, bench_timing> taken;  // lines -> the last run's timing

// The company with both products, made once for every run.
void company() {
    if (!root.empty()) return;
    root = bench_company_make("issue", true);
    bench_stock_run();
    fill(1000);
    fill(2000);
}

void BM_IssueOrder(benchmark::State& state) {
    company();
    bench_order_runs(state, taken, order);
}
BENCHMARK(BM_IssueOrder)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_main(argc, argv, root, [] { bench_ratio_print(taken); });
}
