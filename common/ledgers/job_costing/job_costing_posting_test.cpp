#include "common/ledgers/job_costing/job_costing_posting.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/db/after_commit.h"
#include "platform/db/company.h"
#include "platform/print/runlog.h"
#include "records/testing/backend_company.h"
#include "tables/job_costing.h"
#include "tables/line_codes.h"
#include "tables/nominal_validation.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const temp = temp_company();
const char* current_company = "t1";

// A line of the work file as the sales invoice posting writes it.
std::string work_line(const char* job, const char* code, double value, double quantity = 0, char type = 'R',
                      const char* employee = "") {
    char q[32], v[32], out[256];
    std::snprintf(q, sizeof q, "%.5f", quantity);
    std::snprintf(v, sizeof v, "%.5f", value);
    std::snprintf(out, sizeof out, "%-10s%-10s%-8s%-20s%c%20.20s%20.20s%-10s%-10s", job, code, "02/05/26",
                  "Fitting", type, q, v, "REF1", employee);
    return out;
}

std::string work_file(const std::string& name, const std::vector<std::string>& lines) {
    const std::string path = (temp->root() / name).string();
    std::ofstream out(path);
    for (const auto& l : lines) out << l << "\n";
    return path;
}

void job(const char* code, const char* completed = "", char year = 'N') {
    jcmast_row j{};
    field_set(j.job, code);
    field_set(j.description, std::string("Job ") + code);
    field_set(j.completed, completed);
    field_set(j.year_transactions, std::string(1, year));
    put_row("jc/jcmast.m", j);
}

void expense(const char* code, double percentage, char type = 'E') {
    jcexps_row e{};
    field_set(e.code, code);
    field_set(e.description, std::string("Code ") + code);
    field_set(e.type, std::string(1, type));
    e.percentage = percentage;
    put_row("jc/jcexps.m", e);
}

template <typename Row>
std::vector<Row> rows(const char* path) {
    std::vector<Row> out;
    const dbi_handle h(dbi_open(path, 0, 0, 0));
    Row r{};
    char key[64] = {};
    for (int s = dbi_read(h.get(), DBI_FIRST, key, 1, 0, &r, sizeof r); s >= 0;
         s = dbi_read(h.get(), DBI_NEXT, key, 1, 0, &r, sizeof r))
        out.push_back(r);
    return out;
}

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

struct run_result {
    int status = -1;
    int result = 99;
    std::string transcript;
};

run_result post(const std::string& path, const char* mode = "", const char* script = "ENTER\n") {
    const std::string result_file = (temp->root() / "jc-result").string();
    std::filesystem::remove(result_file);
    const child_result r = in_process(
        [&] { std::ofstream(result_file) << jc_post(path.c_str(), mode) << "\n"; }, script, current_company);
    run_result out;
    out.status = r.status;
    out.transcript = r.transcript;
    std::ifstream in(result_file);
    in >> out.result;
    return out;
}

// A key of the vote ledger's own system table.
void set_vl_key(const char* name, const char* value) {
    const dbi_handle table(dbi_open(buildpath("VLFILESDD", "sysdir.m").c_str(), 1, 0, 1));
    ASSERT_GE(table.get(), 0) << dbi_errmsg();
    sysdir_rec row{};
    char key[64] = {};
    std::snprintf(key, sizeof key, "%s", name);
    const bool found = dbi_read(table.get(), DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0;
    field_set(row.key, name);
    field_set(row.value, value);
    EXPECT_GE(found ? dbi_rewrt(table.get(), &row, sizeof row, 0) : dbi_write(table.get(), &row, sizeof row, 0), 0);
}

class JobCosting : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped()) return;
        current_company = company();
        for (const char* t : {"jc/jcmast.m", "jc/jcexps.m", "jc/jcsumm.m", "jc/jcpert.m", "jc/jcyert.m"})
            clear_table(t);
        set_key("JCUNIT", "NO");
        set_key("SLJCEXP", "NO");
        set_key("JCR", "REC N R");
        unsetenv("DEBUG");
        std::filesystem::remove(runlog_path());
        job("J1", "", 'Y');
        job("J2", "31/12/25");
        job("J'3");
        expense("E1", 50);
    }
    void TearDown() override {
        current_company = "t1";
        BackendCompanyTest::TearDown();
    }
};

BACKEND_TESTS(JobCosting);

TEST_P(JobCosting, ALinePostsItsTransactionAndSummary) {
    const std::string path = work_file("jc1.t", {work_line("J1", "E1", 100)});
    const run_result r = post(path);
    EXPECT_EQ(r.result, 0) << r.transcript << slurp(runlog_path());
    const auto periods = rows<jcpert_row>("jc/jcpert.m");
    ASSERT_EQ(periods.size(), 1u);
    EXPECT_EQ(text(periods[0].job, 11), "J1");
    EXPECT_EQ(text(periods[0].expense, 11), "E1");
    EXPECT_EQ(text(periods[0].type_code, 4), "REC");
    EXPECT_EQ(std::string(periods[0].quantity), std::string(20, ' '));
    EXPECT_DOUBLE_EQ(periods[0].value, 100.0);
    EXPECT_DOUBLE_EQ(periods[0].percentage_value, 50.0);
    EXPECT_EQ(rows<jcyert_row>("jc/jcyert.m").size(), 1u);  // J1 keeps year transactions
    auto summaries = rows<jcsumm_row>("jc/jcsumm.m");
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].class_[0], 'R');
    EXPECT_DOUBLE_EQ(summaries[0].total1, 100.0);
    EXPECT_DOUBLE_EQ(summaries[0].total2, 100.0);
    EXPECT_DOUBLE_EQ(summaries[0].total3, 100.0);
    EXPECT_FALSE(std::filesystem::exists(path));

    // A second line adds to the summary.
    EXPECT_EQ(post(work_file("jc2.t", {work_line("J1", "E1", 25.5)})).result, 0);
    summaries = rows<jcsumm_row>("jc/jcsumm.m");
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_DOUBLE_EQ(summaries[0].total1, 125.5);
    EXPECT_DOUBLE_EQ(summaries[0].total3, 125.5);
    EXPECT_EQ(rows<jcpert_row>("jc/jcpert.m").size(), 2u);
}

// Lines of a completed job, an unknown job or an unknown code are logged
// and skipped; the others are posted, and the clerk is told.
TEST_P(JobCosting, LinesThatCannotBePostedAreLoggedAndSkipped) {
    const std::string path = work_file(
        "jc3.t", {work_line("J2", "E1", 10, 0, 'R', "EMP7"), work_line("J9", "E1", 20), work_line("J1", "E9", 30),
                  work_line("J1", "E1", 40)});
    const run_result r = post(path);
    EXPECT_EQ(r.result, 0);
    EXPECT_NE(r.transcript.find("POPUP job_costing_err"), std::string::npos) << r.transcript;
    const std::string log = slurp(runlog_path());
    EXPECT_NE(log.find("Job J2 is marked completed"), std::string::npos) << log;
    EXPECT_NE(log.find("Expense code E1"), std::string::npos) << log;
    EXPECT_NE(log.find("Employee EMP7"), std::string::npos) << log;
    EXPECT_NE(log.find("Job J9 not found"), std::string::npos) << log;
    EXPECT_NE(log.find("Expense code E9 not found"), std::string::npos) << log;
    const auto periods = rows<jcpert_row>("jc/jcpert.m");
    ASSERT_EQ(periods.size(), 1u);
    EXPECT_DOUBLE_EQ(periods[0].value, 40.0);
}

// Quantities are recorded only under JCUNIT for a type that carries them.
TEST_P(JobCosting, QuantitiesByTypeUnderJcunit) {
    set_key("JCUNIT", "YES");
    const struct {
        const char* type_settings;
        const char* quantity;
        double summary_quantity;
    } cases[] = {{"REC N R", "", 0}, {"REC Y R", "             3.00000", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type_settings);
        clear_table("jc/jcpert.m");
        clear_table("jc/jcsumm.m");
        set_key("JCR", c.type_settings);
        // A file of its own per case: the same file again would be the one
        // posted last (JCLASTFILE) and not be posted twice.
        const std::string name = std::string("jc4") + c.type_settings[4] + ".t";
        EXPECT_EQ(post(work_file(name, {work_line("J1", "E1", 10, 3)})).result, 0);
        const auto periods = rows<jcpert_row>("jc/jcpert.m");
        ASSERT_EQ(periods.size(), 1u);
        EXPECT_EQ(std::string(periods[0].quantity), *c.quantity ? c.quantity : std::string(20, ' '));
        const auto summaries = rows<jcsumm_row>("jc/jcsumm.m");
        ASSERT_EQ(summaries.size(), 1u);
        EXPECT_DOUBLE_EQ(summaries[0].quantity, c.summary_quantity);
    }
}

// The vote ledger's lines go to its default job; a code typed with blanks
// inside is read without them.
TEST_P(JobCosting, VoteLinesTakeTheDefaultJob) {
    set_key("JCVDEFJOB", "J1");
    set_key("JCVDEFEXP", "E1");
    // The job-costing settings of the vote ledger's own keys.
    set_vl_key("JCFILESDD", "jc");
    set_vl_key("WORKDD", "work");
    set_vl_key("JCUNIT", "NO");
    const std::string path = work_file("jc5.t", {work_line("J404", "E 1", 60)});
    const run_result r = post(path, "VP");
    EXPECT_EQ(r.result, 0) << r.transcript << slurp(runlog_path());
    const auto periods = rows<jcpert_row>("jc/jcpert.m");
    ASSERT_EQ(periods.size(), 1u) << slurp(runlog_path());
    EXPECT_EQ(text(periods[0].job, 11), "J1");
    EXPECT_EQ(text(periods[0].expense, 11), "E1");
    // Without the vote ledger's mode the unknown job is refused.
    EXPECT_EQ(post(work_file("jc6.t", {work_line("J404", "E1", 60)})).result, 0);
    EXPECT_EQ(rows<jcpert_row>("jc/jcpert.m").size(), 1u);
}

// A job code holding a quote is a code like any other.
TEST_P(JobCosting, AQuoteInACodeSelectsItsOwnRows) {
    EXPECT_EQ(post(work_file("jc7.t", {work_line("J'3", "E1", 7), work_line("J1", "E1", 8)})).result, 0);
    const auto summaries = rows<jcsumm_row>("jc/jcsumm.m");
    ASSERT_EQ(summaries.size(), 2u);
    for (const auto& s : summaries)
        EXPECT_DOUBLE_EQ(s.total1, text(s.job, 11) == "J'3" ? 7.0 : 8.0) << text(s.job, 11);
}

TEST_P(JobCosting, DebugKeepsTheFileUnderANewName) {
    setenv("DEBUG", "Y", 1);
    const std::string path = work_file("jc8.t", {work_line("J1", "E1", 1)});
    EXPECT_EQ(post(path).result, 0);
    unsetenv("DEBUG");
    EXPECT_FALSE(std::filesystem::exists(path));
    bool kept = false;
    for (const auto& e : std::filesystem::directory_iterator(db_resolve_path(buildpath("WORKDD", "")))) {
        const std::string name = e.path().filename().string();
        if (name.rfind("jc", 0) == 0 && name.size() > 3 && name.substr(name.size() - 3) == ".db") kept = true;
    }
    EXPECT_TRUE(kept);
}

// A posting that cannot write posts nothing and keeps its file.
TEST_P(JobCosting, AFailedPostingPostsNothing) {
    const std::string missing = post((temp->root() / "no-such-file").string()).transcript;
    EXPECT_NE(slurp(runlog_path()).find("not found"), std::string::npos);
    set_key("JCFILESDD", "");
    const std::string path = work_file("jc9.t", {work_line("J1", "E1", 5)});
    const run_result r = post(path);
    set_key("JCFILESDD", "jc");
    EXPECT_EQ(r.result, -1) << r.transcript;
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(rows<jcpert_row>("jc/jcpert.m").empty());
    EXPECT_TRUE(rows<jcsumm_row>("jc/jcsumm.m").empty());
}

// A run killed midway leaves nothing of its file; the rerun posts it once.
TEST_P(JobCosting, AKilledRunPostsNothingAndTheRerunOnce) {
    std::vector<std::string> lines;
    for (int i = 0; i < 400; ++i) lines.push_back(work_line("J1", "E1", 1));
    const std::string path = work_file("jc10.t", lines);
    dbi_shutdown();
    const pid_t pid = fork();
    if (pid == 0) {
        db_company_open(current_company);
        jc_post(path.c_str(), "");
        _exit(0);
    }
    // Kill it once its first rows are on the way (or, on a quick machine,
    // after the end: then the rerun finds no file; or between its commit and
    // the file's deletion: then the rerun finds the file remembered and
    // posts nothing twice).
    usleep(150 * 1000);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    db_company_open(current_company);
    const size_t after_kill = rows<jcpert_row>("jc/jcpert.m").size();
    EXPECT_TRUE(after_kill == 0 || after_kill == lines.size()) << after_kill;
    if (std::filesystem::exists(path)) {
        EXPECT_EQ(post(path, "", "").result, 0);
    }
    EXPECT_EQ(rows<jcpert_row>("jc/jcpert.m").size(), lines.size());
    const auto summaries = rows<jcsumm_row>("jc/jcsumm.m");
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_DOUBLE_EQ(summaries[0].total1, static_cast<double>(lines.size()));
}

// A run killed after its commit but before it deleted its file: the rerun
// finds the file remembered in JCLASTFILE and posts nothing twice.
TEST_P(JobCosting, ARunKilledBetweenCommitAndDeletionDoesNotPostTwice) {
    set_key("JCLASTFILE", "");
    const std::vector<std::string> lines = {work_line("J1", "E1", 100), work_line("J1", "E1", 20)};
    const std::string path = work_file("jc11.t", lines);
    dbi_shutdown();
    const pid_t pid = fork();
    if (pid == 0) {
        db_company_open(current_company);
        // The process dies the moment the posting has committed, before the
        // work of the commit (the deletion of the file) is done.
        dbi_beginx();
        dbi_after_commit([] { kill(getpid(), SIGKILL); });
        jc_post(path.c_str(), "");
        dbi_commitx();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    db_company_open(current_company);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(rows<jcpert_row>("jc/jcpert.m").size(), 2u);

    const run_result again = post(path, "", "");
    EXPECT_EQ(again.result, 0) << again.transcript;
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(rows<jcpert_row>("jc/jcpert.m").size(), 2u);
    const auto summaries = rows<jcsumm_row>("jc/jcsumm.m");
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_DOUBLE_EQ(summaries[0].total1, 120.0);
    EXPECT_NE(slurp(runlog_path()).find("was posted before"), std::string::npos);

    // Another file of other lines still posts.
    const std::string next = work_file("jc12.t", {work_line("J1", "E1", 5)});
    EXPECT_EQ(post(next, "", "").result, 0);
    EXPECT_EQ(rows<jcpert_row>("jc/jcpert.m").size(), 3u);
}

TEST(JobCostingLines, TheColumnsOfAWorkLine) {
    const jc_work_line l = jc_work_line_parse(work_line("J1", "E 1", 12.5, 2, 'S', "EMP1"));
    EXPECT_EQ(l.job, "J1        ");
    EXPECT_EQ(l.expense, "E 1       ");
    EXPECT_EQ(l.date, "02/05/26");
    EXPECT_EQ(l.type, 'S');
    EXPECT_DOUBLE_EQ(l.quantity, 2.0);
    EXPECT_DOUBLE_EQ(l.value, 12.5);
    EXPECT_EQ(l.employee, "EMP1      ");
    const jc_work_line short_line = jc_work_line_parse("J1");
    EXPECT_EQ(short_line.expense, std::string(10, ' '));
    EXPECT_DOUBLE_EQ(short_line.value, 0.0);
}

}  // namespace
