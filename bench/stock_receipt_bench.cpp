// The receipt of a purchase order of many lines, in a run without pop-ups:
// every line its own FIFO product, received by kind 'G' from module "po"
// without serial numbers, each line in a transaction of its own as the
// purchase receipt runs it (stock record read with lock, fifo_in, commit):
// an order of 1,000 lines and one of 2,000, their ratio printed after the
// runs (the target is at most 2.2, and 1,000 lines within a second).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "bench/order_bench_support.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "tables/stock.h"

namespace {

constexpr int kProducts = 2000;

void product_key(char* out, size_t size, int n) { std::snprintf(out, size, "01P%07d            ", n); }

// A stock record for each product: FIFO, no layers yet, untracked.
void fill() {
    const dbi_handle h(dbi_open("st/stock.m", 1, 0, 1));
    if (!h.ok()) std::abort();
    dbi_beginx();
    for (int n = 0; n < kProducts; ++n) {
        stock_row r{};
        stock_record_clear(r);
        char key[32];
        product_key(key, sizeof key, n);
        stock_row_key_set(r, std::string_view(key, 22));
        field_set(r.number_of_dp, "0");
        r.traceability[0] = 'N';
        if (dbi_write(h.get(), &r, sizeof r, 0) < 0) std::abort();
    }
    dbi_commitx();
}

// Receives a purchase order of lines lines; what it took.
bench_timing order(int lines, int stock_handle) {
    const bench_clock clock;
    for (int n = 0; n < lines; ++n) {
        dbi_transaction tx;
        stock_row stock{};
        char key[32];
        product_key(key, sizeof key, n);
        if (dbi_read_wait(stock_handle, DBI_EQUAL, key, 1, &stock, sizeof stock, 60000) < 0) std::abort();
        stock_movement s;
        s.value = 70;
        std::snprintf(s.po_number, sizeof s.po_number, "%010d", lines);
        std::snprintf(s.po_line, sizeof s.po_line, "%04u", static_cast<unsigned>(n + 1) % 10000u);
        fifo_receipt_args args;
        args.receipt_date = "05/03/24";
        args.source_ref = "SUPP01";
        args.history_type = "recp";
        args.description = "Purchase receipt";
        std::snprintf(args.batch, sizeof args.batch, "PO%08d", lines);
        char module[3] = "po";
        const double got = fifo_in('G', module, stock_handle, stock, 10, args, s);
        if (got != 10 || tx.commit() != 0) {
            std::fprintf(stderr, "line %d: %g instead of 10\n", n + 1, got);
            std::exit(1);
        }
    }
    return clock.taken();
}

std::string root;
int stock_handle = -1;
std::map<int, bench_timing> taken;  // lines -> the last run's timing

// The company with its stock records, made once for every run.
void company() {
    if (!root.empty()) return;
    root = bench_company_make("receipt", false);
    for (const auto& [name, value] : {std::pair{"STLIFOFIFO", "FIFO"}, {"STWTAVCOST", "YES"}, {"STVALDEC", "2"},
                                      {"NL_INSTAL", "NO"}, {"STNLMOVTYP", "N"}, {"STNLBSACC", "1000"},
                                      {"STNLPORACC", "2000"}})
        bench_key_set(name, value);
    bench_stock_run();
    fill();
    AOpen("st/stock.m", nullptr, 0, &stock_handle, 1, 0);
    if (stock_handle < 0) std::abort();
}

void BM_ReceivePurchaseOrder(benchmark::State& state) {
    company();
    bench_order_runs(state, taken, [](int lines) { return order(lines, stock_handle); });
}
BENCHMARK(BM_ReceivePurchaseOrder)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_main(argc, argv, root, [] { bench_ratio_print(taken); });
}
