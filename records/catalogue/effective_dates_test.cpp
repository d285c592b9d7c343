/*
 * Exercises the effective date checks in a temporary company, with pop-ups answered from a script
 * of keys and looked up in a log. The type table is filled once for the suite, while the nominal
 * ledger keys are set again before each test. Range tests pass the current period in directly and
 * switch the ledger on or off by the first argument. The document and order tests read the type
 * rows, and the order test also writes them, so what it stores stays for the tests run after it.
 */
#include "records/catalogue/effective_dates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue_test_support.h"
#include "records/testing/temp_company.h"
#include "tables/effective_dates.h"

namespace {

// Initialised with the file's statics, ahead of the tests; the pointer itself is not read
// afterwards.
TempCompanyEnvironment* const company = temp_company();

// Gives the row as raw bytes. The row starts zeroed, so unset fields are zero, and the explicit
// size keeps the zero bytes a plain text conversion would stop at.
std::string type_row(const char* type, const char* last, char policy) {
    cedoctype_row row{};
    std::snprintf(row.doc_type, sizeof row.doc_type, "%s", type);
    std::snprintf(row.last_eff_date, sizeof row.last_eff_date, "%s", last);
    row.eff_before_doc = policy;
    return std::string(reinterpret_cast<const char*>(&row), sizeof row);
}

class EffectiveDates : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test_financial_calendar();
        test_empty_table("ce/cedoctype.m");
        // One type for each policy: '3', '2' and '1', the last standing for any other value. Only
        // INV has a last effective date.
        test_put_rows("ce/cedoctype.m", {type_row("INV", "15/03/24", '3'), type_row("CRN", "", '2'),
                                         type_row("ORD", "", '1')});
    }
    void SetUp() override {
        // With the warning off, a range test meets only the pop-ups of the range itself.
        test_put_key("NLPERWARN", "NO");
        test_put_key("NLYEAR", "23");
        test_put_key("NLPERIOD", "05");
    }
};

// The allowed range by the group's range text; the current period is
// given per case, the date's period and year are checked.
TEST_F(EffectiveDates, AllowedRangeOfPeriods) {
    // Worked example: "0 TO 2" from period 12 of 23 runs over the year end to 02 of 24, so 02/24
    // is accepted and 03/24 refused.
    struct {
        const char* range;
        const char *period, *year;       // current
        const char *date_period, *date_year;
        int answer;
        const char* popup;  // "" when none
    } cases[] = {
        {"CURRENT TO CURRENT", "05", "23", "05", "23", -1, ""},
        {"CURRENT TO CURRENT", "05", "23", "04", "23", 0, "allowed_range"},
        {"CURRENT TO CURRENT", "05", "23", "06", "23", 0, "allowed_range"},
        {"", "05", "23", "05", "23", -1, ""},
        {"", "05", "23", "04", "23", 0, "allowed_range"},
        {"3 TO CURRENT", "02", "23", "01", "23", -1, ""},   // never before period 01 of the year
        {"3 TO CURRENT", "02", "23", "12", "22", 0, "allowed_range"},
        {"-2 TO CURRENT", "05", "23", "03", "23", -1, ""},  // the sign is ignored
        {"-2 TO CURRENT", "05", "23", "02", "23", 0, "allowed_range"},
        {"0 TO 2", "12", "23", "02", "24", -1, ""},         // over the year end
        {"0 TO 2", "12", "23", "03", "24", 0, "allowed_range"},
        {"0 TO 30", "05", "23", "12", "24", -1, ""},        // at most the year after
        {"0 TO 30", "05", "23", "01", "25", 0, "allowed_range"},
        {"CURRENT TO 3", "21", "21", "01", "21", 0, "no_lastperiod"},
    };
    for (const auto& c : cases) {
        // A new script and log per case, so that a pop-up of one case is not counted in the next.
        test_popups shown("ENTER\n");
        EXPECT_EQ(effdate_validate(false, c.range, c.period, c.year, c.date_period, c.date_year), c.answer)
            << c.range << " at " << c.year << c.period << " for " << c.date_year << c.date_period;
        if (*c.popup) {
            EXPECT_EQ(shown.count(c.popup), 1) << c.range << shown.shown();
        } else {
            // Looks for a pop-up of whatever name, so an unexpected one fails the case as well.
            EXPECT_EQ(shown.shown().find("POPUP"), std::string::npos) << c.range << shown.shown();
        }
    }
}

TEST_F(EffectiveDates, RangeBoundedByTheNominalYear) {
    // With the nominal ledger, the range ends in the last period of the
    // year after the nominal ledger's year; a current period beyond the
    // year's last then lies after that end.
    test_put_key("NLYEAR", "22");
    // One ENTER for each of the two refusals below.
    test_popups shown("ENTER\nENTER\n");
    // The end is period 12 of 23, the year after 22. Period 13 of 23 as the current one lies
    // behind it, so the range itself is invalid.
    EXPECT_EQ(effdate_validate(true, "CURRENT TO 1", "13", "23", "13", "23"), 0);
    EXPECT_EQ(shown.count("invalid_xxPOSTyy"), 1) << shown.shown();
    EXPECT_EQ(effdate_validate(false, "CURRENT TO 1", "13", "23", "13", "23"), -1);  // without it: on to 2401
    // Twenty periods ahead are cut back to 12/23: that period passes and 01/24 is refused.
    EXPECT_EQ(effdate_validate(true, "CURRENT TO 20", "05", "23", "12", "23"), -1);
    EXPECT_EQ(effdate_validate(true, "CURRENT TO 20", "05", "23", "01", "24"), 0);
    EXPECT_EQ(shown.count("allowed_range"), 1);
}

TEST_F(EffectiveDates, WarningForAnEarlierNominalPeriod) {
    test_put_key("NLPERWARN", "YES");
    // The keys are used up in call order: F1 answers the first warning, F9 the second.
    test_popups shown("F1\nF9\n");
    // Three back from 05 is 02, so 03 lies in the range; the refusal comes from F1 alone.
    EXPECT_EQ(effdate_validate(true, "3 TO CURRENT", "05", "23", "03", "23"), 0);  // F1: enter again
    EXPECT_EQ(effdate_validate(true, "3 TO CURRENT", "05", "23", "03", "23"), -1);  // F9: the range decides
    EXPECT_EQ(effdate_validate(false, "3 TO CURRENT", "05", "23", "03", "23"), -1);  // no ledger: no warning
    EXPECT_EQ(effdate_validate(true, "3 TO CURRENT", "05", "23", "05", "23"), -1);   // not behind
    const std::string text = shown.shown();
    size_t lists = 0;
    // Each search starts one past the last find, so every list is counted once. Two are expected,
    // as the last two calls must not warn.
    for (size_t at = text.find("POPLIST"); at != std::string::npos; at = text.find("POPLIST", at + 1)) ++lists;
    EXPECT_EQ(lists, 2u) << text;
}

TEST_F(EffectiveDates, DateBeforeTheDocumentDate) {
    struct {
        const char* type;
        const char *effective, *document;
        int answer;
        int popups;
    } cases[] = {
        {"INV", "10/03/24", "12/03/24", -1, 0},  // policy 3: silently
        {"CRN", "10/03/24", "12/03/24", -1, 1},  // policy 2: after the pop-up
        {"ORD", "10/03/24", "12/03/24", 0, 1},   // any other: refused
        {"XXX", "10/03/24", "12/03/24", 0, 1},   // no row: refused
        {"ORD", "12/03/24", "12/03/24", -1, 0},  // not before
        {"ORD", "13/03/24", "12/03/24", -1, 0},
    };
    for (const auto& c : cases) {
        // The log is renewed per case, which lets the count be compared with exactly 0 or 1.
        test_popups shown("ENTER\n");
        EXPECT_EQ(effdate_check_doc(c.effective, c.document, c.type, 1), c.answer) << c.type;
        EXPECT_EQ(shown.count("eff_lt_doc"), c.popups) << c.type;
    }
    test_popups silent("");
    // With messages at zero, policy 2 still accepts the date but shows nothing, so the script can
    // be empty.
    EXPECT_EQ(effdate_check_doc("10/03/24", "12/03/24", "CRN", 0), -1);
    EXPECT_EQ(silent.count("eff_lt_doc"), 0);
}

TEST_F(EffectiveDates, OrderOfEffectiveDatesAndTheirStore) {
    test_popups shown("ENTER\nENTER\nENTER\n");
    EXPECT_EQ(effdate_check_order("14/03/24", "INV"), 0);
    // The last date itself may be used again; only an earlier one is refused.
    EXPECT_EQ(effdate_check_order("15/03/24", "INV"), -1);
    EXPECT_EQ(effdate_check_order("01/01/20", "CRN"), -1);  // no last date stored
    EXPECT_EQ(effdate_check_order("01/01/20", "XXX"), -1);  // no row
    EXPECT_EQ(shown.count("eff_out_of_order"), 1);

    // A blank date answers 0 and leaves 15/03/24 in place, which the next check confirms.
    EXPECT_EQ(effdate_save_doc("   ", "INV"), 0);
    EXPECT_EQ(effdate_check_order("15/03/24", "INV"), -1);  // unchanged
    EXPECT_GE(effdate_save_doc("20/03/24", "INV"), 0);
    EXPECT_EQ(effdate_check_order("19/03/24", "INV"), 0);
    // The type is kept in four bytes with its terminator, so NEWTYPE is stored as NEW, the name
    // the next check uses.
    EXPECT_GE(effdate_save_doc("01/02/24", "NEWTYPE"), 0);  // a new type gets its row
    // As plain text "31/01/24" sorts after "01/02/24"; the refusal shows that days are compared by
    // calendar order.
    EXPECT_EQ(effdate_check_order("31/01/24", "NEW"), 0);
    // The three refusals are 14/03 and 19/03 for INV and 31/01 for NEW.
    EXPECT_EQ(shown.count("eff_out_of_order"), 3) << shown.shown();
    bool found = false;
    for (const std::string& r : test_rows("ce/cedoctype.m", 128)) {
        // The length of 4 takes the terminator into the comparison, so a longer type beginning
        // with NEW does not match.
        if (r.compare(0, 4, std::string("NEW\0", 4)) == 0) {
            found = true;
            EXPECT_STREQ(r.data() + 4, "01/02/24");
        }
    }
    EXPECT_TRUE(found);

    // Filled with a text beforehand, so that a call leaving the buffer untouched would show.
    char group[16] = "x";
    user_group_get(group);
    EXPECT_STREQ(group, _ugroup);
}

}  // namespace
