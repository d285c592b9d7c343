// The text search of the product and serial searches: the position of a
// pattern, trailing blanks cut in place, case folded; and the LIKE-style
// match of the description filter on the indexed tables.
#include "stock/product_search/text_search.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextSearch, FindsThePosition) {
    struct {
        const char* text;
        const char* pattern;
        int ignore_case;
        int position;
        const char* text_after;
        const char* pattern_after;
    } cases[] = {
        {"xxAB", "ab ", 1, 3, "xxAB", "ab"},
        {"xxAB", "ab ", 0, 0, "xxAB", "ab"},
        {"ABCABC", "CA", 0, 3, "ABCABC", "CA"},
        {"abc   ", "abc", 0, 1, "abc", "abc"},
        {"abc", "", 1, 0, "abc", ""},           // an empty pattern is nowhere
        {"ab", "abc", 1, 0, "ab", "abc"},       // longer than the text
        {"a b", "   ", 0, 2, "a b", " "},       // blanks only keep one blank
        {"   ", "   ", 0, 1, " ", " "},
        {"RED WOOL", "wool", 1, 5, "RED WOOL", "wool"},
        {"RED WOOL", "wool", 0, 0, "RED WOOL", "wool"},
        {"abab", "abb", 0, 0, "abab", "abb"},
    };
    for (const auto& c : cases) {
        char text[32], pattern[32];
        std::snprintf(text, sizeof text, "%s", c.text);
        std::snprintf(pattern, sizeof pattern, "%s", c.pattern);
        EXPECT_EQ(str_find_text(text, pattern, c.ignore_case), c.position) << c.text << " / " << c.pattern;
        EXPECT_STREQ(text, c.text_after) << c.text;
        EXPECT_STREQ(pattern, c.pattern_after) << c.pattern;
    }
}

TEST(TextSearch, LikeMatchWithWildcards) {
    struct {
        const char* text;
        const char* pattern;
        int match;
    } cases[] = {
        {"RED WOOL JUMPER", "wool", 1},
        {"RED WOOL JUMPER", "red%jumper", 1},
        {"RED WOOL JUMPER", "jumper%red", 0},
        {"RED WOOL JUMPER", "W_OL", 1},
        {"RED WOOL JUMPER", "W__L", 1},
        {"RED WOOL JUMPER", "W_L", 0},
        {"RED WOOL JUMPER", "%", 1},
        {"", "%", 1},
        {"", "a", 0},
        {"anything", "", 1},
        {"O'BRIEN CAP", "o'b", 1},
        {"aaab", "a%ab", 1},
        {"ab", "a%b%c", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(str_like_text(c.text, c.pattern), c.match) << c.text << " / " << c.pattern;
}

}  // namespace
