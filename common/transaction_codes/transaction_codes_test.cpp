/*
 * Does no more than create the temporary company at program start.
 */
#include "common/transaction_codes/transaction_codes.h"

#include <gtest/gtest.h>

#include "common/testing/common_test_support.h"

namespace {

const auto* env = temp_company();

}  // namespace
