/*
 * A single test that passes once the order memo header compiles.
 */
#include "common/order_memos/order_memos.h"

#include <gtest/gtest.h>

TEST(OrderMemos, Placeholder) { SUCCEED(); }
