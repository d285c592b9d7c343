// The invoice run over one large order: 1,000 lines and 2,000 lines, spread
// over ten VAT codes and ten sales accounts, batch details off, each
// invoiced by the engine with its real units (numbering, valuation and
// tax, print on the spool, distribution, ledger rows, sales analysis) in a
// process of its own. The ratio of the two is printed after the runs (the
// target is at most 2.2, and 1,000 lines within a second); each size
// counts the best of three runs.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "bench/order_bench_support.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen_state.h"
#include "sales/invoice_run/invoice_engine.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "sales/invoice_run/invoice_selection.h"
#include "tables/calendar.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/vat.h"

namespace {

constexpr int kCodes = 10;

std::string root;
std::map<int, bench_timing> taken;

void write_row(int handle, const void* row, int length, const char* what) {
    if (dbi_write(handle, row, length, 0) < 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", what, dbi_errmsg());
        std::exit(1);
    }
}

void company() {
    if (!root.empty()) return;
    // A short root: the run names its work tables by paths of at most 49
    // characters.
    root = bench_company_make("iv", true);
    const std::pair<const char*, const char*> keys[] = {
        {"OPNLGDS", "4000"}, {"OPNLSALES", "4100"}, {"OPNLDISC", "4200"}, {"OPLASTINV", "0000000"},
        {"OPIBATCH", "SI0100"}, {"LOCALDEC", "2"}, {"SLPERIOD", "03"}, {"SLYEAR", "24"},
        {"OPVATCODE", "V0"}, {"NL_INSTAL", "NO"}, {"OPSLPOST", "NO"}, {"ST_INSTAL", "NO"},
        {"FINPERCAL", "FIN"},
    };
    for (const auto& [k, v] : keys) bench_key_set(k, v);
    // The run dates its documents by the end of the sales-ledger period.
    {
        const dbi_handle calendar(dbi_open("ce/cecaldr.m", 1, 0, 1));
        for (const char* p : {"03", "04"}) {
            cecaldr_row r{};
            field_pad(r.calendar, sizeof r.calendar, "FIN");
            field_pad(r.year, sizeof r.year, "2024");
            field_pad(r.period, sizeof r.period, p);
            field_pad(r.calendar2, sizeof r.calendar2, "FIN");
            field_pad(r.start_date, sizeof r.start_date, p[1] == '3' ? "20240301" : "20240401");
            write_row(calendar.get(), &r, sizeof r, "cecaldr.m");
        }
    }
    {
        const dbi_handle vat(dbi_open("ce/cevat.m", 1, 0, 1));
        for (int i = 0; i < kCodes; ++i) {
            cevat_row r{};
            std::snprintf(r.vat_code, sizeof r.vat_code, "V%d", i);
            std::snprintf(r.description, sizeof r.description, "Rate %d", i);
            r.rate = 2.5 * i;
            write_row(vat.get(), &r, sizeof r, "cevat.m");
        }
    }
    {
        const dbi_handle customers(dbi_open("sl/slcust.m", 1, 0, 1));
        slcust_row c{};
        field_set(c.customer, "C1");
        field_set(c.name, "Benchmark customer");
        write_row(customers.get(), &c, sizeof c, "slcust.m");
    }
    // The run's screen (progress, totals) goes to a script without keys.
    const std::string script = root + "/script";
    std::ofstream(script) << "";
    screen_configure(script, "/dev/null");
    dbi_shutdown();
}

// An order awaiting invoicing with lines lines.
void order(const char* number, int lines) {
    const dbi_handle head(dbi_open("op/ophead.m", 1, 0, 1));
    ophead_row h{};
    std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", number);
    field_set(h.customer, "C1");
    field_set(h.statement_account, "C1");
    field_set(h.invoice_account, "C1");
    field_set(h.date_despatched, "01/01/24");
    h.status[0] = '7';
    h.hold[0] = ' ';
    h.back_to_back[0] = 'N';
    h.produce_invs[0] = 'Y';
    write_row(head.get(), &h, sizeof h, "ophead.m");
    const dbi_handle det(dbi_open("op/opdet.m", 1, 0, 1));
    for (int i = 1; i <= lines; ++i) {
        opdet_row l{};
        std::snprintf(l.line_key, sizeof l.line_key, "%-10.10s%4u", number, static_cast<unsigned>(i) % 10000u);
        l.line_type[0] = 'P';
        field_set(l.warehouse, "01");
        std::snprintf(l.product, sizeof l.product, "P%05d", i);
        field_set(l.description, "Benchmark line");
        field_set(l.unit, "EACH");
        l.ordered_qty = l.despatched_qty = l.sell_ordered_qty = l.sell_despatched_qty = 2;
        l.list_price = l.net_price = l.sell_list_price = l.sell_net_price = 10;
        l.net_value = 20;
        l.unit_cost = 6;
        l.unit_factor = 1;
        std::snprintf(l.vat_code, sizeof l.vat_code, "V%d", i % kCodes);
        std::snprintf(l.nominal_code1, sizeof l.nominal_code1, "41%02d", i % kCodes);
        write_row(det.get(), &l, sizeof l, "opdet.m");
    }
}

// The selection work file of a run over the orders from..to.
std::string selection(const char* from, const char* to) {
    invoice_selection s{};
    field_set(s.order_from, from);
    field_set(s.order_to, to);
    s.sequence[0] = 'O';
    s.back_to_back[0] = 'B';
    for (int k = 0; k < 3; ++k) invsel_set_sort_key(s, k, -1);
    invsel_fill_high(s);
    // The engine takes a path of at most 50 characters.
    const std::string path = root + "/s-" + from;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(&s, 1, sizeof s, f) != sizeof s) std::exit(1);
    std::fclose(f);
    return path;
}

// Invoices an order of lines lines in a process of its own (switches and
// keys are read once per process); a small order first makes and opens
// the tables.
bench_timing invoice_lines(int lines) {
    company();
    static int runs = 0;
    ++runs;
    return bench_in_child("invoicing", [&] {
        if (db_company_open("bench") < 0) _exit(1);
        invoice_units_install(invp_context().units);
        char warm[12], large[12], batch[8];
        std::snprintf(warm, sizeof warm, "W%05d", runs);
        std::snprintf(large, sizeof large, "L%05d", runs);
        order(warm, 1);
        std::snprintf(batch, sizeof batch, "SW%04d", runs);
        if (opinv_print_post(batch, "31/12/24", "15/01/24", selection(warm, warm).c_str(), 0, -1, "", "") !=
            OPINV_DONE)
            _exit(2);
        order(large, lines);
        const std::string path = selection(large, large);
        std::snprintf(batch, sizeof batch, "SL%04d", runs);
        const bench_clock clock;
        if (opinv_print_post(batch, "31/12/24", "15/01/24", path.c_str(), 0, -1, "", "") != OPINV_DONE) _exit(3);
        const bench_timing t = clock.taken();
        // Only an order that was invoiced counts.
        const dbi_handle head(dbi_open("op/ophead.m", 0, 0, 0));
        ophead_row h{};
        char key[16];
        std::snprintf(key, sizeof key, "%s", large);
        if (dbi_read(head.get(), DBI_EQUAL, key, 1, 0, &h, sizeof h) < 0 || h.status[0] != '8') _exit(4);
        return t;
    });
}

bench_timing best_of_three(int lines) { return bench_best_of_three(invoice_lines, lines); }

void BM_InvoiceOrder(benchmark::State& state) { bench_order_runs(state, taken, best_of_three); }
BENCHMARK(BM_InvoiceOrder)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_lines_main(argc, argv, root, taken); }
