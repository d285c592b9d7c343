// The resource postings run on files of 1,000 and 2,000 lines: ten
// resources, projects three deep (each line adds to twenty-four summary
// rows), twenty expense codes, all in one transaction. The ratio of the two is printed after the runs
// (the target is at most 2.2, and 1,000 lines within a second); each size
// counts the best of three runs.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "bench/order_bench_support.h"
#include "common/projects/resource_postings/resource_postings.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "tables/project_bom.h"
#include "tables/project_ledger.h"
#include "tables/projects.h"
#include "tables/resource.h"
#include "tables/resource_ledger.h"

namespace {

constexpr int kCodes = 20;
constexpr int kLeaves = 10;
constexpr int kResources = 10;

std::string root;
std::map<int, bench_timing> taken;

void project(const std::string& code, const std::string& parent) {
    prpj_row r{};
    field_set(r.prpjkey_string, code);
    char key2[48];
    std::snprintf(key2, sizeof key2, "%-20.20s%-20.20s", parent.c_str(), code.c_str());
    field_set(r.prpjkey2_string, key2);
    bench_row_write("pr/prpj.m", &r, sizeof r);
}

void company() {
    if (!root.empty()) return;
    root = bench_company_make("rlpost", true);
    for (const auto& [k, v] : {std::pair{"RLSEQNUM", "0000000000"}, std::pair{"PRPERIOD", "2605"},
                               std::pair{"RLTRANPOST", "NO"}, std::pair{"RLGLRECON", "YES"}})
        bench_key_set(k, v);
    // One top project, two below it, ten leaves below those.
    project("TOP", "");
    project("MID0", "TOP");
    project("MID1", "TOP");
    for (int n = 0; n < kLeaves; ++n) project("LEAF" + std::to_string(n), "MID" + std::to_string(n % 2));
    for (int n = 0; n < kCodes; ++n) {
        prer_row e{};
        std::snprintf(e.code, sizeof e.code, "E%02d", n);
        std::snprintf(e.code2, sizeof e.code2, "G%d", n % 4);
        field_set(e.code_type, "E");
        bench_row_write("pr/prer.m", &e, sizeof e);
    }
    for (int n = 0; n < 4; ++n) {
        preg_row g{};
        std::snprintf(g.key_string, sizeof g.key_string, "G%d", n);
        bench_row_write("pr/preg.m", &g, sizeof g);
    }
    for (int n = 0; n < kResources; ++n) {
        rlrs_row r{};
        std::snprintf(r.code, sizeof r.code, "RES%d", n);
        std::snprintf(r.description, sizeof r.description, "Resource %d", n);
        bench_row_write("rl/rlrs.m", &r, sizeof r);
    }
    for (int n = 0; n < 2; ++n) {
        rlrt_row t{};
        std::snprintf(t.code, sizeof t.code, "TYPE%d", n);
        std::snprintf(t.group_code, sizeof t.group_code, "RG%d", n);
        bench_row_write("rl/rlrt.m", &t, sizeof t);
        rlrg_row g{};
        std::snprintf(g.code, sizeof g.code, "RG%d", n);
        bench_row_write("rl/rlrg.m", &g, sizeof g);
    }
    rlun_row u{};
    field_set(u.unit, "HRS");
    u.decimals = 2;
    bench_row_write("rl/rlun.m", &u, sizeof u);
    dbi_shutdown();
}

// Writes a posting file of lines lines to path.
void posting_file(const std::string& path, int lines) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) std::exit(1);
    for (int n = 0; n < lines; ++n) {
        rl_posting_line l{};
        field_set(l.project, "LEAF" + std::to_string(n % kLeaves));
        char code[24];
        std::snprintf(code, sizeof code, "E%02d-%d", n % kCodes, n % 3);
        field_set(l.expense, code);
        field_set(l.period_code, "2605");
        field_set(l.period, "2605");
        field_set(l.resource_type, "TYPE" + std::to_string(n % 2));
        field_set(l.resource, "RES" + std::to_string(n % kResources));
        field_set(l.unit, "HRS");
        field_set(l.nominal1, "4000-100");
        field_set(l.reference1, "R" + std::to_string(n));
        field_set(l.group_key, "BENCH");
        l.quantity = 1.5;
        l.value = 1.25 + n % 7;
        if (rl_write_line(f, l) < 0) std::exit(1);
    }
    std::fclose(f);
}

// Posts a file of lines lines in a process of its own (switches and keys
// are read once per process).
bench_timing post_lines(int lines) {
    company();
    static int runs = 0;
    ++runs;
    return bench_in_child("posting", [&] {
        if (db_company_open("bench") < 0) _exit(1);
        // A small file first, so that the tables are made and opened.
        const std::string warm = root + "/warm" + std::to_string(runs) + ".t";
        const std::string path = root + "/rls" + std::to_string(runs) + ".t";
        posting_file(warm, 1);
        if (rl_post_resource(warm.c_str()) != -1) _exit(2);
        posting_file(path, lines);
        const bench_clock clock;
        if (rl_post_resource(path.c_str()) != -1) _exit(3);
        return clock.taken();
    });
}

bench_timing best_of_three(int lines) { return bench_best_of_three(post_lines, lines); }

void BM_PostResourceFile(benchmark::State& state) { bench_order_runs(state, taken, best_of_three); }
BENCHMARK(BM_PostResourceFile)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_lines_main(argc, argv, root, taken); }
