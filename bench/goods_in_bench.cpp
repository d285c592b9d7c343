// Goods in and the stock transaction report, each at two sizes, in a run
// without pop-ups: the posting of a goods-in transaction of 1,000 lines
// (100 pages over 100 FIFO products) against one of 2,000, in the
// transaction of its entry; and the report over 10,000 audit pages against
// 20,000. The ratios are printed after the runs (the targets are at most
// 2.2, and 1,000 lines posted within a second).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "bench/order_bench_support.h"
#include "common/stock/stock_audit/stock_audit.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen_state.h"
#include "records/catalogue/catalogue.h"
#include "stock/goods_in/goods_in.h"
#include "stock/transaction_report/transaction_report.h"
#include "tables/stock.h"

namespace {

// Page lines wrap round at this count, so a posting of 1,000 lines reaches each product ten times
// and one of 2,000 lines twenty times.
constexpr int kProducts = 100;

// Empty until company() has made the benchmark company; that emptiness is also the test that keeps
// it from being made twice.
std::string root;
// Counts up through the process, so that each posting gets a transaction key of its own: G00001,
// then G00002.
int transactions = 0;
std::map<int, bench_timing> posted;    // lines -> timing
std::map<int, bench_timing> reported;  // pages / 10 -> timing

void product_name(char* out, size_t size, int n) { std::snprintf(out, size, "P%07d", n); }

// Both benchmarks call this first, and whichever runs first does the work. The stock records
// written here must cover every product number that pages_write can produce, 0 to 99.
void company() {
    if (!root.empty()) return;
    root = bench_company_make("goods-in", true);
    for (const auto& [name, value] :
         {std::pair{"STLIFOFIFO", "FIFO"}, {"STWTAVCOST", "NO"}, {"STVALDEC", "2"}, {"STQTYDEC", "0"},
          {"NL_INSTAL", "NO"}, {"STNLMOVTYP", "N"}, {"STNLBSACC", "1000"}, {"STNLGRNACC", "2000"},
          {"STPRODXREF", "YES"}, {"STAUDREP", "YES"}, {"STMAXVAL", "999999999"}})
        bench_key_set(name, value);
    bench_stock_run();
    const dbi_handle h(dbi_open("st/stock.m", 1, 0, 1));
    if (!h.ok()) std::abort();
    dbi_beginx();
    for (int n = 0; n < kProducts; ++n) {
        stock_row r{};
        stock_record_clear(r);
        char product[21];
        product_name(product, sizeof product, n);
        stock_row_key_set(r, "01", product);
        field_set(r.unit_code, "EACH");
        field_set(r.number_of_dp, "0");
        r.traceability[0] = 'N';
        if (dbi_write(h.get(), &r, sizeof r, 0) < 0) std::abort();
    }
    dbi_commitx();
}

// Writes pages of ten lines of transaction trans over the products.
void pages_write(const char* trans, int pages) {
    const dbi_handle h(dbi_open("st/stkaud.m", 1, 0, 1));
    if (!h.ok()) std::abort();
    dbi_beginx();
    for (int p = 1; p <= pages; ++p) {
        goods_in_page page{};
        // The key is the transaction padded or cut to six characters, then the page in four
        // digits: page 12 of G00001 gives G000010012. Page numbers would repeat from 10,000 on;
        // the callers here write at most 200 pages per transaction.
        std::snprintf(page.key, sizeof page.key, "%-6.6s%04u", trans, static_cast<unsigned>(p) % 10000u);
        field_set(page.date, "15/01/24");
        field_set(page.warehouse, "01");
        field_set(page.source, "S001");
        for (int i = 0; i < GRN_LINES; ++i) {
            product_name(page.product[i], sizeof page.product[i], ((p - 1) * GRN_LINES + i) % kProducts);
            field_set(page.unit[i], "EACH");
            page.quantity[i] = 10;
            page.unit_cost[i] = 2.5;
            page.decimals[i][0] = page.unit_decimals[i][0] = '0';
            page.expiry[i] = -1;
            page.factor[i] = 1;
            page.op[i][0] = '*';
        }
        if (dbi_write(h.get(), &page, sizeof page, 0) < 0) std::abort();
    }
    dbi_commitx();
}

// Writes and commits the pages first, then times their posting alone. The line count should be a
// multiple of GRN_LINES, as the division drops a remainder.
bench_timing post(int lines) {
    char trans[16];
    std::snprintf(trans, sizeof trans, "G%05d", ++transactions);
    pages_write(trans, lines / GRN_LINES);
    setapp("st", "st_goods_in", 10);
    grn_run& r = grn();
    grn_settings_read(r, 'G');
    AOpen("st/stock.m", nullptr, 0, &r.stock, 1, 0);
    r.audit = st_audit_open("st", 0);
    if (r.stock < 0 || r.audit < 0) std::abort();
    const dbi_handle stock(r.stock);
    // Must be the same six characters that begin the page keys just written.
    std::snprintf(r.trans_key, sizeof r.trans_key, "%.6s", trans);
    r.page_count = lines / GRN_LINES;
    const bench_clock clock;
    // Opened after the clock starts and committed before it is read, so the cost of the commit
    // counts. The commit is tried only if the posting succeeded.
    dbi_transaction tx;
    if (!st_grn_post(r) || tx.commit() != 0) {
        std::fprintf(stderr, "the posting of %d lines failed\n", lines);
        std::exit(1);
    }
    return clock.taken();
}

void BM_GoodsInPosting(benchmark::State& state) {
    company();
    bench_order_runs(state, posted, post);
}
// The time is the one handed over by the run, which leaves the setup out; the fixed single
// iteration stops the library from repeating a run to fill its minimum time.
BENCHMARK(BM_GoodsInPosting)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The report over pages audit pages (the trail holds just those).
bench_timing report(int pages) {
    // Postings and earlier reports leave pages in this same table, and the numbering below starts
    // again at G00001, so the trail has to be emptied first.
    dbi_drop("st/stkaud.m", 1, 0);
    // Each transaction gets 100 pages: 10,000 pages make 100 transactions and 20,000 make 200, the
    // count checked after the report.
    for (int t = 0; t < pages / 100; ++t) {
        char trans[16];
        std::snprintf(trans, sizeof trans, "G%05d", t + 1);
        pages_write(trans, 100);
    }
    setapp("st", "st_transaction_rep", 10);
    st_audrep_subcontract(0);
    int job = 0;
    if (spoolopn(2, "Stock transaction report", nullptr, &job) < 0) std::abort();
    const bench_clock clock;
    st_audrep_totals totals;
    const bool whole = st_audrep_run("", "", "", "", false, false, totals);
    // Read before the spool is closed, so closing it is not part of the time.
    const bench_timing t = clock.taken();
    spoolcl(job);
    if (!whole || totals.transactions != pages / 100) {
        std::fprintf(stderr, "the report of %d pages read %d transactions\n", pages, totals.transactions);
        std::exit(1);
    }
    return t;
}

void BM_TransactionReport(benchmark::State& state) {
    company();
    // Kept by tenths of pages, so that the ratio print compares 10,000
    // pages with 20,000.
    bench_order_runs(state, reported, [](int tenths) { return report(tenths * 10); });
}
BENCHMARK(BM_TransactionReport)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const std::string script = "/tmp/vestra-goods-in-bench-script";
    // The temporary stream closes at the end of the statement, so the empty script exists before
    // the screen is configured with it.
    std::ofstream(script) << "";
    screen_configure(script, "/dev/null");
    const int status = bench_main(argc, argv, root, [] {
        bench_ratio_print(posted, "goods-in posting: ");
        bench_ratio_print(reported, "transaction report (x10 pages): ");
    });
    std::remove(script.c_str());
    return status;
}
