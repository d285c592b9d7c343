// The work tables of the non-stock archive programs: their names from the
// root's unique counter in the work directory, a table left behind under
// the name made again empty, and the second key.
#include "stock/nonstock_archive/work_tables.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/db/dbi.h"
#include "stock/stock_maint/stock_maint_test_support.h"

namespace {

void set_counter(long value) {
    std::ofstream(vestra_root() + "/uniqueno") << value << "\n";
}

int rows_of(int handle) {
    int n = 0;
    char row[189];
    while (dbi_read(handle, DBI_NEXT, nullptr, 1, 0, row, sizeof row) >= 0) ++n;
    return n;
}

TEST(WorkTables, NamedFromTheCounterInTheWorkDirectoryWithTheSecondKey) {
    stkcr_company co;
    set_counter(41);
    char path[256];
    EXPECT_EQ(st_next_temp_file(path, sizeof path, 189, 22, 24, 22), -1);
    EXPECT_EQ(errcode, 0);
    EXPECT_STREQ(path, "work/st00042.t");
    int h = -7;
    EXPECT_EQ(st_open_table(&h, path), -1);
    ASSERT_GE(h, 0);
    // Two rows whose second keys run the other way round.
    char a[189] = {}, b[189] = {};
    std::snprintf(a, sizeof a, "%-22.22s  %-22.22s", "01A", "01Z");
    std::snprintf(b, sizeof b, "%-22.22s  %-22.22s", "01B", "01M");
    ASSERT_GE(dbi_write(h, a, sizeof a, 0), 0);
    ASSERT_GE(dbi_write(h, b, sizeof b, 0), 0);
    char row[189];
    ASSERT_GE(dbi_read(h, DBI_FIRST, nullptr, 2, 0, row, sizeof row), 0);
    EXPECT_EQ(std::string(row, 3), "01B");
    ASSERT_GE(dbi_read(h, DBI_FIRST, nullptr, 1, 0, row, sizeof row), 0);
    EXPECT_EQ(std::string(row, 3), "01A");
    dbi_close(h, 0);

    // The counter comes round to the name again: the old table goes.
    set_counter(41);
    EXPECT_EQ(st_next_temp_file(path, sizeof path, 189, 22, 0, 0), -1);
    EXPECT_STREQ(path, "work/st00042.t");
    EXPECT_EQ(st_open_table(&h, path), -1);
    ASSERT_GE(h, 0);
    EXPECT_EQ(rows_of(h), 0);
    dbi_close(h, 0);
    dbi_drop(path, 0, 1);

    // A table that cannot be opened leaves its status in the handle.
    EXPECT_EQ(st_open_table(&h, "work/nothere/st1.t"), -1);
    EXPECT_LT(h, 0);
}

TEST(WorkTables, TwoProcessesGetTablesOfTheirOwn) {
    stkcr_company co;
    const std::string out = vestra_root() + "/names";
    pid_t children[2];
    for (pid_t& child : children) {
        child = fork();
        if (child == 0) {
            char path[256];
            st_next_temp_file(path, sizeof path, 86, 22, 0, 0);
            std::ofstream(out, std::ios::app) << path << (errcode == 0 ? "" : " failed") << "\n";
            _exit(0);
        }
    }
    for (pid_t child : children) waitpid(child, nullptr, 0);
    std::ifstream in(out);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.find("failed"), std::string::npos) << first;
    EXPECT_EQ(second.find("failed"), std::string::npos) << second;
    EXPECT_EQ(first.rfind("work/st", 0), 0u) << first;
}

}  // namespace
