// The project code settings and browses on a temporary company under the
// script driver: level lengths, first levels and formats, the expense and
// revenue codes offered by level, and the project browse's type filter and
// order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/projects/project_codes/project_code_levels.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "records/lists/project_codes.h"
#include "tables/project_bom.h"
#include "tables/projects.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

void put_exprev(const char* code, char type, const char* description) {
    prer_row r{};
    field_set(r.code, code);
    r.code_type[0] = type;
    field_set(r.description, description);
    put_row("pr/prer.m", r);
}

// The alpha text is the project's third key, the one the browse turns to on F4. The type letters
// are written by offset, 185 bytes into the row, where the browse's filter looks for them.
void put_project(const char* code, const char* alpha, const char* type_letters) {
    prpj_row r{};
    field_set(r.prpjkey_string, code);
    field_set(r.prpjkey3_string, alpha);
    field_set(r.description, std::string("Project ") + code);
    std::snprintf(reinterpret_cast<char*>(&r) + 185, 10, "%s", type_letters);
    put_row("pr/prpj.m", r);
}

bool shown(const std::string& transcript, const char* text) { return transcript.find(text) != std::string::npos; }

// The two lengths and the hyphen between them may fill 20 characters: 6 + 1 + 4 = 11 and 10 + 1 +
// 9 = 20 pass, 12 + 1 + 8 = 21 does not. A zero on either side is refused, and a refusal leaves
// the kept lengths as they were.
TEST(ProjectCodeSettings, LevelLengthsAreCheckedAndKept) {
    struct length_case {
        const char* text;
        int result;
        int first;
        int second;
    };
    // In order: each case starts from what the cases before kept.
    const length_case cases[] = {
        {"7", 0, 0, 0},       // nothing kept yet to check
        {"6-4", -1, 6, 4},    // 11 characters
        {"12-8", 0, 6, 4},    // 21 > 20: refused, the old lengths stay
        {"0-5", 0, 6, 4},
        {"5-0", 0, 6, 4},
        {"9", -1, 6, 4},      // no '-': the kept lengths are only checked
        {"10-9", -1, 10, 9},  // exactly 20
    };
    EXPECT_EQ(in_process([&] {
                  for (const length_case& c : cases) {
                      SCOPED_TRACE(c.text);
                      EXPECT_EQ(project_code_lengths(1, c.text, nullptr, nullptr), c.result);
                      // Started at -1, a value no length has, so that a call that failed to write
                      // them would be noticed.
                      int n = -1, m = -1;
                      EXPECT_EQ(project_code_lengths(0, nullptr, &n, &m), -1);
                      EXPECT_EQ(n, c.first);
                      EXPECT_EQ(m, c.second);
                  }
                  project_code_lengths(1, "6-4", nullptr, nullptr);
                  // The print format covers the whole code, 6 + 1 + 4 = 11 characters, and the
                  // first level's format its 6 alone.
                  EXPECT_STREQ(project_code_print_fmt(), "S11");
                  EXPECT_STREQ(project_level1_fmt(), "S6");
              }).status,
              0);
}

// The code is cut at its first hyphen, so A-B-C gives A and -01 gives an empty parent. A code
// without a hyphen has no parent, and the buffer is not written at all.
TEST(ProjectCodeSettings, ParentIsTheFirstLevel) {
    struct parent_case {
        const char* code;
        const char* parent;
    };
    const parent_case cases[] = {{"MAT-01", "MAT"}, {"MAT", "untouched"}, {"-01", ""}, {"A-B-C", "A"}};
    for (const parent_case& c : cases) {
        char parent[21] = "untouched";
        project_code_parent(c.code, parent, sizeof parent);
        EXPECT_STREQ(parent, c.parent) << c.code;
    }
}

class ProjectBrowses : public ::testing::Test {
protected:
    // Written once for the suite. LAB is the one first-level code and SALES-01 the one revenue
    // code. The alpha texts put the projects in another order than their codes do: P200, P300,
    // P100.
    static void SetUpTestSuite() {
        set_key("PRFILESDD", "pr");
        put_exprev("LAB", 'E', "Labour");
        put_exprev("LAB-01", 'E', "Labour site");
        put_exprev("MAT-01", 'E', "Materials bought");
        put_exprev("SALES-01", 'R', "Sales of goods");
        put_project("P100", "ZULU", "AB");
        put_project("P200", "ALPHA", "C");
        put_project("P300", "MIKE", "");
    }
};

// Level 2 offers second-level codes and level 0 both levels. The last two cases set the level
// against the browse on purpose: the group browse still offers LAB under level 2, and the subcode
// browse LAB-01 under level 1.
TEST_F(ProjectBrowses, ExpenseCodesOfferedByLevelAndType) {
    struct offer_case {
        char letter;
        int level;
        int (*browse)(char*);
        const char* chosen;  // the first row offered
        // "Labour" with two blanks behind it matches the padded description of LAB but not "Labour
        // site", so LAB can be looked for without hitting LAB-01.
        std::vector<const char*> hidden;
        const char* title;
    };
    const offer_case cases[] = {
        {'B', 2, project_exprev_browse, "LAB-01", {"Labour  "}, "Expense and revenue codes"},
        {'E', 0, project_exprev_browse, "LAB", {"SALES-01"}, "Expense codes"},
        {'R', 0, project_exprev_browse, "SALES-01", {"LAB", "MAT-01"}, "Revenue codes"},
        {'B', 2, project_group_browse, "LAB", {"LAB-01", "MAT-01", "SALES-01"}, "Expense and revenue codes"},
        {'B', 1, project_subcode_browse, "LAB-01", {"Labour  "}, "Expense and revenue codes"},
    };
    for (const offer_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        std::string chosen;
        const child_result r = in_process(
            [&] {
                project_type_letter(1, c.letter);
                project_level_setting(1, c.level);
                char code[21] = "";
                // The first browse is ended by F9 on its first row and returns the code; the
                // second is left by F1 and must not touch the buffer.
                EXPECT_EQ(c.browse(code), -1);
                EXPECT_STREQ(code, c.chosen);
                char kept[21] = "KEEP";
                EXPECT_EQ(c.browse(kept), 0);
                EXPECT_STREQ(kept, "KEEP");
            },
            "F9\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_TRUE(shown(r.transcript, c.title)) << r.transcript;
        for (const char* h : c.hidden) EXPECT_FALSE(shown(r.transcript, h)) << h << "\n" << r.transcript;
    }
}

TEST_F(ProjectBrowses, SeveralCodesMarked) {
    const child_result r = in_process(
        [] {
            project_type_letter(1, 'E');
            project_level_setting(1, 0);
            char codes[3 * 21];
            // Filled with a visible character so that a slot written by mistake shows. The last
            // byte is set to an end mark to close the buffer as a string.
            std::memset(codes, 'x', sizeof codes);
            codes[2 * 21 + 20] = '\0';
            EXPECT_TRUE(project_exprev_browse_multi(codes, 3));
            EXPECT_STREQ(codes, "LAB                 ");
            EXPECT_STREQ(codes + 21, "MAT-01              ");
            // Index 42 is 2 * 21, the start of the third slot.
            EXPECT_EQ(codes[42], 'x');  // no third mark: its slot is left alone
        },
        "SPACE\nDOWN\nDOWN\nSPACE\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(ProjectBrowses, ProjectsFilteredByTypeAndOrderedByAlpha) {
    const child_result r = in_process(
        [] {
            char filter[42] = {};
            // The type letters belong in the second field of 21 bytes. P200 is the only project
            // with a C, so F9 on the first row takes it.
            std::snprintf(filter + 21, 21, "%s", "C");
            char code[21] = "";
            EXPECT_TRUE(project_code_browse(code, filter));
            EXPECT_STREQ(code, "P200");
            // By alpha: ALPHA (P200), MIKE (P300), ZULU (P100); the second row.
            char again[21] = "";
            // F4 changes to alpha order and DOWN moves to the second row. The order is not kept
            // between calls: the third browse starts by code again.
            EXPECT_TRUE(project_code_browse(again, nullptr));
            EXPECT_STREQ(again, "P300");
            char left[21] = "KEEP";
            EXPECT_FALSE(project_code_browse(left, nullptr));
            EXPECT_STREQ(left, "KEEP");
        },
        "F9\nF4\nDOWN\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(shown(r.transcript, "BROWSE \"Projects\"")) << r.transcript;
}

// The printed list follows the same type and level settings as the browse: with E and level 2, LAB
// falls out by level and SALES-01 by type.
TEST_F(ProjectBrowses, TheCodeListPrintsWhatTheTypeAndLevelOffer) {
    prer_row extra{};
    field_set(extra.code, "OVH-02");
    extra.code_type[0] = 'E';
    field_set(extra.description, "Overheads site");
    // Two periods of four characters in one field; the list prints them apart, as 2601 and 2612.
    field_set(extra.active_periods, "26012612");
    field_set(extra.chargeable, "Y");
    field_set(extra.int_analysis, "INTG7");
    put_row("pr/prer.m", extra);
    std::string listed;
    const child_result r = in_process([&] {
        project_type_letter(1, 'E');
        project_level_setting(1, 2);
        EXPECT_EQ(project_exprev_print(nullptr), 3);  // LAB-01, MAT-01, OVH-02
        listed = newest_spool_text();
        EXPECT_NE(listed.find("Expense codes"), std::string::npos) << listed;
        EXPECT_NE(listed.find("Codes listed: 3"), std::string::npos) << listed;
        for (const char* hidden : {"SALES-01", "Labour  "}) EXPECT_EQ(listed.find(hidden), std::string::npos) << listed;
        // A second-level code shows its periods, chargeable flag and integration.
        const size_t line = listed.find("OVH-02");
        // A failed assertion returns from the lambda only, so the status check after it still
        // runs. It also guards the substring below, which needs a valid position.
        ASSERT_NE(line, std::string::npos) << listed;
        // Cuts out the one printed line, so that a flag or period found in it belongs to this code
        // and not to a neighbour.
        const std::string text = listed.substr(line, listed.find('\n', line) - line);
        for (const char* shown : {"2601", "2612", " Y ", "INTG7"}) EXPECT_NE(text.find(shown), std::string::npos) << text;
        // One given code alone, without a count.
        EXPECT_EQ(project_exprev_print(&extra), 1);
        listed = newest_spool_text();
        EXPECT_NE(listed.find("OVH-02"), std::string::npos) << listed;
        EXPECT_EQ(listed.find("LAB-01"), std::string::npos) << listed;
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

}  // namespace
