// The yes/no field check under the script driver.
#include "common/screens/field_checks/field_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"

namespace {

using namespace common_test;

const auto* env = temp_company();

TEST(YesNoField, OnlyTheFirstCharacterCounts) {
    struct row {
        const char *typed, *after;
        int result;
    } cases[] = {
        {"y", "Y", 0}, {"N", "N", 0}, {"n", "N", 0}, {"Yes", "Yes", 0}, {"no", "No", 0},
        {"", "", 1}, {" Y", " Y", 1}, {"x", "X", 1},
    };
    // The three ENTERs answer the three pop-ups the table raises: the empty text, " Y" and "x".
    const child_result r = in_process([&] {
        for (const row& c : cases) {
            // The check writes into its argument, so each case works on a copy and not on the
            // string literal.
            char field[8];
            std::snprintf(field, sizeof field, "%s", c.typed);
            EXPECT_EQ(check_yes_no(field), c.result) << "'" << c.typed << "'";
            EXPECT_STREQ(field, c.after) << "'" << c.typed << "'";
        }
    }, "ENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    size_t shown = 0;
    // Stepping one character past each match lets the search find the next pop-up; without it the
    // same one would be found for ever.
    for (size_t at = 0; (at = r.transcript.find("POPUP invalid_yes_no", at)) != std::string::npos; ++at) ++shown;
    EXPECT_EQ(shown, 3u) << r.transcript;
    EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << r.transcript;
}

}  // namespace
