/*
 * Feeds expression texts to CGEvaluate and checks the type and value that come back. The first
 * table runs with null tokens, so a name has no value; the second runs with a list holding a date,
 * a number, an error and a text. Both go row by row through expect_value. The last test also
 * compares the run log before and after an evaluation, and sets the shared cgglob.calc_mode, which
 * it must put back.
 */
#include "sales/charges/expression_evaluator.h"

#include <gtest/gtest.h>

#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/print/runlog.h"
#include "sales/charges/calculation_block.h"
#include "sales/charges/expression_elements.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

struct Case {
    const char* text;
    char type;
    double value;  // the number, or the integer of 'B' and 'E'
};

void expect_value(const CGValue& v, const Case& c, const char* context = "") {
    // A wrong type ends only this helper, not the calling test: the value of the wrong type is not
    // compared, and the loops go on to the next case.
    ASSERT_EQ(v.type, c.type) << c.text << context << " (code " << (v.type == 'N' ? 0 : v.v.i) << ")";
    // Exact equality of doubles holds because results are rounded to 9 decimals: 0.1+0.2 would
    // otherwise differ from the literal 0.3.
    if (c.type == 'N') EXPECT_EQ(v.v.n, c.value) << c.text << context;
    else EXPECT_EQ(v.v.i, static_cast<int>(c.value)) << c.text << context;
}

TEST(ExpressionEvaluator, OperatorsPrecedenceAndErrorsWithoutTokens) {
    // Some rows fix the grouping: 2^3^2 is (2^3)^2 = 64, -2^2 is 4 because the sign belongs to the
    // 2, and 2*3 MAX 4 is 2*4 = 8. 7{0.5 is 0 since the divisor counts as its whole part, 0. A
    // lone TRUE is -1 but a combined one may be 1, so the integer is compared and not just its
    // truth.
    const Case cases[] = {
        // Logic, short-circuit and the values of booleans.
        {"TRUE&&FALSE||TRUE", 'B', 1},
        {"!TRUE", 'B', 0},
        {"!FALSE", 'B', 1},
        {"TRUE", 'B', -1},
        {"FALSE&&(1/0)", 'B', 0},
        {"FALSE&&(X)||TRUE", 'B', 1},
        {"TRUE||X", 'B', -1},
        {"TRUE==TRUE", 'B', -1},
        {"TRUE!=FALSE", 'B', 1},
        {"TRUE AND FALSE OR TRUE", 'B', 1},
        // Malformed texts.
        {"X", 'E', -14},
        {"TRUE||(1", 'E', -13},
        {"(1+2", 'E', -12},
        {"1 2", 'E', -1},
        {"", 'E', -2},
        {"   ", 'E', -2},
        {"1+", 'E', -8},
        {"-TRUE", 'E', -4},
        {"!1", 'E', -16},
        {"\"A\"", 'E', -6},
        {"#", 'E', -18},
        // Arithmetic: zero divisors, whole parts, left association.
        {"7/0", 'N', 0},
        {"7 DIV 0", 'N', 0},
        {"7%0", 'N', 0},
        {"7 MOD 0", 'N', 0},
        {"7{0", 'N', 0},
        {"7{0.5", 'N', 0},
        {"7%3", 'N', 1},
        {"-7%3", 'N', -1},
        {"7{2", 'N', 3},
        {"2.9{2", 'N', 1},
        {"2^3^2", 'N', 64},
        {"-2^2", 'N', 4},
        {"10-2-3", 'N', 5},
        {"3 MAX 5", 'N', 5},
        {"3 MIN 5", 'N', 3},
        {"3[5", 'N', 5},
        {"3]5", 'N', 3},
        {"2*3 MAX 4", 'N', 8},
        {"(2.344+0.001)ROUND 2", 'N', pellround(2.345, 2, 0)},
        {"2.345@2", 'N', pellround(2.345, 2, 0)},
        {"2^0.5", 'N', pellround(1.4142135623730951, 9, 0)},
        {"0.1+0.2", 'N', 0.3},
        {"1/3", 'N', 0.333333333},
        // Comparisons.
        {"\"AB\"==\"AB\"", 'B', 1},
        {"\"AB\"<\"AC\"", 'B', 1},
        {"2>=2", 'B', 1},
        {"1=2", 'B', 0},
    };
    for (const Case& c : cases) expect_value(CGEvaluate(c.text, nullptr), c);
}

CGToken token(const char* text, CGValue value) {
    CGToken t;
    t.text = text;
    t.value = value;
    return t;
}

TEST(ExpressionEvaluator, TokensDatesAndTexts) {
    const long day = datchk("01/01/27");
    CGTokenList tokens;
    tokens.tokens.push_back(token("DUEDATE", cg_date(static_cast<int32_t>(day))));
    // The digits in front of the underscore do not take part in the match: both 001_QTY and plain
    // QTY below find this token.
    tokens.tokens.push_back(token("002_QTY", cg_number(5)));
    // An error held by a token comes out unchanged: FAILED+1 gives -7, not -8.
    tokens.tokens.push_back(token("FAILED", cg_error(-7)));
    CGToken name;
    name.text = "NAME";
    name.set_text_value("ABC");
    tokens.tokens.push_back(std::move(name));
    // Days are added by whole part, so DUEDATE+2.7 moves 01/01/27 by 2 days to 03/01/27. A number
    // minus a date counts back from the date: 5-DUEDATE is 27/12/26. MISSING||TRUE is an error
    // because the left operand is evaluated before TRUE could decide the result.
    const Case cases[] = {
        {"DUEDATE+2.7==\"03/01/27\"", 'B', 1},
        {"2.7+DUEDATE==\"03/01/27\"", 'B', 1},
        {"DUEDATE-1==\"31/12/26\"", 'B', 1},
        {"5-DUEDATE==\"27/12/26\"", 'B', 1},
        {"DUEDATE", 'E', -6},
        {"DUEDATE==1.5", 'E', -10},
        {"DUEDATE==0", 'E', -10},
        {"DUEDATE>1", 'B', 1},
        {"DUEDATE==\"XX\"", 'E', -9},
        {"DUEDATE==\"01/01/2027 00\"", 'E', -9},
        {"\"01/01/27\"==DUEDATE", 'B', 1},
        {"001_QTY*2", 'N', 10},
        {"QTY>4&&NAME==\"ABC\"", 'B', 1},
        {"FAILED+1", 'E', -7},
        {"MISSING||TRUE", 'E', -14},
    };
    for (const Case& c : cases) expect_value(CGEvaluate(c.text, &tokens), c);
}

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(ExpressionEvaluator, AnOperatorOnOperandsItDoesNotTakeIsLogged) {
    // The log may hold earlier entries, so only the text past this length is searched; this relies
    // on the log growing at its end.
    const std::string before = slurp(runlog_path());
    expect_value(CGEvaluate("1+\"A\"", nullptr), {"1+\"A\"", 'E', -8});
    const std::string added = slurp(runlog_path()).substr(before.size());
    EXPECT_EQ(occurrences(added, "the operator addition cannot be applied to a numeric and a string operand"), 1u)
        << added;
    // In enquiry mode an unknown operand gives the unknown result.
    cgglob.calc_mode = 1;
    expect_value(CGEvaluate("1+#", nullptr), {"1+#", 'E', -18});
    // A text is a known operand of the wrong type, so it stays error -8 in this mode too.
    expect_value(CGEvaluate("1+\"A\"", nullptr), {"1+\"A\"", 'E', -8});
    // The block is global to the test program; a mode left at 1 would change the results of tests
    // run later.
    cgglob.calc_mode = 0;
}

}  // namespace
