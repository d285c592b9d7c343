/*
 * Exercises the category look-ups, the expense code checks and the action log lines on a few rows
 * put once for the suite. The system keys, unlike the rows, are changed by the tests and are
 * therefore set afresh before each one. The table-driven tests compare the answer, the number of
 * pop-ups and the text of the pop-up, which together show that checking stops at the first bad
 * code.
 */
#include "stock/code_lookups/material_categories.h"

#include <gtest/gtest.h>

#include <string>

#include "common/projects/project_codes/project_code_levels.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "stock/code_lookups/action_log.h"
#include "tables/project_bom.h"
#include "tables/stock_code_lookups.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

int count_of_popups(const std::string& transcript) {
    int n = 0;
    for (size_t at = transcript.find("POPUP"); at != std::string::npos; at = transcript.find("POPUP", at + 1)) ++n;
    return n;
}

// The code serves as the description too. The type letter, 'E' or 'R' in this suite, is what a
// project type letter can refuse.
prer_row expense(const char* code, char type) {
    prer_row r{};
    field_set(r.code, code);
    r.code_type[0] = type;
    field_set(r.description, code);
    return r;
}

stprmc_row category(const char* code, const char* description) {
    stprmc_row r{};
    field_set(r.material_category, code);
    field_set(r.description, description);
    field_set(r.material_code, "MAT");
    return r;
}

class MaterialCategories : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // MAT-01 is there to be refused by the level setting, and REV, the only row of type 'R',
        // by the type letter.
        for (const char* code : {"MAT", "OVR", "LAB", "OUT", "MAT-01"}) put_row("pr/prer.m", expense(code, 'E'));
        put_row("pr/prer.m", expense("REV", 'R'));
        put_row("st/stprmc.m", category("COTTON", "Cotton goods"));
        put_row("st/stprmc.m", category("WOOL", "Woollen goods"));
    }
    void SetUp() override {
        // A null value stands for no key at all. Without this line a "TOTAL" left by an earlier
        // test would keep the overhead, labour and outwork codes from being checked.
        set_key("BMPRMATBRK", nullptr);
        set_key("STPRMATEXP", "MAT");
        set_key("STPROVREXP", "OVR");
        set_key("STPRLABEXP", "LAB");
        set_key("STPROUTEXP", "OUT");
    }
};

TEST_F(MaterialCategories, ReadAndBrowseOfCategories) {
    const child_result run = in_process(
        [] {
            stprmc_row row{};
            EXPECT_EQ(st_mat_cat_read("WOOL", &row), -1);
            EXPECT_EQ(field_text(row.description), "Woollen goods");
            // SILK falls between COTTON and WOOL. A read that took the next row would find WOOL,
            // so 0 shows that the code has to match.
            EXPECT_EQ(st_mat_cat_read("SILK", &row), 0);

            char code[11] = "";
            EXPECT_EQ(st_mat_cat_browse(code), -1);
            EXPECT_STREQ(code, "WOOL");
            // Starts from the "WOOL" just chosen and is left with F1, which must not disturb it.
            EXPECT_EQ(st_mat_cat_browse(code), 0);
            EXPECT_STREQ(code, "WOOL");
        },
        "DOWN\nF9\nF1\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("BROWSE \"Material categories\""), std::string::npos) << run.transcript;
}

TEST_F(MaterialCategories, ExpenseCodeMustSuitTypeAndLevel) {
    const child_result run = in_process([] {
        char row[ST_EXPENSE_RECORD];
        EXPECT_EQ(st_expense_code_level_ok("MAT", row), -1);
        EXPECT_EQ(field_text(row, 21), "MAT");
        EXPECT_EQ(st_expense_code_level_ok("NONE", row), 0);
        EXPECT_EQ(field_text(row, 21), "");
        // The settings hold for the calls that follow in this lambda, so the order matters. REV is
        // on the table, so its 0 here comes from the type letter and not from a failed read.
        project_type_letter(1, 'E');
        EXPECT_EQ(st_expense_code_level_ok("REV", row), 0);
        EXPECT_EQ(field_text(row, 21), "");  // a code read but refused is cleared too
        // Another type letter replaces 'E' before the level is tried. With the level setting at 1,
        // MAT-01 is refused and MAT, from the same table and of the same type, still passes.
        project_type_letter(1, 'B');
        project_level_setting(1, 1);
        EXPECT_EQ(st_expense_code_level_ok("MAT-01", row), 0);
        EXPECT_EQ(st_expense_code_level_ok("MAT", row), -1);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
}

TEST_F(MaterialCategories, ProductCodesStopAtTheFirstFailure) {
    struct Case {
        const char* total;  // BMPRMATBRK, null for none
        const char *material, *overhead, *labour, *outwork;
        int expected;
        const char* popup;  // "" for none
    };
    // With four bad codes only the material pop-up may appear. "TOTAL" passes three bad codes
    // after a good material code but not a bad material code, and "TOTALS" must act like no
    // setting, so the bad labour code is reported.
    const Case cases[] = {
        {nullptr, "MAT", "OVR", "LAB", "OUT", -1, ""},
        {nullptr, "BAD", "BAD", "BAD", "BAD", 0, "POPUP inv_st_mat_exp (\"BAD\")"},
        {nullptr, "MAT", "OVR", "BAD", "BAD", 0, "POPUP inv_st_lab_exp (\"BAD\")"},
        {nullptr, "MAT", "OVR", "LAB", "REVX", 0, "POPUP inv_st_out_exp (\"REVX\")"},
        {"TOTAL", "MAT", "BAD", "BAD", "BAD", -1, ""},
        {"TOTAL", "BAD", "OVR", "LAB", "OUT", 0, "POPUP inv_st_mat_exp (\"BAD\")"},
        {"TOTALS", "MAT", "OVR", "BAD", "OUT", 0, "POPUP inv_st_lab_exp (\"BAD\")"},
    };
    for (const Case& c : cases) {
        set_key("BMPRMATBRK", c.total);
        const child_result run = in_process(
            [&] {
                // -5 shows whether the check wrote to field: it must survive a success and be
                // replaced on a failure.
                int field = -5;
                EXPECT_EQ(st_pr_mat_cat_check(c.material, c.overhead, c.labour, c.outwork, &field), c.expected);
                EXPECT_EQ(field, c.expected == -1 ? -5 : 0);  // no form is bound here
            },
            *c.popup ? "ENTER\n" : "");
        const std::string what = std::string(c.total ? c.total : "-") + " " + c.material + " " + c.labour;
        EXPECT_EQ(run.status, 0) << what << run.transcript;
        EXPECT_EQ(count_of_popups(run.transcript), *c.popup ? 1 : 0) << what << run.transcript;
        if (*c.popup) {
            EXPECT_NE(run.transcript.find(c.popup), std::string::npos) << what << run.transcript;
        }
    }
}

TEST_F(MaterialCategories, DefaultCodesOfTheSystemKeys) {
    struct Case {
        const char* total;
        const char* key;  // a key given a bad code, null for none
        int expected;
        const char* popup;
    };
    const Case cases[] = {
        {nullptr, nullptr, -1, ""},
        {nullptr, "STPRMATEXP", 0, "POPUP inv_def_st_mat_exp (\"BAD\")"},
        {nullptr, "STPROVREXP", 0, "POPUP inv_def_st_ovr_exp (\"BAD\")"},
        {nullptr, "STPROUTEXP", 0, "POPUP inv_def_st_out_exp (\"BAD\")"},
        {"TOTAL", "STPRLABEXP", -1, ""},
        {"TOTAL", "STPRMATEXP", 0, "POPUP inv_def_st_mat_exp (\"BAD\")"},
    };
    for (const Case& c : cases) {
        // Called again for each case, because the bad key of the case before would remain. After
        // the STPRMATEXP case, for instance, the material code would still be "BAD" and its pop-up
        // would come before the overhead one.
        SetUp();
        set_key("BMPRMATBRK", c.total);
        if (c.key) set_key(c.key, "BAD");
        const child_result run = in_process([&] { EXPECT_EQ(st_pr_mat_cat_defaults(), c.expected); },
                                          *c.popup ? "ENTER\n" : "");
        const std::string what = std::string(c.total ? c.total : "-") + " " + (c.key ? c.key : "-");
        EXPECT_EQ(run.status, 0) << what << run.transcript;
        EXPECT_EQ(count_of_popups(run.transcript), *c.popup ? 1 : 0) << what << run.transcript;
        if (*c.popup) {
            EXPECT_NE(run.transcript.find(c.popup), std::string::npos) << what << run.transcript;
        }
    }
}

// Needs none of the fixture's rows or keys, so it is a plain test. Action '1' has to appear in the
// log as "Added" and '3' as "Deleted".
TEST(ActionLog, OneLineNamesTheCodeAndTheAction) {
    const child_result run = in_process([] {
        setapp("st", "st_stock_maint", 10);
        syslog_action_line('1', "01SHIRT", "Packaging structure");
        syslog_action_line('3', "01SOCK", "Packaging structure");
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    const std::string log = slurp(company->root() / "t1" / "log" / "system.log");
    EXPECT_NE(log.find("Packaging structure"), std::string::npos) << log;
    const size_t added = log.find("01SHIRT");
    ASSERT_NE(added, std::string::npos) << log;
    EXPECT_NE(log.find("Added", added), std::string::npos) << log;
    // The word is searched for from its code onwards. If 01SOCK is missing, the inner search gives
    // npos, the outer one then finds nothing either, and the expectation fails as it should.
    EXPECT_NE(log.find("Deleted", log.find("01SOCK")), std::string::npos) << log;
}

}  // namespace
