// One large sales order along the whole road on SQLite, each step through
// its own service as the programs call it: entry (line save with the
// stock record's allocation, one short transaction a line as the clerk
// enters them), the allocation of each line to its product's queue
// layers, the picking list created and printed with its batches,
// despatch confirmation without screens, the invoice run (print, ledger
// rows, sales analysis) and the posting of its batch to the nominal
// ledger. The products come from several families of sizes and colours,
// one product a line. An order of 1,000 lines and one of 2,000 each run
// on a company of their own in a process of their own; the time of each
// step, its share of the road, the whole road and the ratio of the two
// orders are printed (the target is the whole road for 1,000 lines within
// 0.5 s of processor time, and each step's ratio at most 2.1). Each size
// counts the best of three runs per step. With VESTRA_PG set the same road
// runs on PostgreSQL too, printed beside it.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "bench/line_entry_support.h"
#include "bench/ledger_bench_support.h"
#include "bench/order_bench_support.h"
#include "bench/order_write_support.h"
#include "common/postings/sales_invoice_posting/sales_invoice_posting.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_stock/order_stock.h"
#include "common/orders/order_totals/order_totals.h"
#include "common/orders/order_values/order_values.h"
#include "common/stock/allocation/allocation.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_state.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/despatch/despatch_lines.h"
#include "sales/invoice_run/invoice_engine.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "sales/invoice_run/invoice_selection.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_save/line_save.h"
#include "sales/picking/picking_internal.h"
#include "tables/calendar.h"
#include "tables/currencies.h"
#include "tables/ledger_services.h"
#include "tables/nominal.h"
#include "tables/sales_invoices.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/vat.h"

namespace {

constexpr int STEPS = 6;
const char* const STEP_NAMES[STEPS] = {"entry", "allocation", "picking", "despatch", "invoicing", "posting"};
constexpr int VAT_CODES = 10;
constexpr int CUSTOMER_FILE = 18;  // slcust.m
constexpr int SIZES = 8;
constexpr int COLOURS = 5;
const char* const SIZE_CODES[SIZES] = {"XS", "S", "M", "L", "XL", "2X", "3X", "4X"};
const char* const COLOUR_CODES[COLOURS] = {"RED", "BLU", "GRN", "BLK", "WHT"};

using road_timing = std::array<bench_timing, STEPS>;

const char* const ORDER = "RD0001";

// Product n of the road: family n / 40, then its size and colour.
std::string product_of(int n) {
    char p[24];
    std::snprintf(p, sizeof p, "F%02d-%s-%s", n / (SIZES * COLOURS), SIZE_CODES[n % SIZES],
                  COLOUR_CODES[(n / SIZES) % COLOURS]);
    return p;
}

void end(const char* what) {
    std::fprintf(stderr, "%s failed: %s\n", what, dbi_errmsg());
    _exit(3);
}

void write_row(const char* path, const void* row, int length) {
    const dbi_handle h(dbi_open(path, 1, 0, 1));
    if (!h.ok() || dbi_write(h.get(), row, length, 0) < 0) end(path);
}

// The company of one run: keys of every step, the ledgers' accounts and
// calendar, VAT codes, the customer, and for each product its stock
// record and one queue layer of 10.
void company(int lines) {
    const std::pair<const char*, const char*> keys[] = {
        {"ST_INSTAL", "YES"},       {"STLIFOFIFO", "FIFO"},     {"STQTYDEC", "0"},         {"STVALDEC", "2"},
        {"LOCALDEC", "2"},          {"OPNLGDS", "4000-100"},    {"OPNLSALES", "4000-100"}, {"OPNLDISC", "4000-100"},
        {"OPLASTINV", "0000000"},   {"OPIBATCH", "SI0100"},     {"SLPERIOD", "03"},        {"SLYEAR", "24"},
        {"OPVATCODE", "V0"},        {"OPSLPOST", "NO"},         {"FINPERCAL", "FIN"},      {"OPCOS", "NO"},
        {"NLCODESTR", "4-3"},       {"NLPERIOD", "03"},         {"NLYEAR", "24"},          {"NLBASECURR", "GBP"},
        {"BASECURR", "GBP"},        {"NLCURRTYPE", "01"},       {"NLROUNDACC", "9999-999"}, {"NLROUNDTOL", "0.01"},
        {"NLSEQUENCE", "0000000000"}, {"NLSEQGROUP", "0000000000"}, {"NL_INSTAL", "YES"},   {"SLNLPOST", "YES"},
        {"SLCURRTYPE", "01"},       {"SLCONTPOST", "DETAIL"},   {"SLINVPOST", "NO"},       {"SLNLCONTRL", "1100-100"},
        {"NLGROUPNO", "0000000100"}, {"SLCREDDAYS", "99999"},   {"SLLASTVPI", "000000"},   {"SLLASTVPC", "000000"},
        {"NLLASTJRN", "000000001 "}, {"NLPDETBAL", "YES"},      {"NLYDETBAL", "YES"},      {"NLADETBAL", "YES"},
    };
    for (const auto& [k, v] : keys) bench_key_set(k, v);
    // The invoice run posts the line's account by its first part.
    for (int i = 0; i < VAT_CODES; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "41%02d-100", i);
        bench_nominal_account(code);
        std::snprintf(code, sizeof code, "41%02d", i);
        bench_nominal_account(code);
    }
    for (const char* c : {"4000-100", "2200-100", "1100-100", "9999-999", "4000", "2200", "1100", "9999"}) bench_nominal_account(c);
    for (const char* p : {"03", "04"}) {
        cecaldr_row r{};
        field_pad(r.calendar, sizeof r.calendar, "FIN");
        field_pad(r.year, sizeof r.year, "2024");
        field_pad(r.period, sizeof r.period, p);
        field_pad(r.calendar2, sizeof r.calendar2, "FIN");
        field_pad(r.start_date, sizeof r.start_date, p[1] == '3' ? "20240301" : "20240401");
        write_row("ce/cecaldr.m", &r, sizeof r);
    }
    for (int i = 0; i < VAT_CODES; ++i) {
        cevat_row r{};
        std::snprintf(r.vat_code, sizeof r.vat_code, "V%d", i);
        std::snprintf(r.description, sizeof r.description, "Rate %d", i);
        r.rate = 2.5 * i;
        field_set(r.nominal_account, "2200-100");
        write_row("ce/cevat.m", &r, sizeof r);
    }
    bench_base_currency();
    cecont_row k{};
    std::snprintf(k.contra_key, sizeof k.contra_key, "%-10.10s", "R");
    field_set(k.control_account, "1100-100");
    write_row("ce/cecont.m", &k, sizeof k);
    slcust_row cust{};
    field_set(cust.customer, "C1");
    field_set(cust.name, "Road customer");
    write_row("sl/slcust.m", &cust, sizeof cust);

    bench_stock_write(lines, product_of, [](stock_row& s) {
        field_set(s.description, "Family product");
        field_set(s.unit_code, "EA");
        s.traceability[0] = 'N';
    });
    const dbi_handle h(dbi_open("st/stque.m", 1, 0, 1));
    if (!h.ok()) end("stque.m");
    dbi_beginx();
    for (int p = 0; p < lines; ++p) {
        char key[STOCK_KEY_LENGTH + 1];
        stock_key(key, "01", product_of(p));
        stque_row q{};
        std::memcpy(q.stock_key, key, 22);
        field_set(q.sequence, "000001");
        field_set(q.bin, "B" + std::to_string(p));
        q.passed[0] = 'Y';
        char expiry[40];
        std::snprintf(expiry, sizeof expiry, "%.22s999999000001", key);
        field_set(q.expiry_key, expiry);
        q.quantity = q.free_quantity = 10;
        q.unit_cost = 2.25;
        if (dbi_write(h.get(), &q, sizeof q, 0) < 0) end("stque.m");
    }
    dbi_commitx();
    bench_order_write(ORDER, 0, [](ophead_row& hd) {
        field_set(hd.customer, "C1");
        field_set(hd.statement_account, "C1");
        field_set(hd.invoice_account, "C1");
        field_set(hd.address1, "Road customer");
        field_set(hd.date_entered, "01/01/24");
        field_set(hd.date_required, "01/01/24");
        field_set(hd.status, "5");
        hd.hold[0] = ' ';
        hd.back_to_back[0] = 'N';
        hd.produce_invs[0] = 'Y';
    }, [](opdet_row&, int) {});
    // The invoice run asks for the technical pages it prints (none).
    const std::string script = std::string(std::getenv("VESTRA_ROOT")) + "/script";
    std::ofstream(script) << "F9\n";
    screen_configure(script, "/dev/null");
}

// ---------------------------------------------------------------- steps

// Entry: each line completed and saved in a transaction of its own, its
// product's stock record allocated by rule A.
void entry(int lines) {
    bench_line_context c;
    order_handles& handles = c.handles;
    ophead_row& header = c.header;
    ophead_x& header_x = c.header_x;
    order_entry_context& context = c.context;
    static line_entry_work work;
    static product_work product;
    // The order's value moves onto the customer's balance as each line's
    // pass commits, as in order entry.
    double on_balance = 0;
    handles.customer = FileOpen(CUSTOMER_FILE, 2);
    context.value_on_balance = &on_balance;
    for (int n = 1; n <= lines; ++n) {
        dbi_beginx();
        if (ophead_read(handles.header, ORDER, 1, header, header_x) != 1) end("entry: header");
        work = line_entry_work{};
        product = product_work{};
        opdet_row& line = work.line;
        if (opdet_new_line(line, work.line_x, ORDER, n, "EA") != 0) end("entry: new line");
        field_set(line.line_type, "P");
        field_set(line.warehouse, "01");
        field_set(line.product, product_of(n - 1));
        field_set(line.description, "Family product");
        field_set(line.unit, "EA");
        line.ordered_qty = line.sell_ordered_qty = 2;
        line.list_price = line.net_price = line.sell_list_price = line.sell_net_price = 10;
        line.net_value = 20;
        line.unit_cost = 2.25;
        line.unit_factor = 1;
        std::snprintf(line.vat_code, sizeof line.vat_code, "V%d", n % VAT_CODES);
        std::snprintf(line.nominal_code1, sizeof line.nominal_code1, "41%02d-100", n % VAT_CODES);
        int back = -1;
        oi_line_stock_allocate(line, product.stock, "A", "", handles.stock, -1, 0, nullptr, 0, 0, &back, nullptr, 0);
        if (back != 0) end("entry: allocation");
        std::snprintf(product.stock_key, sizeof product.stock_key, "01%-20.20s", product_of(n - 1).c_str());
        product.kind = LINE_KIND_PRODUCT;
        work.last_line = n - 1;
        if (opdet_complete_order_line(context, work, product) != STEP_FINISHED) end("entry: line");
        if (!opdet_header_totals(context)) end("entry: customer balance");
        if (ophead_rewrite(handles.header, header, header_x) != 1) end("entry: header rewrite");
        if (dbi_commitx() < 0) end("entry: commit");
    }
    if (c.line_count != lines) end("entry: line count");
}

// Allocation: each line's quantity allocated to its product's queue
// layers, a transaction a line.
void allocation(int lines) {
    const int stock = FileOpen(STOCK_FILE, 2);
    for (int n = 1; n <= lines; ++n) {
        stock_row s{};
        char key[STOCK_KEY_LENGTH + 1];
        stock_key(key, "01", product_of(n - 1));
        dbi_beginx();
        if (ARead(stock, DBI_EQUAL, key, 1, 1, &s, sizeof s) < 0) end("allocation: stock");
        char text[24], ref[16];
        std::snprintf(text, sizeof text, "%-10.10s%4d", ORDER, n);
        fifo_order_ref(ref, 'S', text);
        if (fifo_auto_allocate(ref, "op", s, stock, 2, "", "", -1, -1, nullptr) != 2) end("allocation: layer");
        dbi_unlock(stock, 0);
        if (dbi_commitx() < 0) end("allocation: commit");
    }
}

int open_table(const char* path) {
    int handle = -1;
    AOpen(path, nullptr, 0, &handle, 1, 0);
    if (handle < 0) end(path);
    return handle;
}

// Picking: the list of the order created with its batches and printed.
void picking(int lines) {
    static oppick_run r;
    r = oppick_run{};
    const app_context_scope app("op", "op_pick_list", 10);
    r.s.stock = st_settings();
    std::snprintf(r.s.qty_format, sizeof r.s.qty_format, "%%-20.%df", r.s.stock.qty_dp);
    r.h.header = open_table("op/ophead.m");
    r.h.line = open_table("op/opdet.m");
    r.h.stock = open_table("st/stock.m");
    r.h.pick = open_table("op/oppick.m");
    r.h.service = open_table("op/opserv.m");
    r.h.queue = open_table("st/stque.m");
    r.h.alloc = open_table("st/stalloc.m");
    const dbi_handle tables[] = {dbi_handle(r.h.header), dbi_handle(r.h.line),    dbi_handle(r.h.stock),
                                 dbi_handle(r.h.pick),   dbi_handle(r.h.service), dbi_handle(r.h.queue),
                                 dbi_handle(r.h.alloc)};
    r.action = 'c';
    r.mode = 'b';
    r.show_batches = 'y';
    r.print_list = 'd';
    r.print_despatch = 'n';
    r.run_number = 1;
    std::memcpy(r.list_no, "000001", 7);
    std::snprintf(r.batch[0], sizeof r.batch[0], "%s", ORDER);
    r.batch_count = 1;
    dbi_beginx();
    if (oppick_do_create(r) != 0) end("picking");
    if (dbi_commitx() < 0) end("picking: commit");
    if (r.row_count != lines) end("picking: rows");
}

// Despatch: every line of the order confirmed without screens.
void despatch(int lines) {
    opdent_line_run run;
    opdent_line_settings_load(run);
    bench_stock_run();
    setapp("op", "despatch_confirm", 10);
    run.mode = OPDENT_MODE_UNATTENDED;
    run.memo_number = 1;
    ophead_row header{};
    ophead_x header_x{};
    run.header_handle = open_table("op/ophead.m");
    run.line_handle = open_table("op/opdet.m");
    run.stock_handle = open_table("st/stock.m");
    const dbi_handle tables[] = {dbi_handle(run.header_handle), dbi_handle(run.line_handle),
                                 dbi_handle(run.stock_handle)};
    if (!ophead_read(run.header_handle, ORDER, 1, header, header_x)) end("despatch: header");
    run.header = &header;
    run.header_x = &header_x;
    if (opdent_despatch_all(run) != lines || run.lines_despatched != lines) end("despatch");
    // The order's completion as the program writes it after a full
    // despatch: the header despatched.
    dbi_beginx();
    if (!ophead_read(run.header_handle, ORDER, 1, header, header_x)) end("despatch: header");
    field_set(header.date_despatched, "01/01/24");
    header.status[0] = '7';
    if (ophead_rewrite(run.header_handle, header, header_x) != 1 || dbi_commitx() < 0) end("despatch: completion");
}

// The selection work file of an invoice run over the road's order.
std::string selection() {
    invoice_selection s{};
    field_set(s.order_from, ORDER);
    field_set(s.order_to, ORDER);
    s.sequence[0] = 'O';
    s.back_to_back[0] = 'B';
    for (int k = 0; k < 3; ++k) invsel_set_sort_key(s, k, -1);
    invsel_fill_high(s);
    const std::string path = std::string(std::getenv("VESTRA_ROOT")) + "/sel";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(&s, 1, sizeof s, f) != sizeof s) end("selection");
    std::fclose(f);
    return path;
}

// Invoicing: the invoice run over the order, its batch not posted.
void invoicing(int) {
    invoice_units_install(invp_context().units);
    const std::string path = selection();
    if (opinv_print_post("RD0001", "31/12/24", "15/01/24", path.c_str(), 0, -1, "", "") != OPINV_DONE)
        end("invoicing");
    const dbi_handle head(dbi_open("op/ophead.m", 0, 0, 0));
    ophead_row h{};
    char key[16];
    std::snprintf(key, sizeof key, "%s", ORDER);
    if (dbi_read(head.get(), DBI_EQUAL, key, 1, 0, &h, sizeof h) < 0 || h.status[0] != '8') {
        std::fprintf(stderr, "order status %c, despatched %.8s\n", h.status[0], h.date_despatched);
        end("invoicing: status");
    }
}

// Posting: the run's batch posted to the nominal ledger.
void posting(int) {
    if (sl_invoice_post_entry("RD0001", "", 0, "op", 0) != 1) end("posting");
}

void (*const STEP_RUNS[STEPS])(int) = {entry, allocation, picking, despatch, invoicing, posting};

// The road of an order of lines lines on a company of its own (on
// PostgreSQL when pg), in a process of its own; the timing of each step.
road_timing road(int lines, bool pg) {
    return bench_in_child("road", [lines, pg] {
        setenv("VESTRA_BACKEND", pg ? "pg" : "sqlite", 1);
        const std::string root = bench_company_make("road", true);
        bench_stock_run();
        company(lines);
        // The company is made and filled by programs of its own, which
        // write the log of its tables and rows back when they end: none of
        // that is the road's.
        dbi_shutdown();
        if (db_company_open("bench") < 0) end("reopen");
        bench_stock_run();
        road_timing t{};
        for (int s = 0; s < STEPS; ++s) {
            // Each step is a program of its own: it ends by closing the
            // company, which writes its log back into the database, so
            // that each step pays for its own pages and none for those
            // the earlier steps left in the log.
            const bench_clock clock;
            STEP_RUNS[s](lines);
            dbi_shutdown();
            t[s] = clock.taken();
            if (db_company_open("bench") < 0) end("reopen");
            // A program reads its stock settings after its company is
            // opened; opening one forgets those of the company before.
            bench_stock_run();
        }
        dbi_shutdown();
        std::filesystem::remove_all(root);
        return t;
    });
}

// The best time of each step over three roads.
road_timing best_of_three(int lines, bool pg) {
    road_timing best = road(lines, pg);
    for (int i = 0; i < 2; ++i) {
        const road_timing t = road(lines, pg);
        for (int s = 0; s < STEPS; ++s) {
            if (t[s].wall < best[s].wall) best[s].wall = t[s].wall;
            if (t[s].cpu < best[s].cpu) best[s].cpu = t[s].cpu;
        }
    }
    return best;
}

// lines -> best timing of each step, on SQLite and on PostgreSQL.
std::map<int, road_timing> taken, taken_pg;

void road_runs(benchmark::State& state, bool pg) {
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const road_timing t = best_of_three(lines, pg);
        double wall = 0, cpu = 0;
        for (const bench_timing& s : t) wall += s.wall, cpu += s.cpu;
        state.SetIterationTime(wall);
        state.counters["processor_s"] = cpu;
        (pg ? taken_pg : taken)[lines] = t;
    }
}

void BM_SalesRoad(benchmark::State& state) { road_runs(state, false); }
BENCHMARK(BM_SalesRoad)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SalesRoadPg(benchmark::State& state) { road_runs(state, true); }

// The table of the steps of one back end: times of both orders, the
// step's share of the road's processor time and the ratios.
void report_table(const char* backend, std::map<int, road_timing>& times) {
    if (!times.count(1000) || !times.count(2000)) return;
    const road_timing& small = times[1000];
    const road_timing& large = times[2000];
    bench_timing small_total, large_total;
    for (int s = 0; s < STEPS; ++s) {
        small_total.wall += small[s].wall, large_total.wall += large[s].wall;
        small_total.cpu += small[s].cpu, large_total.cpu += large[s].cpu;
    }
    // Processor time beside the elapsed time: on a loaded machine the
    // elapsed time mostly measures the wait for a processor and the disk.
    std::printf("%s\n%-12s %14s %14s %8s %16s %16s %10s %8s\n", backend, "step", "1000 lines s", "2000 lines s",
                "ratio", "1000 processor s", "2000 processor s", "ratio", "share");
    const auto ratio = [](double a, double b) { return a > 0 ? b / a : 0.0; };
    const auto row = [&](const char* name, const bench_timing& a, const bench_timing& b) {
        std::printf("%-12s %14.3f %14.3f %8.2f %16.3f %16.3f %10.2f %7.0f%%\n", name, a.wall, b.wall,
                    ratio(a.wall, b.wall), a.cpu, b.cpu, ratio(a.cpu, b.cpu), 100 * ratio(small_total.cpu, a.cpu));
    };
    for (int s = 0; s < STEPS; ++s) row(STEP_NAMES[s], small[s], large[s]);
    row("road", small_total, large_total);
}

void report() {
    report_table("SQLite", taken);
    report_table("PostgreSQL", taken_pg);
    std::printf("target: the road of 1000 lines within 0.5 s of processor time, each step's ratio at most 2.1\n");
}

}  // namespace

int main(int argc, char** argv) {
    const char* pg = std::getenv("VESTRA_PG");
    if (pg && *pg)
        benchmark::RegisterBenchmark("BM_SalesRoadPg", BM_SalesRoadPg)
            ->Arg(1000)
            ->Arg(2000)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    return bench_main(argc, argv, "", report);
}
