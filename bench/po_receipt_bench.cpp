// Receive all of a purchase order of 1,000 lines next to one of 2,000, the
// lines over 100 FIFO products, in one receipt transaction as goods
// receipt runs it without deferred updates: each line received into the
// stock queue, its on-order quantity lowered, the order line rewritten and
// its receipt record written. The ratio of the two times is printed after
// the runs (the target is at most 2.2, and 1,000 lines within a second).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "bench/order_bench_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/screen_state.h"
#include "purchasing/goods_receipt/receipt_internal.h"
#include "records/catalogue/catalogue.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"

namespace {

constexpr int kProducts = 100;

void product_key(char* out, size_t size, int n) { std::snprintf(out, size, "01P%07d            ", n); }

// The products of every run: each order has 100 of its own.
void fill() {
    const int h = FileOpen(8, 1);
    if (h < 0) std::abort();
    dbi_beginx();
    for (int n = 0; n < 3 * kProducts; ++n) {
        stock_row r{};
        stock_record_clear(r);
        char key[32];
        product_key(key, sizeof key, n);
        stock_row_key_set(r, std::string_view(key, 22));
        field_set(r.number_of_dp, "0");
        r.traceability[0] = 'F';
        r.on_order_qty = 1000000;
        if (dbi_write(h, &r, sizeof r, 0) < 0) std::abort();
    }
    dbi_commitx();
}

// A printed order of lines lines over the products.
void order_make(const char* number, int lines, int first_product) {
    const int heads = FileOpen(48, 1);
    const int detail = FileOpen(47, 1);
    dbi_beginx();
    pohead_row h{};
    std::snprintf(h.order_no, sizeof h.order_no, "%-10.10s", number);
    field_set(h.supplier_no, "S001");
    h.status[0] = 'P';
    dbi_write(heads, &h, sizeof h, 0);
    for (int i = 1; i <= lines; ++i) {
        podet_row l{};
        char key[32];
        std::snprintf(key, sizeof key, "%-10.10s%4d", number, i);
        std::memcpy(l.order_no, key, 14);
        field_set(l.line_type, "P");
        field_set(l.warehouse, "01");
        char product[12];
        std::snprintf(product, sizeof product, "P%07d", first_product + i % kProducts);
        field_set(l.product, product);
        l.qty_ordered = l.tran_order_qty = 5;
        l.tran_exp_cost = l.tran_exp_fcost = l.local_expect_cost = l.foreign_exp_cost = 3;
        dbi_write(detail, &l, sizeof l, 0);
    }
    dbi_commitx();
}

std::string root;
int receipts = 0;
std::map<int, bench_timing> taken;

void company() {
    if (!root.empty()) return;
    root = bench_company_make("porecp", true);
    for (const auto& [name, value] :
         {std::pair{"STLIFOFIFO", "FIFO"}, {"STWTAVCOST", "YES"}, {"STVALDEC", "2"}, {"STQTYDEC", "0"},
          {"NL_INSTAL", "NO"}, {"STNLMOVTYP", "N"}, {"STNLBSACC", "1000"}, {"STNLPORACC", "2000"},
          {"POGRNVAL", "E"}, {"ST_INSTAL", "YES"}})
        bench_key_set(name, value);
    bench_stock_run();
    fill();
    const std::string script = root + "/script";
    {
        std::ofstream out(script);
        for (int i = 0; i < 20; ++i) out << "ENTER\n";
    }
    screen_configure(script, "/dev/null");
    setapp("po", "purchase_receipts", 0);
    openform("receipt_details");
}

bench_timing receive_all(int lines) {
    char number[16];
    std::snprintf(number, sizeof number, "%06d", 100 + ++receipts);
    order_make(number, lines, (receipts - 1) % 3 * kProducts);
    static porecp_run r;
    r = porecp_run{};
    r.s.valuation = 'E';
    r.s.qty_dp = 0;
    r.s.value_dp = 2;
    r.rows = 6;
    r.t.head = FileOpen(48, 1);
    r.t.line = FileOpen(47, 1);
    r.t.stock = FileOpen(8, 1);
    r.t.receipt = porecp_open(1);
    std::snprintf(r.rc.transaction, sizeof r.rc.transaction, "Q%05d", receipts);
    std::snprintf(r.rc.supplier, sizeof r.rc.supplier, "S001");
    std::snprintf(r.rc.date, sizeof r.rc.date, "15/03/24");
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", number);
    dbi_read(r.t.head, DBI_EQUAL, key, 1, 0, &r.o.header, sizeof r.o.header);
    const bench_clock clock;
    dbi_beginx();
    porecp_receive_all(r);
    if (dbi_commitx() != 0 || r.rc.line_counter != lines) {
        std::fprintf(stderr, "%d of %d lines received\n", r.rc.line_counter, lines);
        std::exit(1);
    }
    return clock.taken();
}

void BM_ReceiveAll(benchmark::State& state) {
    company();
    bench_order_runs(state, taken, receive_all);
}
BENCHMARK(BM_ReceiveAll)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_main(argc, argv, root, [] { bench_ratio_print(taken); });
}
