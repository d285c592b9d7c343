// The sales cash posting run on a batch of 1,000 cash receipts, each from
// a customer of its own and allocated in full to that customer's open
// invoice, and on one of 2,000 against 2,000 customers' invoices: each run
// writes the cash items, closes the invoices and erases their index rows,
// sums the nominal lines, posts the work file through the nominal posting
// engine and marks the records, all in one transaction, under the scripted
// screen. The ratio of the two is printed after the runs (the target is at
// most 2.2, and 1,000 records within a second); each size counts the best
// of three runs.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/ledger_bench_support.h"
#include "bench/order_bench_support.h"
#include "common/postings/sales_cash_posting/sales_cash_posting.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen_state.h"
#include "records/catalogue/catalogue.h"
#include "records/tables/sales_cash_io.h"
#include "tables/currencies.h"
#include "tables/ledger_services.h"
#include "tables/nominal.h"
#include "tables/sales_journal.h"
#include "tables/sales_ledger.h"

namespace {

std::string root;
std::map<int, bench_timing> taken;

void company() {
    if (!root.empty()) return;
    root = bench_company_make("slcash", true);
    const std::pair<const char*, const char*> keys[] = {
        {"NLCODESTR", "4-3"},     {"NLPERIOD", "05"},       {"NLYEAR", "26"},        {"NLBASECURR", "GBP"},
        {"BASECURR", "GBP"},      {"NLCURRTYPE", "01"},     {"NLROUNDACC", "9999-999"}, {"NLROUNDTOL", "0.01"},
        {"LOCALDEC", "2"},        {"NLSEQUENCE", "0000000000"}, {"NLSEQGROUP", "0000000000"},
        {"NLPDETBAL", "YES"},     {"NLYDETBAL", "YES"},     {"NLADETBAL", "YES"},    {"NLADJPRINT", "YES"},
        {"NL_INSTAL", "YES"},     {"SLNLPOST", "YES"},      {"SLPERIOD", "05"},      {"SLYEAR", "2026"},
        {"SLCURRTYPE", "01"},     {"SLCONTPOST", "BATCH"},  {"SLCSHPOST", "NO"},     {"SLNLBANK01", "1200-100"},
        {"NLGROUPNO", "0000000100"}, {"NLLASTJRN", "000000001 "}, {"SLCBPOST", "NO"},   {"SLCONTMETH", "0"},
    };
    for (const auto& [k, v] : keys) bench_key_set(k, v);
    for (const char* c : {"1100", "1100-100", "1200", "1200-100", "9999", "9999-999"}) bench_nominal_account(c);
    bench_base_currency();
    for (int n = 0; n < 2000; ++n) {
        slcust_row cust{};
        char code[16];
        std::snprintf(code, sizeof code, "C%07d", n);
        field_set(cust.customer, code);
        bench_row_write("sl/slcust.m", &cust, sizeof cust);
    }
    cecont_row k{};
    std::snprintf(k.contra_key, sizeof k.contra_key, "%-10.10s", "R");
    field_set(k.control_account, "1100-100");
    field_set(k.journal_account, "1200-100");
    field_set(k.exchange_difference, "9999-999");
    field_set(k.allowed_discount, "9999-999");
    field_set(k.other_discount, "9999-999");
    field_set(k.intercompany, "9999-999");
    bench_row_write("ce/cecont.m", &k, sizeof k);
    dbi_shutdown();
}

// Writes the batch of lines cash records, record n from customer n
// paying 10.00 of its open invoice (written with its index row).
void batch(const char* name, int run, int lines) {
    const dbi_handle items(dbi_open("sl/slitem.m", 1, 0, 1));
    const dbi_handle index(dbi_open("sl/slinvx.m", 1, 0, 1));
    const int cash = FileOpen(SLCASH_FILE, 1);
    if (!items.ok() || !index.ok() || cash < 0) std::exit(1);
    std::vector<char> row(SLCASH_NATIVE_LENGTH);
    for (int n = 0; n < lines; ++n) {
        char customer[16], item_ref[24], cash_ref[24];
        std::snprintf(customer, sizeof customer, "C%07d", n);
        std::snprintf(item_ref, sizeof item_ref, "I%02d%06d", run % 100, n % 1000000);
        std::snprintf(cash_ref, sizeof cash_ref, "R%02d%06d", run % 100, n % 1000000);
        slitem_row item{};
        field_pad(item.account, sizeof item.account, customer);
        field_pad(item.reference, sizeof item.reference, item_ref);
        field_set(item.item_type, "INV");
        item.base_amount = item.currency_amount = item.outstanding = item.outstanding_currency = 10.0;
        field_set(item.status, "O");
        field_set(item.control_account, "1100-100");
        if (dbi_write(items.get(), &item, sizeof item, 0) < 0) std::exit(1);
        slinvx_row x{};
        field_pad(x.account, sizeof x.account, customer);
        field_pad(x.reference, 10, item_ref);
        if (dbi_write(index.get(), &x, sizeof x, 0) < 0) std::exit(1);
        std::fill(row.begin(), row.end(), '\0');
        std::snprintf(row.data(), 31, "%-6.6s%-8.8s%-10.10s/001", name, customer, cash_ref);
        std::snprintf(row.data() + 30, 9, "%s", "14/05/26");
        std::snprintf(row.data() + 40, 4, "%s", "01");
        field_put_double(row.data() + 106, 10.0);
        field_put_double(row.data() + 154, 1.0);
        std::snprintf(row.data() + 162 + 12, 11, "%s", item_ref);
        field_put_double(row.data() + 534 + 8, 10.0);
        std::snprintf(row.data() + 844, 2, "N");
        std::snprintf(row.data() + 1471, 9, "%s", "14/05/26");
        std::snprintf(row.data() + 1480, 3, "%s", "05");
        std::snprintf(row.data() + 1483, 5, "%s", "2026");
        slcash_write(cash, row.data(), nullptr, 0);
        if (errcode < 0) std::exit(1);
    }
    FileCloseAll();
}

// Posts the batch under the scripted screen (F9 and the pop-ups).
int post(const char* name, int run) {
    const std::string script = root + "/script-" + std::to_string(run) + name;
    { std::ofstream(script) << "F9\nENTER\nENTER\nENTER\n"; }
    screen_configure(script, root + "/transcript-" + std::to_string(run) + name);
    return slc_post_batch(name, "", -1);
}

// Posts a batch of lines cash records in a process of its own (switches and
// keys are read once per process).
bench_timing post_lines(int lines) {
    company();
    static int runs = 0;
    ++runs;
    return bench_in_child("posting", [&] {
        if (db_company_open("bench") < 0) _exit(1);
        // A small batch first, so that the tables are made and opened.
        char warm[8], name[8];
        std::snprintf(warm, sizeof warm, "W%05d", runs);
        std::snprintf(name, sizeof name, "B%05d", runs);
        batch(warm, runs + 50, 1);
        if (post(warm, runs) != SLC_POSTED) _exit(2);
        batch(name, runs, lines);
        const bench_clock clock;
        if (post(name, runs) != SLC_POSTED) _exit(3);
        const bench_timing t = clock.taken();
        // The last record of the batch has its item: every one was posted.
        char key[40];
        std::snprintf(key, sizeof key, "C%07dR%02d%06d", lines - 1, runs % 100, lines - 1);
        const dbi_handle items(dbi_open("sl/slitem.m", 0, 0, 0));
        if (dbi_read(items.get(), DBI_EQUAL, key, 1, 0, nullptr, 0) < 0) _exit(4);
        return t;
    });
}

bench_timing best_of_three(int lines) { return bench_best_of_three(post_lines, lines); }

void BM_PostCash(benchmark::State& state) { bench_order_runs(state, taken, best_of_three); }
BENCHMARK(BM_PostCash)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_lines_main(argc, argv, root, taken); }
