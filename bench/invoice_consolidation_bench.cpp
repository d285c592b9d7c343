// Invoice consolidation of two despatched orders of one customer into one
// invoice: two orders of 500 lines (1,000 lines copied), then two of 1,000
// (2,000 lines), each run reading the orders with lock, making the
// invoice, copying every line and marking both orders, in one
// transaction. The ratio of the two is printed after the runs (the target
// is at most 2.2, and 1,000 lines within a second); each size counts the
// best of three runs.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "bench/order_bench_support.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "sales/document_print/print_list.h"
#include "sales/invoice_consolidation/invoice_consolidation.h"
#include "sales/invoice_run/invoice_selection.h"
#include "tables/sales_orders.h"

namespace {

std::string root;
std::map<int, bench_timing> taken;

void company() {
    if (!root.empty()) return;
    root = bench_company_make("invcons", true);
    bench_key_set("OPLASTINO", "000000");
    bench_key_set("LOCALDEC", "2");
    dbi_shutdown();
}

// Writes the order (customer of the run's number) with lines lines, ready
// to be consolidated.
void order(const char* number, const char* customer, int lines) {
    const dbi_handle headers(dbi_open("op/ophead.m", 1, 0, 1));
    const dbi_handle details(dbi_open("op/opdet.m", 1, 0, 1));
    ophead_row h{};
    field_set(h.order_number, number);
    field_set(h.customer, customer);
    field_set(h.invoice_account, customer);
    field_set(h.statement_account, customer);
    field_set(h.status, "7");
    field_set(h.back_to_back, "N");
    field_set(h.consol_flag, "O");
    field_set(h.date_despatched, "01/05/26");
    field_set(h.due_date, "31/05/26");
    field_set(h.address1, number);
    if (dbi_write(headers.get(), &h, sizeof h, 0) < 0) _exit(2);
    for (int i = 1; i <= lines; ++i) {
        opdet_row l{};
        char key[24];
        std::snprintf(key, sizeof key, "%-10.10s%4d", number, i);
        field_set(l.line_key, key);
        field_set(l.line_type, "P");
        field_set(l.warehouse, "W1");
        std::snprintf(l.product, sizeof l.product, "PRODUCT%05d", i);
        l.despatched_qty = 1;
        l.net_value = 10;
        if (dbi_write(details.get(), &l, sizeof l, 0) < 0) _exit(3);
    }
}

// Consolidates two orders of lines / 2 lines each of a customer of their
// own in a process of its own (switches and keys are read once per
// process), without a clerk: every option is taken as N.
bench_timing consolidate_lines(int lines) {
    company();
    static int runs = 0;
    ++runs;
    return bench_in_child("consolidation", [&] {
        if (!std::freopen("/dev/null", "r", stdin)) _exit(1);
        if (db_company_open("bench") < 0) _exit(1);
        char customer[12], first[12], second[12];
        std::snprintf(customer, sizeof customer, "C%05d", runs);
        std::snprintf(first, sizeof first, "A%05d", runs);
        std::snprintf(second, sizeof second, "B%05d", runs);
        order(first, customer, lines / 2);
        order(second, customer, lines / 2);
        invoice_selection s{};
        field_set(s.customer_from, customer);
        field_set(s.customer_to, customer);
        s.sequence[0] = 'O';
        s.back_to_back[0] = 'B';
        for (int k = 0; k < 3; ++k) invsel_set_sort_key(s, k, -1);
        invsel_fill_high(s);
        const dbi_handle headers(dbi_open("op/ophead.m", 1, 0, 1));
        const dbi_handle details(dbi_open("op/opdet.m", 1, 0, 1));
        const bench_clock clock;
        dbi_transaction transaction;
        invcons_result r;
        invcons_run(headers.get(), details.get(), -1, -1, "31/05/26", s, ' ', "02/05/26", -1, &r);
        if (transaction.commit() < 0 || r.invoices != 1) _exit(4);
        const bench_timing t = clock.taken();
        // Every line must have been copied: the invoice's last line is there.
        ophead_row merged{};
        char key[32];
        std::snprintf(key, sizeof key, "%-10.10s", first);
        if (dbi_read(headers.get(), DBI_EQUAL, key, 1, 0, &merged, sizeof merged) < 0 || merged.status[0] != '8') _exit(5);
        std::snprintf(key, sizeof key, "%-10.10s%4d", merged.consolidated_invoice, lines);
        if (dbi_read(details.get(), DBI_EQUAL, key, 1, 0, nullptr, 0) < 0) _exit(6);
        dsplst_add("", -1, 'o', DSPLST_CLEAR, 0, 0, 0);
        return t;
    });
}

bench_timing best_of_three(int lines) { return bench_best_of_three(consolidate_lines, lines); }

void BM_Consolidate(benchmark::State& state) { bench_order_runs(state, taken, best_of_three); }
BENCHMARK(BM_Consolidate)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_lines_main(argc, argv, root, taken); }
