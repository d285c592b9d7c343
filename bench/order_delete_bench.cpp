// The deletion of a large sales order from its header form, as the clerk
// confirms it: every product line's stock given back (its stock record
// read under lock, the line's quantities taken off and rewritten, the line
// released), the lines and the header erased, the log line written. One
// customer, 1,000 stocked products; an order of 1,000 lines and one of
// 2,000 (each product twice), half of the lines allocated and half on back
// order; once with each stock row rewritten as its line goes, once with
// the stock changes deferred and applied at the end in one transaction.
// The ratio of the two orders is printed after the runs (the target is at
// most 2.2, and 1,000 lines within a second).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "bench/order_bench_support.h"
#include "bench/order_write_support.h"
#include "common/orders/order_records/order_records.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen_state.h"
#include "records/audit/column_audit.h"
#include "sales/order_entry/order_entry_internal.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

constexpr int PRODUCTS = 1000;

std::string order_of(int lines) { return "D" + std::to_string(lines); }

std::string product_of(int n) {
    char p[16];
    std::snprintf(p, sizeof p, "P%04d", n % PRODUCTS);
    return p;
}

std::string root;

// The order of lines lines and the stock its lines hold: odd lines
// allocated, even lines on back order, two of the product each.
void order_write(int lines) {
    bench_stock_write(PRODUCTS, product_of, [lines](stock_row& s) {
        field_set(s.description, "Stocked product");
        const int per_product = lines / PRODUCTS;
        s.allocated_qty = per_product;
        s.back_order_qty = per_product;
    });
    bench_order_write(order_of(lines), lines, [](ophead_row& h) {
        field_set(h.customer, "CUST1");
        field_set(h.statement_account, "CUST1");
        field_set(h.status, "5");
        field_set(h.back_to_back, "N");
    }, [](opdet_row& l, int n) {
        field_set(l.product, product_of(n));
        l.ordered_qty = l.sell_ordered_qty = 1;
        if (n % 2) {
            l.allocated_qty = l.sell_allocated_qty = 1;
        } else {
            field_set(l.line_state, "B");
        }
    });
}

// The deletion of the order of lines lines through the program's own F5
// path, the confirmation answered by a script.
bench_timing delete_order(int lines, bool deferred) {
    {
        std::ofstream(root + "/bench/projects") << (deferred ? "DA0651\n" : "");
    }
    // The stock rows are written again for each run: clear them first.
    dbi_drop("st/stock.m", 1, 0);
    order_write(lines);
    sleep(1);  // the project list is looked at again at most once a second
    const std::string script = root + "/delete-script.txt";
    std::ofstream(script) << "F9\n";
    screen_configure(script, root + "/delete-transcript.txt");

    static opord_run r;
    r = opord_run{};
    const app_context_scope app("op", "order_entry", 1);
    opord_settings_load(r, "");
    opord_tables_open(r);
    decimals_block_load(r.decimals, "", 2);
    const std::string number = order_of(lines);
    std::snprintf(r.o.number, sizeof r.o.number, "%-10.10s", number.c_str());
    if (ophead_read(r.h.header, number.c_str(), 1, r.o.header, r.o.x) != 1) std::abort();
    r.o.amend = -1;
    audit_sop_keep(0, OPHEAD_FILE, reinterpret_cast<const char*>(&r.o.header));

    const bench_clock clock;
    if (!opord_delete(r)) std::abort();
    const bench_timing taken = clock.taken();
    opord_release(r);
    ophead_row gone{};
    ophead_x gone_x{};
    if (ophead_read(r.h.header, number.c_str(), 0, gone, gone_x)) std::abort();
    return taken;
}

std::map<int, bench_timing> rewritten, deferred;

void company() {
    if (!root.empty()) return;
    root = bench_company_make("orderdelete", true);
    bench_stock_run();
    bench_key_set("ST_INSTAL", "YES");
    bench_key_set("OPINDEMAND", "NOUPDATE");
    bench_key_set("OPTRANCO1", "NO");
}

void BM_DeleteOrder(benchmark::State& state) {
    company();
    bench_order_runs(state, rewritten, [](int lines) { return delete_order(lines, false); });
}
BENCHMARK(BM_DeleteOrder)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DeleteOrderDeferred(benchmark::State& state) {
    company();
    bench_order_runs(state, deferred, [](int lines) { return delete_order(lines, true); });
}
BENCHMARK(BM_DeleteOrderDeferred)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// The deferred update list is chosen once per process: the deferred runs
// go in a child process of their own, the others in this one.
int main(int argc, char** argv) {
    std::vector<std::string> kept(argv, argv + argc);
    const pid_t child = fork();
    const bool deferred_runs = child == 0;
    kept.push_back(deferred_runs ? "--benchmark_filter=BM_DeleteOrderDeferred" : "--benchmark_filter=BM_DeleteOrder/");
    std::vector<char*> args;
    for (std::string& a : kept) args.push_back(a.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    if (!deferred_runs) waitpid(child, nullptr, 0);
    return bench_main(count, args.data(), root, [deferred_runs] {
        if (deferred_runs)
            bench_ratio_print(deferred, "stock changes deferred: ");
        else
            bench_ratio_print(rewritten, "stock rewritten per line: ");
    });
}
