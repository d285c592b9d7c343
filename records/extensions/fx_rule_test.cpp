/*
 * Checks the parser, the text form and the evaluation of rules against a made-up site. The fixture
 * installs site_answer as the hook, which looks up each term in the map site and logs the question
 * in asked, so tests can check both the result and the order in which terms were asked. Both
 * globals are emptied before each test, and the hook is put back afterwards because it is shared
 * by the whole process.
 */
#include "records/extensions/fx_rule.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "records/extensions/fx_switches.h"

namespace {

// A site for the tests: answers by term text, and the order of the questions.
std::map<std::string, int> site;
// Grows with every question, so a test that evaluates several rules has to clear it before each
// one.
std::vector<std::string> asked;

// The term holds its name without the prefix, so the prefix is put back to match the keys of site.
// Negation is left out, since the evaluator applies it to the answer afterwards.
int site_answer(const fx_term& t) {
    std::string key = t.name;
    if (t.kind == fx_term_kind::project) key = "project:" + key;
    if (t.kind == fx_term_kind::syskey_yes) key = "yes:" + key;
    if (t.kind == fx_term_kind::syskey_set) key = "set:" + key;
    asked.push_back(key);
    auto it = site.find(key);
    // A term not listed in site is off, so the cases name only what is on.
    return it == site.end() ? 0 : it->second;
}

class FxRule : public ::testing::Test {
protected:
    void SetUp() override {
        site.clear();
        asked.clear();
        fx_set_term_answer(site_answer);
    }
    // The hook the program started with, for the tests that follow.
    void TearDown() override { fx_set_term_answer(fx_switch_answer); }

    // Uses EXPECT because an ASSERT cannot be used in a function that returns a value. After a
    // failed parse the caller still receives a rule, possibly without groups.
    static fx_rule parse(const std::string& text) {
        fx_rule r;
        std::string why;
        EXPECT_TRUE(fx_rule_parse(text, r, &why)) << text << ": " << why;
        return r;
    }
};

TEST_F(FxRule, ParsesEveryFormAndWritesItBack) {
    // Each text is already in the form fx_rule_text writes, so it must come back unchanged.
    // Needless brackets would not survive: "(a)" is written back as "a".
    struct Case {
        const char* text;
        size_t groups;
        fx_term_kind first_kind;
    } cases[] = {
        {"always", 1, fx_term_kind::always},
        {"using_da0370", 1, fx_term_kind::feature_switch},
        {"syskey_ba_local", 1, fx_term_kind::feature_switch},
        {"project:DA0611", 1, fx_term_kind::project},
        {"yes:WP_INSTAL", 1, fx_term_kind::syskey_yes},
        {"set:STLIFOFIFO&(using_da0545|using_da0405)", 2, fx_term_kind::syskey_set},
        {"using_da0512|project:DA0609|using_da0263", 1, fx_term_kind::feature_switch},
        {"using_da0417&using_da0659&using_da0766", 3, fx_term_kind::feature_switch},
        {"!using_da0848", 1, fx_term_kind::feature_switch},
    };
    for (const Case& c : cases) {
        fx_rule r = parse(c.text);
        // Has to stop the test on a mismatch, as the next line indexes the first group and its
        // first term.
        ASSERT_EQ(r.all_of.size(), c.groups) << c.text;
        EXPECT_EQ(r.all_of[0][0].kind, c.first_kind) << c.text;
        EXPECT_EQ(fx_rule_text(r), c.text);
    }
    EXPECT_TRUE(parse("!using_da0848").all_of[0][0].negated);
    EXPECT_EQ(parse("project:DA0611").all_of[0][0].name, "DA0611");
}

TEST_F(FxRule, RefusesMalformedRules) {
    // The cases fail at different stages. "(a|b" and "a)" do not pair their brackets, "a|b&c" is
    // ambiguous, "a&&b" leaves an empty term between the separators, and "na;me" has a character
    // no name may contain.
    const char* bad[] = {"", "a|", "|a", "a&&b", "a|b&c", "(a|b", "a)", "!always",
                         "project:", "yes:", "using da0370", "a&(b|(c))", "na;me"};
    for (const char* text : bad) {
        fx_rule r;
        std::string why;
        EXPECT_FALSE(fx_rule_parse(text, r, &why)) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
}

TEST_F(FxRule, OneTermPassesItsAnswerOnCombinedRulesAnswerOneOrZero) {
    // The answers 2, -1 and 7 differ from 1 on purpose, so a value passed through can be told from
    // a truth value: "using_b" answers 7, yet "using_off|using_b" must give 1.
    site = {{"using_legal_paper_doc", 2}, {"yes:WP_INSTAL", -1}, {"using_a", 1}, {"using_b", 7}};
    struct Case {
        const char* rule;
        int result;
    } cases[] = {
        {"always", -1},
        {"using_legal_paper_doc", 2},
        {"yes:WP_INSTAL", -1},
        {"using_off", 0},
        {"!using_off", 1},
        {"!using_b", 0},
        {"using_off|using_b", 1},
        {"using_a&using_b", 1},
        {"using_a&using_off", 0},
        {"using_off|using_off2", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(fx_rule_eval(parse(c.rule)), c.result) << c.rule;
    // A rule built without parsing has no groups, a state the parser does not produce because it
    // refuses empty text.
    EXPECT_EQ(fx_rule_eval(fx_rule{}), -1);
}

TEST_F(FxRule, AsksLeftToRightAndStopsWhenTheAnswerIsKnown) {
    struct Case {
        std::map<std::string, int> on;
        const char* rule;
        int result;
        // The questions expected, in order. Inside the loop, plain asked is the global log and
        // c.asked is this list.
        std::vector<std::string> asked;
    } cases[] = {
        // the first true switch of an or decides
        {{{"using_da0512", 1}}, "using_da0512|project:DA0609|using_da0263", 1, {"using_da0512"}},
        {{{"project:DA0609", 1}}, "using_da0512|project:DA0609|using_da0263", 1,
         {"using_da0512", "project:DA0609"}},
        {{}, "using_da0512|project:DA0609|using_da0263", 0,
         {"using_da0512", "project:DA0609", "using_da0263"}},
        // the first false switch of an and decides
        {{}, "using_da0659&using_da0534_alias", 0, {"using_da0659"}},
        {{{"using_da0417", 1}}, "using_da0417&using_da0659&using_da0766", 0,
         {"using_da0417", "using_da0659"}},
        // an empty system key means the switches are not asked
        {{{"using_da0545", 1}}, "set:STLIFOFIFO&(using_da0545|using_da0405)", 0, {"set:STLIFOFIFO"}},
        {{{"set:STLIFOFIFO", 1}, {"using_da0405", 1}}, "set:STLIFOFIFO&(using_da0545|using_da0405)", 1,
         {"set:STLIFOFIFO", "using_da0545", "using_da0405"}},
        // always never asks the site
        {{}, "always", -1, {}},
    };
    for (const Case& c : cases) {
        site = c.on;
        asked.clear();
        EXPECT_EQ(fx_rule_eval(parse(c.rule)), c.result) << c.rule;
        EXPECT_EQ(asked, c.asked) << c.rule;
    }
}

TEST_F(FxRule, ConstantRulesAreKnownWithoutTheSite) {
    EXPECT_TRUE(fx_rule_constant(parse("always")));
    EXPECT_TRUE(fx_rule_constant(fx_rule{}));
    EXPECT_FALSE(fx_rule_constant(parse("using_rb")));
    // Not constant by definition, since only a single "always" or a rule without groups counts.
    EXPECT_FALSE(fx_rule_constant(parse("always|using_rb")));
}

using FxRuleDeathTest = FxRule;

// The alias gives this test a suite name ending in DeathTest, which GoogleTest runs ahead of the
// other suites, while the fixture stays the same.
TEST_F(FxRuleDeathTest, NoAnswerIsInventedWithoutTheHook) {
    fx_set_term_answer(nullptr);
    EXPECT_EQ(fx_rule_eval(parse("always")), -1);
    fx_rule r = parse("using_da0370");
    // The statement runs in a child process, so the test program survives the exit. The child must
    // end with status 1 and name the term on its error output.
    EXPECT_EXIT(fx_rule_eval(r), ::testing::ExitedWithCode(1), "using_da0370");
}

}  // namespace
