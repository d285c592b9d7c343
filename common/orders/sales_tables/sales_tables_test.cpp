#include "common/orders/sales_tables/sales_tables.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

const char* const FILES[] = {"opcomm.m", "opcos.m",  "opsahist.m", "opsasumm.m", "ophead.m", "opdet.m",  "oplist.m",
                             "opmem.m",  "opserv.m", "opspec.m",   "oppick.m",   "opdscnt.m", "oplttrm.m"};

std::string op_path(const char* file) {
    char path[512];
    buildpath(path, "OPFILESDD", file);
    return path;
}

struct run_result {
    int result = 0;
    int status = 0;  // errcode after the run
    std::string out;
};

// One run with standard output caught.
run_result create(const char* table, const char* path, int replace, int force = 0) {
    const std::string file = (temp_company()->root() / "listing").string();
    std::fflush(stdout);
    const int saved = dup(1);
    FILE* f = std::fopen(file.c_str(), "w");
    dup2(fileno(f), 1);
    run_result r;
    r.result = op_files_create(table, path, replace, 1, force);
    r.status = errcode;
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::fclose(f);
    r.out = slurp(file);
    return r;
}

std::string listing_line(const char* title, const char* name, const char* end) {
    char line[128];
    std::snprintf(line, sizeof line, "%-30.30s - %-10.10s ...%s\n", title, name, end);
    return line;
}

void drop_all() {
    for (const char* f : FILES) dbi_drop(op_path(f).c_str(), 0, 0);
}

void put_header(const char* order) {
    const int h = dbi_open(op_path("ophead.m").c_str(), 1, 0, 1);
    ASSERT_GE(h, 0);
    std::vector<char> row(1059, 0);
    std::snprintf(row.data(), 11, "%s", order);
    EXPECT_GE(dbi_write(h, row.data(), 1059, 0), 0) << dbi_errmsg();
    dbi_close(h, 0);
}

int header_count() {
    const int h = dbi_open(op_path("ophead.m").c_str(), 0, 0, 0);
    int n = 0;
    std::vector<char> row(1059);
    char key[64] = {};
    while (h >= 0 && dbi_read(h, DBI_NEXT, key, 1, 0, row.data(), 1059) >= 0) ++n;
    if (h >= 0) dbi_close(h, 0);
    return n;
}

class SalesTables : public ::testing::Test {
protected:
    void SetUp() override { drop_all(); }
};

TEST_F(SalesTables, AllTablesAreListedAndMadeOnlyWhereMissing) {
    run_result r = create(nullptr, nullptr, 0);
    EXPECT_EQ(r.result, -1);
    const char* titles[] = {"Standard Comments",    "Sales Codes",           "Sales History",
                            "Sales History Summary", "Sales Order Headers",   "Sales Order Details",
                            "Price Lists",          "Sales Order Movements", "Service File",
                            "Special Price Lists",  "Sales Order Picking Lists", "Sales Discount File",
                            "Sales Order Letter Terms"};
    std::string expected = "\nSales Order Processing files\n\n";
    for (size_t i = 0; i < 13; ++i) expected += listing_line(titles[i], FILES[i], "created");
    EXPECT_EQ(r.out, expected);
    for (const char* f : FILES) EXPECT_EQ(dbi_exists(op_path(f).c_str()), 1) << f;

    // Made with the row lengths the programs use.
    struct {
        const char* file;
        int reclen;
    } lengths[] = {{"opsahist.m", 283}, {"opspec.m", 38}, {"oppick.m", 256}, {"ophead.m", 1059}};
    for (const auto& l : lengths) {
        const int h = dbi_open(op_path(l.file).c_str(), 1, 0, 1);
        std::vector<char> row(static_cast<size_t>(l.reclen), 'k');
        EXPECT_GE(dbi_write(h, row.data(), l.reclen, 0), 0) << l.file;
        dbi_close(h, 0);
    }

    // Again, with one table holding rows and one dropped: only the dropped
    // one is made, the rest are left as they are.
    dbi_drop(op_path("ophead.m").c_str(), 0, 0);
    put_header("A1");
    dbi_drop(op_path("opdet.m").c_str(), 0, 0);
    r = create("", nullptr, 0);
    EXPECT_EQ(r.result, -1);
    EXPECT_NE(r.out.find(listing_line("Sales Order Headers", "ophead.m", "already exists")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(listing_line("Sales Order Details", "opdet.m", "created")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(listing_line("Sales Order Letter Terms", "oplttrm.m", "already exists")), std::string::npos);
    EXPECT_EQ(header_count(), 1);
}

TEST_F(SalesTables, OneTableByNameOrPath) {
    put_header("A1");
    struct row {
        const char* what;
        const char* table;
        int replace;
        int result;
        std::string out;
        int headers_after;
    } cases[] = {
        {"exists, left", "ophead.m", 0, 0, listing_line("Sales Order Headers", "ophead.m", "already exists"), 1},
        {"replaced empty", "ophead.m", -1, -1, listing_line("Sales Order Headers", "ophead.m", "created"), 0},
        {"unknown name", "opnone.m", -1, -1, "", 0},
        {"a path, not a name", "op/ophead.m", -1, -1, "", 0},
    };
    for (const auto& c : cases) {
        const run_result r = create(c.table, nullptr, c.replace);
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(header_count(), c.headers_after) << c.what;
    }
    EXPECT_EQ(dbi_exists("opnone.m"), 0);

    // Under a path of the caller's choosing, as despatch confirmation makes
    // a missing opcos.m: made there, opened afterwards.
    const std::string at = op_path("opcos.m");
    ASSERT_EQ(dbi_exists(at.c_str()), 0);
    run_result r = create("opcos.m", at.c_str(), -1, 1);
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.out, listing_line("Sales Codes", at.c_str(), "created"));
    const int h = dbi_open(at.c_str(), 0, 0, 0);
    EXPECT_GE(h, 0);
    dbi_close(h, 0);
}

TEST_F(SalesTables, ATableAnotherProcessHoldsIsNeverReplaced) {
    put_header("A1");
    put_header("A2");
    with_table_held(op_path("ophead.m").c_str(), [] {
        for (int force : {0, 1}) {
            const run_result r = create("ophead.m", nullptr, -1, force);
            EXPECT_EQ(r.result, 0) << force;
            EXPECT_EQ(r.status, FLOCKED) << force;
            EXPECT_EQ(r.out, listing_line("Sales Order Headers", "ophead.m", "File in use - abort ")) << force;
        }
        // All tables with force: the held one is passed by, the others made.
        const run_result r = create(nullptr, nullptr, -1, 1);
        EXPECT_EQ(r.result, -1);
        EXPECT_NE(r.out.find(listing_line("Sales Order Details", "opdet.m", "created")), std::string::npos) << r.out;
    });
    EXPECT_EQ(header_count(), 2);
}

}  // namespace
