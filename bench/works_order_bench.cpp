// A works order of a product whose bill has 1,000 stock components next to
// one of 2,000: each is created (numbered, every line written with its
// component allocated, the receipt booked) in one transaction. After the
// runs the ratio of the two times is printed; the target is at most 2.2,
// the order of 1,000 components within a second.
#include <benchmark/benchmark.h>

#include "bench/order_bench_support.h"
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
#include "common/works_orders/wo_create/works_order_create.h"
#include "extensions/projects_works.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "platform/screen/screen_state.h"
#include "tables/bundle_structures.h"
#include "tables/stock.h"
#include "tables/works_bills.h"
#include "tables/works_orders.h"

namespace {

// Numbers the company codes wo1, wo2 and so on, so that each run starts with a fresh bill and
// fresh stock.
int companies = 0;


// Builds the record without writing it, for the assembly and the components alike; the callers
// write it inside their transaction.
stock_row item(const char* product) {
    stock_row s{};
    stock_record_clear(s);
    stock_row_key_set(s, "01", product);
    field_set(s.description, product);
    field_set(s.number_of_dp, "0");
    s.standard_cost = 2;
    s.current_cost = 2;
    return s;
}

// A company of its own holding the product ASSY whose bill names n stock
// components, made in one transaction.
void make_company(int n) {
    const std::string code = "wo" + std::to_string(++companies);
    if (db_company_create(code.c_str(), "Works order benchmark") < 0 || db_company_open(code.c_str()) < 0) {
        std::fprintf(stderr, "%s\n", dbi_errmsg());
        std::abort();
    }
    const dbi_handle stock(dbi_open("st/stock.m", 1, 0, 1));
    const dbi_handle headers(dbi_open("bm/bmassh.m", 1, 0, 1));
    const dbi_handle lines(dbi_open("bm/bmassd.m", 1, 0, 1));
    dbi_beginx();
    bench_key_set("ST_INSTAL", "YES");
    bench_key_set("BM_INSTAL", "YES");
    bench_key_set("BMLEVELS", "5");
    bench_key_set("BMLASTWNO", "000000");
    bench_key_set("STQTYDEC", "0");
    bench_key_set("STCOSTTYPE", "STANDARD");
    stock_row assy = item("ASSY");
    dbi_write(stock.get(), &assy, sizeof assy, 0);
    bmassh_row h{};
    // Warehouse and product in one text. Each bill line below starts its key with the same text,
    // padded to 22 characters, and that ties it to this header.
    field_set(h.assembly, "01ASSY");
    field_set(h.description, "Assembly");
    field_set(h.phantom, "N");
    dbi_write(headers.get(), &h, sizeof h, 0);
    for (int i = 1; i <= n; ++i) {
        char product[24];
        std::snprintf(product, sizeof product, "C%05d", i);
        stock_row c = item(product);
        dbi_write(stock.get(), &c, sizeof c, 0);
        bmassd_row l{};
        // Three characters and the terminator. A plain decimal number would not fit for lines from
        // 1,000 on, so the text comes from wo_line_number_text.
        char position[4];
        wo_line_number_text(i, position);
        char key[40];
        // The key is 22 characters of assembly, three of position and the eight of the fixed end,
        // 33 in all. It is copied over the start of the row, so it relies on the key fields coming
        // first in bmassd_row.
        std::snprintf(key, sizeof key, "%-22.22s%s0999999 ", "01ASSY", position);
        std::memcpy(&l, key, 33);
        std::memcpy(l.comp_warehouse, "01", 2);
        field_set(l.comp_product, product);
        field_set(l.comp_type, "P");
        field_set(l.qty_decimals, "0");
        // The quantities go round 2, 3, 1 from the first line on, so both sizes have nearly the
        // same mix.
        l.qty_per_bundle = 1 + i % 3;
        dbi_write(lines.get(), &l, sizeof l, 0);
    }
    dbi_commitx();
}

// Only wo_create is timed; the company and the order's header are made while the clock is paused.
void BM_WorksOrderCreate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        make_company(n);
        bmwoh_row r{};
        bmwoh_x x{};
        // Blanks the text fields, but also leaves space bytes in the numeric ones. The quantities
        // must therefore be set after this, even the batch quantity of zero.
        std::memset(&r, ' ', sizeof r);
        std::memcpy(r.warehouse, "01", 2);
        field_set(r.product, "ASSY");
        field_set(r.order_number, "          ");
        field_set(r.date_entered, "");
        field_set(r.date_required, "");
        r.quantity_required = 5;
        r.batch_quantity = 0;
        char number[16];
        int count = 0, bill = 0, route = 0;
        state.ResumeTiming();
        const int status = wo_create(r, x, &count, 0, 0, "", number, 1, 0, 0, &bill, "", "", &route, "", "");
        state.PauseTiming();
        // An order that failed or has fewer lines than the bill would give a time that means
        // nothing, so the run is marked as an error.
        if (status != 0 || count != n) state.SkipWithError("the order was not created with every line");
        state.ResumeTiming();
    }
}
// One iteration is enough, as each makes a whole company. The count also becomes part of the run
// name.
BENCHMARK(BM_WorksOrderCreate)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
    // The run names must match the function, arguments and iteration count registered above.
    return ratio_bench_main(argc, argv,
                            {"vestra-wo-bench", "20240315", "BM_WorksOrderCreate/1000/iterations:1",
                             "BM_WorksOrderCreate/2000/iterations:1",
                             "2,000 components / 1,000 components (target: at most 2.2, 1,000 within 1000 ms)"});
}
