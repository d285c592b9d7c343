/*
 * Checks the catalogue against its real data and a temporary company. The counts, names and
 * numbers expected here are those of the data file, so a change to that data must be matched here.
 * The tests work on one shared catalogue state, so handles opened by a test are closed before it
 * ends.
 */
#include "records/catalogue/catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/testing/temp_company.h"

namespace {

// Set up during static initialization, so the company exists before the first test runs.
TempCompanyEnvironment* const company = temp_company();

TEST(Catalogue, HoldsEveryTableOnceWhereItBelongs) {
    std::set<std::string> names;
    std::map<std::string, int> per_directory;
    int direct = 0, never_audited = 0, prefixes = 0;
    for (int i = 0; i < FILEDEF_COUNT; ++i) {
        const filedef& e = FileEntry(i, "test");
        EXPECT_EQ(e.number, i);
        names.insert(e.name);
        // Tables without a key directory are counted under two labels that stand beside the key
        // names: "@master" and "-".
        std::string dir = !e.directory ? "-" : e.dir_is_key ? e.directory : "@master";
        ++per_directory[dir];
        direct += e.direct_open;
        never_audited += e.audit == '\0';
        prefixes += e.archive_prefix != nullptr;
    }
    // prpj.m and prpjx1.m stand twice, under two directory keys.
    EXPECT_EQ(names.size(), FILEDEF_COUNT - 2u);
    EXPECT_EQ(per_directory.size(), 48u);  // 46 directory keys, the master directory, none
    const std::map<std::string, int> counts = {
        {"POFILESDD", 120}, {"STFILESDD", 114}, {"CEFILESDD", 100}, {"OPFILESDD", 98},
        {"SLFILESDD", 84},  {"PRFILESDD", 75},  {"PLFILESDD", 58},  {"NLFILESDD", 55},
        {"RBFILESDD", 54},  {"AUFILESDD", 17},  {"@master", 5},     {"-", 1},
        {"GLOBALDD", 2},    {"WSCPDD", 1},      {"CECONVDIR", 1},   {"VLFILESDD", 1},
    };
    // Sixteen of the 48 directories are checked. operator[] adds a missing one with count 0, so
    // the loop reports it and goes on; the size check has to stand before this loop for the same
    // reason.
    for (const auto& [dir, n] : counts) EXPECT_EQ(per_directory[dir], n) << dir;
    EXPECT_EQ(direct, 18);
    EXPECT_EQ(never_audited, 235);
    EXPECT_EQ(prefixes, 8);
    EXPECT_STREQ(FileName(0), "sysdir.m");
    EXPECT_STREQ(FileName(8), "stock.m");
    EXPECT_STREQ(FileName(44), "ophead.m");
    EXPECT_STREQ(FileEntry(126, "test").archive_prefix, "rbag");
    EXPECT_TRUE(FileEntry(242, "test").direct_open);
}

TEST(Catalogue, DirectoriesOfTables) {
    EXPECT_STREQ(FilePrefix(0), "");
    std::string master = _mdpath;
    // FilePrefix ends a directory with a slash, so the expected text is given one where it has
    // none.
    if (!master.empty() && master.back() != '/') master += '/';
    EXPECT_EQ(std::string(FilePrefix(25)), master);
    EXPECT_EQ(FileKeyDir(25), nullptr);
    EXPECT_STREQ(FileKeyDir(8), "STFILESDD");
    std::string st = syskey_value("STFILESDD");
    ASSERT_FALSE(st.empty());
    if (st.back() != '/') st += '/';
    EXPECT_EQ(std::string(FilePrefix(8)), st);
}

TEST(Catalogue, OpensEachSlotOnce) {
    const int a = FileOpen(0, 1);
    ASSERT_GE(a, 0) << dbi_errmsg();
    EXPECT_EQ(FileOpen(0, 1), a);
    const int b = FileOpen(0, 3);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(FileClose(0, 1), 0);
    EXPECT_EQ(FileEntry(0, "test").handles[1], -1);
    EXPECT_GE(FileOpen(0, 1), 0);
    // A close of everything by the runtime leaves every slot closed.
    dbi_close(-1, 0);
    // The close above went past the catalogue; the slots still read -1 because their opens passed
    // the slot's address to the runtime.
    for (int s = 0; s < FILE_SLOTS; ++s) EXPECT_EQ(FileEntry(0, "test").handles[s], -1);
    EXPECT_GE(FileOpen(25, 2), 0) << dbi_errmsg();
    EXPECT_EQ(FileOpenClose(-1, 0, 2, 1), 0);
    EXPECT_EQ(FileEntry(25, "test").handles[2], -1);
}

TEST(CatalogueDeathTest, BadFileNumbersEndTheProgram) {
    EXPECT_EXIT(FileOpenClose(-1, 0, 1, 1), ::testing::ExitedWithCode(1), "");
    // 1220 and slot 5 are the first values past the end; -1 is refused for an open although a
    // close takes it as every file. Each call runs in a child process, so the test run itself goes
    // on.
    EXPECT_EXIT(FileOpen(1220, 0), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(FileOpen(0, 5), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(FilePrefix(-3), ::testing::ExitedWithCode(1), "Invalid call of FilePrefix : file = -3");
}

TEST(Catalogue, AOpenRegistersByBaseName) {
    // A table opened by a path outside the catalogue is used by handle only.
    char path[256];
    buildpath(path, "WORKDD", "cecaldrm");
    ASSERT_EQ(dbi_create(path, 0, 63, -1, 1, {{0, 16}}), 0) << dbi_errmsg();
    int h = -1;
    EXPECT_GE(AOpen(path, nullptr, 1, &h, 1, 1), 0) << dbi_errmsg();
    // With reuse, an open handle is answered as it is.
    const int again = AOpen(path, nullptr, 1, &h, 1, 1);
    EXPECT_EQ(again, h);
    dbi_close(h, 0);
    // dbi_close got just the number; h changed because AOpen with reuse gave the runtime its
    // address.
    EXPECT_EQ(h, -1);
    dbi_drop(path, 0, 0);
}

TEST(Catalogue, AOpenOfATableListedTwiceDoesNotEnd) {
    // prpj.m stands as 339 (PRFILESDD) and 596 (GLOBALDD): opening either
    // by its path registers it against the entry of that directory.
    for (int file : {339, 596}) {
        char path[512];
        std::snprintf(path, sizeof path, "%s%s", FilePrefix(file), FileName(file));
        // The directory of either key may not exist yet, and the table is created in it next.
        std::filesystem::create_directories(std::filesystem::path(db_resolve_path(path)).parent_path());
        dbi_create(path, 0, 40, -1, 1, {{0, 20}});
        int h = -1;
        // AOpen ends the program when neither path matches, so a handle coming back shows that one
        // did.
        EXPECT_GE(AOpen(path, nullptr, 1, &h, 1, 0), 0) << path << " " << dbi_errmsg();
        dbi_close(h, 0);
        dbi_drop(path, 0, 0);
    }
}

}  // namespace
