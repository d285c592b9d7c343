// The checks of a contract or schedule line on F9 of its detail.
#include "purchasing/contracts/contract_line_checks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/tolerances/tolerances.h"

namespace {

// Value-initialising the line leaves the unit operator, factor and decimals at zero, so a test
// that needs them sets them itself. The ordered argument lands in quantity.
contract_line line_of(double max_qty, double action, double price, double discount, double ordered = 0) {
    contract_line l{};
    l.max_qty = max_qty;
    l.max_qty_action = action;
    l.price = price;
    l.discount = discount;
    l.quantity = ordered;
    return l;
}

TEST(ContractLineChecks, QuantitiesPriceAndDiscountInTheirOrder) {
    // The initialisers are positional: contract_mode, price_typed, header_max_value. Reordering
    // the struct's two flags would still compile but change what these contexts mean.
    const contract_line_check_context contract{true, true, 0};
    const contract_line_check_context schedule{false, true, 0};
    const contract_line_check_context untyped{false, false, 0};
    const contract_line_check_context valued{true, true, 500};
    // Several rows depend on getting past earlier checks. With maximum 0 and action -2, the
    // comparison with the action quantity is skipped for a zero maximum, and the header value of
    // 500 avoids "must_have_qty", so the action check is the one that answers. Likewise price -1
    // with discount 5 needs the untyped context, or "invalid_price" would come first.
    struct {
        contract_line line;
        // A reference, so the contexts above must outlive the table.
        const contract_line_check_context& context;
        const char* message;
        const char* field;
    } cases[] = {
        {line_of(100, 120, 5, 0), contract, "invalid_max_qty", "max_qty"},
        {line_of(100, 0, 5, 0), contract, "", ""},
        {line_of(-1, 0, 5, 0), contract, "invalid_max_qty", "max_qty"},
        {line_of(10, 0, 5, 0, 12), contract, "invalid_max_qty", "max_qty"},
        {line_of(0, 0, 5, 0), contract, "must_have_qty", "max_qty"},
        {line_of(0, 0, 5, 0), valued, "", ""},
        {line_of(0, -2, 5, 0), valued, "invalid_max_qty_act", "max_qty_action"},
        {line_of(10, 0, 0, 0), contract, "invalid_price", "price"},
        {line_of(10, 0, 0, 0), schedule, "", ""},
        {line_of(10, 0, -3, 0), schedule, "invalid_price", "price"},
        {line_of(10, 0, -1, 0), untyped, "", ""},
        {line_of(10, 0, -1, 5), untyped, "bad_disc_fixed_price", "discount"},
        {line_of(10, 0, 0, 5), schedule, "bad_disc_zero_price", "discount"},
        {line_of(10, 0, 5, 100.0), contract, "", ""},
        {line_of(10, 0, 5, 100.01), contract, "invalid_discount", "discount"},
        {line_of(10, 0, 5, -1), contract, "invalid_discount", "discount"},
    };
    for (const auto& c : cases) {
        // The placeholder proves that a passing check clears the field and does not merely leave
        // it alone.
        std::string field = "?";
        EXPECT_EQ(contract_line_values_check(c.line, c.context, field), c.message)
            << c.line.max_qty << "/" << c.line.max_qty_action << " at " << c.line.price << " less " << c.line.discount;
        EXPECT_EQ(field, c.field) << c.message;
    }
}

TEST(ContractLineChecks, APriceThatDoesNotSurviveTheStockUnitIsOfferedAdjusted) {
    // The expected prices below depend on these decimals.
    contract_decimals_set(2, 2);
    contract_line l{};
    l.unit_operator[0] = '*';
    l.unit_factor = 1000;
    // Asserted first because the 10 expected next holds only if the price per line unit is rounded
    // to whole numbers.
    EXPECT_EQ(contract_price_decimals(l), 0);
    // 7 / 1000 is 0.007, which rounds to 0.01 at two decimals; times 1000 that gives 10.
    EXPECT_DOUBLE_EQ(contract_line_price_reunit(l, 7), 10);
    // 20 / 1000 is exactly 0.02, so nothing is lost and the price returns unchanged.
    EXPECT_DOUBLE_EQ(contract_line_price_reunit(l, 20), 20);
    l.unit_factor = 1;
    EXPECT_DOUBLE_EQ(contract_line_price_reunit(l, 7.25), 7.25);
    l.unit_operator[0] = '/';
    l.unit_factor = 4;
    // With '/' the directions swap: 1.5 * 4 is 6 per stock unit, and 6 / 4 is 1.5 again.
    EXPECT_DOUBLE_EQ(contract_line_price_reunit(l, 1.5), 1.5);
}

TEST(ContractLineChecks, ACompleteContractTakesOnlyComments) {
    EXPECT_EQ(contract_line_add_check(true, 'P'), "no_add_complete");
    EXPECT_EQ(contract_line_add_check(true, 'S'), "no_add_complete");
    EXPECT_EQ(contract_line_add_check(true, 'C'), "");
    // The line type does not matter while the contract is open.
    EXPECT_EQ(contract_line_add_check(false, 'P'), "");
}

TEST(ContractLineChecks, TermsDatesAndFlags) {
    contract_header header{};
    // Dates in this test are plain day numbers: today is 200 and the contract expires on 500.
    header.expiry_date = 500;
    contract_line_terms before{};
    contract_line_x_init(before);
    before.suspended[0] = 'N';
    // Days 300 to 400 lie after today and before the expiry, so the unchanged row gives neither
    // message nor warning.
    before.line_start_date = 300;
    before.line_end_date = 400;
    // An end of 299 is still after today, so it fails for lying before the start without a
    // warning. An end of 0 skips the past-date warning but is refused because the terms changed.
    // For 100 to 150 both dates changed and lie before day 200, yet they are in order, so two
    // warnings come back and no error.
    struct {
        long start, end;
        char complete, suspended;
        const char* message;
        const char* field;
        std::vector<std::string> warnings;
    } cases[] = {
        {300, 400, 'N', 'N', "", "", {}},
        {0, 400, 'N', 'N', "invalid_start_date", "line_start_date", {}},
        {300, 299, 'N', 'N', "invalid_end_date", "line_end_date", {}},
        {300, 0, 'N', 'N', "invalid_end_date", "line_end_date", {}},
        {300, 600, 'N', 'N', "", "", {"end_after_expiry"}},
        {100, 150, 'N', 'N', "", "", {"start_before_today", "end_before_today"}},
        {300, 400, 'X', 'N', "invalid_complete", "complete", {}},
        {300, 400, 'N', ' ', "invalid_suspended", "suspended", {}},
    };
    for (const auto& c : cases) {
        // Starting from a copy keeps the bytes a row does not set equal to before, which the
        // check's byte comparison needs to see the first row as unchanged.
        contract_line_terms t = before;
        t.line_start_date = static_cast<int32_t>(c.start);
        t.line_end_date = static_cast<int32_t>(c.end);
        t.complete[0] = c.complete;
        t.suspended[0] = c.suspended;
        std::string field = "?";
        // Fresh for each row, since the check appends and does not empty the list.
        std::vector<std::string> warnings;
        EXPECT_EQ(contract_line_terms_check(header, t, before, 200, field, warnings), c.message) << c.start;
        EXPECT_EQ(field, c.field) << c.message;
        EXPECT_EQ(warnings, c.warnings) << c.start << "-" << c.end;
    }
    contract_line_terms t = before;
    // Copies four letters without a terminator, which is why the later comparison gives the length
    // 4.
    std::memcpy(t.status_reason, "LATE", 4);
    std::string field;
    std::vector<std::string> warnings;
    EXPECT_EQ(contract_line_terms_check(header, t, before, 200, field, warnings), "");
    EXPECT_EQ(t.status_reason[0], '\0') << "a line that is not suspended keeps no reason";
    t.suspended[0] = 'Y';
    // The previous call wiped the reason in t itself, so it has to be written again before the
    // suspended case.
    std::memcpy(t.status_reason, "LATE", 4);
    EXPECT_EQ(contract_line_terms_check(header, t, before, 200, field, warnings), "");
    EXPECT_EQ(std::string(t.status_reason, 4), "LATE");
}

}  // namespace

#include "purchasing/contracts/contract_line_browse.h"

namespace {

TEST(ContractLineChecks, TheFiveTolerancesTakeTheirDefaultsAndMustParse) {
    // These defaults parse, so a failure in a row below must come from its typed text.
    const contract_line_tolerances defaults{"+%5", "+2", "+%1", "+%3", "+4"};
    struct {
        contract_line_tolerances typed;
        const char* field;  // the first that does not parse, "" none
        const char* bad;
    } cases[] = {
        {{"", "", "", "", ""}, "", ""},
        {{"-1", "0 -2", "+%10 -%10", "", ""}, "", ""},
        {{"10%", "", "", "", ""}, "call_off_tol", "10%"},
        {{"", "+1 +2", "", "", ""}, "delivery_qty_tol", "+1 +2"},
        {{"", "", "abc", "", ""}, "invoice_value_tol", "abc"},
        {{"", "", "", "-%120", ""}, "invoice_price_tol", "-%120"},
        {{"", "", "", "", "+1 -1 +1"}, "invoice_quantity_tol", "+1 -1 +1"},
        {{"", "", "x", "", "y"}, "invoice_value_tol", "x"},  // the first in their order
    };
    for (const auto& c : cases) {
        // The fill writes into its first argument; the copy keeps c.typed intact for the
        // expectations that follow.
        contract_line_tolerances t = c.typed;
        contract_line_fill_tolerances(t, defaults);
        // An empty text takes its default; a typed one stays.
        EXPECT_EQ(t.invoice_price, c.typed.invoice_price.empty() ? "+%3" : c.typed.invoice_price);
        EXPECT_EQ(t.call_off, c.typed.call_off.empty() ? "+%5" : c.typed.call_off);
        // Has to stay empty when the five texts parse, because the function writes it only on
        // failure.
        std::string bad;
        const char* field = contract_line_tolerance_syntax(t, bad);
        // EXPECT_STREQ treats a null pointer and "" as different, so the null of a full pass is
        // turned into "" first.
        EXPECT_STREQ(field ? field : "", c.field) << c.bad;
        EXPECT_EQ(bad, c.bad);
    }
}

TEST(ContractLineChecks, TheUsersOwnGroupsReplaceTheTextsWhereTheyAreSet) {
    // A zeroed record has blank groups, so the three texts without a group set here must keep
    // their values.
    tol_record groups{};
    std::snprintf(groups.call_off, sizeof groups.call_off, "%s", "-%2");
    std::snprintf(groups.invoice_qty, sizeof groups.invoice_qty, "%s", "+1");
    std::snprintf(groups.invoice_total, sizeof groups.invoice_total, "%s", "+9");  // no contract text of its own
    // The call-off text is already filled, yet "-%2" replaces it: a user's group wins over a typed
    // text, whereas a default gives way to one.
    contract_line_tolerances t{"-10", "+2", "+%1", "+%3", "+4"};
    contract_line_user_tolerances(t, groups);
    EXPECT_EQ(t.call_off, "-%2");
    EXPECT_EQ(t.delivery_qty, "+2");
    EXPECT_EQ(t.invoice_value, "+%1");
    EXPECT_EQ(t.invoice_price, "+%3");
    EXPECT_EQ(t.invoice_quantity, "+1");
}

// Both functions run on each row. The under check puts zero in place of the ordered quantity, so
// the row with 100 of 100 ordered passes it and still reaches the tolerance. "-%100" and "-200"
// bring the threshold down to zero or lower, so they are met with nothing ordered and both
// functions respond.
TEST(ContractLineChecks, TheCallOffToleranceAgainstNothingOrderedAndWhatWasOrdered) {
    struct {
        const char* tolerance;
        double max_qty, ordered;
        char complete;
        const char* under;  // the check of the detail's F9
        bool reaches;       // the clerk is told it will be set complete
    } cases[] = {
        {"", 100, 0, 'N', "", false},
        {"", 100, 100, 'N', "", true},
        {"-10", 100, 95, 'N', "", true},
        {"-10", 100, 89, 'N', "", false},
        {"-%100", 100, 0, 'N', "under_tolerance", true},
        {"-200", 100, 0, 'N', "under_tolerance", true},
        {"-%100", 100, 0, 'Y', "", false},  // a complete line is left alone
        {"-%100", 0, 0, 'N', "", false},    // no maximum, no tolerance
    };
    for (const auto& c : cases) {
        contract_line l = line_of(c.max_qty, 0, 5, 0, c.ordered);
        l.unit_qty_decimals[0] = '0';
        contract_line_terms t{};
        std::snprintf(t.contract_call_off_to, sizeof t.contract_call_off_to, "%s", c.tolerance);
        t.complete[0] = c.complete;
        // Starts empty because a passing under check does not touch it, unlike the values and
        // terms checks, which clear it.
        std::string field;
        EXPECT_EQ(contract_line_under_tolerance_check(l, t, field), c.under) << c.tolerance << " " << c.ordered;
        EXPECT_EQ(field, *c.under ? "call_off_tol" : "");
        EXPECT_EQ(contract_line_reaches_tolerance(l, t), c.reaches) << c.tolerance << " " << c.ordered;
    }
}

// The rows fix both ends of the period as inclusive: 100 to 200 is offered on day 100 and on day
// 200, while an end of 199 is too early for day 200. The expired row has an expiry of 150 and a
// day of 160, inside the line's own dates, so the contract's expiry alone rules it out.
TEST(ContractLineOffered, OnlyOpenLinesWithinTheirDatesOnAContractNotExpired) {
    struct {
        const char* name;
        // With 0 the contract has no expiry that could withhold a line.
        long expiry;
        char contract_complete;
        long start, end;
        char line_complete, suspended;
        long day;
        bool offered;
    } cases[] = {
        {"within", 0, 'N', 100, 200, 'N', 'N', 150, true},
        {"first day", 0, 'N', 100, 200, 'N', 'N', 100, true},
        {"last day", 0, 'N', 100, 200, 'N', 'N', 200, true},
        {"ended the day before", 0, 'N', 100, 199, 'N', 'N', 200, false},
        {"not started", 0, 'N', 201, 300, 'N', 'N', 200, false},
        {"contract expired", 150, 'N', 100, 200, 'N', 'N', 160, false},
        {"contract complete", 0, 'Y', 100, 200, 'N', 'N', 150, false},
        {"line complete", 0, 'N', 100, 200, 'Y', 'N', 150, false},
        {"suspended is shown on hold", 0, 'N', 100, 200, 'N', 'Y', 150, true},
    };
    for (const auto& c : cases) {
        // Zeroed records leave just the fields set below to tell one row from another.
        contract_header h{};
        contract_header_terms ht{};
        contract_line l{};
        contract_line_terms t{};
        h.expiry_date = static_cast<int32_t>(c.expiry);
        ht.complete[0] = c.contract_complete;
        t.line_start_date = static_cast<int32_t>(c.start);
        t.line_end_date = static_cast<int32_t>(c.end);
        t.complete[0] = c.line_complete;
        t.suspended[0] = c.suspended;
        EXPECT_EQ(contract_line_offered(h, ht, l, t, c.day), c.offered) << c.name;
    }
}

}  // namespace
