// The print run of one normal stock-take card over 10,000 products next
// to one over 20,000, with the stock queue: one warehouse whose every
// product is traceable with two layers, so that the run generates a
// selection line a product and freezes a line a layer, then sorts,
// prints and renumbers them (each card one transaction). After the run
// the ratio of the two times is printed; the target is at most 2.2 (the
// run grows with the number of products, not faster).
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
#include "stock/stock_take/card_print.h"
#include "tables/common_browses.h"
#include "tables/stock_queue.h"

namespace {

std::string root;
int companies = 0;

// A company of its own with warehouse 01, n traceable products of two
// layers each, and the normal card C00001 over all of them.
sttakeh_row make_company(int n) {
    const std::string code = "tk" + std::to_string(++companies);
    if (db_company_create(code.c_str(), "Stock-take card benchmark") < 0 || db_company_open(code.c_str()) < 0) {
        std::fprintf(stderr, "%s\n", dbi_errmsg());
        std::abort();
    }
    {
        const dbi_handle wh(dbi_open("st/stkwh.m", 1, 0, 1));
        stkwh_row row{};
        field_set(row.warehouse, "01");
        dbi_write(wh.get(), &row, sizeof row, 0);
    }
    const dbi_handle stock(dbi_open("st/stock.m", 1, 0, 1));
    const dbi_handle queue(dbi_open("st/stque.m", 1, 0, 1));
    dbi_beginx();
    for (int i = 0; i < n; ++i) {
        char product[21];
        std::snprintf(product, sizeof product, "P%07d", i);
        stock_row row{};
        stock_record_clear(row);
        stock_row_key_set(row, "01", product);
        std::snprintf(row.description, sizeof row.description, "Product %d", i);
        row.traceability[0] = 'Y';
        row.units = 5;
        dbi_write(stock.get(), &row, sizeof row, 0);
        for (int layer = 1; layer <= 2; ++layer) {
            stque_row q{};
            char key[32];
            std::snprintf(key, sizeof key, "01%-20.20s", product);
            std::memcpy(q.stock_key, key, 22);
            std::snprintf(q.sequence, sizeof q.sequence, "%06d", layer);
            field_fill(q.product, sizeof q.product, product);
            field_set(q.receipt_date, "01/01/24");
            field_set(q.bin, layer == 1 ? "A1" : "B2");
            q.quantity = layer * 2;
            q.unit_cost = 3;
            dbi_write(queue.get(), &q, sizeof q, 0);
        }
    }
    sttakeh_row card{};
    sttakeh_x x{};
    std::snprintf(card.card_number, sizeof card.card_number, "C00001");
    st_take_header_init(card, x);
    card.card_type[0] = 'N';
    st_take_blank_set(card.warehouse, "01");
    const dbi_handle headers(dbi_open("st/sttakeh.m", 1, 0, 1));
    dbi_write(headers.get(), &card, sizeof card, 0);
    dbi_commitx();
    return card;
}

void BM_StockTakePrint(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const sttakeh_row card = make_company(n);
        setapp("st", "st_take_card_maint", 10);
        state.ResumeTiming();
        st_take_card_print("st_take_card_maint", &card, 'b');
        state.PauseTiming();
        const dbi_handle lines(dbi_open("st/sttaked.m", 0, 0, 0));
        long count = 0;
        sttaked_row line{};
        for (int mode = DBI_FIRST; dbi_read(lines.get(), mode, nullptr, 1, 0, &line, sizeof line) >= 0; mode = DBI_NEXT)
            ++count;
        if (count != 3L * n) state.SkipWithError("not every line was made");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StockTakePrint)->Arg(10000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
    return ratio_bench_main(argc, argv,
                            {"vestra-sttake-bench", "20240115", "BM_StockTakePrint/10000/iterations:1",
                             "BM_StockTakePrint/20000/iterations:1",
                             "20,000 products / 10,000 products (target: at most 2.2)"}, &root);
}
