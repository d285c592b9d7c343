// The cost-centre browse on both back ends: header mode with a prefix,
// the create filter, and a prefix holding a quote.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/nominal_codes/code_structure.h"
#include "common/ledgers/nominal_validation/cost_browses.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/backend_company.h"
#include "tables/nominal_validation.h"

namespace {

using common_test::child_result;
using common_test::clear_table;
using common_test::in_process;
using common_test::put_row;
using common_test::set_key;

TempCompanyEnvironment* const company_env = temp_company();

void put_cost(const char* code, char create) {
    nlcost_row r{};
    field_set(r.cost_code, code);
    field_set(r.description, (std::string("Centre ") + code).c_str());
    field_set(r.currency, "GBP");
    reinterpret_cast<char*>(&r)[224] = create;
    put_row("nl/nlcost.m", r);
}

class CostBrowse : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped()) return;
        set_key("NLCCSTR", "3-2");
        clear_table("nl/nlcost.m");
        for (const auto& [code, create] : std::vector<std::pair<const char*, char>>{
                 {"100", 'N'}, {"100-10", 'Y'}, {"100-20", 'n'}, {"200", 'N'}, {"200-10", 'y'}, {"O'1", 'N'},
                 {"O'1-10", 'N'}})
            put_cost(code, create);
    }
    void TearDown() override {
        if (!IsSkipped()) set_key("NLCCSTR", nullptr);
        BackendCompanyTest::TearDown();
    }
    // The codes one browse page lists.
    std::vector<std::string> listed(char mode, const char* create, const char* prefix) {
        const child_result r = in_process(
            [&] {
                char probe[32] = "100-10";
                cc_code_valid(probe, sizeof probe);  // the structure the browse follows
                char row[244] = {};
                const int handle = FileOpen(246, 1);
                ASSERT_GE(handle, 0);
                nl_cost_browse(handle, row, 0, 16, mode, create, prefix);
            },
            "F1\n", company());
        EXPECT_EQ(r.status, 0) << r.transcript;
        std::vector<std::string> codes;
        const size_t browse = r.transcript.find("BROWSE");
        if (browse == std::string::npos) return codes;
        size_t at = r.transcript.find('\n', browse) + 1;
        at = r.transcript.find('\n', at) + 1;  // the column heading
        while (at < r.transcript.size() && r.transcript.compare(at, 2, "  ") == 0 &&
               r.transcript.compare(at, 6, "  KEYS") != 0) {
            const size_t end = r.transcript.find('\n', at);
            const std::string line = r.transcript.substr(at + 5, end - at - 5);
            if (line.find("Centre ") != std::string::npos) codes.push_back(line.substr(0, line.find(' ')));
            at = end + 1;
        }
        return codes;
    }
};

TEST_P(CostBrowse, ModesFiltersAndPrefixes) {
    using v = std::vector<std::string>;
    // Header mode: every first-level cost centre but the prefix (O'1 is no
    // code of the structure at all).
    EXPECT_EQ(listed('H', "", "100"), (v{"200"}));
    EXPECT_EQ(listed('H', "", ""), (v{"100", "200"}));
    // The create filter: complete codes allowing creation, either case.
    EXPECT_EQ(listed(' ', "C", ""), (v{"100-10", "200-10"}));
    // A prefix holding a quote lists exactly its own codes.
    EXPECT_EQ(listed(' ', "", "O'1"), (v{"O'1", "O'1-10"}));
    EXPECT_EQ(listed('D', "", "O'1"), v{});
    EXPECT_EQ(listed('D', "", "100"), (v{"100-10", "100-20"}));
}

BACKEND_TESTS(CostBrowse);

TEST(FormExit, TheStateIsKeptUntilSetAgain) {
    form_exit_set(2);
    EXPECT_EQ(form_exit_get(), 2);
    form_exit_set(0);
    EXPECT_EQ(form_exit_get(), 0);
}

}  // namespace
