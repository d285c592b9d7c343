/*
 * Runs op_split_code over a table of codes and once with a buffer that is too small. Both the
 * result and the text left in the buffer are compared, so a refused code is also checked to be
 * unchanged.
 */
#include "common/ledgers/nominal_codes/code_split.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(CodeSplit, CodesAgainstTheirStructure) {
    // The zeros end the list of lengths: three segments here, one in the next.
    const int four_three_two[5] = {4, 3, 2, 0, 0};
    const int one_segment[5] = {6, 0, 0, 0, 0};
    struct split_case {
        const char* code;
        const int* lengths;
        int result;
        const char* rewritten;
    };
    const split_case cases[] = {
        {"ABCD123XY", four_three_two, 0, "ABCD-123-XY"},
        {"ABCD-123-XY", four_three_two, 0, "ABCD-123-XY"},
        {"AB-CD12-3XY", four_three_two, 0, "ABCD-123-XY"},  // hyphens anywhere are dropped first
        {"ABCD123XY   ", four_three_two, 0, "ABCD-123-XY"},
        {"ABCD", four_three_two, 1, "ABCD"},           // stops at the first boundary
        {"ABCD123", four_three_two, 2, "ABCD-123"},
        {"ABC", four_three_two, -1, "ABC"},            // ends inside a segment
        {"ABCD123XYZ", four_three_two, -1, "ABCD123XYZ"},  // longer than the structure
        {"AB?D*!1XY", four_three_two, 0, "AB?D-*!1-XY"},
        {"ABCD 123XY", four_three_two, -1, "ABCD 123XY"},  // a blank inside
        {"ABCD/123XY", four_three_two, -1, "ABCD/123XY"},
        {"ABCDEFGHIJKLMNOPQ", four_three_two, -1, "ABCDEFGHIJKLMNOPQ"},  // 17 characters
        {"", four_three_two, -1, ""},
        {"100200", one_segment, 0, "100200"},
    };
    for (const split_case& c : cases) {
        // The code is rewritten in place, so each case gets a writable copy; 32 bytes leave room
        // for 16 characters and their hyphens.
        char code[32];
        std::snprintf(code, sizeof code, "%s", c.code);
        EXPECT_EQ(op_split_code(code, sizeof code, c.lengths), c.result) << c.code;
        EXPECT_STREQ(code, c.rewritten) << c.code;
    }
}

// The code and its NUL fill the 10 bytes exactly, so it is valid as it stands and only the two
// added hyphens make it too long.
TEST(CodeSplit, RewriteThatWouldNotFitIsRefusedAndLeavesTheCode) {
    const int lengths[5] = {4, 3, 2, 0, 0};
    char code[10] = "ABCD123XY";  // the hyphenated form needs 12 bytes
    EXPECT_EQ(op_split_code(code, sizeof code, lengths), -1);
    EXPECT_STREQ(code, "ABCD123XY");
}

}  // namespace
