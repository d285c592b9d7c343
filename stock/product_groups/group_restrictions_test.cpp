// The restrictions form of a product group code, run under a script.
#include "stock/product_groups/group_restrictions.h"

#include <gtest/gtest.h>

#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen_scripted.h"
#include "stock/product_groups/product_groups_test_support.h"

namespace {

using namespace common_test;
using namespace pg_test;

bool has(const std::string& transcript, const std::string& text) { return transcript.find(text) != std::string::npos; }

// The keys that type the seven flags (all groups, A to F; '-' leaves a
// field as it is, '_' empties it) and accept with F9.
std::string flags_then_f9(const char* flags) {
    std::string keys;
    for (int i = 0; i < 7; ++i) {
        if (flags[i] == '_') keys += "=\n";
        else if (flags[i] != '-') keys += std::string("=") + flags[i] + "\n";
        keys += i < 6 ? "TAB\n" : "F9\n";
    }
    return keys;
}

// The row's flags as seven characters, or "none".
std::string stored(const char* code) {
    stpgres_row row{};
    if (!restriction_row(code, &row)) return "none";
    return std::string(1, row.all_groups) + std::string(&row.group_a, 6);
}

class GroupRestrictions : public ::testing::Test {
protected:
    void SetUp() override {
        clear_groups();
        group("G1");
        restriction("OLD", 'Y', "YYYYYY");
        restriction("OLDN", 'N', "NNNNNN");
    }
    int run(const char* code, const std::string& keys, std::string* transcript = nullptr) {
        int result = -1;
        const std::string t = screen_scripted(keys, [&] { result = pg_restrict_maint(code); });
        EXPECT_FALSE(has(t, "UNUSED")) << t;
        EXPECT_FALSE(has(t, "SCRIPT ENDED")) << t;
        if (transcript) *transcript = t;
        return result;
    }
};

TEST_F(GroupRestrictions, F9StoresTheFlagsOfACode) {
    const struct {
        const char* code;
        const char* typed;
        const char* expect;  // the row after F9
    } cases[] = {
        {"NEW1", "NNYNNNN", "NNYNNNN"},
        {"NEW2", "Y------", "Y      "},  // all groups, every letter blank
        {"NEW3", "YYYYYYY", "YYYYYYY"},
        {"OLD", "N-NN---", "NYNNYYY"},  // an existing row rewritten
        {"O'NEIL", "NY-----", "NY     "},
        {"NEW4", "nnynnnn", "NNYNNNN"},  // flags are upper-cased
    };
    for (const auto& c : cases) {
        std::string t;
        EXPECT_EQ(run(c.code, flags_then_f9(c.typed), &t), 1) << c.code << "\n" << t;
        EXPECT_EQ(stored(c.code), c.expect) << c.code << "\n" << t;
    }
    EXPECT_EQ(stored("O'"), "none");
}

TEST_F(GroupRestrictions, ContradictingFlagsAreRefused) {
    const struct {
        const char* typed;
    } cases[] = {{"YYYNYYY"}, {"YN-----"}, {"NYYYYYY"}};
    for (const auto& c : cases) {
        std::string t;
        EXPECT_EQ(run("NEWX", flags_then_f9(c.typed) + "ENTER\nF1\n", &t), 0) << c.typed << "\n" << t;
        EXPECT_TRUE(has(t, "POPUP invalid_combination")) << c.typed << "\n" << t;
        EXPECT_EQ(stored("NEWX"), "none") << c.typed;
    }
    // The clerk may put it right and store it after the refusal.
    std::string t;
    EXPECT_EQ(run("NEWX", flags_then_f9("YYYNYYY") + "ENTER\n" + flags_then_f9("NYYNYYY"), &t), 1) << t;
    EXPECT_EQ(stored("NEWX"), "NYYNYYY") << t;
}

TEST_F(GroupRestrictions, ClearingEveryFlagErasesTheRow) {
    EXPECT_EQ(run("OLD", flags_then_f9("_______")), 1);
    EXPECT_EQ(stored("OLD"), "none");
    // No flag Y at all counts as cleared.
    EXPECT_EQ(run("OLDN", flags_then_f9("-------")), 1);
    EXPECT_EQ(stored("OLDN"), "none");
    // A new code without a flag Y writes nothing.
    EXPECT_EQ(run("NEW5", flags_then_f9("NNN____")), 1);
    EXPECT_EQ(stored("NEW5"), "none");
}

TEST_F(GroupRestrictions, F1LeavesTheRowAsItWas) {
    EXPECT_EQ(run("OLD", "=N\nTAB\n=N\nF1\n"), 0);
    EXPECT_EQ(stored("OLD"), "YYYYYYY");
}

TEST_F(GroupRestrictions, FlagsOtherThanYesOrNoAreRefused) {
    std::string t;
    EXPECT_EQ(run("NEW6", flags_then_f9("NYXNNNN") + "ENTER\n=N\nF9\n", &t), 1) << t;
    EXPECT_TRUE(has(t, "POPUP yes_or_no")) << t;
    EXPECT_TRUE(has(t, "READ group_restrictions.group_b = \"X\"")) << t;  // read again at the fault
    EXPECT_EQ(stored("NEW6"), "NYNNNNN");
}

TEST_F(GroupRestrictions, ShowsTheRowAndTheHierarchyLetters) {
    control('B', "F", 'Y');
    std::string t;
    run("OLD", "F1\n", &t);
    EXPECT_TRUE(has(t, "FORM group_restrictions (st/st_pg_restrict)")) << t;
    EXPECT_TRUE(has(t, "group_code = \"OLD\"")) << t;
    EXPECT_TRUE(has(t, "hierarchy_b = \"Hierarchy\"")) << t;
    EXPECT_TRUE(has(t, "hierarchy_a = \"\"")) << t;
    EXPECT_TRUE(has(t, "READ group_restrictions.all_groups = \"Y\"")) << t;
    // The caller's application comes back.
    setapp("st", "st_stock_maint", 10);
    run("OLD", "F1\n");
    EXPECT_EQ(std::string(c_appid), "st/st_stock_maint");
}

}  // namespace
