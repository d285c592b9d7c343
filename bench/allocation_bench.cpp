// The allocation engine on an order of many lines, in a run without
// pop-ups: every line its own product with three FIFO layers of 4 each,
// allocated 10 (taking from all three layers) and then released. Printed:
// the time of an order of 1,000 lines and of 2,000 lines, and their ratio
// (the target is at most 2.2, and 1,000 lines within a second). Each
// call commits on its own, as a line of an order program does.
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/allocation/allocation.h"
#include "common/stock_record/stock_record.h"
#include "common/stock_settings/stock_settings.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

namespace {

// Fills the queue with three layers for each of lines products.
void fill(int lines) {
    const int h = dbi_open("st/stque.m", 1, 0, 1);
    if (h < 0) std::abort();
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
            if (dbi_write(h, &q, sizeof q, 0) < 0) std::abort();
        }
    }
    dbi_commitx();
    dbi_close(h, 0);
}

struct timing {
    double wall = 0;  // seconds
    double cpu = 0;   // seconds of processor time of this process
};

// Allocates and releases an order of lines lines; what it took.
timing order(int lines) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpu_start = std::clock();
    for (int pass = 0; pass < 2; ++pass) {
        for (int n = 0; n < lines; ++n) {
            stock_row stock{};
            char product[16];
            std::snprintf(product, sizeof product, "P%07d", n);
            stock_row_key_set(stock, "01", product);
            field_set(stock.number_of_dp, "0");
            stock.traceability[0] = 'N';
            char text[16], ref[16];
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
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC};
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/vestra-alloc-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    setenv("VESTRA_ROOT", tmpl, 1);
    if (db_company_create("bench", "Benchmark") < 0 || db_company_open("bench") < 0) {
        std::fprintf(stderr, "%s\n", dbi_errmsg());
        return 1;
    }
    st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr);
    st_settings().run_mode = 2;
    fill(2000);
    const timing small = order(1000);
    const timing large = order(2000);
    // Processor time beside the elapsed time: on a loaded machine the
    // elapsed time mostly measures the wait for a processor.
    std::printf("allocate and release, 1000 lines: %.3f s (processor %.3f s)\n", small.wall, small.cpu);
    std::printf("allocate and release, 2000 lines: %.3f s (processor %.3f s)\n", large.wall, large.cpu);
    std::printf("ratio 2000 / 1000 lines: %.2f (processor %.2f; target at most 2.2, 1000 lines within 1 s)\n",
                large.wall / small.wall, large.cpu / small.cpu);
    dbi_shutdown();
    std::filesystem::remove_all(tmpl);
    return 0;
}
