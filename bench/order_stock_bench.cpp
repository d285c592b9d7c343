// The stock update of a forward order's release and the conversion back to
// a forward order on an order of many lines over 50 products issued FIFO,
// in a run without pop-ups but for the conversion's question (answered by
// the script driver): each run releases the order (reading and rewriting
// the stock record of every line and the line itself, in one transaction)
// and converts it back (the same, with the queue allocations returned and
// the picking rows cancelled). An order of 1,000 lines and one of 2,000,
// their ratio printed after the runs (the target is at most 2.2, and 1,000
// lines within a second).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/order_bench_support.h"
#include "bench/order_write_support.h"
#include "common/orders/forward_orders/forward_orders.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_values/order_values.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen_state.h"
#include "records/catalogue/catalogue.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

constexpr int PRODUCTS = 50;

std::string order_of(int lines) { return "S" + std::to_string(lines); }

std::string product_of(int n) {
    char p[16];
    std::snprintf(p, sizeof p, "P%02d", n % PRODUCTS);
    return p;
}

// Writes the forward order of lines lines and, once, the products' stock.
void fill(int lines) {
    bench_order_write(
        order_of(lines), lines,
        [](ophead_row& h) {
            field_set(h.customer, "CUST1");
            field_set(h.status, "1");
        },
        [](opdet_row& l, int n) {
            field_set(l.product, product_of(n));
            field_set(l.line_state, " ");
            l.ordered_qty = l.sell_ordered_qty = 1 + n % 3;
        });
}

bench_timing order(int lines) {
    const std::string number = order_of(lines);
    order_handles handles{};
    handles.header = FileOpen(OPHEAD_FILE, 2);
    handles.line = FileOpen(OPDET_FILE, 2);
    handles.stock = FileOpen(STOCK_FILE, 2);
    order_decimal_formats formats{};
    formats.qty_dp = 0;
    stock_row stock{};
    opdet_row line{};
    opdetl_row line_legal{};
    opheadl_row header_legal{};
    char key[16] = {};
    double free_qty = 0;
    int back_orders = 0;
    const bench_clock clock;
    if (oi_update_order_stock(stock, line, number.c_str(), key, "N", handles, &back_orders, &formats, -1, -1,
                              &free_qty, 0, nullptr) != 1 ||
        back_orders != 0)
        std::abort();
    ophead_row header{};
    ophead_x hx{};
    if (ophead_read(handles.header, number.c_str(), 1, header, hx) != 1) std::abort();
    if (oi_convert_to_forward(stock, header, line, number.c_str(), handles.stock, handles.line, handles.header, -1, 0,
                              0, &line_legal, &header_legal) != 1)
        std::abort();
    return clock.taken();
}

std::string root;
std::map<int, bench_timing> taken;  // lines -> the last run's timing

void company() {
    if (!root.empty()) return;
    root = bench_company_make("orderstock", false);
    bench_key_set("STLIFOFIFO", "FIFO");
    bench_key_set("OPBACKORD", "YES");
    bench_stock_run();
    bench_stock_write(PRODUCTS, product_of, [](stock_row& s) { s.forward_order_qty = 1e5; });
    fill(1000);
    fill(2000);
    // The conversion's question, once per run.
    const std::string script = root + "/script";
    std::ofstream(script) << "F9\nF9\nF9\nF9\nF9\nF9\nF9\nF9\n";
    screen_configure(script, root + "/transcript");
}

void BM_ReleaseAndConvertBack(benchmark::State& state) {
    company();
    bench_order_runs(state, taken, order);
}
BENCHMARK(BM_ReleaseAndConvertBack)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_main(argc, argv, root, [] { bench_ratio_print(taken); });
}
