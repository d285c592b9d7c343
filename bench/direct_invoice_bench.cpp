// A large direct invoice through the direct invoice program's own steps:
// its lines saved one pass each as line entry saves them (the stock
// issued from the queue layers of its product, the line written, the
// header rewritten, each pass one transaction) and its totals worked out
// after the lines; then F10, the invoice engine numbering, printing and
// posting the one document ("INSTANT"); and the deletion from the
// customer screen of a second document of the same size. One customer,
// 50 products in the stock queue; invoices of 1,000 and of 2,000 lines,
// each step the best of three runs, the ratio of the two printed after
// the runs for each step (the target is at most 2.2, and 1,000 lines
// within a second).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "bench/order_bench_support.h"
#include "bench/order_write_support.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_totals/order_totals.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen_state.h"
#include "records/catalogue/catalogue.h"
#include "sales/direct_entry/direct_entry_internal.h"
#include "sales/invoice_run/invoice_engine.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "sales/invoice_run/invoice_run_program.h"
#include "sales/line_checks/line_checks.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_save/line_save.h"
#include "tables/calendar.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/vat.h"

namespace {

constexpr int PRODUCTS = 50;
constexpr int LAYERS = 4;

std::string root;

std::string product_of(int n) {
    char p[16];
    std::snprintf(p, sizeof p, "P%03d", n % PRODUCTS);
    return p;
}

// What each step of one size took.
struct direct_timing {
    bench_timing save;
    bench_timing post;
    bench_timing erase;
};

void company() {
    if (!root.empty()) return;
    // A short root: the engine names its work tables by paths of at most
    // 49 characters.
    root = bench_company_make("di", true);
    const std::pair<const char*, const char*> keys[] = {
        {"OPNLGDS", "4000"},    {"OPNLSALES", "4100"}, {"OPNLDISC", "4200"},    {"OPLASTINV", "0000000"},
        {"OPINSTINV", "YES"},   {"OPIBATCH", "SIAB"},  {"LOCALDEC", "2"},       {"SLPERIOD", "03"},
        {"SLYEAR", "24"},       {"OPVATCODE", "1"},    {"NL_INSTAL", "NO"},     {"OPSLPOST", "NO"},
        {"ST_INSTAL", "YES"},   {"STLIFOFIFO", "FIFO"}, {"OPBACKORD", "YES"},   {"OPINDEMAND", "NOUPDATE"},
        {"OPTRANCO1", "NO"},    {"FINPERCAL", "FIN"},  {"STQTYDEC", "0"},       {"STVALDEC", "2"},
    };
    for (const auto& [k, v] : keys) bench_key_set(k, v);
    for (const char* p : {"03", "04"}) {
        cecaldr_row r{};
        field_pad(r.calendar, sizeof r.calendar, "FIN");
        field_pad(r.year, sizeof r.year, "2024");
        field_pad(r.period, sizeof r.period, p);
        field_pad(r.calendar2, sizeof r.calendar2, "FIN");
        field_pad(r.start_date, sizeof r.start_date, p[1] == '3' ? "20240301" : "20240401");
        bench_row_write("ce/cecaldr.m", &r, sizeof r);
    }
    cevat_row vat{};
    field_set(vat.vat_code, "1");
    field_set(vat.description, "Standard rate");
    vat.rate = 20;
    bench_row_write("ce/cevat.m", &vat, sizeof vat);
    slcust_row c{};
    field_set(c.customer, "C1");
    field_set(c.name, "Benchmark customer");
    c.credit_limit = -2;
    bench_row_write("sl/slcust.m", &c, sizeof c);
    bench_stock_write(PRODUCTS, product_of, [](stock_row& s) {
        field_set(s.description, "Stocked product");
        field_set(s.vat_type, "1");
        s.price = 4.50;
    });
    // Each product's stock lies in layers of the queue, enough for every
    // run of both sizes.
    for (int p = 0; p < PRODUCTS; ++p)
        for (int layer = 1; layer <= LAYERS; ++layer) {
            stque_row q{};
            char item[24], sequence[8], expiry[40];
            std::snprintf(item, sizeof item, "%-2.2s%-20.20s", "01", product_of(p).c_str());
            std::snprintf(sequence, sizeof sequence, "%06d", layer);
            std::memcpy(q.stock_key, item, sizeof q.stock_key);
            field_set(q.sequence, sequence);
            q.passed[0] = 'Y';
            std::snprintf(expiry, sizeof expiry, "%.22s999999%s", item, sequence);
            field_set(q.expiry_key, expiry);
            q.quantity = q.free_quantity = 250000;
            q.unit_cost = 2.25;
            bench_row_write("st/stque.m", &q, sizeof q);
        }
    dbi_shutdown();
}

// The run of the program as it stands once the document is on file:
// settings, tables, the document's header and its customer.
void document_read(dord_run& r, const std::string& number) {
    r.s.mode = dord_mode_of("I");
    std::snprintf(r.s.kind, sizeof r.s.kind, "I");
    dord_settings_and_tables(r);
    std::snprintf(r.d.number, sizeof r.d.number, "%-10.10s", number.c_str());
    r.d.existed = true;
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", "C1");
    if (dbi_read(r.customer, DBI_EQUAL, key, 1, 0, &r.d.customer, sizeof r.d.customer) < 0) std::abort();
    if (ophead_read(r.header, number.c_str(), 0, r.d.header, r.d.x) != 1) std::abort();
    dord_context_fill(r);
}

// The run of the program as it stands after the header of document
// number was written: settings, tables and the header read with lock.
void document_open(dord_run& r, const std::string& number) {
    r.s.mode = dord_mode_of("I");
    std::snprintf(r.s.kind, sizeof r.s.kind, "I");
    dord_settings_and_tables(r);
    std::snprintf(r.d.number, sizeof r.d.number, "%-10.10s", number.c_str());
    ophead_row h{};
    ophead_x hx{};
    field_set(h.order_number, number);
    field_set(h.customer, "C1");
    field_set(h.statement_account, "C1");
    field_set(h.invoice_account, "C1");
    for (char* f : {h.date_entered, h.date_received, h.date_required, h.date_despatched, h.price_date})
        std::snprintf(f, 9, "%s", "15/03/24");
    field_set(h.status, "7");
    field_set(h.hold, " ");
    field_set(h.back_to_back, "N");
    field_set(h.produce_invs, "Y");
    field_set(h.ship_note_flag, "N");
    dbi_beginx();
    if (ophead_write(r.header, h, hx) != 1) std::abort();
    if (dbi_commitx() < 0) std::abort();
    r.d.existed = true;
    r.d.arrived_new = true;
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", "C1");
    if (dbi_read(r.customer, DBI_EQUAL, key, 1, 0, &r.d.customer, sizeof r.d.customer) < 0) std::abort();
    if (ophead_read(r.header, number.c_str(), 0, r.d.header, r.d.x) != 1) std::abort();
    dord_context_fill(r);
}

// The lines of the document saved one pass each as line entry saves an
// invoice line (the stock movement, then the completion and save), then
// the totals after the lines.
void save(dord_run& r, int lines) {
    static line_entry_work work;
    static product_work product;
    const std::string number(rtrim(std::string(r.d.number, 10)));
    order_entry_context& context = r.context;
    for (int n = 1; n <= lines; ++n) {
        dbi_beginx();
        if (ophead_read(r.header, number.c_str(), 1, r.d.header, r.d.x) != 1) std::abort();
        work = line_entry_work{};
        product = product_work{};
        opdet_row& line = work.line;
        if (opdet_new_line(line, work.line_x, number.c_str(), n, "EA") != 0) std::abort();
        field_set(line.line_type, "P");
        field_set(line.warehouse, "01");
        field_set(line.product, product_of(n));
        field_set(line.vat_code, "1");
        line.despatched_qty = line.sell_despatched_qty = 2;
        line.list_price = line.net_price = line.sell_net_price = line.sell_list_price = 4.50;
        line.unit_cost = 2.25;
        std::snprintf(product.stock_key, sizeof product.stock_key, "01%-20.20s", product_of(n).c_str());
        product.kind = LINE_KIND_PRODUCT;
        work.last_line = n - 1;
        if (opdet_check_reversal(context, work, product) != 1) std::abort();
        if (opdet_finish_line(context, work, product) != STEP_FINISHED) std::abort();
        if (ophead_rewrite(r.header, r.d.header, r.d.x) != 1) std::abort();
        if (dbi_commitx() < 0) std::abort();
    }
    // The totals of the whole document after the lines, stored on its
    // header.
    dbi_beginx();
    if (ophead_read(r.header, number.c_str(), 1, r.d.header, r.d.x) != 1) std::abort();
    double value = 0;
    oi_calc_order_totals(r.s.mode, r.d.header, r.d.totals, r.formats, r.line, r.d.counts, 0, 0, &value);
    if (dbi_commitx() < 0) std::abort();
    if (r.d.totals.value < 9.00 * lines - 1e-6 || r.d.totals.value > 9.00 * lines + 1e-6) std::abort();
}

// F10 of the end menu: the engine invoices the one document.
void post(dord_run& r) {
    const std::string number(rtrim(std::string(r.d.number, 10)));
    int result;
    {
        const app_context_scope printing("op", "spool_invoices", 10);
        result = opinv_call_engine(r.s.batch, "15/03/24", "INSTANT", number.c_str(), 0, r.header, "I", "");
    }
    dord_tables_reopen(r);
    ophead_row h{};
    ophead_x hx{};
    if (result != 0 || ophead_read(r.header, number.c_str(), 0, h, hx) != 1 || h.status[0] != '8') {
        std::fprintf(stderr, "the engine did not invoice %s (%d, status %c)\n", number.c_str(), result, h.status[0]);
        std::exit(1);
    }
}

// F5 on the customer screen of the document, confirmed: the program's own
// deletion, its stock given back.
void erase(dord_run& r) {
    const std::string number(rtrim(std::string(r.d.number, 10)));
    ophead_read(r.header, number.c_str(), 1, r.d.header, r.d.x);
    r.d.value_before = r.d.header.net_total;
    const bool done = dord_delete(r);
    ophead_row h{};
    ophead_x hx{};
    const bool gone = ophead_read(r.header, number.c_str(), 0, h, hx) != 1;
    if (!done || !gone) {
        std::fprintf(stderr, "the deletion did not erase %s\n", number.c_str());
        std::exit(1);
    }
}

// Times step as the program it is, to its close: closing the company
// writes the step's log back into the database, so that each step pays
// for its own pages and none for those the earlier steps left in the log
// (which otherwise fall to whichever commit makes the log reach its
// write-back size). The company is open again afterwards, untimed.
template <class Step>
bench_timing to_close(Step step) {
    const bench_clock clock;
    step();
    dbi_shutdown();
    const bench_timing taken = clock.taken();
    if (db_company_open("bench") < 0) std::exit(1);
    return taken;
}

direct_timing sizes(int lines, int run) {
    return bench_in_child("direct invoice", [lines, run] {
        if (db_company_open("bench") < 0) std::exit(1);
        invoice_units_install(invp_context().units);
        // The clerk's keys: the engine's print-run form accepted, the
        // deletion confirmed.
        const std::string tag = std::to_string(lines) + static_cast<char>('a' + run);
        const std::string script = root + "/script-" + tag;
        std::ofstream(script) << "F9\nF9\nF9\nF9\nF9\nF9\nF9\nF9\n";
        screen_configure(script, root + "/transcript-" + tag);
        setapp("op", "invoice_entry", 10);
        direct_timing t{};
        static dord_run r;
        r = dord_run{};
        document_open(r, "DI" + tag);
        t.save = to_close([lines] { save(r, lines); });
        r = dord_run{};
        document_read(r, "DI" + tag);
        t.post = to_close([] { post(r); });
        r = dord_run{};
        document_open(r, "DX" + tag);
        to_close([lines] { save(r, lines); });
        r = dord_run{};
        document_read(r, "DX" + tag);
        t.erase = to_close([] { erase(r); });
        return t;
    });
}

std::map<int, bench_timing> saved, posted, erased;

void BM_DirectInvoice(benchmark::State& state) {
    company();
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // The best of three runs of each step, so that a busy machine does
        // not decide the ratio.
        direct_timing t = sizes(lines, 0);
        for (int run = 1; run < 3; ++run) {
            const direct_timing next = sizes(lines, run);
            for (auto step : {&direct_timing::save, &direct_timing::post, &direct_timing::erase}) {
                if ((next.*step).wall < (t.*step).wall) (t.*step).wall = (next.*step).wall;
                if ((next.*step).cpu < (t.*step).cpu) (t.*step).cpu = (next.*step).cpu;
            }
        }
        state.SetIterationTime(t.save.wall + t.post.wall + t.erase.wall);
        state.counters["save_s"] = t.save.wall;
        state.counters["f10_s"] = t.post.wall;
        state.counters["delete_s"] = t.erase.wall;
        saved[lines] = t.save;
        posted[lines] = t.post;
        erased[lines] = t.erase;
    }
}
BENCHMARK(BM_DirectInvoice)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_main(argc, argv, root, [] {
        bench_ratio_print(saved, "save: ");
        bench_ratio_print(posted, "F10: ");
        bench_ratio_print(erased, "deletion: ");
    });
}
