/*
 * Exercises the journal project routines against tables of a temporary company and judges them by
 * the rows, work files and exit statuses they leave. A journal test stores its pages first, then
 * any analysis codes, second copy, resource details or posting link, and only then runs the
 * posting. Storing and posting happen in child processes, so their outcome comes back as an exit
 * status and as rows the parent reads afterwards. The fixture gives every test the same project
 * PJ1, expense code LAB and empty work directory. Its period settings match the year and period
 * handed to the posting.
 */
#include "common/projects/journal_projects/journal_projects.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ledgers/journals/journal_record.h"
#include "common/ledgers/ledger_analysis/ledger_analysis.h"
#include "common/projects/project_ledger/project_ledger.h"
#include "common/projects/project_ledger/project_ledger_rows.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/ledgers.h"
#include "platform/base/strings.h"
#include "platform/print/runlog.h"
#include "records/tables/journal_io.h"
#include "records/tables/project_xref_io.h"
#include "records/testing/read_back.h"
#include "table_modules/project.h"
#include "tables/common_journals.h"
#include "tables/project_bom.h"
#include "tables/resource_ledger.h"

namespace {

using namespace common_test;
using read_back::rows_of;

// Set up before the tests run, as a namespace-scope object; the fixture takes the root of its work
// directory from it.
TempCompanyEnvironment* const company = temp_company();

// One journal line: its slot's project and expense code, nominal code,
// narrative and amount (debit positive).
struct journal_line {
    // An empty project keeps the line in the journal but out of the project posting.
    const char* project;
    const char* expense;
    // The code DELETE marks a line the posting passes over even when it has a project.
    const char* code;
    const char* narrative;
    double amount;
    // 'V' makes a VAT line, which the posting leaves out; the blank default is an ordinary line.
    char vat = ' ';
};

// Writes the page of the journal with its lines from the first slot the
// layout uses, and their project codes, in a child (the slot handles stay
// out of this process).
void put_journal(const char* journal, int page, const std::vector<journal_line>& lines) {
    const child_result c = in_child([&] {
        nljrn_record r{};
        char key[32];
        // The key is 14 characters in both forms, as nl_jrn_ext_key builds it: page 2 gives "/002"
        // after the journal number, page 0 four blanks. The remainder keeps the page to three
        // digits.
        if (page > 0) std::snprintf(key, sizeof key, "%-10.10s/%03d", journal, page % 1000);
        else std::snprintf(key, sizeof key, "%-14.14s", journal);
        std::memcpy(r.key, key, 14);
        field_set(r.line_date, "05/05/26");
        field_set(r.header_fields[0], 12, "JNL");
        prjx_row ext{};
        // Has to come before the loop: it clears ext and reads its row, so codes filled in earlier
        // would be lost.
        nl_jrn_ext_create(journal, page, &ext);
        // The native layout starts its lines at slot 1, the other at slot 0. The journal row and
        // its extension must use the same slot, or a line would be paired with another line's
        // project.
        const int first = nljrn_native_layout() ? 1 : 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            const int s = first + static_cast<int>(i);
            field_set(r.code[s], 18, lines[i].code);
            field_set(r.narrative[s], 22, lines[i].narrative);
            r.line_field[s][0] = lines[i].vat;
            r.base_amount[s] = lines[i].amount;
            // Both code arrays are flat with 21 bytes a slot, so slot 2 starts at byte 42.
            field_set(ext.projects + 21 * s, 21, lines[i].project);
            field_set(ext.projects2 + 21 * s, 21, lines[i].expense);
        }
        nljrn_x x{};
        const int h = nljrn_handle(3, 1);
        nljrn_writex(h, &r, &x);
        // Different exit codes tell a failed journal row (3) from a failed extension (4) in the
        // parent's assertion.
        if (errcode < 0) std::_Exit(3);
        if (nl_jrn_ext_get(&ext) != 1) std::_Exit(4);
    });
    ASSERT_EQ(c.status, 0) << c.transcript;
}

// Posts the journal's project lines in a child; the routine's result.
int post_journal(const char* journal, const std::string& directory, int second_copy = 0) {
    const child_result c = in_child([&] {
        _testing = 0;
        const int h = nljrn_handle(3, 1);
        const int r = nl_jrn_project_post(journal, directory.c_str(), "26", "05", h, second_copy);
        // An exit status cannot carry -1, so the results travel as 10 for -1, 20 for 0 and 30 for
        // others. The parent turns the first two back and reports 99 for the rest, which also
        // covers a child that ended early.
        std::_Exit(r == -1 ? 10 : r == 0 ? 20 : 30);
    });
    return c.status == 10 ? -1 : c.status == 20 ? 0 : 99;
}

class JournalProjects : public ::testing::Test {
protected:
    void SetUp() override {
        // Tables used by a single test, such as the resource details and the BOM posting links,
        // are not in this list; those tests clear them themselves.
        for (const char* t : {"nl/nljrn.m", "nl/prjx.m", "nl/prsx.m", "pr/prpj.m", "pr/prer.m", "pr/prtr.m",
                              "pr/prsj.m", "pr/prsg.m", "pr/prst.m", "pr/prse.m"})
            clear_table(t);
        set_key("PRSEQNUM", "0000000000");
        // Year 26 and period 05, the same pair post_journal passes as defaults.
        set_key("PRPERIOD", "2605");
        set_key("NLVATLINES", "YES");
        // The resource and BOM link tests switch project settings on; setting PR_INSTAL and
        // BMPRPOST here puts them back for the next test.
        set_key("PR_INSTAL", "NO");
        set_key("BMPRPOST", "NO");
        prpj_row p{};
        field_set(p.prpjkey_string, "PJ1");
        field_set(p.description, "First project");
        put_row("pr/prpj.m", p);
        prer_row e{};
        field_set(e.code, "LAB");
        field_set(e.description, "Labour");
        put_row("pr/prer.m", e);
        work = (company->root() / "jwork").string();
        std::filesystem::create_directories(work);
        // A refused posting keeps its work file, so leftovers must go before a test that expects
        // the directory empty or holding exactly one file.
        for (const auto& f : std::filesystem::directory_iterator(work)) std::filesystem::remove(f.path());
    }
    std::string work;
};

TEST_F(JournalProjects, TheExtensionKeyHoldsThePageBehindASlash) {
    struct key_case {
        int page;
        const char* key;
    };
    for (const key_case& c : {key_case{0, "J000000001    "}, key_case{7, "J000000001/007"},
                              key_case{123, "J000000001/123"}}) {
        prjx_row r{};
        nl_jrn_ext_key("J000000001", c.page, &r);
        EXPECT_EQ(std::string(r.journal_key), c.key) << c.page;
    }
}

TEST_F(JournalProjects, AnExtensionIsMadeWhenMissingAndReplacedWhenStored) {
    const child_result c = in_process([] {
        prjx_row r{};
        EXPECT_EQ(nl_jrn_ext_create("J000000002", 3, &r), 1);
        EXPECT_EQ(std::string(r.journal_key), "J000000002/003");
        // Byte 21 is the start of slot 1, valid in either layout.
        field_set(r.projects + 21, 21, "PJ1");
        EXPECT_EQ(nl_jrn_ext_get(&r), 1);
        field_set(r.projects + 21, 21, "PJ2");
        EXPECT_EQ(nl_jrn_ext_get(&r), 1);
        prjx_row other{};
        // Only the key is built and no row is made, so the store below has to take the path that
        // writes a new row.
        nl_jrn_ext_key("J000000003", 0, &other);
        field_set(other.projects2, 21, "LAB");
        EXPECT_EQ(nl_jrn_ext_get(&other), 1) << "a key not on file is written";
    });
    ASSERT_EQ(c.status, 0);
    const auto rows = rows_of<prjx_row>("nl/prjx.m");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(std::string(rows[0].journal_key), "J000000002/003");
    EXPECT_EQ(std::string(rows[0].projects + 21), "PJ2") << "the stored row is replaced";
    EXPECT_EQ(std::string(rows[1].projects2), "LAB");
}

TEST_F(JournalProjects, DescriptionsOfProjectsAndExpenseCodes) {
    const child_result c = in_process([] {
        pr_project_record p{};
        EXPECT_EQ(nl_proj_desc(&p, "PJ1", 0, 0), 1);
        EXPECT_EQ(std::string(p.row.description), "First project");
        // The record still holds "First project" from the search before, so the empty description
        // checked next proves that a miss blanks it.
        EXPECT_EQ(nl_proj_desc(&p, "NOSUCH", 0, 0), 0);
        EXPECT_EQ(std::string(p.row.description), "");
        pr_expense_record e{};
        EXPECT_EQ(nl_exp_desc(&e, "LAB", 0, 0), 1);
        EXPECT_EQ(std::string(e.row.description), "Labour");
        EXPECT_EQ(nl_exp_desc(&e, "NOSUCH", 0, 0), 0);
    });
    EXPECT_EQ(c.status, 0);
}

TEST_F(JournalProjects, AJournalWithoutProjectLinesPostsNothing) {
    put_journal("J000000004", 0, {{"", "", "4000-100", "No project", 10.0}, {"", "", "2000-100", "Other", -10.0}});
    // -1 is also the result of a successful posting, so the checks on the work directory and the
    // transaction table are what show that nothing was posted.
    EXPECT_EQ(post_journal("J000000004", work), -1);
    EXPECT_TRUE(std::filesystem::is_empty(work)) << "the work file is removed";
    EXPECT_TRUE(rows_of<prtr_row>("pr/prtr.m").empty());
}

TEST_F(JournalProjects, TheProjectLinesOfEveryPageArePosted) {
    // Of these four lines only the first should be posted: the second has no project, the third is
    // a VAT line and the fourth has the code DELETE.
    put_journal("J000000005", 0,
                {{"PJ1", "LAB", "4000-100", "Labour line", 25.0}, {"", "", "2000-100", "Contra", -25.0},
                 {"PJ1", "LAB", "2200-100", "VAT line", 4.0, 'V'}, {"PJ1", "LAB", "DELETE", "Gone", 9.0}});
    put_journal("J000000005", 1, {{"PJ1", "LAB", "4100-100", "Second page", -5.0}});
    put_journal("J000000006", 0, {{"PJ1", "LAB", "4000-100", "Another journal", 99.0}});
    // The first line's own analysis codes.
    const child_result analysis = in_child([] {
        char key[32] = {};
        // The four blanks take the place of the page in the key, as for page 0 of the journal
        // itself.
        analysis_key(key, "J000000005", "    ", 1);  // line 1 of page 0 on either layout
        analysis_file('n', 1, 0);
        std::_Exit(analysis_record_update(key, "AN1", "", "AN3", '2') ? 0 : 3);
    });
    ASSERT_EQ(analysis.status, 0);
    EXPECT_EQ(post_journal("J000000005", work), -1) << slurp(runlog_path());
    EXPECT_TRUE(std::filesystem::is_empty(work));
    const auto trans = rows_of<prtr_row>("pr/prtr.m");
    ASSERT_EQ(trans.size(), 2u) << "the VAT line, the deleted one and the other journal are left out";
    double total = 0;
    for (const prtr_row& t : trans) {
        EXPECT_EQ(std::string(t.prtrkey3_string), "J000000005");
        EXPECT_EQ(std::string(t.source), "NL");
        // The year and period come from the defaults "26" and "05", as the stored pages carry no
        // year of their own.
        EXPECT_EQ(std::string(t.prtrkey_string).substr(50, 6), "202605");
        total += t.amount;
    }
    // 25.0 from page 0 and -5.0 from page 1; any line wrongly let in (4.0, 9.0 or 99.0) would
    // change the sum.
    EXPECT_DOUBLE_EQ(total, 20.0);
    // Relies on pages being posted in order, page 0 before page 1.
    EXPECT_EQ(std::string(trans[0].glcode) + "/" + trans[1].glcode, "4000-100/4100-100");
    EXPECT_EQ(std::string(trans[0].description), "Labour line");
    // The codes lie 11 bytes apart: AN1 at 0, an empty second code at 11 and AN3 at 22, hence 3 +
    // 19 + 3 = 25 bytes. The explicit length is needed because the text holds zero bytes.
    EXPECT_EQ(std::string(trans[0].analysis, 25), std::string("AN1") + std::string(19, '\0') + "AN3");
    EXPECT_EQ(std::string(trans[1].analysis, 33), std::string(33, '\0'));
}

TEST_F(JournalProjects, AnExtensionThatCannotBeReadEndsTheProgram) {
    with_table_held("nl/prjx.m", [] {
        // The routine is expected to end its process, so it runs in a child; reaching the exit
        // with 0 would mean that it returned.
        const child_result c = in_child([] {
            _testing = 0;
            prjx_row r{};
            nl_jrn_ext_create("J000000007", 0, &r);
            std::_Exit(0);
        });
        EXPECT_EQ(c.status, 1) << "a fatal end, not a normal one";
    });
    EXPECT_NE(slurp(runlog_path()).find("The project codes of the journal cannot be read or made"), std::string::npos)
        << slurp(runlog_path());
}

TEST_F(JournalProjects, TheSecondCopyGivesTheDescriptiveFieldsAndIsErased) {
    put_journal("J000000008", 0, {{"PJ1", "LAB", "4000-100", "First", 1.0}, {"PJ1", "LAB", "4000-100", "Second", 2.0}});
    const child_result c = in_child([] {
        std::vector<char> row(PRSX_NATIVE_LENGTH, 0);
        std::snprintf(row.data(), 15, "%-14.14s", "J000000008");
        const int first = nljrn_native_layout() ? 1 : 0;
        for (int i = 0; i < 2; ++i) {
            const int s = first + i;
            // The row is filled by byte offset, each field an array indexed by slot. For slot 2
            // the reference starts at 15 + 22 = 37, the name at 356 + 82 = 438, the source at 1968
            // + 6 = 1974 and the units at 3022 + 16 = 3038.
            std::snprintf(row.data() + 15 + 11 * s, 11, "SECREF%d", i);
            std::snprintf(row.data() + 356 + 41 * s, 41, "Name %d", i);
            std::snprintf(row.data() + 1968 + 3 * s, 3, "PL");
            const double units = 3.0 + i;
            // Copied as bytes because 3022 is not a multiple of 8, so the double does not lie on
            // its natural boundary.
            std::memcpy(row.data() + 3022 + 8 * s, &units, 8);
        }
        std::_Exit(prsx_write(row.data(), 2, 0) ? 0 : 3);
    });
    ASSERT_EQ(c.status, 0);
    {
        // Reading the first row serves as a test for any row at all: a negative result means the
        // table is empty. Without this check the erasure seen at the end could pass on a table
        // that was never filled.
        const dbi_handle xref(dbi_open("nl/prsx.m", 0, 0, 0));
        ASSERT_GE(dbi_read(xref.get(), DBI_FIRST, nullptr, 1, 0, nullptr, 0), 0) << "the second copy is there";
    }
    EXPECT_EQ(post_journal("J000000008", work, 1), -1) << slurp(runlog_path());
    const auto trans = rows_of<prtr_row>("pr/prtr.m");
    ASSERT_EQ(trans.size(), 2u);
    EXPECT_EQ(std::string(trans[0].sec_reference), "SECREF0");
    EXPECT_EQ(std::string(trans[1].ref_name), "Name 1");
    EXPECT_EQ(std::string(trans[0].source), "PL");
    // The second line was stored with 3.0 + 1 units.
    EXPECT_DOUBLE_EQ(trans[1].num_units, 4.0);
    EXPECT_EQ(std::string(trans[0].status) + std::string(trans[1].status), "yy");
    EXPECT_EQ(std::string(trans[0].remap) + "|" + std::string(trans[1].remap), "C|") << "the remap flag alternates";
    const dbi_handle xref(dbi_open("nl/prsx.m", 0, 0, 0));
    ASSERT_GE(xref.get(), 0);
    EXPECT_LT(dbi_read(xref.get(), DBI_FIRST, nullptr, 1, 0, nullptr, 0), 0) << "the second copy is erased";
}

TEST_F(JournalProjects, ALineWithResourceDetailsBecomesAResourceLine) {
    // The resource details sit on the second page's first line.
    put_journal("J000000009", 0, {{"PJ1", "LAB", "4000-100", "Plain line", 10.0}});
    // Page 1 is never written, so the posting must also get past a gap in the pages to reach this
    // line.
    put_journal("J000000009", 2, {{"PJ1", "LAB", "4000-100", "Resource line", 60.0}});
    clear_table("nl/rljx.m");
    clear_table("rl/rlrs.m");
    // Lines are numbered on through the pages, with 30 a page in the native layout and 10 in the
    // other, so the first line of page 2 is 61 or 21. With 61 the packed key reads
    // "J000000009/0020061".
    const int line_no = nljrn_native_layout() ? 2 * 30 + 1 : 2 * 10 + 0 + 1;
    rljx_row x{};
    ref_with_seq_format("J000000009", 2, line_no, x.line_ref);
    EXPECT_EQ(std::string(x.line_ref).substr(0, 14), "J000000009/002");
    field_set(x.expense, "LAB-02");
    field_set(x.resource, "FITTER");
    field_set(x.resource_type, "PEOPLE");
    field_set(x.unit, "HOURS");
    x.quantity = 4;
    x.amount = 60;
    put_row("nl/rljx.m", x);
    rlrs_row r{};
    field_set(r.code, "FITTER");
    field_set(r.description, "Pipe fitter");
    field_set(r.code_a, "CA");
    field_set(r.code_b, "CB");
    field_set(r.code_c, "CC");
    put_row("rl/rlrs.m", r);
    set_key("PR_INSTAL", "YES");
    set_key("BM_INSTAL", "YES");
    set_key("BMPRPOST", "YES");
    install_projects({"DA0550"});
    const int result = post_journal("J000000009", work);
    // Taken back before the assertions, since a failing ASSERT leaves the test at once.
    install_projects({});
    EXPECT_EQ(result, -1) << slurp(runlog_path());
    const auto trans = rows_of<prtr_row>("pr/prtr.m");
    ASSERT_EQ(trans.size(), 2u);
    const prtr_row& plain = trans[0];
    const prtr_row& resource = trans[1];
    EXPECT_EQ(std::string(plain.source), "NL");
    EXPECT_EQ(std::string(resource.source), "RL");
    EXPECT_EQ(std::string(resource.expense_code2), "LAB-02");
    EXPECT_EQ(std::string(resource.ref_name), "Pipe fitter");
    // Three codes 11 bytes apart: 2 + 9 bytes, 2 + 9 bytes, then 2 + 8 bytes, 32 in all.
    EXPECT_EQ(std::string(resource.analysis, 32), std::string("CA") + std::string(9, '\0') + "CB" +
                                                      std::string(9, '\0') + "CC" + std::string(8, '\0'));
    EXPECT_EQ(std::string(resource.resource_type), "PEOPLE");
    EXPECT_EQ(std::string(resource.units), "HOURS");
    EXPECT_DOUBLE_EQ(resource.num_units, 4);
    // The rate is worked out from the resource details: amount 60 over quantity 4 gives 15.
    EXPECT_DOUBLE_EQ(resource.rate, 15);
}

TEST_F(JournalProjects, ALinesBomPostingLinkTravelsWithItAndGoesOnceItIsPosted) {
    put_journal("J000000010", 0, {{"PJ1", "LAB", "4000-100", "Fitting", 40.0}});
    clear_table("pb/pbpost.m");
    pbpost_row posting{};
    field_set(posting.posting_ref, "PIJNL J000000010/0000001");
    field_set(posting.detail_ref, "000000011");
    field_set(posting.order_detail, "000000012");
    // Page 0 leaves four blanks, so the reference is "J000000010", the blanks and "0001"; the
    // posting finds the link by this text.
    ref_with_seq_format("J000000010", 0, 1, posting.doc_ref);  // the journal's first line on either layout
    posting.amount = 40;
    put_row("pb/pbpost.m", posting);
    set_key("PR_INSTAL", "YES");
    set_key("PBPOSTNL", "");
    install_projects({"DA0552"});
    // A posting that stops (no BOM expense code for the ledger) keeps the
    // link in its kept file and on file.
    const int refused = post_journal("J000000010", work);
    ASSERT_EQ(refused, 0) << slurp(runlog_path());
    std::vector<std::filesystem::path> kept;
    for (const auto& f : std::filesystem::directory_iterator(work)) kept.push_back(f.path());
    ASSERT_EQ(kept.size(), 1u);
    const std::string text = slurp(kept[0].string());
    pr_posting_line line{};
    // Only the text up to the first line break is parsed; the journal has a single project line.
    ASSERT_TRUE(pr_read_line(text.substr(0, text.find('\n')).c_str(), &line)) << text;
    EXPECT_EQ(std::string(line.link), "000000011");
    EXPECT_EQ(std::string(line.link2), "000000012");
    EXPECT_EQ(rows_of<pbpost_row>("pb/pbpost.m").size(), 1u);
    // Posted, the journal's link is used up.
    set_key("PBPOSTNL", "LAB");
    const int posted = post_journal("J000000010", work);
    install_projects({});
    EXPECT_EQ(posted, -1) << slurp(runlog_path());
    EXPECT_TRUE(rows_of<pbpost_row>("pb/pbpost.m").empty());
    // One transaction after two runs shows that the refused posting left none behind.
    EXPECT_EQ(rows_of<prtr_row>("pr/prtr.m").size(), 1u);
}

}  // namespace
