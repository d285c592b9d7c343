// Tolerance texts: which parse.
#include "common/tolerances/tolerances.h"

#include <gtest/gtest.h>

namespace {

// The refused texts cover two limits on one side, a third term, '%' after the digits, a letter, a
// lower percentage above 100 and a doubled '%'.
TEST(Tolerances, TextsOfAtMostTwoSignedTermsParse) {
    const struct {
        const char* text;
        int valid;
    } cases[] = {
        {"", 1},         {"+10", 1},      {"+10 -5", 1},  {"+%10 -%2.5", 1}, {"-5", 1},     {"0 -3", 1},
        {"+1 +2", 0},    {"-1 -2", 0},    {"+1 -2 +3", 0}, {"+1%", 0},        {"+1x", 0},    {"-%150", 0},
        {"+%150", 1},    {"%%5", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(tol_check_syntax(c.text), c.valid) << '"' << c.text << '"';
}

}  // namespace
