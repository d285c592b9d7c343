/*
 * Checks the scanner, the token and condition builders and the text helpers of the expression
 * language, mostly through tables of inputs and expected results. Plain cutting into elements runs
 * without a resolver, while the token and condition tests swap in a fixed one, so their results do
 * not depend on token tables. The resolver is shared state, and each test that sets it puts the
 * default back. One test writes a scheme row into the temporary company and erases it again,
 * because stored scheme codes change how digits are classified.
 */
#include "sales/charges/expression_elements.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "records/access/record_access.h"
#include "sales/charges/engine_diagnostics.h"
#include "sales/charges/scheme_tables.h"
#include "tables/charge_schemes.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// Every name is a token of kind 1, except UNKNOWN.
const CGTokenResolver names = {
    [](const CGToken& t, const char*) { return t.text == "UNKNOWN" ? 0 : 1; },
    nullptr,
};

// The destructor restores the default, so an ASSERT that leaves a test early does not pass the
// fixed resolver on to the next test.
struct ResolverScope {
    ResolverScope() { CGSetTokenResolver(&names); }
    ~ResolverScope() { CGSetTokenResolver(nullptr); }
};

using Elements = std::vector<std::pair<std::string, int>>;

// Only elements are asked for, and the scan alone resolves no token kinds, so invented names pass
// without a resolver. A failed call is reported with its text, and the emptied list then fails the
// caller's comparison too.
Elements elements_of(const char* text) {
    CGElementList list;
    int error = 0;
    EXPECT_EQ(CreateElementLists(text, &list, nullptr, nullptr, "", false, &error), -1) << text;
    Elements out;
    for (const CGElement& e : list) out.emplace_back(e.text, e.kind);
    return out;
}

// The scanner does not tell a sign from an operation: the leading minus of -x+1 is 902, the same
// as a subtraction, and the evaluator decides by position. Digits followed by letters make a name,
// so 12AB is 100 where 12 is 200.
TEST(ExpressionScanner, ElementsAndTheirKinds) {
    const struct {
        const char* text;
        Elements elements;
    } cases[] = {
        {"001_LINETYPE==\"S\"", {{"001_LINETYPE", 100}, {"==", 1102}, {"\"S\"", 300}}},
        {"12", {{"12", 200}}},
        {"1.5", {{"1.5", 200}}},
        {"12AB", {{"12AB", 100}}},
        {"001_X", {{"001_X", 100}}},
        {".", {{".", 100}}},
        {"0x1A", {{"0x1A", 100}}},
        {"#", {{"#", -100}}},
        {"a b", {{"a", 100}, {" ", 3001}, {"b", 100}}},
        {"a\tb", {{"a", 100}, {"\t", 3002}, {"b", 100}}},
        {"a<=b", {{"a", 100}, {"<=", 1003}, {"b", 100}}},
        {"a>=b<c>d", {{"a", 100}, {">=", 1004}, {"b", 100}, {"<", 1001}, {"c", 100}, {">", 1002}, {"d", 100}}},
        {"a!=b", {{"a", 100}, {"!=", 1101}, {"b", 100}}},
        {"a=b", {{"a", 100}, {"=", 1103}, {"b", 100}}},
        {"a&&b", {{"a", 100}, {"&&", 1202}, {"b", 100}}},
        {"a&b", {{"a", 100}, {"&", 1201}, {"b", 100}}},
        {"a||b|c", {{"a", 100}, {"||", 1302}, {"b", 100}, {"|", 1301}, {"c", 100}}},
        {"!x", {{"!", 503}, {"x", 100}}},
        {"-x+1", {{"-", 902}, {"x", 100}, {"+", 901}, {"1", 200}}},
        {"2^3@1", {{"2", 200}, {"^", 601}, {"3", 200}, {"@", 602}, {"1", 200}}},
        {"1[2]3", {{"1", 200}, {"[", 701}, {"2", 200}, {"]", 702}, {"3", 200}}},
        {"1*2/3%4{5", {{"1", 200}, {"*", 801}, {"2", 200}, {"/", 802}, {"3", 200}, {"%", 803}, {"4", 200},
                       {"{", 804}, {"5", 200}}},
        {"AND OR", {{"AND", 2001}, {" ", 3001}, {"OR", 2002}}},
        {"MIN MAX DIV", {{"MIN", 2003}, {" ", 3001}, {"MAX", 2004}, {" ", 3001}, {"DIV", 2005}}},
        {"MOD ROUND", {{"MOD", 2006}, {" ", 3001}, {"ROUND", 2007}}},
        {"TRUE FALSE", {{"TRUE", 2008}, {" ", 3001}, {"FALSE", 2009}}},
        // A quoted part keeps its blanks and operators inside the word.
        {"X_\"A+B C\"==1", {{"X_\"A+B C\"", 100}, {"==", 1102}, {"1", 200}}},
        // Unterminated literals and quoted parts run to the end.
        {"A==\"AB", {{"A", 100}, {"==", 1102}, {"\"AB", 300}}},
        {"X_\"A B", {{"X_\"A B", 100}}},
    };
    for (const auto& c : cases) EXPECT_EQ(elements_of(c.text), c.elements) << c.text;
}

// The depth rises after an opening bracket and falls again at its closing one: the outer pair of
// ((A)) has 0, the inner pair 1 and A itself 2.
TEST(ExpressionScanner, BracketsCarryTheDepthOutsideThem) {
    CGElementList list;
    int error = 0;
    ASSERT_EQ(CreateElementLists("((A))", &list, nullptr, nullptr, "", false, &error), -1);
    std::vector<int> depths;
    for (const CGElement& e : list) depths.push_back(e.depth);
    EXPECT_EQ(depths, (std::vector<int>{0, 1, 2, 1, 0}));
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].sequence, static_cast<int>(i) + 1);
}

// Digits alone are a number unless the scheme table holds them as a code: with 0001 stored, 0001
// becomes 100 while 0002 stays 200.
TEST(ExpressionScanner, AWordThatIsASchemeCodeIsAToken) {
    cgchgsch_row scheme{};
    std::snprintf(scheme.scheme_code, sizeof scheme.scheme_code, "0001");
    ASSERT_TRUE(FileWrite(CG_SCHEMES_FILE, 2, &scheme, 0));
    EXPECT_EQ(elements_of("0001+0002"), (Elements{{"0001", 100}, {"+", 901}, {"0002", 200}}));
    // FileErase takes no key, so this read picks the row to remove. Left in place, the row would
    // turn 0001 into a token for later tests as well.
    ASSERT_TRUE(FileRead(CG_SCHEMES_FILE, 2, 'D', 1, scheme.scheme_code, 1, &scheme, 0));
    FileErase(CG_SCHEMES_FILE, 2);
}

// A three-digit prefix such as 001 becomes the token's level and is not among its parts, whereas
// the four digits of 9001 stay a part: kind 9 at the end of a name, kind 16 at its start. The
// fixed resolver answers only 0 or 1, so kinds 9, 15 and 16 are given without it.
TEST(ExpressionTokens, LevelsKindsAndSubTokens) {
    ResolverScope resolver;
    CGTokenList tokens;
    int error = 0;
    ASSERT_EQ(CreateElementLists("001_LINETYPE==\"S\"&&SALESQTY_SALESUNIT_KG>2||002_LINEVALUE_TRANCURR_SUM_9001>1",
                                 nullptr, &tokens, nullptr, "", false, &error),
              -1);
    ASSERT_EQ(tokens.tokens.size(), 3u);
    const CGToken& linetype = tokens.tokens[0];
    EXPECT_EQ(linetype.text, "001_LINETYPE");
    EXPECT_STREQ(linetype.level, "001");
    EXPECT_EQ(linetype.kind, 1);
    EXPECT_EQ(linetype.sub_tokens, nullptr) << "a condition-group prefix alone makes no parts";
    EXPECT_EQ(linetype.value.type, 'U');

    // A token without parts gives an empty list. Sub-tokens carry level 000 even under a token of
    // level 002, so the group must be read from the parent.
    auto parts = [](const CGToken& t) {
        std::vector<std::pair<std::string, int>> out;
        if (t.sub_tokens)
            for (const CGToken& s : t.sub_tokens->tokens) {
                out.emplace_back(s.text, s.kind);
                EXPECT_STREQ(s.level, "000");
            }
        return out;
    };
    EXPECT_STREQ(tokens.tokens[1].level, "000");
    EXPECT_EQ(parts(tokens.tokens[1]),
              (std::vector<std::pair<std::string, int>>{{"SALESQTY", 1}, {"SALESUNIT", 1}, {"KG", 1}}));
    EXPECT_STREQ(tokens.tokens[2].level, "002");
    EXPECT_EQ(parts(tokens.tokens[2]), (std::vector<std::pair<std::string, int>>{
                                           {"LINEVALUE", 1}, {"TRANCURR", 1}, {"SUM", 1}, {"9001", 9}}));
    EXPECT_EQ(tokens.of_level("002").size(), 1u);

    CGTokenList more;
    ASSERT_EQ(CreateElementLists("9001_X+CGHIER_E_\"A B\"_\"C\"", nullptr, &more, nullptr, "", false, &error), -1);
    ASSERT_EQ(more.tokens.size(), 2u);
    EXPECT_EQ(parts(more.tokens[0]), (std::vector<std::pair<std::string, int>>{{"9001", 16}, {"X", 1}}));
    EXPECT_EQ(parts(more.tokens[1]), (std::vector<std::pair<std::string, int>>{
                                         {"CGHIER", 1}, {"E", 1}, {"\"A B\"", 15}, {"\"C\"", 15}}));
}

// X_UNKNOWN fails with 2 rather than 3 because the failure already comes up among its parts. A&&
// has a token that resolves but no operand after the connective, so it fails with 4, and the token
// A must not survive in the list.
TEST(ExpressionTokens, AnUnresolvedTokenFailsAndEmptiesTheLists) {
    const struct {
        bool with_resolver;
        const char* text;
        int error;
    } cases[] = {
        {false, "A==1", 3},
        {true, "UNKNOWN==1", 3},
        {true, "X_UNKNOWN==1", 2},
        {true, "A&&", 4},
    };
    for (const auto& c : cases) {
        // Without the fixed resolver the default one answers, and it cannot resolve A in this
        // company, which gives error 3.
        if (c.with_resolver) CGSetTokenResolver(&names);
        CGElementList elements;
        CGTokenList tokens;
        CGConditionList conditions;
        int error = 0;
        EXPECT_EQ(CreateElementLists(c.text, &elements, &tokens, &conditions, "", false, &error), 0) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(elements.empty() && tokens.tokens.empty() && conditions.empty()) << c.text;
        CGSetTokenResolver(nullptr);
    }
    CGTokenList tokens;
    CGElementList elements;
    int error = 0;
    EXPECT_EQ(CreateElementLists("A", &elements, &tokens, nullptr, "", true, &error), 0)
        << "sub-token mode takes no element list";
}

// The symbols && and || divide a text into conditions, but the words do not, so A AND B OR C stays
// one. Wrapping brackets and a leading ! are dropped: !(A==1) && B lists A==1, so the list alone
// cannot rebuild the logic.
TEST(ExpressionConditions, ConnectivesSplitAndWordsDoNot) {
    ResolverScope resolver;
    const struct {
        const char* text;
        std::vector<std::string> conditions;
        std::vector<std::string> levels;
    } cases[] = {
        {"A&&B||C", {"A", "B", "C"}, {"000", "000", "000"}},
        {"A AND B OR C", {"A AND B OR C"}, {"000"}},
        {"(A==1)&&(B==2||C==3)", {"A==1", "B==2", "C==3"}, {"000", "000", "000"}},
        {"!(A==1) && B", {"A==1", "B"}, {"000", "000"}},
        {"001_A==\"X\"&&002_B>2", {"001_A==\"X\"", "002_B>2"}, {"001", "002"}},
        {"1==1", {"1==1"}, {"000"}},
    };
    for (const auto& c : cases) {
        CGConditionList conditions;
        int error = 0;
        ASSERT_EQ(CreateElementLists(c.text, nullptr, nullptr, &conditions, "", false, &error), -1) << c.text;
        std::vector<std::string> texts, levels;
        for (const CGCondition& k : conditions) {
            texts.push_back(k.text);
            levels.emplace_back(k.level);
        }
        EXPECT_EQ(texts, c.conditions) << c.text;
        EXPECT_EQ(levels, c.levels) << c.text;
    }
}

// Occurrences inside a longer operand or condition are passed over and do not use up the single
// replacement: in 001_A==10&&001_A==1 the pattern 001_A==1 also matches the start of 001_A==10,
// yet the second place is the one replaced.
TEST(ExpressionText, OperandReplacementOnlyWhereTheOccurrenceStandsWhole) {
    const struct {
        const char* text;
        const char* pattern;
        const char* replacement;
        int context;
        bool once;
        const char* result;
    } cases[] = {
        {"001_A==10&&001_A==1", "001_A==1", "TRUE", 2, true, "001_A==10&&TRUE"},
        {"(001_A==1)||!001_A==1", "001_A==1", "FALSE", 2, false, "(FALSE)||!FALSE"},
        {"X001_A==1", "001_A==1", "TRUE", 2, false, "X001_A==1"},
        {"A+AB*(A)", "A", "5", 1, false, "5+AB*(5)"},
        {"A+A", "A", "5", 1, true, "5+A"},
    };
    for (const auto& c : cases) {
        // Null with capacity 0 is the valid empty state of a growing text. The replacement gets
        // the addresses of both because growth may move the buffer, and CGFree releases whatever
        // text points to in the end.
        char* text = nullptr;
        size_t capacity = 0;
        CGStrAppend(c.text, -1, &text, &capacity, 50);
        CGReplaceOperand(&text, &capacity, c.replacement, c.pattern, c.context, c.once);
        EXPECT_STREQ(text, c.result) << c.text;
        EXPECT_GE(capacity, std::strlen(text));
        CGFree(text);
    }
}

// The level takes at most three digits and pads with zeros: 01 gives 001 and 1234_X gives 123. The
// prefix check is stricter, since 01 has too few digits for it and 0012 too many.
TEST(ExpressionText, HelpersOfLevelsBracketsAndGrowingTexts) {
    const struct {
        const char* text;
        int prefix;
        const char* level;
    } levels[] = {{"001", -1, "001"}, {"01", 0, "001"}, {"0012", 0, "001"}, {"A01", 0, "000"},
                  {"  12_X", 0, "012"}, {"1234_X", 0, "123"}, {"", 0, "000"}};
    for (const auto& l : levels) {
        EXPECT_EQ(CGIsLevelPrefix(l.text), l.prefix) << l.text;
        char level[4] = {};
        CGTokenLevel(l.text, level);
        EXPECT_STREQ(level, l.level) << l.text;
    }
    EXPECT_EQ(SimpleBracket("(A)"), -1);
    EXPECT_EQ(SimpleBracket("(A"), 0);
    EXPECT_EQ(SimpleBracket("\"(\""), -1) << "a bracket inside a literal does not count";

    char* text = nullptr;
    size_t capacity = 0;
    CGStrAppend("AB", 1, &text, &capacity, 1);
    EXPECT_STREQ(text, "A");
    // Eleven characters are needed and the step is only 4, so growth must go on until the text
    // fits.
    CGStrAppend("0123456789", -1, &text, &capacity, 4);
    EXPECT_STREQ(text, "A0123456789");
    EXPECT_GE(capacity, 11u);
    CGFree(text);
    EXPECT_EQ(CGOperatorKind("&&"), 1202);
    EXPECT_EQ(CGOperatorKind("A"), 0);
}

}  // namespace
