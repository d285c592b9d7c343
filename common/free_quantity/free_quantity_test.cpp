// The free-quantity formula: what parses, and what a parsed formula gives
// for a stock record.
#include "common/free_quantity/free_quantity.h"

#include <gtest/gtest.h>

#include <string>

#include "common/stock_record/stock_record.h"
#include "common/testing/common_test_support.h"

namespace {

const auto* env = temp_company();

// The P-V and P-H cases expect a refusal, so they hold only while using_pr_da0558() is off for the
// test company.
TEST(FreeQuantity, FormulasParseIntoLettersAndSigns) {
    const struct {
        const char* formula;
        bool valid;
        const char* letters;
        const char* signs;
    } cases[] = {
        {"P-A-D", true, "PAD", "+--"}, {"-P+D", true, "PD", "-+"}, {"P-A-", true, "PA", "+-"},
        {"", true, "", ""},            {"P - A", true, "PA", "+-"}, {"PA", false, "", ""},
        {"P*A", false, "", ""},        {"P--A", false, "", ""},     {"P-V", false, "", ""},
        {"P-H", false, "", ""},
    };
    for (const auto& c : cases) {
        // Primed with "?" so that the empty formula passes only if the parser itself writes the
        // ending NULs.
        char letters[32] = "?", signs[32] = "?";
        EXPECT_EQ(fqty_formula_parse(c.formula, letters, signs) != 0, c.valid) << c.formula;
        if (!c.valid) continue;
        EXPECT_STREQ(letters, c.letters) << c.formula;
        EXPECT_STREQ(signs, c.signs) << c.formula;
    }
}

// Each expected value follows from the record below: P-F-B is 100 - 5 - 7 = 88, and P-Y is 100 -
// 10 * 90 / 100 = 91.
TEST(FreeQuantity, TheFormulaAddsAndSubtractsTheRecordsQuantities) {
    stock_row r{};
    r.units = 100;
    r.allocated_qty = 30;
    r.on_order_qty = 20;
    r.forward_order_qty = 5;
    r.back_order_qty = 7;
    r.uninspected = 10;
    r.inspection_yield = 90;
    const struct {
        const char* formula;
        double free;
    } cases[] = {{"P-A", 70}, {"P-A+D", 90}, {"-P+D", -80}, {"P-F-B", 88}, {"U", 10}, {"P-Y", 91}, {"", 0}};
    for (const auto& c : cases) {
        char letters[32], signs[32];
        // An ASSERT, because the arrays start uninitialised and evaluating them after a refused
        // parse would read garbage.
        ASSERT_NE(fqty_formula_parse(c.formula, letters, signs), 0) << c.formula;
        EXPECT_DOUBLE_EQ(fqty_formula_eval(letters, signs, r), c.free) << c.formula;
    }
}

}  // namespace
