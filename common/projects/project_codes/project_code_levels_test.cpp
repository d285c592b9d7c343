/*
 * Checks the type letter's fallback and the row test against a table of letter, level, code and
 * row type. The settings outlive a test, so both tests end by putting back what they changed.
 */
#include "common/projects/project_codes/project_code_levels.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Char arrays leave no padding, so 21 + 11 puts type at byte 32, where project_code_level_ok reads
// it.
struct prer_like {
    char code[21];
    char code2[11];
    char type[2];
    char description[41];
};

prer_like row_of(const char* code, char type) {
    prer_like r{};
    // Copies at most 20 characters; the zeroed row supplies the NUL.
    std::strncpy(r.code, code, sizeof r.code - 1);
    r.type[0] = type;
    return r;
}

TEST(ProjectCodeLevels, TypeLetterFallsBackToBoth) {
    EXPECT_EQ(project_type_letter(1, 'X'), 'B');
    EXPECT_EQ(project_type_letter(1, 'E'), 'E');
    EXPECT_EQ(project_type_letter(0, 'R'), 'E');  // only asked
    project_type_letter(1, 'B');
}

TEST(ProjectCodeLevels, RowSuitsLetterAndLevel) {
    struct Case {
        char letter;
        int level;
        const char* code;
        char type;
        int ok;
    };
    const Case cases[] = {
        {'B', 0, "MAT", 'E', 1},     {'B', 0, "MAT-01", 'R', 1},  {'E', 0, "MAT", 'E', 1},
        {'E', 0, "MAT", 'R', 0},     {'R', 0, "REV", 'R', 1},     {'B', 1, "MAT", 'E', 1},
        {'B', 1, "MAT-01", 'E', 0},  {'B', 2, "MAT", 'E', 0},     {'B', 2, "MAT-01", 'E', 1},
        {'E', 2, "MAT-01", 'R', 0},  {'B', 7, "MAT-01", 'E', 1},
    };
    // The last case keeps level 7, which matches neither 1 nor 2, so "MAT-01" passes.
    for (const Case& c : cases) {
        project_type_letter(1, c.letter);
        project_level_setting(1, c.level);
        const prer_like r = row_of(c.code, c.type);
        EXPECT_EQ(project_code_level_ok(&r), c.ok) << c.letter << " " << c.level << " " << c.code << " " << c.type;
    }
    project_type_letter(1, 'B');
    project_level_setting(1, 0);
}

}  // namespace
