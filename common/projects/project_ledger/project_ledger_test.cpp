/*
 * Runs project posting files through pr_post_project and checks what they leave in the transaction
 * table, the four summary tables, the system keys and the run log. The helpers put in projects,
 * expense codes and groups, write a file of posting lines, post it, and then read the tables back.
 * A result of -1 means the file was posted and 0 that nothing of it was, in which case the file
 * must still be there. The tests share one temporary company, so the fixture resets the tables and
 * keys they count on. Later tests hold rows or tables, run two postings together, kill a run and
 * nest one in a caller's transaction.
 */
#include "common/projects/project_ledger/project_ledger.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/projects/project_ledger/project_ledger_rows.h"
#include "common/projects/project_ledger/project_line_writers.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/idle_check_scope.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_posting/movement_projects.h"
#include "platform/base/strings.h"
#include "platform/print/runlog.h"
#include "records/lists/project_bom_tree.h"
#include "records/services/using.h"
#include "records/testing/read_back.h"
#include "records/testing/without_clerk.h"
#include "tables/commitments.h"

namespace {

using namespace common_test;
using read_back::rows_of;

TempCompanyEnvironment* const company = temp_company();

void put_project(const char* code, const char* parent) {
    prpj_row r{};
    field_set(r.prpjkey_string, code);
    // The second key is the parent's code and then the project's own, each padded to 20
    // characters: P2 under P1 gives "P1" with 18 blanks, then "P2" with 18 blanks. A top project
    // has 20 blanks in front. The 40 characters and their terminator fit in the 48 bytes.
    char key2[48];
    std::snprintf(key2, sizeof key2, "%-20.20s%-20.20s", parent, code);
    field_set(r.prpjkey2_string, key2);
    field_set(r.description, std::string("Project ") + code);
    put_row("pr/prpj.m", r);
}

// The kind matters to the bill-of-materials test, where a line on a code of kind "E" is booked and
// one on kind "R" is not.
void put_expense(const char* code, const char* group, const char* kind = "E") {
    prer_row r{};
    field_set(r.code, code);
    field_set(r.code2, group);
    field_set(r.code_type, kind);
    field_set(r.description, std::string("Code ") + code);
    put_row("pr/prer.m", r);
}

void put_group(const char* group) {
    preg_row r{};
    field_set(r.key_string, group);
    field_set(r.description, std::string("Group ") + group);
    put_row("pr/preg.m", r);
}

// The default period equals the PRPERIOD that SetUp writes, so a default line also changes the two
// period keys. Units, status and the other fields not set here stay zero or empty.
pr_posting_line a_line(const char* project, const char* expense, double amount, const char* period = "2605",
                       const char* reference = "REF1") {
    pr_posting_line l{};
    field_set(l.project, project);
    field_set(l.expense, expense);
    field_set(l.period, period);
    field_set(l.source_type, "ISSUE");
    field_set(l.nominal, "4000-100");
    field_set(l.reference, reference);
    field_set(l.ledger, "CB");
    field_set(l.trans_date, "05/05/26");
    l.rate = 1.0;
    l.amount = amount;
    return l;
}

std::string work_path(const std::string& name) { return (company->root() / name).string(); }

void write_file(const std::string& path, const std::vector<pr_posting_line>& lines) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    // ASSERT_NE returns from this helper only; the test that called it goes on.
    ASSERT_NE(f, nullptr);
    for (const pr_posting_line& l : lines) EXPECT_EQ(pr_write_line(f, l), PR_LINE_WIDTH + 1);
    std::fclose(f);
}

// Everything the project postings write, as text: the transactions, the
// four summaries and the keys the run sets.
std::string ledger_state() {
    // Rows are taken as raw bytes, so comparing two of these texts shows a change in any field,
    // not just in the amounts. PRSEQNUM is part of the text, so a run that leaves the state equal
    // has given back its transaction numbers as well.
    std::string out;
    const auto dump = [&](const char* path, size_t length) {
        const dbi_handle table(dbi_open(path, 0, 0, 0));
        std::vector<char> row(length);
        // The first read asks for DBI_FIRST and later ones for DBI_NEXT; a negative result ends
        // the table. A table that does not open adds no text.
        for (int m = DBI_FIRST; table.get() >= 0 && dbi_read(table.get(), m, nullptr, 1, 0, row.data(),
                                                               static_cast<int>(length)) >= 0;
             m = DBI_NEXT)
            out += std::string(path) + ":" + std::string(row.data(), length) + "\n";
    };
    dump("pr/prtr.m", sizeof(prtr_row));
    dump("pr/prsj.m", sizeof(prsj_row));
    dump("pr/prsg.m", sizeof(prsg_row));
    dump("pr/prst.m", sizeof(prst_row));
    dump("pr/prse.m", sizeof(prse_row));
    for (const char* k : {"PRSEQNUM", "PRTRANPOST", "PRGLRECON"}) out += std::string(k) + "=" + key_value(k) + "\n";
    return out;
}

std::string read_log() { return slurp(runlog_path()); }

// The bill-of-materials links the transactions keep, in their order.
std::vector<std::string> link_ids() {
    std::vector<std::string> out;
    // The link is the last 10 of the row's 77 bytes. A blank link becomes an empty string but
    // still takes a place, so the size of the result is also the number of rows.
    for (const auto& row : rows_of<std::array<char, 77>>("pr/prtrpb.m"))
        out.emplace_back(rtrim(field_text(row.data() + 67, 10)));
    return out;
}

// The two amounts of the summary row of key in the table at path; NAN
// when the row is missing.
template <class Row>
std::pair<double, double> amounts(const char* path, const std::string& key) {
    // The first value is what was posted to the project itself, the second what came up from
    // projects below it. NAN is unequal to everything, itself included, so a missing row fails an
    // EXPECT_EQ even where zeros are expected.
    for (const Row& r : rows_of<Row>(path))
        if (std::string(r.key_string) == key) return {r.cost_value, r.cost_value2};
    return {NAN, NAN};
}

// Builds a table key from parts, each padded with blanks or cut to its width: {"P3", 20} and
// {"202605", 6} give 26 characters. The buffer limits a part to 31 characters.
std::string key_of(std::initializer_list<std::pair<const char*, int>> parts) {
    std::string k;
    for (const auto& [text, width] : parts) {
        char b[32];
        std::snprintf(b, sizeof b, "%-*.*s", width, width, text);
        k += b;
    }
    return k;
}

// Posts the file as a run without a clerk, started as a program starts
// (the switches read afresh); the run's result.
int post_without_clerk(const std::string& path) {
    // 99 is neither of the results the tests expect, so a body that stopped before the posting
    // cannot pass for a posted or a refused file.
    int result = 99;
    const child_result r = in_process([&] {
        // The object needs a name: an unnamed temporary would be destroyed at the end of this
        // statement, before the posting starts.
        const without_clerk nobody;
        result = pr_post_project(path.c_str());
    }, "", "t1", false);
    EXPECT_EQ(r.status, 0) << r.transcript;
    return result;
}

// Starts each test with the chain P1 over P2 over P3, code LAB in group G1 and code MAT in group
// G2, and no transactions or summaries. Tests that loop over modes call SetUp again themselves, so
// it must be repeatable within one test.
class ProjectLedger : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"pr/prpj.m", "pr/prer.m", "pr/preg.m", "pr/prtr.m", "pr/prsj.m", "pr/prsg.m",
                              "pr/prst.m", "pr/prse.m"})
            clear_table(t);
        // PRSEQNUM holds the last number used, so the first transaction gets 0000000042.
        // PRTRANPOST and PRGLRECON start at the opposite of what a posting in period 2605 sets,
        // which makes the change visible.
        set_key("PRSEQNUM", "0000000041");
        set_key("PRPERIOD", "2605");
        set_key("PRTRANPOST", "NO");
        set_key("PRGLRECON", "YES");
        set_key("PBPOSTCB", nullptr);
        put_project("P1", "");
        put_project("P2", "P1");
        put_project("P3", "P2");
        put_expense("LAB", "G1");
        put_expense("MAT", "G2", "R");
        put_group("G1");
        put_group("G2");
        std::filesystem::remove(runlog_path());
    }
    void TearDown() override {
        if (changed_projects) install_projects({});
    }
    // Installs the given project codes and notes it, so that TearDown takes them out again and the
    // next test does not run with them.
    void projects(std::initializer_list<const char*> codes) {
        install_projects(codes);
        changed_projects = true;
    }
    bool changed_projects = false;
};

// ---------------------------------------------------------------- the line

TEST_F(ProjectLedger, EveryFieldOfALineComesBackAndEmptyCharactersAreBlanks) {
    // Gives the eight texts below their full column widths or close to it, so that a column read
    // or written one place off changes a neighbouring field.
    pr_posting_line l{};
    const char* texts[] = {"PROJECT-20-CHARS-XYZ", "EXP-CODE-20-CHARS-XY", "2605", "SOURCETYPE", "NOMINAL-16-CHARS",
                           "REFERENCE1", "REFERENCE2", "REFERENCE3"};
    char* fields[] = {l.project, l.expense, l.period, l.source_type, l.nominal, l.reference, l.reference2,
                      l.reference3};
    // The fields are reached through plain char pointers, which carry no array size, so the sizes
    // are given here. Each includes the terminator: 21 for a 20-character column.
    const size_t sizes[] = {21, 21, 7, 11, 17, 11, 11, 11};
    for (int i = 0; i < 8; ++i) field_set(fields[i], sizes[i], texts[i]);
    field_set(l.ref_name, "A reference name of forty characters xx");
    field_set(l.description, "Description of line");
    field_set(l.ledger, "ST");
    field_set(l.analysis[0], "AN1");
    field_set(l.analysis[2], "AN3");
    field_set(l.trans_date, "05/05/26");
    field_set(l.resource_type, "LABOUR");
    field_set(l.unit, "HOURS");
    // These numbers have exact binary values and need at most four decimals, so they survive the
    // trip through text and back without the rounding that would upset the byte comparison below.
    l.num_units = 12.5;
    l.rate = 20.125;
    l.amount = -251.5625;
    l.status = 'y';
    l.remap = '\0';
    field_set(l.tran_type, "JRN");
    field_set(l.authoriser, "CLERK01");
    field_set(l.prod_code, "PRODUCT");
    field_set(l.prod_desc, "Product description");
    field_set(l.text, "TEXTKEY");
    field_set(l.link, "000000012");
    field_set(l.link2, "000000013");
    l.num_units2 = 3;
    field_set(l.rate_code, "RATE1");
    // Longer texts are cut to their columns.
    field_set(l.ref_name, "A reference name longer than its forty-character column");

    const std::string path = work_path("line.t");
    write_file(path, {l});
    const std::string text = slurp(path);
    ASSERT_EQ(text.size(), static_cast<size_t>(PR_LINE_WIDTH + 1));
    EXPECT_EQ(text[280], 'y');
    EXPECT_EQ(text[281], ' ') << "an empty remap flag is written blank";
    // Columns follow each other without separators: 20 characters of project, 20 of expense code
    // and 4 of period make 44.
    EXPECT_EQ(text.substr(0, 44), "PROJECT-20-CHARS-XYZEXP-CODE-20-CHARS-XY2605");
    // The amount stands right-aligned in 20 columns with five decimals, ten blanks and then ten
    // characters here. It ends just before the status at 280.
    EXPECT_EQ(text.substr(260, 20), "          -251.56250");

    pr_posting_line back{};
    ASSERT_TRUE(pr_read_line(text.c_str(), &back));
    EXPECT_EQ(std::string(back.period), "202605") << "the period comes back with a four-digit year";
    pr_posting_line expected = l;
    field_set(expected.period, "202605");
    field_set(expected.ref_name, "A reference name longer than its forty-c");
    // This compares the whole record, including what lies behind the end of each text, so the
    // reader must leave unused bytes as they are in a record built with field_set.
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0);
    EXPECT_FALSE(pr_read_line(std::string(440, 'x').c_str(), &back)) << "a line longer than any line is refused";
}

TEST_F(ProjectLedger, AMovementLineReadsBackFieldForField) {
    movement_project_ctx ctx;
    field_set(ctx.project, "P3");
    field_set(ctx.expense, "LAB-01");
    field_set(ctx.reference, "PI1");
    field_set(ctx.date, "05/03/26");
    for (int i = 0; i < 8; ++i) field_set(ctx.texts[i], 41, std::string("TEXT") + std::to_string(i));
    // The movement line keeps pointers to this array and to the context, so both must live until
    // the line has been converted and written.
    const char analysis[3][11] = {"A1", "A2", "A3"};
    movement_project_line m;
    m.context = &ctx;
    field_set(m.period, "2605");
    field_set(m.account, "5000-100");
    field_set(m.source, "ST");
    m.analysis = analysis;
    m.quantity = 2;
    m.value = 31.25;
    m.journal = true;
    const std::string path = work_path("movement.t");
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_EQ(pr_movement_line_write(f, m), 0);
    std::fclose(f);
    pr_posting_line expected{}, back{};
    // The expected record comes from the same conversion the writer uses, so the comparison proves
    // only the trip through the file. The single fields checked afterwards prove that the
    // conversion itself puts each value in the right place.
    pr_line_from_movement(m, &expected);
    field_set(expected.period, "202605");
    ASSERT_TRUE(pr_read_line(slurp(path).c_str(), &back));
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0);
    EXPECT_EQ(std::string(back.project), "P3");
    EXPECT_EQ(std::string(back.reference), "PI1");
    EXPECT_EQ(std::string(back.nominal), "5000-100");
    EXPECT_EQ(std::string(back.ledger), "ST");
    EXPECT_EQ(std::string(back.analysis[2]), "A3");
    EXPECT_EQ(std::string(back.trans_date), "05/03/26");
    EXPECT_EQ(std::string(back.tran_type), "JRN");
    EXPECT_DOUBLE_EQ(back.num_units, 2);
    EXPECT_DOUBLE_EQ(back.amount, 31.25);
}

// ---------------------------------------------------------------- the run

TEST_F(ProjectLedger, ALineGoesToItsProjectAndEveryProjectAboveIt) {
    struct mode_case {
        const char* name;
        bool deferred;
    };
    for (const mode_case& mode : {mode_case{"immediate", false}, mode_case{"deferred", true}}) {
        SCOPED_TRACE(mode.name);
        // Empties the tables and sets PRSEQNUM back to 41, so that the second mode can expect the
        // same number 42 and the same amounts as the first. The project is installed after it.
        SetUp();
        if (mode.deferred) projects({"DA0651"});
        const std::string path = work_path("prs1.t");
        pr_posting_line line = a_line("P3", "LAB-01", 50.00);
        field_set(line.resource_type, "LABOUR");
        field_set(line.unit, "HOURS");
        line.num_units = 2.5;
        write_file(path, {line});
        ASSERT_EQ(post_without_clerk(path), -1) << read_log();
        EXPECT_FALSE(std::filesystem::exists(path)) << "a posted file is removed";
        const auto trans = rows_of<prtr_row>("pr/prtr.m");
        ASSERT_EQ(trans.size(), 1u);
        // LAB-01 has no row of its own among the expense codes; its group G1 comes from LAB, the
        // part before the hyphen. The key is project, group, full code, period with a four-digit
        // year and transaction number, 66 characters together.
        EXPECT_EQ(std::string(trans[0].prtrkey_string),
                  key_of({{"P3", 20}, {"G1", 10}, {"LAB-01", 20}, {"202605", 6}, {"0000000042", 10}}));
        EXPECT_EQ(std::string(trans[0].prtrkey2_string), key_of({{"ISSUE", 10}, {"0000000042", 10}}));
        EXPECT_EQ(std::string(trans[0].prtrkey3_string), "REF1");
        EXPECT_EQ(std::string(trans[0].glcode), "4000-100");
        EXPECT_EQ(std::string(trans[0].status), "") << "a blank status stays empty";
        EXPECT_DOUBLE_EQ(trans[0].amount, 50.00);
        EXPECT_DOUBLE_EQ(trans[0].rate, 1.00);
        EXPECT_DOUBLE_EQ(trans[0].num_units, 2.5);
        EXPECT_EQ(std::string(trans[0].resource_type), "LABOUR");
        EXPECT_EQ(std::string(trans[0].units), "HOURS");
        EXPECT_EQ(key_value("PRSEQNUM"), "0000000042");
        // Twelve summaries: the project's own amount, the parents' rolled up.
        EXPECT_EQ(rows_of<prsj_row>("pr/prsj.m").size() + rows_of<prsg_row>("pr/prsg.m").size() +
                      rows_of<prst_row>("pr/prst.m").size() + rows_of<prse_row>("pr/prse.m").size(),
                  12u);
        for (const char* p : {"P3", "P2", "P1"}) {
            SCOPED_TRACE(p);
            // Only P3 was posted to, so 50.00 is its own amount; for P2 and P1 the same 50.00
            // arrives from below and goes in the second value.
            const std::pair<double, double> want = std::string(p) == "P3" ? std::pair{50.0, 0.0} : std::pair{0.0, 50.0};
            EXPECT_EQ(amounts<prsj_row>("pr/prsj.m", key_of({{p, 20}, {"202605", 6}})), want);
            EXPECT_EQ(amounts<prsg_row>("pr/prsg.m", key_of({{p, 20}, {"G1", 10}, {"202605", 6}})), want);
            EXPECT_EQ(amounts<prst_row>("pr/prst.m", key_of({{p, 20}, {"LAB", 20}, {"202605", 6}})), want);
            EXPECT_EQ(amounts<prse_row>("pr/prse.m", key_of({{p, 20}, {"LAB-01", 20}, {"202605", 6}})), want);
        }
        const auto groups = rows_of<prsg_row>("pr/prsg.m");
        ASSERT_FALSE(groups.empty());
        EXPECT_EQ(std::string(groups[0].key2_string).substr(0, 10), key_of({{"G1", 10}}));
        // The line's period is the one in PRPERIOD, which is why both keys change here; the next
        // test posts to 2604 and finds them as they were.
        EXPECT_EQ(key_value("PRTRANPOST"), "YES");
        EXPECT_EQ(key_value("PRGLRECON"), "NO");
        if (mode.deferred) projects({});
    }
}

TEST_F(ProjectLedger, PeriodsTypesAndAmountsAddUp) {
    // Lines of an earlier period leave the period keys alone; a code
    // without a hyphen is its own type; a second line adds to the rows.
    const std::string path = work_path("prs2.t");
    write_file(path, {a_line("P2", "LAB", 10.25, "2604"), a_line("P2", "LAB", 0.50, "2604"),
                      a_line("P1", "MAT-9", -3.00, "2604")});
    ASSERT_EQ(post_without_clerk(path), -1) << read_log();
    EXPECT_EQ(key_value("PRTRANPOST"), "NO");
    EXPECT_EQ(key_value("PRGLRECON"), "YES");
    EXPECT_EQ(rows_of<prtr_row>("pr/prtr.m").size(), 3u);
    EXPECT_EQ(key_value("PRSEQNUM"), "0000000044");
    // Both lines on LAB meet in one row: 10.25 + 0.50 = 10.75.
    EXPECT_EQ(amounts<prst_row>("pr/prst.m", key_of({{"P2", 20}, {"LAB", 20}, {"202604", 6}})),
              (std::pair{10.75, 0.0}));
    EXPECT_EQ(amounts<prse_row>("pr/prse.m", key_of({{"P2", 20}, {"LAB", 20}, {"202604", 6}})),
              (std::pair{10.75, 0.0}));
    // P1 has its own -3.00 and the 10.75 from P2 side by side in one row, not netted. In the type
    // and group rows below, the second value stays 0 because P2 posted nothing to MAT or G2.
    EXPECT_EQ(amounts<prsj_row>("pr/prsj.m", key_of({{"P1", 20}, {"202604", 6}})), (std::pair{-3.0, 10.75}));
    EXPECT_EQ(amounts<prst_row>("pr/prst.m", key_of({{"P1", 20}, {"MAT", 20}, {"202604", 6}})),
              (std::pair{-3.0, 0.0}));
    EXPECT_EQ(amounts<prsg_row>("pr/prsg.m", key_of({{"P1", 20}, {"G2", 10}, {"202604", 6}})),
              (std::pair{-3.0, 0.0}));
}

TEST_F(ProjectLedger, AFailingLinePostsNothingOfTheFileAndKeepsIt) {
    struct fail_case {
        const char* name;
        std::vector<pr_posting_line> lines;
        const char* logged;
    };
    const fail_case cases[] = {
        {"missing project in line 3",
         {a_line("P3", "LAB-01", 1), a_line("P2", "LAB", 2), a_line("NOSUCH", "LAB", 3), a_line("P1", "LAB", 4)},
         "Project not on file, nothing of the file posted: NOSUCH"},
        {"blank project", {a_line("P3", "LAB", 1), a_line("", "LAB", 2)}, "Project not on file"},
        {"parents in a circle", {a_line("P3", "LAB", 1), a_line("C1", "LAB", 2)}, "Project not on file"},
    };
    // The parent of C1 is C2, of C2 is C3 and of C3 is C1 again. Climbing from C1 reaches no top
    // project, and the run has to refuse the line instead of climbing for ever.
    put_project("C1", "C2");
    put_project("C2", "C3");
    put_project("C3", "C1");
    // Something posted before, which the failing runs must leave as it is.
    const std::string before = work_path("prs-before.t");
    write_file(before, {a_line("P3", "LAB-01", 7)});
    ASSERT_EQ(post_without_clerk(before), -1) << read_log();
    // The posting just made has switched both keys. Setting them back lets the comparison below
    // catch a failing run that switches them again.
    set_key("PRTRANPOST", "NO");
    set_key("PRGLRECON", "YES");
    for (const fail_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two of the cases look for the same message, so the log must start empty for each or an
        // earlier case could satisfy a later one.
        std::filesystem::remove(runlog_path());
        const std::string state = ledger_state();
        const std::string path = work_path("prs3.t");
        write_file(path, c.lines);
        EXPECT_EQ(post_without_clerk(path), 0);
        EXPECT_EQ(ledger_state(), state) << "every project table as it was";
        EXPECT_TRUE(std::filesystem::exists(path)) << "the file is kept";
        const std::string log = read_log();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_NE(log.find("The project posting file " + path + " was not posted"), std::string::npos) << log;
    }
    // A file that is not there posts nothing and says so.
    EXPECT_EQ(post_without_clerk(work_path("no-such-file.t")), 0);
    EXPECT_NE(read_log().find("cannot be read"), std::string::npos) << read_log();
}

TEST_F(ProjectLedger, AHeldSummaryIsWaitedForThenTheRunGivesUpWithItsKeyInTheLog) {
    const std::string seed = work_path("prs-seed.t");
    // This posting creates the P1 summary row for 202605, so that there is a row to lock. Both
    // lines of the second file climb to P1 and therefore need that row.
    write_file(seed, {a_line("P1", "LAB", 1)});
    ASSERT_EQ(post_without_clerk(seed), -1) << read_log();
    std::filesystem::remove(runlog_path());
    const std::string path = work_path("prs4.t");
    write_file(path, {a_line("P3", "LAB", 5), a_line("P2", "LAB", 6)});
    const std::string key = key_of({{"P1", 20}, {"202605", 6}});
    // The clerk is asked with nothing of the run written: no other clerk of
    // the company waits on him.
    const std::string check = common_test::idle_check_file("prs-idle");
    with_row_locked("pr/prsj.m", key.c_str(), [&] {
        const std::string state = ledger_state();
        // A clerk is asked again and again until the clerk leaves.
        child_result clerk;
        {
            const idle_check_scope listed(check);
            // The script holds three answers. Each one only makes the run try again and ask again,
            // so the message has to appear at least three times before the input is used up.
            clerk = in_child([&] {
                using_forget_kept();
                pr_post_project(path.c_str());
            }, "ENTER\nENTER\nENTER\n");
        }
        EXPECT_EQ(slurp(check), "") << "the clerk was asked with the run's writes open";
        EXPECT_NE(clerk.status, 0) << "the script ran out while the row was still held";
        EXPECT_GE(read_back::count_of(clerk.transcript, "The project summary " + key + " is in use"), 3)
            << clerk.transcript;
        EXPECT_EQ(ledger_state(), state);
        // A run without a clerk gives up by itself.
        std::filesystem::remove(runlog_path());
        EXPECT_EQ(post_without_clerk(path), 0);
        EXPECT_EQ(ledger_state(), state);
    });
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_NE(read_log().find("The project summary " + key + " is in use by another user"), std::string::npos)
        << read_log();
    // Once the row is free the file posts.
    EXPECT_EQ(post_without_clerk(path), -1) << read_log();
    // One transaction from the seed file and two from this one; a line left over from the refused
    // runs would make it more.
    EXPECT_EQ(rows_of<prtr_row>("pr/prtr.m").size(), 3u);
    std::remove(check.c_str());
}

TEST_F(ProjectLedger, TwoRunsAtOnceTakeNumbersApartAndBothAddUp) {
    constexpr int kLines = 40;
    std::vector<pr_posting_line> a, b;
    for (int i = 0; i < kLines; ++i) {
        // Both runs use the same project, code and period, so they compete for the number key and
        // for the same summary rows. An update lost between them would show as a total that is too
        // small.
        a.push_back(a_line("P3", "LAB-01", 1.25, "2605", "RUNA"));
        b.push_back(a_line("P3", "LAB-01", 2.00, "2605", "RUNB"));
    }
    write_file(work_path("prs-a.t"), a);
    write_file(work_path("prs-b.t"), b);
    at_once(2, [&](int p) {
        const without_clerk nobody;
        using_forget_kept();
        return pr_post_project(work_path(p == 0 ? "prs-a.t" : "prs-b.t").c_str()) == -1 ? 0 : 1;
    });
    const auto trans = rows_of<prtr_row>("pr/prtr.m");
    ASSERT_EQ(trans.size(), static_cast<size_t>(2 * kLines)) << read_log();
    std::set<std::string> numbers;
    // The number starts at 56, behind 20 characters of project, 10 of group, 20 of code and 6 of
    // period.
    for (const prtr_row& t : trans) numbers.insert(std::string(t.prtrkey_string).substr(56, 10));
    EXPECT_EQ(numbers.size(), static_cast<size_t>(2 * kLines)) << "every transaction has a number of its own";
    // 41 + 80 transactions = 121, so the two runs together left no gap in the series.
    EXPECT_EQ(key_value("PRSEQNUM"), "0000000121");
    // 40 times 3.25 is 130. Both amounts are exact in binary, so the sum does not depend on the
    // order in which the runs added them and can be compared for equality.
    const double total = kLines * (1.25 + 2.00);
    EXPECT_EQ(amounts<prsj_row>("pr/prsj.m", key_of({{"P3", 20}, {"202605", 6}})), (std::pair{total, 0.0}));
    EXPECT_EQ(amounts<prse_row>("pr/prse.m", key_of({{"P1", 20}, {"LAB-01", 20}, {"202605", 6}})),
              (std::pair{0.0, total}));
}

TEST_F(ProjectLedger, ARunKilledMidwayLeavesNothingAndTheFileIsPostedOnceAfterwards) {
    // The last line's summary is held by another process, so the run stands
    // in the middle of its transaction when it is killed.
    const std::string seed = work_path("prs-seed.t");
    // An amount of 0 creates the P1 row to be locked without changing the totals checked at the
    // end.
    write_file(seed, {a_line("P1", "MAT", 0)});
    ASSERT_EQ(post_without_clerk(seed), -1) << read_log();
    std::vector<pr_posting_line> lines;
    for (int i = 0; i < 20; ++i) lines.push_back(a_line("P3", "LAB-01", 1.00));
    lines.push_back(a_line("P1", "MAT", 1.00));
    const std::string path = work_path("prs5.t");
    write_file(path, lines);
    const std::string state = ledger_state();
    const std::string held = key_of({{"P1", 20}, {"202605", 6}});
    unsetenv("SLEEP");  // the run waits a second between tries
    with_row_locked("pr/prsj.m", held.c_str(), [&] {
        // The database is shut before the fork, and child and parent each open the company again,
        // so that neither goes on with a session taken over from the other. The parent does so
        // only after the child has been waited for.
        dbi_shutdown();
        const pid_t pid = fork();
        if (pid == 0) {
            db_company_open("t1");
            const without_clerk nobody;
            using_forget_kept();
            pr_post_project(path.c_str());
            // _exit leaves the child without running the exit handlers and static destructors it
            // inherited, and keeps it from returning into the test.
            _exit(0);
        }
        sleep(2);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // Proves that the run was still waiting when the signal came. Had it finished or given up
        // within the two seconds, it would have exited normally and the test would show nothing
        // about a killed run.
        EXPECT_TRUE(WIFSIGNALED(status));
        db_company_open("t1");
    });
    setenv("SLEEP", "1", 1);
    EXPECT_EQ(ledger_state(), state) << "nothing of the killed run stays";
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(post_without_clerk(path), -1) << read_log();
    // One seed transaction, twenty lines for P3 and one for P1. If part of the killed run had
    // stayed, there would be more.
    EXPECT_EQ(rows_of<prtr_row>("pr/prtr.m").size(), 22u);
    EXPECT_EQ(amounts<prsj_row>("pr/prsj.m", key_of({{"P3", 20}, {"202605", 6}})), (std::pair{20.0, 0.0}));
    // P1 has its own 0 + 1.00 from the two MAT lines and the 20 times 1.00 that climbed up from
    // P3.
    EXPECT_EQ(amounts<prsj_row>("pr/prsj.m", held), (std::pair{1.0, 20.0}));
}

TEST_F(ProjectLedger, BillOfMaterialsPostingsNeedTheirLedgerKey) {
    projects({"DA0552"});
    const std::string path = work_path("prs6.t");
    write_file(path, {a_line("P3", "LAB", 5)});
    const std::string state = ledger_state();
    EXPECT_EQ(post_without_clerk(path), 0);
    EXPECT_EQ(ledger_state(), state);
    EXPECT_NE(read_log().find("System key PBPOSTCB is blank"), std::string::npos) << read_log();
    EXPECT_TRUE(std::filesystem::exists(path));

    // With the key the line is posted; an actuals booking that did not
    // happen leaves the link blank and says so at the end.
    set_key("PBPOSTCB", "YES");
    std::filesystem::remove(runlog_path());
    // The refused run kept its file, so the same file is posted here without being written again.
    EXPECT_EQ(post_without_clerk(path), -1) << read_log();
    EXPECT_EQ(rows_of<prtr_row>("pr/prtr.m").size(), 1u);
    EXPECT_NE(read_log().find("Some project BOM actuals could not be posted"), std::string::npos) << read_log();
    EXPECT_EQ(link_ids(), std::vector<std::string>{""}) << "a project without a bill of materials books nothing";

    // With a bill of materials the booking makes its actuals line and the
    // transaction keeps the link.
    for (const char* t : {"pb/pblink.m", "pb/pbldet.m", "pb/pbvers.m", "pr/prtr.m", "pr/prtrpb.m"}) clear_table(t);
    char version[PB_VERSION_LENGTH] = {};
    // The key is 20 characters of project and 3 of version; with the terminator that makes the 24.
    // The top link after it is nine blanks.
    std::snprintf(version, 24, "%-20.20s%-3.3s", "P3", "001");
    std::snprintf(version + PBV_TOP_LINK, 10, "%-9.9s", "");
    put_row("pb/pbvers.m", version);
    set_key("PBLASTLINK", "000000100");
    std::filesystem::remove(runlog_path());
    write_file(path, {a_line("P3", "LAB", 5), a_line("P3", "MAT", 6)});
    EXPECT_EQ(post_without_clerk(path), -1) << read_log();
    // A revenue code that is left unbooked does not count as a failed booking, so the message must
    // be absent although one of the two links is blank.
    EXPECT_EQ(read_log().find("Some project BOM actuals could not be posted"), std::string::npos) << read_log();
    const std::vector<std::string> links = link_ids();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_FALSE(links[0].empty()) << "the expense line is booked";
    EXPECT_EQ(links[1], "") << "a revenue code is not booked";
    using detail_row = std::array<char, PB_DETAIL_LENGTH>;
    EXPECT_EQ(rows_of<detail_row>("pb/pbldet.m").size(), 1u) << "one actuals line";
}

TEST_F(ProjectLedger, NumbersOfAnUndoneRunAreNeverHandedOutTwice) {
    struct mode_case {
        const char* name;
        bool deferred;
    };
    for (const mode_case& mode : {mode_case{"immediate", false}, mode_case{"deferred", true}}) {
        SCOPED_TRACE(mode.name);
        SetUp();
        if (mode.deferred) projects({"DA0651"});
        const std::string path = work_path("prs7.t");
        // The first two lines are good and LATER does not exist yet, so the run fails after two
        // lines that could have been posted. Adding the project then lets the same kept file go
        // through.
        write_file(path, {a_line("P3", "LAB", 1), a_line("P2", "LAB", 2), a_line("LATER", "LAB", 3)});
        EXPECT_EQ(post_without_clerk(path), 0);
        EXPECT_TRUE(rows_of<prtr_row>("pr/prtr.m").empty());
        put_project("LATER", "P1");
        EXPECT_EQ(post_without_clerk(path), -1) << read_log();
        std::set<std::string> numbers;
        for (const prtr_row& t : rows_of<prtr_row>("pr/prtr.m"))
            numbers.insert(std::string(t.prtrkey_string).substr(56, 10));
        EXPECT_EQ(numbers.size(), 3u);
        // The numbers have ten digits with leading zeros, so comparing them as text orders them by
        // value, and the last in the set is the highest.
        EXPECT_GT(*numbers.begin(), std::string("0000000041"));
        EXPECT_EQ(*numbers.rbegin(), key_value("PRSEQNUM")) << "the series stands at the last number used";
        if (mode.deferred) projects({});
    }
}

TEST_F(ProjectLedger, ACallersTransactionTakesTheRunWithIt) {
    const std::string path = work_path("prs8.t");
    write_file(path, {a_line("P3", "LAB", 4)});
    // The caller undoes its transaction after the run: nothing stays.
    const child_result undone = in_process([&] {
        const without_clerk nobody;
        dbi_transaction txn;
        // The run reports success although the outer transaction is still open; whether its
        // postings last is decided by the caller's commit or abort.
        EXPECT_EQ(pr_post_project(path.c_str()), -1);
        txn.abort();
    });
    EXPECT_EQ(undone.status, 0);
    EXPECT_TRUE(rows_of<prtr_row>("pr/prtr.m").empty());
    // A run that fails undoes the caller's transaction with it.
    write_file(path, {a_line("P3", "LAB", 4), a_line("NOSUCH", "LAB", 1)});
    const child_result failed = in_process([&] {
        const without_clerk nobody;
        dbi_transaction txn;
        // This is a write of the caller's own, made before the run. The final check finds "YES"
        // from SetUp again, so the failing run took it back too.
        set_key("PRGLRECON", "CALLER");
        EXPECT_EQ(pr_post_project(path.c_str()), 0);
        // After a result of 0 the caller can no longer commit. Code that posts inside its own
        // transaction has to expect its earlier writes to be gone.
        EXPECT_LT(txn.commit(), 0);
    });
    EXPECT_EQ(failed.status, 0);
    EXPECT_TRUE(rows_of<prtr_row>("pr/prtr.m").empty());
    EXPECT_EQ(key_value("PRGLRECON"), "YES");
}

TEST_F(ProjectLedger, AHeldTransactionTableIsWaitedForThenTheFileIsKept) {
    const std::string path = work_path("prs9.t");
    write_file(path, {a_line("P3", "LAB", 4)});
    // Here the whole transaction table is held, not a single summary row. The run must still give
    // up by itself, and the same file must post once the table is free.
    with_table_held("pr/prtr.m", [&] { EXPECT_EQ(post_without_clerk(path), 0); });
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_NE(read_log().find("The project transactions are in use by another user"), std::string::npos)
        << read_log();
    EXPECT_EQ(post_without_clerk(path), -1) << read_log();
}

}  // namespace
