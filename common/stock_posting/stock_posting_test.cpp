// The valuation of stock movements on a temporary company.
#include <gtest/gtest.h>

#include "common/stock_posting/stock_posting.h"
#include "common/testing/common_test_support.h"

namespace {
[[maybe_unused]] auto* env = temp_company();
}  // namespace
