// Stock transfer posting at two sizes, in a run without pop-ups: a
// transfer of 1,000 lines (100 pages over 100 FIFO products of three
// layers each) from warehouse 01 to 02 against one of 2,000, in the
// transaction of its entry, which the posting commits. The ratio is
// printed after the runs (the targets are at most 2.2, and 1,000 lines
// posted within a second).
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
#include "platform/screen/appctx.h"
#include "platform/screen/screen_state.h"
#include "records/catalogue/catalogue.h"
#include "stock/transfers/transfers.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

namespace {

// Few products against many lines: an order of 1,000 lines comes back to each product ten times,
// one of 2,000 lines twenty times.
constexpr int kProducts = 100;
constexpr int kLayers = 3;

// Empty until company() has made the company, and so also the sign that it still has to be made.
std::string root;
// Gives every posting a transaction number of its own, T00001, T00002 and so on, so that its pages
// never meet those of an earlier run.
int transactions = 0;
std::map<int, bench_timing> posted;  // lines -> timing

// Used for the stock records, the layers and the transfer lines alike, so that the lines name
// products that exist: 7 becomes P0000007.
void product_name(char* out, size_t size, int n) { std::snprintf(out, size, "P%07d", n); }

// Both sizes post in the one company, so stock moved by one run is gone for the next. A run of
// 1,000 lines asks for 30 units of a product and one of 2,000 for 60, against 3,000 in stock.
void company() {
    if (!root.empty()) return;
    root = bench_company_make("transfers", true);
    // The first element names its type because the compiler can't deduce one from the bare braces
    // of the others.
    for (const auto& [name, value] :
         {std::pair{"STLIFOFIFO", "FIFO"}, {"STWTAVCOST", "NO"}, {"STVALDEC", "2"}, {"STQTYDEC", "0"},
          {"NL_INSTAL", "NO"}, {"STNLMOVTYP", "N"}, {"STAUDREP", "YES"}, {"STMAXVAL", "999999999"},
          {"IS_INSTAL", "NO"}, {"STINSPECT", "NONE"}, {"STBATINFO", "NO"}})
        bench_key_set(name, value);
    bench_stock_run();
    const dbi_handle h(dbi_open("st/stock.m", 1, 0, 1));
    const dbi_handle q(dbi_open("st/stque.m", 1, 0, 1));
    if (!h.ok() || !q.ok()) std::abort();
    dbi_beginx();
    for (int n = 0; n < kProducts; ++n) {
        char product[21];
        product_name(product, sizeof product, n);
        for (const char* wh : {"01", "02"}) {
            stock_row r{};
            stock_record_clear(r);
            stock_row_key_set(r, wh, product);
            field_set(r.unit_code, "EACH");
            field_set(r.number_of_dp, "0");
            r.traceability[0] = 'N';
            // Only the sending warehouse 01 starts with stock. The figure must equal the sum of
            // the layers written below, three of 1,000 units.
            if (wh[1] == '1') r.units = 1000.0 * kLayers;
            if (dbi_write(h.get(), &r, sizeof r, 0) < 0) std::abort();
        }
        for (int l = 1; l <= kLayers; ++l) {
            stque_row layer{};
            char key[40];
            std::snprintf(key, sizeof key, "01%-20.20s", product);
            std::memcpy(layer.stock_key, key, 22);
            char seq[8];
            std::snprintf(seq, sizeof seq, "%06d", l);
            field_set(layer.sequence, seq);
            field_set(layer.receipt_date, "01/01/24");
            layer.passed[0] = 'Y';
            // Warehouse and product fill 22 characters, then come 999999 and the sequence, 34 in
            // all. The buffer can be used again because its first content is already copied into
            // the stock key.
            std::snprintf(key, sizeof key, "01%-20.20s999999%s", product, seq);
            field_set(layer.expiry_key, key);
            layer.quantity = layer.free_quantity = 1000;
            // The layers cost 2, 3 and 4, so each has a different value.
            layer.unit_cost = 1.0 + l;
            if (dbi_write(q.get(), &layer, sizeof layer, 0) < 0) std::abort();
        }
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
        // The page key is the transaction in six characters and the page number from 0001 in four,
        // for example T000010001. The remainder only holds the number to four digits; the runs
        // here need 100 and 200 pages.
        std::snprintf(page.key, sizeof page.key, "%-6.6s%04u", trans, static_cast<unsigned>(p) % 10000u);
        field_set(page.date, "15/01/24");
        field_set(page.warehouse, "02");
        field_set(page.warehouse2, "01");
        for (int i = 0; i < GRN_LINES; ++i) {
            // The lines go through the products in turn: page 1 has products 0 to 9, page 10 has
            // 90 to 99, and page 11 starts again at 0.
            product_name(page.product[i], sizeof page.product[i], ((p - 1) * GRN_LINES + i) % kProducts);
            field_set(page.unit[i], "EACH");
            page.quantity[i] = 3;
            page.decimals[i][0] = page.unit_decimals[i][0] = '0';
            page.expiry[i] = -1;
            page.factor[i] = 1;
            page.op[i][0] = '*';
        }
        if (dbi_write(h.get(), &page, sizeof page, 0) < 0) std::abort();
    }
    dbi_commitx();
}

// Sets up the run as the entry would leave it and times only the transaction with the posting. The
// number of lines must be a multiple of GRN_LINES, as the division drops a part page.
bench_timing post(int lines) {
    char trans[16];
    std::snprintf(trans, sizeof trans, "T%05d", ++transactions);
    pages_write(trans, lines / GRN_LINES);
    setapp("st", "st_transfers", 10);
    trf_run& r = trf();
    trf_settings_read(r, 'T', false);
    AOpen("st/stock.m", nullptr, 0, &r.stock, 1, 0);
    r.audit = st_audit_open("st", 0);
    if (r.stock < 0 || r.audit < 0) std::abort();
    const dbi_handle stock(r.stock);
    // Must be the same six characters as the start of the page keys, and the page count below the
    // number of pages written.
    std::snprintf(r.trans_key, sizeof r.trans_key, "%.6s", trans);
    r.page_count = lines / GRN_LINES;
    const bench_clock clock;
    // As at the terminal the entry's transaction is open when posting
    // starts, and the posting commits it itself: none is left open.
    dbi_beginx();
    r.in_transaction = true;
    // Asked before the loop below rolls back what is open, since after it no transaction would be
    // left to find. A posting that succeeds but leaves one open counts as failed.
    const bool committed = trf_post(r) && !dbi_intrans();
    while (dbi_intrans()) dbi_abortx();
    // Ends the whole program, so that no ratio is worked out from a posting that did not go
    // through.
    if (!committed) {
        std::fprintf(stderr, "the posting of %d lines failed\n", lines);
        std::exit(1);
    }
    return clock.taken();
}

void BM_TransferPosting(benchmark::State& state) {
    company();
    bench_order_runs(state, posted, post);
}
// With manual time the result is what post() measured, so the pages and the company don't count.
BENCHMARK(BM_TransferPosting)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const std::string script = "/tmp/vestra-transfers-bench-script";
    std::ofstream(script) << "";
    screen_configure(script, "/dev/null");
    // The result is kept so that the script file can be removed before the program returns it.
    const int status = bench_main(argc, argv, root, [] { bench_ratio_print(posted, "transfer posting: "); });
    std::remove(script.c_str());
    return status;
}
