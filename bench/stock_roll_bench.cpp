// The stock roll of one product with 10,000 entries next to the roll with
// 20,000: sales order lines, purchase order lines and forecast periods of
// one warehouse, the forecasts consumed by the orders of their periods.
// Timed is the load of the roll's work table (every loader and the
// consumption); after the runs the ratio of the two times is printed, the
// target is at most 2.2 (the load grows with the entries, not faster).
#include <benchmark/benchmark.h>

#include "bench/order_bench_support.h"
#include "bench/ratio_bench_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/stock/stock_record/stock_record.h"
#include "planning/stock_roll/roll_forecasts.h"
#include "planning/stock_roll/roll_lines.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "tables/planning.h"
#include "tables/purchase_orders.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "platform/base/globals.h"

namespace {

// Numbers the company codes sr1, sr2 and so on, so that each run loads a company of its own and
// the records of one size never add to those of the other.
int companies = 0;


// A company of its own whose product LAMP has n entries: a third each
// sales lines, purchase lines and forecast periods, spread over the days.
stock_row make_company(int n) {
    const std::string code = "sr" + std::to_string(++companies);
    if (db_company_create(code.c_str(), "Stock roll benchmark") < 0 || db_company_open(code.c_str()) < 0) {
        std::fprintf(stderr, "%s\n", dbi_errmsg());
        std::abort();
    }
    // The qualified name is needed: the local variable already hides the function inside its own
    // initialiser.
    const long today = ::today();
    const dbi_handle stock(dbi_open("st/stock.m", 1, 0, 1));
    const dbi_handle soh(dbi_open("op/ophead.m", 1, 0, 1)), sod(dbi_open("op/opdet.m", 1, 0, 1));
    const dbi_handle poh(dbi_open("po/pohead.m", 1, 0, 1)), pod(dbi_open("po/podet.m", 1, 0, 1));
    const dbi_handle grh(dbi_open("mr/mrgrph.m", 1, 0, 1)), grd(dbi_open("mr/mrgrpd.m", 1, 0, 1));
    // The keys and every record go into one transaction, committed once at the end, which keeps
    // the untimed set-up short.
    dbi_beginx();
    for (const char* k : {"ST_INSTAL", "OP_INSTAL", "PO_INSTAL", "MR_INSTAL", "MRGRPUSEUP"}) bench_key_set(k, "YES");
    bench_key_set("MRGRPFENCE", "0 9999");
    stock_row s{};
    stock_record_clear(s);
    stock_row_key_set(s, "01", "LAMP");
    field_set(s.number_of_dp, "0");
    s.units = 100;
    dbi_write(stock.get(), &s, sizeof s, 0);
    pohead_row ph{};
    field_set(ph.order_no, "PO1");
    field_set(ph.status, " ");
    dbi_write(poh.get(), &ph, sizeof ph, 0);
    mrgrph_row gh{};
    field_set(gh.reference, "FC1");
    gh.grp_type = 'S';
    dbi_write(grh.get(), &gh, sizeof gh, 0);
    // The sales lines take what the division by three leaves over, so that the total is exactly n,
    // which the benchmark checks later. For 10,000 each is 3,333 and the sales lines are 3,334;
    // for 20,000 they are 6,666 and 6,668.
    const int each = n / 3;
    for (int i = 0; i < n - 2 * each; ++i) {
        ophead_row h{};
        char order[16];
        std::snprintf(order, sizeof order, "S%07d", i);
        field_set(h.order_number, order);
        field_set(h.customer, "ANN");
        field_set(h.status, "4");
        // The dates run from tomorrow to 700 days ahead and then start again: i = 699 gives today
        // + 700, i = 700 gives today + 1. With 3,334 orders four or five share a day, with 6,668
        // nine or ten.
        field_set(h.date_required, datconv(today + 1 + i % 700));
        dbi_write(soh.get(), &h, sizeof h, 0);
        opdet_row l{};
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s%4d", order, 1);
        field_set(l.line_key, key);
        field_set(l.line_type, "P");
        field_set(l.warehouse, "01");
        field_set(l.product, "LAMP");
        field_set(l.line_state, " ");
        l.ordered_qty = l.allocated_qty = 2;
        dbi_write(sod.get(), &l, sizeof l, 0);
    }
    for (int i = 0; i < each; ++i) {
        podet_row l{};
        std::memcpy(l.order_no, "PO1       ", 10);
        char line[8];
        // The remainder keeps the number within the four characters copied below. The numbers stay
        // unique within PO1 as long as each is at most 10,000; from n = 30,003 on they would
        // repeat.
        std::snprintf(line, sizeof line, "%4d", i % 10000);
        std::memcpy(l.order_line_no, line, 4);
        field_set(l.line_type, "P");
        field_set(l.warehouse, "01");
        field_set(l.product, "LAMP");
        field_set(l.date_required, datconv(today + 1 + i % 700));
        l.qty_ordered = 3;
        dbi_write(pod.get(), &l, sizeof l, 0);
    }
    // The periods are one day long and follow each other without wrapping round, unlike the order
    // dates: 3,333 periods reach 3,333 days ahead, so only the first 700 have orders on their day.
    for (int i = 0; i < each; ++i) {
        mrgrpd_row d{};
        std::memcpy(d.reference, "FC1       ", 10);
        std::memcpy(d.warehouse, "01", 2);
        std::memcpy(d.product, "LAMP                ", 20);
        char day[24];
        // The day number is padded with zeros to six characters, so that its order as text is the
        // order of the days. The copy takes just these six, without the terminator.
        std::snprintf(day, sizeof day, "%06ld", today + 1 + i);
        std::memcpy(d.start_day, day, 6);
        d.quantity = 5;
        d.period_days = 1;
        dbi_write(grd.get(), &d, sizeof d, 0);
    }
    dbi_commitx();
    return s;
}

// The clock runs for mr_roll_load alone. Making the company, opening the tables, counting the
// entries and clearing up all happen while it is paused.
void BM_StockRollLoad(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const stock_row s = make_company(n);
        setapp("st", "mr_stock_roll", 10);
        // The settings are forgotten and read in after make_company, because each run works in a
        // new company with keys of its own.
        mr_roll_settings_forget();
        mr_roll_init(1);
        mr_roll_set_later_loaders({mr_roll_load_forecast, mr_roll_load_mrp});
        dbi_handle stock;
        int work = -1, second = -1;
        if (!mr_roll_open_tables(stock.out(), &work, &second)) state.SkipWithError("the work table is not made");
        mr_roll_options options;
        options.gross = 1;
        options.include_project = 1;
        state.ResumeTiming();
        mr_roll_load(work, s, options);
        state.PauseTiming();
        int entries = 0;
        char key[64] = {};
        // Walks the whole work table by its first key with no record buffer, since only the number
        // of entries matters; a negative result ends the walk.
        for (int mode = DBI_FIRST; dbi_read(work, mode, key, 1, 0, nullptr, 0) >= 0; mode = DBI_NEXT) ++entries;
        // Each order line and each forecast period must have given exactly one entry. A loader
        // that skipped its third would make the load look fast, so a different count turns the run
        // into an error.
        if (entries != n) state.SkipWithError(("entries: " + std::to_string(entries)).c_str());
        mr_roll_drop_work();
        stock.reset();
        // The clock must be running again at the end of the body, because the next pass and the
        // end of the loop both stop it.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StockRollLoad)->Arg(10000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The two run names are those Google Benchmark forms from the function, the argument and the
    // iteration count, so a change to the registration above must be made here too.
    return ratio_bench_main(argc, argv,
                            {"vestra-roll-bench", "20240115", "BM_StockRollLoad/10000/iterations:1",
                             "BM_StockRollLoad/20000/iterations:1",
                             "20,000 entries / 10,000 entries (target: at most 2.2)"});
}
