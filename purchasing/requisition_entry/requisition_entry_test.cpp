// The requisition number screen and header entry on the temporary
// company, driven through the scripted screen.
#include "purchasing/requisition_entry/requisition_entry.h"

#include <gtest/gtest.h>

#include "common/screens/testing/common_test_support.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

TEST(RequisitionEntry, YesNoTakesOnlyTheFourLetters) {
    EXPECT_TRUE(poreq_yes_no("Y"));
    EXPECT_TRUE(poreq_yes_no("n"));
    EXPECT_FALSE(poreq_yes_no("X"));
    EXPECT_FALSE(poreq_yes_no(""));
}

}  // namespace
