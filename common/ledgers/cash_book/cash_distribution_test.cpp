/*
 * Runs the cash distribution screens with scripted keys and checks their return values, their
 * transcripts and the project row in cb/prcb.m. The batch line is built in memory, while the
 * project row lives in the table. Bodies run through in_child; the row is looked up again outside
 * them, so what is checked is what reached the table.
 */
#include "common/ledgers/cash_book/cash_distribution.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/ledgers/cash_book/cash_book_test_support.h"
#include "table_modules/project.h"

namespace {

using namespace cb_test;

class Distribution : public ::testing::Test {
protected:
    void SetUp() override {
        cash_book_company();
        // project_row_exists accepts any row, so the table has to be empty before each test.
        clear_table("cb/prcb.m");
    }
};

cbbatch_row batch_line() {
    cbbatch_row b{};
    field_fill(b.batch_key, sizeof b.batch_key, cbbatch_key_pack("B1", "D1", "ACC1", 1));
    field_fill(b.batch_date, sizeof b.batch_date, "10/04/09");
    return b;
}

bool project_row_exists() {
    // Reads the first row by key 1 and takes a result of 0 or more as found. The null buffer of
    // length 0 means that no row content is wanted.
    const dbi_handle h(dbi_open("cb/prcb.m", 0, 0, 0));
    char key[64] = {};
    return dbi_read(h.get(), DBI_FIRST, key, 1, 0, nullptr, 0) >= 0;
}

TEST_F(Distribution, BlankProjectAndExpenseSwitchToNominalCodes) {
    const child_result r = in_child(
        [] {
            cbbatch_row b = batch_line();
            prcb_row p{};
            int line = 1;
            double amount = 0;
            EXPECT_EQ(cb_project_detail(&line, b, p, &amount, true, "09", "04", 2), 1);
        },
        // F9 on a blank line: nominal mode; F9 again: the nominal code is
        // missing; F1 to the list and F1 out of it.
        "F9\nF9\nENTER\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The search for the popup starts at this position, so a missing_glcode message from before
    // the switch to nominal codes would not count.
    const size_t nominal = r.transcript.find("READ project_detail.glcode");
    EXPECT_NE(nominal, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP missing_glcode", nominal), std::string::npos) << r.transcript;
    // The batch line's project row was made on the way.
    EXPECT_TRUE(project_row_exists());
}

TEST_F(Distribution, DeletingTheOnlyProjectLineErasesTheRow) {
    const child_result r = in_child(
        [] {
            cbbatch_row b = batch_line();
            prcb_row p{};
            cb_project_row_load(b, p);
            // Puts one project line, index 0, into the row and rewrites it, so that deleting this
            // line leaves none in use.
            field_set(cb_project_code(p, 0), 20, "PROJ1");
            field_set(cb_expense_code(p, 0), 20, "EXP1");
            ASSERT_TRUE(prcb_rewrite(&p, 2));
            int line = 1;
            EXPECT_EQ(cb_pay_form_choose(&line, b, p, 1), 5);
        },
        "F5\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(project_row_exists());
}

TEST_F(Distribution, TheListShowsTheLinesInUseAndOneMore) {
    const child_result none = in_child(
        [] {
            cbbatch_row b = batch_line();
            prcb_row p{};
            cb_project_row_load(b, p);
            int line = 1;
            EXPECT_EQ(cb_pay_form_choose(&line, b, p, 1), 0);
            EXPECT_EQ(line, 1);
        },
        "DOWN\nDOWN\nF9\n");
    EXPECT_EQ(none.status, 0) << none.transcript;
    EXPECT_EQ(none.transcript.find("select[2]"), std::string::npos) << none.transcript;

    const child_result two = in_child(
        [] {
            cbbatch_row b = batch_line();
            cb_dist_line l{};
            std::snprintf(l.nlcode, sizeof l.nlcode, "%s", "4000");
            l.amount = 12;
            l.gorv = 'G';
            cb_dist_line_put(b, 0, l);
            prcb_row p{};
            cb_project_row_load(b, p);
            int line = 1;
            EXPECT_EQ(cb_pay_form_choose(&line, b, p, 1), 0);
            EXPECT_EQ(line, 2);
        },
        "DOWN\nDOWN\nF9\n");
    EXPECT_EQ(two.status, 0) << two.transcript;
    EXPECT_NE(two.transcript.find("12.00"), std::string::npos) << two.transcript;
}

}  // namespace
