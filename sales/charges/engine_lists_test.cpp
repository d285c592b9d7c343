/*
 * Checks the charge engine's in-memory lists: schemes loaded for an option, scheme, entity, join
 * path and map lists worked by hand, and the dumps written to stderr. The loading tests read
 * option, group and scheme rows that their fixture writes once to the temporary company's tables;
 * the other tests fill their lists themselves. The list calls answer -1 when they did the work and
 * 0 when they refused or found nothing, so an expected -1 is the good case. Each list is freed by
 * the test that made it.
 */
#include "sales/charges/engine_lists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/screens/charge_repository/charge_repository.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/globals.h"
#include "platform/print/runlog.h"
#include "records/access/record_access.h"
#include "sales/charges/scheme_tables.h"
#include "tables/charge_schemes.h"

namespace {

using namespace common_test;

// Set up during static initialisation, so the company's tables are there before a fixture writes
// its first row.
TempCompanyEnvironment* const company = temp_company();

// Splits the joined key back into its columns: the first 20 bytes are the option name, copied
// without a terminator, and the group code is whatever follows. The key therefore has to be at
// least 20 characters long even for a short name such as "OPT1".
void option_row(const char* option, const char* group) {
    cgoptnam_row row{};
    const std::string key = cg_option_key(option, group);
    std::memcpy(row.option_name, key.data(), 20);
    std::snprintf(row.group_code, sizeof row.group_code, "%s", key.c_str() + 20);
    ASSERT_TRUE(FileWrite(CG_OPTIONS_FILE, 2, &row, 0)) << option << group;
}

// Links a member to a group. Flag 'S' marks the member as a scheme and 'G' as a further group to
// expand. Both codes are blank-padded to 20 characters.
void group_row(const char* group, const char* member, char flag) {
    cggrpsch_row row{};
    // One byte longer than the column, because snprintf needs room for its terminator; only the 20
    // characters before it go into the row.
    char code[21] = {};
    std::snprintf(code, sizeof code, "%-20.20s", group);
    std::memcpy(row.group_code, code, 20);
    std::snprintf(row.member_code, sizeof row.member_code, "%-20.20s", member);
    row.group_flag[0] = flag;
    ASSERT_TRUE(FileWrite(CG_GROUPS_FILE, 2, &row, 0)) << group << member;
}

// Pads only the scheme code, so "S1" is stored as "S1  ". The class, order line and priority go in
// as given.
void scheme_row(const char* code, const char* charge_class, const char* order_line, const char* priority) {
    cgchgsch_row row{};
    std::snprintf(row.scheme_code, sizeof row.scheme_code, "%-4.4s", code);
    std::snprintf(row.charge_class, sizeof row.charge_class, "%s", charge_class);
    std::snprintf(row.order_line, sizeof row.order_line, "%s", order_line);
    std::snprintf(row.priority, sizeof row.priority, "%s", priority);
    ASSERT_TRUE(FileWrite(CG_SCHEMES_FILE, 2, &row, 0)) << code;
}

// Writes each entry as class, order line, priority, a slash and the scheme, in list order, so one
// vector comparison checks both content and sequence. S3 becomes "DISCL05  /S3  ", with priority
// and scheme each padded to four.
std::vector<std::string> schemes_of(const CGSchemeList* list) {
    std::vector<std::string> out;
    for (const CGSchemeEntry& e : list->entries)
        out.push_back(std::string(e.charge_class) + e.order_line + e.priority + "/" + e.scheme);
    return out;
}

// Both loading tests share these rows and only read them. A new case should bring its own option
// and group codes, since one more member in G1, G2 or G3 could change what OPT1 gives.
class SchemeLoading : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scheme_row("S1", "DISC", "O", "02");
        scheme_row("S2", "DISC", "O", "01");
        scheme_row("S3", "DISC", "L", "05");
        scheme_row("S4", "FRT", "O", "01");
        // The priorities M, X and XM keep S5, S6 and S7 out of the result. All three are members
        // of groups under OPT1, so they are reached and then dropped rather than never seen.
        scheme_row("S5", "DISC", "O", "M");
        scheme_row("S6", "DISC", "O", "X");
        scheme_row("S7", "DISC", "L", "XM");
        // OPT1: G1 holds G2, which holds G1 again; S1 comes through two groups.
        option_row("OPT1", "G1");
        option_row("OPT1", "G3");
        group_row("G1", "S1", 'S');
        group_row("G1", "S4", 'S');
        group_row("G1", "G2", 'G');
        group_row("G2", "S2", 'S');
        group_row("G2", "S3", 'S');
        group_row("G2", "S5", 'S');
        group_row("G2", "G1", 'G');
        group_row("G3", "S6", 'S');
        group_row("G3", "S7", 'S');
        group_row("G3", "S1", 'S');
        // OPT2: a group that holds itself.
        option_row("OPT2", "G6");
        group_row("G6", "G6", 'G');
        // Shows that the group's reference to itself neither loops nor keeps its other member from
        // loading.
        group_row("G6", "S2", 'S');
        option_row("OPT3", "G4");
        group_row("G4", "S1", 'S');
        // No scheme row has the code ZZ, so the load meets a member it cannot resolve.
        group_row("G4", "ZZ", 'S');
        option_row("OPT4", "G5");
        // The scheme S1 exists; only the flag, neither 'S' nor 'G', is wrong here.
        group_row("G5", "S1", 'Q');
    }
};

// OPT1 reaches S1 and S4 through G1, S2, S3 and S5 through G2, and S6, S7 and S1 again through G3.
// Three schemes remain, sorted by their key and not by when they were reached: S3 comes first
// because "DISCL" sorts before "DISCO".
TEST_F(SchemeLoading, GroupsExpandBreadthFirstIntoTheApplyingOrder) {
    ll_list* classes = CGCodeListNew();
    CGListAdd(classes, "DISC");
    const struct {
        const char* option;
        std::vector<std::string> schemes;
    } cases[] = {
        // "L" before "O", 01 before 02; FRT, M, X and XM left out; S1 once.
        {"OPT1", {"DISCL05  /S3  ", "DISCO01  /S2  ", "DISCO02  /S1  "}},
        {"OPT2", {"DISCO01  /S2  "}},
        {"NONE", {}},
    };
    for (const auto& c : cases) {
        CGSchemeList* list = CGLoadSchemes(c.option, classes);
        // Must hold before the entries are read. An option without rows, such as NONE, still gives
        // a list, only an empty one; null is kept for a failed load.
        ASSERT_NE(list, nullptr) << c.option;
        EXPECT_EQ(schemes_of(list), c.schemes) << c.option;
        CGSchemeListFree(list);
    }
    CGListFree(classes);
}

// Each case expects two things of a failed load: a null list, even though S1 in the same group is
// valid, and a message in the run log.
TEST_F(SchemeLoading, AMissingSchemeOrABadFlagEndsTheLoadWithItsReport) {
    ll_list* classes = CGCodeListNew();
    CGListAdd(classes, "DISC");
    const struct {
        const char* option;
        const char* logged;
    } cases[] = {
        {"OPT3", "Charge scheme ZZ of a scheme group does not exist"},
        {"OPT4", "Scheme group row G5                  S1 has the flag \"Q\""},
    };
    for (const auto& c : cases) {
        // The log keeps growing over the whole run, so its length before the call is cut off
        // afterwards and only text from this load is searched.
        const std::string before = slurp(runlog_path());
        EXPECT_EQ(CGLoadSchemes(c.option, classes), nullptr) << c.option;
        const std::string logged = slurp(runlog_path()).substr(before.size());
        EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
    }
    CGListFree(classes);
}

// Follows one entry through write, refused second write, read, rewrite and removal.
TEST(EngineLists, SchemeListKeysRefuseASecondEntry) {
    CGSchemeList* list = CGSchemeListNew();
    CGSchemeEntry e;
    char key[16] = {};
    // Class, order line, priority and scheme take 4, 1, 4 and 4 characters, 13 in all, which fits
    // the 16 bytes with the terminator.
    CGSchemeKey(key, "DISC", "O", "01", "AB");
    EXPECT_STREQ(key, "DISCO01  AB  ");
    CGSplitRef(key, e.charge_class, e.order_line, e.priority, e.scheme);
    EXPECT_STREQ(e.scheme, "AB  ");
    EXPECT_EQ(CGSchemeListWrite(list, e), -1);
    EXPECT_EQ(CGSchemeListWrite(list, e), 0);
    CGSchemeEntry found;
    EXPECT_EQ(CGSchemeListRead(list, 'D', key, &found), -1);
    // The rate is not part of the key, so the rewrite still finds the entry it has to replace.
    std::snprintf(found.manual_rate_value, sizeof found.manual_rate_value, "5.000000");
    EXPECT_EQ(CGSchemeListRewrite(list, found), -1);
    EXPECT_EQ(CGSchemeListRead(list, 'F', "", &found), -1);
    EXPECT_STREQ(found.manual_rate_value, "5.000000");
    EXPECT_EQ(CGSchemeListRemove(list, key), -1);
    EXPECT_EQ(CGSchemeListRemove(list, key), 0);
    EXPECT_TRUE(list->entries.empty());
    CGSchemeListFree(list);
}

// Entity entries may repeat, map entries may not, and a removal from the path takes all entries of
// a level.
TEST(EngineLists, EntityListsTakeDuplicatesAndPathsLoseAWholeLevel) {
    CGEntityList* entities = CGEntityListNew();
    CGEntityEntry line;
    std::snprintf(line.name, sizeof line.name, "sop_order_detail");
    std::snprintf(line.key, sizeof line.key, "00000001  0001");
    line.data = std::make_shared<std::vector<char>>(64, 'x');
    CGEntityEntry header;
    std::snprintf(header.name, sizeof header.name, "sop_order_header");
    std::snprintf(header.key, sizeof header.key, "00000001");
    EXPECT_EQ(CGEntityListAdd(entities, line), -1);
    EXPECT_EQ(CGEntityListAdd(entities, line), -1) << "duplicates allowed";
    EXPECT_EQ(CGEntityListAdd(entities, header), -1);
    char key[64] = {};
    CGEntityListKey(key, "sop_order_header", "");
    // Name and entity key are padded to 20 and 40 characters even when the entity key is empty.
    EXPECT_EQ(std::strlen(key), 60u);
    CGEntityEntry got;
    // Key index 1 finds an entry by its name alone, without the entity key.
    EXPECT_EQ(CGEntityListRead(entities, 'D', 1, "sop_order_header", &got), -1);
    EXPECT_STREQ(got.key, "00000001");
    EXPECT_EQ(CGEntityListRead(entities, 'F', 0, "", &got), -1);
    EXPECT_STREQ(got.name, "sop_order_detail") << "key 0 order: detail sorts before header";
    EXPECT_EQ(CGEntityListRemove(entities, 1, "sop_order_detail"), -1);
    EXPECT_EQ(entities->entries.size(), 2u) << "the first of the two goes";
    char name[21] = {}, entity[41] = {};
    CGEntityListKey(key, "sop_order_detail", "K1");
    CGSplitEntityKey(key, name, entity);
    EXPECT_EQ(std::string(name), "sop_order_detail    ");
    CGEntityListFree(entities);

    CGEJPathList* path = CGEJPathListNew();
    // Level 1 is written three times and level 2 once. Removing "01" takes all three together, and
    // a second removal finds nothing and answers 0.
    for (int level : {1, 2, 1, 1}) {
        CGEJPathEntry e;
        CGLevelText(e.level, level);
        CGTableKey(e.join_table, level == 1 ? "sop_order_header" : "sop_order_detail");
        EXPECT_EQ(CGEJPathListWrite(path, e), -1);
    }
    EXPECT_EQ(CGEJPathListRemove(path, 0, "01"), -1);
    ASSERT_EQ(path->entries.size(), 1u);
    EXPECT_EQ(CGLevelNumber(path->entries[0].level), 2);
    EXPECT_EQ(CGEJPathListRemove(path, 0, "01"), 0);
    char table[21] = {};
    CGTableName(path->entries[0].join_table, table);
    EXPECT_STREQ(table, "sop_order_detail");
    CGEJPathListFree(path);

    CGEJMapList* map = CGEJMapListNew();
    CGEJMapEntry m;
    CGTableKey(m.join_table, "sop_order_detail");
    EXPECT_EQ(CGEJMapListWrite(map, m), -1);
    EXPECT_EQ(CGEJMapListWrite(map, m), 0) << "one map entry per join table";
    EXPECT_EQ(CGEJMapListRemove(map, 0, "sop_order_detail"), -1);
    CGEJMapListFree(map);
}

TEST(EngineLists, DumpsGoToTheTraceOnly) {
    const std::string path = (company->root() / "dump.txt").string();
    for (const char* trace : {"Y", "N"}) {
        // The environment variable and the redirected stderr belong to the whole process, so they
        // are changed in a child and leave the other tests alone.
        const child_result r = in_child([&path, trace] {
            setenv("RAZEVUDIDIZI", trace, 1);
            // Mode "w" empties the file, so the run with "N" is not judged by what the run with
            // "Y" left there.
            ASSERT_NE(std::freopen(path.c_str(), "w", stderr), nullptr);
            CGSchemeList* list = CGSchemeListNew();
            CGSchemeEntry e;
            CGSplitRef("DISCO01  AB  ", e.charge_class, e.order_line, e.priority, e.scheme);
            CGSchemeListWrite(list, e);
            PopChgSchemeList(list);
            // A null list is reported in one line of its own instead of being walked.
            PopChgSchemeList(nullptr);
            ll_list* classes = CGCodeListNew();
            CGListAdd(classes, "DISC");
            PopClassList(classes);
            CGListFree(classes);
            CGSchemeListFree(list);
            // Puts the whole dump into the file before the child ends and the parent reads it.
            std::fflush(stderr);
        });
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(slurp(path), std::string(trace) == "Y"
                                   ? "PopChgSchemeList: Number of schemes in list [1]\n"
                                     "Link   1: Class [DISC] Type [O] Priority [01  ] Scheme [AB  ]\n"
                                     "PopChgSchemeList: Charge scheme list not created\n"
                                     "Number of charge classes in list [1]\n"
                                     "Link 1: Class [DISC ]\n"
                                   : "")
            << trace;
    }
}

}  // namespace
