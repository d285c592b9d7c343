// The archive sets of orders on the test company (both back ends): the
// settings of a module, the choice of a set under the script driver, the
// tables a set must have and the paths of its tables.
#include "common/orders/archive_sets/archive_sets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/process.h"
#include "platform/db/dbi.h"
#include "records/testing/backend_company.h"

namespace {

using common_test::child_result;
using common_test::in_child;
using common_test::in_process;
using common_test::set_key;

#define EXPECT_SHOWS(r, text) EXPECT_NE((r).transcript.find(text), std::string::npos) << (r).transcript
#define EXPECT_LACKS(r, text) EXPECT_EQ((r).transcript.find(text), std::string::npos) << (r).transcript

TempCompanyEnvironment* const archive_company = temp_company();

class ArchiveSets : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped()) return;
        // A system key holds at most 32 characters: the sets lie in a
        // folder of the company, named from it.
        dir_ = "arc/";
        std::filesystem::create_directories(temp_company()->root() / company() / "arc");
        for (const char* m : {"OP", "PO"}) {
            for (const char* word : {"ARCHIVE", "ARCHDD", "ARCHSET"}) set_key((std::string(m) + word).c_str(), nullptr);
        }
        set_key("PR_INSTAL", "NO");
        common_test::set_projects({}, company());
    }
    // Makes the set's table of code (an empty table of rows of 20 bytes),
    // in place of one an earlier case made on the same company.
    void make_table(const char* set, const char* code) {
        const std::string path = archive_table_name(dir_.c_str(), set, code);
        if (dbi_exists(path.c_str()) == 1) {
            ASSERT_EQ(dbi_drop(path.c_str(), 0, 0), 0) << path << ": " << dbi_errmsg();
        }
        ASSERT_GE(dbi_create(path.c_str(), 0, 20, -1, 1, {{0, 10}}), 0) << path << ": " << dbi_errmsg();
    }
    void make_tables(const char* set, const char* codes) {
        for (const char* c = codes; *c; ++c) {
            const char code[2] = {*c, 0};
            make_table(set, code);
        }
    }
    // The set chooser in mode 1 under the script, which must end on set S1
    // in the sets' folder.
    child_result choose_s1(const std::string& script) {
        const std::string dir = dir_;
        return in_process(
            [dir] {
                char d[160] = {}, s[16] = "*";
                EXPECT_TRUE(archive_set_choose("op", d, sizeof d, s, sizeof s, 1));
                EXPECT_EQ(std::string(d), dir);
                EXPECT_STREQ(s, "S1");
            },
            script, company());
    }
    std::string dir_;
};
BACKEND_TESTS(ArchiveSets);

TEST(ArchiveTableName, JoinsDirectorySetAndCodeAsTheyStand) {
    struct name_case {
        const char* dir;
        const char* set;
        const char* code;
        const char* path;
    };
    const name_case cases[] = {
        {"/arc/", "Y2001", "o", "/arc/Y2001ao"},
        {"", "S1", "2", "S1a2"},
        {"/arc", "S1", "14", "/arcS1a14"},
    };
    for (const name_case& c : cases) EXPECT_EQ(archive_table_name(c.dir, c.set, c.code), c.path) << c.path;
    // Each answer is the caller's own: a second call changes no earlier one.
    const std::string first = archive_table_name("/a/", "X", "o");
    const std::string second = archive_table_name("/b/", "Y", "l");
    EXPECT_EQ(first, "/a/Xao");
    EXPECT_EQ(second, "/b/Yal");
}

TEST(ArchiveSetName, IsAPlainFileName) {
    for (const char* good : {"Y2001", "S1", "a-b_c", "12345678"}) EXPECT_TRUE(archive_name_valid(good)) << good;
    for (const char* bad : {"", "../x", "a/b", "a b", "a.b.c"}) EXPECT_FALSE(archive_name_valid(bad)) << bad;
}

TEST_P(ArchiveSets, LabelsFollowProjectAccounting) {
    const child_result r = in_process(
        [] {
            EXPECT_STREQ(archive_table_label("2"), "purchase_order_head");
            EXPECT_STREQ(archive_table_label("l"), "sop_order_detail");
            EXPECT_EQ(archive_table_label("q"), nullptr);
            EXPECT_EQ(archive_table_label("zz"), nullptr);
        },
        "", company(), false);
    EXPECT_EQ(r.status, 0);
    set_key("PR_INSTAL", "YES");
    const child_result pr = in_process([] { EXPECT_STREQ(archive_table_label("q"), "po_coding_project"); }, "", company(),
                                     false);
    EXPECT_EQ(pr.status, 0);
}

TEST_P(ArchiveSets, SettingsOfAModule) {
    // No "ARCHIVE" key: the module does not archive.
    const std::string dir = dir_;
    EXPECT_EQ(in_process(
                  [] {
                      char d[64] = "x", s[16] = "y";
                      EXPECT_FALSE(archive_set_dir("op", d, sizeof d, s, sizeof s));
                      EXPECT_STREQ(d, "");
                      EXPECT_STREQ(s, "");
                  },
                  "", company(), false)
                  .status,
              0);
    set_key("OPARCHIVE", "YES");
    set_key("OPARCHDD", dir.c_str());
    set_key("OPARCHSET", "Y2001");
    EXPECT_EQ(in_process(
                  [dir] {
                      char d[160] = {}, s[16] = {};
                      EXPECT_TRUE(archive_set_dir("op", d, sizeof d, s, sizeof s));
                      EXPECT_EQ(std::string(d), dir);
                      EXPECT_STREQ(s, "Y2001");
                  },
                  "", company(), false)
                  .status,
              0);
    set_key("OPARCHIVE", "NO");
    EXPECT_EQ(in_process(
                  [] {
                      char d[160] = {}, s[16] = {};
                      EXPECT_FALSE(archive_set_dir("OP", d, sizeof d, s, sizeof s));
                      EXPECT_STREQ(s, "Y2001");
                  },
                  "", company(), false)
                  .status,
              0);
}

// The texts of a fatal end reach the run log.
std::string& fatal_file() {
    static std::string path;
    return path;
}
void log_to_file(std::string_view line) { std::ofstream(fatal_file(), std::ios::app) << line << "\n"; }

TEST_P(ArchiveSets, ABadSetInTheSettingsIsAFatalEnd) {
    struct bad_case {
        const char* set;
        const char* text;
    };
    const bad_case cases[] = {
        {"Y20011234", "The archive set named by system key POARCHSET is longer than 8 characters"},
        {"a/b", "The archive set named by system key POARCHSET is not a valid file name"},
    };
    set_key("POARCHIVE", "YES");
    set_key("POARCHDD", dir_.c_str());
    for (const bad_case& c : cases) {
        set_key("POARCHSET", c.set);
        fatal_file() = (temp_company()->root() / "fatal.txt").string();
        std::filesystem::remove(fatal_file());
        const child_result r = in_child(
            [] {
                set_runlog_sink(log_to_file);
                char d[160] = {}, s[16] = {};
                archive_set_dir("po", d, sizeof d, s, sizeof s);
            },
            "", company(), false);
        EXPECT_NE(r.status, 0) << c.set;
        EXPECT_NE(common_test::slurp(fatal_file()).find(c.text), std::string::npos)
            << c.set << ": " << common_test::slurp(fatal_file());
    }
}

TEST_P(ArchiveSets, ASetGivenIsTakenWithoutTheForm) {
    const child_result r = in_process(
        [] {
            char d[160] = "/arc/", s[16] = "Y2001";
            EXPECT_TRUE(archive_set_choose("op", d, sizeof d, s, sizeof s, 1));
            EXPECT_STREQ(s, "Y2001");
        },
        "", company());
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_LACKS(r, "FORM archive_set");
}

TEST_P(ArchiveSets, TheFormChecksTheSetTyped) {
    make_tables("S1", "ol");
    make_table("S2", "o");
    const std::string dir = dir_;
    // The directory without its slash, "*", a bad name, a set with a
    // missing table, then a set that is there.
    std::string plain = dir;
    plain.pop_back();
    const std::string script = "=" + plain + "\nTAB\n=*\nF9\nENTER\n=a/b\nF9\nENTER\n=S2\nF9\nENTER\n=S1\nF9\n";
    const child_result r = choose_s1(script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_SHOWS(r, "FORM archive_set (op/archive)");
    EXPECT_SHOWS(r, "POPUP set_name_invalid");
    EXPECT_SHOWS(r, "POPUP file_name_invalid (\"a/b\")");
    EXPECT_SHOWS(r, "POPUP set_not_found (\"S2\")");

    // F1 gives up; mode -1 shows the form also for a set given.
    const child_result gave_up = in_process(
        [] {
            char d[160] = {}, s[16] = "S1";
            EXPECT_FALSE(archive_set_choose("op", d, sizeof d, s, sizeof s, -1));
        },
        "F1\n", company());
    EXPECT_EQ(gave_up.status, 0) << gave_up.transcript;
    EXPECT_SHOWS(gave_up, "set_name = \"S1\"");
}

// The sets lie in the company's folders or the folder of the module's
// archive key: a typed folder elsewhere, or one with "..", is refused and
// nothing is made there.
TEST_P(ArchiveSets, ATypedFolderOutsideTheCompanyIsRefused) {
    make_tables("S1", "ol");
    const std::filesystem::path root = temp_company()->root();
    std::filesystem::create_directories(root / "elsewhere");
    std::filesystem::create_directories(root / "shared");
    set_key("OPARCHDD", "../shared/");
    // The field holds 30 characters: absolute folders that fit in it.
    const std::string refused[] = {"/tmp", "../elsewhere", "../", "arc/../../elsewhere", "/"};
    std::string script;
    for (const std::string& d : refused) script += "=" + d + "\nTAB\n=S1\nF9\nENTER\n";
    // The key's own folder is the administrator's choice: there the set is
    // looked for (and is not there); then the company's own folder.
    script += "=../shared\nTAB\n=S1\nF9\nENTER\nBTAB\n=arc\nTAB\n=S1\nF9\n";
    const child_result r = choose_s1(script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    for (const std::string& d : refused) {
        const std::string shown = d.back() == '/' ? d : d + "/";
        EXPECT_SHOWS(r, "POPUP path_outside (\"" + shown + "\")");
    }
    EXPECT_LACKS(r, "POPUP path_outside (\"../shared/\")");
    EXPECT_SHOWS(r, "POPUP set_not_found (\"S1\")");
    EXPECT_LACKS(r, "UNUSED");
    for (const char* f : {"elsewhere", "shared", ""})
        for (const char* made : {"vestra.db", "vestra.pg"}) EXPECT_FALSE(std::filesystem::exists(root / f / made)) << f;
}

TEST_P(ArchiveSets, TheTablesASetMustHave) {
    struct set_case {
        const char* module;
        const char* tables;
        bool da0615;
        bool exists;
    };
    const set_case cases[] = {
        {"op", "ol", false, true},         {"op", "o", false, false},         {"OP", "l", false, false},
        {"po", "2bijkn3", false, true},    {"po", "2bijkn8", false, false},   {"po", "2bijkn8", true, true},
        {"po", "2bijkn3", true, false},    {"po", "2bijk3", false, false},    {"ws", "hd", false, true},
        {"zz", "", false, true},
    };
    int n = 0;
    for (const set_case& c : cases) {
        char set[8];
        std::snprintf(set, sizeof set, "T%d", ++n);
        make_tables(set, c.tables);
        common_test::set_projects(c.da0615 ? std::initializer_list<const char*>{"DA0615"}
                                           : std::initializer_list<const char*>{},
                                  company());
        const std::string dir = dir_;
        const std::string module = c.module;
        const bool expected = c.exists;
        const std::string name = set;
        const child_result r = in_process(
            [=] { EXPECT_EQ(archive_set_exists(module.c_str(), dir.c_str(), name.c_str()), expected); }, "",
            company(), false);
        EXPECT_EQ(r.status, 0) << c.module << " " << c.tables << (c.da0615 ? " DA0615" : "");
    }
}

TEST_P(ArchiveSets, ALockedTableIsThereAndAMissingOneIsNotMade) {
    make_table("L1", "o");
    const std::string dir = dir_;
    const std::string path = archive_table_name(dir_.c_str(), "L1", "o");
    common_test::with_child_holding(
        company(),
        [path] {
            static int held = -1;
            held = dbi_open(path.c_str(), DBI_EXCLUSIVE, 0, 1);
            return held >= 0;
        },
        [dir] { EXPECT_TRUE(archive_table_exists(dir.c_str(), "L1", "o")); }, "hold the table");
    EXPECT_FALSE(archive_table_exists(dir_.c_str(), "L1", "l"));
    // The test opens nothing that is missing: the table is not made.
    EXPECT_NE(dbi_exists(archive_table_name(dir_.c_str(), "L1", "l").c_str()), 1);
}

}  // namespace
