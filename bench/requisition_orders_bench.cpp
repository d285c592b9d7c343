// The purchase order raised from a requisition of 1,000 stock lines (over
// 100 products, each line coded) next to one of 2,000: the order header,
// every line with its coding copied and each product's on-order quantity
// raised, in one transaction. After the runs the ratio of the two times is
// printed; the target is at most 2.2, 1,000 lines within a second.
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
#include <vector>

#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "extensions/purchasing.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "platform/screen/screen_state.h"
#include "purchasing/requisition_orders/requisition_orders.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/po_line_coding.h"
#include "tables/po_numbers.h"
#include "tables/purchase_orders.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"
#include "tables/stock.h"

namespace {

// Numbers the companies rq1, rq2 and so on, so that each run starts on empty tables and can expect
// the same order number.
int companies = 0;


// A company of its own holding requisition R1 with n stock lines over 100
// products, each line coded to one account.
void make_company(int n) {
    const std::string code = "rq" + std::to_string(++companies);
    if (db_company_create(code.c_str(), "Requisition orders benchmark") < 0 || db_company_open(code.c_str()) < 0) {
        std::fprintf(stderr, "%s\n", dbi_errmsg());
        std::abort();
    }
    const int lines = FileOpen(POREQD_FILE, 1);
    const int stock = FileOpen(8, 1);
    const int codes = FileOpen(PONL_FILE, 1);
    // All the seed rows go in one transaction, committed before the timed call begins.
    dbi_beginx();
    // The order raised next takes the number after this one, 000042, which the check in
    // BM_RequisitionOrder looks for.
    bench_key_set("POLASTORD", "000041");
    bench_key_set("ST_INSTAL", "YES");
    for (int s = 0; s < 100; ++s) {
        stock_row row{};
        char key[40];
        // The key is 22 characters: the warehouse in 2, then the product padded to 20 (P and three
        // digits, then 16 blanks). It is copied without its terminator over the start of the row;
        // the other fields stay zero.
        std::snprintf(key, sizeof key, "%-2.2sP%03d%-16s", "01", s, "");
        std::memcpy(reinterpret_cast<char*>(&row), key, 22);
        dbi_write(stock, &row, sizeof row, 0);
    }
    for (int i = 1; i <= n; ++i) {
        poreqd_row r{};
        std::snprintf(r.requisition_number, 11, "%-10.10s", "R1");
        // The remainder keeps the number within four digits; at 2,000 lines it changes nothing.
        std::snprintf(r.line_number, sizeof r.line_number, "%04u", static_cast<unsigned>(i) % 10000u);
        r.line_type[0] = 'P';
        field_set(r.warehouse, "01");
        char product[8];
        std::snprintf(product, sizeof product, "P%03d", i % 100);
        field_set(r.product_code, product);
        r.unit_conv[0] = '*';
        r.unit_factor = 1;
        r.quantity = r.stock_quantity = i % 7 + 1;
        r.net_st_unit_cost = r.net_st_foreign_cost = 2 + i % 5;
        dbi_write(lines, &r, sizeof r, 0);
        ponlcode_row c{};
        char line_key[16];
        std::snprintf(line_key, sizeof line_key, "%-10.10s%04u", "R1", static_cast<unsigned>(i) % 10000u);
        ponl_key('R', line_key, 0, c.coding_key);
        field_set(c.account, "5000");
        c.value = r.quantity * r.net_st_unit_cost;
        dbi_write(codes, &c, sizeof c, 0);
    }
    dbi_commitx();
}

void BM_RequisitionOrder(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        make_company(n);
        poreq_row header{};
        header.current_status = '5';
        std::snprintf(header.requisition_number, sizeof header.requisition_number, "%-10.10s", "R1");
        field_set(header.supplier_code, "S001");
        header.currency_rate = 1;
        poreq_x x{};
        int failed = 0;
        state.ResumeTiming();
        // The only call inside the timed part; making the company and counting the lines are both
        // done with the timer paused.
        const std::string number = poreq_po_create(header, 0, nullptr, x, 0, &failed);
        state.PauseTiming();
        int written = 0;
        {
            const int details = FileOpen(47, 1);
            // The key holds the order number with no line number, so the equal read only places
            // the cursor ahead of the order's lines. Its result is ignored and counting starts
            // with the next read.
            char key[16] = "000042    ";
            podet_row l{};
            dbi_read(details, DBI_EQUAL, key, 1, 0, &l, sizeof l);
            while (dbi_read(details, DBI_NEXT, key, 1, 0, &l, sizeof l) >= 0 && std::strncmp(l.order_no, "000042", 6) == 0)
                ++written;
        }
        if (number != "000042    " || written != n) {
            std::fprintf(stderr, "order [%s] lines %d\n", number.c_str(), written);
            state.SkipWithError("the order was not raised");
            break;
        }
        // The library stops the timer itself when the loop ends normally, so it must be running
        // again here.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RequisitionOrder)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
    // The run names must match the reported ones exactly, arguments and iteration count included;
    // otherwise the times are not found and no ratio is printed.
    return ratio_bench_main(argc, argv,
                            {"vestra-reqorders-bench", "20240315", "BM_RequisitionOrder/1000/iterations:1",
                             "BM_RequisitionOrder/2000/iterations:1",
                             "2,000 lines / 1,000 lines (target: at most 2.2, 1,000 lines within 1000 ms)"});
}
