/*
 * Checks the rule lookup, the rounding arithmetic and the browse against a small set of rules that
 * the fixture writes afresh for each test. Most of the arithmetic is in one table of cases;
 * projects, the shared rate record and VAT codes have tests of their own. Code that depends on
 * projects, answers a screen or ends the program runs through in_process or in_child after the
 * parent has written the tables and projects, and the parent then looks at the status and the
 * transcript.
 */
#include "common/ledgers/rounding_rules/rounding_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/extensions_ledgers.h"
#include "tables/vat.h"
#include "tables/vat_register.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// Writes one rule. With source left blank the rule's own unit counts; "T" makes the transaction
// currency's last decimal the unit.
void put_rule(const char* rule, const char* method, double unit, const char* source = "") {
    cerrule_row r{};
    field_set(r.rule, rule);
    field_set(r.description, std::string("Rule ") + rule);
    field_set(r.method, method);
    field_set(r.unit_type, source);
    r.smallest_unit = unit;
    put_row("ce/cerrule.m", r);
}

// Five rules that can round, one for each method and one with unit source T, and two that cannot.
class RoundingRules : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table("ce/cerrule.m");
        set_projects({});
        put_rule("UP", "0", 0.05);
        put_rule("DN", "1", 0.05);
        put_rule("NH", "2", 0.05);  // nearest, halves away from zero
        put_rule("NT", "3", 0.05);  // nearest, halves towards zero
        put_rule("TS", "2", 0.05, "T");
        // The unit is above zero but 0.000000 at six decimals, so it must be refused as a divisor.
        put_rule("ZU", "2", 0.0000004);
        // A method outside '0' to '3', with a unit that is in order, so only the method can cause
        // the refusal.
        put_rule("M7", "7", 0.05);
    }
};

// The record is read straight into the struct, so a moved field would shift the data. The sizes 4,
// 31, 2, 2 and 8 add up to 47, with no padding before the double; the read then shows that the
// stored values land in these fields.
TEST_F(RoundingRules, TheRowHasItsStoredLayout) {
    static_assert(sizeof(cerrule_row) == 47);
    static_assert(offsetof(cerrule_row, description) == 4);
    static_assert(offsetof(cerrule_row, method) == 35);
    static_assert(offsetof(cerrule_row, unit_type) == 37);
    static_assert(offsetof(cerrule_row, smallest_unit) == 39);
    cerrule_row r{};
    EXPECT_EQ(round_rule_read("NT", &r, ROUND_RULE_SILENT, 0), 1);
    EXPECT_STREQ(r.rule, "NT");
    EXPECT_STREQ(r.description, "Rule NT");
    EXPECT_STREQ(r.method, "3");
    EXPECT_DOUBLE_EQ(r.smallest_unit, 0.05);
}

TEST_F(RoundingRules, AmountsAreRoundedByMethodAndUnit) {
    struct rounding_case {
        const char* rule;
        const char* type;
        double amount;
        const char* currency;
        double rate;
        double rounded;
        double base;  // -99: left alone
        int applied;
    };
    // Traced for 10.12 USD at rate 2: 10.12 / 0.05 is 202.4, so 202 units or 10.10, and 10.10 / 2
    // is 5.05 in base. Under BASE, 10.01 is first divided by the rate: 5.005 / 0.05 is 100.1, so
    // 5.00 in base and 10.00 in the document. TS gives 10.13 by cents, but 10.15 under BASE, where
    // 202.52 units of 0.05 become 203.
    const rounding_case cases[] = {
        {"NH", "TRANSACTION", 10.12, "", 1, 10.10, 10.10, 1},
        {"NH", "TRANSACTION", -10.13, "", 1, -10.15, -10.15, 1},
        {"NH", "TRANSACTION", 0.175, "", 1, 0.20, 0.20, 1},  // a half a double holds as 3.4999...
        {"NH", "TRANSACTION", 0.125, "", 1, 0.15, 0.15, 1},
        {"NT", "TRANSACTION", 0.125, "", 1, 0.10, 0.10, 1},
        {"NT", "TRANSACTION", -0.125, "", 1, -0.10, -0.10, 1},
        {"UP", "TRANSACTION", 10.01, "", 1, 10.05, 10.05, 1},
        {"UP", "TRANSACTION", -10.01, "", 1, -10.05, -10.05, 1},
        {"UP", "TRANSACTION", 10.10, "", 1, 10.10, 10.10, 1},  // a whole unit stays
        {"DN", "TRANSACTION", 10.01, "", 1, 10.00, 10.00, 1},
        {"DN", "TRANSACTION", -10.01, "", 1, -10.00, -10.00, 1},
        {"DN", "TRANSACTION", 0.15, "", 1, 0.15, 0.15, 1},
        {"TS", "TRANSACTION", 10.126, "", 1, 10.13, 10.13, 1},  // unit source T: one cent
        {"TS", "BASE", 10.126, "", 1, 10.15, 10.15, 1},          // not in BASE
        {"NH", "TRANSACTION", 10.12, "USD", 2, 10.10, 5.05, 1},
        {"NH", "BASE", 10.01, "USD", 2, 10.00, 5.00, 1},
        {"NH", "BASE", 10.01, "", 2, 10.00, 10.00, 1},  // no currency: the rate counts as 1
        // No rounding by a rule: only the decimals, the base left alone.
        {"NH", "NONE", 10.123, "", 1, 10.12, -99, 0},
        {"XX", "TRANSACTION", 10.126, "", 1, 10.13, -99, 0},
        {"", "TRANSACTION", 10.126, "", 1, 10.13, -99, 0},
        {"NH", "BASE", 10.126, "USD", 0, 10.13, -99, 0},  // no rate to divide by
        // A rule that cannot round changes nothing at all.
        {"ZU", "TRANSACTION", 10.123, "", 1, 10.123, -99, 0},
        {"M7", "TRANSACTION", 10.123, "", 1, 10.123, -99, 0},
        {"NH", "ITEM", 10.123, "", 1, 10.123, -99, 0},
    };
    for (const rounding_case& c : cases) {
        double amount = c.amount;
        // No case yields -99, so finding it afterwards proves that base was not written.
        double base = -99;
        // A status that the rule lookup would overwrite; it must be back after each case, with or
        // without a rule applied.
        errcode = -7;
        EXPECT_EQ(round_by_rule(&amount, &base, c.rule, c.rate, 2, 2, c.type, c.currency), c.applied)
            << c.rule << " " << c.type << " " << c.amount;
        EXPECT_NEAR(amount, c.rounded, 1e-9) << c.rule << " " << c.type << " " << c.amount;
        EXPECT_NEAR(base, c.base, 1e-9) << c.rule << " " << c.type << " " << c.amount;
        EXPECT_EQ(errcode, -7);
    }
}

TEST_F(RoundingRules, NoRuleIsAppliedWithTheProjectThatTurnsThemOff) {
    // The rule NH is on file and would turn 10.12 into 10.10, so an amount that stays 10.12 shows
    // that the project switched it off.
    set_projects({"DA0940"});
    const child_result run = in_process([] {
        double amount = 10.12;
        double base = -99;
        EXPECT_EQ(round_by_rule(&amount, &base, "NH", 1, 2, 2, "TRANSACTION", ""), 0);
        EXPECT_DOUBLE_EQ(amount, 10.12);
        EXPECT_DOUBLE_EQ(base, -99);
    });
    EXPECT_EQ(run.status, 0);
}

TEST_F(RoundingRules, RatesOfTheSharedRateRecordConvert) {
    set_projects({"DA0659"});
    const child_result run = in_process([] {
        rate_record r{};
        field_set(r.target, "GBP");
        field_set(r.source, "USD");
        r.rate = 2;
        field_set(r.op, "/");
        r.target_decimals = 2;
        r.source_decimals = 2;
        curr_set_last_rate(r);
        double amount = 10.01;
        double base = -99;
        // The argument 5 differs from the record's 2 on purpose: by the argument the base would
        // come out as 2.00, not 5.00.
        EXPECT_EQ(round_by_rule(&amount, &base, "NH", 5, 2, 2, "BASE", "USD"), 1);
        EXPECT_NEAR(base, 5.00, 1e-9);    // 10.01 / 2 by the record, not by the rate given
        EXPECT_NEAR(amount, 10.00, 1e-9);
        amount = 10.12;
        // The other direction: 10.10 divided by the record's 2 is 5.05, where the argument would
        // give 2.02.
        EXPECT_EQ(round_by_rule(&amount, &base, "NH", 5, 2, 2, "TRANSACTION", "USD"), 1);
        EXPECT_NEAR(amount, 10.10, 1e-9);
        EXPECT_NEAR(base, 5.05, 1e-9);
    });
    EXPECT_EQ(run.status, 0);
}

TEST_F(RoundingRules, RuleCodesAreCheckedAndReportedByMode) {
    cerrule_row r{};
    // With blank_ok a blank code is usable even without a row, as nothing is looked up.
    EXPECT_EQ(round_rule_read("", nullptr, ROUND_RULE_SILENT, 1), 1);
    // Spaces count as blank, so this is refused for want of blank_ok, not for a code missing from
    // the file.
    EXPECT_EQ(round_rule_read("  ", &r, ROUND_RULE_SILENT, 0), 0);
    EXPECT_EQ(round_rule_read("UP", nullptr, ROUND_RULE_SILENT, 0), 1);
    EXPECT_EQ(round_rule_read("ZZ", &r, ROUND_RULE_SILENT, 0), 0);
    // A quote is plain text to the lookup: the code is just not on file.
    EXPECT_EQ(round_rule_read("'X", &r, ROUND_RULE_SILENT, 0), 0);

    // Each pop-up takes one ENTER from the script, in the order of the two calls.
    const child_result popups = in_child(
        [] {
            EXPECT_EQ(round_rule_read("", nullptr, ROUND_RULE_POPUP, 0), 0);
            EXPECT_EQ(round_rule_read("ZZ", nullptr, ROUND_RULE_POPUP, 0), 0);
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(popups.status, 0) << popups.transcript;
    EXPECT_NE(popups.transcript.find("POPUP blank_round_rule"), std::string::npos) << popups.transcript;
    EXPECT_NE(popups.transcript.find("POPUP invalid_round_rule (\"ZZ\")"), std::string::npos) << popups.transcript;

    // Mode 1 ends the program.
    const child_result fatal = in_child([] {
        round_rule_read("ZZ", nullptr, ROUND_RULE_FATAL, 0);
        // Reached only if the call returns, which a fatal refusal must not do.
        ADD_FAILURE() << "the program went on";
    });
    EXPECT_NE(fatal.status, 0);
}

TEST_F(RoundingRules, TheRuleOfAVatCode) {
    set_projects({"DA0370"});
    cevat_row vat{};
    field_set(vat.vat_code, "S1");
    vat.rate = 20;
    put_row("ce/cevat.m", vat);
    // The rounding rule of a VAT code is not in cevat.m but in this second row, joined to it by
    // base_key.
    cevatg_row g{};
    field_set(g.base_key, "S1");
    field_set(g.round_rule, "NT");
    put_row("ce/cevatg.m", g);
    // Both structs are used again with a new code, so S2 differs from S1 only in its rule.
    field_set(vat.vat_code, "S2");
    put_row("ce/cevat.m", vat);
    field_set(g.base_key, "S2");
    field_set(g.round_rule, "QQ");  // a rule that is not on file
    put_row("ce/cevatg.m", g);
    const child_result run = in_process([] {
        cerrule_row r{};
        EXPECT_EQ(round_rule_apply("S1", &r, 0), 1);
        EXPECT_STREQ(r.rule, "NT");
        // The row is passed on as the rule code.
        double amount = 0.125;
        double base = 0;
        // 0.125 is 2.5 units of 0.05. NT takes the half towards zero, giving 0.10; NH would give
        // 0.15, so the result also shows which rule was used.
        EXPECT_EQ(round_by_rule(&amount, &base, r.rule, 1, 2, 2, "TRANSACTION", ""), 1);
        EXPECT_NEAR(amount, 0.10, 1e-9);
        // The VAT code itself is valid; the missing rule alone makes the result 0.
        EXPECT_EQ(round_rule_apply("S2", nullptr, 0), 0);
        // The last argument allows a blank rule, not a blank VAT code.
        EXPECT_EQ(round_rule_apply("", nullptr, 1), 0);
        EXPECT_EQ(round_rule_apply("NO", nullptr, 1), 0);  // silent: no script line is used
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    // Projects are a setting of the company shared by the tests, so they are cleared again.
    set_projects({});
}

TEST_F(RoundingRules, BrowseChoosesARule) {
    const child_result run = in_process(
        [] {
            const int h = dbi_open("ce/cerrule.m", 0, 0, 1);
            ASSERT_GE(h, 0);
            char rule[4] = "NH";
            cerrule_row r{};
            // The browse starts at NH, and DOWN moves to NT, the next code in key order. F9 must
            // then replace both the code and the row, whose method 3 belongs to NT.
            EXPECT_EQ(round_rule_browse(h, rule, &r), 9);
            EXPECT_STREQ(rule, "NT");
            EXPECT_STREQ(r.method, "3");
            dbi_close(h, 0);
        },
        "DOWN\nF9\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("BROWSE \"Rounding rules\""), std::string::npos) << run.transcript;
}

}  // namespace
