// Bulk confirmation as a clerk runs it (vestrad vstr_opdent B under the
// script driver): 20 orders of 50 lines over 100 products, each line with
// its own stock queue layer allocated to it, listed on the bulk form and
// despatched in full; then 40 such orders. The elapsed time of the whole
// program run (start, list entry, despatch, end), the processor time of
// the program, and their ratio printed after the runs (the target is at
// most 2.2, and 1,000 lines within a second).
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "bench/order_bench_support.h"
#include "common/orders/order_records/order_records.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/build_paths.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/test_programs.h"
#include "records/catalogue/catalogue.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

constexpr int LINES = 50;
constexpr int PRODUCTS = 100;

std::string order_of(char set, int n) {
    char number[16];
    std::snprintf(number, sizeof number, "%c%03d", set, n);
    return number;
}
std::string stock_key_of(int product) {
    char key[32];
    std::snprintf(key, sizeof key, "01%-20.20s", ("BULK" + std::to_string(product)).c_str());
    return key;
}

int open_or_end(const char* path) {
    int handle = -1;
    if (AOpen(path, nullptr, 0, &handle, 1, 0) < 0) std::abort();
    return handle;
}

// The products: each holds what the orders of both sets allocate.
void products(int lines_per_product) {
    const dbi_handle stock(open_or_end("st/stock.m"));
    dbi_beginx();
    for (int p = 0; p < PRODUCTS; ++p) {
        stock_row s{};
        stock_record_clear(s);
        stock_row_key_set(s, stock_key_of(p));
        field_set(s.description, "Bulk product");
        field_set(s.number_of_dp, "0");
        s.traceability[0] = 'N';
        s.units = 2 * lines_per_product;
        s.allocated_qty = 2 * lines_per_product;
        if (dbi_write(stock.get(), &s, sizeof s, 0) < 0) std::abort();
    }
    dbi_commitx();
}

// Orders 1 to count of set (status '6'), LINES lines each over the
// products, each line with a layer of its own allocated to it.
void orders(char set, int count) {
    const dbi_handle queue(open_or_end("st/stque.m"));
    const dbi_handle alloc(open_or_end("st/stalloc.m"));
    const dbi_handle header(open_or_end("op/ophead.m"));
    const dbi_handle line(open_or_end("op/opdet.m"));
    static int layer = 0;
    dbi_beginx();
    for (int o = 1; o <= count; ++o) {
        const std::string order = order_of(set, o);
        ophead_row h{};
        ophead_x hx{};
        std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", order.c_str());
        field_set(h.customer, "C1");
        field_set(h.invoice_account, "C1");
        field_set(h.statement_account, "C1");
        field_set(h.address1, "Bench Trading");
        field_set(h.date_entered, "01/12/26");
        h.status[0] = '6';
        h.ship_note_flag[0] = 'N';
        if (!ophead_write(header.get(), h, hx)) std::abort();
        for (int n = 1; n <= LINES; ++n) {
            const std::string key = stock_key_of((o * LINES + n) % PRODUCTS);
            ++layer;
            char k[64];
            stque_row q{};
            std::memcpy(q.stock_key, key.data(), 22);
            char sequence[16];
            std::snprintf(sequence, sizeof sequence, "%06d", layer);
            field_set(q.sequence, sequence);
            std::snprintf(k, sizeof k, "%.22s999999%06d", key.c_str(), layer);
            field_set(q.expiry_key, k);
            q.passed[0] = 'Y';
            q.quantity = 2;
            q.free_quantity = 0;
            q.unit_cost = 1.25;
            if (dbi_write(queue.get(), &q, sizeof q, 0) < 0) std::abort();
            stalloc_row a{};
            std::snprintf(k, sizeof k, "%.22s%06dS%-10.10s%4d", key.c_str(), layer, order.c_str(), n);
            std::memcpy(&a, k, 43);
            a.alloc_qty = 2;
            if (dbi_write(alloc.get(), &a, sizeof a, 0) < 0) std::abort();
            opdet_row l{};
            opdet_x x{};
            if (opdet_new_line(l, x, order.c_str(), n, "EACH") < 0) std::abort();
            l.line_type[0] = 'P';
            l.line_state[0] = ' ';
            field_set(l.warehouse, "01");
            field_set(l.product, key.substr(2));
            field_set(l.label_type, "L");
            l.ordered_qty = l.allocated_qty = l.sell_ordered_qty = l.sell_allocated_qty = 2;
            l.net_price = l.sell_net_price = l.list_price = l.sell_list_price = 4.5;
            l.net_value = 9;
            if (!opdet_write(line.get(), l, x)) std::abort();
        }
    }
    dbi_commitx();
}

std::string root;
std::map<int, bench_timing> taken;  // lines -> the last run's timing

double children_cpu() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Lists the orders of the set on the bulk form and despatches them.
bench_timing despatch(int lines) {
    const int count = lines / LINES;
    const char set = count == 20 ? 'A' : 'B';
    std::string script;
    for (int o = 1; o <= count; ++o) script += "=" + order_of(set, o) + "\nENTER\nF9\n";
    script += "F1\nF9\n";
    const std::filesystem::path dir(root);
    const std::string tag(1, set);
    std::ofstream(dir / ("bulk-script-" + tag)) << script;
    std::vector<std::string> env = program_environment(dir, "bench");
    env.push_back("VESTRA_SCRIPT=" + (dir / ("bulk-script-" + tag)).string());
    env.push_back("VESTRA_TRANSCRIPT=" + (dir / ("bulk-transcript-" + tag)).string());
    const double cpu_before = children_cpu();
    const bench_clock clock;
    const int status = run_program({build_program_path("bundles/vestrad"), "vstr_opdent", "B"}, env,
                                   dir / ("bulk-stderr-" + tag));
    bench_timing t = clock.taken();
    t.cpu = children_cpu() - cpu_before;
    // Every order of the set is despatched.
    ophead_row h{};
    ophead_x hx{};
    const int header = open_or_end("op/ophead.m");
    for (int o = 1; o <= count; ++o)
        if (status != 0 || !ophead_read(header, order_of(set, o).c_str(), 0, h, hx) || h.status[0] != '7') {
            std::fprintf(stderr, "order %s was not despatched (status %d); see %s\n", order_of(set, o).c_str(),
                         status, (dir / ("bulk-transcript-" + tag)).c_str());
            std::exit(1);
        }
    dbi_close(header, 0);
    return t;
}

// The company with both sets, made once for every run.
void company() {
    if (!root.empty()) return;
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/vestra-bulk-bench-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    root = tmpl;
    setenv("VESTRA_ROOT", root.c_str(), 1);
    setenv("SLEEP", "1", 1);
    if (!std::getenv("VESTRA_HOME")) setenv("VESTRA_HOME", build_source_dir(), 1);
    if (db_company_create("bench", "Benchmark") < 0 || db_company_open("bench") < 0) {
        std::fprintf(stderr, "%s\n", dbi_errmsg());
        std::abort();
    }
    for (const auto& [name, value] :
         {std::pair{"ST_INSTAL", "YES"}, std::pair{"STLIFOFIFO", "FIFO"}, std::pair{"STQTYDEC", "0"},
          std::pair{"STVALDEC", "2"}, std::pair{"LOCALDEC", "2"}, std::pair{"NL_INSTAL", "NO"},
          std::pair{"OPINDEMAND", "NOUPDATE"}, std::pair{"STPRODCONV", "NO"}, std::pair{"OPMULTUNIT", "NO"},
          std::pair{"STINSPECT", "NONE"}, std::pair{"STBATINFO", "NO"}, std::pair{"BASECURR", "GBP"},
          std::pair{"SLYEAR", "24"}, std::pair{"SLPERIOD", "01"}})
        bench_key_set(name, value);
    slcust_row c{};
    std::snprintf(c.customer, sizeof c.customer, "%-8.8s", "C1");
    std::snprintf(c.name, sizeof c.name, "Bench Trading");
    c.credit_limit = -2;
    bench_row_write("sl/slcust.m", &c, sizeof c);
    products(60 * LINES / PRODUCTS);
    orders('A', 20);
    orders('B', 40);
}

void BM_BulkDespatch(benchmark::State& state) {
    company();
    bench_order_runs(state, taken, despatch);
}
BENCHMARK(BM_BulkDespatch)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_main(argc, argv, root, [] { bench_ratio_print(taken); });
}
