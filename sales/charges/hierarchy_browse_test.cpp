// The hierarchy code browse under the scripted screen driver, over a
// hierarchy table of the test's own.
#include "sales/charges/hierarchy_browse.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/db/dbi.h"
#include "platform/screen/screen_scripted.h"
#include "records/lists/code_hierarchy.h"
#include "sales/charges/charge_test_rows.h"

namespace {

using namespace charge_test;

TempCompanyEnvironment* const company = temp_company();

// T1 > A > A1, and T2 alone.
class HierarchyBrowse : public ::testing::Test {
protected:
    void SetUp() override {
        path = "cghier" + std::to_string(++count) + ".t";
        ASSERT_EQ(dbi_create(path.c_str(), 0, sizeof(hier_row), 0, 1, {{0, 20}, {10, 10}}), 0) << dbi_errmsg();
        handle = dbi_open(path.c_str(), 1, 0, 1);
        ASSERT_GE(handle, 0);
        for (const auto& [parent, code] : {std::pair{"", "T1"}, {"T1", "A"}, {"A", "A1"}, {"", "T2"}}) {
            const hier_row row = hier_make_row(parent, code, (std::string("Code ") + code).c_str());
            ASSERT_GE(dbi_write(handle, &row, sizeof row, 0), 0);
        }
    }
    void TearDown() override { dbi_close(handle, 0); }
    // Runs the browse under keys: whether a code was chosen, the code, the
    // transcript.
    bool run(const std::string& keys, std::string& code, std::string* transcript = nullptr) {
        bool chosen = false;
        const std::string t = screen_scripted(keys, [&] { chosen = CGHierarchyBrowse(handle, code, false); });
        if (transcript) *transcript = t;
        return chosen;
    }
    static inline int count = 0;
    std::string path;
    int handle = -1;
};

TEST_F(HierarchyBrowse, TwoLevelsDownTheChosenCodeComesBack) {
    std::string code = "OLD";
    std::string t;
    EXPECT_TRUE(run("DOWN\nF9\nF8\nF8\nF9\n", code, &t)) << t;
    EXPECT_EQ(code, "A1") << t;
    EXPECT_NE(t.find("Codes below A"), std::string::npos) << t;
}

TEST_F(HierarchyBrowse, ATopCodeMayBeChosenAndAListOfAllCodesIsOffered) {
    std::string code;
    EXPECT_TRUE(run("DOWN\nF9\nF9\n", code));
    EXPECT_EQ(code, "T1") << "a top code with codes below it";
    code = "A";
    std::string t;
    EXPECT_TRUE(run("F9\nF9\n", code, &t)) << t;
    EXPECT_EQ(code, "A") << "the list of all codes starts at the field's code\n" << t;
}

TEST_F(HierarchyBrowse, RefusedOrAbandonedChoicesLeaveTheField) {
    std::string code = "OLD";
    std::string t;
    // F8 on T2, which has nothing below it: refused, the same list again.
    EXPECT_FALSE(run("DOWN\nF9\nDOWN\nF8\nENTER\nF1\n", code, &t)) << t;
    EXPECT_NE(t.find("hier_code_is_lowest"), std::string::npos) << t;
    EXPECT_EQ(code, "OLD");
    EXPECT_FALSE(run("DOWN\nF9\nF8\nF13\n", code, &t)) << t;
    EXPECT_EQ(code, "OLD") << "F13 below leaves every level";
}

}  // namespace
