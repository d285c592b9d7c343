// Requisition line entry on the temporary company, driven through the
// scripted screen.
#include "purchasing/requisition_line_entry/requisition_line_entry.h"

#include <gtest/gtest.h>

#include "common/screens/testing/common_test_support.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

}  // namespace
