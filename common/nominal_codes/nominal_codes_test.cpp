/*
 * Checks how a structure text becomes segment lengths, and which nominal tables are opened for
 * given company settings. The second test writes its settings as system keys of a temporary
 * company and forks a process that holds one table exclusively. Two pipes keep both sides in step:
 * one reports that the table is held, the other tells the holder to leave.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/nominal_codes/code_structure.h"
#include "common/nominal_codes/nl_valid_context.h"
#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/testing/temp_company.h"

namespace {

TempCompanyEnvironment* const company = temp_company();

TEST(CodeStructure, SegmentLengthsOfAStructure) {
    struct {
        const char* structure;
        int lengths[NL_SEGMENTS];
        // Also the expected return value: the length of the last segment present, so "4-3-2" gives
        // 2 and a blank structure 0.
        int last;
    } cases[] = {
        {"4-3-2", {4, 3, 2, 0, 0}, 2},
        {"10-4", {10, 4, 0, 0, 0}, 4},
        {"", {0, 0, 0, 0, 0}, 0},
        {"   ", {0, 0, 0, 0, 0}, 0},
        {"1-1-1-1-1-1-1", {1, 1, 1, 1, 1}, 1},  // further segments ignored
        {"6", {6, 0, 0, 0, 0}, 6},
    };
    for (const auto& c : cases) {
        // The nines prove that the parse overwrites unused entries with 0.
        int lengths[NL_SEGMENTS] = {9, 9, 9, 9, 9};
        EXPECT_EQ(codestr_parse(c.structure, lengths), c.last) << c.structure;
        for (int i = 0; i < NL_SEGMENTS; ++i) EXPECT_EQ(lengths[i], c.lengths[i]) << c.structure << " " << i;
    }
    const int l[NL_SEGMENTS] = {4, 3, 2, 0, 0};
    const int none[NL_SEGMENTS] = {};
    // Hyphens between segments count: 4 + 3 + 2 and two hyphens make 11, and asking for five
    // segments adds nothing for the two empty ones.
    EXPECT_EQ(codeseg_length(l, 3), 11);
    EXPECT_EQ(codeseg_length(l, 1), 4);
    EXPECT_EQ(codeseg_length(l, 5), 11);
    EXPECT_EQ(codeseg_length(none, 5), 0);
}

// Rewrites the row when the key exists and writes a new one otherwise, so a test may set the same
// key repeatedly.
void put_key(const char* name, const char* value) {
    const int h = dbi_open("sysdir.m", 1, 0, 1);
    char key[13] = {};
    std::snprintf(key, sizeof key, "%s", name);
    sysdir_rec row{};
    const bool found = dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0;
    std::snprintf(row.key, sizeof row.key, "%s", name);
    std::memset(row.value, 0, sizeof row.value);
    std::snprintf(row.value, sizeof row.value, "%s", value);
    if (found) dbi_rewrt(h, &row, sizeof row, 0);
    else dbi_write(h, &row, sizeof row, 0);
    dbi_close(h, 0);
}

TEST(NominalContext, OpensTheNominalTablesOfTheCompany) {
    put_key("NLCODESTR", "4-3-2");
    put_key("NLCCSTR", "4");
    put_key("NLACSTR", "3-2");
    // Another process holds the cost centres for itself alone, so that
    // they cannot be opened; the other tables can.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    // Database state must not be shared across the fork; each process opens the company for itself
    // afterwards.
    dbi_shutdown();
    const pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        close(done[1]);
        db_company_open("t1");
        const char c = dbi_open("nl/nlcost.m", DBI_EXCLUSIVE, 0, 1) >= 0 ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        char w;
        (void)!read(done[0], &w, 1);
        // Reached once the parent closes its end of the pipe; _exit keeps the child from running
        // the parent's exit handlers.
        _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    ASSERT_EQ(held, 'y');
    db_company_open("t1");

    nl_valid_context c;
    // A nonzero fill, so the expectations below hold only for fields that nl_open_files really
    // sets.
    std::memset(&c, 0x55, sizeof c);
    EXPECT_EQ(nl_open_files(-1, &c, 0), NL_HANDLE_FAILED);
    EXPECT_STREQ(c.directory, "nl");
    EXPECT_GE(c.nlmast_handle, 0);
    EXPECT_GE(c.nlcode_handle, 0);
    EXPECT_EQ(c.nlcost_handle, NL_HANDLE_FAILED);
    EXPECT_GE(c.nlacc_handle, 0);
    EXPECT_EQ(c.code_structure[0], 4);
    EXPECT_EQ(c.code_structure[2], 2);
    EXPECT_EQ(c.cc_length, 4);
    // "3-2" is 3 + 1 + 2 characters, hyphen included.
    EXPECT_EQ(c.ac_length, 6);
    EXPECT_EQ(c.popups, 0);
    EXPECT_EQ(c.message[0], '\0');
    nl_close_files(&c);
    char key[20] = "";
    EXPECT_EQ(dbi_read(c.nlmast_handle, DBI_FIRST, key, 1, 0, nullptr, 0), DBI_ERROR);  // closed

    // Mode 1 does not look at the outcome.
    EXPECT_EQ(nl_open_files(-1, &c, 1), 0);
    EXPECT_GE(c.nlmast_handle, 0);
    EXPECT_LT(c.nlcost_handle, 0);
    nl_close_files(&c);
    close(done[1]);
    waitpid(holder, nullptr, 0);

    // Without a cost-centre structure only two tables are opened.
    put_key("NLCCSTR", "");
    EXPECT_EQ(nl_open_files(-1, &c, 0), 0);
    EXPECT_EQ(c.cc_length, 0);
    EXPECT_EQ(c.nlcost_handle, -1);
    EXPECT_EQ(c.nlacc_handle, -1);
    nl_close_files(&c);
}

}  // namespace
