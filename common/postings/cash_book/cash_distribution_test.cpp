/*
 * Plays scripted keystrokes against the distribution screens and checks what they return, show and
 * store. The fixture prepares a company, batch_line supplies a batch row in memory, and a lambda
 * run by in_process calls the screen function with the test's keys. Results come back in three
 * ways: expectations inside the lambda, the transcript of fields and popups, and rows or small
 * result files read after the run. Tests that need projects, expenses or VAT rates call
 * project_company before the screen is run. The last test uses no screen and checks how the work
 * table's handle behaves once the tables are closed.
 */
#include "common/postings/cash_book/cash_distribution.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/postings/cash_book/cash_book_test_support.h"
#include "common/postings/cash_book/cash_history.h"
#include "common/screens/testing/same_process.h"
#include "records/services/close_all.h"
#include "table_modules/project.h"
#include "tables/nominal.h"
#include "tables/project_posting.h"
#include "tables/projects.h"
#include "tables/project_bom.h"
#include "tables/vat.h"

namespace {

using namespace cb_test;

// Every test starts with an empty cb/prcb.m. project_row_exists depends on this, because it looks
// for any row at all.
class Distribution : public ::testing::Test {
protected:
    void SetUp() override {
        cash_book_company();
        clear_table("cb/prcb.m");
    }
};

// The row is zeroed, so its ten distribution lines start blank. It exists only in memory; a test
// that needs it on file must put it into cb/cbbatch.m itself.
cbbatch_row batch_line() {
    cbbatch_row b{};
    field_fill(b.batch_key, sizeof b.batch_key, cbbatch_key_pack("B1", "D1", "ACC1", 1));
    field_fill(b.batch_date, sizeof b.batch_date, "10/04/09");
    return b;
}

// Reads the first row of the table with no buffer, so only the result counts: negative means that
// no row was found. It does not check which batch line the row belongs to.
bool project_row_exists() {
    const dbi_handle h(dbi_open("cb/prcb.m", 0, 0, 0));
    char key[64] = {};
    return dbi_read(h.get(), DBI_FIRST, key, 1, 0, nullptr, 0) >= 0;
}

TEST_F(Distribution, BlankProjectAndExpenseSwitchToNominalCodes) {
    const child_result r = in_process(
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
    // The popup is searched for from this position on, which proves that nominal mode was entered
    // before the missing code was reported.
    const size_t nominal = r.transcript.find("READ project_detail.glcode");
    EXPECT_NE(nominal, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP missing_glcode", nominal), std::string::npos) << r.transcript;
    // The batch line's project row was made on the way.
    EXPECT_TRUE(project_row_exists());
}

TEST_F(Distribution, DeletingTheOnlyProjectLineErasesTheRow) {
    const child_result r = in_process(
        [] {
            cbbatch_row b = batch_line();
            prcb_row p{};
            // The load writes the missing row, so the rewrite below has a row on file to put the
            // codes into.
            cb_project_row_load(b, p);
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
    const child_result none = in_process(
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

    const child_result two = in_process(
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

// A project whose expense codes post to AB-123, an expense code, the
// posting code and a VAT code.
void project_company() {
    // The codes here form a chain: project PA carries integration code IC2, the prig.m row for IC2
    // has the mask AB-123, and nlmast.m holds a posting code of that name. A change to one link
    // must be made in the next as well, or the project test no longer gets its nominal code.
    set_key("NLCODESTR", "2-3");
    // The same period as the "09" and "04" that the tests pass to cb_project_detail.
    set_key("PRPERIOD", "0904");
    for (const char* t : {"pr/prpj.m", "pr/prer.m", "pr/prig.m", "ce/cevat.m"}) clear_table(t);
    prpj_row pj{};
    field_set(pj.prpjkey_string, "PA");
    field_set(pj.prpjkey2_string, "Project A");
    field_set(pj.project_status, "LIVE");
    field_set(pj.post_status, "O");
    // Copies exactly three characters, without a terminating null; the rest of the field stays as
    // zeroed above.
    std::memcpy(pj.integration_code, "IC2", 3);
    put_row("pr/prpj.m", pj);
    prer_row er{};
    field_set(er.code, "EXP-1");
    field_set(er.code_type, "E");
    put_row("pr/prer.m", er);
    prig_row ig{};
    field_set(ig.integration_code, "IC2");
    field_set(ig.mask1, "AB-123");
    put_row("pr/prig.m", ig);
    nlmast_row nl{};
    field_set(nl.nominal_code, "AB-123");
    field_set(nl.description, "Project costs");
    nl.direct_posting = 'Y';
    nl.code_type[0] = 'P';
    nl.status = ' ';
    put_row("nl/nlmast.m", nl);
    // The table was cleared above, so this is its only rate and F9 in the browse can choose
    // nothing but S.
    cevat_row v{};
    field_set(v.vat_code, "S");
    field_set(v.description, "Standard");
    put_row("ce/cevat.m", v);
}

// A project line is a goods line: 'V' is refused until it is 'G', and the
// nominal code comes from the project and expense.
TEST_F(Distribution, AVatLineIsRefusedInProjectMode) {
    project_company();
    const std::string result = (cb_test::company->root() / "dist-result").string();
    const child_result r = in_process(
        [&] {
            cbbatch_row b = batch_line();
            prcb_row p{};
            int line = 1;
            double amount = 0;
            // The keys enter PA, EXP-1, 10, S and V. The first F9 is refused with a popup, ENTER
            // dismisses it, and G with a second F9 is accepted, giving 9. No nominal code is
            // typed, so the AB-123 in the result must have been derived.
            const int key = cb_project_detail(&line, b, p, &amount, true, "09", "04", 2);
            const cb_dist_line l = cb_dist_line_get(b, 0);
            std::ofstream(result) << key << " " << l.nlcode << " " << l.gorv << " " << amount << " "
                                  << std::string(rtrim(field_text(cb_project_code(p, 0), 20))) << "\n";
        },
        "=PA\nENTER\n=EXP-1\nENTER\n=10\nENTER\n=S\nENTER\n=V\nF9\nENTER\n=G\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP proj_must_be_blank"), std::string::npos) << r.transcript;
    std::ifstream in(result);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "9 AB-123 G 10 PA\n") << r.transcript;
}

}  // namespace

namespace {

// Reads the first row of cb/cbbatchg.m, so the table must hold only the row under test. The
// amounts are 8 bytes each from byte 38: index 0 is at 38, index 2 at 54. Gives -1 when there is
// no row.
double stored_nr_vat(int index) {
    const dbi_handle h(dbi_open("cb/cbbatchg.m", 0, 0, 0));
    char row[198] = {};
    char key[64] = {};
    if (dbi_read(h.get(), DBI_FIRST, key, 1, 0, row, sizeof row) < 0) return -1;
    return field_double(row + 38 + index * 8);
}

// The VAT code of a nominal line comes from the browse of the VAT rates.
TEST_F(Distribution, TheVatCodeIsChosenFromTheRates) {
    project_company();
    const std::string result = (cb_test::company->root() / "vat-result").string();
    const child_result r = in_process(
        [&] {
            cbbatch_row b = batch_line();
            prcb_row p{};
            int line = 1;
            double amount = 0;
            const int key = cb_project_detail(&line, b, p, &amount, true, "09", "04", 2);
            const cb_dist_line l = cb_dist_line_get(b, 0);
            std::ofstream(result) << key << " " << l.nlcode << " " << l.vat_code << " " << l.gorv << "\n";
        },
        // Blank project: nominal mode; code, amount, then F2 on the VAT code.
        "F9\n=AB-123\nENTER\n=10\nENTER\nF2\nF9\nENTER\n=G\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("BROWSE"), std::string::npos) << r.transcript;
    EXPECT_EQ(slurp(result), "9 AB-123 S G\n") << r.transcript;
}

// F11 shows the projects of the lines, then their expenses; F1 returns to
// the list.
TEST_F(Distribution, TheDescriptionPagesShowTheProjectsAndExpenses) {
    project_company();
    const child_result r = in_process(
        [] {
            cbbatch_row b = batch_line();
            cb_dist_line l{};
            std::snprintf(l.nlcode, sizeof l.nlcode, "%s", "AB-123");
            l.amount = 10;
            l.gorv = 'G';
            cb_dist_line_put(b, 0, l);
            prcb_row p{};
            cb_project_row_load(b, p);
            field_set(cb_project_code(p, 0), 20, "PA");
            field_set(cb_expense_code(p, 0), 20, "EXP-1");
            ASSERT_TRUE(prcb_rewrite(&p, 2));
            // The first load filled the working copy from an empty row; loading again brings in
            // the codes just stored.
            cb_project_row_load(b, p);
            int line = 1;
            EXPECT_EQ(cb_pay_form_choose(&line, b, p, 1), 0);
        },
        "F11\nF11\nF1\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The expense code is searched for after the project's description, so the order of the two
    // pages is checked too.
    const size_t projects = r.transcript.find("Project A");
    ASSERT_NE(projects, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("EXP-1", projects), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("exp_desc"), std::string::npos) << r.transcript;
}

// With VAT registers F4 splits off the non-recoverable VAT of a stored
// line; more than the line's amount is refused.
TEST_F(Distribution, NonRecoverableVatIsStoredWithTheLine) {
    // F4 on the list depends on DA0370, so it is installed before the list is run.
    install_projects({"DA0370"});
    clear_table("cb/cbbatchg.m");
    cbbatch_row stored = batch_line();
    cb_dist_line l{};
    std::snprintf(l.nlcode, sizeof l.nlcode, "%s", "4000");
    l.amount = 17.5;
    std::snprintf(l.vat_code, sizeof l.vat_code, "%s", "S");
    l.gorv = 'V';
    cb_dist_line_put(stored, 0, l);
    // F4 works on the stored batch line, so here the row must be on file as well as in memory.
    put_row("cb/cbbatch.m", stored);
    const child_result r = in_process(
        [&] {
            cbbatch_row b = stored;
            prcb_row p{};
            cb_project_row_load(b, p);
            int line = 1;
            // The line's amount is 17.5, so 20 brings the popup, which ENTER dismisses, and 7.5 is
            // stored. F4 itself ends the list with 0, so the script needs no further key to leave
            // it.
            EXPECT_EQ(cb_pay_form_choose(&line, b, p, 1), 0);
        },
        "F4\n=20\nF9\nENTER\n=7.5\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP nr_vat_too_large"), std::string::npos) << r.transcript;
    EXPECT_DOUBLE_EQ(stored_nr_vat(0), 7.5) << r.transcript;

    // A line not yet on file has nothing to split.
    clear_table("cb/cbbatch.m");
    const child_result missing = in_process(
        [&] {
            // The copy in memory still has its amount and VAT code; only the row on file is gone,
            // so the refusal comes from the missing row.
            cbbatch_row b = stored;
            prcb_row p{};
            cb_project_row_load(b, p);
            int line = 1;
            EXPECT_EQ(cb_pay_form_choose(&line, b, p, 1), 0);
        },
        "F4\nENTER\n");
    EXPECT_NE(missing.transcript.find("POPUP nr_vat_no_line"), std::string::npos) << missing.transcript;
    // Leaves no installed project behind, so that DA0370 does not change the list for tests that
    // run later.
    install_projects({});
}

}  // namespace

namespace {

// close_all_tables gives the work table's number out again: the next use
// makes a work table anew rather than write into the table that has the
// number now.
TEST_F(Distribution, TheWorkTableIsMadeAnewAfterTheTablesWereClosed) {
    ASSERT_GE(cb_dist_work_table(1), 0) << dbi_errmsg();
    close_all_tables();
    std::vector<int> others;
    // Opens enough tables to take up the numbers just released, the old work table's among them. A
    // work handle remembered from before the close would then match one of these.
    for (int i = 0; i < 8; ++i) others.push_back(dbi_open("cb/prcb.m", 0, 0, 0));
    const int h = cb_dist_work_table(3);
    EXPECT_GE(h, 0) << dbi_errmsg();
    for (int other : others) EXPECT_NE(h, other) << "the work handle is a number given to cb/prcb.m";
    cb_dist_work_table(2);
    // The eight handles are plain numbers with no dbi_handle to close them, so this call releases
    // them together with the work table.
    close_all_tables();
}

}  // namespace
