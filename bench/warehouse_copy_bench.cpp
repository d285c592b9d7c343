// The warehouse copy of 10,000 stock records next to the copy of 20,000:
// one warehouse whose every tenth product has two technical pages, copied
// into an empty warehouse in one run of the copy (one transaction), with
// the progress shown as at a terminal. After the run the ratio of the two
// times is printed; the target is at most 2.2 (the copy grows with the
// number of records, not faster).
#include <benchmark/benchmark.h>

#include "bench/ratio_bench_main.h"
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen_state.h"
#include "stock/warehouse_copy/warehouse_copy.h"
#include "tables/common_browses.h"
#include "tables/stock_tech_pages.h"

namespace {

std::string root;
int companies = 0;

// A company of its own with warehouses 01 and 02 and n stock records in
// 01, made in one transaction.
void make_company(int n) {
    const std::string code = "wc" + std::to_string(++companies);
    if (db_company_create(code.c_str(), "Warehouse copy benchmark") < 0 || db_company_open(code.c_str()) < 0) {
        std::fprintf(stderr, "%s\n", dbi_errmsg());
        std::abort();
    }
    const dbi_handle wh(dbi_open("st/stkwh.m", 1, 0, 1));
    for (const char* w : {"01", "02"}) {
        stkwh_row row{};
        field_set(row.warehouse, w);
        dbi_write(wh.get(), &row, sizeof row, 0);
    }
    const dbi_handle stock(dbi_open("st/stock.m", 1, 0, 1));
    const dbi_handle pages(dbi_open("st/sttech.m", 1, 0, 1));
    dbi_beginx();
    for (int i = 0; i < n; ++i) {
        char product[21];
        std::snprintf(product, sizeof product, "P%07d", i);
        stock_row row{};
        stock_record_clear(row);
        stock_row_key_set(row, "01", product);
        std::snprintf(row.description, sizeof row.description, "Product %d", i);
        row.units = 5;
        row.standard_cost = 2;
        dbi_write(stock.get(), &row, sizeof row, 0);
        if (i % 10 != 0) continue;
        for (int page = 1; page <= 2; ++page) {
            sttech_row p{};
            char key[32];
            std::snprintf(key, sizeof key, "01%-20.20s%03d", product, page);
            std::memcpy(&p, key, 26);
            dbi_write(pages.get(), &p, sizeof p, 0);
        }
    }
    dbi_commitx();
}

void BM_WarehouseCopy(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        make_company(n);
        setapp("st", "st_warehouse_copy", 10);
        whcpy_run run;
        if (!st_whcpy_open(run)) state.SkipWithError("the tables do not open");
        whcpy_selection sel;
        field_set(sel.from_wh, "01");
        std::memset(sel.end_prod, HighChar(), 20);
        std::memset(sel.end_alpha, HighChar(), 10);
        for (auto& e : sel.end_group) std::memset(e, HighChar(), 10);
        state.ResumeTiming();
        st_whcpy_copy_warehouse(run, sel, "02");
        state.PauseTiming();
        if (run.count != n) state.SkipWithError("not every record was copied");
        st_whcpy_close(run);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WarehouseCopy)->Arg(10000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
    return ratio_bench_main(argc, argv,
                            {"vestra-whcopy-bench", "20240115", "BM_WarehouseCopy/10000/iterations:1",
                             "BM_WarehouseCopy/20000/iterations:1",
                             "20,000 records / 10,000 records (target: at most 2.2)"}, &root);
}
