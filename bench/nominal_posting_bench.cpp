// A posting file through the nominal posting engine, in a run without
// pop-ups: a file of 1,000 lines over 500 posting codes and two periods,
// and one of 2,000 lines, each posted as one batch. Once in the direct mode
// (balance rows rewritten row by row) and once with the deferred lists of
// project DA0651 (the movements summed per code and applied at the end).
// The ratio of the two files is printed after the runs (the target is at
// most 2.2, and 1,000 lines within a second).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/order_bench_support.h"
#include "common/ledgers/nominal_posting/nominal_posting.h"
#include "common/ledgers/posting_file/posting_file.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "tables/currencies.h"
#include "tables/nominal.h"

namespace {

constexpr int kCodes = 500;

std::string root;
std::map<std::string, std::map<int, bench_timing>> taken;  // mode -> lines -> timing

void company() {
    if (!root.empty()) return;
    root = bench_company_make("nlpost", true);
    const std::pair<const char*, const char*> keys[] = {
        {"NLCODESTR", "4-3"},   {"NLPERIOD", "05"},   {"NLYEAR", "24"},        {"NLBASECURR", "GBP"},
        {"BASECURR", "GBP"},    {"NLCURRTYPE", "01"}, {"NLROUNDACC", "9999-999"}, {"NLROUNDTOL", "0.01"},
        {"LOCALDEC", "2"},      {"NLSEQUENCE", "0000000000"}, {"NLSEQGROUP", "0000000000"},
        {"NLPDETBAL", "YES"},   {"NLYDETBAL", "YES"}, {"NLADETBAL", "YES"},    {"NLADJPRINT", "YES"},
    };
    for (const auto& [k, v] : keys) bench_key_set(k, v);
    for (int n = 0; n < kCodes; ++n) {
        for (const char* form : {"A%03d", "A%03d-100"}) {
            nlmast_row r{};
            char code[17];
            std::snprintf(code, sizeof code, form, n);
            field_set(r.nominal_code, code);
            field_set(r.description, code);
            r.direct_posting = 'Y';
            r.status = ' ';
            bench_row_write("nl/nlmast.m", &r, sizeof r);
        }
    }
    cencur_row c{};
    std::memset(&c, ' ', 11);
    std::memcpy(c.currency_b, "GBP", 3);
    c.terminator = '\0';
    c.decimals = 2;
    bench_row_write("ce/cencur.m", &c, sizeof c);
    std::memset(&c, ' ', 11);
    std::memcpy(c.currency_b, "   ", 3);
    std::memcpy(c.currency_type, "01", 2);
    c.terminator = '\0';
    bench_row_write("ce/cencur.m", &c, sizeof c);
    dbi_shutdown();
}

// The posting file of lines lines: pairs of a debit and a credit over the
// codes, half of them in period 04 and half in period 05.
std::string posting_file(int lines) {
    char path[512];
    char name[32];
    std::snprintf(name, sizeof name, "nlbench%d.t", lines);
    buildpath(path, "WORKDD", name);
    nl_posting_writer w;
    if (nlpf_create(&w, path) != 0) std::exit(1);
    nl_posting_header h{};
    field_set(h.batch_date, "02/05/24");
    field_set(h.description, "Benchmark batch");
    field_set(h.consolidate, "N");
    field_set(h.year_indicator, " ");
    field_set(h.journal_on_failure, "N");
    field_set(h.future_periods, "N");
    field_set(h.batch_reference, "BENCH00001");
    nlpf_put_header(&w, h);
    for (int i = 0; i < lines; ++i) {
        nl_posting_line l{};
        char code[17];
        std::snprintf(code, sizeof code, "A%03d-100", (i / 2 * 7 + i % 2) % kCodes);
        field_set(l.nlcode, code);
        char reference[11];
        std::snprintf(reference, sizeof reference, "R%09d", (i / 2) % 100000000);
        field_set(l.journal_no, reference);
        field_set(l.journal_date, "01/05/24");
        field_set(l.journal_desc, "Benchmark line");
        l.journal_value = (i % 2 ? -1 : 1) * (10.0 + (i / 2) % 89);
        l.journal_tran = l.journal_value;
        field_set(l.origin, "SJ");
        field_set(l.period_to, (i / 2) % 2 ? "04" : "05");
        field_set(l.period_from, "05");
        field_set(l.transaction_date, "01/05/24");
        l.rate = 1;
        field_set(l.rate_indicator, "O");
        field_set(l.rate_operator, "*");
        l.form = NLPF_SHORT;
        if (nlpf_put_posting(&w, l, nullptr, nullptr) != 0) std::exit(1);
    }
    if (nlpf_finish(&w) != 0) std::exit(1);
    return path;
}

// Posts the file of lines lines in a process of its own (the installed
// projects are read once per process), with the projects of the mode.
bench_timing post_in_mode(int lines, const char* projects) {
    company();
    std::ofstream(std::filesystem::path(root) / "bench" / "projects") << projects;
    return bench_in_child("posting", [&] {
        if (db_company_open("bench") < 0) _exit(1);
        // A small batch first, so that the tables are made and opened.
        if (nl_post_file(posting_file(20).c_str(), "") != 0) _exit(2);
        const std::string path = posting_file(lines);
        const bench_clock clock;
        if (nl_post_file(path.c_str(), "") != 0) _exit(3);
        return clock.taken();
    });
}

void run(benchmark::State& state, const char* mode, const char* projects) {
    bench_order_runs(state, taken[mode], [projects](int lines) { return post_in_mode(lines, projects); });
}

void BM_PostFile_direct(benchmark::State& state) { run(state, "direct", ""); }
void BM_PostFile_lists(benchmark::State& state) { run(state, "lists", "DA0651\n"); }
BENCHMARK(BM_PostFile_direct)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostFile_lists)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_main(argc, argv, root, [] {
        for (auto& [mode, runs] : taken) {
            if (!runs.count(1000) || !runs.count(2000)) continue;
            char prefix[128];
            std::snprintf(prefix, sizeof prefix, "%s: 1000 lines %.3f s, ", mode.c_str(), runs[1000].wall);
            bench_ratio_print(runs, prefix);
        }
    });
}
