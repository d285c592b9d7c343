#include <gtest/gtest.h>
TEST(LineDetails, Builds) {}
