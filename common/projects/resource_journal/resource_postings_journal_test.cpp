// A journal's resource lines posted to the resource ledger, on a temporary
// company.
#include "common/projects/resource_journal/resource_postings_journal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ledgers/journals/journal_record.h"
#include "extensions/ledgers.h"
#include "common/projects/journal_projects/journal_projects.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/print/runlog.h"
#include "records/tables/journal_io.h"
#include "records/testing/read_back.h"
#include "tables/project_bom.h"
#include "tables/projects.h"
#include "tables/resource.h"
#include "tables/resource_ledger.h"

namespace {

using namespace common_test;
using read_back::rows_of;

TempCompanyEnvironment* const company = temp_company();

// One line of a test journal: its nominal code, narrative and amount, put into one slot of the
// page.
struct journal_line {
    const char* code;
    const char* narrative;
    double amount;
};

// The page of the journal with its lines from the first slot the layout
// uses, written in a child (the slot handles stay out of this process).
void put_journal(const char* journal, int page, const std::vector<journal_line>& lines) {
    const child_result c = in_child([&] {
        nljrn_record r{};
        char key[32];
        // Page 0 has only the journal number and blanks in its key; page 7 has "/007" after the
        // number, which pages_write reads back from character 12 on.
        if (page > 0) std::snprintf(key, sizeof key, "%-10.10s/%03d", journal, page % 1000);
        else std::snprintf(key, sizeof key, "%-14.14s", journal);
        std::memcpy(r.key, key, 14);
        // In the native layout the lines start at slot 1, otherwise at slot 0; line_of counts the
        // same way.
        const int first = nljrn_native_layout() ? 1 : 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            const int s = first + static_cast<int>(i);
            field_set(r.code[s], 18, lines[i].code);
            field_set(r.narrative[s], 22, lines[i].narrative);
            r.base_amount[s] = lines[i].amount;
        }
        nljrn_x x{};
        nljrn_writex(nljrn_handle(3, 1), &r, &x);
        if (errcode < 0) std::_Exit(3);
    });
    ASSERT_EQ(c.status, 0) << c.transcript;
}

// The line number of the i-th line of a page.
int line_of(int page, int i) { return nljrn_native_layout() ? page * 30 + 1 + i : page * 10 + 1 + i; }

void put_details(const char* journal, int page, int i, const char* project, const char* expense, double quantity,
                 double amount) {
    rljx_row x{};
    ref_with_seq_format(journal, page, line_of(page, i), x.line_ref);
    field_set(x.project, project);
    field_set(x.expense, expense);
    field_set(x.period, "2605");
    // SetUp leaves rlcl.m empty, so this class is never found and the line posts in PRPERIOD.
    field_set(x.class_code, "NOCLASS");
    field_set(x.resource_type, "MACH");
    field_set(x.resource, "R1");
    field_set(x.unit, "HRS");
    // Differs from the codes on the journal lines, so the test can tell nominal1 from nominal2.
    field_set(x.nominal, "7000-100");
    field_set(x.texts, 41, "first text");
    field_set(x.references, 11, "ORDER1");
    x.line_date = static_cast<int32_t>(datchk("05/05/26"));
    x.quantity = quantity;
    x.amount = amount;
    put_row("nl/rljx.m", x);
}

// Runs the posting in a child process and gives back its result, or 99 for any other outcome, a
// crash included.
int post_journal(const char* journal, const std::string& directory) {
    const child_result c = in_child([&] {
        _testing = 0;
        const int r = rl_postings_journal(journal, directory.c_str(), nljrn_handle(3, 1));
        // An exit status cannot carry -1, so the results travel as 10 for -1 and 20 for 0.
        std::_Exit(r == -1 ? 10 : r == 0 ? 20 : 30);
    });
    return c.status == 10 ? -1 : c.status == 20 ? 0 : 99;
}

// Gives each test empty tables, one project and an empty work directory.
class ResourcePostingsJournal : public ::testing::Test {
protected:
    // The expense, resource and resource type tables stay empty too: codes missing there are
    // logged but do not stop a line, while a project not on file would.
    void SetUp() override {
        for (const char* t : {"nl/nljrn.m", "nl/rljx.m", "pr/prpj.m", "pr/prer.m", "rl/rlta.m", "rl/rlrp.m",
                              "rl/rlrs.m", "rl/rlrt.m", "rl/rlcl.m"})
            clear_table(t);
        // Each transaction takes its number from this key; without a number the line fails and
        // with it the run.
        set_key("RLSEQNUM", "0000000000");
        set_key("PRPERIOD", "2605");
        // P1 has no parent, so its lines are added to the summaries of one project only.
        prpj_row p{};
        field_set(p.prpjkey_string, "P1");
        put_row("pr/prpj.m", p);
        work = (company->root() / "rlwork").string();
        std::filesystem::create_directories(work);
        // Files left from an earlier test would spoil the checks that the directory is empty.
        for (const auto& f : std::filesystem::directory_iterator(work)) std::filesystem::remove(f.path());
    }
    std::string work;
};

TEST_F(ResourcePostingsJournal, AJournalWithoutResourceLinesPostsNothing) {
    put_journal("J000000001", 0, {{"4000-100", "Plain", 10}, {"2000-100", "Contra", -10}});
    // Details whose project and expense code are both blank count as none.
    put_details("J000000001", 0, 0, "", "", 1, 10);
    // -1 is also the result of a journal that was posted, so the checks below look at the files
    // and the rows.
    EXPECT_EQ(post_journal("J000000001", work), -1);
    EXPECT_TRUE(std::filesystem::is_empty(work)) << "the work file is removed";
    EXPECT_TRUE(rows_of<rlta_row>("rl/rlta.m").empty());
}

TEST_F(ResourcePostingsJournal, TheResourceLinesOfEveryPageArePostedWithTheirSignsReversed) {
    put_journal("J000000002", 0, {{"4000-100", "Machine time of week 19", 60}, {"2000-100", "Contra", -60}});
    // Page 7 straight after page 0 shows that the walk follows the keys and does not count pages.
    put_journal("J000000002", 7, {{"4100-100", "Seventh", 12.5}, {"DELETE", "Gone", 5}});
    // The next journal in key order, with details of its own, shows that the walk stops at the end
    // of the asked one.
    put_journal("J000000003", 0, {{"4000-100", "Other journal", 99}});
    put_details("J000000002", 0, 0, "P1", "LAB", 4, 60);
    put_details("J000000002", 7, 0, "P1", "LAB-02", 1, 12.5);
    // The DELETE line has complete details, so only its code keeps it out.
    put_details("J000000002", 7, 1, "P1", "LAB", 1, 5);
    put_details("J000000003", 0, 0, "P1", "LAB", 1, 99);
    // The run log is shown on failure, since the result alone does not tell which line or code
    // stopped the run.
    EXPECT_EQ(post_journal("J000000002", work), -1) << slurp(runlog_path());
    EXPECT_TRUE(std::filesystem::is_empty(work));
    const auto txns = rows_of<rlta_row>("rl/rlta.m");
    ASSERT_EQ(txns.size(), 2u) << "the deleted line and the other journal are left out";
    // The rows are told apart by the nominal code of the journal line, so the test does not depend
    // on their order in the table.
    const rlta_row& first = std::string(txns[0].nominal2) == "4000-100" ? txns[0] : txns[1];
    const rlta_row& seventh = &first == &txns[0] ? txns[1] : txns[0];
    EXPECT_STREQ(first.nominal1, "7000-100");
    EXPECT_STREQ(first.nominal2, "4000-100");
    EXPECT_STREQ(first.narrative, "Machine ti") << "the narrative cut to ten";
    EXPECT_STREQ(first.period, "2605") << "a class not on file posts in PRPERIOD";
    EXPECT_STREQ(first.reference1, "ORDER1");
    EXPECT_STREQ(first.texts, "first text");
    EXPECT_STREQ(first.txn_date, "05/05/26");
    EXPECT_DOUBLE_EQ(first.quantity, 4);
    // The details and the journal line both hold 60: amount2 comes from the first and value from
    // the second, each with its sign reversed, while the quantity of 4 above is not.
    EXPECT_DOUBLE_EQ(first.amount2, -60);
    EXPECT_DOUBLE_EQ(first.value, -60);
    EXPECT_STREQ(seventh.nominal2, "4100-100");
    EXPECT_DOUBLE_EQ(seventh.value, -12.5);
}

}  // namespace
