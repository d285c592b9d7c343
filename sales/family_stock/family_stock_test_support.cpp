/*
 * Writes stock rows and size entries for a test company and runs the enquiry program against it.
 * Rows have to be in place before a run, since the program is a separate process that sees just
 * what is on file. A run leaves its script, transcript and error text in the company's directory
 * under fixed names.
 */
#include "sales/family_stock/family_stock_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "tables/stock.h"

void family_company::stock(const char* warehouse, const char* product, double physical, double allocated,
                           const char* description, const char* alpha) {
    char path[256];
    buildpath(path, "STFILESDD", "stock.m");
    const dbi_handle h(dbi_open(path, 1, 0, 1));
    // A failed open ends this method at once, so nothing is written through a bad handle, but the
    // calling test goes on.
    ASSERT_GE(h.get(), 0) << dbi_errmsg();
    stock_row row{};
    field_pad(row.warehouse, sizeof row.warehouse, warehouse);
    field_set(row.product, product);
    field_set(row.description, description);
    field_set(row.alpha_code, alpha);
    row.units = physical;
    row.allocated_qty = allocated;
    EXPECT_EQ(dbi_write(h.get(), &row, sizeof row, 0), 0) << warehouse << product;
}

void family_company::sizes(int n) {
    for (int i = 1; i <= n; ++i) {
        char code[12], seq[12], desc[16];
        // For i = 7 this adds code 007 with sequence 0007 and description S7.
        std::snprintf(code, sizeof code, "%03d", i);
        std::snprintf(seq, sizeof seq, "%04d", i);
        std::snprintf(desc, sizeof desc, "S%d", i);
        add('S', code, seq, desc);
    }
}

sizcol_run family_company::enquire(const std::string& parameter, const std::string& script) const {
    const auto script_path = dir() / "fm_script.txt";
    const auto transcript = dir() / "fm_transcript.txt";
    const auto err = dir() / "fm_stderr.txt";
    // An old transcript would otherwise be read as the output of a run that wrote none.
    std::filesystem::remove(transcript);
    // The temporary stream closes at the end of this statement, so the script is complete before
    // the program starts.
    std::ofstream(script_path) << script;
    std::vector<std::string> env = environment();
    env.push_back("VESTRA_SCRIPT=" + script_path.string());
    env.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    sizcol_run r;
    r.status = run_program({sizcol_bundle_path(), "vstr_opfmenq", parameter}, env, err);
    r.transcript = read_file(transcript);
    r.err = read_file(err);
    return r;
}

std::vector<std::string> family_company::work_tables(long n) const {
    std::vector<std::string> out;
    for (const char* f : {"HA%lds.t", "HB%ldc.t", "op%ldsz.t", "op%ldsc.t"}) {
        char name[32], path[256];
        std::snprintf(name, sizeof name, f, n);
        buildpath(path, "WORKDD", name);
        out.push_back(path);
    }
    return out;
}

int count_of(const std::string& s, const std::string& text) {
    int n = 0;
    // The search moves on by one character, so overlapping matches count: "aa" occurs twice in
    // "aaa".
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
}
