// The charge calculation's trace prompt, in a program of its own: the
// trace switch is read once a process.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "common/screens/charge_repository/charge_repository.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen_scripted.h"
#include "sales/charges/charge_calculation.h"
#include "sales/charges/charge_test_rows.h"
#include "sales/charges/engine_lists.h"

namespace {

using namespace charge_test;

// Set up during static initialisation, ahead of the test body.
TempCompanyEnvironment* const company = temp_company();

TEST(ChargeTrace, DoNothingAtThePromptCalculatesNothingAndRestoresTheApplication) {
    // Must come before the calculation: the switch is read once in a process, so setting it later
    // would bring no prompt.
    setenv("RAZEVUDIDIZI", "Y", 1);
    setapp("op", "order_entry", 10);
    // A copy of the text, because c_appid itself is compared again after the calculation.
    const std::string before = c_appid;
    ll_list* repository = CGRepListNew();
    CGSchemeList* schemes = CGSchemeListNew();
    cg_calculation_call call{};
    call.option_name = "op_order_entry";
    call.calculation_entity = "sop_order_detail";
    call.entity_type = "OPORD";
    call.scheme_list = schemes;
    call.repository_list = repository;
    call.entity_key = "X";
    call.line_order = "L";
    call.basecurr = "GBP";
    // Starts at -1 so that the 0 expected below can only have come from the calculation's return.
    int count = -1;
    const std::string t = screen_scripted("F1\n", [&] { count = CGChargeCalculation(call); });
    unsetenv("RAZEVUDIDIZI");
    EXPECT_EQ(count, 0) << t;
    EXPECT_NE(t.find("F1 Do nothing, F2 POP parameters, F3 Parameters to stderr"), std::string::npos) << t;
    EXPECT_EQ(std::string(c_appid), before);
    // The call struct holds plain pointers to both lists, so the test frees them once the
    // calculation is over.
    CGSchemeListFree(schemes);
    CGRepListFree(repository);
}

}  // namespace
