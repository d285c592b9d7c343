// The lines of a purchase order of 1,000 lines next to one of 2,000 (the
// lines over 50 stock records): the count and totals of the line list,
// the walk through every page, and the deletion of the whole order with
// its on-order quantities taken off, in one transaction. After the runs
// the ratio of the two times is printed; the target is at most 2.2, each
// run within a second.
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
#include <vector>

#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/screen_state.h"
#include "purchasing/line_entry/line_entry.h"
#include "purchasing/line_entry/line_entry_internal.h"
#include "purchasing/order_entry/po_entry_internal.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"

namespace {

// Times the work of purchase order line entry on orders of two sizes and compares them. For each
// timed pass, make_company builds and opens a fresh company, and BM_OrderLines then fills one
// poord_run with settings, table handles and the order number. The count, the key list, the page
// walk and the deletion all work through that poord_run, so it must be filled before the clock
// resumes. The deletion comes last because it uses up the order. main hands the two run names to
// ratio_bench_main for the ratio.
int companies = 0;

// A company of its own holding the order 000200 with n product lines over
// 50 stock records (and a smaller order before and after it).
void make_company(int n) {
    const std::string code = "pl" + std::to_string(++companies);
    if (db_company_create(code.c_str(), "Purchase order lines benchmark") < 0 || db_company_open(code.c_str()) < 0) {
        std::fprintf(stderr, "%s\n", dbi_errmsg());
        std::abort();
    }
    const int heads = FileOpen(48, 1);
    const int lines = FileOpen(47, 1);
    const int stock = FileOpen(8, 1);
    dbi_beginx();
    for (int s = 0; s < 50; ++s) {
        stock_row row{};
        char key[40];
        // Makes a 22-character key: warehouse 01, then the product padded to 20, so s = 7 gives
        // "01S07" and 17 spaces.
        std::snprintf(key, sizeof key, "%-2.2sS%02d%-17s", "01", s, "");
        std::memcpy(row.warehouse, key, 2);
        std::snprintf(row.product, sizeof row.product, "%-20.20s", key + 2);
        // Large enough to stay positive: at n = 2000 a product has 40 lines of at most 7 units, so
        // the order takes off no more than 280.
        row.on_order_qty = 100000;
        dbi_write(stock, &row, sizeof row, 0);
    }
    // The neighbouring orders give the walk a boundary on both sides; lines picked up from either
    // would push the counts past n and fail the check after the run.
    for (const auto& [order, count] : {std::pair{"000100", 50}, {"000200", n}, {"000300", 50}}) {
        pohead_row h{};
        std::snprintf(h.order_no, sizeof h.order_no, "%-10.10s", order);
        field_set(h.supplier_no, "S001");
        dbi_write(heads, &h, sizeof h, 0);
        for (int i = 1; i <= count; ++i) {
            podet_row l{};
            char key[32];
            // Order number padded to ten, then the line number right-aligned in four, 14
            // characters in all. A line number above 9999 would lose its last digit in the copy.
            std::snprintf(key, sizeof key, "%-10.10s%4d", order, i);
            std::memcpy(l.order_no, key, 14);
            field_set(l.line_type, "P");
            field_set(l.warehouse, "01");
            char product[8];
            std::snprintf(product, sizeof product, "S%02d", i % 50);
            field_set(l.product, product);
            l.qty_ordered = l.tran_order_qty = i % 7 + 1;
            l.tran_exp_cost = l.tran_exp_fcost = 2 + i % 5;
            l.new_rec_this_run[0] = 'N';
            dbi_write(lines, &l, sizeof l, 0);
        }
    }
    dbi_commitx();
}

void BM_OrderLines(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        make_company(n);
        setapp("po", "po_entry", 10);
        static poord_run r;
        // r is static and keeps its values between passes, so it is cleared before each one.
        r = poord_run{};
        r.s.stock_installed = true;
        // The doubled percent sign leaves "%20.2f" in the field, a format for later use.
        std::snprintf(r.s.local_format, sizeof r.s.local_format, "%%20.2f");
        std::snprintf(r.s.qty_format, sizeof r.s.qty_format, "%%20.2f");
        std::snprintf(r.o.value_format, sizeof r.o.value_format, "%%20.2f");
        r.t.head = FileOpen(48, 1);
        r.t.line = FileOpen(47, 1);
        r.t.stock = FileOpen(8, 1);
        openform("order_number");
        openform(r.s.lines_form);
        std::snprintf(r.o.header.order_no, sizeof r.o.header.order_no, "%-10.10s", "000200");
        state.ResumeTiming();
        poline_count(r);
        const std::vector<std::string> keys = poline_keys(r);
        for (int page = 1; page <= r.o.pages; ++page) poline_page_show(r, keys, page, 8);
        dbi_beginx();
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s", "000200");
        FXMarkColumns(48, -1);
        // Loads the header and its extension into r.o, since poord_order_erase is given nothing
        // but r.
        FileReadx(48, 1, r.t.head, 'D', 1, key, 1, &r.o.header, &r.o.x, 0, sizeof r.o.header, sizeof r.o.x);
        const int deleted = poord_order_erase(r);
        state.PauseTiming();
        // deleted is 1 for the whole order, not a count of lines.
        if (r.o.lines != n || static_cast<int>(keys.size()) != n || deleted != 1) {
            std::fprintf(stderr, "lines %d keys %zu deleted %d\n", r.o.lines, keys.size(), deleted);
            state.SkipWithError("the order was not counted or deleted whole");
            break;
        }
        state.ResumeTiming();
    }
}
// One iteration each, as a pass deletes the order it measures.
BENCHMARK(BM_OrderLines)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
    // The run names must match the registered function, argument and iteration count exactly.
    return ratio_bench_main(argc, argv,
                            {"vestra-polines-bench", "20240315", "BM_OrderLines/1000/iterations:1",
                             "BM_OrderLines/2000/iterations:1",
                             "2,000 lines / 1,000 lines (target: at most 2.2, each within 1000 ms)"});
}
