/*
 * Exercises the hierarchy calls against a real table, created anew for each test, and compares the
 * links left in it with the expected ones. Starting links are written straight to the table, past
 * the unit's checks, so that even forbidden shapes can be set up. Calls that may pop up or ask for
 * input run under a key script, whose transcript shows which pop-ups appeared. The unit keeps its
 * table and hooks between calls, so the fixture sets them before each test.
 */
#include "records/lists/code_hierarchy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/process.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen_scripted.h"
#include "records/access/record_access.h"
#include "records/testing/temp_company.h"

namespace {

// Initialised with the program's globals, so the temporary company is requested before any test
// runs.
TempCompanyEnvironment* const hierarchy_company = temp_company();

// Global because the deleted-row hook is a plain function pointer and cannot carry a target of its
// own; SetUp empties it.
std::vector<std::string> deleted_rows;

void note_deleted(const hier_row& row) { deleted_rows.push_back(std::string(row.parent, 10) + std::string(row.code, 10)); }

// A product-group table of the caller's: key 1 parent + code, key 2 code.
class CodeHierarchy : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter is static, so every test gets a file name of its own: hier1.t, hier2.t and
        // so on.
        path_ = "hier" + std::to_string(++count_) + ".t";
        // The keys are given as offset and length: bytes 0 to 19 hold parent and code, bytes 10 to
        // 19 the code alone, which matches the layout of hier_row.
        ASSERT_EQ(dbi_create(path_.c_str(), 0, sizeof(hier_row), 0, 1, {{0, 20}, {10, 10}}), 0) << dbi_errmsg();
        handle_ = dbi_open(path_.c_str(), 1, 0, 1);
        ASSERT_GE(handle_, 0) << dbi_errmsg();
        deleted_rows.clear();
        // Without this the unit would still hold the handle that the previous test closed.
        hier_set_table(handle_, nullptr, nullptr, note_deleted);
    }
    void TearDown() override { dbi_close(handle_, 0); }

    // Writes links "PARENT/CODE" (an empty parent for a top code).
    void links(std::initializer_list<const char*> pairs) {
        for (const char* p : pairs) {
            const std::string s = p;
            // The slash splits the link: "/A" gives an empty parent and so a top code, "A/B" gives
            // parent A and code B.
            const size_t slash = s.find('/');
            const hier_row row = hier_make_row(s.substr(0, slash).c_str(), s.substr(slash + 1).c_str(), "desc");
            ASSERT_GE(dbi_write(handle_, &row, sizeof row, 0), 0) << p;
        }
    }
    // Every link of the table as "PARENT/CODE", in key order.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        hier_row row;
        char key[128] = {};
        // The first read positions on the lowest key and the others step on until a read fails.
        // Blank parents sort first, so top codes lead each expected list.
        for (int mode = DBI_FIRST; dbi_read(handle_, mode, key, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT) {
            std::string parent(row.parent, 10), code(row.code, 10);
            // For an all-blank parent nothing is found, and npos + 1 wraps to 0, so the whole text
            // is erased and "/A" comes out.
            parent.erase(parent.find_last_not_of(' ') + 1);
            code.erase(code.find_last_not_of(' ') + 1);
            out.push_back(parent + "/" + code);
        }
        return out;
    }
    // Runs work under the script and returns the transcript.
    std::string scripted(const std::string& keys, const std::function<void()>& work) {
        return screen_scripted(keys, work);
    }

    static int count_;
    std::string path_;
    int handle_ = -1;
};
int CodeHierarchy::count_ = 0;

TEST_F(CodeHierarchy, LeavesAreCodesWithoutMembers) {
    links({"/A", "A/B", "B/C", "/D"});
    EXPECT_FALSE(hier_is_leaf("A", handle_));
    EXPECT_FALSE(hier_is_leaf("B", handle_));
    EXPECT_TRUE(hier_is_leaf("C", handle_));
    // A top code without members is a leaf too.
    EXPECT_TRUE(hier_is_leaf("D", handle_));
    // A code that has no row at all is a leaf as well, since only rows with it as parent count.
    EXPECT_TRUE(hier_is_leaf("ZZ", handle_));
    EXPECT_TRUE(hier_has_members(hier_make_row("", "A", "")));
    EXPECT_FALSE(hier_has_members(hier_make_row("B", "C", "")));
}

TEST_F(CodeHierarchy, LinksThatWouldCloseACycleAreRefused) {
    links({"/A", "A/B", "B/C", "C/D"});
    // The chain is A, B, C, D. Putting A under D is refused because the walk down from A reaches D
    // at the third step; the last two cases are caught without any cycle.
    struct { const char* parent; const char* code; const char* popup; } cases[] = {
        {"D", "A", "recursive_hierarchy"},  // A's subtree holds D
        {"C", "B", "recursive_hierarchy"},
        {"B", "A", "recursive_hierarchy"},
        {"A", "A", "same_as_parent"},
        {"A", "B", "duplicate_record"},
    };
    for (const auto& c : cases) {
        int result = -1;
        const std::string t = scripted("F9\n", [&] { result = hier_add_member(c.parent, c.code, "desc"); });
        EXPECT_EQ(result, 0) << c.parent << "/" << c.code;
        EXPECT_NE(t.find(std::string("POPUP ") + c.popup), std::string::npos) << t;
    }
    // None of the refusals may have left a row behind.
    EXPECT_EQ(rows(), (std::vector<std::string>{"/A", "A/B", "B/C", "C/D"}));
    // Elsewhere the same code may stand twice.
    int result = -1;
    // E goes under D and then under A: the two links differ in key 1, and E has no members through
    // which a cycle could close.
    scripted("", [&] { result = hier_add_member("D", "E", "desc"); });
    EXPECT_EQ(result, 1);
    scripted("", [&] { result = hier_add_member("A", "E", "desc"); });
    EXPECT_EQ(result, 1);
}

TEST_F(CodeHierarchy, ACycleAlreadyInTheTableEndsTheWalk) {
    // Written behind the unit's back: X and Y stand under each other.
    links({"X/Y", "Y/X"});
    // Walking down from X meets Y, so Y as parent is a cycle. Q is never met, and the walk must
    // still end on the loop of X and Y without reporting one for it.
    EXPECT_TRUE(hier_is_recursive(hier_make_row("Y", "X", ""), true));
    EXPECT_FALSE(hier_is_recursive(hier_make_row("Q", "X", ""), true));
}

TEST_F(CodeHierarchy, AnEmptyCodeIsAskedForAndBlanksAreRefused) {
    links({"/A"});
    int result = -1;
    // The first F9 meets a blank code and the second answers the pop-up. After B is typed, the
    // next pair does the same for the description; then TAB, the text and F9 complete the entry.
    const std::string t = scripted("F9\nF9\n=B\nF9\nF9\nTAB\n=Group B\nF9\n",
                                   [&] { result = hier_add_member("A", "", ""); });
    EXPECT_EQ(result, 1) << t;
    EXPECT_NE(t.find("POPUP code_not_blank"), std::string::npos) << t;
    EXPECT_NE(t.find("POPUP desc_not_blank"), std::string::npos) << t;
    EXPECT_EQ(rows(), (std::vector<std::string>{"/A", "A/B"}));
    // F1 abandons and writes nothing.
    scripted("F1\n", [&] { result = hier_add_member("A", "", ""); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(rows().size(), 2u);
}

TEST_F(CodeHierarchy, DeletingAMemberRemovesOnlyItsLink) {
    links({"/A", "A/B", "B/C", "B/D"});
    EXPECT_EQ(hier_delete_link("A", "B"), 1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"/A", "B/C", "B/D"}));
    // B still has C and D, though it no longer stands under A.
    EXPECT_FALSE(hier_is_leaf("B", handle_));
    EXPECT_EQ(deleted_rows.size(), 1u);
    // The link is already gone, so a second deletion reports 0.
    EXPECT_EQ(hier_delete_link("A", "B"), 0);
}

TEST_F(CodeHierarchy, DeletingAHierarchyLeavesTheDeeperLevels) {
    links({"/A", "A/B", "A/C", "B/D", "/E", "E/B"});
    EXPECT_EQ(hier_delete_top("A"), 1);
    // B/D stays because it lies one level deeper, and E/B because it belongs to another hierarchy.
    // The hook ran for A/B, A/C and the top row, hence three.
    EXPECT_EQ(rows(), (std::vector<std::string>{"/E", "B/D", "E/B"}));
    EXPECT_EQ(deleted_rows.size(), 3u);
}

TEST_F(CodeHierarchy, CopyingAHierarchy) {
    links({"/A", "A/B", "A/C", "B/D"});
    int result = -1;
    scripted("", [&] { result = hier_copy_top("A", "N", "Copy of A"); });
    EXPECT_EQ(result, 1);
    // Only the direct members are copied. D needs no new row, as N reaches it through B and the
    // existing B/D.
    EXPECT_EQ(rows(), (std::vector<std::string>{"/A", "/N", "A/B", "A/C", "B/D", "N/B", "N/C"}));
}

TEST_F(CodeHierarchy, ACopyOntoItselfLeavesNoRowOfTheNewCode) {
    // The new code is a member of the hierarchy, or stands below one.
    struct { const char* to; } cases[] = {{"C"}, {"D"}};
    for (const auto& c : cases) {
        links({"/A", "A/B", "A/C", "B/D"});
        const std::vector<std::string> before = rows();
        int result = -1;
        const std::string t = scripted("F9\n", [&] { result = hier_copy_top("A", c.to, "Copy"); });
        EXPECT_EQ(result, 0) << c.to;
        EXPECT_NE(t.find("POPUP copy_recursive"), std::string::npos) << t;
        EXPECT_EQ(rows(), before) << c.to;
        hier_row row;
        char key[128] = {};
        // Empties the table row by row, because the next case writes the same links again.
        for (int mode = DBI_FIRST; dbi_read(handle_, mode, key, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT)
            dbi_erase(handle_, 0);
    }
}

TEST_F(CodeHierarchy, CopyingOntoAnExistingHierarchyIsRefused) {
    links({"/A", "A/B", "/N", "N/X"});
    int result = -1;
    const std::string t = scripted("F9\n", [&] { result = hier_copy_top("A", "N", "Copy"); });
    EXPECT_EQ(result, 0);
    EXPECT_NE(t.find("POPUP duplicate_record"), std::string::npos) << t;
    // N/X must survive: the refusal may not clear rows that N had before the copy.
    EXPECT_EQ(rows(), (std::vector<std::string>{"/A", "/N", "A/B", "N/X"}));
}

TEST_F(CodeHierarchy, TheDialogueOpensAHierarchyAndHandsOnAMember) {
    links({"/A", "A/B", "A/C", "/D"});
    // Static, so that the lambda can use it without a capture; only then does it convert to the
    // plain function pointer of the hook.
    static std::vector<std::string> chosen;
    chosen.clear();
    auto on_member = [](const hier_row& row, int level) {
        chosen.push_back(std::string(row.code, 1) + ":" + std::to_string(level));
    };
    // Open A (F9), choose its first member (F9), leave both browses.
    const std::string t = scripted("F9\nF9\nF1\nF1\n", [&] {
        hier_maintain(handle_, "", 0, nullptr, on_member, nullptr);
    });
    // B is the first member in key order, and 1 is the level of the first member browse.
    EXPECT_EQ(chosen, (std::vector<std::string>{"B:1"})) << t;
    EXPECT_NE(t.find("BROWSE \"Hierarchies\""), std::string::npos) << t;
}

TEST_F(CodeHierarchy, TheDialogueRemovesAMemberAfterTheChoice) {
    links({"/A", "A/B", "A/C", "B/D"});
    // Open A, F5 on B, F5 confirms; then leave.
    const std::string t = scripted("F9\nF5\nF5\nF1\nF1\n", [&] {
        hier_maintain(handle_, "", 0, nullptr, nullptr, note_deleted);
    });
    EXPECT_EQ(rows(), (std::vector<std::string>{"/A", "A/C", "B/D"})) << t;
}

}  // namespace
