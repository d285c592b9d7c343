/*
 * Calls temp_company() during static initialization and keeps its result; defines no test.
 */
#include "common/excise/excise.h"

#include <gtest/gtest.h>

#include "common/testing/common_test_support.h"

namespace {

const auto* env = temp_company();

}  // namespace
