/*
 * Calls temp_company once, while the program's static objects are initialised.
 */
#include "common/sales_analysis/sales_analysis.h"

#include <gtest/gtest.h>

#include "common/testing/common_test_support.h"

namespace {

const auto* env = temp_company();

}  // namespace
