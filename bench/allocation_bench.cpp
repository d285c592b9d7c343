// The allocation engine on an order of many lines, in a run without
// pop-ups: every line its own product with three FIFO layers of 4 each,
// allocated 10 (taking from all three layers) and then released: an order
// of 1,000 lines and one of 2,000, their ratio printed after the runs (the
// target is at most 2.2, and 1,000 lines within a second). Each
// call commits on its own, as a line of an order program does.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "bench/order_bench_support.h"
#include "common/stock/allocation/allocation.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

namespace {

// Fills the queue with three layers for each of lines products.
void fill(int lines) {
    const dbi_handle h(dbi_open("st/stque.m", 1, 0, 1));
    if (!h.ok()) std::abort();
    dbi_beginx();
    for (int n = 0; n < lines; ++n) {
        for (int l = 1; l <= 3; ++l) {
            stque_row q{};
            char key[32];
            std::snprintf(key, sizeof key, "01P%07d            ", n);
            std::memcpy(q.stock_key, key, 22);
            std::snprintf(q.sequence, sizeof q.sequence, "%06d", l);
            q.passed[0] = 'Y';
            q.quantity = 4;
            q.free_quantity = 4;
            if (dbi_write(h.get(), &q, sizeof q, 0) < 0) std::abort();
        }
    }
    dbi_commitx();
}

// Allocates and releases an order of lines lines; what it took.
bench_timing order(int lines) {
    const bench_clock clock;
    for (int pass = 0; pass < 2; ++pass) {
        for (int n = 0; n < lines; ++n) {
            stock_row stock{};
            char product[16];
            std::snprintf(product, sizeof product, "P%07d", n);
            stock_row_key_set(stock, "01", product);
            field_set(stock.number_of_dp, "0");
            stock.traceability[0] = 'N';
            char text[32], ref[16];
            std::snprintf(text, sizeof text, "%010d%04d", lines, n + 1);
            fifo_order_ref(ref, 'S', text);
            const double done = pass == 0 ? fifo_auto_allocate(ref, "op", stock, 0, 10, "", "", -1, -1, nullptr)
                                          : fifo_auto_return(ref, "op", stock, 0, 10, "", "", -1, -1);
            if (done != 10) {
                std::fprintf(stderr, "line %d: %g instead of 10\n", n + 1, done);
                std::exit(1);
            }
        }
    }
    return clock.taken();
}

std::string root;
std::map<int, bench_timing> taken;  // lines -> the last run's timing

// The company with its queue, made once for every run.
void company() {
    if (!root.empty()) return;
    root = bench_company_make("alloc", false);
    bench_stock_run();
    fill(2000);
}

void BM_AllocateAndRelease(benchmark::State& state) {
    company();
    bench_order_runs(state, taken, order);
}
BENCHMARK(BM_AllocateAndRelease)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_main(argc, argv, root, [] { bench_ratio_print(taken); });
}
