// The site's answers to the installed rules of the extension items.
#include "records/extensions/fx_switches.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "records/extensions/fx_registry.h"
#include "records/services/services_test_support.h"

namespace {

// Walks both levels of a rule, groups and their terms, and keeps only the terms that need a table
// row. The set drops names that several rules share.
void collect(const fx_rule& rule, std::set<std::string>& names) {
    for (const auto& group : rule.all_of)
        for (const fx_term& t : group)
            if (t.kind == fx_term_kind::feature_switch) names.insert(t.name);
}

// Checks the real definitions against the switch table, so that a name without a row shows up here
// and not as an aborted program when its rule is first evaluated.
TEST(FxSwitches, EverySwitchTheDefinitionsNameIsKnown) {
    std::set<std::string> names;
    for (const fx_def& d : fx_registry_get().defs) {
        for (const fx_item_def& it : d.items) {
            collect(it.installed, names);
            // A column carries a rule of its own besides the one of its item, and both can name
            // switches.
            for (const fx_column_def& c : it.columns) collect(c.guard, names);
        }
    }
    // Without a lower bound, an empty registry would let the loop below pass with nothing checked.
    EXPECT_GT(names.size(), 50u);
    for (const std::string& n : names) EXPECT_NE(fx_switch_find(n), nullptr) << n;
    EXPECT_EQ(fx_switch_find("using_da9999"), nullptr);
}

fx_rule rule(const char* text) {
    fx_rule r;
    std::string error;
    // An EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a
    // value.
    EXPECT_TRUE(fx_rule_parse(text, r, &error)) << error;
    return r;
}

class FxSwitchAnswers : public ServicesTest {};

// Nothing here installs a hook, so correct answers show that the one put in place at start-up is
// at work. The child's results come back as text in run.out.
TEST_F(FxSwitchAnswers, RulesAreAnsweredByTheSiteFromTheStart) {
    make_company("t");
    set_projects("t", {"DA0370", "DA0609"});
    set_key("t", "WP_INSTAL", "YES");
    set_key("t", "CK_INSTAL", "NO");
    set_key("t", "STLIFOFIFO", "F");
    const child_run run = in_child([] {
        open_company("t");
        note("connected", fx_switches_connected() ? 1 : 0);
        // Compared with 0 first, because an enabled switch may answer with any non-zero value.
        note("switch", fx_rule_eval(rule("using_da0370")) != 0);
        note("switch_off", fx_rule_eval(rule("using_da0417")));
        note("project", fx_rule_eval(rule("project:DA0609")) != 0);
        note("project_off", fx_rule_eval(rule("project:DA0611")));
        note("yes", fx_rule_eval(rule("yes:WP_INSTAL")));
        note("yes_off", fx_rule_eval(rule("yes:CK_INSTAL")));
        // "F" is not a yes, yet the key has a value, which is all that "set:" asks.
        note("set", fx_rule_eval(rule("set:STLIFOFIFO")));
        note("set_missing", fx_rule_eval(rule("set:NOSUCHKEY")));
        note("key_switch", fx_rule_eval(rule("syskey_ba_local")));
    });
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(child_value(run.out, "connected"), "1");
    EXPECT_EQ(child_value(run.out, "switch"), "1");
    EXPECT_EQ(child_value(run.out, "switch_off"), "0");
    EXPECT_EQ(child_value(run.out, "project"), "1");
    EXPECT_EQ(child_value(run.out, "project_off"), "0");
    EXPECT_EQ(child_value(run.out, "yes"), "-1");
    EXPECT_EQ(child_value(run.out, "yes_off"), "0");
    EXPECT_EQ(child_value(run.out, "set"), "1");
    EXPECT_EQ(child_value(run.out, "set_missing"), "0");
    EXPECT_EQ(child_value(run.out, "key_switch"), "0");
}

TEST_F(FxSwitchAnswers, AnUnknownSwitchEndsTheProgram) {
    make_company("t");
    const child_run run = in_child([] {
        open_company("t");
        fx_term t;
        t.kind = fx_term_kind::feature_switch;
        t.name = "using_nothing";
        fx_switch_answer(t);
        // Reached only if the call returns; the last check of the test looks for its absence.
        note("went on");
    }, "", child_end::checked_by_caller);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("unknown switch using_nothing"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("went on"), std::string::npos);
}

}  // namespace
