// Rules of a scheme ordered by the customer hierarchy of a temporary
// company.
#include "sales/charges/rule_ordering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sales/charges/charge_test_rows.h"

namespace {

using namespace charge_test;

TempCompanyEnvironment* const company = temp_company();

void customer_link(const char* parent, const char* code) {
    char row[42] = {};
    put_text(row, parent, 10, true);
    put_text(row + 10, code, 10, true);
    write_row("SLFILESDD", "slcusths.m", row);
}

cg_rule_line line(int rule, int n, const char* customer, const char* hierarchy) {
    cg_rule_line l{};
    std::snprintf(l.rule_number, sizeof l.rule_number, "%04d", rule);
    std::snprintf(l.line_number, sizeof l.line_number, "%04d", n);
    std::snprintf(l.customer, sizeof l.customer, "%s", customer);
    std::snprintf(l.cust_hier, sizeof l.cust_hier, "%s", hierarchy);
    std::snprintf(l.description, sizeof l.description, "rule %d/%d", rule, n);
    return l;
}

TEST(RuleOrdering, PlainCodesThenByTopDeeperFirstThenTheRest) {
    // T1 > A > A1 and T0 > B; X and Y lead to each other.
    customer_link("", "T1");
    customer_link("T1", "A");
    customer_link("A", "A1");
    customer_link("", "T0");
    customer_link("T0", "B");
    customer_link("X", "Y");
    customer_link("Y", "X");
    std::vector<cg_rule_line> lines = {
        line(1, 1, "", "T1"),   line(2, 1, "ZZ", ""),   line(3, 1, "", "A"),  line(4, 1, "", "A1"),
        line(4, 2, "", "A1"),   line(5, 1, "", "NOPE"), line(6, 1, "AA", ""), line(7, 1, "", "B"),
        line(8, 1, "", ""),     line(9, 1, "", "Y"),
    };
    CGOrderRulesByHierarchy(true, lines);
    std::vector<std::string> got;
    for (const cg_rule_line& l : lines) got.push_back(std::string(l.rule_number) + " " + l.description);
    const std::vector<std::string> expected = {
        "0001 rule 6/1",  // plain codes by code
        "0002 rule 2/1",
        "0003 rule 7/1",  // top T0
        "0004 rule 4/1",  // top T1: two levels down, its lines together
        "0004 rule 4/2",
        "0005 rule 3/1",  // one level down
        "0006 rule 1/1",  // the top itself
        "0007 rule 8/1",  // no top: blank code first, then by code
        "0008 rule 5/1",
        "0009 rule 9/1",  // the cycle ends and reaches no top
    };
    EXPECT_EQ(got, expected);
}

}  // namespace
