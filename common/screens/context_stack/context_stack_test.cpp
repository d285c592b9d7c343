#include "common/screens/context_stack/context_stack.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Nests calls of one subroutine until depth calls are under way, noting
// the deepest depth reached; every level returns.
void nest(gosub_stack& stack, int depth, int& deepest) {
    gosub(stack, "nest", [&] {
        if (stack.depth > deepest) deepest = stack.depth;
        if (stack.depth < depth) nest(stack, depth, deepest);
        return gosub_return(stack);
    });
}

TEST(ContextStack, EightNestedCallsWorkAndComeBack) {
    gosub_stack stack;
    int deepest = 0;
    nest(stack, 8, deepest);
    EXPECT_EQ(deepest, 8);
    EXPECT_EQ(stack.depth, 0);
}

TEST(ContextStack, LocalsChangedBySubroutinesAreSeenAtTheCallSite) {
    gosub_stack stack;
    int result = 0;
    int calls = 0;
    // A subroutine with early returns on its failure paths, called from
    // another subroutine, as the order deletion calls the context set-up.
    auto set_up = [&] {
        ++calls;
        return gosub_return(stack);
    };
    auto remove = [&](bool locked) {
        gosub(stack, "setup", set_up);
        EXPECT_EQ(stack.depth, 1);
        if (!locked) {
            result = -1;
            return gosub_return(stack);
        }
        result = 1;
        return gosub_return(stack);
    };
    gosub(stack, "L1700", [&] { remove(false); });
    EXPECT_EQ(result, -1);
    gosub(stack, "L1700", [&] { remove(true); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(stack.depth, 0);
}

TEST(ContextStackDeathTest, TheNinthNestedCallEndsTheProgram) {
    gosub_stack stack;
    int deepest = 0;
    EXPECT_EXIT(nest(stack, 9, deepest), ::testing::ExitedWithCode(1), "subroutine calls nested too deeply");
}

TEST(ContextStackDeathTest, AReturnWithoutACallEndsTheProgram) {
    gosub_stack stack;
    EXPECT_EXIT(gosub_return(stack), ::testing::ExitedWithCode(1), "return from a subroutine that was not called");
    // Returning twice from one call is the same fault.
    EXPECT_EXIT(gosub(stack, "convord",
                      [&] {
                          gosub_return(stack);
                          gosub_return(stack);
                      }),
                ::testing::ExitedWithCode(1), "return from a subroutine that was not called");
}

TEST(ContextStackDeathTest, ASubroutineWithoutAReturnEndsTheProgram) {
    gosub_stack stack;
    EXPECT_EXIT(gosub(stack, "AfterDetails", [] {}), ::testing::ExitedWithCode(1),
                "subroutine AfterDetails ends without a return");
}

}  // namespace
