// The printed contract on the spool: pages with their tails, technical
// pages once a product, the reprint mark, a contract of comments only.
#include "purchasing/contracts/contract_print.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "common/purchasing/contracts/contract_test_rows.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"

namespace {

using namespace common_test;
using namespace contract_test;

TempCompanyEnvironment* const company = temp_company();

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Prints K1 to a spool of its own; the spool's text.
std::string printed(char print_status = 'N') {
    const child_result r = in_child([print_status] {
        setapp("pq", "schedule_entry", 10);
        contract_mode_set(true);
        contract_decimals_set(2, 2);
        contract_header h{};
        contract_header_terms t{};
        ASSERT_GE(contract_header_read(3, "K1", 0, h, t), 0);
        t.print_status[0] = print_status;
        ASSERT_GE(spoolopn(4, "contract"), 0);
        const contract_print_page page = contract_print(h, t);
        spoolcl();
        std::printf("TOTAL %.2f UNIT [%s] PAGES %d\n", page.total_value, page.total_unit.c_str(), page.page_number);
        std::fflush(stdout);
    });
    EXPECT_EQ(r.status, 0);
    return newest_spool_text();
}

class ContractPrint : public ::testing::Test {
protected:
    void SetUp() override {
        set_projects({"DA0534"});
        see_projects();
        clear_contracts();
        put_header("K1", 0, 0);
    }
};

TEST_F(ContractPrint, ThreePagesEndWithTwoContinuedTailsAndTheLastTail) {
    // Two printed lines a product line: 50 lines need three pages.
    for (int i = 1; i <= 50; ++i) put_line("K1", {i, 'P', ("P" + std::to_string(i)).c_str(), 1, 2});
    const std::string spool = printed();
    EXPECT_EQ(count_of(spool, "continued on the next page"), 2u) << spool;
    EXPECT_EQ(count_of(spool, "End of contract K1"), 1u) << spool;
    std::smatch m;
    std::vector<std::string> tails;
    const std::regex tail("Page (\\d) +(continued on the next page|End of contract)");
    for (auto it = std::sregex_iterator(spool.begin(), spool.end(), tail); it != std::sregex_iterator(); ++it)
        tails.push_back((*it)[1].str() + ((*it)[2].str()[0] == 'c' ? " tail1" : " tail2"));
    EXPECT_EQ(tails, (std::vector<std::string>{"1 tail1", "2 tail1", "3 tail2"})) << spool;
    EXPECT_NE(spool.find("Total value 100.00"), std::string::npos) << spool;
    EXPECT_EQ(spool.find("REPRINT"), std::string::npos);
}

TEST_F(ContractPrint, AReprintSaysSo) {
    put_line("K1", {1, 'P', "P1", 1, 2});
    const std::string spool = printed('Y');
    EXPECT_NE(spool.find("REPRINT"), std::string::npos) << spool;
}

TEST_F(ContractPrint, CommentsOnlyHaveNoUnitAndNoValue) {
    put_line("K1", {1, 'C', "A", 0, 0});
    put_line("K1", {2, 'C', "B", 0, 0});
    const std::string spool = printed();
    EXPECT_NE(spool.find("comment A"), std::string::npos) << spool;
    EXPECT_NE(spool.find("Total value 0.00 "), std::string::npos) << spool;
}

}  // namespace
