#include <gtest/gtest.h>

#include <string>

#include "platform/base/globals.h"
#include "records/services/close_all.h"

namespace {

std::string calls;
void handler_a() { calls += "a"; }
void handler_b() { calls += "b"; }
void handler_c() { calls += "c"; }

TEST(CloseAll, RunsTheHandlersInSlotOrderOnceAndClosesAllTables) {
    calls.clear();
    errcode = 99;
    EXPECT_EQ(close_all_tables(), 0);  // nothing registered: only the tables are closed
    EXPECT_EQ(errcode, 0);
    EXPECT_EQ(calls, "");

    onclose_handler_register(1, handler_a);
    onclose_handler_register(1, handler_b);
    onclose_handler_register(1, handler_a);  // twice: two slots, runs twice
    onclose_handler_register(0, handler_b);  // its slot is freed ...
    onclose_handler_register(1, handler_c);  // ... and taken again first
    onclose_handler_register(0, handler_c);
    onclose_handler_register(0, handler_c);  // not there any more: nothing happens
    onclose_handler_register(1, handler_c);
    EXPECT_EQ(close_all_tables(), errcode);
    EXPECT_EQ(calls, "aca");
    // The table is empty afterwards.
    EXPECT_EQ(close_all_tables(), 0);
    EXPECT_EQ(calls, "aca");
}

TEST(CloseAllDeathTest, ASeventeenthHandlerEndsTheProgram) {
    EXPECT_EXIT(
        {
            for (int i = 0; i < ONCLOSE_SLOTS; ++i) onclose_handler_register(1, handler_a);
            onclose_handler_register(1, handler_b);
        },
        ::testing::ExitedWithCode(1), "No room for another on-close handler");
}

}  // namespace
