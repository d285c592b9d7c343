// The sales invoice posting of a batch holding one large invoice: 100 rows
// of ten analysis lines (1,000 lines) and 200 rows (2,000 lines), each run
// posting its item, marking its rows, writing its work file, its VAT
// register entries and the turnover, and posting the file through the
// nominal posting engine, all in one transaction. The ratio of the two is
// printed after the runs (the target is at most 2.2, and 1,000 lines within
// a second); each size counts the best of three runs.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "bench/ledger_bench_support.h"
#include "bench/order_bench_support.h"
#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "common/postings/sales_invoice_posting/sales_invoice_posting.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "tables/currencies.h"
#include "tables/ledger_services.h"
#include "tables/nominal.h"

namespace {

constexpr int kCodes = 50;

std::string root;
std::map<int, bench_timing> taken;

void company() {
    if (!root.empty()) return;
    root = bench_company_make("slpost", true);
    const std::pair<const char*, const char*> keys[] = {
        {"NLCODESTR", "4-3"},     {"NLPERIOD", "05"},       {"NLYEAR", "26"},        {"NLBASECURR", "GBP"},
        {"BASECURR", "GBP"},      {"NLCURRTYPE", "01"},     {"NLROUNDACC", "9999-999"}, {"NLROUNDTOL", "0.01"},
        {"LOCALDEC", "2"},        {"NLSEQUENCE", "0000000000"}, {"NLSEQGROUP", "0000000000"},
        {"NLPDETBAL", "YES"},     {"NLYDETBAL", "YES"},     {"NLADETBAL", "YES"},    {"NLADJPRINT", "YES"},
        {"NL_INSTAL", "YES"},     {"SLNLPOST", "YES"},      {"SLPERIOD", "05"},      {"SLYEAR", "2026"},
        {"SLCURRTYPE", "01"},     {"SLCONTPOST", "DETAIL"}, {"SLINVPOST", "NO"},     {"SLNLCONTRL", "1100-100"},
        {"NLGROUPNO", "0000000100"}, {"SLCREDDAYS", "99999"}, {"SLLASTVPI", "000000"}, {"SLLASTVPC", "000000"},
        {"NLLASTJRN", "000000001 "},
    };
    for (const auto& [k, v] : keys) bench_key_set(k, v);
    for (int n = 0; n < kCodes; ++n) {
        char code[17];
        std::snprintf(code, sizeof code, "A%03d", n);
        bench_nominal_account(code);
        std::snprintf(code, sizeof code, "A%03d-100", n);
        bench_nominal_account(code);
    }
    for (const char* c : {"2200", "2200-100", "1100", "1100-100", "9999", "9999-999"}) bench_nominal_account(c);
    bench_base_currency();
    slcust_row cust{};
    field_set(cust.customer, "C0000001");
    bench_row_write("sl/slcust.m", &cust, sizeof cust);
    cecont_row k{};
    std::snprintf(k.contra_key, sizeof k.contra_key, "%-10.10s", "R");
    field_set(k.control_account, "1100-100");
    bench_row_write("ce/cecont.m", &k, sizeof k);
    dbi_shutdown();
}

// Writes the invoice of rows rows (nine goods lines and one VAT line each)
// into batch.
void invoice(const char* batch, const char* number, int rows) {
    const dbi_handle h(dbi_open("sl/slinv.m", 1, 0, 1));
    double gross = 9 * 10.0 * rows + 17.5 * rows;
    for (int r = 0; r < rows; ++r) {
        slinv_row row{};
        char key[40];
        std::snprintf(key, sizeof key, "%-6.6s%-8.8s%10.10s/%03d", batch, "C0000001", number, r + 1);
        std::memcpy(row.invoice_key, key, 28);
        field_set(row.invoice_date, "02/05/26");
        field_set(row.due_date, "01/06/26");
        field_set(row.customer_name, "Benchmark invoice");
        row.exchange_rate = 1;
        row.gross_amount = gross;
        row.base_amount = gross;
        field_set(row.posted, "N");
        for (int i = 0; i < SL_INVOICE_SLOTS; ++i) {
            const bool vat = i == SL_INVOICE_SLOTS - 1;
            char code[17];
            if (vat) std::snprintf(code, sizeof code, "2200-100");
            else std::snprintf(code, sizeof code, "A%03d-100", (r * 9 + i) % kCodes);
            std::snprintf(row.nominal_code + i * 18, 18, "%s", code);
            row.dist_type[i * 2] = vat ? 'V' : 'G';
            std::snprintf(row.vat_code + i * 4, 4, "S");
            slinv_slot_put_amount(row, i, vat ? 17.5 : 10.0);
            slinv_slot_put_base(row, i, vat ? 17.5 : 10.0);
        }
        if (dbi_write(h.get(), &row, sizeof row, 0) < 0) std::exit(1);
    }
}

// Posts a batch with one invoice of lines lines in a process of its own
// (switches and keys are read once per process).
bench_timing post_lines(int lines) {
    company();
    static int runs = 0;
    ++runs;
    return bench_in_child("posting", [&] {
        if (db_company_open("bench") < 0) _exit(1);
        // A small batch first, so that the tables are made and opened.
        char warm[8], batch[8], number[12];
        std::snprintf(warm, sizeof warm, "W%05d", runs);
        std::snprintf(batch, sizeof batch, "B%05d", runs);
        std::snprintf(number, sizeof number, "%09d", runs);
        invoice(warm, number, 1);
        if (sl_invoice_post_entry(warm, "", 0, "op", 0) != 1) _exit(2);
        std::snprintf(number, sizeof number, "%09d", 1000 + runs);
        invoice(batch, number, lines / SL_INVOICE_SLOTS);
        const bench_clock clock;
        if (sl_invoice_post_entry(batch, "", 0, "op", 0) != 1) _exit(3);
        return clock.taken();
    });
}

bench_timing best_of_three(int lines) { return bench_best_of_three(post_lines, lines); }

void BM_PostInvoice(benchmark::State& state) { bench_order_runs(state, taken, best_of_three); }
BENCHMARK(BM_PostInvoice)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_lines_main(argc, argv, root, taken); }
