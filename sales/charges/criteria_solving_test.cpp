// Criteria, base calculations and single tokens decided over sales orders
// on the seeded entity-join map and token tables of a temporary company.
#include "sales/charges/criteria_solving.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "sales/charges/calculation_block.h"
#include "sales/charges/charge_test_rows.h"
#include "sales/charges/engine_caches.h"
#include "sales/charges/engine_lists.h"
#include "sales/charges/engine_tables.h"
#include "sales/charges/scheme_tables.h"
#include "tables/sales_orders.h"

namespace {

using namespace charge_test;
using namespace common_test;

// Holds the temporary company from temp_company(), called once as the test program starts, before
// a suite writes its rows.
TempCompanyEnvironment* const company = temp_company();

// The row starts zeroed, so the order number is the one column with a value. It is copied into a
// char array of exactly the row's size because write_row is given plain bytes.
void header(const char* order) {
    ophead_row h{};
    std::snprintf(h.order_number, sizeof h.order_number, "%s", order);
    char row[sizeof h];
    std::memcpy(row, &h, sizeof row);
    write_row("OPFILESDD", "ophead.m", row);
}

void line(const char* order, int n, const char* type, double value, const char* product = "ABC") {
    opdet_row l{};
    std::snprintf(l.line_key, sizeof l.line_key, "%-10.10s%04d", order, n);
    std::snprintf(l.line_type, sizeof l.line_type, "%s", type);
    std::snprintf(l.warehouse, sizeof l.warehouse, "W1");
    std::snprintf(l.product, sizeof l.product, "%s", product);
    l.net_value = value;
    char row[sizeof l];
    std::memcpy(row, &l, sizeof row);
    write_row("OPFILESDD", "opdet.m", row);
}

// The rows and token tables are written once for the suite and shared, so a test that changes a
// row must put it back. The calculation block is set up again for each test by on_order.
class Solving : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        header("SC00000001");
        line("SC00000001", 1, "P", 10, "12.50");
        line("SC00000001", 2, "S", 20);
        line("SC00000001", 3, "P", 30.5);
        header("SC00000002");  // no lines
        ASSERT_EQ(cg_replace_criteria('G', "9001", "001_LINETYPE==\"S\""), 1);
        // A token over two columns: the numbers 1 and 2 put the warehouse before the product in
        // the joined text.
        token_row("WHSPROD", "CONDITION");
        xref_row("", "op_order_entry", "WHSPROD", 1, "sop_order_detail", "warehouse");
        xref_row("", "op_order_entry", "WHSPROD", 2, "sop_order_detail", "product");
        token_row("PRODNUM", "UNITVAL");
        xref_row("", "op_order_entry", "PRODNUM", 1, "sop_order_detail", "product");
        // Points at a table to which no join is seeded, so a condition using it cannot be solved.
        // The group order test uses this to detect whether a group was read.
        token_row("HIERROW", "CONDITION");
        xref_row("", "op_order_entry", "HIERROW", 1, "product_group_hier", "code");
        token_row("LINEDESC", "CONDITION");
        xref_row("", "op_order_entry", "LINEDESC", 1, "sop_order_detail", "description");
        // The order tables keep their dates as texts; a site that joins a
        // line to its transport plan reaches a date column.
        ej_head("sop_order_detail", "transport_detail", 1, false);
        // Joins on characters 1 to 14 of the line key, which is the whole key as line() builds it.
        ej_detail("sop_order_detail", "transport_detail", 1, "sop_order_detail", "line_key", 1, 14);
        char plan[650] = {};
        put_text(plan, "SC000000010001", 15, false);
        put_i32(plan + 40, 46000);  // arrival_date, a day number
        write_row("OPFILESDD", "optrnsd.m", plan);
        token_row("ARRIVAL", "UNITVAL");
        xref_row("", "op_order_entry", "ARRIVAL", 1, "transport_detail", "arrival_date");
        token_row("ARRIVALON", "CONDITION");
        xref_row("", "op_order_entry", "ARRIVALON", 1, "transport_detail", "arrival_date");
    }
    void SetUp() override { on_order("SC00000001"); }
    // The cache call comes before the list is freed, while cgglob.entity_list still points to it.
    void TearDown() override {
        CGCacheList(2, nullptr);
        CGEntityListFree(entities);
    }
    // May be called several times in one test. Wiping cgglob also resets calc_mode, so no case
    // inherits the enquiry mode of another, while the entity list is created once and handed on.
    // The option, entity and key are set before the last cache call.
    void on_order(const char* order) {
        CGCacheList(2, nullptr);
        std::memset(&cgglob, 0, sizeof cgglob);
        std::snprintf(cgglob.option_name, sizeof cgglob.option_name, "op_order_entry");
        std::snprintf(cgglob.calculation_entity, sizeof cgglob.calculation_entity, "sop_order_header");
        std::snprintf(cgglob.entity_key, sizeof cgglob.entity_key, "%s", order);
        if (!entities) entities = CGEntityListNew();
        cgglob.entity_list = entities;
        CGCacheList(0, nullptr);
    }
    // -1 true, 0 false, 99 not solvable.
    static int decide(const char* text) {
        // Starts at a non-zero value, which would count as true, so an expected 0 also proves that
        // SolveCriteria wrote the result.
        int result = 7;
        if (!SolveCriteria(text, &result)) return 99;
        return result ? -1 : 0;
    }
    CGEntityList* entities = nullptr;
};

TEST_F(Solving, CriteriaHoldWhenSomeLineMakesThemTrue) {
    const struct {
        const char* order;
        const char* criteria;
        int expected;
    } cases[] = {
        {"SC00000001", "", -1},
        {"SC00000001", "001_LINETYPE==\"S\"", -1},
        {"SC00000001", "001_LINETYPE==\"X\"", 0},
        {"SC00000002", "001_LINETYPE==\"S\"", 0},      // no lines: no value set
        {"SC00000001", "001_LINETYPE==\"S\" && 001_LINEVALUE==20", -1},
        {"SC00000001", "001_LINETYPE==\"S\" && 001_LINEVALUE==10", -1},  // each condition of a group on its own
        {"SC00000001", "001_LINETYPE==\"S\" && 002_LINEVALUE==10", -1}, // groups apart
        {"SC00000001", "001_LINEVALUE_SUM==60.5", -1},
        {"SC00000001", "001_LINETYPE==\"OR\" || 002_LINETYPE==\"P\"", -1},  // a quoted OR stays
        {"SC00000001", "001_LINETYPE==\"X\" || 001_LINETYPE==\"P\"", 0},  // one group: all must hold
        {"SC00000001", "001_HIERROW==\"A\"", 99},  // its table is not on the map
    };
    // Each case sets its order afresh, so the values found for one text do not carry over to the
    // next.
    for (const auto& c : cases) {
        on_order(c.order);
        EXPECT_EQ(decide(c.criteria), c.expected) << c.order << " " << c.criteria;
    }
}

TEST_F(Solving, GroupsAreSolvedInAscendingOrderOnlyUntilTheTextIsDecided) {
    // Group 002 names a table off the map: reading it makes the criteria
    // unsolvable, so a decision before it proves it was never read.
    EXPECT_EQ(decide("001_LINETYPE==\"S\"||002_HIERROW==\"A\""), -1);
    // A false group 001 decides an && whatever group 002 would give, just as a true one decides
    // the || above.
    EXPECT_EQ(decide("001_LINETYPE==\"X\"&&002_HIERROW==\"A\""), 0);
    // Here group 001 is true as well, but the undecided group stands on the left of the ||, and
    // the text is not settled without it.
    EXPECT_EQ(decide("002_HIERROW==\"A\"||001_LINETYPE==\"S\""), 99) << "group 002 is needed all the same";
}

TEST_F(Solving, WordOperatorsAreReplacedOutsideQuotes) {
    std::string text = "001_ORDERTYPE==\"OR\" OR 001_A AND \"AND\"";
    CGReplaceWordOperators(text);
    EXPECT_EQ(text, "001_|DERTYPE==\"OR\" | 001_A & \"AND\"");
}

TEST_F(Solving, InEnquiriesAnEmptyColumnMakesTheConditionTrue) {
    // line() leaves the description empty on every line, so no line can equal X. Only calc_mode
    // changes between the two calls.
    EXPECT_EQ(decide("001_LINEDESC==\"X\""), 0);
    cgglob.calc_mode = 1;
    EXPECT_EQ(decide("001_LINEDESC==\"X\""), -1);
}

TEST_F(Solving, SumsAddUpTheLinesThatMeetTheirGroup) {
    const struct {
        const char* text;
        double value;
    } cases[] = {{"LINEVALUE_SUM", 60.5}, {"LINEVALUE_SUM_9001", 20}, {"10*2", 20}, {"LINEVALUE_SUM*2", 121}};
    // Both outputs start at values that no case expects, so the checks show that they were
    // written.
    for (const auto& c : cases) {
        on_order("SC00000001");
        double value = -1;
        int error = 1;
        EXPECT_EQ(SolveBaseCalculation(c.text, &value, &error), -1) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        EXPECT_EQ(error, 0) << c.text;
    }
}

TEST_F(Solving, BaseCalculationsTakeMasterLevelTokensOnly) {
    // A line column, a group prefix, a text result.
    for (const char* text : {"LINEVALUE", "001_LINEVALUE_SUM", "\"ABC\"", "001_LINETYPE==\"S\""}) {
        // Starts at -1 to show that a refused text sets the value to 0 instead of leaving it
        // alone.
        double value = -1;
        int error = 0;
        EXPECT_EQ(SolveBaseCalculation(text, &value, &error), 0) << text;
        EXPECT_DOUBLE_EQ(value, 0) << text;
    }
}

TEST_F(Solving, TokenValuesAndTheirCache) {
    CGValue v;
    SolveSingleToken(&v, "WHSPROD", "sop_order_detail", "SC000000010002");
    ASSERT_EQ(v.type, 'S');
    // The text belongs to the caller and goes with the release, so it is copied first and compared
    // afterwards.
    const std::string joined = v.v.s;
    CGTokenValueRelease(&v);
    EXPECT_EQ(joined, "W1ABC                 ") << "each column padded to its width";
    EXPECT_EQ(CGCachedTokens("sop_order_detail"), nullptr) << "another entity leaves no cache";

    SolveSingleToken(&v, "PRODNUM", "sop_order_detail", "SC000000010001");
    ASSERT_EQ(v.type, 'N');
    EXPECT_DOUBLE_EQ(v.v.n, 12.5);

    // A number of a date column is refused; the same column as a condition
    // is the date.
    SolveSingleToken(&v, "ARRIVAL", "sop_order_detail", "SC000000010001");
    ASSERT_EQ(v.type, 'E');
    EXPECT_EQ(v.v.i, -15);
    SolveSingleToken(&v, "ARRIVALON", "sop_order_detail", "SC000000010001");
    ASSERT_EQ(v.type, 'D');
    EXPECT_EQ(v.v.i, 46000);

    // With entity and key empty the token is solved for the calculation's own entity, the order
    // header, and that is the case in which the cache is filled.
    SolveSingleToken(&v, "LINEVALUE_SUM", "", "");
    ASSERT_EQ(v.type, 'N');
    EXPECT_DOUBLE_EQ(v.v.n, 60.5);
    ASSERT_NE(CGCachedTokens("sop_order_header"), nullptr) << "a master-level value is cached";
    // With this line the sum in the table becomes 160.5, so a second answer of 60.5 can only come
    // from the cache.
    line("SC00000001", 4, "P", 100);  // a read now would see it
    SolveSingleToken(&v, "LINEVALUE_SUM", "", "");
    EXPECT_DOUBLE_EQ(v.v.n, 60.5) << "taken from the cache";
    // The rows are shared by the whole suite: left in place, this line would change the sums that
    // other tests expect.
    ASSERT_TRUE(erase_row("OPFILESDD", "opdet.m", "SC000000010004"));
}

}  // namespace
