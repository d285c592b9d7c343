// The non-stock archive run over the 10,000 products of one archive code
// next to the run over 20,000: every product referenced by the code, with
// nothing that keeps it live, and a technical page and a unit conversion
// of its own, moved to the archive tables product by product (one
// transaction each) with the report spooled and the log written. After the
// run the ratio of the two times is printed; the target is at most 2.2
// (the run grows with the number of products, not faster).
#include <benchmark/benchmark.h>

#include "bench/ratio_bench_main.h"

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
#include "stock/nonstock_archive/archive_run.h"
#include "stock/nonstock_archive/work_tables.h"
#include "tables/stock_nonstock_archive.h"
#include "tables/stock_tech_pages.h"
#include "tables/stock_unit_conversions.h"

namespace {

int companies = 0;

// A company of its own with archive code ARC1 over n products of
// warehouse 01, and the selection of all of them in a work table.
int make_company(int n, std::string& selection_path) {
    const std::string code = "na" + std::to_string(++companies);
    if (db_company_create(code.c_str(), "Non-stock archive benchmark") < 0 || db_company_open(code.c_str()) < 0) {
        std::fprintf(stderr, "%s\n", dbi_errmsg());
        std::abort();
    }
    const dbi_handle stock(dbi_open("st/stock.m", 1, 0, 1));
    const dbi_handle pages(dbi_open("st/sttech.m", 1, 0, 1));
    const dbi_handle units(dbi_open("st/stunitp.m", 1, 0, 1));
    const dbi_handle refs(dbi_open("st/stnsref.m", 1, 0, 1));
    const dbi_handle codes(dbi_open("st/stnsarch.m", 1, 0, 1));
    char path[256];
    st_next_temp_file(path, sizeof path, 86, 22, 0, 0);
    selection_path = path;
    const dbi_handle selection(dbi_open(path, 1, 0, 1));
    dbi_beginx();
    stnsarch_row a{};
    field_set(a.archive, "ARC1");
    dbi_write(codes.get(), &a, sizeof a, 0);
    for (int i = 0; i < n; ++i) {
        char product[21];
        std::snprintf(product, sizeof product, "P%07d", i);
        char key[23];
        std::snprintf(key, sizeof key, "01%-20.20s", product);
        stock_row row{};
        stock_record_clear(row);
        stock_row_key_set(row, "01", product);
        std::snprintf(row.description, sizeof row.description, "Product %d", i);
        dbi_write(stock.get(), &row, sizeof row, 0);
        sttech_row p{};
        std::memcpy(p.stock_key, key, 22);
        std::memcpy(p.page, "001", 3);
        dbi_write(pages.get(), &p, sizeof p, 0);
        stunitp_row u{};
        std::memcpy(u.stock_key, key, 22);
        std::memcpy(u.from_unit, "BOX   ", 6);
        std::memcpy(u.to_unit, "EACH  ", 6);
        dbi_write(units.get(), &u, sizeof u, 0);
        stnsref_row r{};
        std::snprintf(r.archive, sizeof r.archive + 1, "%-20.20s", "ARC1");
        std::memcpy(r.stock_key, key, 22);
        dbi_write(refs.get(), &r, sizeof r, 0);
        char sel[86] = {};
        std::memcpy(sel, key, 22);
        dbi_write(selection.get(), sel, sizeof sel, 0);
    }
    dbi_commitx();
    return 0;
}

void BM_NonStockArchive(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::string path;
        make_company(n, path);
        setapp("st", "nonstock_archive", 10);
        dbi_handle selection;
        st_open_table(selection.out(), path.c_str());
        stnsarch_row archive{};
        field_set(archive.archive, "ARC1");
        state.ResumeTiming();
        const int processed = ns_archive_selection(archive, selection.get(), 'L', 'F');
        state.PauseTiming();
        if (processed != n || dbi_exists("st/astock.m") != 1) state.SkipWithError("not every product was run");
        selection.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NonStockArchive)->Arg(10000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
    return ratio_bench_main(argc, argv,
                            {"vestra-nsarch-bench", "20240115", "BM_NonStockArchive/10000/iterations:1",
                             "BM_NonStockArchive/20000/iterations:1",
                             "20,000 products / 10,000 products (target: at most 2.2)"});
}
