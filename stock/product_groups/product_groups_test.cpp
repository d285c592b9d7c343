// Product group rules, the validation of a group field and the look-ups,
// on the product group tables of a temporary company.
#include "stock/product_groups/product_groups.h"

#include <gtest/gtest.h>

#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/messages.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen_scripted.h"
#include "stock/product_groups/group_browses.h"
#include "stock/product_groups/product_groups_test_support.h"

namespace {

using namespace common_test;
using namespace pg_test;

// Namespace-scope initialisation calls temp_company() ahead of the test bodies, whose group(),
// control() and similar calls write to the company's tables.
TempCompanyEnvironment* const company = temp_company();

// A plain substring search, so a short text matches more: has(t, "POP") finds both POPUP and
// POPLIST.
bool has(const std::string& transcript, const std::string& text) { return transcript.find(text) != std::string::npos; }

// Codes of every kind a group field meets: MISSING is not a product group,
// BARRED is one allowed in no letter, GOOD one allowed in all, NOROW one
// without a restriction row, BONLY one allowed only in letter B.
class ProductGroups : public ::testing::Test {
protected:
    // Clears before it fills, since rows and keys left by an earlier test would change the
    // answers. No control row is written here: a test adds those of the letters it needs, and a
    // letter without one falls under warn control.
    void SetUp() override {
        clear_groups();
        // O'NEIL carries a quote so that the look-ups are also tried with that character inside a
        // key. MISSING is left out on purpose.
        for (const char* c : {"BARRED", "GOOD", "NOROW", "BONLY", "O'NEIL"}) group(c);
        restriction("BARRED", 'N', "NNNNNN");
        // The 'Y' for all groups is enough by itself: the six letter flags are blank, and GOOD is
        // still expected to be allowed in A and in F.
        restriction("GOOD", 'Y', "      ");
        // The flags stand for A to F in order, so the 'Y' in second place opens letter B.
        restriction("BONLY", 'N', "NYNNNN");
        restriction("O'NEIL", 'Y', "YYYYYY");
    }
};

// Letter C is asked again for one option text after another. What is not recognised counts as
// warn: a missing row, an empty text, "X", and also "full", because the case of the letters
// matters.
TEST_F(ProductGroups, OptionOfALetterComesFromItsControlRow) {
    const struct {
        const char* option;  // null: no control row
        char expect;
    } cases[] = {
        {nullptr, 'W'}, {"F", 'F'}, {"N", 'N'}, {"W", 'W'}, {"", 'W'}, {"X", 'W'},
        {"Full", 'F'},  {"None", 'N'}, {"Warn", 'W'}, {"full", 'W'},  // the message text as it stands
    };
    for (const auto& c : cases) {
        // Without this the control row of the previous case would still be there, and the case
        // with no row would not be tested.
        clear_table("st/stpgcon.m");
        if (c.option) control('C', c.option);
        EXPECT_EQ(pg_group_option('C'), c.expect) << (c.option ? c.option : "no row");
    }
}

// B has a control row with the flag 'N' and C has no row; both must count as letters without a
// hierarchy.
TEST_F(ProductGroups, HierarchyFlagAndLabel) {
    control('A', "F", 'Y');
    control('B', "F", 'N');
    EXPECT_EQ(pg_uses_hierarchy('A'), 1);
    EXPECT_EQ(pg_uses_hierarchy('B'), 0);
    EXPECT_EQ(pg_uses_hierarchy('C'), 0);  // no control row
    // The label is expected to be the message text cut to ten characters, so the comparison cuts
    // the message in the same way.
    EXPECT_EQ(std::string(pg_hierarchy_label('A')), std::string(fmsg("hierarchy")).substr(0, 10));
    EXPECT_EQ(std::string(pg_hierarchy_label('B')), "");
}

// A code without a restriction row is allowed while STPGRSTRCT is "NO" and refused when it is
// "YES". MISSING gets 1 in letter D for the same reason: this function does not ask whether the
// code exists, which is left to pg_code_exists.
TEST_F(ProductGroups, CodesAreAllowedByTheirRestrictionRow) {
    const struct {
        const char* code;
        char letter;
        bool strict;
        int expect;
    } cases[] = {
        {"GOOD", 'A', false, 1},   {"GOOD", 'F', true, 1},     {"BARRED", 'A', false, 0}, {"BARRED", 'F', false, 0},
        {"BONLY", 'B', false, 1},  {"BONLY", 'C', false, 0},   {"NOROW", 'A', false, 1},  {"NOROW", 'F', false, 1},
        {"NOROW", 'A', true, 0},   {"NOROW", 'E', true, 0},    {"MISSING", 'D', false, 1}, {"O'NEIL", 'B', true, 1},
    };
    for (const auto& c : cases) {
        set_key("STPGRSTRCT", c.strict ? "YES" : "NO");
        EXPECT_EQ(pg_group_allowed(c.code, c.letter), c.expect)
            << c.code << " in " << c.letter << (c.strict ? " strict" : "");
    }
    EXPECT_EQ(pg_code_exists("GOOD"), 1);
    EXPECT_EQ(pg_code_exists("MISSING"), 0);
    EXPECT_EQ(pg_code_exists("O'NEIL"), 1);
    // The beginning of an existing code must not pass for the code itself.
    EXPECT_EQ(pg_code_exists("O'"), 0);
}

// The calls run through in_child because a bad letter ends the process, which would otherwise take
// the test program with it. 'G' and '@' are the direct neighbours of the range A to F, and 'a'
// shows that lower case is not accepted.
TEST_F(ProductGroups, ALetterOutsideAToFEndsTheProgram) {
    for (char letter : {'G', 'a', '@'}) {
        const child_result r = in_child([letter] { pg_group_allowed("GOOD", letter); });
        EXPECT_NE(r.status, 0) << letter;
    }
    // The counter-check: the last valid letter returns normally through the same in_child, so the
    // non-zero status above comes from the letter.
    const child_result ok = in_child([] { EXPECT_EQ(pg_group_allowed("GOOD", 'F'), 1); });
    EXPECT_EQ(ok.status, 0);
}

// The validation of a group field over every option and kind of code.
TEST_F(ProductGroups, GroupCheckFollowsTheLettersControl) {
    // Under full control a fault brings a pop-up and 0. Under warn control it brings a list whose
    // answer decides, F9 for 1 and F1 for 0. Under no control the code passes with nothing shown.
    // An empty code is accepted under A, B and C, even with strict restrictions. Both the
    // one-letter and the written-out form of an option are used.
    control('A', "F");
    control('B', "Warn");
    control('C', "N");
    // Letter D has no control row: warn control.
    const struct {
        char letter;
        const char* code;
        bool strict;
        const char* keys;   // the answer to a warn list
        int expect;
        const char* shown;  // "" for nothing shown
    } cases[] = {
        {'A', "", false, "", 1, ""},
        {'A', "MISSING", false, "ENTER\n", 0, "POPUP group_code_missing (\"MISSING\")"},
        {'A', "BARRED", false, "ENTER\n", 0, "POPUP not_in_this_group (\"BARRED\", \"A\")"},
        {'A', "GOOD", false, "", 1, ""},
        {'A', "NOROW", false, "", 1, ""},
        {'A', "NOROW", true, "ENTER\n", 0, "POPUP not_in_this_group (\"NOROW\", \"A\")"},
        {'B', "", true, "", 1, ""},
        {'B', "MISSING", false, "F9\n", 1, "POPLIST"},
        {'B', "MISSING", false, "F1\n", 0, "POPLIST"},
        {'B', "BARRED", false, "F9\n", 1, "POPLIST"},
        {'B', "BARRED", false, "F1\n", 0, "POPLIST"},
        {'B', "GOOD", false, "", 1, ""},
        {'B', "NOROW", true, "F9\n", 1, "POPLIST"},
        {'B', "NOROW", true, "F1\n", 0, "POPLIST"},
        {'C', "", false, "", 1, ""},
        {'C', "MISSING", true, "", 1, ""},
        {'C', "BARRED", false, "", 1, ""},
        {'D', "MISSING", false, "F1\n", 0, "POPLIST"},
        {'D', "BARRED", false, "F9\n", 1, "POPLIST"},
        {'D', "GOOD", true, "", 1, ""},
    };
    for (const auto& c : cases) {
        set_key("STPGRSTRCT", c.strict ? "YES" : nullptr);
        // Neither expected value is -1, so a check that never sets the result cannot pass for a 0
        // or a 1.
        int result = -1;
        const std::string t = screen_scripted(c.keys, [&] { result = pg_group_check(c.code, c.letter); });
        const std::string what = std::string(1, c.letter) + " " + c.code + (c.strict ? " strict" : "");
        EXPECT_EQ(result, c.expect) << what << "\n" << t;
        // Cases with an empty shown text must bring up neither a pop-up nor a list.
        if (*c.shown) EXPECT_TRUE(has(t, c.shown)) << what << "\n" << t;
        else EXPECT_FALSE(has(t, "POP")) << what << "\n" << t;
        EXPECT_FALSE(has(t, "UNUSED")) << what << "\n" << t;
    }
}

// The expected texts are built with fmsg from the same message names and arguments, so the test
// does not depend on the wording. The results of the checks are ignored here; what counts is that
// the list names the right fault.
TEST_F(ProductGroups, WarnListsNameTheFault) {
    control('B', "W");
    std::string t = screen_scripted("F9\n", [] { pg_group_check("MISSING", 'B'); });
    EXPECT_TRUE(has(t, fmsg("group_code_missing", "MISSING"))) << t;
    EXPECT_TRUE(has(t, fmsg("group_bad_option"))) << t;
    t = screen_scripted("F9\n", [] { pg_group_check("BARRED", 'B'); });
    EXPECT_TRUE(has(t, fmsg("not_in_this_group", "BARRED", "B"))) << t;
}

// A lowest-level code has a link of its own and no members. MID and TOP fail because they have
// members, NOWHERE because it has no link, and LEA because it is just the beginning of LEAF.
TEST_F(ProductGroups, HierarchyLettersTakeOnlyLowestLevelCodes) {
    // TOP holds MID, MID holds LEAF and GOOD; LEAF also stands under OTHER.
    hier_link("", "TOP");
    hier_link("TOP", "MID");
    hier_link("MID", "LEAF");
    hier_link("MID", "GOOD");
    hier_link("OTHER", "LEAF");
    const struct {
        const char* code;
        int leaf;
    } leaves[] = {{"LEAF", 1}, {"GOOD", 1}, {"MID", 0}, {"TOP", 0}, {"NOWHERE", 0}, {"LEA", 0}};
    for (const auto& l : leaves) EXPECT_EQ(pg_hier_leaf(l.code), l.leaf) << l.code;

    // The refusal must be the same under all three options: even "N", which lets a plain letter
    // take any code, does not let a hierarchy letter take MID.
    for (const char* option : {"F", "W", "N"}) {
        control('A', option, 'Y');
        struct {
            const char* code;
            int expect;
            // Chooses the script as well as the expectation: a refusal needs ENTER for its pop-up,
            // an accepted code gets no keys.
            bool refused_as_hierarchy;
        } cases[] = {{"MID", 0, true}, {"NOWHERE", 0, true}, {"GOOD", 1, false}, {"", 1, false}};
        for (const auto& c : cases) {
            int result = -1;
            const std::string t = screen_scripted(c.refused_as_hierarchy ? "ENTER\n" : "",
                                                  [&] { result = pg_group_check(c.code, 'A'); });
            EXPECT_EQ(result, c.expect) << option << " " << c.code << "\n" << t;
            EXPECT_EQ(has(t, "POPUP hier_error"), c.refused_as_hierarchy) << option << " " << c.code << "\n" << t;
        }
    }
}

// ---------------------------------------------------------------- look-ups

TEST_F(ProductGroups, BrowseOffersAllRestrictedOrHierarchyCodes) {
    control('B', "F", 'N');
    control('C', "F", 'Y');
    hier_link("", "TOP");
    hier_link("TOP", "LEAF");
    // Gives LEAF a second link, so a browse that listed links instead of codes would show it
    // twice.
    hier_link("OTHER", "LEAF");
    // The menu of a plain letter has two entries; the restricted browse
    // shows only the codes allowed in the letter.
    char code[11] = "";
    int chosen = -1;
    // DOWN moves to the second menu entry, the first F9 opens it and the second F9 takes the line
    // the browse stands on. BARRED would sort ahead of BONLY but is filtered out, so BONLY is
    // taken.
    std::string t = screen_scripted("DOWN\nF9\nF9\n", [&] { chosen = pg_browse('B', code); });
    EXPECT_EQ(chosen, 1) << t;
    EXPECT_FALSE(has(t, fmsg("hierarchies"))) << t;
    EXPECT_TRUE(has(t, "BROWSE \"" + fmsg("restricted_groups") + "\"")) << t;
    for (const char* shown : {"BONLY", "GOOD", "NOROW", "O'NEIL"}) EXPECT_TRUE(has(t, shown)) << shown << "\n" << t;
    EXPECT_FALSE(has(t, "BARRED")) << t;
    EXPECT_EQ(std::string(code), "BONLY");

    // All groups, from the code typed on.
    code[0] = '\0';
    t = screen_scripted("F9\nF9\n", [&] { chosen = pg_browse('B', code); });
    EXPECT_TRUE(has(t, "BROWSE \"" + fmsg("all_product_groups") + "\"")) << t;
    EXPECT_EQ(std::string(code), "BARRED") << t;
    std::snprintf(code, sizeof code, "GOOD");
    t = screen_scripted("F9\nF9\n", [&] { chosen = pg_browse('B', code); });
    // The ">" marks the line the browse stands on: with GOOD typed it opens there and not at the
    // top.
    EXPECT_TRUE(has(t, ">  GOOD")) << t;
    EXPECT_EQ(std::string(code), "GOOD");

    // A hierarchy letter adds the hierarchy codes: each lowest-level code
    // once, no code with members.
    std::snprintf(code, sizeof code, "X");
    t = screen_scripted("DOWN\nDOWN\nF9\nF9\n", [&] { chosen = pg_browse('C', code); });
    EXPECT_EQ(chosen, 1) << t;
    EXPECT_TRUE(has(t, "BROWSE \"" + fmsg("hierarchies") + "\"")) << t;
    EXPECT_EQ(std::string(code), "LEAF") << t;
    // Takes the first LEAF after the browse appears. The next one found must be the same as the
    // first one after the F9 key, which means that no second LEAF stands on the page before the
    // key is pressed.
    const size_t first = t.find("LEAF", t.find("BROWSE"));
    EXPECT_EQ(t.find("LEAF", first + 1), t.find("LEAF", t.find("KEY F9", first))) << t;
    // Cut at BROWSE so that text shown earlier does not count. TOP has a member and must not be
    // offered.
    EXPECT_FALSE(has(t.substr(t.find("BROWSE")), "TOP")) << t;

    // F1 in the menu or the browse changes nothing.
    std::snprintf(code, sizeof code, "KEEP");
    // chosen still holds the 1 of the call above, so the 0 expected here must come from this call.
    t = screen_scripted("F1\n", [&] { chosen = pg_browse('B', code); });
    EXPECT_EQ(chosen, 0);
    t = screen_scripted("F9\nF1\n", [&] { chosen = pg_browse('B', code); });
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(std::string(code), "KEEP");
}

TEST_F(ProductGroups, CrossReferencedCodesNeedTheirPair) {
    group("A1");
    group("B1");
    group("B2");
    group("C1");
    // B1 and B2 are allowed in every letter, so when one of them is refused below the cause is the
    // missing pair.
    restriction("B1", 'Y', "      ");
    restriction("B2", 'Y', "      ");
    // The letter of a pair is that of the parent: an 'A' row links a code of A to a code of B, a
    // 'B' row a code of B to one of C.
    xref('A', "A1", "B1");
    xref('A', "O'NEIL", "B2");
    xref('B', "B1", "C1");
    // Letters B and C need a pair with the parent from the letter before. B2 passes under O'NEIL
    // but not under A1, nor under "O", which is just the beginning of the parent. A and D are
    // tried with an empty parent, where the restriction row decides.
    const struct {
        const char* code;
        char letter;
        const char* parent;
        int expect;
    } cases[] = {
        {"B1", 'B', "A1", 1},     {"B2", 'B', "A1", 0},      {"B2", 'B', "O'NEIL", 1}, {"B2", 'B', "O", 0},
        {"C1", 'C', "B1", 1},     {"C1", 'C', "A1", 0},      {"B1", 'C', "A1", 0},
        {"BARRED", 'A', "", 0},   {"GOOD", 'A', "", 1},      {"GOOD", 'D', "", 1},
        {"BARRED", 'B', "A1", 0},  // no pair and not allowed
    };
    for (const auto& c : cases)
        EXPECT_EQ(pg_xref_allowed(c.code, c.letter, c.parent), c.expect) << c.code << " " << c.letter << " " << c.parent;
    // The letter passed is that of the code, not of the parent: 'B' finds the pair stored under
    // 'A'. With 'C' or 'A' the same two codes are not linked.
    EXPECT_EQ(pg_xref_linked('B', "A1", "B1"), 1);
    EXPECT_EQ(pg_xref_linked('C', "A1", "B1"), 0);
    EXPECT_EQ(pg_xref_linked('A', "A1", "B1"), 0);

    char code[11] = "";
    int chosen = -1;
    const std::string t = screen_scripted("F9\n", [&] { chosen = pg_xref_browse('B', "O'NEIL", code); });
    EXPECT_EQ(chosen, 1) << t;
    EXPECT_EQ(std::string(code), "B2");
    // The checks look at the text from the browse on. B1 belongs to another parent and GOOD to no
    // pair, so neither may be listed.
    const std::string page = t.substr(t.find("BROWSE"));
    EXPECT_FALSE(has(page, "B1")) << t;
    EXPECT_FALSE(has(page, "GOOD")) << t;
}

}  // namespace
