/*
 * Posting files are written with the real rl_write_line, posted by rl_post_resource in a run
 * without a clerk, and judged by what the run leaves behind: ledger rows, system keys, the log and
 * the file itself. The fixture rebuilds a small company before each test, so expected sequence
 * numbers and totals can be worked out by hand. Two kinds of reading back serve the checks:
 * summary totals by key for the arithmetic, and the raw content of the ledger tables for the tests
 * where a failed or killed run must change nothing. That raw state has to be taken after the last
 * preparation and before the run.
 */
#include "common/projects/resource_postings/resource_postings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/print/runlog.h"
#include "records/services/using.h"
#include "records/testing/read_back.h"
#include "records/testing/without_clerk.h"
#include "tables/project_bom.h"
#include "tables/project_ledger.h"
#include "tables/projects.h"
#include "tables/resource.h"
#include "tables/resource_ledger.h"

namespace {

using namespace common_test;
using read_back::rows_of;

TempCompanyEnvironment* const company = temp_company();

// Key 2 is the parent and then the project, each filled to 20 characters, so P2 under P1 gives
// "P1", 18 blanks, "P2", 18 blanks. An empty parent leaves the first 20 blank, which makes the
// project the top of its chain.
void put_project(const char* code, const char* parent) {
    prpj_row r{};
    field_set(r.prpjkey_string, code);
    char key2[48];
    std::snprintf(key2, sizeof key2, "%-20.20s%-20.20s", parent, code);
    field_set(r.prpjkey2_string, key2);
    put_row("pr/prpj.m", r);
}

// Starts from a zeroed line, so the fields not set here are empty texts, zero numbers and NUL
// flags. The expense may carry a further part after the hyphen. Only the period code follows the
// parameter; the period stays 2605.
rl_posting_line a_line(const char* project, const char* expense, double quantity, double value,
                       const char* period_code = "2605") {
    rl_posting_line l{};
    field_set(l.project, project);
    field_set(l.expense, expense);
    field_set(l.period_code, period_code);
    field_set(l.period, "2605");
    field_set(l.code1, "C1");
    field_set(l.resource_type, "MACH");
    field_set(l.resource, "R1");
    field_set(l.unit, "HRS");
    field_set(l.nominal1, "4000-100");
    field_set(l.group_key, "TG");
    field_set(l.narrative, "Week 19");
    l.date = static_cast<int32_t>(datchk("05/05/26"));
    l.quantity = quantity;
    l.value = value;
    return l;
}

std::string work_path(const std::string& name) { return (company->root() / name).string(); }

// The writer's result counts the newline too, hence 658 for a line of 657. The file is closed
// before the caller goes on, so the run finds all lines on disk.
void write_file(const std::string& path, const std::vector<rl_posting_line>& lines) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (const rl_posting_line& l : lines) EXPECT_EQ(rl_write_line(f, l), RL_LINE_WIDTH + 1);
    std::fclose(f);
}

std::string read_log() { return slurp(runlog_path()); }

// Used to clear the tables only. ledger_state names the same eight again because it needs the row
// type of each, so a further summary has to be entered in both places.
const char* const SUMMARIES[] = {"rl/rlrp.m", "rl/rlpp.m", "rl/rlgr.m", "rl/rlgp.m",
                                 "rl/rltr.m", "rl/rltp.m", "rl/rlcr.m", "rl/rlcs.m"};

// Takes the rows as raw bytes with their full size, so a NUL inside a row does not end the text
// and a change in a column no test names still shows in a comparison.
template <class Row>
std::string rows_text(const char* path) {
    std::string out;
    for (const Row& r : rows_of<Row>(path))
        out += std::string(path) + ":" + std::string(reinterpret_cast<const char*>(&r), sizeof r) + "\n";
    return out;
}

// Everything the run writes, as text.
std::string ledger_state() {
    std::string out = rows_text<rlta_row>("rl/rlta.m") + rows_text<rlrp_row>("rl/rlrp.m") +
                      rows_text<rlpp_row>("rl/rlpp.m") + rows_text<rlgr_row>("rl/rlgr.m") +
                      rows_text<rlgp_row>("rl/rlgp.m") + rows_text<rltr_row>("rl/rltr.m") +
                      rows_text<rltp_row>("rl/rltp.m") + rows_text<rlcr_row>("rl/rlcr.m") +
                      rows_text<rlcs_row>("rl/rlcs.m");
    for (const char* k : {"RLSEQNUM", "RLTRANPOST", "RLGLRECON"}) out += std::string(k) + "=" + key_value(k) + "\n";
    return out;
}

// The own and inherited quantity and value of the rows of a summary, by
// their key 1 (blanks cut).
template <class Row>
std::map<std::string, std::vector<double>> summary(const char* path) {
    // The four numbers stand in the order own quantity, own value, inherited quantity, inherited
    // value. The size of the map counts distinct keys, since a second row with the same key would
    // replace the first.
    std::map<std::string, std::vector<double>> out;
    for (const Row& r : rows_of<Row>(path))
        out[std::string(rtrim(field_text(r.key1)))] = {r.quantity, r.value, r.inherited_qty, r.inherited_value};
    return out;
}

// Posts the file as a run without a clerk, started as a program starts
// (the switches read afresh); the run's result.
int post_without_clerk(const std::string& path) {
    // 99 is neither result of a run (-1 or 0), so a run that never came back fails the caller's
    // check instead of passing for one of them.
    int result = 99;
    const child_result r = in_process([&] {
        const without_clerk nobody;
        result = rl_post_resource(path.c_str());
    }, "", "t1", false);
    EXPECT_EQ(r.status, 0) << r.transcript;
    return result;
}

// Cuts and fills each part to its width, joins them and drops the blanks at the end, to match keys
// that were trimmed the same way. {"TG", 10} and {"0000000042", 10} give "TG", eight blanks and
// the number. The buffer limits a part to 31 characters; the widest used is 20.
std::string padded(std::initializer_list<std::pair<const char*, int>> parts) {
    std::string k;
    for (const auto& [text, width] : parts) {
        char b[32];
        std::snprintf(b, sizeof b, "%-*.*s", width, width, text);
        k += b;
    }
    return std::string(rtrim(k));
}

// Gives each test the same small company: a chain of three projects, one expense type, resource
// type, resource and unit with their groups, and empty ledger tables.
class ResourcePostings : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"pr/prpj.m", "pr/prer.m", "pr/preg.m", "rl/rlta.m", "rl/rlrt.m", "rl/rlrg.m",
                              "rl/rlrs.m", "rl/rlun.m"})
            clear_table(t);
        for (const char* t : SUMMARIES) clear_table(t);
        // The next number taken is 42, which the key checks below rely on.
        set_key("RLSEQNUM", "0000000041");
        set_key("PRPERIOD", "2605");
        // Both keys start at the opposite of what a full posting in the current period sets, so
        // that a change, or its absence, can be seen.
        set_key("RLTRANPOST", "NO");
        set_key("RLGLRECON", "YES");
        // P3 lies under P2 and P2 under P1, so a line for P3 reaches three projects and a line for
        // P1 only one.
        put_project("P1", "");
        put_project("P2", "P1");
        put_project("P3", "P2");
        prer_row e{};
        field_set(e.code, "LAB");
        field_set(e.code2, "EG1");
        put_row("pr/prer.m", e);
        preg_row g{};
        field_set(g.key_string, "EG1");
        put_row("pr/preg.m", g);
        rlrt_row t{};
        field_set(t.code, "MACH");
        field_set(t.group_code, "RG1");
        put_row("rl/rlrt.m", t);
        rlrg_row rg{};
        field_set(rg.code, "RG1");
        put_row("rl/rlrg.m", rg);
        rlrs_row r{};
        field_set(r.code, "R1");
        field_set(r.description, "Press one");
        put_row("rl/rlrs.m", r);
        rlun_row u{};
        field_set(u.unit, "HRS");
        // Two decimals are what turn a posted quantity of 1.504 into 1.5 in the summaries.
        u.decimals = 2;
        put_row("rl/rlun.m", u);
        // Without this a search of the log could find a message of an earlier test.
        std::filesystem::remove(runlog_path());
    }
};

TEST_F(ResourcePostings, EveryFieldOfALineComesBack) {
    rl_posting_line l = a_line("P3", "LAB-01", 1.5, 30.25);
    field_set(l.code2, "K2");
    field_set(l.line_flag, "F");
    field_set(l.nominal2, "5000-200");
    for (int i = 0; i < 10; ++i) field_set(l.texts[i], "text " + std::to_string(i));
    field_set(l.reference1, "REF1");
    field_set(l.reference2, "REFERENCE-TWO");
    field_set(l.reference3, "REF3");
    l.amount2 = -12.5;
    l.flag_a = 'A';
    const std::string path = work_path("rlline.t");
    write_file(path, {l});
    // Room for the 657 characters, the newline and the NUL, so one fgets takes the whole line.
    char text[800] = {};
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(std::fgets(text, sizeof text, f), nullptr);
    std::fclose(f);
    EXPECT_EQ(std::strlen(text), static_cast<size_t>(RL_LINE_WIDTH + 1));
    EXPECT_EQ(text[RL_LINE_WIDTH - 1], ' ') << "an empty flag is a blank";
    rl_posting_line back{};
    ASSERT_TRUE(rl_read_line(text, &back));
    // Compares the whole struct, which also shows that the blank written for the empty second flag
    // is read back as NUL.
    EXPECT_EQ(std::memcmp(&back, &l, sizeof l), 0);
    // A number too wide for its column is refused, not written shifted.
    l.value = 1e20;
    // 1e20 has 21 digits before the point, so "%20.5f" makes 27 characters of it for a column of
    // 20.
    std::FILE* g = std::fopen(path.c_str(), "w");
    EXPECT_LT(rl_write_line(g, l), 0);
    std::fclose(g);
}

TEST_F(ResourcePostings, ALineGoesToItsProjectAndBothProjectsAboveIt) {
    const std::string path = work_path("rlp1.t");
    write_file(path, {a_line("P3", "LAB-01", 1.504, 30.123456), a_line("P2", "LAB", 2, 5)});
    ASSERT_EQ(post_without_clerk(path), -1) << read_log();
    EXPECT_FALSE(std::filesystem::exists(path)) << "a posted file is removed";
    // The transactions come back with P2 first although the line for P3 was written first; the
    // numbers in the keys still follow the file, 42 for P3 and 43 for P2.
    const auto txns = rows_of<rlta_row>("rl/rlta.m");
    ASSERT_EQ(txns.size(), 2u);
    // Key 1: project, expense group, expense code, code 1, resource group,
    // type, resource and unit, period code and number.
    EXPECT_EQ(std::string(rtrim(std::string(txns[0].key1).substr(0, 50))), padded({{"P2", 20}, {"EG1", 10}, {"LAB", 20}}));
    EXPECT_EQ(std::string(txns[1].key1),
              padded({{"P3", 20}, {"EG1", 10}, {"LAB-01", 20}, {"C1", 10}, {"RG1", 10}, {"MACH", 10}, {"R1", 10},
                      {"HRS", 10}, {"2605", 5}, {"0000000042", 10}}));
    EXPECT_EQ(std::string(txns[1].key2), padded({{"TG", 10}, {"0000000042", 10}}));
    EXPECT_STREQ(txns[1].description, "Press one");
    EXPECT_STREQ(txns[1].txn_date, "05/05/26");
    EXPECT_STREQ(txns[1].narrative, "Week 19");
    EXPECT_EQ(key_value("RLSEQNUM"), "0000000043");
    EXPECT_EQ(key_value("RLTRANPOST"), "YES");
    EXPECT_EQ(key_value("RLGLRECON"), "NO");
    // Every summary holds three rows of the first line's keys: its own
    // project's and those of the two above it; the second line adds to
    // P2's own columns and P1's inherited ones.
    const auto rp = summary<rlrp_row>("rl/rlrp.m");
    const auto key = [](const char* p) {
        return padded({{p, 20}, {"EG1", 10}, {"RG1", 10}, {"MACH", 10}, {"R1", 10}, {"HRS", 10}, {"2605", 5}});
    };
    ASSERT_EQ(rp.size(), 3u);
    EXPECT_EQ(rp.at(key("P3")), (std::vector<double>{1.5, 30.12, 0, 0})) << "rounded to the unit and the base";
    EXPECT_EQ(rp.at(key("P2")), (std::vector<double>{2, 5, 1.5, 30.12}));
    // P1 has no line of its own. It inherits 1.5 + 2 = 3.5 in quantity and 30.12 + 5 = 35.12 in
    // value, the sums of the rounded amounts.
    EXPECT_EQ(rp.at(key("P1")), (std::vector<double>{0, 0, 3.5, 35.12}));
    EXPECT_EQ(summary<rlpp_row>("rl/rlpp.m").size(), 3u);
    EXPECT_EQ(summary<rlgr_row>("rl/rlgr.m").size(), 3u);
    EXPECT_EQ(summary<rlgp_row>("rl/rlgp.m").size(), 3u);
    // The tables by expense code keep the two codes apart.
    EXPECT_EQ(summary<rltr_row>("rl/rltr.m").size(), 5u);
    // Five rows are three for LAB-01 (P3, P2, P1) and two for LAB (P2, P1).
    EXPECT_EQ(summary<rltp_row>("rl/rltp.m").size(), 5u);
    EXPECT_EQ(summary<rlcr_row>("rl/rlcr.m").size(), 5u);
    EXPECT_EQ(summary<rlcs_row>("rl/rlcs.m").size(), 5u);
}

TEST_F(ResourcePostings, MissingTypesAreLoggedAndTheLinePosted) {
    const std::string path = work_path("rlp2.t");
    // The log is expected to name NOPE, the part of the expense before the hyphen, because that is
    // the code looked up. Period 2604 is not the current 2605.
    rl_posting_line l = a_line("P1", "NOPE-1", 1, 1, "2604");
    field_set(l.resource_type, "NOTYPE");
    field_set(l.resource, "RX");
    write_file(path, {l});
    ASSERT_EQ(post_without_clerk(path), -1) << read_log();
    const std::string log = read_log();
    EXPECT_NE(log.find("Expense type NOPE is not on file"), std::string::npos) << log;
    EXPECT_NE(log.find("Resource type NOTYPE is not on file"), std::string::npos) << log;
    EXPECT_NE(log.find("Resource RX is not on file"), std::string::npos) << log;
    EXPECT_EQ(rows_of<rlta_row>("rl/rlta.m").size(), 1u);
    // The last line lies outside the current period: the keys stay.
    EXPECT_EQ(key_value("RLTRANPOST"), "NO");
    EXPECT_EQ(key_value("RLGLRECON"), "YES");
}

TEST_F(ResourcePostings, AFailingLinePostsNothingAndKeepsTheFile) {
    // A first posting fills the tables, so that undoing the failed run means bringing changed rows
    // back to their old totals and not just dropping new ones.
    const std::string before = work_path("rlp-before.t");
    write_file(before, {a_line("P3", "LAB", 1, 7)});
    ASSERT_EQ(post_without_clerk(before), -1) << read_log();
    // The posting just made set this key to YES. Put back to NO before the state is taken, it
    // would show a failed run that sets it.
    set_key("RLTRANPOST", "NO");
    const std::string state = ledger_state();
    const std::string path = work_path("rlp3.t");
    // The bad line comes last, so two lines have been worked through, with their numbers taken,
    // before the run has to undo them.
    write_file(path, {a_line("P3", "LAB", 1, 1), a_line("P2", "LAB", 1, 2), a_line("NOSUCH", "LAB", 1, 3)});
    EXPECT_EQ(post_without_clerk(path), 0);
    EXPECT_EQ(ledger_state(), state) << "every resource table and key as it was";
    EXPECT_TRUE(std::filesystem::exists(path));
    const std::string log = read_log();
    EXPECT_NE(log.find("Project NOSUCH is not on file"), std::string::npos) << log;
    EXPECT_NE(log.find("the file " + path + " is kept"), std::string::npos) << log;
    // Put right, the rerun posts every line once.
    put_project("NOSUCH", "");
    EXPECT_EQ(post_without_clerk(path), -1) << read_log();
    // One transaction from the first file and three from the rerun; the failed attempt added none.
    EXPECT_EQ(rows_of<rlta_row>("rl/rlta.m").size(), 4u);
    // A sequence key that cannot be taken fails the line, never numbers it
    // with a text.
    set_key("RLSEQNUM", nullptr);
    // The successful rerun removed the file, so it has to be written anew.
    write_file(path, {a_line("P3", "LAB", 1, 1)});
    EXPECT_EQ(post_without_clerk(path), 0);
    EXPECT_NE(read_log().find("RLSEQNUM could not be taken"), std::string::npos) << read_log();
    EXPECT_EQ(rows_of<rlta_row>("rl/rlta.m").size(), 4u);
}

TEST_F(ResourcePostings, ARunKilledMidwayLeavesNothingAndTheRerunPostsOnce) {
    const std::string seed = work_path("rlp-seed.t");
    // Posts zero amounts just to create P1's rows: the lock further down needs a row that exists,
    // and the final totals stay those of the second file.
    write_file(seed, {a_line("P1", "LAB", 0, 0)});
    ASSERT_EQ(post_without_clerk(seed), -1) << read_log();
    std::vector<rl_posting_line> lines;
    // Twenty lines reach P1 as a project above theirs and the last one as its own project, so the
    // held row stands in the way of the run from the first line on.
    for (int i = 0; i < 20; ++i) lines.push_back(a_line("P3", "LAB", 1, 1));
    lines.push_back(a_line("P1", "LAB", 1, 1));
    const std::string path = work_path("rlp5.t");
    write_file(path, lines);
    const std::string state = ledger_state();
    // P1's own row of the first summary, held so that the run stands in
    // its transaction when it is killed.
    const std::string held =
        padded({{"P1", 20}, {"EG1", 10}, {"RG1", 10}, {"MACH", 10}, {"R1", 10}, {"HRS", 10}, {"2605", 5}});
    unsetenv("SLEEP");
    with_row_locked("rl/rlrp.m", held.c_str(), [&] {
        // The connection is closed before the fork, since parent and child would otherwise share
        // it. Each opens the company again for itself, the child at once and the parent after the
        // kill.
        dbi_shutdown();
        const pid_t pid = fork();
        if (pid == 0) {
            db_company_open("t1");
            const without_clerk nobody;
            using_forget_kept();
            rl_post_resource(path.c_str());
            // Leaves without the exit handlers and the rest of the test program, which belong to
            // the parent.
            _exit(0);
        }
        // Gives the child time to reach the held row. SIGKILL cannot be caught, so the run has no
        // chance to undo its own work.
        sleep(2);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // A child that got through before the kill would have exited normally and would fail here,
        // as the test would then have shown nothing about a broken run.
        EXPECT_TRUE(WIFSIGNALED(status));
        db_company_open("t1");
    });
    setenv("SLEEP", "1", 1);
    EXPECT_EQ(ledger_state(), state) << "nothing of the killed run stays";
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(post_without_clerk(path), -1) << read_log();
    // One transaction of the seed file and 21 of the rerun. In P1's row the own columns hold the
    // one line for P1 and the inherited ones the twenty for P3.
    EXPECT_EQ(rows_of<rlta_row>("rl/rlta.m").size(), 22u);
    EXPECT_EQ(summary<rlrp_row>("rl/rlrp.m").at(held), (std::vector<double>{1, 1, 20, 20}));
}

}  // namespace
