// The batch MRP orders run over 1,000 purchase recommendations (50
// suppliers, 20 products each, each product's line on its supplier's
// order) next to one over 2,000 (40 products each). Each run is a program
// of its own, as the clerk starts it. After the runs the ratio of the two
// times is printed; the target is at most 2.2, the run of 1,000 within a
// second.
#include <benchmark/benchmark.h>

#include "bench/order_bench_support.h"
#include "bench/ratio_bench_main.h"
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "planning/orders_run/orders_run.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen_state.h"
#include "tables/common_browses.h"
#include "tables/planning.h"
#include "tables/stock.h"

namespace {

constexpr int SUPPLIERS = 50;
constexpr const char* CHILD_FLAG = "--orders-run-child";
std::string self_path;
int companies = 0;
std::string root;


// A company of its own with the suppliers, their products and one
// recommendation a product, made in one transaction.
std::string make_company(int per_supplier) {
    const std::string code = "mo" + std::to_string(++companies);
    if (db_company_create(code.c_str(), "Orders run benchmark") < 0 || db_company_open(code.c_str()) < 0) {
        std::fprintf(stderr, "%s\n", dbi_errmsg());
        std::abort();
    }
    const dbi_handle stock(dbi_open("st/stock.m", 1, 0, 1));
    const dbi_handle suppliers(dbi_open("pl/plsupp.m", 1, 0, 1));
    const dbi_handle recommendations(dbi_open("mr/mrmrpr.m", 1, 0, 1));
    dbi_beginx();
    for (const char* k : {"PO_INSTAL", "PL_INSTAL", "ST_INSTAL", "MR_INSTAL"}) bench_key_set(k, "YES");
    bench_key_set("POLASTORD", "000000");
    const long due = today() + 20;
    for (int s = 1; s <= SUPPLIERS; ++s) {
        char supplier[16], order[16];
        std::snprintf(supplier, sizeof supplier, "S%03d", s);
        std::snprintf(order, sizeof order, "M%05d", s);
        plsupp_row p{};
        field_set(p.supplier, supplier);
        field_set(p.name, supplier);
        dbi_write(suppliers.get(), &p, sizeof p, 0);
        for (int i = 1; i <= per_supplier; ++i) {
            char product[24];
            std::snprintf(product, sizeof product, "P%03d%04d", s, i);
            stock_row st{};
            std::memcpy(st.warehouse, "01", 2);
            field_set(st.product, product);
            field_set(st.description, product);
            field_set(st.number_of_dp, "0");
            field_set(st.unit_code, "EACH");
            dbi_write(stock.get(), &st, sizeof st, 0);
            mrmrpr_row m{};
            m.rec_type = 'P';
            std::memcpy(m.warehouse, "01", 2);
            std::snprintf(m.product, sizeof m.product + 1, "%-20.20s", product);
            std::memcpy(m.key_rest, "      ", 6);
            std::memcpy(m.tag_number, "000001", 6);
            m.key_end = ' ';
            std::snprintf(m.supplier, sizeof m.supplier + 1, "%-8.8s", supplier);
            std::snprintf(m.existing_order, sizeof m.existing_order + 1, "%-10.10s", order);
            m.action = 'N';
            m.rec_date = static_cast<int32_t>(due);
            std::memcpy(m.order_warehouse, "01", 2);
            m.quantity = m.order_qty = 10;
            m.base_price = m.reference_price = 4.5;
            m.status_wanted = ' ';
            std::memset(m.works_ref, ' ', sizeof m.works_ref);
            dbi_write(recommendations.get(), &m, sizeof m, 0);
        }
    }
    dbi_commitx();
    dbi_shutdown();
    return code;
}

void BM_OrdersRun(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const std::string code = make_company(n / SUPPLIERS);
        const std::string script = root + "/keys-" + code;
        std::ofstream(script) << "=p\nF9\nF1\n";
        std::fflush(nullptr);
        state.ResumeTiming();
        // A program of its own: a fresh process, not a copy of this one,
        // whose memory grows with each company made (the copy's first writes
        // to that memory were timed with the run).
        const pid_t pid = fork();
        if (pid == 0) {
            char* const args[] = {const_cast<char*>(self_path.c_str()), const_cast<char*>(CHILD_FLAG),
                                  const_cast<char*>(code.c_str()), const_cast<char*>(script.c_str()), nullptr};
            execv(self_path.c_str(), args);
            _exit(3);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        state.PauseTiming();
        db_company_open(code.c_str());
        const dbi_handle left(dbi_open("mr/mrmrpr.m", 0, 0, 0));
        const bool empty = dbi_read(left.get(), DBI_FIRST, nullptr, 1, 0, nullptr, 0) < 0;
        dbi_shutdown();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !empty)
            state.SkipWithError("the run did not raise every recommendation");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OrdersRun)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], CHILD_FLAG) == 0) {
        // The run itself, started by the benchmark: company and key script.
        screen_configure(argv[3], "/dev/null");
        db_company_open(argv[2]);
        mr_orders_run("B", nullptr, -1, nullptr);
        return 2;
    }
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    self_path = length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string(argv[0]);
    return ratio_bench_main(argc, argv,
                            {"vestra-mr-orders-bench", "20240315", "BM_OrdersRun/1000/iterations:1",
                             "BM_OrdersRun/2000/iterations:1",
                             "2,000 recommendations / 1,000 recommendations (target: at most 2.2, 1,000 within "
                             "1000 ms)"},
                            &root);
}
